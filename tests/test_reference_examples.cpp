// The template-language reference for authors: every example in it is
// rendered through the album export, over the sample collection the
// reference lists, and must give exactly the page and the messages printed
// under it. An example without its expected page fails, and so does a
// reference in which no example is found, so the text cannot drift from
// what the library does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/host_functions.h"
#include "support/doc_examples.h"
#include "support/harness.h"

using dorvil_test::DocExamples;
using dorvil_test::extractDocExamples;

namespace {

const std::string kReference = DORVIL_REFERENCE_DOC;

std::string joinedMessages(const std::vector<std::string>& messages) {
  std::string joined;
  for (const std::string& message : messages) joined += message + "\n";
  return joined;
}

TEST(ReferenceExamples, EveryExampleRendersAsShown) {
  const std::string markdown = dorvil_test::readFile(kReference);
  ASSERT_FALSE(markdown.empty()) << "cannot read " << kReference;
  const DocExamples doc = extractDocExamples(markdown);
  for (const std::string& problem : doc.problems) ADD_FAILURE() << kReference << ": " << problem;
  ASSERT_FALSE(doc.examples.empty()) << "no example found in " << kReference;
  ASSERT_FALSE(doc.albumRecords.empty()) << "no albums block in " << kReference;
  for (const dorvil_test::DocExample& example : doc.examples) {
    SCOPED_TRACE(kReference + ":" + std::to_string(example.line));
    const dorvil_test::Exported result =
        dorvil_test::exportAlbums(example.text, doc.albumRecords, example.files);
    EXPECT_EQ(result.output, example.output);
    EXPECT_EQ(joinedMessages(result.messages), example.messages);
    if (!example.withMacroMessages) continue;
    KIV::macroMessagesSlot() = true;
    const dorvil_test::Exported asked = dorvil_test::exportAlbums(example.text, doc.albumRecords, example.files);
    KIV::macroMessagesSlot() = false;
    EXPECT_EQ(asked.output, example.output);
    EXPECT_EQ(joinedMessages(asked.messages), example.macroMessages);
  }
}

// The convention itself: blocks that break it are found and named by line.
TEST(ReferenceExamples, ConventionBreaksAreReported) {
  struct Case {
    const char* markdown;
    std::size_t examples;
    std::vector<std::string> problems;
  };
  const std::vector<Case> cases = {
      {"```kiv\na\n```\n```output\na\n```\n```messages\nm\n```\n", 1, {}},
      {"text\n```kiv\na\n```\nprose\n```sh\nls\n```\n",
       0,
       {"line 2: an example without an output block after it"}},
      {"```kiv\na\n```\n```messages\nm\n```\n",
       0,
       {"line 1: an example without an output block after it",
        "line 4: a block marked messages that follows no example"}},
      {"```output\na\n```\n", 0, {"line 1: a block marked output that follows no example"}},
      {"```file x.kiv\na\n```\n", 0, {"line 1: a file block that no example follows"}},
      {"no blocks at all\n", 0, {}},
      {"```kiv \na\n``` \n```output\na\n```\n", 1, {}},
      {"```kiv\na\n```\n```output\na\n```\n```messages-with-macro-messages\nm\n```\n", 1, {}},
      {"```messages-with-macro-messages\nm\n```\n",
       0,
       {"line 1: a block marked messages-with-macro-messages that follows no example"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markdown);
    const DocExamples doc = extractDocExamples(c.markdown);
    EXPECT_EQ(doc.examples.size(), c.examples);
    EXPECT_EQ(doc.problems, c.problems);
  }
}

TEST(ReferenceExamples, ExampleCarriesItsFilesOutputAndMessages) {
  const DocExamples doc = extractDocExamples(
      "```albums\nA\t\tG\n```\n```file f.kiv\nF\n```\n```kiv\n@include('f.kiv')\n```\n```output\nF\n\n```\n"
      "```messages\none\ntwo\n```\n");
  ASSERT_EQ(doc.examples.size(), 1u);
  EXPECT_EQ(doc.examples[0].line, 7);
  EXPECT_EQ(doc.examples[0].text, "@include('f.kiv')\n");
  EXPECT_EQ(doc.examples[0].output, "F\n\n");
  EXPECT_EQ(doc.examples[0].messages, "one\ntwo\n");
  EXPECT_EQ(doc.examples[0].files, (dorvil_test::Files{{"f.kiv", "F\n"}}));
  EXPECT_EQ(doc.albumRecords, (std::vector<std::string>{"A\xA7 \xA7G"}));
}

}  // namespace
