// The example album pages in examples/: rendered over the sample collection
// through the album export, they must come out as documents that xmllint
// accepts without a word, and hold the escaped texts and file names the
// sample data calls for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <nlohmann/json.hpp>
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

// The JSON export, for texts in the host's code page and in UTF-8: every
// byte a record can hold (all but the zero byte and the separator 0xA7),
// quotes, backslashes and control characters included, reaches a JSON
// parser as the text it stands for.
TEST_F(Examples, JsonExportReadsBackAtAnyContent) {
  const dorvil_test::Files files = {
      {"json-string.kiv", dorvil_test::readFile(kExamples + "json-string.kiv")},
      {"album-list.json.kiv", dorvil_test::readFile(kExamples + "album-list.json.kiv")}};
  std::string everyByte;
  for (int c = 1; c < 256; ++c) {
    if (c != 0xA7) everyByte += static_cast<char>(c);
  }
  const std::string separator = "\xA7";
  const std::vector<std::string> records = {everyByte + separator + "Caf\xE9 \x80 \"x\\y\"" + separator + " ",
                                            "plain" + separator + "x\ty\nz\x01"};
  const Exported windows1252 = dorvil_test::exportAlbums(
      dorvil_test::readFile(kExamples + "album-list.windows-1252.json.kiv"), records, files);
  EXPECT_TRUE(windows1252.messages.empty());
  const nlohmann::json parsed = nlohmann::json::parse(windows1252.output);
  ASSERT_EQ(parsed["albums"].size(), 2u);
  EXPECT_EQ(parsed["albums"][0]["album"], "Caf\xC3\xA9 \xE2\x82\xAC \"x\\y\"");
  const std::string artist = parsed["albums"][0]["artist"];
  EXPECT_EQ(artist.substr(0, 31), everyByte.substr(0, 31));
  EXPECT_NE(artist.find("\xC5\xB8"), std::string::npos) << "0x9F is the Windows-1252 letter Y with diaeresis";
  EXPECT_EQ(parsed["albums"][0]["genre"], "");
  EXPECT_EQ(parsed["albums"][1]["album"], "x\ty\nz\x01");
  EXPECT_EQ(parsed["albums"][1]["tracks"], nlohmann::json::array());

  const std::vector<std::string> utf8 = {
      "\xCE\xA8\xCF\x85\xCF\x87\xCE\xAE \x1F\\" + separator + "\"${albums}\"" + separator + "g" + separator +
      "1999" + separator + "p" + separator + "c" + separator + "T\x7F" + separator + "C:\\t.mp3"};
  const Exported plain =
      dorvil_test::exportAlbums(dorvil_test::readFile(kExamples + "album-list.json.kiv"), utf8, files);
  EXPECT_TRUE(plain.messages.empty());
  const nlohmann::json album = nlohmann::json::parse(plain.output)["albums"][0];
  EXPECT_EQ(album["artist"], "\xCE\xA8\xCF\x85\xCF\x87\xCE\xAE \x1F\\");
  EXPECT_EQ(album["album"], "\"${albums}\"");
  EXPECT_EQ(album["tracks"][0]["title"], "T\x7F");
  EXPECT_EQ(album["tracks"][0]["trackpath"], "C:\\t.mp3");
}

}  // namespace
