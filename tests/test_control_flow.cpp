// Conditionals and loops end to end.
#include <gtest/gtest.h>

#include "engine/limits/work_budget.h"
#include "support/harness.h"

using dorvil_test::Case;
using dorvil_test::checkCases;
using dorvil_test::render;
using dorvil_test::Rendered;

// An @if chain writes at most one block, but reading does not stop at the one taken: later
// conditions are still evaluated, so @m() sets seen to 'y' although A was already written. Skipped
// blocks are read too, which is why @ignoreindent inside an @if (0) block still removes the
// indentation before x.
TEST(If, BranchesAndConditions) {
  // A case lists its name, the template, the expected output, then the expected messages in the
  // order they are raised. Blanks, newlines and comments after a block are consumed while looking
  // for @elsif or @else, and they stay consumed when none follows, so "{A}\n@# gone\nB" gives
  // "AB". When a condition fails to read, no block is recognised: the braces become two syntax
  // errors and the text between them is written, hence " A".
  checkCases({
      {"true", "@if (1) {A} @else {B}", "A", {}},
      {"false", "@if (0) {A} @else {B}", "B", {}},
      {"empty text is false", "@if (\"\") {A}", "", {}},
      {"non-empty name is true", "@set(n, 'Ann')@if (${n}) {yes}", "yes", {}},
      {"first true elsif only", "@if (0) {A} @elsif (1) {B} @elsif (1) {C} @else {D}", "B", {}},
      {"later elsif conditions are evaluated",
       "@macro(m) {@set(seen, 'y')}@if (1) {A} @elsif (@m()) {B}[${seen}]",
       "A[y]",
       {}},
      {"comments and blank lines keep the chain", "@if (0) {A}\n\n@# c\n  @else {B}", "B", {}},
      {"text ends the chain",
       "@if (0) {A} x @else {B}",
       "x  B",
       {"Syntax error at line 1 near <else> '@else'", "Syntax error at line 1 near <openbrace> '{'",
        "Syntax error at line 1 near <closebrace> '}'"}},
      {"extra parameters", "@if (1, 0) {A}", "A", {"Warning: extra parameters ignored at line 1"}},
      {"array condition",
       "@set(a, 1, 2)@if (${a}) {A}",
       " A",
       {"Error: Excpected scalar expression at line 1", "Syntax error at line 1 near <openbrace> '{'",
        "Syntax error at line 1 near <closebrace> '}'"}},
      {"empty condition runs the block as template",
       "@if () {A}",
       " A",
       {"Syntax error, expected expression at line 1", "Syntax error at line 1 near <openbrace> '{'",
        "Syntax error at line 1 near <closebrace> '}'"}},
      {"resumes exactly after the chain",
       "@if (1) {A}\n@# gone\nB\n@else",
       "AB\n",
       {"Syntax error at line 4 near <else> '@else'"}},
      {"else on a later line still belongs to the chain",
       "@if (1) {A}\n@else",
       "A",
       {"Error, expected { block } at line 2"}},
      {"indentation still removed after the chain", "@ignoreindent\n@if (0) {A}\n  B", "\nB", {}},
      {"mode directive in a skipped branch still switches", "@if (0) {@ignoreindent}\n  x", "x", {}},
  });
}

// The arguments are flattened into one list before the first pass: an array contributes its
// elements and a scalar contributes itself, so (${l}, 9) with l holding a and b makes three
// passes. Elements pushed to l by the body therefore lengthen l but not the loop: two passes write
// 1 and 2, and the size afterwards is 4.
TEST(Foreach, Passes) {
  // Emptiness has an edge here: a lone '' counts as an empty list and makes no pass, while ('',
  // '') makes two. An array element that was never set still makes a pass, with a variable that is
  // not a scalar, so setting only l[1] gives [0][1]. With no passes at all the variable still ends
  // up as an empty scalar.
  checkCases({
      {"literal list", "@foreach x (1, 2, 3) {[${x}]}", "[1][2][3]", {}},
      {"array then scalar", "@set(l, 'a', 'b')@foreach x (${l}, 9) {${x}}", "ab9", {}},
      {"default variable", "@set(l, 'a', 'b')@foreach (${l}) {${.}}", "ab", {}},
      {"empty list", "@foreach x () {A}[${x}]@isscalar(${x})", "[]1", {}},
      {"single empty text", "@foreach x ('') {A}", "", {}},
      {"two empty texts", "@foreach x ('', '') {A}", "AA", {}},
      {"variable keeps the last value", "@foreach x (1, 2) {}${x}", "2", {}},
      {"hash gives one pass", "@set(h.a, 1)@foreach x (${h}) {@ishash(${x})}", "1", {}},
      {"list fixed at the start", "@set(l, 1, 2)@foreach x (${l}) {@push(l, 3)${x}}@size(${l})", "124", {}},
      {"invalid identifier skips the body", "@foreach a..b (1) {A}B", "B", {"Invalid identifier at line 1"}},
      {"empty element makes a pass", "@set(l[1], 'b')@foreach x (${l}) {[@isscalar(${x})]}", "[0][1]", {}},
      {"body without brace",
       "@foreach x (1) A",
       "A",
       {"Expected open brace '{' at line 1 near <id> 'A'", "Unexpected end of file at line 1",
        "Error, expected { block } at line 1"}},
  });
}

// @next and @last take effect at once, through enclosing @if blocks, up to the nearest loop. A
// macro body is a boundary: @next inside @m() ends nothing in the calling loop, so both passes go
// on to write their number.
TEST(Loops, NextAndLast) {
  // In the nested loops, y = 1 writes "11 " and y = 2 reaches @last before the text, so the inner
  // loop ends without writing "12 ". The outer loop goes on and adds "21 ". In the last case the
  // @else after the stopped branch must neither write E nor cancel the pending @last, which leaves
  // only F.
  checkCases({
      {"next directly", "@foreach x (1, 2, 3) {a@next b}", "aaa", {}},
      {"last directly", "@foreach x (1, 2, 3) {${x}@last b}after", "1after", {}},
      {"next in a nested block stops it at once",
       "@foreach x (1, 2, 3) {@if (${x} == 2) {@next skipped}${x}}",
       "13",
       {}},
      {"last in a nested block", "@foreach x (1, 2, 3) {@if (${x} == 2) {@last}${x}}.", "1.", {}},
      {"inner last ends the inner loop only",
       "@foreach x (1, 2) {@foreach y (1, 2, 3) {@if (${y} == 2) {@last}${x}${y} }}",
       "11 21 ",
       {}},
      {"while with last", "@while (1) {x@last y}z", "xz", {}},
      {"while counts", "@set(i, 0)@while (${i} < 3) {@set(i, ${i} + 1)${i}}", "123", {}},
      {"next inside a macro body is not the loop's",
       "@macro(m) {@next}@foreach x (1, 2) {@m()${x}}",
       "12",
       {}},
      {"else after last in a branch", "@foreach x (1, 2) {@if (1) {@last} @else {E}}F", "F", {}},
  });
}

// The condition is read once more than the body, and its side effects count. @count() adds 1 to c
// and returns no text, which counts as 0 in the sum, so the test is really on i. It runs for i =
// 0, 1, 2 and 3, the last time failing, which gives 3/4. By the same rule, two passes raise the
// extra parameter warning three times.
TEST(While, ConditionEvaluatedBeforeEachPass) {
  checkCases({
      {"n passes, n + 1 conditions",
       "@macro(count) {@set(c, ${c} + 1)}@set(i, 0)@set(c, 0)"
       "@while (@count() + ${i} < 3) {@set(i, ${i} + 1)}${i}/${c}",
       "3/4",
       {}},
      {"warning on every pass",
       "@set(i, 0)@while (${i} < 2, 0) {@set(i, ${i} + 1)}",
       "",
       {"Warning: extra parameters ignored at line 1", "Warning: extra parameters ignored at line 1",
        "Warning: extra parameters ignored at line 1"}},
  });
}

// Loop and macro bodies are read again on every pass and call (their tokens
// come back from a cache): what a pass reads must still depend on the modes
// in force when it reads, which a directive in the body changes for the
// passes after it.
// Lists of plain names read again on later passes are replayed, not lexed:
// the values, the reader's place after each list and the lines in messages
// must be what a fresh reading gives, also for lists over several lines.
TEST(Loops, CallsReadAgainGiveWhatTheFirstReadingGave) {
  checkCases({
      {"macro, built-in and condition lists over several lines",
       "@macro(show, a, b) {[${a}|${b}]}\n"
       "@foreach t (1, \"\") {@show(${t},\n"
       "    ${t})@size(${t}, ${missing},) @nosuch(${t})\n"
       "@if (${t}\n"
       ") {yes @compare(${t}, ${t}) @bad()} line\n"
       "}\n",
       "[1|1]1 \nyes 0 line\n[|]0 \nline\n",
       {"Undefined macro: @nosuch at line 3", "Undefined macro: @bad at line 5",
        "Undefined macro: @nosuch at line 3"}},
      // Lists of names and literals that go on with a call are replayed up to
      // the call; a call that changes a variable read before it in the list
      // must not change the value already read.
      {"lists with literals and calls",
       "@macro(bump) {@set(a, ${a} + 1)}@macro(show, x, y, z) {[${x}|${y}|${z}]}@set(a, 1)\n"
       "@foreach t (1, 2, 3) {@show(${a}, @bump(), ${a})@show('q', @size(${t}, ${a}) , ${a})@show(@bump()\n"
       ", ${a}, 'w') @if (@size(${t}) == 1) {one} @if (@size(${t}, ${a}) + 1 * 2 == 4) {yes}\n"
       "@show(7, @nosuch(${t})\n"
       " junk) @show(8, @bump() ${a}) @show(9, @compare(${t}, 2) == 0 && 1, ${t})\n"
       "}\n",
       "\n[1||2][q|2|2][|3|w] oneyes) ) [9|0|1]\n"
       "[4||5][q|2|5][|6|w] oneyes) ) [9|1|2]\n"
       "[7||8][q|2|8][|9|w] oneyes) ) [9|0|3]\n",
       {"Undefined macro: @nosuch at line 4",
        "Syntax error, expected comma or close parenthesis at line 5 near <id> 'junk'",
        "Syntax error, expected comma or close parenthesis at line 5 near <id> '${a}'",
        "Undefined macro: @nosuch at line 4",
        "Syntax error, expected comma or close parenthesis at line 5 near <id> 'junk'",
        "Syntax error, expected comma or close parenthesis at line 5 near <id> '${a}'",
        "Undefined macro: @nosuch at line 4",
        "Syntax error, expected comma or close parenthesis at line 5 near <id> 'junk'",
        "Syntax error, expected comma or close parenthesis at line 5 near <id> '${a}'"}},
  });
}

// A list whose closing parenthesis is the last byte of the input, inside a
// block left open: every pass after the first must read it as the first did,
// not write it out as text.
TEST(Loops, ListsThatEndTheInputReadAgainAsTheFirstTime) {
  // Builds the messages of one unclosed loop: an end of file message for every pass, then a single
  // missing block error, so messages(3) has four entries. The count must not be negative, since
  // the cast to std::size_t would turn it into a huge length.
  auto messages = [](int passes) {
    std::vector<std::string> list(static_cast<std::size_t>(passes), "Unexpected end of file at line 1");
    list.push_back("Error, expected { block } at line 1");
    return list;
  };
  // Including the file twice reads its open loop twice, and each reading reports its own two
  // passes and its own missing block. The expected list is therefore messages(2) two times over,
  // six entries, with the block error third and sixth rather than both at the end.
  std::vector<std::string> twice = messages(2);
  for (const std::string& message : messages(2)) twice.push_back(message);
  // Here the closing parenthesis has nothing after it, so a pass that lost track of the list's end
  // would show as a stray ")" or a missing value in the output. The nested case ends two lists on
  // the last bytes: @size(7, 8) gives 2 and @uc passes it on, once per pass. The fifth member of
  // the last case supplies the included file by name and content.
  checkCases({
      {"call", "@foreach (1, 2, 3) {@uc(1)", "111", messages(3)},
      {"assignment", "@foreach (1, 2, 3) {@set(x, 1)${x}", "111", messages(3)},
      {"condition", "@foreach (1, 2, 3) {@if (1) {a}", "aaa", messages(3)},
      {"call nested in an argument", "@foreach (1, 2) {@uc(@size(7, 8))", "22", messages(2)},
      {"included file, read twice",
       "@include(\"inc.kiv\")|@include(\"inc.kiv\")",
       "22|22",
       twice,
       {{"inc.kiv", "@foreach (1, 2) {@uc(2)"}}},
  });
}

// Modes belong to the reading, not to the text of the body, so a directive left on at the end of
// one pass governs the start of the next and whatever follows the loop. Macro bodies differ: they
// start in their own modes on every call, whatever the caller has switched on.
TEST(Loops, BodiesReadAgainFollowTheModesOfEachPass) {
  // With @ignoreblankline left on, x1 is followed by three newlines: its own, the blank line's,
  // and the one after the directive. On the second pass the blank line is dropped and x2 has only
  // two. In the macro case @m(2) is called with both modes on, yet keeps its indentation and its
  // blank line just as @m(1) does.
  checkCases({
      {"ignoreindent switched on and off inside the body",
       "@foreach i (1, 2, 3) {\n  a${i}\n@ignoreindent\n  b${i}\n@noignoreindent\n}\n",
       "  a1\n\nb1\n\n  a2\n\nb2\n\n  a3\n\nb3\n\n",
       {}},
      {"ignoreindent left on reads the next pass without indentation",
       "@foreach i (1, 2) {\n  a${i}\n@ignoreindent\n  b${i}\n}\n  c\n",
       "  a1\n\nb1\na2\n\nb2\nc\n",
       {}},
      {"ignoreblankline left on",
       "@foreach i (1, 2) {\nx${i}\n\n@ignoreblankline\ny\n\n}\nz\n\n",
       "x1\n\n\ny\nx2\n\ny\nz\n",
       {}},
      {"a macro body starts in its own modes on every call",
       "@macro(m, v) {\n  <${v}>\n\n}\n@m(1)@ignoreindent@ignoreblankline@m(2)@noignoreindent@m(3)",
       "  <1>\n\n  <2>\n\n  <3>\n\n",
       {}},
      {"a mode switched in a branch of a while body",
       "@set(n, 0)@while (${n} < 3) {@set(n, ${n} + 1)[${n}@if (${n} == 2) {@ignoreindent}\n   ]}",
       "[1][2][3]",
       {}},
  });
}

// From the third pass on, the plain text between two statements of a body is
// written in one piece (a text op of the body's compiled form). Each template renders once each way: output and
// messages, whose line numbers follow the reader across the pieces, must be
// the same; the first case also states what they are.
TEST(Loops, PlainTextReadAgainInOnePieceReadsAsTokenByToken) {
  const std::vector<Case> cases = {
      {"texts, blanks, escapes, comments and line joins over several lines",
       "@foreach i (1, 2, 3, 4) {a \\{ b @# note\n  c\\\n d\n\n@bad(${i}) e}",
       "a { b\n  c d\n\n e"
       "a { b\n  c d\n\n e"
       "a { b\n  c d\n\n e"
       "a { b\n  c d\n\n e",
       {"Undefined macro: @bad at line 5", "Undefined macro: @bad at line 5", "Undefined macro: @bad at line 5",
        "Undefined macro: @bad at line 5"}},
      {"modes switched between pieces of text",
       "@foreach i (1, 2, 3) {\n  x ${i}\n@ignoreindent\n  y\n\n@ignoreblankline\n  z\n\n@noignoreindent"
       "@noignoreblankline\n}@bad()\n",
       "", {}},
      {"a macro body called again and again",
       "@macro(m, v) {\n  <\\{${v}\\}> @# c\n\n  tail\n@oops()}@m(1)@m(2)@m(3)@m(4)", "", {}},
      {"nested loops and a branch",
       "@foreach i (1, 2, 3) {@foreach j (1, 2, 3) {\n [ @if (${j} == 2) {two\n} @else {\n other } ]\n}\n@x()}",
       "", {}},
  };
  // Comparing the two ways of reading with each other would miss a mistake they share, so one
  // template is first checked against a result written out by hand. Its four passes include the
  // later ones, where text is written in one piece.
  const Rendered first = render(cases[0].text);
  EXPECT_EQ(first.output, cases[0].output);
  EXPECT_EQ(first.messages, cases[0].messages);
  for (const Case& c : cases) {
    // The budget selects the way of reading: with 0 the plain text is written in one piece, with a
    // budget set it is read token by token. It has to be set before each render, because the
    // previous round of the loop has used both values.
    KIV::WorkBudget::set(0);
    const Rendered whole = render(c.text);
    // The 1 must be a 64-bit value before the shift, as shifting a 32-bit int by 40 is undefined.
    // The result, about 1.1 * 10^12, is far beyond the handful of passes these templates make.
    KIV::WorkBudget::set(uint64_t{1} << 40);
    const Rendered byToken = render(c.text);
    // The setting is not tied to one render and stays until it is set again, so it is put back to
    // 0 before the checks. Otherwise later tests would render with the budget of this one and no
    // longer use the one-piece path.
    KIV::WorkBudget::set(0);
    // EXPECT, unlike ASSERT, lets the loop go on, so one run reports every template that differs.
    // The case name is needed because the failing line is the same for all of them.
    EXPECT_EQ(whole.output, byToken.output) << c.name;
    EXPECT_EQ(whole.messages, byToken.messages) << c.name;
  }
}

// Names written as statements and read again are looked up from their
// members, cut once; the result must be what reading the name gives, pass
// after pass, while the values change kind, vanish or shadow one another.
TEST(Loops, NamesReadAgainAsStatementsReadAsTheFirstTime) {
  // In the first case h.a is 1 for two passes, a hash holding b on the third, and gone on the
  // fourth and fifth, where h is a scalar and then an array. A lookup kept from an earlier pass
  // would show a stale value. In the second, ${${n}} gives i, the text held by n, and not the
  // value of the variable i, while ${.} still belongs to the outer loop because the inner one
  // names its own variable.
  const std::vector<Case> cases = {
      {"members that change kind and vanish",
       "@set(h.a, 1)@foreach i (1, 2, 3, 4, 5) {[${h.a}][${i}][${nope}][${h.a.b}][${h}]"
       "@if (${i} == 2) {@unset(h)@set(h.a.b, 'x')}@if (${i} == 3) {@unset(h)@set(h, 's')}@if (${i} == 4) {@push(h, 1)}}",
       "[1][1][][][[HASH]][1][2][][][[HASH]][[HASH]][3][][x][[HASH]][][4][][][s][][5][][][[ARRAY]]", {}},
      {"the loop variable, the default one, indexes and names rendered",
       "@set(n, 'i')@foreach ('a', 'b') {<${.}>@foreach i ('x', 'y') {${i}${${n}}${.}}}@set(l[1], 'q')"
       "@foreach k (0, 1) {${l[${k}]}|}",
       "<a>xiayia<b>xibyib|q|", {}},
      {"a macro's parameters written as statements, shadowing and not",
       "@set(v, 'outer')@macro(m, v, w) {${v}/${w};}@foreach i (1, 2, 3) {@m(${i}, 'x')${v}${w}.}", "1/x;outer.2/x;outer.3/x;outer.", {}},
  };
  // Unlike the test before, every case here states its output. The cached rendering is compared
  // with that text and then with the fresh reading, so both are held to it. Messages are only
  // compared between the two renderings; a list written into a case would not be checked.
  for (const Case& c : cases) {
    KIV::WorkBudget::set(0);
    const Rendered cached = render(c.text);
    KIV::WorkBudget::set(uint64_t{1} << 40);
    const Rendered read = render(c.text);
    KIV::WorkBudget::set(0);
    EXPECT_EQ(cached.output, c.output) << c.name;
    EXPECT_EQ(cached.output, read.output) << c.name;
    EXPECT_EQ(cached.messages, read.messages) << c.name;
  }
}

// A loop variable gets a one-level copy of each element: its members are the
// element's own (a change to one is seen through the element), while members
// added to the variable are its alone. This holds also when an element is a
// member of the one before it, or of another kind.
TEST(Loops, EachPassCopiesOneLevelOfItsElement) {
  // The list holds h, h.child, 's' and h again. The first pass sets x.name, an existing member, so
  // h.name changes and the fourth pass shows it; x.added never reaches h, so the keys are still
  // child and name. The scalar pass raises all three messages. In the last loop the first pass
  // replaces h.child with a scalar, yet the second still reads the name of the old child, so an
  // element must outlive its removal from its hash.
  checkCases({
      {"hashes, a nested one and a scalar",
       "@set(h.name, 'H')@set(h.child.name, 'C')@set(h.child.extra, 'E')@push(list, ${h})@push(list, ${h.child})"
       "@push(list, 's')@push(list, ${h})\n"
       "@foreach x (${list}) {[@keys(k, x)@foreach n (${k}) {${n} }|${x.name}@set(x.added, 'A')"
       "@set(x.name, 'changed')]}\n"
       "[${h.name}|${h.child.name}|${h.added}|${h.child.added}]\n"
       "@foreach x (${h}, ${h.child}) {@set(x.child, 'gone')[${x.name}]}[@isscalar(${h.child})]\n",
       "\n[child name |H][extra name |C][|][child name |changed][changed|changed||]\n[changed][changed][1]\n",
       {"Expected hash as second argument at line 2", "Invalid symbol at line 2", "Invalid symbol at line 2"}},
  });
}

// Argument expressions read again are evaluated from what their first
// reading kept (names, literals, operators and parentheses); anything else,
// and names that no longer hold a scalar, are read again. Values, messages
// and their lines must be what reading gives on every pass.
TEST(Loops, ExpressionsReadAgainGiveWhatTheFirstReadingGave) {
  checkCases({
      {"an operator right before a call",
       "@macro(m, x) {[${x}]}@set(a, 3)@set(e, '')@set(arr, 1)@push(arr, 2)\n"
       "@foreach i (1, 2, 3) {@if (!@empty(${e})) {full} @else {empty}@m(-@size(${arr}) + ${i})@m(!@isarray(${arr}) || ${i} == 2)\n"
       "@m(+@compare(${i}, 2))@m(! @empty(${a}))@m(-@nosuch() * 2)@if (!@size(${arr}, 1)) {w}@m(-@size(${arr} z) - 1)\n"
       "@m(-@size(${arr}) / (${i} - 2), !@empty(${i}))@set(e, ${i})\n"
       "}\n",
       "\n"
       "empty[0][0]\n"
       "[-1][1][0][0] - 1)\n"
       "[1]\n"
       "full[1][1]\n"
       "[0][1][0][0] - 1)\n"
       "[0]\n"
       "full[2][0]\n"
       "[1][1][0][0] - 1)\n"
       "[-1]\n",
       {"Undefined macro: @nosuch at line 3",
        "Syntax error, expected comma or close parenthesis at line 3 near <id> 'z'",
        "Undefined macro: @nosuch at line 3",
        "Syntax error, expected comma or close parenthesis at line 3 near <id> 'z'",
        "Error: division by zero at line 4",
        "Undefined macro: @nosuch at line 3",
        "Syntax error, expected comma or close parenthesis at line 3 near <id> 'z'"}},
      {"a call that is a whole argument, its own list failing or spanning lines",
       "@macro(show, x, y) {[${x}|${y}]}@set(arr, 1)@push(arr, 2)\n"
       "@foreach i (1, 2, 3) {@show(@size(${arr}), @uc(${i}))@show(@size(${arr} q), 'k')@show(@nosuch(\n"
       "), @uc('a'))@show(1, @size(${arr}\n"
       "))@set(arr, ${i})}\n",
       "\n[1|1][|], 'k')[|A][1|1][1|2][|], 'k')[|A][1|1][1|3][|], 'k')[|A][1|1]",
       {"Syntax error, expected comma or close parenthesis at line 2 near <id> 'q'",
        "Undefined macro: @nosuch at line 3",
        "Syntax error, expected comma or close parenthesis at line 2 near <id> 'q'",
        "Undefined macro: @nosuch at line 3",
        "Syntax error, expected comma or close parenthesis at line 2 near <id> 'q'",
        "Undefined macro: @nosuch at line 3"}},
      {"conditions of branches not taken are still read, and their calls made",
       "@macro(m) {@set(c, ${c} + 1)}@set(c, 0)@set(z, 0)\n"
       "@foreach i (1, 2, 3, 4, 5) {@if (${i} % 2) {odd} @elsif (${i} / ${z} == 1, @m()) {never} @elsif (@m() + ${c} > 2) {c} @elsif (${i}\n"
       " * 2 > 6, ${c}) {big} @else {even}[${c}]\n"
       "@include(@m() + 1, ${i} + 1)\n"
       "}\n",
       "\n"
       "odd[2]\n"
       "\n"
       "c[5]\n"
       "\n"
       "odd[8]\n"
       "\n"
       "c[11]\n"
       "\n"
       "odd[14]\n"
       "\n",
       {"Error: division by zero at line 2",
        "Error: @include takes exactly 1 parameter at line 4",
        "Error: division by zero at line 2",
        "Warning: extra parameters ignored at line 2",
        "Error: @include takes exactly 1 parameter at line 4",
        "Error: division by zero at line 2",
        "Error: @include takes exactly 1 parameter at line 4",
        "Error: division by zero at line 2",
        "Warning: extra parameters ignored at line 2",
        "Error: @include takes exactly 1 parameter at line 4",
        "Error: division by zero at line 2",
        "Error: @include takes exactly 1 parameter at line 4"}},
      {"calls followed by operators: calls that change a name read after them, lists that fail, arrays",
       "@macro(bump) {@set(a, ${a} + 1)5}@macro(show, x, y) {[${x}|${y}]}@set(a, 1)@set(z, 0)@set(arr, 1)@push(arr, 2)\n"
       "@foreach i (1, 2, 3, 4) {@show(@size(${arr}) == 2, @bump() + ${a})@show(@bump() * (${a} - 1) / ${z}\n"
       ", @compare(${i}, 2) < 0 && ${i} > 0)@show(@size(${i}, ${arr}) + ${arr}, @size(${arr} x) + 1)@show(@nosuch(${i}) + ${i}, 1)\n"
       "@if (@size(${arr}) - ${i} >= 0, 'w') {ok} @if (@empty(${a}) || ${i} % 2) {odd}\n"
       "@if (@bump() + 1 > ${a}\n"
       ") {gt}@set(r, @size(${arr}) + ${i} * 2)[${r}]@set(arr, ${i})@if (${i} == 3) {@unset(arr)@push(arr, 9)@push(arr, 8)}\n"
       "}\n",
       "\n"
       "[0|7][0|1] ) + 1)[1|1]\n"
       "okoddgt[3][0|10][0|0][3|] + 1)[2|1]\n"
       "[5][0|13][0|0][4|] + 1)[3|1]\n"
       "odd[7][1|16][0|0] ) + 1)[4|1]\n"
       "[10]",
       {"Error: division by zero at line 3",
        "Object is not a scalar at line 3",
        "Syntax error, expected comma or close parenthesis at line 3 near <id> 'x'",
        "Undefined macro: @nosuch at line 3",
        "Warning: extra parameters ignored at line 4",
        "Error: division by zero at line 3",
        "Syntax error, expected comma or close parenthesis at line 3 near <id> 'x'",
        "Undefined macro: @nosuch at line 3",
        "Warning: extra parameters ignored at line 4",
        "Error: division by zero at line 3",
        "Syntax error, expected comma or close parenthesis at line 3 near <id> 'x'",
        "Undefined macro: @nosuch at line 3",
        "Warning: extra parameters ignored at line 4",
        "Error: division by zero at line 3",
        "Object is not a scalar at line 3",
        "Syntax error, expected comma or close parenthesis at line 3 near <id> 'x'",
        "Undefined macro: @nosuch at line 3",
        "Warning: extra parameters ignored at line 4"}},
      {"@set and its kin with expressions, a missing comma, calls and messages",
       "@set(a, 1)@set(arr, 5)@push(arr, 6)@set(z, 0)\n"
       "@foreach i (1, 2, 3, 4) {@set(a, ${a} + ${i} * 2)@set(b ${a} - 1)@set(c, ${arr})@set(d)@set(e, ${i} / ${z})@setif(f, ${i} % 2, 'odd')\n"
       "@set(g, (${a} + 1) * -${i}, 'extra')@set(h, ${arr} + 1)@set(k, @size(${arr}) + ${i})@push(list, ${i} * 10)@set(m, ${i}\n"
       " + 100)@set(n, 'lit')@set(o, ${missing})@keys(ks, arr)[${a}|${b}|@size(${c})|${d}|${e}|${f}|${g}|${h}|${k}|${m}|${n}|${o}|@size(${list})]\n"
       "}\n",
       "\n"
       "\n"
       " 1)[3|2|1||0||[ARRAY]||2|101|lit||1]\n"
       "\n"
       " 1)[7|6|1||0||[ARRAY]||3|102|lit||2]\n"
       "\n"
       " 1)[13|12|1||0||[ARRAY]||4|103|lit||3]\n"
       "\n"
       " 1)[21|20|1||0||[ARRAY]||5|104|lit||4]\n",
       {"Error: division by zero at line 2",
        "Syntax error, expected comma or close parenthesis at line 3 near <operator> '+'",
        "Expected hash as second argument at line 4",
        "Error: division by zero at line 2",
        "Syntax error, expected comma or close parenthesis at line 3 near <operator> '+'",
        "Expected hash as second argument at line 4",
        "Error: division by zero at line 2",
        "Syntax error, expected comma or close parenthesis at line 3 near <operator> '+'",
        "Expected hash as second argument at line 4",
        "Error: division by zero at line 2",
        "Syntax error, expected comma or close parenthesis at line 3 near <operator> '+'",
        "Expected hash as second argument at line 4"}},
      {"operators, groups, literals and names over several lines, with messages",
       "@macro(show, a, b, c) {[${a}|${b}|${c}]}@set(z, 0)@set(arr, 1)@push(arr, 2)@set(h.k, 5)@set(s, 'abc')@set(n, '12x')\n"
       "@foreach i (1, 2, 3, 0) {@show(${i} + 1, ${i} * -2, !${i})@show(${i} / ${z}\n"
       ", (${i} + 1) * (2 - ${i}), ${i} % 0)@if (${i} == 2) {two} @elsif (${i} > 2 || ${i} ^^ 1) {big} @else {small}\n"
       "@show(${arr} + 1, ${i}, 3)@show(${h.k} * ${i}, ${s} + ${n}, ${missing} - 1)@show(${i}, ${i} + 0, ${arr})\n"
       "@show(-${i}, +${i}, (((${i}))))@show('7' * 2, 007, '007')@show(${i} = 2, ${i} != 2, ${i} <= 1 && ${i} >= 1)\n"
       "@if (${i} / 0 == 0, 1) {w} @if ((${i}) ) {g}@show(1 +, 2)@show(${i} + @size(${arr}), 1, 2)@show((${i}, 1)\n"
       "@show(${h} + 1, 2, 3)@show(2 - ${i}\n"
       "  - 1, \n"
       "  ${i}\n"
       "  , 9)\n"
       "}\n",
       "\n"
       "[2|-2|0][0|2|0]small 1, 1, 3)[5|5643|-1][1|1|[ARRAY]]\n"
       "[-1|1|1][14|007|007][1|1|1]\n"
       "wg)[2|1|2][1|1|]\n"
       " 1, 2, 3)[0|1|9]\n"
       "[3|-4|0][0|0|0]two 1, 2, 3)[10|5643|-1][2|2|[ARRAY]]\n"
       "[-2|2|2][14|007|007][2|0|0]\n"
       "wg)[3|1|2][2|1|]\n"
       " 1, 2, 3)[-1|2|9]\n"
       "[4|-6|0][0|-4|0]small 1, 3, 3)[15|5643|-1][3|3|[ARRAY]]\n"
       "[-3|3|3][14|007|007][3|1|0]\n"
       "wg)[4|1|2][3|1|]\n"
       " 1, 2, 3)[-2|3|9]\n"
       "[1|0|1][0|2|0]big 1, 0, 3)[0|5643|-1][0|0|[ARRAY]]\n"
       "[0|0|0][14|007|007][0|1|0]\n"
       "w)[1|1|2][0|1|]\n"
       " 1, 2, 3)[1|0|9]\n",
       {"Error: division by zero at line 3",
        "Error: division by zero at line 3",
        "Syntax error, expected comma or close parenthesis at line 4 near <operator> '+'",
        "Error: division by zero at line 6",
        "Warning: extra parameters ignored at line 6",
        "Object is not a scalar at line 6",
        "Syntax error, expected ) at line 6",
        "Syntax error, expected comma or close parenthesis at line 7 near <operator> '+'",
        "Error: division by zero at line 3",
        "Error: division by zero at line 3",
        "Syntax error, expected comma or close parenthesis at line 4 near <operator> '+'",
        "Error: division by zero at line 6",
        "Warning: extra parameters ignored at line 6",
        "Object is not a scalar at line 6",
        "Syntax error, expected ) at line 6",
        "Syntax error, expected comma or close parenthesis at line 7 near <operator> '+'",
        "Error: division by zero at line 3",
        "Error: division by zero at line 3",
        "Syntax error, expected comma or close parenthesis at line 4 near <operator> '+'",
        "Error: division by zero at line 6",
        "Warning: extra parameters ignored at line 6",
        "Object is not a scalar at line 6",
        "Syntax error, expected ) at line 6",
        "Syntax error, expected comma or close parenthesis at line 7 near <operator> '+'",
        "Error: division by zero at line 3",
        "Error: division by zero at line 3",
        "Syntax error, expected comma or close parenthesis at line 4 near <operator> '+'",
        "Error: division by zero at line 6",
        "Warning: extra parameters ignored at line 6",
        "Object is not a scalar at line 6",
        "Syntax error, expected ) at line 6",
        "Syntax error, expected comma or close parenthesis at line 7 near <operator> '+'"}},
      {"names that change kind between passes, and divisions by zero",
       "@set(x, 1)\n"
       "@foreach i (1, 2, 3, 4, 5, 6) {[@if (${x} + ${i} > 3) {A} @else {B}|@compare(${x} * 2, 2)|@size(${i} - 1, ${x})]\n"
       "@if (${i} == 2) {@unset(x)@push(x, 7)} @elsif (${i} == 4) {@unset(x)} @else {@set(x, ${i})}\n"
       "}\n"
       "@set(d, 0)@foreach i (1, 2, 3) {@if (${i} /\n"
       "${d}) {x} @if (1, ${i} % ${d}\n"
       ") {y}}\n",
       "\n"
       "[B|0|2]\n"
       "[B|0|2]\n"
       "[ 3 > 3) A[ 4 > 3) A[ 5 > 3) A[ 6 > 3) Ayyy",
       {"Syntax error, expected comma or close parenthesis at line 2 near <operator> '+'",
        "Syntax error at line 2 near <openbrace> '{'",
        "Syntax error, expected comma or close parenthesis at line 2 near <operator> '+'",
        "Syntax error at line 2 near <openbrace> '{'",
        "Syntax error, expected comma or close parenthesis at line 2 near <operator> '+'",
        "Syntax error at line 2 near <openbrace> '{'",
        "Syntax error, expected comma or close parenthesis at line 2 near <operator> '+'",
        "Syntax error at line 2 near <openbrace> '{'",
        "Error: division by zero at line 6",
        "Error: division by zero at line 7",
        "Warning: extra parameters ignored at line 7",
        "Error: division by zero at line 6",
        "Error: division by zero at line 7",
        "Warning: extra parameters ignored at line 7",
        "Error: division by zero at line 6",
        "Error: division by zero at line 7",
        "Warning: extra parameters ignored at line 7"}},
  });
}
