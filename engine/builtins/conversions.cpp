#include "engine/builtins/conversions.h"

#include <limits>

namespace KIV {

int64_t textToInteger(const char* text) {
  const char* cursor = text;
  bool negative = false;
  if (*cursor == '-') {
    negative = true;
    ++cursor;
  }
  // All arithmetic in uint64_t: the wrap modulo 2^64 is the defined result,
  // and signed overflow would be undefined.
  uint64_t value = 0;
  for (; *cursor != '\0'; ++cursor) {
    // Bytes 0x80..0xFF count as -128..-1, as a signed char would.
    const int digit = static_cast<signed char>(*cursor) - '0';
    value = value * 10u + static_cast<uint64_t>(static_cast<int64_t>(digit));
  }
  if (negative) value = 0u - value;
  return static_cast<int64_t>(value);
}

int64_t textToInteger(std::string_view text) {
  std::size_t position = 0;
  bool negative = false;
  if (!text.empty() && text[0] == '-') {
    negative = true;
    position = 1;
  }
  uint64_t value = 0;
  for (; position < text.size() && text[position] != '\0'; ++position) {
    const int digit = static_cast<signed char>(text[position]) - '0';
    value = value * 10u + static_cast<uint64_t>(static_cast<int64_t>(digit));
  }
  if (negative) value = 0u - value;
  return static_cast<int64_t>(value);
}

namespace {

// The decimal digits of `value`, written backwards so that they end at `end`;
// returns where they start. 24 bytes before `end` always suffice.
char* writeDecimal(int64_t value, char* end) {
  // The magnitude is taken in uint64_t so that the most negative value has one.
  uint64_t magnitude = static_cast<uint64_t>(value);
  if (value < 0) magnitude = 0u - magnitude;
  char* start = end;
  do {
    *--start = static_cast<char>('0' + magnitude % 10u);
    magnitude /= 10u;
  } while (magnitude != 0);
  if (value < 0) *--start = '-';
  return start;
}

// Emptied and appended to rather than assigned: an assignment takes the
// general way that allows for the source lying inside the text, several
// times the cost of a copy into room the text already has.
template <typename String>
void writeInteger(int64_t value, String& text) {
  char digits[24];
  char* const end = digits + sizeof digits;
  const char* const start = writeDecimal(value, end);
  text.clear();
  text.append(start, static_cast<std::size_t>(end - start));
}

}  // namespace

void integerToText(int64_t value, std::string& text) {
  writeInteger(value, text);
}

void integerToText(int64_t value, Text& text) {
  writeInteger(value, text);
}

std::string integerToText(int64_t value) {
  std::string text;
  integerToText(value, text);
  return text;
}

namespace {

// White space of the "C" locale, whatever locale the host has set.
bool isCSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

int32_t cDecimalToInt32(const char* text) {
  const char* cursor = text;
  while (isCSpace(*cursor)) ++cursor;
  bool negative = false;
  if (*cursor == '+' || *cursor == '-') {
    negative = *cursor == '-';
    ++cursor;
  }
  // The C library leaves the result of an out-of-range atoi undefined; we
  // saturate, which keeps a huge count or width huge instead of turning it
  // into a small or negative number. The magnitude is capped one past
  // INT32_MAX so the accumulator can never overflow.
  constexpr int64_t kCap = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  int64_t magnitude = 0;
  for (; *cursor >= '0' && *cursor <= '9'; ++cursor) {
    magnitude = magnitude * 10 + (*cursor - '0');
    if (magnitude > kCap) magnitude = kCap;
  }
  const int64_t value = negative ? -magnitude : magnitude;
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(value);  // -kCap is exactly INT32_MIN
}

Object numberValue(int64_t number) {
  Object value(ObjectKind::Scalar);
  integerToText(number, value.scalar());
  return value;
}

}  // namespace KIV
