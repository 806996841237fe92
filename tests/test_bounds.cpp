// Nesting the template controls never exhausts the stack: every kind is
// bounded with a message, on a thread with a 1 MB stack (the default on
// some platforms), and the render goes on.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/harness.h"

namespace {

using dorvil_test::kHostStack;
using dorvil_test::repeat;

// Carries the input in and the result out through the single untyped pointer that runOnStack hands
// to its callback.
struct Job {
  std::string text;
  dorvil_test::Files files;
  dorvil_test::Rendered result;
};

void renderJob(void* raw) {
  auto* job = static_cast<Job*>(raw);
  job->result = dorvil_test::render(job->text, job->files);
}

// The job is a local whose address goes to the other stack, so renderJob must have finished by the
// time runOnStack returns: the result is read on the next line.
dorvil_test::Rendered renderOnHostStack(const std::string& text, const dorvil_test::Files& files = {}) {
  Job job{text, files, {}};
  dorvil_test::runOnStack(kHostStack, renderJob, &job);
  return job.result;
}

// Matches a substring of one message, so callers can leave out the line number and tolerate
// further messages.
bool mentions(const std::vector<std::string>& messages, const std::string& text) {
  return std::any_of(messages.begin(), messages.end(),
                     [&](const std::string& m) { return m.find(text) != std::string::npos; });
}

}  // namespace

TEST(Bounds, DeepParentheses) {
  auto result =
      renderOnHostStack("@set(r, " + repeat("(", 100000) + "1" + repeat(")", 100000) + ")[${r}]end");
  EXPECT_TRUE(mentions(result.messages, "Error: expression nested too deeply at line 1"));
  EXPECT_NE(result.output.find("end"), std::string::npos);
}

// The counterpart to the refusals: 50 parentheses and 50 blocks must stay under the limits, so
// lowering a limit too far fails here.
TEST(Bounds, ModerateNestingStillWorks) {
  auto result = dorvil_test::render("@set(r, " + repeat("(", 50) + "1" + repeat(")", 50) + ")${r}" +
                                    repeat("@if (1) {", 50) + "x" + repeat("}", 50));
  EXPECT_EQ(result.output, "1x");
  EXPECT_TRUE(result.messages.empty());
}

TEST(Bounds, DeepFunctionCallArguments) {
  auto result = renderOnHostStack(repeat("@length(", 50000) + repeat(")", 50000) + "end");
  EXPECT_TRUE(mentions(result.messages, "nested too deeply"));
  EXPECT_NE(result.output.find("end"), std::string::npos);
}

TEST(Bounds, DeepBlocks) {
  auto result = renderOnHostStack(repeat("@if (1) {", 20000) + "x" + repeat("}", 20000) + "end");
  EXPECT_TRUE(mentions(result.messages, "Error: blocks nested too deeply"));
  EXPECT_NE(result.output.find("end"), std::string::npos);
  auto loops = renderOnHostStack(repeat("@foreach x (1) {", 20000) + "x" + repeat("}", 20000) + "end");
  EXPECT_TRUE(mentions(loops.messages, "Error: blocks nested too deeply"));
}

TEST(Bounds, MacroRecursion) {
  auto result = renderOnHostStack("@macro(m) {x@m()}@m()end");
  // Comparing the whole list also requires that the error is reported once, not again by each
  // level as the calls unwind.
  EXPECT_EQ(result.messages, (std::vector<std::string>{"Error: macro calls nested too deeply at line 1"}));
  EXPECT_NE(result.output.find("end"), std::string::npos);
  auto mutual = renderOnHostStack("@macro(a) {@b()}@macro(b) {@a()}\n@a()");
  EXPECT_EQ(mutual.messages, (std::vector<std::string>{"Error: macro calls nested too deeply at line 2"}));
}

// Each level binds n to one more than its caller's value, hiding the outer n. Reading 'outer'
// afterwards shows that every level put the previous binding back, even when the recursion was cut
// off.
TEST(Bounds, MacroBindingsRestoredAfterTheLimit) {
  auto result = renderOnHostStack("@set(n, 'outer')@macro(m, n) {@m(${n} + 1)}@m(0)${n}");
  EXPECT_EQ(result.output, "outer");
}

TEST(Bounds, SelfInclusion) {
  auto result = renderOnHostStack("@include('self')end", {{"self", "x@include('self')"}});
  EXPECT_EQ(result.messages, (std::vector<std::string>{"Error: includes nested too deeply at line 1"}));
  // Each level that runs prints one x before including itself, so 64 levels run and the next is
  // refused.
  EXPECT_EQ(result.output, std::string(64, 'x') + "end");
  auto mutual = renderOnHostStack("@include('a')", {{"a", "@include('b')"}, {"b", "@include('a')"}});
  EXPECT_EQ(mutual.messages, (std::vector<std::string>{"Error: includes nested too deeply at line 1"}));
}

TEST(Bounds, DeepBracketsInNames) {
  auto result = renderOnHostStack("${a" + repeat("[b", 50000) + repeat("]", 50000) + "}end");
  EXPECT_NE(result.output.find("end"), std::string::npos);
  auto computed = renderOnHostStack("@set(i, 0)${a" + repeat("[i+", 5000) + "0" + repeat("]", 5000) + "}end");
  EXPECT_NE(computed.output.find("end"), std::string::npos);
}

TEST(Bounds, NamesThatExpandAgain) {
  // The single quotes keep ${v} as plain text, so v's value names v itself and expanding the name
  // yields another reference each time.
  auto result = renderOnHostStack("@set(v, '${v}')[${x${v}}]end");
  EXPECT_EQ(result.output, "[]end");
}

TEST(Bounds, DeeplyNestedValuesAreReleased) {
  // Each pass wraps the old value in a new one-element array, giving 20000 levels. The size is
  // still 1 because only the outermost array is counted; freeing the value must also fit in the
  // small stack.
  auto result = renderOnHostStack(
      "@set(a, 1)@set(i, 0)@while (${i} < 20000) {@set(b, ${a})@set(a)@push(a, ${b})@set(i, ${i} + 1)}"
      "@size(${a})");
  EXPECT_EQ(result.output, "1");
  EXPECT_TRUE(result.messages.empty());
}
