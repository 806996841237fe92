#include "engine/source/lexer.h"

#include <string_view>

#include "engine/source/char_classes.h"

namespace KIV {

using chars::Blank;
using chars::Digit;
using chars::is;
using chars::isLineEnd;
using chars::NameChar;
using chars::NameStart;
using chars::Space;
using chars::TemplateSpecial;

namespace {

enum class ModeChange : uint8_t {
  None,
  SetIgnoreIndent,
  ClearIgnoreIndent,
  SetIgnoreBlankLine,
  ClearIgnoreBlankLine
};

struct Keyword {
  std::string_view name;
  TokenType type;
  ModeChange mode;
};

// The names that may follow '@' with a meaning of their own; any other name is
// a macro or function call. The mode directives read as comments.
constexpr Keyword kKeywords[] = {
    {"compare", TokenType::Compare, ModeChange::None},
    {"comp", TokenType::Compare, ModeChange::None},
    {"strcmp", TokenType::Compare, ModeChange::None},
    {"else", TokenType::Else, ModeChange::None},
    {"elsif", TokenType::ElsIf, ModeChange::None},
    {"empty", TokenType::Empty, ModeChange::None},
    {"foreach", TokenType::Foreach, ModeChange::None},
    {"if", TokenType::If, ModeChange::None},
    {"include", TokenType::Include, ModeChange::None},
    {"includetext", TokenType::IncludeText, ModeChange::None},
    {"isarray", TokenType::IsArray, ModeChange::None},
    {"ishash", TokenType::IsHash, ModeChange::None},
    {"isscalar", TokenType::IsScalar, ModeChange::None},
    {"keys", TokenType::Keys, ModeChange::None},
    {"last", TokenType::Last, ModeChange::None},
    {"macro", TokenType::Macro, ModeChange::None},
    {"next", TokenType::Next, ModeChange::None},
    {"pop", TokenType::Pop, ModeChange::None},
    {"push", TokenType::Push, ModeChange::None},
    {"rand", TokenType::Rand, ModeChange::None},
    {"set", TokenType::Set, ModeChange::None},
    {"setif", TokenType::SetIf, ModeChange::None},
    {"size", TokenType::Size, ModeChange::None},
    {"unset", TokenType::Unset, ModeChange::None},
    {"while", TokenType::While, ModeChange::None},
    {"ignoreindent", TokenType::Comment, ModeChange::SetIgnoreIndent},
    {"kiv_ignoreindent", TokenType::Comment, ModeChange::SetIgnoreIndent},
    {"noignoreindent", TokenType::Comment, ModeChange::ClearIgnoreIndent},
    {"kiv_noignoreindent", TokenType::Comment, ModeChange::ClearIgnoreIndent},
    {"ignoreblankline", TokenType::Comment, ModeChange::SetIgnoreBlankLine},
    {"kiv_ignoreblankline", TokenType::Comment, ModeChange::SetIgnoreBlankLine},
    {"noignoreblankline", TokenType::Comment, ModeChange::ClearIgnoreBlankLine},
    {"kiv_noignoreblankline", TokenType::Comment, ModeChange::ClearIgnoreBlankLine},
};

const Keyword* findKeyword(std::string_view name) {
  for (const Keyword& keyword : kKeywords) {
    if (keyword.name == name) return &keyword;
  }
  return nullptr;
}

}  // namespace

Lexer::Lexer(Buffer& buffer) : buffer_(&buffer) {}

Token Lexer::startToken() const {
  Token token;
  token.line = line_;
  token.column = column_;
  return token;
}

// The one place that takes a line end: LF, CR, or CR LF counted as one. It
// appends the line end to `text` and counts the line; whether the column
// restarts is the caller's rule. Returns true when the byte after a CR was a
// 0, which is consumed and so ends the token being read.
bool Lexer::takeLineEnd(int c, std::string& text) {
  text += static_cast<char>(c);
  line_ = wrapAdd(line_, 1);
  if (c == '\r') {
    const int next = read();
    if (next == '\n') {
      text += '\n';
    } else if (next == 0) {
      return true;
    } else {
      pushBack(next);
    }
  }
  return false;
}

// Called after a '#' that is the first byte of the source. A "#!" line is
// consumed through its LF and reads as an empty comment. Otherwise the '#' is
// an ordinary byte; if a byte 0 follows, it ends the token at the '#', which
// is left as an Error with text "#". Returns true when `token` is complete.
bool Lexer::readFirstLine(Token& token) {
  const int next = read();
  if (next == 0) {
    token.text = "#";
    return true;
  }
  if (next != '!') {
    pushBack(next);
    return false;
  }
  token.type = TokenType::Comment;
  for (;;) {
    const int c = read();
    if (c <= 0) return true;
    if (c == '\n') {
      std::string lineEnd;
      takeLineEnd(c, lineEnd);
      restartColumn();
      return true;
    }
  }
}

Token Lexer::getToken() {
  return readToken(false);
}

Token Lexer::getArgToken() {
  return readToken(true);
}

Token Lexer::readToken(bool argumentMode) {
  Token token = argumentMode ? lexArgToken() : lexTemplateToken();
  if (reach_ != nullptr && buffer_->offset() > *reach_) *reach_ = buffer_->offset();
  return token;
}

ReaderMove Lexer::moveSince(const Mark& start) const {
  ReaderMove move;
  move.endOffset = buffer_->offset();
  move.lineStep = static_cast<uint32_t>(line_) - static_cast<uint32_t>(start.line);
  move.columnRestarted = columnRestarts_ != start.columnRestarts;
  move.column = move.columnRestarted
                    ? column_
                    : static_cast<int32_t>(static_cast<uint32_t>(column_) - static_cast<uint32_t>(start.column));
  move.ignoreIndent = ignoreIndent_;
  move.ignoreBlankLine = ignoreBlankLine_;
  return move;
}

Token Lexer::lexTemplateToken() {
  Token token = startToken();
  const bool atSourceStart = line_ == 1 && column_ == 1;
  const int c = read();
  if (c <= 0) {
    token.type = TokenType::Eof;
  } else if (c == '#' && atSourceStart && readFirstLine(token)) {
    if (token.type == TokenType::Error) token.type = TokenType::Text;  // a '#' cut off by a byte 0
  } else if (is(c, TemplateSpecial)) {
    readArgument(c, token);
  } else {
    readText(c, token);
  }
  return token;
}

Token Lexer::lexArgToken() {
  Token token = startToken();
  const bool atSourceStart = line_ == 1 && column_ == 1;
  const int c = read();
  if (c <= 0) {
    token.type = TokenType::Eof;
  } else if (c == '#' && atSourceStart && readFirstLine(token)) {
    // Done: the "#!" comment, or an Error '#' cut off by a byte 0.
  } else {
    readArgument(c, token);
  }
  return token;
}

// Literal text runs up to the next special byte, the end of input or a byte 0.
void Lexer::readText(int c, Token& token) {
  token.type = TokenType::Text;
  std::string& text = token.text;
  text.push_back(static_cast<char>(c));
  // Whole runs of plain bytes are taken at once, as read() would take them
  // one by one; the byte that ends the run is then read as usual.
  for (;;) {
    const std::string_view held = buffer_->held();
    std::size_t run = 0;
    while (run < held.size() && held[run] != 0 && !is(static_cast<unsigned char>(held[run]), TemplateSpecial))
      ++run;
    if (run > 0) {
      text.append(held.data(), run);
      column_ = wrapAdd(column_, static_cast<uint32_t>(run));
      buffer_->skip(static_cast<uint32_t>(run));
      if (run < held.size()) break;
      continue;
    }
    break;
  }
  for (;;) {
    c = read();
    if (c <= 0) return;
    if (is(c, TemplateSpecial)) {
      unread();
      return;
    }
    text.push_back(static_cast<char>(c));
  }
}

// Dispatches on the first byte `c` of a token in argument mode (template mode
// comes here for its special bytes).
void Lexer::readArgument(int c, Token& token) {
  std::string& text = token.text;
  switch (c) {
    case ' ':
    case '\t':
      return readWhitespaceRun(c, token);
    case '\n':
    case '\r':
      return readNewline(c, token);
    case '"':
    case '\'':
      return readString(c, token);
    case '$':
      return readReference(token);
    case '@':
      return readDirective(token);
    case '\\':
      return readEscape(token);
    case '{':
    case '}':
      return readBrace(c, token);
    case '(':
      token.type = TokenType::OpenParen;
      break;
    case ')':
      token.type = TokenType::CloseParen;
      break;
    case ',':
      token.type = TokenType::Comma;
      break;
    case '%':
    case '*':
    case '+':
    case '-':
    case '/':
      token.type = TokenType::Operator;
      break;
    case '!': {
      const int next = read();
      if (next == '=') {
        text = "!=";
        token.type = TokenType::RelOp;
        return;
      }
      pushBack(next);
      token.type = TokenType::Operator;
      break;
    }
    case '&':
    case '^':
    case '|': {
      // Only the doubled forms are operators; a single one is an Error.
      const int next = read();
      if (next == c) {
        text.push_back(static_cast<char>(c));
        token.type = TokenType::Operator;
      } else {
        pushBack(next);
      }
      break;
    }
    case '<':
    case '=':
    case '>': {
      token.type = TokenType::RelOp;
      text.push_back(static_cast<char>(c));
      const int next = read();
      if (next == '=') {
        text.push_back('=');
      } else {
        pushBack(next);
      }
      return;
    }
    default:
      if (is(c, Digit)) {
        token.type = TokenType::Integer;
        text.push_back(static_cast<char>(c));
        int next;
        while (is(next = read(), Digit)) text.push_back(static_cast<char>(next));
        pushBack(next);
        return;
      }
      if (is(c, NameStart)) return readBareName(c, token);
      break;  // an Error: no token begins with this byte
  }
  text.push_back(static_cast<char>(c));
}

// A run that begins with a blank takes every following space byte, line ends
// included: a blank line, or the indentation after a line end, belongs to the
// run. It then looks at the '@' that may end it: "@#" replaces the run with
// the comment, and "@<" swallows it.
void Lexer::readWhitespaceRun(int c, Token& token) {
  token.type = TokenType::Whitespace;
  std::string& text = token.text;
  text.push_back(static_cast<char>(c));
  bool cut = false;
  for (;;) {
    c = read();
    if (isLineEnd(c)) {
      cut = takeLineEnd(c, text);
      if (cut) break;
    } else if (is(c, Space)) {
      text.push_back(static_cast<char>(c));
    } else {
      break;
    }
  }
  if (ignoreIndent_ && token.column == 1) text.clear();
  if (cut || c <= 0) return;
  if (c != '@') {
    unread();
    return;
  }
  const int next = read();
  if (next == '#') {
    unread();
    unread();
    token = getArgToken();
    return;
  }
  if (next == '<') {
    text.clear();
    return;
  }
  // The '@' is read again next, so the byte after it goes back too, even a 0:
  // the buffer steps back by position, and the bytes must come again in order.
  if (next != NoChar) unread();
  unread();
}

void Lexer::readNewline(int c, Token& token) {
  token.type = TokenType::Whitespace;
  takeLineEnd(c, token.text);
  restartColumn();
  // A line end in column 1 ends a line without characters.
  if (ignoreBlankLine_ && token.column == 1) token.text.clear();
}

// A backslash at the very end of the input (or before a byte 0) has nothing to
// escape: it gives an Escape with empty text, so nothing reaches the output,
// rather than an Escape holding the byte 0.
void Lexer::readEscape(Token& token) {
  const int c = read();
  if (isLineEnd(c)) {
    token.type = TokenType::JoinLine;
    takeLineEnd(c, token.text);
    restartColumn();
    return;
  }
  token.type = TokenType::Escape;
  if (c > 0) token.text.push_back(static_cast<char>(c));
}

// A brace keeps the blanks after it, and the line end or trailing "@#"
// comment that ends its line: brace tokens are never output, so such a line
// vanishes with them.
void Lexer::readBrace(int c, Token& token) {
  token.type = c == '{' ? TokenType::OpenBrace : TokenType::CloseBrace;
  std::string& text = token.text;
  text.push_back(static_cast<char>(c));
  int next;
  while (is(next = read(), Blank)) text.push_back(static_cast<char>(next));
  if (isLineEnd(next)) {
    takeLineEnd(next, text);
    restartColumn();
    return;
  }
  if (next != '@') {
    pushBack(next);
    return;
  }
  const int afterAt = read();
  if (afterAt != '#') {
    // As after a whitespace run: both bytes go back, in order.
    if (afterAt != NoChar) unread();
    unread();
    return;
  }
  text += "@#";
  const int stop = readCommentBody(text);
  if (isLineEnd(stop)) {
    takeLineEnd(stop, text);
    restartColumn();
  }
}

// After '@': a keyword, mode directive or macro name; "@#" comment; "@<" and
// "@>" whitespace controls; otherwise a literal '@'.
void Lexer::readDirective(Token& token) {
  std::string& text = token.text;
  const int c = read();
  if (is(c, NameStart)) {
    text.push_back('@');
    text.push_back(static_cast<char>(c));
    int next;
    while (is(next = read(), NameChar)) text.push_back(static_cast<char>(next));
    pushBack(next);
    token.type = keywordType(text);
    return;
  }
  switch (c) {
    case '#':
      text = "@#";
      return readComment(token);
    case '<':
      token.type = TokenType::Whitespace;
      return;
    case '>':
      token.type = TokenType::Whitespace;
      return skipSpaceAfterDirective();
    default:
      pushBack(c);
      token.type = TokenType::Text;
      text.push_back('@');
      return;
  }
}

// A comment runs to the end of its line. One that began in column 1 takes its
// line end so the whole line vanishes; elsewhere the line end is left to be
// output.
void Lexer::readComment(Token& token) {
  token.type = TokenType::Comment;
  const int stop = readCommentBody(token.text);
  if (isLineEnd(stop)) {
    if (token.column == 1) {
      takeLineEnd(stop, token.text);
      restartColumn();
    } else {
      unread();
    }
  }
}

// Appends the bytes of a comment after "@#" and returns what stopped it: a
// line end (read, not yet taken), NoChar or a byte 0 (consumed), or a
// backslash, which is left unread together with the line end after it so that
// the two come next as a line join.
int Lexer::readCommentBody(std::string& text) {
  for (;;) {
    const int c = read();
    if (c <= 0 || isLineEnd(c)) return c;
    if (c == '\\') {
      const int next = read();
      if (isLineEnd(next)) {
        unread();
        unread();
        return c;
      }
      text += '\\';
      if (next <= 0) return next;
      unread();  // the byte after the backslash is an ordinary comment byte
      continue;
    }
    text += static_cast<char>(c);
  }
}

// "@>" removes all white space after it. Its line ends count lines but, not
// being output, do not restart the column.
void Lexer::skipSpaceAfterDirective() {
  std::string skipped;
  for (;;) {
    const int c = read();
    if (isLineEnd(c)) {
      if (takeLineEnd(c, skipped)) return;
    } else if (!is(c, Space)) {
      pushBack(c);
      return;
    }
  }
}

TokenType Lexer::keywordOf(std::string_view name) {
  const Keyword* keyword = findKeyword(name);
  return keyword != nullptr ? keyword->type : TokenType::UserMacro;
}

// `directive` is the token text, '@' included. The mode directives take effect
// here, when they are read, whatever the reader then does with the token.
TokenType Lexer::keywordType(const std::string& directive) {
  const Keyword* keyword = findKeyword(std::string_view(directive).substr(1));
  if (keyword == nullptr) return TokenType::UserMacro;
  switch (keyword->mode) {
    case ModeChange::None:
      break;
    case ModeChange::SetIgnoreIndent:
      ignoreIndent_ = true;
      break;
    case ModeChange::ClearIgnoreIndent:
      ignoreIndent_ = false;
      break;
    case ModeChange::SetIgnoreBlankLine:
      ignoreBlankLine_ = true;
      break;
    case ModeChange::ClearIgnoreBlankLine:
      ignoreBlankLine_ = false;
      break;
  }
  return keyword->type;
}

}  // namespace KIV
