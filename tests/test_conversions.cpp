// Number conversions: the template's text-to-integer reading (every byte
// counts, wrapping), decimal writing, and the C-style reading of counts and
// positions.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "engine/builtins/conversions.h"

namespace {

using KIV::cDecimalToInt32;
using KIV::integerToText;
using KIV::textToInteger;

constexpr int64_t kMin64 = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax64 = std::numeric_limits<int64_t>::max();
constexpr int32_t kMin32 = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax32 = std::numeric_limits<int32_t>::max();

TEST(TextToInteger, EveryByteCountsAsADigit) {
  const struct {
    std::string text;
    int64_t expected;
  } cases[] = {
      {"", 0},
      {"-", 0},
      {"007", 7},
      {"-42", -42},
      {"4a", 89},
      {"abc", 5451},
      {" 5", -155},  // the space is digit -16
      {"+5", -45},   // '+' is no sign, it is digit -5
      {"1.5", 85},
      {"12abc", 17451},
      {"--1", 29},    // one sign only: the second '-' is digit -3
      {"\xE9", -71},  // 0xE9 is -23 as a signed byte, minus '0'
      {"9223372036854775807", kMax64},
      {"-9223372036854775808", kMin64},
      {"9223372036854775808", kMin64},  // wraps modulo 2^64
      {"18446744073709551616", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(textToInteger(c.text), c.expected) << '"' << c.text << '"';
    // A text without a terminating zero reads the same, up to its end.
    EXPECT_EQ(textToInteger(std::string_view(c.text.data(), c.text.size())), c.expected) << '"' << c.text << '"';
    EXPECT_EQ(textToInteger(std::string_view((c.text + "99").data(), c.text.size())), c.expected) << c.text;
  }
}

TEST(TextToInteger, StopsAtTheFirstZeroByte) {
  EXPECT_EQ(textToInteger(std::string("12\0\x33\x34", 5)), 12);
  EXPECT_EQ(textToInteger(std::string_view("12\0\x33\x34", 5)), 12);
}

TEST(TextToInteger, VeryLongTextsWrapWithoutFault) {
  // Runs under the undefined-behaviour sanitizer: the wrap must be unsigned.
  EXPECT_NO_THROW(textToInteger(std::string(10000, '9')));
  EXPECT_NO_THROW(textToInteger(std::string(10000, '\xFF')));
}

TEST(IntegerToText, WritesPlainDecimal) {
  EXPECT_EQ(integerToText(0), "0");
  EXPECT_EQ(integerToText(-1), "-1");
  EXPECT_EQ(integerToText(1234567890), "1234567890");
  EXPECT_EQ(integerToText(kMax64), "9223372036854775807");
  EXPECT_EQ(integerToText(kMin64), "-9223372036854775808");
}

TEST(IntegerToText, ReplacesTheWholeText) {
  std::string text = "something long";
  integerToText(-5, text);
  EXPECT_EQ(text, "-5");
}

TEST(CDecimalToInt32, ReadsLikeAtoi) {
  const struct {
    std::string text;
    int32_t expected;
  } cases[] = {
      {"", 0},
      {"abc", 0},
      {"12abc", 12},
      {"  \t\n42", 42},
      {"+7", 7},
      {"-7", -7},
      {"- 7", 0},
      {"--7", 0},
      {"0012", 12},
      {"1.9", 1},
      {"\xA0\x35", 0},  // 0xA0 (then '5') is no white space in the "C" locale
      {"2147483647", kMax32},
      {"-2147483648", kMin32},
  };
  for (const auto& c : cases) EXPECT_EQ(cDecimalToInt32(c.text), c.expected) << '"' << c.text << '"';
}

TEST(CDecimalToInt32, SaturatesBeyondThe32BitRange) {
  EXPECT_EQ(cDecimalToInt32("2147483648"), kMax32);
  EXPECT_EQ(cDecimalToInt32("-2147483649"), kMin32);
  EXPECT_EQ(cDecimalToInt32("99999999999999999999999999"), kMax32);
  EXPECT_EQ(cDecimalToInt32("-99999999999999999999999999"), kMin32);
}

}  // namespace
