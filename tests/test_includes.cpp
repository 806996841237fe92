// @include and @includetext end to end, with files in a scratch directory.
#include <gtest/gtest.h>

#include "support/harness.h"

using dorvil_test::checkCases;

TEST(Include, RendersInPlaceWithSharedTables) {
  checkCases({
      {"output in place", "a@include('part')b", "a[part]b", {}, {{"part", "[part]"}}},
      {"variables and macros persist",
       "@include('defs')${v}@m()",
       "vm",
       {},
       {{"defs", "@set(v, 'v')@macro(m) {m}"}}},
      {"sees the includer's variables", "@set(x, 'X')@include('p')", "X", {}, {{"p", "${x}"}}},
      {"macro defined at the top of a file included in a block",
       "@if (1) {@include('defs')}@m()",
       "m",
       {},
       {{"defs", "@macro(m) {m}"}}},
      {"messages in order with the included lines",
       "@else\n@include('bad')\n@else",
       "\n\n\n\n",
       {"Syntax error at line 1 near <else> '@else'", "Syntax error at line 3 near <next> '@next'",
        "Syntax error at line 3 near <else> '@else'"},
       {{"bad", "\n\n@next"}}},
      {"loop control does not reach through",
       "@foreach x (1, 2) {@include('n')${x}}",
       "12",
       {"Syntax error at line 1 near <next> '@next'", "Syntax error at line 1 near <next> '@next'"},
       {{"n", "@next"}}},
  });
}

// An empty file gives the same message as a missing one, for @include and @includetext alike, so a
// file without bytes counts as an error.
TEST(Include, Errors) {
  checkCases({
      {"two parameters", "@include('a', 'b')", "", {"Error: @include takes exactly 1 parameter at line 1"}},
      {"no parameter", "@include()", "", {"Error: @include takes exactly 1 parameter at line 1"}},
      {"missing file", "@include('missing')", "", {"File Error: Could not read missing at line 1"}},
      {"empty file",
       "@include('empty')",
       "",
       {"File Error: Could not read empty at line 1"},
       {{"empty", ""}}},
      {"array parameter",
       "@set(a, 1, 2)@includetext(${a})",
       "",
       {"Error: @include excpects string at line 1"}},
      {"includetext count",
       "@includetext()",
       "",
       {"Error: @includetext takes exactly 1 parameter at line 1"}},
      {"includetext of an empty file",
       "@includetext('empty')",
       "",
       {"File Error: Could not read empty at line 1"},
       {{"empty", ""}}},
  });
}

TEST(IncludeText, CopiesBytesUntouched) {
  std::string raw = "@if (1) {${x}}\r\n\\@ \0 end";
  // Building from a C string stops at the first zero byte, so the one under test is appended here.
  raw.push_back('\0');
  checkCases({
      {"raw bytes", "<@includetext('raw')>", "<" + raw + ">", {}, {{"raw", raw}}},
  });
}

TEST(Include, SelfInclusionIsBounded) {
  auto result = dorvil_test::render("@include('self')", {{"self", "x@include('self')"}});
  EXPECT_EQ(result.messages, (std::vector<std::string>{"Error: includes nested too deeply at line 1"}));
  // No exact length is checked, which leaves the nesting limit free to change. This check is
  // needed beside the next one, because searching an empty string gives npos too.
  EXPECT_FALSE(result.output.empty());
  EXPECT_EQ(result.output.find_first_not_of('x'), std::string::npos);
}
