// The example album pages in examples/: rendered over the sample collection
// through the album export, they must come out as documents that xmllint
// accepts without a word, and hold the escaped texts and file names the
// sample data calls for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/harness.h"

using dorvil_test::Exported;

namespace {

const std::string kExamples = std::string(DORVIL_SOURCE_DIR) + "/examples/";

// Renders an example page; footer.kiv goes along because the page includes
// it by a path relative to the current directory.
Exported renderExample(const std::string& templateName, const std::vector<std::string>& records) {
  return dorvil_test::exportAlbums(dorvil_test::readFile(kExamples + templateName), records,
                                   {{"footer.kiv", dorvil_test::readFile(kExamples + "footer.kiv")}});
}

bool xmllintAvailable() {
  return std::system("xmllint --version >/dev/null 2>&1") == 0;
}

struct LintResult {
  int status;
  std::string diagnostics;
};

// Runs xmllint (with `options`) over `document`; its standard error is the
// list of complaints, which must be empty for a clean document.
LintResult lint(const std::string& options, const std::string& document) {
  dorvil_test::ScratchDirectory scratch;
  const std::string input = scratch.write("document", document);
  const std::string errors = scratch.path() + "/errors";
  const int status =
      std::system(("xmllint " + options + " --noout '" + input + "' 2>'" + errors + "'").c_str());
  return {status, dorvil_test::readFile(errors)};
}

std::size_t occurrences(const std::string& text, const std::string& piece) {
  std::size_t count = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size()))
    ++count;
  return count;
}

class Examples : public ::testing::Test {
 protected:
  void SetUp() override {
    records_ = dorvil_test::recordsFromAlbumsText(dorvil_test::readFile(kExamples + "albums.txt"));
    ASSERT_EQ(records_.size(), 7u) << "examples/albums.txt is missing or changed";
  }
  std::vector<std::string> records_;
};

TEST_F(Examples, HtmlPageHoldsTheEscapedCollection) {
  const Exported page = renderExample("album-list.html.kiv", records_);
  EXPECT_TRUE(page.messages.empty()) << page.messages.front();
  EXPECT_EQ(page.progress.size(), 7u);
  const std::string& html = page.output;

  EXPECT_EQ(html.rfind("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n  <meta charset=\"windows-1252\">\n", 0),
            0u);
  EXPECT_NE(
      html.find("<meta name=\"generator\" content=\"LibKIV Template Processor Version " DORVIL_VERSION "\">"),
      std::string::npos);
  EXPECT_NE(html.find("    <h2>Salt &amp; Pepper Orchestra &ndash; Brass &lt;Live&gt;</h2>\n"),
            std::string::npos);
  EXPECT_NE(html.find("<span class=\"title\">Say &quot;When&quot;</span>"), std::string::npos);
  // Bytes beyond ASCII pass unchanged: the page is declared windows-1252.
  EXPECT_NE(html.find("      <li><span class=\"title\">Le Th\xE9 \xE0 Minuit</span> "
                      "<span class=\"file\">02 - Le Th\xE9 \xE0 Minuit.mp3</span></li>\n"),
            std::string::npos);
  EXPECT_NE(html.find("<dt>Folder</dt><dd>C:\\Music\\L\xE9"
                      "a Marchetti\\Caf\xE9 Lumi\xE8re</dd>"),
            std::string::npos);
  EXPECT_NE(html.find("<dt>Playlist</dt><dd>Caf\xE9 Lumi\xE8re.m3u</dd>"), std::string::npos);
  EXPECT_EQ(occurrences(html, "<li>"), 22u);
  EXPECT_EQ(occurrences(html, "<dt>Genre</dt>"), 6u);  // the album without a genre has no line
  EXPECT_EQ(occurrences(html, "<p class=\"empty\">No tracks.</p>"), 1u);
  EXPECT_NE(
      html.find("  <p class=\"footer\">7 albums listed by LibKIV Template Processor Version " DORVIL_VERSION
                ".</p>\n"
                "</body>\n</html>\n"),
      std::string::npos);
  // Tidy: every directive and comment line vanished with its line end.
  EXPECT_EQ(html.find("\n\n"), std::string::npos);
  EXPECT_EQ(html.find('@'), std::string::npos);
  EXPECT_EQ(html.find('$'), std::string::npos);
}

TEST_F(Examples, XmlDocumentIsAsciiWithCharacterReferences) {
  const Exported document = renderExample("album-list.xml.kiv", records_);
  EXPECT_TRUE(document.messages.empty()) << document.messages.front();
  const std::string& xml = document.output;

  EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"us-ascii\"?>\n", 0), 0u);
  EXPECT_NE(xml.find("<albums count=\"7\">\n"), std::string::npos);
  EXPECT_NE(xml.find("    <artist>L&#233;a Marchetti</artist>\n"), std::string::npos);
  EXPECT_NE(xml.find("    <artist>Salt &amp; Pepper Orchestra</artist>\n"), std::string::npos);
  EXPECT_NE(xml.find("<title>Say &quot;When&quot;</title>"), std::string::npos);
  EXPECT_NE(xml.find("      <track file=\"02 - Rock &amp; Roll Stomp.mp3\">\n"), std::string::npos);
  EXPECT_NE(xml.find("<playlist folder=\"C:\\Music\\Zo&#235; Brandt\\&#216;resund Lights\">"
                     "&#216;resund Lights.m3u</playlist>"),
            std::string::npos);
  EXPECT_EQ(occurrences(xml, "<track "), 22u);
  EXPECT_EQ(occurrences(xml, "<genre>"), 6u);
  EXPECT_EQ(occurrences(xml, "<tracks count=\"0\"/>"), 1u);
  EXPECT_TRUE(
      std::none_of(xml.begin(), xml.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }));
  EXPECT_EQ(xml.find("\n\n"), std::string::npos);
}

// Well-formedness by an independent parser, over the sample collection and
// over an empty one (which takes the other branches).
TEST_F(Examples, XmllintAcceptsBothPagesWithoutComplaint) {
  if (!xmllintAvailable()) GTEST_SKIP() << "xmllint (libxml2-utils) is not installed";
  struct Page {
    const char* templateName;
    const char* xmllintOptions;
  };
  for (const Page& page : {Page{"album-list.html.kiv", "--html"}, Page{"album-list.xml.kiv", ""}}) {
    for (const bool withAlbums : {true, false}) {
      SCOPED_TRACE(std::string(page.templateName) + (withAlbums ? " over albums.txt" : " over no albums"));
      const Exported rendered =
          renderExample(page.templateName, withAlbums ? records_ : std::vector<std::string>{});
      EXPECT_TRUE(rendered.messages.empty());
      ASSERT_FALSE(rendered.output.empty());
      const LintResult result = lint(page.xmllintOptions, rendered.output);
      EXPECT_EQ(result.status, 0);
      EXPECT_EQ(result.diagnostics, "");
    }
  }
}

}  // namespace
