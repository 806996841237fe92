// The keyword built-ins (@compare, @empty, @size, @rand, @isscalar, @isarray,
// @ishash) over evaluated parameter arrays, and the @rand generator.
#include <gtest/gtest.h>

#include <initializer_list>
#include <limits>
#include <string>
#include <utility>

#include "engine/builtins/conversions.h"
#include "engine/builtins/keyword_builtins.h"
#include "engine/builtins/random_generator.h"
#include "support/values.h"

using dorvil_test::arrayOf;
using dorvil_test::hashOf;

namespace {

using KIV::MessageList;
using KIV::Object;
using KIV::ObjectKind;
using KIV::ObjectRef;

using Builtin = std::string (*)(const Object&, MessageList&);

// One call: the parameters are already evaluated into an array, and both the returned text and the
// full message list, in order, must match.
struct Case {
  Builtin builtin;
  Object parameters;
  std::string result;
  MessageList messages;
};

void expectCases(std::initializer_list<Case> cases) {
  // Rows have no titles, so the index in the failure text tells which one broke.
  int row = 0;
  for (const Case& c : cases) {
    MessageList messages;
    EXPECT_EQ(c.builtin(c.parameters, messages), c.result) << "row " << row;
    EXPECT_EQ(messages, c.messages) << "row " << row;
    ++row;
  }
}

const Object kList = arrayOf({"a", "", "c", ""});
const Object kHash = hashOf({{"x", "1"}, {"y", "2"}, {"z", "3"}});
const char kExpectedScalar[] = "Error: Expected scalar expression";

// With one parameter the result is still "-1", with none it is empty; both record the error. The
// extra-parameter warning comes before the scalar check, so the last row expects two messages in
// that order. Bytes compare unsigned: 0xE9 is 233, above 'z' at 122, hence "1". The strings with a
// zero byte carry an explicit length of 4, without which they would end at "ab" before the call.
TEST(KeywordBuiltins, Compare) {
  const auto compare = KIV::compareBuiltin;
  expectCases({
      {compare, arrayOf({"abc", "abd"}), "-1", {}},
      {compare, arrayOf({"b", "a"}), "1", {}},
      {compare, arrayOf({"same", "same"}), "0", {}},
      {compare, arrayOf({"", ""}), "0", {}},
      {compare, arrayOf({"ab", "abc"}), "-1", {}},                                      // a prefix is smaller
      {compare, arrayOf({"\xE9t\xE9", "zebra"}), "1", {}},                              // unsigned bytes
      {compare, arrayOf({std::string("ab\0x", 4), std::string("ab\0y", 4)}), "0", {}},  // up to the zero byte
      {compare, arrayOf({"a"}), "-1", {"Error: @compare takes two parameters"}},
      {compare, arrayOf({}), "", {"Error: @compare takes two parameters"}},
      {compare, arrayOf({"a", "b", "c"}), "-1", {"Warning: @compare ignoring extra parameter(s)"}},
      {compare, arrayOf({kList, "a"}), "", {kExpectedScalar}},
      {compare, arrayOf({"a", Object()}), "", {kExpectedScalar}},
      {compare,
       arrayOf({kHash, "a", "b"}),
       "",
       {"Warning: @compare ignoring extra parameter(s)", kExpectedScalar}},
  });
}

// Here the scalar error precedes the warning, the reverse of @compare, and the order matters
// because whole lists are compared. The first parameter decides: "" followed by "x" is still
// empty.
TEST(KeywordBuiltins, Empty) {
  const auto empty = KIV::emptyBuiltin;
  expectCases({
      {empty, arrayOf({}), "1", {}},
      {empty, arrayOf({"0"}), "0", {}},
      {empty, arrayOf({""}), "1", {}},
      {empty, arrayOf({kList}), "", {kExpectedScalar}},
      {empty, arrayOf({"", "x"}), "1", {"Warning: @empty takes one argument"}},
      {empty, arrayOf({kHash, "x"}), "", {kExpectedScalar, "Warning: @empty takes one argument"}},
  });
}

// Sizes add up over the parameters: a list gives its element count, a hash two per key, a
// non-empty scalar 1 and an empty one 0. So kList, "name" and "" give 4 + 1 + 0 = 5, the empty
// strings inside kList counting as elements.
TEST(KeywordBuiltins, Size) {
  const auto size = KIV::sizeBuiltin;
  Object withHole = arrayOf({"a"});
  withHole.array().push_back(ObjectRef());  // empty elements count too
  expectCases({
      {size, arrayOf({kHash}), "6", {}},  // twice the keys
      {size, arrayOf({kList, "name", ""}), "5", {}},
      {size, arrayOf({}), "0", {}},
      {size, arrayOf({withHole}), "2", {}},
      {size, arrayOf({Object(), Object(KIV::Token{})}), "0", {}},
  });
}

// Without parameters all three tests give "0" and no message. With more than one, the first
// decides and the rest bring a warning.
TEST(KeywordBuiltins, KindTests) {
  expectCases({
      {KIV::isScalarBuiltin, arrayOf({}), "0", {}},
      {KIV::isArrayBuiltin, arrayOf({}), "0", {}},
      {KIV::isHashBuiltin, arrayOf({}), "0", {}},
      {KIV::isScalarBuiltin, arrayOf({""}), "1", {}},
      {KIV::isScalarBuiltin, arrayOf({kList}), "0", {}},
      {KIV::isArrayBuiltin, arrayOf({kList}), "1", {}},
      {KIV::isArrayBuiltin, arrayOf({kHash}), "0", {}},
      {KIV::isHashBuiltin, arrayOf({kHash}), "1", {}},
      {KIV::isHashBuiltin, arrayOf({Object()}), "0", {}},
      {KIV::isScalarBuiltin, arrayOf({"a", "b"}), "1", {"Warning: @isscalar ignoring extra parameters"}},
      {KIV::isArrayBuiltin, arrayOf({"a", "b"}), "0", {"Warning: @isarray ignoring extra parameters"}},
      {KIV::isHashBuiltin, arrayOf({kHash, "b"}), "1", {"Warning: @ishash ignoring extra parameters"}},
  });
}

// Reference values worked out by hand from the generator's definition.
TEST(RandomGenerator, FixedSeedGivesTheDefinedSequence) {
  KIV::RandomGenerator generator;
  generator.seed(1700000000u, 4242u);
  EXPECT_TRUE(generator.seeded());
  EXPECT_EQ(generator.next(), 3129705931u);
  EXPECT_EQ(generator.next(), 3826303673u);
  EXPECT_EQ(generator.next(), 2916678004u);
  EXPECT_EQ(generator.next(), 2649101414u);

  // Seeding again replaces the state: the next draw starts the new pair's sequence, whatever was
  // drawn before.
  generator.seed(0xFFFFFFFFu, 0xFFFFFFFFu);
  EXPECT_EQ(generator.next(), 3527646817u);
  EXPECT_EQ(generator.next(), 2547903329u);
  EXPECT_EQ(generator.next(), 3867435855u);
}

TEST(RandomGenerator, SeedsItselfOnFirstUseFromClockAndProcess) {
  KIV::RandomGenerator lazy;
  EXPECT_FALSE(lazy.seeded());
  // The generator seeds itself between these two samples, so its seed equals one of them even when
  // the clock moves on by a second in between.
  const KIV::SeedSources before = KIV::currentSeedSources();
  const uint32_t first = lazy.next();
  const KIV::SeedSources after = KIV::currentSeedSources();
  EXPECT_TRUE(lazy.seeded());
  // Two generators seeded in the same second by the same process agree.
  bool matched = false;
  for (const KIV::SeedSources& sources : {before, after}) {
    KIV::RandomGenerator manual;
    manual.seed(sources.seconds, sources.processId);
    matched = matched || manual.next() == first;
  }
  EXPECT_TRUE(matched);
}

struct RandCase {
  Object parameters;
  int64_t modulus;  // what the result is taken modulo
  MessageList messages;
};

// A draw is an unsigned 32-bit value, so "-6" leaves the same remainder as "6". The smallest
// 64-bit value is larger in size than any draw, so the draw comes back unchanged. An array
// parameter records the error and falls back to the modulus used without parameters, 4294967295,
// under which a draw of exactly that value gives 0.
TEST(KeywordBuiltins, RandDrawsOnceModuloTheFirstParameter) {
  const RandCase cases[] = {
      {arrayOf({}), 4294967295, {}},
      {arrayOf({"6"}), 6, {}},
      {arrayOf({"-6"}), 6, {}},  // the remainder takes the sign of the draw
      {arrayOf({"1"}), 1, {}},
      {arrayOf({"10", "20"}), 10, {"Warning: @rand takes zero or one arguments"}},
      {arrayOf({kList}), 4294967295, {kExpectedScalar}},
      {arrayOf({"-9223372036854775808"}), std::numeric_limits<int64_t>::min(), {}},
      {arrayOf({"-1"}), 1, {}},
  };
  int row = 0;
  for (const RandCase& c : cases) {
    KIV::RandomGenerator generator;
    KIV::RandomGenerator twin;
    generator.seed(12345u, 678u);
    twin.seed(12345u, 678u);
    const int64_t drawn = twin.next();
    MessageList messages;
    const std::string result = KIV::randBuiltin(c.parameters, generator, messages);
    EXPECT_EQ(result, KIV::integerToText(drawn % c.modulus)) << "row " << row;
    EXPECT_EQ(messages, c.messages) << "row " << row;
    // twin has drawn once by now, so equal values here mean that the call moved its generator by
    // the same single step.
    EXPECT_EQ(generator.next(), twin.next()) << "row " << row << ": exactly one draw";
    ++row;
  }
}

// A zero modulus has no remainder: the result is "0" and an error is
// recorded; the draw still happens so the sequence stays in step.
TEST(KeywordBuiltins, RandWithZeroModulusGivesZeroAndAnError) {
  // An empty string and a lone minus sign convert to zero too, so they take the same path as "0".
  for (const char* zero : {"0", "", "-"}) {
    KIV::RandomGenerator generator;
    KIV::RandomGenerator twin;
    generator.seed(1u, 2u);
    twin.seed(1u, 2u);
    // Stands for the draw the call makes although it has no use for the value.
    twin.next();
    MessageList messages;
    EXPECT_EQ(KIV::randBuiltin(arrayOf({zero}), generator, messages), "0");
    EXPECT_EQ(messages, MessageList{"Error: @rand modulus must not be zero"});
    EXPECT_EQ(generator.next(), twin.next());
  }
}

}  // namespace
