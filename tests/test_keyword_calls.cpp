// Keyword built-ins through the interpreter: in text, in expressions, and
// their messages with line numbers.
#include <gtest/gtest.h>

#include "support/harness.h"

using dorvil_test::checkCases;

// "-110" is three results run together: -1, 1 and 0, the last because bare x and y are unset
// variables and so equal, not the texts 'x' and 'y'. The size row adds 2 for one key, 4 elements,
// 1 and 0. In the bad list the stray 2 is consumed with the error, which leaves the closing
// parenthesis as text.
TEST(KeywordCalls, InTextAndExpressions) {
  checkCases({
      {"compare aliases", "@compare('abc', 'abd')@comp('b', 'a')@strcmp(x, y)", "-110", {}},
      {"one parameter", "\n@compare(${a})", "\n-1", {"Error: @compare takes two parameters at line 2"}},
      {"extra parameters", "@compare(1, 1, 2)", "0", {"Warning: @compare ignoring extra parameter(s) at line 1"}},
      {"array parameter", "@set(l, 1, 2)@empty(${l})", "", {"Error: Expected scalar expression at line 1"}},
      {"size", "@set(h.a, 1)@set(l, 1, 2, 3, 4)@size(${h}, ${l}, 'x', '')", "7", {}},
      {"kind tests", "@set(h.a, 1)@ishash(${h})@isarray(${h})@isscalar()@isscalar(${none})", "1001", {}},
      {"rand range", "@set(r, @rand(1) + @rand(-1))${r}", "0", {}},
      {"rand zero", "@rand(0)", "0", {"Error: @rand modulus must not be zero at line 1"}},
      {"bad list", "@size(1 2)", ")",
       {"Syntax error, expected comma or close parenthesis at line 1 near <integer> '2'"}},
      {"in a condition", "@if (@empty('')) {E}", "E", {}},
  });
}

TEST(KeywordCalls, RandStaysInRange) {
  auto result = dorvil_test::render("@foreach x (1, 2, 3, 4, 5, 6, 7, 8) {@rand(6) }");
  std::size_t count = 0;
  for (char c : result.output) {
    // The loop body writes a blank after each draw; without this skip it would fail the digit
    // check.
    if (c == ' ') continue;
    EXPECT_GE(c, '0');
    EXPECT_LE(c, '5');
    ++count;
  }
  EXPECT_EQ(count, 8u);
}
