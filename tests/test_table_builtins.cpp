// The functions every parser knows by name, called directly with parameter
// arrays as the interpreter builds them.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>

#include "engine/builtins/table_builtins.h"
#include "support/values.h"

using dorvil_test::arrayOf;
using dorvil_test::hashOf;

namespace {

using KIV::Object;
using KIV::ObjectKind;
using KIV::ObjectRef;

// Looks up a function by name in the builtin table, calls it with a parameter array and compares
// both the text it wrote and its failure flag. Most tests are rows given to expectCases, which
// goes through call and find; tests that need an exception or a special stream use find directly.
// The flag is true on failure and is independent of the output, since several functions write a
// result and still report an error.
KIV::UserFunction find(const std::string& name) {
  return dorvil_test::findFunction(KIV::kTableBuiltins, KIV::kTableBuiltinCount, name);
}

struct Result {
  std::string output;
  bool failed;
};

// The parameters are taken by value, so the function works on a local Object and not on the one
// stored in the row.
Result call(const std::string& name, Object parameters) {
  std::ostringstream out;
  const bool failed = find(name)(out, parameters);
  return {out.str(), failed};
}

struct Case {
  const char* name;
  Object parameters;
  std::string output;
  bool failed;
};

// The zero-based row number goes into each message because the rows of a test usually share one
// function name.
void expectCases(std::initializer_list<Case> cases) {
  int row = 0;
  for (const Case& c : cases) {
    const Result result = call(c.name, c.parameters);
    EXPECT_EQ(result.output, c.output) << c.name << " row " << row;
    EXPECT_EQ(result.failed, c.failed) << c.name << " row " << row;
    ++row;
  }
}

// The empty last element reads as 0 in arithmetic, so the list sums to 9 while still having three
// elements.
const Object kList = arrayOf({"4", "5", ""});
const Object kHash = hashOf({{"a", "1"}, {"b", "2"}});

TEST(TableBuiltins, RegisteredInOrderWithConcatAndEvalShared) {
  const char* const expected[] = {"sum",    "avg",  "length", "substr", "uc",    "lc",
                                  "concat", "eval", "lpad",   "rpad",   "repeat"};
  // This must be an ASSERT: with a longer builtin table the loop below would read past the end of
  // expected.
  ASSERT_EQ(KIV::kTableBuiltinCount, sizeof expected / sizeof expected[0]);
  for (std::size_t i = 0; i < KIV::kTableBuiltinCount; ++i)
    EXPECT_STREQ(KIV::kTableBuiltins[i].name, expected[i]);
  // Both names lead to the same function, so a change to one changes the other.
  EXPECT_EQ(find("concat"), find("eval"));
}

TEST(TableBuiltins, Sum) {
  // Only the text 3 is counted. Nested arrays, hashes, None and null slots inside an array are
  // skipped without an error, whereas a hash passed directly as a parameter sets the failure flag.
  Object mixed = arrayOf({"3", arrayOf({"100"}), kHash, Object()});
  mixed.array().push_back(ObjectRef());  // a slot never written
  // The 17451 for 12abc comes from taking each character's code minus that of '0' as a digit: 12,
  // then 120+49=169, 1690+50=1740 and 17400+51=17451. The last row fixes the overflow rule: the
  // 64-bit total wraps to the smallest value.
  expectCases({
      {"sum", arrayOf({"1", "2", "3"}), "6", false},
      {"sum", arrayOf({kList}), "9", false},
      {"sum", arrayOf({kList, "1"}), "10", false},
      {"sum", arrayOf({kHash}), "0", true},
      {"sum", arrayOf({kHash, "7"}), "7", true},  // the total is still written
      {"sum", arrayOf({}), "0", false},
      {"sum", arrayOf({"12abc"}), "17451", false},
      {"sum", arrayOf({mixed}), "3", false},  // only scalar elements count
      {"sum", arrayOf({"9223372036854775807", "1"}), "-9223372036854775808", false},
  });
}

TEST(TableBuiltins, Avg) {
  // Division is on integers and drops the fraction toward zero: 3/2 gives 1 and -3/2 gives -1.
  // Array elements count one by one, so 2 and 4 give 6/2=3. A hash adds nothing to the divisor
  // and, unlike in sum, is no failure; with nothing to count the result is 0.
  expectCases({
      {"avg", arrayOf({"1", "2"}), "1", false},
      {"avg", arrayOf({"-3", "0"}), "-1", false},
      {"avg", arrayOf({}), "0", false},
      {"avg", arrayOf({arrayOf({"2", "4"})}), "3", false},
      {"avg", arrayOf({kHash, "4"}), "4", false},
      {"avg", arrayOf({kHash}), "0", false},
      {"avg", arrayOf({"12abc"}), "17451", false},
      // The total wraps to INT64_MAX before dividing.
      {"avg", arrayOf({"-9223372036854775808", "-1"}), "4611686018427387903", false},
  });
}

TEST(TableBuiltins, Length) {
  // A failing call still writes 0. The embedded zero byte needs the explicit length 3, because
  // building the string from the literal alone would stop after the a.
  expectCases({
      {"length", arrayOf({"hello"}), "5", false},
      {"length", arrayOf({""}), "0", false},
      {"length", arrayOf({std::string("a\0b", 3)}), "3", false},  // bytes, not a C string
      {"length", arrayOf({}), "0", true},
      {"length", arrayOf({"a", "b"}), "0", true},
      {"length", arrayOf({kList}), "0", true},
  });
}

TEST(TableBuiltins, Substr) {
  // A start equal to the text's length is valid and gives an empty result, and a negative length
  // means up to the end.
  expectCases({
      {"substr", arrayOf({"abcdef", "1", "3"}), "bcd", false},
      {"substr", arrayOf({"abcdef", "2"}), "cdef", false},
      {"substr", arrayOf({"abcdef", "6"}), "", false},
      {"substr", arrayOf({"abcdef", "1", "-1"}), "bcdef", false},
      {"substr", arrayOf({"abcdef", "0", "100"}), "abcdef", false},
      {"substr", arrayOf({"abcdefghijklmnop", "12abc", "2"}), "mn", false},  // C reading: 12
      {"substr", arrayOf({"abcdef", "1", "3", "x"}), "bcd", true},           // written, then reported
      {"substr", arrayOf({"abcdef"}), "", true},
      {"substr", arrayOf({}), "", true},
      {"substr", arrayOf({kList, "1"}), "", true},
      {"substr", arrayOf({"abcdef", kList}), "", true},
      {"substr", arrayOf({"abcdef", "1", kHash}), "", true},
  });
}

// A start past the end, here 7 for six characters, or a negative one leaves by exception instead
// of the failure flag, with nothing written before the throw.
TEST(TableBuiltins, SubstrBeyondTheTextRaisesOutOfRange) {
  for (const char* start : {"7", "-1", "2147483647"}) {
    std::ostringstream out;
    Object parameters = arrayOf({"abcdef", start});
    EXPECT_THROW(find("substr")(out, parameters), std::out_of_range) << start;
    EXPECT_EQ(out.str(), "");
  }
}

TEST(TableBuiltins, CaseMappingChangesOnlyAsciiLetters) {
  // The bytes E9 and C9 are a lower and upper case pair in Latin-1, yet both must pass through
  // unchanged. When editing these literals, keep a character that is not a hex digit after each
  // escape, or it becomes part of the escape.
  expectCases({
      {"uc", arrayOf({"Caf\xE9 m\xC9lange 42!"}), "CAF\xE9 M\xC9LANGE 42!", false},
      {"lc", arrayOf({"Caf\xE9 M\xC9LANGE 42!"}), "caf\xE9 m\xC9lange 42!", false},
      {"lc", arrayOf({"ABC", "DEF"}), "abc", true},
      {"uc", arrayOf({}), "", true},
      {"uc", arrayOf({kList}), "", true},
  });
}

TEST(TableBuiltins, ConcatWritesEveryScalar) {
  // A parameter that is not a scalar is skipped and reported, but the ones after it are still
  // written. Under the name eval the pieces are joined, not calculated: the result is the text
  // 1+2.
  expectCases({
      {"concat", arrayOf({"a", kList, "b"}), "ab", true},
      {"eval", arrayOf({"1", "+", "2"}), "1+2", false},
      {"concat", arrayOf({}), "", false},
  });
}

TEST(TableBuiltins, Padding) {
  // The number is the total width, not the count of spaces: ab at width 5 gets three. Here 12abc
  // reads as 12, which leaves ten spaces, unlike the 17451 in sum. A surplus parameter prevents
  // any output, whereas substr writes first.
  expectCases({
      {"lpad", arrayOf({"ab", "5"}), "   ab", false},
      {"rpad", arrayOf({"ab", "5"}), "ab   ", false},
      {"lpad", arrayOf({"ab", "1"}), "ab", false},
      {"lpad", arrayOf({"ab", "-4"}), "ab", false},
      {"rpad", arrayOf({"abcdef", "3"}), "abcdef", false},  // never cut
      {"lpad", arrayOf({"ab", "12abc"}), std::string(10, ' ') + "ab", false},
      {"lpad", arrayOf({"ab"}), "", true},
      {"rpad", arrayOf({"ab", "5", "x"}), "", true},
      {"lpad", arrayOf({kList, "5"}), "", true},
      {"rpad", arrayOf({"ab", kHash}), "", true},
  });
}

TEST(TableBuiltins, WidePaddingIsWrittenWhole) {
  const Result result = call("rpad", arrayOf({"x", "100000"}));
  ASSERT_EQ(result.output.size(), 100000u);
  EXPECT_EQ(result.output[0], 'x');
  // The search starts at index 1, so everything after the x must be a space, 99999 in all.
  EXPECT_EQ(result.output.find_first_not_of(' ', 1), std::string::npos);
}

TEST(TableBuiltins, Repeat) {
  // A zero or negative count is a valid request for nothing, not an error.
  expectCases({
      {"repeat", arrayOf({"ab", "3"}), "ababab", false},
      {"repeat", arrayOf({"ab", "0"}), "", false},
      {"repeat", arrayOf({"ab", "-2"}), "", false},
      {"repeat", arrayOf({"ab", "2x"}), "abab", false},
      {"repeat", arrayOf({"", "2147483647"}), "", false},
      {"repeat", arrayOf({"ab"}), "", true},
      {"repeat", arrayOf({"ab", "3", "x"}), "", true},
      {"repeat", arrayOf({kList, "3"}), "", true},
  });
}

TEST(TableBuiltins, RepeatStreamsLargeCounts) {
  // More copies than fit in one block of the streaming loop.
  const Result result = call("repeat", arrayOf({"abc", "100001"}));
  // 100001 copies of three bytes make 300003.
  ASSERT_EQ(result.output.size(), 300003u);
  EXPECT_EQ(result.output.substr(0, 6), "abcabc");
  EXPECT_EQ(result.output.substr(result.output.size() - 6), "abcabc");
  // Two adjacent a's would mean a copy was cut off after its first byte where blocks meet.
  EXPECT_EQ(result.output.find("aa"), std::string::npos);
}

TEST(TableBuiltins, RepeatAndPadStopWhenTheStreamFails) {
  // A stream without a buffer is bad from the start: a count of INT32_MAX
  // must end at once instead of writing two billion copies into nothing.
  std::ostream broken(nullptr);
  Object repeatParameters = arrayOf({"ab", "2147483647"});
  // The flag reports bad parameters only, so a stream that cannot be written to still yields
  // false.
  EXPECT_FALSE(find("repeat")(broken, repeatParameters));
  Object padParameters = arrayOf({"ab", "2147483647"});
  EXPECT_FALSE(find("lpad")(broken, padParameters));
}

}  // namespace
