// Blocks entered three times and more run from their compiled programs; each
// case here changes, between passes, what a statement reads or does, and
// must render as reading every pass gives (the harness renders both ways).
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "engine/compiled/argument_list.h"
#include "engine/compiled/compiled_switch.h"
#include "engine/limits/work_budget.h"
#include "engine/parser/parser.h"
#include "support/harness.h"

using dorvil_test::checkCases;
using dorvil_test::repeat;

TEST(CompiledBlocks, StatementsThatChangeBetweenPasses) {
  checkCases({
      {"a name that changes kind",
       "@foreach i (1, 2, 3, 4, 5) {[${x}]@if (${i} == 2) {@push(x, 1)} @else {@set(x, ${i})}}",
       "[][1][[ARRAY]][3][4]"},
      {"a name that must be rendered", "@set(f_1, 'x')@set(f_2, 'y')@foreach i (1, 2, 1, 2) {${f_${i}}.}",
       "x.y.x.y."},
      {"a macro defined on the second pass and redefined on the fourth",
       "@foreach i (1, 2, 3, 4, 5) {@m(${i})@if (${i} == 2) {@include('d2.kiv')}@if (${i} == 4) "
       "{@include('d4.kiv')}}",
       "<3><4>(5)",
       {"Undefined macro: @m at line 1", "Undefined macro: @m at line 1"},
       {{"d2.kiv", "@macro(m, v) {<${v}>}"}, {"d4.kiv", "@macro(m, v) {(${v})}"}}},
      {"a macro defined once its compiled call has found none",
       "@foreach i (1, 2, 3, 4, 5) {@m(${i})@if (${i} == 3) {@include('d3.kiv')}}@m(6)",
       "<4><5><6>",
       {"Undefined macro: @m at line 1", "Undefined macro: @m at line 1", "Undefined macro: @m at line 1"},
       {{"d3.kiv", "@macro(m, v) {<${v}>}"}}},
      {"a function call and a macro call", "@macro(m, v) {<${v}>}@foreach i (1, 2, 3, 4) {@uc('a')@m(${i})}",
       "A<1>A<2>A<3>A<4>"},
      {"an error in the middle of a statement on one pass",
       "@foreach i (1, 2, 3, 4, 5) {@if (${x} + 1) {a}b@if (${i} == 2) {@push(x, 1)} @else {@set(x, ${i})}|}",
       "ab|ab| 1) a 1) a 1) a",
       {"Syntax error, expected comma or close parenthesis at line 1 near <operator> '+'",
        "Syntax error at line 1 near <openbrace> '{'",
        "Syntax error, expected comma or close parenthesis at line 1 near <operator> '+'",
        "Syntax error at line 1 near <openbrace> '{'",
        "Syntax error, expected comma or close parenthesis at line 1 near <operator> '+'",
        "Syntax error at line 1 near <openbrace> '{'"}},
      {"@next and @last in nested blocks",
       "@foreach i (1, 2, 3, 4, 5, 6) {<@if (${i} == 2) {@next}${i}@if (${i} == 5) {@last}>}",
       "<1><<3><4><5"},
      {"a body without its closing brace",
       "@foreach i (1, 2, 3, 4) {a${i}",
       "a1a2a3a4",
       {"Unexpected end of file at line 1", "Unexpected end of file at line 1",
        "Unexpected end of file at line 1", "Unexpected end of file at line 1",
        "Error, expected { block } at line 1"}},
      {"messages on every pass keep their lines",
       "@foreach i (1, 2, 3, 4) {\n${i}\n@elsif\n@bogus()\n}\n",
       "1\n\n\n2\n\n\n3\n\n\n4\n\n\n",
       {"Syntax error at line 3 near <elsif> '@elsif'", "Undefined macro: @bogus at line 4",
        "Syntax error at line 3 near <elsif> '@elsif'", "Undefined macro: @bogus at line 4",
        "Syntax error at line 3 near <elsif> '@elsif'", "Undefined macro: @bogus at line 4",
        "Syntax error at line 3 near <elsif> '@elsif'", "Undefined macro: @bogus at line 4"}},
      {"a while body whose statements read more on later passes",
       "@set(n, 0)@while (${n} < 5) {@set(n, ${n} + 1)@if (${n} > 3) {@set(s, ${n})}${s};}", ";;;4;5;"},
      {"a macro body called many times, with a loop inside",
       "@macro(row, v) {@foreach c (${v}, x) {[${c}]}}@foreach i (1, 2, 3, 4) {@row(${i})}",
       "[1][][2][][3][][4][]"},
      {"modes changed inside a body over many passes",
       "@foreach i (1, 2, 3, 4) {\n  a${i}\n@if (${i} == 2) {@ignoreindent}@if (${i} == 3) "
       "{@noignoreindent}\n  b\n}\n",
       "  a1\n  b\n  a2\n  b\n  a3\n  b\n  a4\n  b\n"},
  });
}

// @set and its kin find their target through the name's members once their
// list is compiled: what they make on the way, and where they fail, must be
// what the name read whole gives.
TEST(CompiledBlocks, TargetsOfStatementsOnLaterPasses) {
  checkCases({
      {"members made on the way", "@foreach i (1, 2, 3, 4) {@set(a.b.c, ${i})[${a.b.c}]}@keys(k, a)${k}",
       "[1][2][3][4][ARRAY]"},
      {"a text turned into a hash on the way, and a text that holds no member",
       "@set(s, 'x')@foreach i (1, 2, 3, 4) {@set(s.t.u, ${i})[${s.t.u}|@ishash(${s})]}@set(r, 'y')"
       "@foreach i (1, 2, 3) {@set(r.t, ${i})}",
       "[1|1][2|1][3|1][4|1]",
       {"Invalid symbol at line 1", "Invalid symbol at line 1", "Invalid symbol at line 1"}},
      {"empty members fail after the changes before them",
       "@foreach i (1, 2, 3) {@set(a..b, ${i})@set(c., ${i})@set(.d, ${i})}@keys(k, a)[${k}][${c}]",
       "[[ARRAY]][[HASH]]",
       std::vector<std::string>(9, "Invalid symbol at line 1")},
      {"@push and @setif", "@foreach i (1, 2, 3, 4) {@push(l.m, ${i})@setif(e.f, ${i})@setif(g, ${i}, 0)}"
       "@size(${l.m})${e.f}@size(${g})", "40"},
      {"names in layers of references, and the name '.'",
       "@set(n, 'q')@foreach i (1, 2, 3, 4) {@set(${n}, ${i})@set(., ${i})@set(${${n}}, 1)}[${q}][${.}]", "[][4]"},
      {"values moved or copied", "@foreach i (1, 2, 3, 4) {@set(v, 'ab', ${i})@set(w, @uc('ab'))@set(x, ${v})}"
       "@size(${v})${w}@size(${x})", "2AB2"},
  });
}

// Passing over a block reads its tokens (modes switch, lines count) and
// balances its braces; a block passed over again is passed over in one move.
TEST(CompiledBlocks, BlocksPassedOverAgain) {
  checkCases({
      {"branches not taken, with a mode switched inside",
       "@foreach i (1, 2, 3, 4) {\n@if (${i} == 9) {\n@ignoreindent\n} @else {\n  e${i}\n}\n  z\n}\n", "e1\nz\ne2\nz\ne3\nz\ne4\nz\n"},
      {"no block where one is passed over", "@foreach i (1, 2, 3, 4) {@if (0) x${i}|\n}",
       "x1|\nx2|\nx3|\nx4|\n",
       {"Error, expected { block } at line 1", "Error, expected { block } at line 1",
        "Error, expected { block } at line 1", "Error, expected { block } at line 1"}},
      {"a loop body passed over after its last pass, its brace never closed", "@foreach o (1, 2, 3) {@foreach i (1) {${o}",
       "123",
       {"Unexpected end of file at line 1", "Error, expected { block } at line 1", "Unexpected end of file at line 1",
        "Unexpected end of file at line 1", "Error, expected { block } at line 1", "Unexpected end of file at line 1",
        "Unexpected end of file at line 1", "Error, expected { block } at line 1", "Unexpected end of file at line 1",
        "Error, expected { block } at line 1"}},
  });
}

// Expressions kept with the calls inside them (keyword built-ins and
// functions whose lists hold plain names and literals): the calls run where
// reading runs them, and whatever a pass changes is read as reading reads it.
TEST(CompiledBlocks, CallsInsideKeptExpressions) {
  checkCases({
      {"calls after an operator, their values changing",
       "@foreach a ('x', 'y', '', 'y', 'x') {@if (!@empty(${a}) && @compare(${a}, 'y') != 0) {[${a}]}}",
       "[x][x]"},
      {"a call inside an argument, after a name and in parentheses",
       "@foreach i (1, 2, 3, 4) {@push(l, ${i})@eval(${i} * (@size(${l}) + 1)) @uc((@compare('a', ${i})))|}",
       "2 1|6 1|12 1|20 1|"},
      {"a name that stops holding a scalar between passes",
       "@foreach i (1, 2, 3, 4, 5) {@eval(1 + ${x} + @size(${x}))|@if (${i} == 3) {@push(x, 1)} @else "
       "{@set(x, ${i})}}",
       "1|3|4| 1)|6|",
       {"Object is not a scalar at line 1"}},
      {"a macro where a function stood",
       "@macro(m) {@set(v, 5)7}@foreach i (1, 2, 3, 4) {@eval(${v} + @m())|}", "7|12|12|12|"},
      {"messages of the operators and of the calls on their own lines",
       "@foreach i (1, 2, 3) {@eval(1 / (@size(${l})\n - 0) + @compare(1))}",
       "-1-1-1",
       {"Error: division by zero at line 2", "Error: @compare takes two parameters at line 2",
        "Error: division by zero at line 2", "Error: @compare takes two parameters at line 2",
        "Error: division by zero at line 2", "Error: @compare takes two parameters at line 2"}},
      {"a function's output read as a number, and a function that fails",
       "@foreach i (1, 2, 3) {@eval(@uc(${i}) * 2 + @uc('x'))@eval(1 +\n @uc(${l}))|@push(l, ${i})}",
       "421|441|461|",
       {"Error reported by function @uc() at line 2", "Error reported by function @uc() at line 2"}},
      {"a call that is a whole argument, the last one or followed by another",
       "@macro(m, v) {<${v}>}@foreach a ('x', 'Y', '', 'z') {@uc(@m(${a}))|@compare(@lc(${a}), "
       "'y')|@uc(@m(${a}), "
       "1)}",
       "<X>|-1|<X><Y>|0|<Y><>|-1|<><Z>|1|<Z>",
       {"Error reported by function @uc() at line 1", "Error reported by function @uc() at line 1",
        "Error reported by function @uc() at line 1", "Error reported by function @uc() at line 1"}},
      {"a whole-argument call whose own list is read differently on one pass",
       "@foreach i (1, 2, 3, 4) {@uc(@lc(${x} + 1))|@if (${i} == 2) {@push(x, 1)} @else {@set(x, ${i})}}",
       "1|2|))|4|",
       {"Syntax error, expected comma or close parenthesis at line 1 near <operator> '+'",
        "Syntax error, expected comma or close parenthesis at line 1 near <integer> '1'"}},
      {"a whole-argument call on its own line, changing what it outputs",
       "@macro(m) {@set(k, ${k} + 1)${k}}@foreach i (1, 2, 3) {@eval(@m()) @uc(@m()\n)|}", "1 2|3 4|5 6|"},
      {"calls nested ever deeper, up to the nesting bound",
       "@macro(r, n) {@eval(((@size(${n})))) @r(${n})}@r(1)",
       "1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 ",
       {"Error: macro calls nested too deeply at line 1"}},
  });
}

// A condition that is one expression with an operator on top is judged from
// the operator's number once its list is compiled; anything that makes the
// reading differ (a name that stops holding a scalar, a division by zero)
// must show as reading shows it.
TEST(CompiledBlocks, ConditionsJudgedFromTheirNumber) {
  checkCases({
      {"a parameter that holds an array on one call only",
       "@macro(m, v) {@if (${v} + 1 > 2) {[${v}]}}@push(a, 1)@m(1)@m(2)@m(3)@m(${a})@m(4)",
       "[2][3] 1 > 2) [[ARRAY]][4]"},
      {"a division by zero on the condition's second line, every pass",
       "@foreach i (1, 2, 3) {@if (${i}\n / (${i} - ${i})) {y} @else {n}}",
       "nnn",
       {"Error: division by zero at line 2", "Error: division by zero at line 2",
        "Error: division by zero at line 2"}},
      {"unary operators, parentheses and the extreme numbers",
       "@foreach i (1, 2, 3) {@if (!((${i} - 2))) {=}@if (0 - 9223372036854775807 - ${i}) {t}@elsif (-(${i} "
       "- 1)) {u}|}",
       "t|=t|t|"},
      {"a loop that stops on an operator", "@set(n, 0)@while (${n} * 2 < 7) {@set(n, ${n} + 1)${n}}", "1234"},
      {"a condition over lines, a message after it",
       "@foreach i (1, 2, 3) {@if (\n${i} == 2\n) {@bogus()}}",
       "",
       {"Undefined macro: @bogus at line 3"}},
      {"calls under the operator, their messages and names changing",
       "@foreach i (1, 2, 3, 4) {@if (@size(${l}) > 1 && @compare(${x}\n) != 0) {y}@set(n, @uc(${x}) + "
       "${i})${n}|@push(l, "
       "${i})@if (${i} == 2) {@push(x, 1)} @else {@set(x, ${i})}}",
       "1|3|y3|y7|",
       {"Error: @compare takes two parameters at line 2", "Error: @compare takes two parameters at line 2",
        "Error: @compare takes two parameters at line 2", "Error reported by function @uc() at line 2",
        "Error: @compare takes two parameters at line 2"}},
      {"calls in deep parentheses, up to the nesting bound",
       "@macro(r, n) {@if (" + std::string(20, '(') + "@size(${n}) + ${n}" + std::string(20, ')') +
           ") {x}@set(m, " + std::string(20, '(') + "@size(${n}) * 2" + std::string(20, ')') +
           ")${m}@r(${n})}@r(1)",
       repeat("x2", 29) + "(1) + 1" + std::string(21, ')') + " x",
       {"Error: expression nested too deeply at line 1"}},
  });
}

// A condition that is a call and an operator over its value is judged from
// the operator's number; a name that stops holding a scalar, or a call whose
// own list is read differently, must show as reading shows it.
TEST(CompiledBlocks, ConditionsOfACallAndAnOperator) {
  checkCases({
      {"a name after the call turning into an array",
       "@foreach i (1, 2, 3, 4) {@if (@size(${l}) == 2) {y} @elsif (@size(${l}) > ${x}) {z}|@push(l, "
       "${i})@if "
       "(${i} == 2) {@push(x, 1)} @else {@set(x, ${i})}}",
       "||y zy z",
       {"Object is not a scalar at line 1", "Syntax error at line 1 near <openbrace> '{'",
        "Object is not a scalar at line 1", "Syntax error at line 1 near <openbrace> '{'"}},
      {"a macro's output, a division on the next line, a call read differently",
       "@macro(m) {@set(k, ${k} + 1)${k}}@foreach i (1, 2, 3) {@if (@m() % 2\n / (${i} - 2)) {odd} @else "
       "{even}|@if (@lc(${y} + 1) == 1) {one}@if (${i} == 1) {@push(y, 1)} @else {@set(y, ${i})}}",
       "odd|oneeven|) == 1) oneodd|) == 1) one",
       {"Error: division by zero at line 2",
        "Syntax error, expected comma or close parenthesis at line 2 near <operator> '+'",
        "Syntax error, expected comma or close parenthesis at line 2 near <integer> '1'",
        "Syntax error at line 2 near <openbrace> '{'",
        "Syntax error, expected comma or close parenthesis at line 2 near <operator> '+'",
        "Syntax error, expected comma or close parenthesis at line 2 near <integer> '1'",
        "Syntax error at line 2 near <openbrace> '{'"}},
      {"a call alone, its text read as the number, its list read differently on some passes",
       "@macro(m, v) {${v}}@foreach a ('2', '', '0', 'x', '-1', '1') {@if (@m(${a})) {t} @else {f}@while "
       "(@empty(${l})) {@push(l, 1)w}@if (@lc(${y} + 1)) {y}|@set(y, ${a})@if (${a} == 0) {@push(y, 1)}}",
       "twy|fy|f)) yt)) yt)) yt)) y",
       {"Error: Expected scalar expression at line 1", "Error: Expected scalar expression at line 1",
        "Error: Expected scalar expression at line 1",
        "Syntax error, expected comma or close parenthesis at line 1 near <operator> '+'",
        "Syntax error, expected comma or close parenthesis at line 1 near <integer> '1'",
        "Syntax error at line 1 near <openbrace> '{'", "Error: Expected scalar expression at line 1",
        "Syntax error, expected comma or close parenthesis at line 1 near <operator> '+'",
        "Syntax error, expected comma or close parenthesis at line 1 near <integer> '1'",
        "Syntax error at line 1 near <openbrace> '{'", "Error: Expected scalar expression at line 1",
        "Syntax error, expected comma or close parenthesis at line 1 near <operator> '+'",
        "Syntax error, expected comma or close parenthesis at line 1 near <integer> '1'",
        "Syntax error at line 1 near <openbrace> '{'", "Error: Expected scalar expression at line 1",
        "Syntax error, expected comma or close parenthesis at line 1 near <operator> '+'",
        "Syntax error, expected comma or close parenthesis at line 1 near <integer> '1'",
        "Syntax error at line 1 near <openbrace> '{'"}},
      {"@while, and a recursive macro up to the nesting bound",
       "@while (@size(${l}) < 3) {@push(l, 1)+}@macro(r, n) {@if (@size(${n}) == 1) {x}@r(${n})}@r(1)",
       "+++" + repeat("x", 31),
       {"Error: blocks nested too deeply at line 1"}},
  });
}

// Expressions without calls compute from their names' values where they
// stand; a list that mixes them with calls keeps shares of the values.
TEST(CompiledBlocks, ExpressionsWithoutCalls) {
  checkCases({
      {"two expressions, a name in the second turning into an array",
       "@macro(m, a, b) {<${a},${b}>}@foreach i (1, 2, 3, 4) {@m(${i} * 2, ${x} + 1)@if (${i} == 2) "
       "{@push(x, 1)} "
       "@else {@set(x, ${i})}}",
       "<2,1><4,2> 1)<8,4>",
       {"Syntax error, expected comma or close parenthesis at line 1 near <operator> '+'"}},
      {"expressions longer than the room kept on the stack",
       "@foreach i (1, 2, 3) {@eval(${i} + 1 + 2 + 3 + 4 + 5 + 6 + 7 + 8 + 9 + 10 - (${i} * 2) % 3)@if (${i} "
       "+ 1 + 2 + "
       "3 + 4 + 5 + 6 + 7 + 8 + 9 + 10 > 57) {!}|}",
       "54|56|58!|"},
      {"what follows a call, its names changing",
       "@foreach i (1, 2, 3, 4) {@eval(@size(${l}) + ${i} * 2)@if (@size(${l}) > ${i} / 2) {+}|@push(l, "
       "${i})}",
       "2|5|8+|11+|"},
      {"an expression without calls beside one with a call",
       "@macro(m, a, b) {<${a},${b}>}@foreach i (1, 2, 3) {@m(${i} + 1, @size(${l}) * 2)@push(l, ${i})}",
       "<2,0><3,2><4,4>"},
      {"a lone name and a lone literal in parentheses",
       "@macro(m, a, b) {<${a},${b}>}@foreach i (1, 2, 3) {@m((${l}), ('y'))@push(l, ${i})}",
       "<,y><[ARRAY],y><[ARRAY],y>"},
  });
}

// @set of a list read before that computes a number stores the number
// without an argument list around it; where it lands must not change.
TEST(CompiledBlocks, NumbersSetFromCompiledLists) {
  checkCases({
      {"targets rendered, dotted, invalid and the loop's own variable",
       "@foreach i (1, 2, 3) {@set(a_${i}, ${i} * 2)@set(h.${i}, ${i} + 1)@set(h..x, ${i} / 0)@set(i, ${i} - "
       "9)[${i}]}"
       "${a_1}${a_2}${a_3}|${h.1}${h.2}${h.3}",
       "[-8][-7][-6]246|234",
       {"Error: division by zero at line 1", "Invalid symbol at line 1", "Error: division by zero at line 1",
        "Invalid symbol at line 1", "Error: division by zero at line 1", "Invalid symbol at line 1"}},
      {"a macro's parameter and a variable of the caller",
       "@macro(m, p) {@set(p, ${p} + 1)@set(n, ${n} + ${p})}@foreach i (1, 2, 3) {@m(${i})}${n}", "9"},
  });
}

// Expressions without calls run their nodes in order on a stack of numbers:
// a list whose nodes are not one tree in postfix order is not kept.
TEST(CompiledBlocks, ListsKeptOnlyWithNodesInPostfixOrder) {
  const auto leaf = [](int64_t number) {
    KIV::ExpressionNode node;
    node.kind = KIV::ExpressionNode::Kind::Literal;
    node.number = number;
    return node;
  };
  const auto operation = [](uint32_t left, uint32_t right) {
    KIV::ExpressionNode node;
    node.kind = KIV::ExpressionNode::Kind::Binary;
    node.binary = KIV::BinaryOperator::Subtract;
    node.left = left;
    node.right = right;
    return node;
  };
  const auto listOf = [](std::vector<KIV::ExpressionNode> nodes) {
    KIV::ArgumentList list;
    list.members.resize(1);
    list.isLiteral = {KIV::ArgumentList::kExpression};
    list.expression = {0};
    list.expressions.resize(1);
    list.expressions[0].nodes = std::move(nodes);
    list.afterName.resize(1);
    return list;
  };
  KIV::ArgumentLists lists;
  lists.keep(0, 0, 0, listOf({leaf(5), leaf(2), operation(0, 1)}));
  lists.keep(8, 0, 0, listOf({operation(1, 2), leaf(5), leaf(2)}));
  lists.keep(16, 0, 0, listOf({leaf(5), leaf(2), operation(1, 0)}));
  lists.keep(24, 0, 0, listOf({leaf(5), leaf(2)}));
  ASSERT_NE(lists.find(0, 0, 0), nullptr);
  EXPECT_EQ(lists.find(0, 0, 0)->numberRoot, 2);
  EXPECT_EQ(lists.find(8, 0, 0), nullptr);
  EXPECT_EQ(lists.find(16, 0, 0), nullptr);
  EXPECT_EQ(lists.find(24, 0, 0), nullptr);
}

// A call run from a compiled block keeps the list it reads after its name;
// what the list's names hold, and how far the list reaches, may change
// between passes.
TEST(CompiledBlocks, ListsKeptWithTheirCalls) {
  checkCases({
      {"plain lists of a function and a macro, their names changing",
       "@macro(m, a, b) {<${a}|${b}>}@foreach i ('a', 'b', 'c', 'd') {@uc(${x})@m(${i}, ${x})@set(x, ${i})}",
       "<a|>A<b|a>B<c|b>C<d|c>"},
      {"lists with an expression, and one that goes on with a call",
       "@macro(m, a, b) {<${a}|${b}>}@foreach i (1, 2, 3, 4) {@m(${i} + 1, 'x')@m(@uc('y'), ${i})}",
       "<2|x><Y|1><3|x><Y|2><4|x><Y|3><5|x><Y|4>"},
      {"a name under an operator that stops holding a scalar",
       "@macro(m, a) {<${a}>}@foreach i (1, 2, 3, 4) {@m(${x} + 1)@if (${i} == 2) {@push(x, 1)} @else "
       "{@set(x, ${i})}}",
       "<1><2> 1)<4>",
       {"Syntax error, expected comma or close parenthesis at line 1 near <operator> '+'"}},
      {"the lists of calls inside expressions and of the call a list goes on with",
       "@foreach i ('ab', 'c', 'de', 'f') {@if (@length(${i}) > 1) {[@uc(${i})]}@eval(1 + "
       "@length(${i}))@lc(@uc(${i}))|}",
       "[AB]3ab|2c|[DE]3de|2f|"},
      {"a keyword built-in's list inside an expression, its name growing",
       "@foreach i (1, 2, 3, 4) {@push(l, ${i})@eval(@size(${l}) * 2)@if (@size(${l}) > 2) {+}|}",
       "2|4|6+|8+|"},
      {"a list over two lines, and the call's message dated after it",
       "@foreach i (1, 2, 3) {@substr(${i},\n)\n}", "\n\n\n",
       std::vector<std::string>(3, "Error reported by function @substr() at line 2")},
  });
}

// An op runs as recorded only where the reader stands exactly where it was
// recorded, line and column included; text and names in a row then move the
// lexer once. A loop body on one line starts at a further column on every
// pass: its ops run from where the reader stands, until a line end brings
// the column back to where it was recorded.
TEST(CompiledBlocks, OpsRunFromWhereTheyWereRecorded) {
  checkCases({
      {"a body on one line, at a further column on each pass",
       "@foreach i (1, 2, 3, 4) {[${i}]@bogus()@include()@elsif}",
       "[1][2][3][4]",
       {"Undefined macro: @bogus at line 1", "Error: @include takes exactly 1 parameter at line 1",
        "Syntax error at line 1 near <elsif> '@elsif'", "Undefined macro: @bogus at line 1",
        "Error: @include takes exactly 1 parameter at line 1", "Syntax error at line 1 near <elsif> '@elsif'",
        "Undefined macro: @bogus at line 1", "Error: @include takes exactly 1 parameter at line 1",
        "Syntax error at line 1 near <elsif> '@elsif'", "Undefined macro: @bogus at line 1",
        "Error: @include takes exactly 1 parameter at line 1",
        "Syntax error at line 1 near <elsif> '@elsif'"}},
      {"a body whose later lines stand where they were recorded, modes changing",
       "@foreach i (1, 2, 3, 4) {<${i}>\n  @ignoreindent\n  a\\\n  b\n@bogus()\n  c@noignoreindent\n  "
       "d${i}\n@set(x)}\n",
       "<1>\n  \nab\n\nc\n  d1\n<2>\n  \nab\n\nc\n  d2\n<3>\n  \nab\n\nc\n  d3\n<4>\n  \nab\n\nc\n  d4\n",
       std::vector<std::string>(4, "Undefined macro: @bogus at line 5")},
      {"a macro body called from other lines and columns",
       "@macro(m, v) {[${v}]\n  x\n@bogus()\n}@foreach i (1, 2, 3) {@m(${i})\n  @m(${i})}@m(9)",
       "[1]\n  x\n\n\n  [1]\n  x\n\n[2]\n  x\n\n\n  [2]\n  x\n\n[3]\n  x\n\n\n  [3]\n  x\n\n[9]\n  x\n\n"},
  });
}

// The token a statement looks at next (after a branch: "@elsif", "@else" or
// anything else, which is read again; a loop's variable, or none) is taken
// from its first readings from the third on, with what reading it did.
TEST(CompiledBlocks, TokensLookedAtAgain) {
  checkCases({
      {"a mode directive after a branch", "@foreach i (1, 2, 3, 4) {@if (${i} == 2) {a}\n@ignoreindent\n  x${i}\n@noignoreindent\n}",
       "\nx1\n\na\nx2\n\n\nx3\n\n\nx4\n\n"},
      {"chains over passes", "@foreach i (1, 2, 3, 4) {@if (${i} == 1) {a} @elsif (${i} == 2) {b} @else {c}@# x\n @if (0) {} d}",
       "a db dc dc d"},
      {"loops with and without their variable", "@foreach i (1, 2, 3) {@foreach (${i}) {<${.}>}@foreach x (${i}, 0) {[${x}]}}",
       "<1>[1][0]<2>[2][0]<3>[3][0]"},
      {"a branch that ends the input", "@foreach i (1, 2, 3) {@if (1) {a}", "aaa",
       {"Unexpected end of file at line 1", "Unexpected end of file at line 1", "Unexpected end of file at line 1",
        "Error, expected { block } at line 1"}},
  });
}

// A budget that runs out inside text written in one piece stops the render
// at the byte where reading token by token stops; so does one that runs out
// around the calls of a kept expression, or in a macro called from a list.
TEST(CompiledBlocks, BudgetRunsOutAtTheByteReadingStopsAt) {
  for (const std::string text :
       {"@foreach i (1, 2, 3, 4, 5) {a \\@ b@# c\n${i}\\\n d}",
        "@foreach i (1, 2, 3, 4, 5) {@if (!@empty(${i}) && @compare(${i}, 3) != 0) {${i}}@if (1 + (@size(${i})) > 1) {+}}",
        "@macro(m, v) {<@uc(${v})>}@foreach i (1, 2, 3, 4, 5) {@lc(@m(${i}) + 1)[@m(${i})]}"}) {
  auto renderUnder = [&](uint64_t steps, bool replay) {
    KIV::CompiledSwitch::set(replay);
    KIV::WorkBudget::set(steps);
    KIV::Buffer buffer(text.data(), text.size());
    KIV::Parser parser(buffer);
    std::ostringstream out;
    bool exhausted = false;
    try {
      parser.run(out);
    } catch (const KIV::WorkBudgetExhausted&) {
      exhausted = true;
    }
    KIV::WorkBudget::set(0);
    KIV::CompiledSwitch::set(true);
    return out.str() + (exhausted ? "|exhausted" : "|done");
  };
  for (uint64_t steps = 1; steps < 120; ++steps) {
    EXPECT_EQ(renderUnder(steps, true), renderUnder(steps, false)) << steps << " steps";
  }
  }
}
