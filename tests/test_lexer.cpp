// Lexer: the exact (type, text, line, column) sequence for template fragments
// in both modes, the whitespace modes, the block readers, and names nested
// deeper than any call stack could follow.
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/source/lexer.h"

namespace {

using namespace std::string_literals;
using KIV::Buffer;
using KIV::Lexer;
using KIV::Token;
using TT = KIV::TokenType;

// The mode is not set on the lexer; it is a choice made at each call, getToken for template text
// and getArgToken for arguments.
enum class Mode { Template, Argument };

struct Tok {
  TT type;
  std::string text;
  int32_t line;
  int32_t column;
  bool operator==(const Tok& other) const {
    return type == other.type && text == other.text && line == other.line && column == other.column;
  }
};

// Used by the test library to print tokens when a comparison fails. Line ends and other bytes
// outside printable ASCII come out as escapes, so a CR LF pair and a lone LF can be told apart.
std::ostream& operator<<(std::ostream& out, const Tok& tok) {
  out << KIV::tokenTypeName(tok.type) << "(" << static_cast<int>(tok.type) << ") \"";
  // Unsigned, because a plain char may be negative: byte 0xA7 would then be formatted as FFFFFFA7
  // and cut to fit the array, where it now gives \xA7, four characters and the end mark.
  for (unsigned char c : tok.text) {
    if (c == '\n') {
      out << "\\n";
    } else if (c == '\r') {
      out << "\\r";
    } else if (c < 0x20 || c >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out << hex;
    } else {
      out << c;
    }
  }
  return out << "\" " << tok.line << ":" << tok.column;
}

Tok toTok(const Token& token) {
  return {token.type, token.text, token.line, token.column};
}

Token next(Lexer& lexer, Mode mode) {
  return mode == Mode::Template ? lexer.getToken() : lexer.getArgToken();
}

// Every token up to and including the first Eof.
std::vector<Tok> lexAll(Lexer& lexer, Mode mode) {
  std::vector<Tok> tokens;
  // The bound ends the loop if Eof does not come; the list then ends without it and the comparison
  // fails instead of the test hanging.
  for (int guard = 0; guard < 100000; ++guard) {
    tokens.push_back(toTok(next(lexer, mode)));
    // A zero byte can give Eof too, so this may stop before the real end: for a zero byte followed
    // by "abc" the list is one token long.
    if (tokens.back().type == TT::Eof) break;
  }
  return tokens;
}

std::vector<Tok> lexText(const std::string& source, Mode mode) {
  // The length goes in explicitly, since some sources hold zero bytes that would end a C string.
  // The buffer is declared first and so outlives the lexer that reads from it.
  Buffer buffer(source.data(), source.size());
  Lexer lexer(buffer);
  return lexAll(lexer, mode);
}

struct Case {
  const char* title;
  std::string source;
  std::vector<Tok> expected;
};

// Each row gets its own lexer, so a mode directive in one cannot change the next.
void runCases(const std::vector<Case>& cases, Mode mode) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(lexText(c.source, mode), c.expected);
  }
}

TEST(LexerTemplateMode, TokenSequences) {
  // A zero byte after other text ends the current token and is consumed without a token of its
  // own, so with one between "ab" and "cd" the second text is at column 4. A comment swallows the
  // blanks before it, but takes its line end along when it starts in column 1 and leaves it as
  // whitespace when indented. A brace takes the blanks, the comment and the line end that follow
  // it. After a broken reference a byte may belong to no token, such as the b in ${a$b}c.
  runCases(
      {
          {"empty source", "", {{TT::Eof, "", 1, 1}}},
          {"byte 0 first", "\0abc"s, {{TT::Eof, "", 1, 1}}},
          {"text and blanks",
           "a  b",
           {{TT::Text, "a", 1, 1}, {TT::Whitespace, "  ", 1, 2}, {TT::Text, "b", 1, 4}, {TT::Eof, "", 1, 5}}},
          {"punctuation is text",
           "f(x, y)",
           {{TT::Text, "f(x,", 1, 1},
            {TT::Whitespace, " ", 1, 5},
            {TT::Text, "y)", 1, 6},
            {TT::Eof, "", 1, 8}}},
          {"dollar before a digit",
           "$5",
           {{TT::Text, "$", 1, 1}, {TT::Text, "5", 1, 2}, {TT::Eof, "", 1, 3}}},
          {"reference", "${name}", {{TT::Id, "${name}", 1, 1}, {TT::Eof, "", 1, 8}}},
          {"reference with member and index",
           "${a.b[0]}",
           {{TT::Id, "${a.b[0]}", 1, 1}, {TT::Eof, "", 1, 10}}},
          {"nested names and references",
           "${a[b[c]].d}${a${b}[${c[1]}]}",
           {{TT::Id, "${a[b[c]].d}", 1, 1}, {TT::Id, "${a${b}[${c[1]}]}", 1, 13}, {TT::Eof, "", 1, 30}}},
          {"index holding operators and quotes",
           "${a[i + 'x']}",
           {{TT::Id, "${a[i + 'x']}", 1, 1}, {TT::Eof, "", 1, 14}}},
          {"reference cut by the end", "${name", {{TT::Error, "${name", 1, 1}, {TT::Eof, "", 1, 7}}},
          {"reference with a blank consumes it",
           "${ x}",
           {{TT::Error, "${", 1, 1},
            {TT::Text, "x", 1, 4},
            {TT::CloseBrace, "}", 1, 5},
            {TT::Eof, "", 1, 6}}},
          {"index without its bracket", "${a[b}", {{TT::Error, "${a[b}", 1, 1}, {TT::Eof, "", 1, 7}}},
          {"dollar in a name without a brace",
           "${a$b}c",
           {{TT::Error, "${a$", 1, 1},
            {TT::CloseBrace, "}", 1, 6},
            {TT::Text, "c", 1, 7},
            {TT::Eof, "", 1, 8}}},
          {"directives",
           "@foo @If @strcmp @comp",
           {{TT::UserMacro, "@foo", 1, 1},
            {TT::Whitespace, " ", 1, 5},
            {TT::UserMacro, "@If", 1, 6},
            {TT::Whitespace, " ", 1, 9},
            {TT::Compare, "@strcmp", 1, 10},
            {TT::Whitespace, " ", 1, 17},
            {TT::Compare, "@comp", 1, 18},
            {TT::Eof, "", 1, 23}}},
          {"directive name stops at a parenthesis",
           "@if(1)",
           {{TT::If, "@if", 1, 1}, {TT::Text, "(1)", 1, 4}, {TT::Eof, "", 1, 7}}},
          {"double at", "@@x", {{TT::Text, "@", 1, 1}, {TT::UserMacro, "@x", 1, 2}, {TT::Eof, "", 1, 4}}},
          {"at before a blank",
           "@ a",
           {{TT::Text, "@", 1, 1}, {TT::Whitespace, " ", 1, 2}, {TT::Text, "a", 1, 3}, {TT::Eof, "", 1, 4}}},
          {"at at the end", "a@", {{TT::Text, "a", 1, 1}, {TT::Text, "@", 1, 2}, {TT::Eof, "", 1, 3}}},
          {"trailing comment replaces the blanks before it",
           "a   @# note\nb",
           {{TT::Text, "a", 1, 1},
            {TT::Comment, "@# note", 1, 5},
            {TT::Whitespace, "\n", 1, 12},
            {TT::Text, "b", 2, 1},
            {TT::Eof, "", 2, 2}}},
          {"comment line in column 1 vanishes with its line end",
           "@# note\nb",
           {{TT::Comment, "@# note\n", 1, 1}, {TT::Text, "b", 2, 1}, {TT::Eof, "", 2, 2}}},
          {"comment line in column 1 with CR LF",
           "@# note\r\nb",
           {{TT::Comment, "@# note\r\n", 1, 1}, {TT::Text, "b", 2, 1}, {TT::Eof, "", 2, 2}}},
          {"indented comment line keeps its line end",
           "  @# note\nb",
           {{TT::Comment, "@# note", 1, 3},
            {TT::Whitespace, "\n", 1, 10},
            {TT::Text, "b", 2, 1},
            {TT::Eof, "", 2, 2}}},
          {"comment ends before a line join",
           "a @# n\\x \\\nb",
           {{TT::Text, "a", 1, 1},
            {TT::Comment, "@# n\\x ", 1, 3},
            {TT::JoinLine, "\n", 1, 10},
            {TT::Text, "b", 2, 1},
            {TT::Eof, "", 2, 2}}},
          {"comment at the end of input", "@# x", {{TT::Comment, "@# x", 1, 1}, {TT::Eof, "", 1, 5}}},
          {"at-less-than removes the blanks before it",
           "x @< y",
           {{TT::Text, "x", 1, 1},
            {TT::Whitespace, "", 1, 2},
            {TT::Whitespace, " ", 1, 5},
            {TT::Text, "y", 1, 6},
            {TT::Eof, "", 1, 7}}},
          {"at-greater-than removes all white space after it",
           "x @> \n  y",
           {{TT::Text, "x", 1, 1},
            {TT::Whitespace, " ", 1, 2},
            {TT::Whitespace, "", 1, 3},
            {TT::Text, "y", 2, 9},
            {TT::Eof, "", 2, 10}}},
          {"escapes",
           "\\$\\{\\}\\\\\\ \\@if",
           {{TT::Escape, "$", 1, 1},
            {TT::Escape, "{", 1, 3},
            {TT::Escape, "}", 1, 5},
            {TT::Escape, "\\", 1, 7},
            {TT::Escape, " ", 1, 9},
            {TT::Escape, "@", 1, 11},
            {TT::Text, "if", 1, 13},
            {TT::Eof, "", 1, 15}}},
          {"line join",
           "a\\\nb\\\r\nc",
           {{TT::Text, "a", 1, 1},
            {TT::JoinLine, "\n", 1, 2},
            {TT::Text, "b", 2, 1},
            {TT::JoinLine, "\r\n", 2, 2},
            {TT::Text, "c", 3, 1},
            {TT::Eof, "", 3, 2}}},
          {"backslash at the very end gives an empty escape",
           "a\\",
           {{TT::Text, "a", 1, 1}, {TT::Escape, "", 1, 2}, {TT::Eof, "", 1, 3}}},
          {"open brace takes blanks and its line end",
           "{  \nx",
           {{TT::OpenBrace, "{  \n", 1, 1}, {TT::Text, "x", 2, 1}, {TT::Eof, "", 2, 2}}},
          {"close brace drops the blanks after it",
           "} more",
           {{TT::CloseBrace, "} ", 1, 1}, {TT::Text, "more", 1, 3}, {TT::Eof, "", 1, 7}}},
          {"brace and blanks at the end",
           "x}  ",
           {{TT::Text, "x", 1, 1}, {TT::CloseBrace, "}  ", 1, 2}, {TT::Eof, "", 1, 5}}},
          {"brace takes a trailing comment and its line end",
           "{ @# c\nx",
           {{TT::OpenBrace, "{ @# c\n", 1, 1}, {TT::Text, "x", 2, 1}, {TT::Eof, "", 2, 2}}},
          {"brace leaves a directive after its blanks",
           "{ @foo}",
           {{TT::OpenBrace, "{ ", 1, 1},
            {TT::UserMacro, "@foo", 1, 3},
            {TT::CloseBrace, "}", 1, 7},
            {TT::Eof, "", 1, 8}}},
          {"brace comment ending in a line join",
           "{ @# c \\\nx",
           {{TT::OpenBrace, "{ @# c ", 1, 1},
            {TT::JoinLine, "\n", 1, 8},
            {TT::Text, "x", 2, 1},
            {TT::Eof, "", 2, 2}}},
          {"line ends inside a whitespace run count lines, not columns",
           "x  \ny",
           {{TT::Text, "x", 1, 1},
            {TT::Whitespace, "  \n", 1, 2},
            {TT::Text, "y", 2, 5},
            {TT::Eof, "", 2, 6}}},
          {"CR LF inside a run is one line end",
           " \r\n x",
           {{TT::Whitespace, " \r\n ", 1, 1}, {TT::Text, "x", 2, 5}, {TT::Eof, "", 2, 6}}},
          {"CR LF, lone CR and LF CR",
           "a\r\nb\rc\n\rd",
           {{TT::Text, "a", 1, 1},
            {TT::Whitespace, "\r\n", 1, 2},
            {TT::Text, "b", 2, 1},
            {TT::Whitespace, "\r", 2, 2},
            {TT::Text, "c", 3, 1},
            {TT::Whitespace, "\n", 3, 2},
            {TT::Whitespace, "\r", 4, 1},
            {TT::Text, "d", 5, 1},
            {TT::Eof, "", 5, 2}}},
          {"VT and FF are text, not blanks", "a\v\fb", {{TT::Text, "a\v\fb", 1, 1}, {TT::Eof, "", 1, 5}}},
          {"first line #!",
           "#!/usr/bin/kiv -x\nbody",
           {{TT::Comment, "", 1, 1}, {TT::Text, "body", 2, 1}, {TT::Eof, "", 2, 5}}},
          {"#! only at the very start",
           "#x #!y",
           {{TT::Text, "#x", 1, 1},
            {TT::Whitespace, " ", 1, 3},
            {TT::Text, "#!y", 1, 4},
            {TT::Eof, "", 1, 7}}},
          {"byte 0 ends text and is consumed",
           "ab\0cd"s,
           {{TT::Text, "ab", 1, 1}, {TT::Text, "cd", 1, 4}, {TT::Eof, "", 1, 6}}},
          {"byte 0 ends a whitespace run",
           "a \0b"s,
           {{TT::Text, "a", 1, 1}, {TT::Whitespace, " ", 1, 2}, {TT::Text, "b", 1, 4}, {TT::Eof, "", 1, 5}}},
          {"byte 0 ends a reference",
           "${ab\0}"s,
           {{TT::Error, "${ab", 1, 1}, {TT::CloseBrace, "}", 1, 6}, {TT::Eof, "", 1, 7}}},
          {"byte 0 after a backslash",
           "\\\0x"s,
           {{TT::Escape, "", 1, 1}, {TT::Text, "x", 1, 3}, {TT::Eof, "", 1, 4}}},
          {"byte 0 after the at ending a run is read again after the at",
           "a @\0b"s,
           {{TT::Text, "a", 1, 1},
            {TT::Whitespace, " ", 1, 2},
            {TT::Text, "@", 1, 3},
            {TT::Text, "b", 1, 5},
            {TT::Eof, "", 1, 6}}},
          {"byte 0 ends a comment",
           "@# a\0b"s,
           {{TT::Comment, "@# a", 1, 1}, {TT::Text, "b", 1, 6}, {TT::Eof, "", 1, 7}}},
      },
      Mode::Template);
}

// A string's text is the decoded value without its quotes, while columns still count source bytes:
// 'it\'s' is seven bytes, so Eof is at column 8. An unknown escape keeps its letter, \x giving x.
// An escaped line end stays in the text and moves the line, but does not set the column back to 1.
// A raw line end breaks the string into an Error and is left to be read as whitespace.
TEST(LexerArgumentMode, TokenSequences) {
  // Operators take the longest match: "<=>=<>" splits into <=, >=, < and >, since <> is not an
  // operator of its own. A single &, | or ^ is an Error, while a single = or ! is accepted. Signs
  // and decimal points are not part of numbers: -3 is an operator and an integer, and 1.5 is the
  // integer 1 followed by the name .5.
  runCases(
      {
          {"empty source", "", {{TT::Eof, "", 1, 1}}},
          {"byte 0 first", "\0"s, {{TT::Eof, "", 1, 1}}},
          {"equality",
           "a==b",
           {{TT::Id, "a", 1, 1}, {TT::RelOp, "==", 1, 2}, {TT::Id, "b", 1, 4}, {TT::Eof, "", 1, 5}}},
          {"single equals",
           "a=b",
           {{TT::Id, "a", 1, 1}, {TT::RelOp, "=", 1, 2}, {TT::Id, "b", 1, 3}, {TT::Eof, "", 1, 4}}},
          {"not", "!x", {{TT::Operator, "!", 1, 1}, {TT::Id, "x", 1, 2}, {TT::Eof, "", 1, 3}}},
          {"not equal", "!=", {{TT::RelOp, "!=", 1, 1}, {TT::Eof, "", 1, 3}}},
          {"lone ampersand",
           "a&b",
           {{TT::Id, "a", 1, 1}, {TT::Error, "&", 1, 2}, {TT::Id, "b", 1, 3}, {TT::Eof, "", 1, 4}}},
          {"doubled operators",
           "&&||^^",
           {{TT::Operator, "&&", 1, 1},
            {TT::Operator, "||", 1, 3},
            {TT::Operator, "^^", 1, 5},
            {TT::Eof, "", 1, 7}}},
          {"lone bar and caret", "|^", {{TT::Error, "|", 1, 1}, {TT::Error, "^", 1, 2}, {TT::Eof, "", 1, 3}}},
          {"comparisons and arithmetic",
           "<=>=<>%*+/-",
           {{TT::RelOp, "<=", 1, 1},
            {TT::RelOp, ">=", 1, 3},
            {TT::RelOp, "<", 1, 5},
            {TT::RelOp, ">", 1, 6},
            {TT::Operator, "%", 1, 7},
            {TT::Operator, "*", 1, 8},
            {TT::Operator, "+", 1, 9},
            {TT::Operator, "/", 1, 10},
            {TT::Operator, "-", 1, 11},
            {TT::Eof, "", 1, 12}}},
          {"no signs and no decimal points",
           "-3 1.5",
           {{TT::Operator, "-", 1, 1},
            {TT::Integer, "3", 1, 2},
            {TT::Whitespace, " ", 1, 3},
            {TT::Integer, "1", 1, 4},
            {TT::Id, ".5", 1, 5},
            {TT::Eof, "", 1, 7}}},
          {"parameter list",
           "(a, b)",
           {{TT::OpenParen, "(", 1, 1},
            {TT::Id, "a", 1, 2},
            {TT::Comma, ",", 1, 3},
            {TT::Whitespace, " ", 1, 4},
            {TT::Id, "b", 1, 5},
            {TT::CloseParen, ")", 1, 6},
            {TT::Eof, "", 1, 7}}},
          {"bare names with indexes and references",
           "a[b[c]].d x${y}z[1 + 2]",
           {{TT::Id, "a[b[c]].d", 1, 1},
            {TT::Whitespace, " ", 1, 10},
            {TT::Id, "x${y}z[1 + 2]", 1, 11},
            {TT::Eof, "", 1, 24}}},
          {"dollar in an index without a brace",
           "a[$i]",
           {{TT::Error, "a[$", 1, 1}, {TT::Id, "i", 1, 4}, {TT::Error, "]", 1, 5}, {TT::Eof, "", 1, 6}}},
          {"index cut by the end", "a[0", {{TT::Error, "a[0", 1, 1}, {TT::Eof, "", 1, 4}}},
          {"bare name ended by a byte 0",
           "ab\0cd"s,
           {{TT::Id, "ab", 1, 1}, {TT::Id, "cd", 1, 4}, {TT::Eof, "", 1, 6}}},
          {"bytes that start no token",
           "#?\xA7\v",
           {{TT::Error, "#", 1, 1},
            {TT::Error, "?", 1, 2},
            {TT::Error, "\xA7", 1, 3},
            {TT::Error, "\v", 1, 4},
            {TT::Eof, "", 1, 5}}},
          {"first line #! also in argument mode",
           "#!x\ny",
           {{TT::Comment, "", 1, 1}, {TT::Id, "y", 2, 1}, {TT::Eof, "", 2, 2}}},
          {"single-quoted string with an escaped quote",
           "'it\\'s'",
           {{TT::String, "it's", 1, 1}, {TT::Eof, "", 1, 8}}},
          {"string escapes",
           "\"\\a\\n\\r\\t\\\\\\\"\\x'\"",
           {{TT::String, "\a\n\r\t\\\"x'", 1, 1}, {TT::Eof, "", 1, 18}}},
          {"escaped line end is kept and counted",
           "'a\\\nb' c",
           {{TT::String, "a\nb", 1, 1},
            {TT::Whitespace, " ", 2, 7},
            {TT::Id, "c", 2, 8},
            {TT::Eof, "", 2, 9}}},
          {"raw line end breaks a string",
           "\"ab\ncd",
           {{TT::Error, "ab", 1, 1},
            {TT::Whitespace, "\n", 1, 4},
            {TT::Id, "cd", 2, 1},
            {TT::Eof, "", 2, 3}}},
          {"string cut by the end", "'abc", {{TT::Error, "abc", 1, 1}, {TT::Eof, "", 1, 5}}},
          {"string cut right after a backslash", "'ab\\", {{TT::Error, "ab", 1, 1}, {TT::Eof, "", 1, 5}}},
          {"string cut by a byte 0",
           "'ab\0c'"s,
           {{TT::Error, "ab", 1, 1}, {TT::Id, "c", 1, 5}, {TT::Error, "", 1, 6}, {TT::Eof, "", 1, 7}}},
          {"template forms in argument mode",
           "${x} @if \\n",
           {{TT::Id, "${x}", 1, 1},
            {TT::Whitespace, " ", 1, 5},
            {TT::If, "@if", 1, 6},
            {TT::Whitespace, " ", 1, 9},
            {TT::Escape, "n", 1, 10},
            {TT::Eof, "", 1, 12}}},
      },
      Mode::Argument);
}

// Names match whole and case-sensitively: IF and iff are user macros, and includetext must not
// stop at include. A name that is not a keyword becomes UserMacro, not an error, so adding a
// keyword changes the meaning of templates that use a macro of that name. A name may start with a
// dot or an underscore.
TEST(LexerKeywords, EveryKeywordAndOnlyExactNames) {
  const std::vector<std::pair<std::string, TT>> keywords = {
      {"compare", TT::Compare},   {"comp", TT::Compare},
      {"strcmp", TT::Compare},    {"else", TT::Else},
      {"elsif", TT::ElsIf},       {"empty", TT::Empty},
      {"foreach", TT::Foreach},   {"if", TT::If},
      {"include", TT::Include},   {"includetext", TT::IncludeText},
      {"isarray", TT::IsArray},   {"ishash", TT::IsHash},
      {"isscalar", TT::IsScalar}, {"keys", TT::Keys},
      {"last", TT::Last},         {"macro", TT::Macro},
      {"next", TT::Next},         {"pop", TT::Pop},
      {"push", TT::Push},         {"rand", TT::Rand},
      {"set", TT::Set},           {"setif", TT::SetIf},
      {"size", TT::Size},         {"unset", TT::Unset},
      {"while", TT::While},       {"IF", TT::UserMacro},
      {"iff", TT::UserMacro},     {"kiv_if", TT::UserMacro},
      {"_x.y9", TT::UserMacro},   {".5", TT::UserMacro},
  };
  for (Mode mode : {Mode::Template, Mode::Argument}) {
    for (const auto& [name, type] : keywords) {
      SCOPED_TRACE(name);
      EXPECT_EQ(lexText("@" + name + " ", mode).front(), (Tok{type, "@" + name, 1, 1}));
    }
  }
}

// The numeric codes are fixed here along with the names, so inserting a token type in the middle
// of the enumeration fails the test. Codes in the gaps, such as 18 or 25 to 27, and codes far
// outside, such as -1 and 1000000, must give "undefined", so the function may not index a table
// with an unchecked code.
TEST(LexerKeywords, TokenTypeNames) {
  const std::vector<std::pair<int, const char*>> names = {
      {0, "error"},
      {1, "eof"},
      {2, "id"},
      {3, "usermacro"},
      {4, "integer"},
      {5, "undefined"},
      {6, "string"},
      {7, "text"},
      {8, "comment"},
      {9, "whitespace"},
      {10, "joinline"},
      {11, "escape"},
      {12, "openbrace"},
      {13, "closebrace"},
      {14, "openparen"},
      {15, "closeparen"},
      {16, "comma"},
      {17, "quote"},
      {18, "undefined"},
      {19, "operator"},
      {20, "relop"},
      {21, "include"},
      {22, "includetext"},
      {23, "set"},
      {24, "setif"},
      {25, "undefined"},
      {26, "undefined"},
      {27, "undefined"},
      {28, "keys"},
      {29, "macro"},
      {30, "foreach"},
      {31, "while"},
      {32, "next"},
      {33, "last"},
      {34, "if"},
      {35, "else"},
      {36, "elsif"},
      {37, "undefined"},
      {38, "empty"},
      {39, "size"},
      {40, "rand"},
      {41, "undefined"},
      {42, "undefined"},
      {43, "undefined"},
      {44, "undefined"},
      {-1, "undefined"},
      {1000000, "undefined"},
  };
  for (const auto& [code, name] : names)
    EXPECT_STREQ(KIV::tokenTypeName(static_cast<TT>(code)), name) << code;
}

// Each directive has a kiv_ twin with the same effect, and must move one flag while leaving the
// other as it was. Both modes are tried, since the directives work in either.
TEST(LexerModes, DirectivesAndTheirAliasesSwitchTheModes) {
  struct ModeCase {
    const char* directive;
    bool affectsIndent;  // otherwise it affects ignore-blank-line
    bool value;
  };
  const ModeCase cases[] = {
      {"@ignoreindent", true, true},        {"@kiv_ignoreindent", true, true},
      {"@noignoreindent", true, false},     {"@kiv_noignoreindent", true, false},
      {"@ignoreblankline", false, true},    {"@kiv_ignoreblankline", false, true},
      {"@noignoreblankline", false, false}, {"@kiv_noignoreblankline", false, false},
  };
  for (Mode mode : {Mode::Template, Mode::Argument}) {
    for (const ModeCase& c : cases) {
      SCOPED_TRACE(c.directive);
      // Both flags start opposite to the value, so that only the right one moves.
      const std::string source =
          std::string(c.value ? "@noignoreindent @noignoreblankline " : "@ignoreindent @ignoreblankline ") +
          c.directive + "\n";
      Buffer buffer(source.data(), source.size());
      Lexer lexer(buffer);
      std::vector<Tok> tokens = lexAll(lexer, mode);
      // Two setup directives, each with a blank after it, then the directive under test, its line
      // end and Eof: 2 + 2 + 1 + 1 + 1 = 7. A wrong count stops the test here, because the indexes
      // below rely on it.
      ASSERT_EQ(tokens.size(), 7u);
      // The column is compared with itself, which leaves it out: the setup text differs in length
      // between the two values.
      EXPECT_EQ(tokens[4], (Tok{TT::Comment, c.directive, 1, tokens[4].column}));
      // The directive leaves its line end to be read.
      EXPECT_EQ(tokens[5].type, TT::Whitespace);
      EXPECT_EQ(tokens[5].text, "\n");
      EXPECT_EQ(lexer.ignoreIndent(), c.affectsIndent ? c.value : !c.value);
      EXPECT_EQ(lexer.ignoreBlankLine(), c.affectsIndent ? !c.value : c.value);
    }
  }
}

// The emptied indentation stays in the sequence as a token without text, and positions still count
// the removed bytes, so a is at column 3. A run that starts with blanks goes on past line ends. In
// the second case the blanks of the empty line, its line end and the next indentation are six
// bytes in one emptied token, so y lands on column 7 and that line end is gone from the text.
TEST(LexerModes, IgnoreIndentEmptiesIndentationOnly) {
  runCases(
      {
          {"indentation becomes empty, other blanks stay",
           "@ignoreindent\n  a  b\n",
           {{TT::Comment, "@ignoreindent", 1, 1},
            {TT::Whitespace, "\n", 1, 14},
            {TT::Whitespace, "", 2, 1},
            {TT::Text, "a", 2, 3},
            {TT::Whitespace, "  ", 2, 4},
            {TT::Text, "b", 2, 6},
            {TT::Whitespace, "\n", 2, 7},
            {TT::Eof, "", 3, 1}}},
          {"a blank line goes with the next line's indentation",
           "@ignoreindent\nx\n   \n  y",
           {{TT::Comment, "@ignoreindent", 1, 1},
            {TT::Whitespace, "\n", 1, 14},
            {TT::Text, "x", 2, 1},
            {TT::Whitespace, "\n", 2, 2},
            {TT::Whitespace, "", 3, 1},
            {TT::Text, "y", 4, 7},
            {TT::Eof, "", 4, 8}}},
          {"switched off again",
           "@ignoreindent @noignoreindent\n  a",
           {{TT::Comment, "@ignoreindent", 1, 1},
            {TT::Whitespace, " ", 1, 14},
            {TT::Comment, "@noignoreindent", 1, 15},
            {TT::Whitespace, "\n", 1, 30},
            {TT::Whitespace, "  ", 2, 1},
            {TT::Text, "a", 2, 3},
            {TT::Eof, "", 2, 4}}},
      },
      Mode::Template);
}

TEST(LexerModes, IgnoreBlankLineEmptiesLineEndsOfEmptyLines) {
  runCases(
      {
          {"empty line",
           "@ignoreblankline\na\n\nb",
           {{TT::Comment, "@ignoreblankline", 1, 1},
            {TT::Whitespace, "\n", 1, 17},
            {TT::Text, "a", 2, 1},
            {TT::Whitespace, "\n", 2, 2},
            {TT::Whitespace, "", 3, 1},
            {TT::Text, "b", 4, 1},
            {TT::Eof, "", 4, 2}}},
          {"a line holding blanks is not empty",
           "@ignoreblankline\na\n  \nb",
           {{TT::Comment, "@ignoreblankline", 1, 1},
            {TT::Whitespace, "\n", 1, 17},
            {TT::Text, "a", 2, 1},
            {TT::Whitespace, "\n", 2, 2},
            {TT::Whitespace, "  \n", 3, 1},
            {TT::Text, "b", 4, 4},
            {TT::Eof, "", 4, 5}}},
      },
      Mode::Template);
}

TEST(LexerModes, DirectiveInASkippedBlockStillSwitches) {
  const std::string source = "{ @ignoreindent }\n  x";
  Buffer buffer(source.data(), source.size());
  Lexer lexer(buffer);
  EXPECT_FALSE(lexer.skipBraceBlock());
  EXPECT_TRUE(lexer.ignoreIndent());
  EXPECT_EQ(toTok(lexer.getToken()), (Tok{TT::Whitespace, "", 2, 1}));
}

// Sources that straddle the first chunk boundary, read from memory and from a
// file: a token, a reference and a CR LF pair split at offset 4096.
class LexerChunkTest : public ::testing::Test {
 protected:
  // Runs after a failed check too, so the file is not left behind. If no file was made the path is
  // empty and remove fails, which is ignored.
  void TearDown() override { std::remove(path_.c_str()); }

  // Returns the tokens of the memory form for the caller to check against its own list. The file
  // form is compared with them here, so one list covers both.
  std::vector<Tok> lexBoth(const std::string& source) {
    const std::vector<Tok> fromMemory = lexText(source, Mode::Template);
    // One file per test and process: the tests of this fixture run in
    // parallel as separate processes, and must not read each other's file.
    path_ = ::testing::TempDir() + "lexer_chunk_test_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + std::to_string(getpid()) +
            ".kiv";
    // The stream is a temporary, destroyed at the end of this statement, so the file is written
    // out and closed before the Buffer below is made. Binary mode keeps CR LF pairs as they are.
    std::ofstream(path_, std::ios::binary).write(source.data(), static_cast<std::streamsize>(source.size()));
    Buffer buffer(path_.c_str());
    Lexer lexer(buffer);
    EXPECT_EQ(lexAll(lexer, Mode::Template), fromMemory) << "file and memory forms differ";
    return fromMemory;
  }

  std::string path_;
};

TEST_F(LexerChunkTest, ReferenceAcrossTheBoundary) {
  std::string source;
  std::vector<Tok> expected;
  for (int line = 1; source.size() + 3 <= 4092; ++line) {
    source += "ab\n";
    expected.push_back({TT::Text, "ab", line, 1});
    expected.push_back({TT::Whitespace, "\n", line, 3});
  }
  ASSERT_EQ(source.size(), 4092u);
  source += "c${name}d";  // the reference covers offsets 4093 to 4099
  expected.push_back({TT::Text, "c", 1365, 1});
  expected.push_back({TT::Id, "${name}", 1365, 2});
  expected.push_back({TT::Text, "d", 1365, 9});
  expected.push_back({TT::Eof, "", 1365, 10});
  EXPECT_EQ(lexBoth(source), expected);
}

TEST_F(LexerChunkTest, CrLfSplitByTheBoundary) {
  const std::string source = std::string(4095, 'a') + "\r\nb";
  EXPECT_EQ(lexBoth(source), (std::vector<Tok>{{TT::Text, std::string(4095, 'a'), 1, 1},
                                               {TT::Whitespace, "\r\n", 1, 4096},
                                               {TT::Text, "b", 2, 1},
                                               {TT::Eof, "", 2, 2}}));
}

// The text fills offsets 0 to 4095, so the byte that ends it, the dollar at 4096, is already in
// the next chunk. The text must still come out as one token, with no empty token before the
// reference.
TEST_F(LexerChunkTest, TextEndingExactlyAtTheBoundary) {
  const std::string source = std::string(4096, 'a') + "${x}";
  EXPECT_EQ(lexBoth(source), (std::vector<Tok>{{TT::Text, std::string(4096, 'a'), 1, 1},
                                               {TT::Id, "${x}", 1, 4097},
                                               {TT::Eof, "", 1, 4101}}));
}

// The lexer is built straight into the caller's variable, with no copy or move. It reads from the
// caller's buffer, which must therefore outlive it.
Lexer lexerOver(Buffer& buffer) {
  return Lexer(buffer);
}

// Eof is not final: after the one given for a leading zero byte, reading goes on at column 2. At
// the true end it repeats with the same position, so asking again does no harm, but the token type
// alone does not tell the two apart.
TEST(LexerReading, ByteZeroGivesEofAndReadingGoesOnAfterIt) {
  const std::string source = "\0b"s;
  Buffer buffer(source.data(), source.size());
  Lexer lexer = lexerOver(buffer);
  EXPECT_EQ(toTok(lexer.getToken()), (Tok{TT::Eof, "", 1, 1}));
  EXPECT_EQ(toTok(lexer.getToken()), (Tok{TT::Text, "b", 1, 2}));
  EXPECT_EQ(toTok(lexer.getToken()), (Tok{TT::Eof, "", 1, 3}));
  EXPECT_EQ(toTok(lexer.getToken()), (Tok{TT::Eof, "", 1, 3}));
}

TEST(LexerReading, UngetTokenMovesBackOverItsText) {
  const std::string source = "abc(def";
  Buffer buffer(source.data(), source.size());
  Lexer lexer(buffer);
  EXPECT_EQ(toTok(lexer.getArgToken()), (Tok{TT::Id, "abc", 1, 1}));
  Token paren = lexer.getArgToken();
  // Going back is by the length of the token's text: one byte here, so the column returns from 5
  // to 4 and the same token is read again.
  lexer.ungetToken(paren);
  EXPECT_EQ(lexer.column(), 4);
  EXPECT_EQ(toTok(lexer.getArgToken()), (Tok{TT::OpenParen, "(", 1, 4}));
  Token name = lexer.getArgToken();
  EXPECT_EQ(toTok(name), (Tok{TT::Id, "def", 1, 5}));
  // At the end of input the seek back still works.
  lexer.ungetToken(name);
  EXPECT_EQ(toTok(lexer.getArgToken()), (Tok{TT::Id, "def", 1, 5}));
}

// Mode directives are skipped like comments but still take effect. The name x comes back as an Id,
// so the tokens are read in argument mode; in template mode it would be Text. The blank before the
// backslash is skipped while the join itself is returned, so callers have to deal with JoinLine.
TEST(LexerReading, SignificantTokenSkipsBlanksAndCommentsButNotJoins) {
  const std::string source = "  @# c\n  @ignoreindent x \\\ny";
  Buffer buffer(source.data(), source.size());
  Lexer lexer(buffer);
  EXPECT_EQ(toTok(lexer.getSignificantToken()), (Tok{TT::Id, "x", 2, 17}));
  EXPECT_TRUE(lexer.ignoreIndent());
  EXPECT_EQ(toTok(lexer.getSignificantToken()), (Tok{TT::JoinLine, "\n", 2, 19}));
  EXPECT_EQ(toTok(lexer.getSignificantToken()), (Tok{TT::Id, "y", 3, 1}));
}

struct BlockCase {
  const char* title;
  std::string source;
  std::string prefix;  // template tokens read before the block
  // The value the call returns: true means that no complete block was found.
  bool failed;
  std::string text;
  // Counted from the start of the whole source, not of the block: after a prefix of one line it is
  // 2.
  int32_t line;
  Tok after;  // the next template token once the block has been read
};

// The block's text is put together from tokens, not copied from the source. Hence "c @# }" comes
// back as "c@# }", the blank before the comment having gone in the lexer, and blanks before the
// opening brace are left out. When something other than a brace comes first, the text is not
// touched but the line is still set. When the closing brace is missing, the text holds what was
// read up to the end.
TEST(LexerBlocks, ReadBraceBlock) {
  const BlockCase cases[] = {
      {"escapes and joins get their backslash back",
       "  {a ${x} \\@ b\\\n}rest",
       "",
       false,
       "{a ${x} \\@ b\\\n}",
       1,
       {TT::Text, "rest", 2, 2}},
      {"brace trailers, and the line of the brace, where the text starts",
       "{\n  body\n}\nafter",
       "",
       false,
       "{\n  body\n}\n",
       1,
       {TT::Text, "after", 4, 1}},
      {"nested braces, and a brace in a comment does not count",
       "{a{b}c @# }\n}d",
       "",
       false,
       "{a{b}c@# }\n}",
       1,
       {TT::Text, "d", 2, 2}},
      {"indentation emptied by the mode is missing",
       "@ignoreindent\n{\n  body @<\n}",
       "@ignoreindent\n",
       false,
       "{\nbody\n}",
       2,
       {TT::Eof, "", 4, 2}},
      {"no opening brace: back to just after the first token",
       "\n\nx{}",
       "",
       true,
       "unchanged",
       2,
       {TT::Whitespace, "\n", 2, 2}},
      {"no closing brace", "{ a", "", true, "{ a", 1, {TT::Eof, "", 1, 4}},
  };
  for (const BlockCase& c : cases) {
    SCOPED_TRACE(c.title);
    Buffer buffer(c.source.data(), c.source.size());
    Lexer lexer(buffer);
    while (lexer.offset() < c.prefix.size()) lexer.getToken();
    // Starting values that no successful read gives: "unchanged" coming back shows that the text
    // was not touched, and -1 would show that the line was not set.
    std::string text = "unchanged";
    int32_t line = -1;
    EXPECT_EQ(lexer.readBraceBlock(text, line), c.failed);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(line, c.line);
    EXPECT_EQ(toTok(lexer.getToken()), c.after);
  }
}

// Braces are counted on template tokens, where quotes have no meaning: in {"{"}} the quoted brace
// opens a second level and needs its own closing one. An escaped brace is an Escape token and one
// in a comment belongs to the comment, so neither counts. Without an opening brace the lexer ends
// up just after the first token; without a closing one it stands at the end.
TEST(LexerBlocks, SkipBraceBlock) {
  struct SkipCase {
    const char* title;
    std::string source;
    bool failed;
    Tok after;
  };
  const SkipCase cases[] = {
      {"nested", "{ a { b } c }x", false, {TT::Text, "x", 1, 14}},
      {"escaped brace does not count", "{\\{}x", false, {TT::Text, "x", 1, 5}},
      {"brace in a comment does not count", "{ @# {\n}x", false, {TT::Text, "x", 2, 2}},
      {"brace inside quotes counts", "{\"{\"}}x", false, {TT::Text, "x", 1, 7}},
      {"leading whitespace", " \n {a}x", false, {TT::Text, "x", 2, 7}},
      {"no opening brace", "abc {x}", true, {TT::Whitespace, " ", 1, 4}},
      {"no opening brace after line ends", "\n\nx", true, {TT::Whitespace, "\n", 2, 2}},
      {"no closing brace", "{ a {", true, {TT::Eof, "", 1, 6}},
  };
  for (const SkipCase& c : cases) {
    SCOPED_TRACE(c.title);
    Buffer buffer(c.source.data(), c.source.size());
    Lexer lexer(buffer);
    EXPECT_EQ(lexer.skipBraceBlock(), c.failed);
    EXPECT_EQ(toTok(lexer.getToken()), c.after);
  }
}

// Runs `work` on a thread whose stack is 1 MB.
void runOnSmallStack(const std::function<void()>& work) {
  pthread_attr_t attributes;
  // A failed ASSERT returns from this function alone; the calling test goes on and then fails
  // because its results are still empty.
  ASSERT_EQ(pthread_attr_init(&attributes), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, 1 << 20), 0);
  pthread_t thread;
  auto body = [](void* argument) -> void* {
    (*static_cast<const std::function<void()>*>(argument))();
    return nullptr;
  };
  // Passes the address of the caller's object, which stays valid because the join below waits for
  // the thread. The const_cast is needed for the void pointer; body adds the const again before
  // calling.
  ASSERT_EQ(pthread_create(&thread, &attributes, body, const_cast<std::function<void()>*>(&work)), 0);
  // The work may write to the caller's locals, so they must not be read before this returns.
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

std::string repeat(const std::string& part, int times) {
  std::string result;
  // times must not be negative: the cast would turn it into a huge count and the reservation would
  // fail.
  result.reserve(part.size() * static_cast<std::size_t>(times));
  for (int i = 0; i < times; ++i) result += part;
  return result;
}

// A 1 MB stack leaves about 10 bytes for each of the 100000 levels, less than a call frame takes,
// so a lexer that called itself once per level would crash here. Nesting has to be tracked outside
// the call stack. The shapes tried are nested indexes, nested references, and indexes left open,
// which must end as one Error over the whole source.
TEST(LexerLimits, DeeplyNestedNamesDoNotExhaustTheStack) {
  const int depth = 100000;
  const std::string indexes = "${" + repeat("a[", depth) + "0" + repeat("]", depth) + "}";
  const std::string references = "${" + repeat("a${", depth) + "b" + repeat("}", depth) + "}";
  const std::string unclosed = "${" + repeat("a[", depth);
  std::vector<Tok> results[3];
  runOnSmallStack([&] {
    results[0] = lexText(indexes + " x", Mode::Template);
    results[1] = lexText(references, Mode::Template);
    results[2] = lexText(unclosed, Mode::Template);
  });
  // The first reference is 2 + 200000 + 1 + 100000 + 1 = 300004 bytes long, so the blank after it
  // is at column 300005.
  const auto end = static_cast<int32_t>(indexes.size());
  EXPECT_EQ(results[0], (std::vector<Tok>{{TT::Id, indexes, 1, 1},
                                          {TT::Whitespace, " ", 1, end + 1},
                                          {TT::Text, "x", 1, end + 2},
                                          {TT::Eof, "", 1, end + 3}}));
  EXPECT_EQ(results[1], (std::vector<Tok>{{TT::Id, references, 1, 1},
                                          {TT::Eof, "", 1, static_cast<int32_t>(references.size()) + 1}}));
  EXPECT_EQ(results[2], (std::vector<Tok>{{TT::Error, unclosed, 1, 1},
                                          {TT::Eof, "", 1, static_cast<int32_t>(unclosed.size()) + 1}}));
}

}  // namespace
