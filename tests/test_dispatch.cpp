// Statement dispatch, blocks, the message format and the parameter readers,
// end to end: template text in, exact output and messages out.
#include <gtest/gtest.h>

#include <sstream>

#include "engine/parser/parser.h"
#include "support/harness.h"

using dorvil_test::Case;
using dorvil_test::checkCases;
using dorvil_test::render;

// Drives template text through the engine and compares the exact output and the messages recorded.
// The table tests give each row as a name, a template, the expected output and the expected
// messages; a reported token is dropped and the text after it still comes out, as in "x\n@else y".
// The later tests build a Buffer and a Parser by hand, because they check what run returns, the
// error count, a second run or a symbol table handed in from outside. A parser yields its text
// once, so each of those tests makes its own, and addFunction comes before the run that calls the
// name.
TEST(Dispatch, TextVariablesAndStrayTokens) {
  checkCases({
      {"plain text is copied byte for byte",
       "a (b) = \"c\" 'd' 1+2;\r\n\tend\n",
       "a (b) = \"c\" 'd' 1+2;\r\n\tend\n",
       {}},
      {"predefined variable", "v${VERSION}", "v" DORVIL_VERSION, {}},
      {"undefined variable writes and records nothing", "[${nothing}]", "[]", {}},
      {"escapes", "\\@if \\$ \\{\\} \\\\", "@if $ {} \\", {}},
      {"line join", "a\\\nb", "ab", {}},
      {"stray brace vanishes with its trailer",
       "a {  \nb",
       "a b",
       {"Syntax error at line 1 near <openbrace> '{  \n'"}},
      {"stray else", "x\n@else y", "x\n y", {"Syntax error at line 2 near <else> '@else'"}},
      {"next outside a loop", "@next", "", {"Syntax error at line 1 near <next> '@next'"}},
      {"bad reference",
       "${a b}",
       "b",
       {"Syntax error at line 1 near <error> '${a'", "Syntax error at line 1 near <closebrace> '}'"}},
      {"comment line vanishes", "a\n@# note\nb", "a\nb", {}},
  });
}

// In the first row the reported "x" is lost and "\ny" becomes the block, which then meets the end
// of the text and adds the second message.
TEST(Dispatch, BlockWithoutBraces) {
  checkCases({
      {"missing open brace runs the rest as the block",
       "@if (1) x\ny",
       "\ny",
       {"Expected open brace '{' at line 1 near <id> 'x'", "Unexpected end of file at line 2"}},
      {"missing close brace", "@if (1) {a\n", "a\n", {"Unexpected end of file at line 2"}},
  });
}

// A bad separator ends the call: "@size(1 2)" drops the "2", writes no size and leaves ")" as
// plain text. "@pop(a,)" passes the name reader and is turned down by @pop itself, hence the
// different message.
TEST(Dispatch, ParameterReaders) {
  checkCases({
      {"two values", "@set(x, 1, 2)@size(${x})", "2", {}},
      {"empty list", "@size()", "0", {}},
      {"trailing comma", "@set(x, 1,)${x}", "1", {}},
      {"missing comma",
       "@size(1 2)",
       ")",
       {"Syntax error, expected comma or close parenthesis at line 1 near <integer> '2'"}},
      {"open parenthesis at the end", "@size(", "0", {}},
      {"no parenthesis",
       "@size x;",
       ";",
       {"Syntax error, parameters must be enclosed in parenthesis at line 1 near <id> 'x'"}},
      {"optional comma after the name", "@set(x 5)${x}", "5", {}},
      {"name expected", "@set(5, x)", ", x)", {"Syntax error, expected id at line 1 near <integer> '5'"}},
      {"name list", "@set(a, 1, 2)@pop(x, a)${x}", "2", {}},
      {"name list without comma",
       "@pop(a b)",
       ")",
       {"Syntax error, expected comma or close parenthesis at line 1 near <id> 'b'"}},
      {"name list with trailing comma",
       "@pop(a,)",
       "",
       {"@pop takes destination and array parameters at line 1"}},
      {"comments between elements", "@set(x, @# c\n 7)${x}", "7", {}},
  });
}

// The surplus parameter is reported, yet the block runs and run returns true, so success has to be
// judged by errorCount as well.
TEST(Dispatch, WarningsCountAsErrors) {
  std::string text = "@if (1, 2) {ok}";
  KIV::Buffer buffer(text.data(), text.size());
  KIV::Parser parser(buffer);
  std::ostringstream out;
  EXPECT_TRUE(parser.run(out));
  EXPECT_EQ(out.str(), "ok");
  EXPECT_EQ(parser.errorCount(), 1u);
}

TEST(Parser, EmptyAndMissingSources) {
  KIV::Buffer empty("", 0);
  KIV::Parser overEmpty(empty);
  std::ostringstream out;
  EXPECT_FALSE(overEmpty.run(out));
  EXPECT_EQ(out.str(), "");

  KIV::Symbols table;
  KIV::Parser overMissing("/nonexistent/template.kiv", table);
  EXPECT_FALSE(overMissing.run(out));
  // The old entry shows that getErrors empties the vector even when it returns false for having
  // nothing to report.
  std::vector<std::string> errors{"stale"};
  EXPECT_FALSE(overMissing.getErrors(errors));
  EXPECT_TRUE(errors.empty());
}

TEST(Parser, SecondRunWritesNothingAndClearsMessages) {
  std::string text = "a @else";
  KIV::Buffer buffer(text.data(), text.size());
  KIV::Parser parser(buffer);
  std::ostringstream first, second;
  EXPECT_TRUE(parser.run(first));
  EXPECT_EQ(first.str(), "a ");
  EXPECT_FALSE(parser.run(second));
  EXPECT_EQ(second.str(), "");
  // The stray @else left a message in the first run, so a count of 0 here means the second run
  // cleared it.
  EXPECT_EQ(parser.errorCount(), 0u);
}

namespace {
bool writeHello(std::ostream& out, KIV::Object&) {
  out << "hello";
  // False stands for success; a template function returns true when it fails.
  return false;
}
}  // namespace

// True means refused: a built-in name is taken with or without its "@", and "hi" is free only the
// first time.
TEST(Parser, AddFunctionRefusesKnownNames) {
  std::string text = "@hi()";
  KIV::Buffer buffer(text.data(), text.size());
  KIV::Parser parser(buffer);
  EXPECT_TRUE(parser.addFunction("length", writeHello));
  EXPECT_TRUE(parser.addFunction("@length", writeHello));
  EXPECT_FALSE(parser.addFunction("hi", writeHello));
  EXPECT_TRUE(parser.addFunction("hi", writeHello));
  EXPECT_EQ(parser.run(), "hello");
}

TEST(Parser, ProcessText) {
  KIV::Symbols table;
  table.set("name", "Ann");
  EXPECT_EQ(KIV::processText("[${name}]"), "[]");
  EXPECT_EQ(KIV::processText("[${name}]@else", &table), "[Ann]");
  // A name first created by a parser over a copy stays in that copy.
  KIV::processText("@set(fresh, 1)", &table);
  std::string text;
  // True means the name was not found.
  EXPECT_TRUE(table.getText("fresh", text));
  // Changes to shared values are seen.
  KIV::processText("@set(name, Bob)", &table);
  table.getText("name", text);
  EXPECT_EQ(text, "");  // Bob is an undefined variable: the empty text
}
