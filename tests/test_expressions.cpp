// Expressions end to end: @set evaluates one expression into a variable
// that the template prints.
#include <gtest/gtest.h>

#include "engine/builtins/conversions.h"
#include "support/harness.h"

using dorvil_test::Case;
using dorvil_test::checkCases;

namespace {

// The template that prints the value of one expression.
Case expression(const std::string& text, const std::string& value, std::vector<std::string> messages = {}) {
  return {text, "@set(r, " + text + ")${r}", value, std::move(messages)};
}

}  // namespace

// Comparisons group from the left and yield 1 or 0: "3 > 2 > 1" becomes "1 > 1", which is 0, while
// "1 < 2 < 3" becomes "1 < 3".
TEST(Expressions, PrecedenceAndGrouping) {
  checkCases({
      expression("1 + 2 * 3", "7"),
      expression("(1 + 2) * 3", "9"),
      expression("7 - 2 - 1", "4"),
      expression("1 + 2 == 3", "1"),
      expression("1 == 1 && 2 == 2", "1"),
      expression("1 < 2 < 3", "1"),
      expression("3 > 2 > 1", "0"),
      expression("1+2", "3"),
      expression("1 +  2", "3"),
      expression("-(1+2)", "-3"),
      expression("!0", "1"),
      expression("+007", "7"),
      expression("+'abc'", "5451"),
  });
}

TEST(Expressions, LogicalAndComparison) {
  checkCases({
      expression("2 && 3", "1"),
      expression("2 ^^ 3", "0"),
      expression("0 ^^ 5", "1"),
      expression("0 || 0", "0"),
      expression("10 > 9", "1"),
      expression("'abc' == 'abc'", "1"),
      expression("'abc' == 'abd'", "0"),
      expression("'a' == 1", "0"),
      expression("5 <= 5", "1"),
      expression("5 != 5", "0"),
      // A lone "=" compares nothing; the left operand's number stays.
      expression("007 = 3", "7"),
  });
}

// Division truncates toward zero and the remainder takes the sign of the dividend. Results wrap at
// 64 bits: 3037000500 squared is 9223372037000250000, and less 2^64 that gives the value expected.
// The lowest integer divided by -1 needs care in the evaluator, since plain signed division
// overflows there, which C++ leaves undefined.
TEST(Expressions, Arithmetic) {
  checkCases({
      expression("-7 / 2", "-3"),
      expression("-7 % 2", "-1"),
      expression("7 % -2", "1"),
      expression("9223372036854775807 + 1", "-9223372036854775808"),
      expression("-9223372036854775808 - 1", "9223372036854775807"),
      expression("-9223372036854775808 / -1", "-9223372036854775808"),
      expression("-9223372036854775808 % -1", "0"),
      expression("3037000500 * 3037000500", "-9223372036709301616"),
      expression("7 / 0", "0", {"Error: division by zero at line 1"}),
      expression("7 % 0", "0", {"Error: division by zero at line 1"}),
  });
}

// A lone literal keeps its spelling, so "007" stays as it is until an operator turns it into the
// number 7. Both sides of "&&" are evaluated: @m() sets "called" although the left side is 0.
TEST(Expressions, Primaries) {
  checkCases({
      expression("007", "007"),
      expression("007 + 0", "7"),
      expression("${undefined}", ""),
      expression("undefined + 1", "1"),
      {"array alone is the array", "@set(a, 1, 2)@set(r, ${a})@size(${r})", "2", {}},
      {"array before an operator ends the expression",
       "@set(a, 1, 2)@set(r, ${a} + 1)",
       " 1)",
       {"Syntax error, expected comma or close parenthesis at line 1 near <operator> '+'"}},
      {"missing close parenthesis", "@compare((1 + 2, 3)", "0", {"Syntax error, expected ) at line 1"}},
      {"double minus is no expression",
       "@set(r, --5)",
       ")",
       {"Syntax error, expected comma or close parenthesis at line 1 near <operator> '-'"}},
      {"no short-circuit", "@macro(m) {@set(called, 'yes')}@set(r, 0 && @m())${called}", "yes", {}},
      {"keyword built-in in an expression", "@set(r, @size(1, 2) + 1)${r}", "3", {}},
  });
}

// Unlike an array on the left, whose leftover text is printed, one on the right drops the whole
// @set: "r" stays undefined, and output resumes after the closing parenthesis.
TEST(Expressions, NonScalarRightOperandAbandonsTheStatement) {
  checkCases({
      {"array on the right",
       "@set(list, 1, 2)@set(r, 1 + ${list})[${r}] after",
       "[] after",
       {"Object is not a scalar at line 1"}},
  });
}

// After an optional minus, each character counts as its code less that of '0', with no check for
// digits. "4a" is 4 * 10 + 49 = 89, and " 5" is -16 * 10 + 5 = -155. A plus is not read as a sign,
// so "+5" is -5 * 10 + 5 = -45.
TEST(Conversions, TextToIntegerEdgeCases) {
  struct Row {
    const char* text;
    int64_t value;
  };
  const Row rows[] = {{"", 0},       {"-", 0},     {"007", 7},  {"-42", -42}, {"4a", 89},
                      {"abc", 5451}, {" 5", -155}, {"+5", -45}, {"1.5", 85}};
  for (const Row& row : rows) EXPECT_EQ(KIV::textToInteger(row.text), row.value) << row.text;
}
