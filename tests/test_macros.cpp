// Macros and function calls end to end.
#include <gtest/gtest.h>

#include "engine/parser/parser.h"
#include "support/harness.h"

using dorvil_test::checkCases;

TEST(Macros, DefineAndCall) {
  checkCases({
      {"greet: blanks after the brace go with it",
       "@macro(greet, who) { Hello ${who} }@greet('World')",
       "Hello World ",
       {}},
      {"bare name argument",
       "@macro(greet, who) {[${who}]}@set(World, 'w')@greet(World)@greet(Nobody)",
       "[w][]",
       {}},
      {"parameters are put back", "@macro(m, who) {${who}}@set(who, 'old')@m('new')${who}", "newold", {}},
      {"a parameter that did not exist is gone again",
       "@macro(m, who) {${who}}@m('x')@isscalar(${who})[${who}]",
       "x1[]",
       {}},
      {"missing and extra arguments", "@macro(m, a) {[${a}]}@m()@m(1, 2)", "[][1]", {}},
      {"parameter listed twice", "@macro(m, a, a) {${a}}@m(1, 2)${a}", "21", {}},
      // A dotted parameter is bound as a top-level entry of that very name,
      // while reading the name walks the members: the member stays as it was.
      {"dotted parameter name", "@macro(m, a.b) {[${a.b}]}@set(a.b, 'deep')@m('top')[${a.b}]@keys(k, a)@size(${k})",
       "[deep][deep]1", {}},
      {"parameters unset in the body are put back",
       "@macro(m, p, q) {@unset(p)@set(q, 'in')[${p}]}@set(p, 'P')@set(q, 'Q')@m(1, 2)[${p}${q}]", "[][PQ]", {}},
      {"a parameter that shadowed nothing is gone after the call", "@macro(m, p) {@unset(p)[${p}]}@m(1)[${p}]",
       "[][]", {}},
      // Past 32 names the top-level table is a tree rather than an array.
      {"parameters put back in a large table",
       "@macro(m, p, q) {[${p}${q}]}@set(v00, 0)@set(v01, 1)@set(v02, 2)@set(v03, 3)@set(v04, 4)@set(v05, 5)"
       "@set(v06, 6)@set(v07, 7)@set(v08, 8)@set(v09, 9)@set(v10, 10)@set(v11, 11)@set(v12, 12)@set(v13, 13)"
       "@set(v14, 14)@set(v15, 15)@set(v16, 16)@set(v17, 17)@set(v18, 18)@set(v19, 19)@set(v20, 20)"
       "@set(v21, 21)@set(v22, 22)@set(v23, 23)@set(v24, 24)@set(v25, 25)@set(v26, 26)@set(v27, 27)"
       "@set(v28, 28)@set(v29, 29)@set(v30, 30)@set(v31, 31)@set(v32, 32)@set(v33, 33)@set(v34, 34)"
       "@set(v35, 35)@set(v36, 36)@set(v37, 37)@set(v38, 38)@set(v39, 39)@m(1, 2)[${p}${q}${v00}${v39}]@m(3)[${q}]",
       "[12][039][3][]", {}},
      {"other variables persist", "@macro(m) {@set(made, 'yes')}@m()${made}", "yes", {}},
      {"redefinition", "@macro(m) {1}@macro(m) {2}@m()", "2", {}},
      {"a body that redefines its macro through an include reads on in the macro it started",
       "@macro(m, p) {[${p}@include('redef.kiv')${p}]}@foreach x (1, 2, 3) {@m(${x})}@m('z')",
       "[11][22][33][zz]",
       {},
       {{"redef.kiv", "@macro(m, p) {[${p}@include('redef.kiv')${p}]}"}}},
      {"recursion with arguments",
       "@macro(down, n) {${n}@if (${n} > 0) {@down(${n} - 1)}}@down(3)",
       "3210",
       {}},
      {"line numbers go on after a body",
       "@macro(m) {\n\n@else}@m()@undefined()",
       "\n",
       {"Undefined macro: @undefined at line 3"}},
  });
}

// A macro's plain parameters are bound in front of the top-level names
// rather than stored among them: every way of reading and writing a name must
// find the binding where it would have found the top-level entry.
TEST(Macros, ParametersStandInFrontOfTopLevelNames) {
  checkCases({
      {"the caller's parameters seen from a nested call",
       "@macro(outer, p, q) {(@inner())${q}}@macro(inner) {${p}|${q}}@outer('P', 'Q')[${p}][${q}]",
       "(P|Q)Q[][]"},
      {"a macro naming a parameter twice, called with that name bound",
       "@macro(dup, p, p) {[${p}]}@macro(callsdup, p) {@dup('x', 'y')${p}}@set(p, 'g')@callsdup('c')${p}",
       "[y]xg"},
      {"a name rendered from a parameter",
       "@set(a_1, 'one')@set(a_2, 'two')@macro(rendered, i) {${a_${i}}}@rendered(1)@rendered(2)", "onetwo"},
      {"a parameter written through an index and a member",
       "@set(p, 'g')@macro(indexed, p) {@set(p[1], 'e')${p[1]}@size(${p})}@macro(dotted, p) {@set(p.x, "
       "1)[${p.x}]}"
       "@indexed('s')@dotted('d')${p}",
       "e2[]g"},
      {"a loop variable named as the parameter, and recursion",
       "@macro(loop, p) {@foreach p (1, 2) {${p}}${p}}@macro(rec, n) {${n}@if (${n} > 0) {@rec(${n} - "
       "1)}${n}}"
       "@loop('l')[${p}]@rec(3)[${n}]",
       "122[]32100123[]"},
      {"a parameter seen by an included file",
       "@macro(inc, p) {@include('inc.kiv')}@inc('i')[${p}]",
       "[inc:i]\n[]",
       {},
       {{"inc.kiv", "[inc:${p}]\n"}}},
      {"variables made and grown in a body",
       "@set(p, 'g')@macro(pushes, p) {@push(p, 'a')@size(${p})}@macro(makes, fresh) {@set(other, ${fresh})}"
       "@pushes('z')${p}@makes('m')[${other}][${fresh}]",
       "1g[m][]"},
      {"calls in a loop over the parameter's own name",
       "@macro(show, p) {<${p}>@set(p, 'changed')<${p}>}@foreach p (5, 6, 7) {@show(${p})${p}}[${p}]",
       "<5><changed>5<6><changed>6<7><changed>7[7]"},
  });
}

// An argument that shares a variable's value is copied one level for the
// call, so a body that changes its parameter leaves the variable as it was.
// A body that can change nothing is given the value itself: it reads the
// same either way; so is a body that only sets other plain names, unless
// the argument is what one of them holds. Each body below writes in a
// different way (directly, through another macro, a loop, an include, a
// rendered name, a pop, @set of another name) or only reads, and the
// variable afterwards is what copies make it.
TEST(Macros, SharedArgumentsAreCopiedForBodiesThatMayWrite) {
  checkCases({
      {"a member set through the parameter (members are shared)",
       "@set(h.a, 'x')@macro(m, p) {@set(p.a, 'y')[${p.a}]}@m(${h})[${h.a}]", "[y][y]"},
      {"the parameter unset", "@set(h.a, 'x')@macro(m, p) {@unset(p)[${p}]}@m(${h})[${h.a}]", "[][x]"},
      {"a member added by another macro",
       "@set(h.a, 'x')@macro(w, q) {@set(q.a, 'z')}@macro(m, p) {@w(${p})[${p.a}]@set(p.b, 'y')}@m(${h})"
       "[${h.a}][${h.b}]",
       "[z][z][]"},
      {"the parameter as a loop variable",
       "@set(v, 'keep')@macro(m, p) {@foreach p ('a', 'b') {${p}}}@m(${v})[${v}]", "ab[keep]"},
      {"a body that only reads",
       "@set(h.a, 'x')@macro(m, p) {<${p.a}>@uc(${p.a})@if (@size(${p}) == 1) {one}}@m(${h})<${h.a}>"
       "@m(${h.a})",
       "<x>X<x><>one"},
      {"a mode directive beside a write",
       "@set(v, 'keep')@macro(m, p) {@ignoreindent@foreach p ('a', 'b') {${p}}}@m(${v})[${v}]", "ab[keep]"},
      {"a name rendered to the parameter",
       "@set(h.a, 'x')@set(n, 'p')@macro(m, p) {@set(${n}.a, 'r')[${${n}.a}]}@m(${h})[${h.a}]", "[][x]"},
      {"an index, then a push",
       "@set(l[0], 'x')@set(i, 0)@macro(m, p) {[${p[${i}]}]@push(p, 'y')}@m(${l})@size(${l})", "[x]1"},
      {"an include that sets the parameter",
       "@set(v, 'keep')@macro(m, p) {@include('inc.kiv')[${p}]}@m(${v})[${v}]",
       "[changed][keep]",
       {},
       {{"inc.kiv", "@set(p, 'changed')"}}},
      {"another name set, given that name's value, on every pass",
       "@set(c, 1)@macro(m, p) {@set(c, ${c} + 1)<${p}>}@foreach x (1, 2, 3) {@m(${c})}<${c}>",
       "<1><2><3><4>"},
      {"another name set, given that name's value through a caller's parameter",
       "@macro(m, p) {@set(c, 'w')<${p}>}@macro(outer, c) {@m(${c})<${c}>}@set(v, 'keep')@outer(${v})<${v}>",
       "<keep><w><keep>"},
      {"another name set, given another value or a member of it",
       "@set(h.a, 'x')@set(v, 'y')@macro(m, p, q) {@set(h)@set(n, 1)<${p}${q}>}@m(${h.a}, ${v})<${h}${v}>",
       "<xy><y>"},
      {"the parameter set beside another name",
       "@set(v, 'keep')@macro(m, p) {@set(c, 1)@set(p, 'changed')<${p}>}@m(${v})<${v}>", "<changed><keep>"},
      {"a pop from the parameter",
       "@set(h.a, 'x')@macro(m, p, q) {@pop(q, p)[${q}]}@push(arr, 'e')@m(${arr}, ${h})[${h.a}]@size(${arr})",
       "[e][x]1"},
  });
}

// A literal argument is the same text on every call, whatever an earlier
// call's body did to its parameter: the loops make the calls' lists be read
// again and again.
TEST(Macros, LiteralArgumentsAreTheSameOnEveryCall) {
  checkCases({
      {"the parameter set", "@macro(m, p) {<${p}>@set(p, 'y')}@foreach x (1, 2, 3, 4) {@m('x')}", "<x><x><x><x>"},
      {"the parameter set through a member and pushed to",
       "@macro(m, p) {<${p}>@set(p.a, 'y')@push(p, 'z')}@foreach x (1, 2, 3, 4) {@m('x')}", "<x><x><x><x>"},
      {"the parameter set by an include",
       "@macro(m, p) {<${p}>@include('inc.kiv')}@foreach x (1, 2, 3, 4) {@m('x', 'w')}", "<x><x><x><x>", {},
       {{"inc.kiv", "@set(p, 'changed')"}}},
      {"a body that only reads, then one that writes, given the same text",
       "@macro(r, p) {(${p})}@macro(w, p) {<${p}>@set(p, 'y')}@foreach x (1, 2, 3) {@r('x')@w('x')@r('x')}",
       "(x)<x>(x)(x)<x>(x)(x)<x>(x)"},
      {"a loop over literals that sets its variable",
       "@foreach x (1, 2, 3) {@foreach v ('a', 'b') {${v}@set(v, 'c')}}", "ababab"},
      {"a literal held by a parameter passed on to a body that writes",
       "@macro(w, q) {@set(q, 'y')[${q}]}@macro(r, p) {@w(${p})(${p})}@foreach x (1, 2, 3) {@r('x')}",
       "[y](x)[y](x)[y](x)"},
  });
}

// A body starts as a template of its own would: outside any block or loop,
// in the default reading modes, with no messages. Whatever it does to those
// stays inside the call, and the caller reads on where it stood.
TEST(Macros, BodyStartsAfresh) {
  checkCases({
      {"@next in a body does not end the caller's pass",
       "@macro(m) {a@next b}@foreach x (1, 2) {[${x}@m()]}", "[1a b][2a b]"},
      {"@last in a body's own loop ends that loop only",
       "@macro(m) {@foreach y (1, 2) {${y}@last}}@foreach x (1, 2) {[@m()${x}]}", "[11][12]"},
      {"a macro defined in a body", "@macro(m) {@macro(n) {N}}@m()@n()", "(n) N", {"Undefined macro: @n at line 1"}},
      {"a body cut short by the end of its text",
       "@macro(m) {a@if (1) {b}@m2(}@foreach x (1, 2) {[@m()${x}]}", "[ab1][ab2]"},
      {"a mode switched in a body",
       "@macro(m) {@ignoreindent\n   a\n}@foreach x (1, 2) {\n   [@m()${x}\n   b]\n}",
       "[\na\n1\nb]\n[\na\n2\nb]\n"},
      {"a body read in the default modes", "@ignoreblankline\n@macro(m) {\n\na}[@m()\n\nb]", "\n[a\nb]"},
      {"a refusal of the nesting bound in a body, and after it",
       "@macro(r, n) {@if (${n} < 500) {@r(${n} + 1)}}@r(0)@r(0)x@undefined()", "x",
       {"Error: blocks nested too deeply at line 1", "Error: blocks nested too deeply at line 1",
        "Undefined macro: @undefined at line 1"}},
  });
}

TEST(Macros, DefinitionErrors) {
  checkCases({
      {"inside a block the rest is template content",
       "@if (1) {@macro(m) {B}}",
       "(m) B",
       {"Macro may not be defined in sub-block at line 1", "Syntax error at line 1 near <openbrace> '{'",
        "Syntax error at line 1 near <closebrace> '}'"}},
      {"no declaration", "@macro x", "", {"Expected macro declaration at line 1"}},
      {"no name", "@macro(1)", ")", {"Macro requires name parameter at line 1"}},
      {"no identifier after comma",
       "@macro(m, 1)",
       ")",
       {"Syntax error, expected identifier at line 1 near <integer> '1'"}},
      {"invalid parameter name",
       "@macro(m, a[0])",
       ")",
       {"Syntax error, invalid parameter name at line 1 near <id> 'a[0]'"}},
      {"parameter not followed by comma",
       "@macro(m, a b)",
       ")",
       {"Syntax error, expected comma or close parenthesis at line 1 near <id> 'b'"}},
      {"end after the name", "@macro(m", "", {"Unexpected end of file at line 1"}},
      {"name not followed by comma",
       "@macro(m x)",
       ")",
       {"Expected close parenthesis at line 1 near <id> 'x'"}},
      {"no body", "@macro(m) x", "x", {"Expected macro body {} at line 1"}},
  });
}

TEST(Macros, CallErrors) {
  checkCases({
      {"undefined", "@undefined(1)", "", {"Undefined macro: @undefined at line 1"}},
      {"undefined with a bad list",
       "@undefined(1 2)",
       ")",
       {"Syntax error, expected comma or close parenthesis at line 1 near <integer> '2'"}},
      {"messages inside a body are dropped", "@macro(m) {@undefined()@length()x}@m()", "0x", {}},
      {"failing function", "@length(1, 2)", "0", {"Error reported by function @length() at line 1"}},
      {"function exception",
       "@substr('abc', 7)",
       "",
       {"EXCEPTION caused by function @substr():"
        "basic_string::substr: __pos (which is 7) > this->size() (which is 3) at line 1"}},
      {"function in an expression", "@set(r, @avg(1, 2))${r}", "1", {}},
  });
}

namespace {

bool succeeds(std::ostream& out, KIV::Object&) {
  out << "fn";
  return false;
}
bool failsAfterWriting(std::ostream& out, KIV::Object&) {
  out << "partial";
  return true;
}
bool throwsKiv(std::ostream&, KIV::Object& parameters) {
  parameters.scalar();  // an array: raises
  return false;
}
bool throwsOther(std::ostream&, KIV::Object&) {
  throw 42;
}

dorvil_test::Rendered renderWithFunctions(const std::string& text) {
  KIV::Buffer buffer(text.data(), text.size());
  KIV::Parser parser(buffer);
  parser.addFunction("ok", succeeds);
  parser.addFunction("bad", failsAfterWriting);
  parser.addFunction("kiv", throwsKiv);
  parser.addFunction("other", throwsOther);
  dorvil_test::Rendered result;
  result.output = parser.run();
  parser.getErrors(result.messages);
  return result;
}

}  // namespace

TEST(Functions, RegisteredFunctions) {
  auto result = renderWithFunctions("@macro(ok) {macro}@ok()|@bad()|@kiv()|@other()");
  EXPECT_EQ(result.output, "fn|partial||");
  EXPECT_EQ(result.messages, (std::vector<std::string>{
                                 "Error reported by function @bad() at line 1",
                                 "EXCEPTION caused by function @kiv():Object is not a scalar at line 1",
                                 "EXCEPTION caused by function @other() at line 1",
                             }));
}
