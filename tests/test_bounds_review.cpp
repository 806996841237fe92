// More nesting and repetition on a host's 1 MB stack: every kind of call
// nested in the arguments of every other, recursion that runs through all
// kinds of statements, values deeper than any bound, long chains and long
// sequences that must be read in a loop rather than by recursion, and names
// that expand again and again. Each must end with a message or its plain
// result; one that never ends is caught by the test's time limit.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/harness.h"

namespace {

using dorvil_test::kHostStack;
using dorvil_test::repeat;

struct Job {
  std::string text;
  dorvil_test::Files files;
  dorvil_test::Rendered result;
};

void renderJob(void* raw) {
  auto* job = static_cast<Job*>(raw);
  job->result = dorvil_test::render(job->text, job->files);
}

Job renderOnHostStack(const std::string& text, const dorvil_test::Files& files = {}) {
  Job job{text, files, {}};
  dorvil_test::runOnStack(kHostStack, renderJob, &job);
  return job;
}

bool mentions(const std::vector<std::string>& messages, const std::string& text) {
  return std::any_of(messages.begin(), messages.end(),
                     [&](const std::string& m) { return m.find(text) != std::string::npos; });
}

bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

struct DeepCase {
  std::string name;
  std::string text;
  dorvil_test::Files files = {};
};

// Each case nests far beyond the bound: a message says so and the render
// carries on to the "end" after it.
void checkRefused(const std::vector<DeepCase>& cases) {
  for (const DeepCase& c : cases) {
    SCOPED_TRACE("case: " + c.name);
    const Job job = renderOnHostStack(c.text, c.files);
    EXPECT_TRUE(mentions(job.result.messages, "nested too deeply"));
    EXPECT_TRUE(endsWith(job.result.output, "end")) << job.result.output.substr(0, 200);
  }
}

constexpr int kDeep = 50000;
// Names are worked out only up to a length; these stay below it.
constexpr int kDeepInName = 5000;

}  // namespace

TEST(BoundsReview, CallsNestedInArguments) {
  const std::string macro = "@macro(m, x) {[${x}]}";
  checkRefused({
      {"macro in macro arguments", macro + repeat("@m(", kDeep) + "1" + repeat(")", kDeep) + "end"},
      {"keyword built-ins", repeat("@size(", kDeep) + "1" + repeat(")", kDeep) + "end"},
      {"functions, macros and keyword built-ins in turn",
       macro + repeat("@uc(@m(@isscalar(@compare(", kDeep / 4) + "1" + repeat(", 1))))", kDeep / 4) + "end"},
      {"a condition", "@if (" + repeat("(", kDeep) + "1" + repeat(")", kDeep) + ") {x}end"},
      {"a loop list", "@foreach x (" + repeat("@size(", kDeep) + "1" + repeat(")", kDeep) + ") {x}end"},
      {"an include path", "@include(" + repeat("@uc(", kDeep) + "'f'" + repeat(")", kDeep) + ")end"},
      {"a computed index", "${a[" + repeat("(", kDeepInName) + "0" + repeat(")", kDeepInName) + "]}end"},
      {"references nested in a name", "${x" + repeat("${x", kDeepInName) + repeat("}", kDeepInName) + "}end"},
      {"indexes in indexes", "${a" + repeat("[b", kDeepInName) + repeat("]", kDeepInName) + "}end"},
      {"calls in indexes",
       "${a" + repeat("[@length(@uc(b", kDeepInName / 2) + repeat("))]", kDeepInName / 2) + "}end"},
      {"references in indexes", "${a" + repeat("[${b", kDeepInName) + repeat("}]", kDeepInName) + "}end"},
  });
}

// Blocks opened deeper than the bound and never closed: the skipped block
// runs into the end of the input, and every level says so.
TEST(BoundsReview, DeepBlocksLeftOpen) {
  const Job job = renderOnHostStack(repeat("@if (1) {", kDeep) + "x" + repeat("}", 5));
  EXPECT_TRUE(mentions(job.result.messages, "Error: blocks nested too deeply"));
  EXPECT_TRUE(mentions(job.result.messages, "Unexpected end of file"));
}

// Calls nested a little stay exact.
TEST(BoundsReview, ShallowNestingOfCallsIsExact) {
  const Job job = renderOnHostStack("@macro(m, x) {[${x}]}@m(@m(@uc(@m(@size(1, 2)))))");
  EXPECT_EQ(job.result.output, "[[[2]]]");
  EXPECT_TRUE(job.result.messages.empty());
}

TEST(BoundsReview, RecursionThroughEveryKindOfStatement) {
  checkRefused({
      {"macro, loop, include and condition",
       "@macro(m) {@foreach x (1) {@include('step')}}@m()end",
       {{"step", "@if (1) {@m()}"}}},
      {"macro, while, include and else",
       "@macro(m) {@while (1) {@include('step')@last}}@m()end",
       {{"step", "@if (0) {}@else {@m()}"}}},
      {"macro in its own include path", "@macro(m) {@include(@m())}@m()end"},
  });
}

// A recursive walk over a value deeper than any bound stops at the bound; a
// shallow one is walked whole.
TEST(BoundsReview, MacroWalkingADeepValue) {
  const std::string build =
      "@set(a, 1)@set(i, 0)@while (${i} < DEPTH) {@set(b, ${a})@set(a)@push(a, ${b})@set(i, ${i} + 1)}";
  const std::string walk =
      "@macro(walk, v) {@if (@isarray(${v})) {@foreach e (${v}) {<@walk(${e})>}}@else {${v}}}@walk(${a})";
  auto withDepth = [&](const std::string& depth) {
    std::string text = build + walk;
    text.replace(text.find("DEPTH"), 5, depth);
    return text;
  };
  const Job deep = renderOnHostStack(withDepth("20000"));
  EXPECT_TRUE(mentions(deep.result.messages, "nested too deeply"));
  const Job shallow = renderOnHostStack(withDepth("3"));
  EXPECT_EQ(shallow.result.output, "<<<1>>>");
  EXPECT_TRUE(shallow.result.messages.empty());
}

// A chain of @elsif is read in a loop: its length costs no stack.
TEST(BoundsReview, LongElsifChains) {
  const int kChain = 100000;
  auto chain = [&](int trueAt) {
    std::string text = "@if (" + std::string(trueAt == 0 ? "1" : "0") + ") {first}";
    for (int i = 1; i <= kChain; ++i) {
      text += "@elsif (" + std::string(i == trueAt ? "1" : "0") + ") {branch " + std::to_string(i) + "}";
    }
    return text + "@else {none}end";
  };
  struct Row {
    int trueAt;
    std::string output;
  };
  for (const Row& row : std::vector<Row>{{0, "firstend"},
                                         {1, "branch 1end"},
                                         {kChain / 2, "branch 50000end"},
                                         {kChain, "branch 100000end"},
                                         {-1, "noneend"}}) {
    SCOPED_TRACE("true at " + std::to_string(row.trueAt));
    const Job job = renderOnHostStack(chain(row.trueAt));
    EXPECT_EQ(job.result.output, row.output);
    EXPECT_TRUE(job.result.messages.empty());
  }
  // Conditions that call a macro are evaluated one by one down the chain.
  const Job called = renderOnHostStack("@macro(no) {0}@if (@no()) {}" + repeat("@elsif (@no()) {}", 10000) +
                                       "@elsif (1) {yes}end");
  EXPECT_EQ(called.result.output, "yesend");
  EXPECT_TRUE(called.result.messages.empty());
}

TEST(BoundsReview, LongSequencesOfStatements) {
  struct Row {
    std::string name;
    std::string text;
    std::string output;
    dorvil_test::Files files = {};
  };
  const std::vector<Row> rows = {
      {"assignments", "@set(n, 0)" + repeat("@set(n, ${n} + 1)", 200000) + "${n}", "200000"},
      {"conditions", repeat("@if (1) {x}@else {y}", 100000), std::string(100000, 'x')},
      {"loops", repeat("@foreach v (1, 2) {${v}}", 50000), repeat("12", 50000)},
      {"macro calls", "@macro(m) {m}" + repeat("@m()", 100000), std::string(100000, 'm')},
      {"includes", repeat("@include('f')", 10000), std::string(10000, 'f'), {{"f", "f"}}},
      {"pushes and pops", repeat("@push(a, 1)", 100000) + repeat("@pop(v, a)", 100000) + "@size(${a})", "0"},
      {"errors", repeat("@next", 100000) + " end", " end"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("case: " + row.name);
    const Job job = renderOnHostStack(row.text, row.files);
    EXPECT_EQ(job.result.output, row.output);
    EXPECT_EQ(job.result.messages.size(), row.name == "errors" ? 100000u : 0u);
  }
}

// Computed indexes and expanded names on every pass of a loop: each is worked
// out afresh, and nothing of one pass reaches the next.
TEST(BoundsReview, NamesWorkedOutInLoops) {
  const Job job = renderOnHostStack(
      "@set(i, 0)@while (${i} < 5000) {@set(list[i], ${i})@set(h.k${i}, 'n')@set(i, ${i} + 1)}"
      "@set(sum, 0)@set(names, 0)"
      "@foreach x (${list}) {@set(sum, ${sum} + ${list[x]} + ${list[${x}]})"
      "@if (@compare(${h.k${x}}, 'n') == 0) {@set(names, ${names} + 1)}}"
      "${sum} ${names}");
  EXPECT_EQ(job.result.output, "24995000 5000");
  EXPECT_TRUE(job.result.messages.empty());
}

// Variables whose values refer to themselves: every round of expansion, and
// every name in a round, could expand again. The work stays bounded.
TEST(BoundsReview, SelfReferringNamesFinish) {
  const std::vector<std::string> values = {
      "${a${v}}${a${v}}",
      repeat("${a${v}}", 8),
      repeat("${v}", 10),
      "${a[${v}]}${a[${v}]}${a[${v}]}",
      "x${v}",
  };
  for (const std::string& value : values) {
    SCOPED_TRACE("value: " + value);
    const Job job = renderOnHostStack("@set(v, '" + value + "')@set(a[0], 1)[${x${v}}][${a${v}}]end");
    EXPECT_TRUE(endsWith(job.result.output, "]end"));
  }
}

// A name to be worked out by rendering it is refused beyond 64 KiB, also
// when expansion makes it grow round after round.
TEST(BoundsReview, NamesTooLongToWorkOut) {
  const Job index = renderOnHostStack("${a[" + repeat("(", kDeep) + "0" + repeat(")", kDeep) + "]}end");
  EXPECT_EQ(index.result.output, "end");
  EXPECT_EQ(index.result.messages, (std::vector<std::string>{"Error: name expansion too long at line 1"}));
  const Job grown = renderOnHostStack("@set(v, '" + repeat("${v}", 10) + "')[${x${v}}]end");
  EXPECT_EQ(grown.result.output, "[]end");
  EXPECT_EQ(grown.result.messages, (std::vector<std::string>{"Error: name expansion too long at line 1"}));
}

// "${...}" layers are peeled in time linear in their number.
TEST(BoundsReview, DeeplyLayeredReferences) {
  const int kLayers = 300000;
  const Job job =
      renderOnHostStack("@set(x, 'found')" + repeat("${", kLayers) + "x" + repeat("}", kLayers) + "end");
  EXPECT_EQ(job.result.output, "foundend");
  EXPECT_TRUE(job.result.messages.empty());
}

// Braces nested deep in text that is skipped, or kept as a macro body, are
// counted in a loop.
TEST(BoundsReview, DeepBracesInSkippedAndStoredBlocks) {
  const std::string braces = repeat("{", kDeep) + repeat("}", kDeep);
  const Job skipped = renderOnHostStack("@if (0) {" + braces + "}@else {else}end");
  EXPECT_EQ(skipped.result.output, "elseend");
  EXPECT_TRUE(skipped.result.messages.empty());
  const Job stored = renderOnHostStack("@macro(m) {" + braces + "}end");
  EXPECT_EQ(stored.result.output, "end");
  const Job called = renderOnHostStack("@macro(m) {" + braces + "}@m()end");
  EXPECT_TRUE(endsWith(called.result.output, "end"));
}
