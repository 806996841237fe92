// Names, variable references and quoted strings: the tokens whose text can
// nest or carry escapes.
#include "engine/source/char_classes.h"
#include "engine/source/lexer.h"

namespace KIV {

using chars::is;
using chars::isLineEnd;
using chars::NameChar;
using chars::NameStart;

// reference := "$" "{" name "}"     (a '$' without '{' is the text "$")
// On a bad name, the byte read in place of the '}' stays consumed.
void Lexer::readReference(Token& token) {
  std::string& text = token.text;
  text.push_back('$');
  const int c = read();
  if (c != '{') {
    pushBack(c);
    token.type = TokenType::Text;
    return;
  }
  text.push_back('{');
  bool cut = false;
  const bool malformed = readName(text, cut);
  if (cut) return;  // a byte 0 ended it before its '}'
  const int close = read();
  if (!malformed && close == '}') {
    text.push_back('}');
    token.type = TokenType::Id;
  }
}

// A bare name in argument mode; `c` is its first byte.
void Lexer::readBareName(int c, Token& token) {
  token.text.push_back(static_cast<char>(c));
  bool cut = false;
  token.type = readName(token.text, cut) ? TokenType::Error : TokenType::Id;
}

// name  := { namechar | "$" "{" name "}" | "[" index "]" }
// index := { namestart name | "$" "{" name "}" | any byte but "]" }
//
// Appends the rest of a name to `text`, which holds what came before it.
// Names nest through indexes and references without bound, so they are
// followed with an explicit stack of frames instead of recursion: a template
// cannot exhaust the call stack however deep its brackets go.
//
// Returns true when the name is malformed: a '$' not followed by '{', a
// reference without its '}', an index cut by the end of input. `cut` tells
// that a byte 0 was met; it is consumed and ends the token.
bool Lexer::readName(std::string& text, bool& cut) {
  cut = false;
  nameFrames_.clear();
  nameFrames_.push_back(NameFrame::Name);
  for (;;) {
    const int c = read();
    if (nameFrames_.back() == NameFrame::Index) {
      if (c == ']') {
        text += ']';
        nameFrames_.pop_back();  // back in the name that opened the index
        continue;
      }
      if (c <= 0) {
        cut = c == 0;
        return true;
      }
      text.push_back(static_cast<char>(c));
      if (c == '$') {
        if (openReference(text, cut)) return true;
        nameFrames_.push_back(NameFrame::Reference);
        nameFrames_.push_back(NameFrame::Name);
      } else if (is(c, NameStart)) {
        nameFrames_.push_back(NameFrame::Name);
      }
      continue;
    }

    // In a name.
    if (is(c, NameChar)) {
      text.push_back(static_cast<char>(c));
    } else if (c == '$') {
      text += '$';
      if (openReference(text, cut)) return true;
      nameFrames_.push_back(NameFrame::Reference);
      nameFrames_.push_back(NameFrame::Name);
    } else if (c == '[') {
      text += '[';
      nameFrames_.push_back(NameFrame::Index);
    } else if (nameFrames_.size() == 1) {
      // The outermost name ends at any other byte.
      pushBack(c);
      cut = c == 0;
      return false;
    } else if (c <= 0) {
      // A nested name cut short: its enclosing ']' or '}' is missing.
      cut = c == 0;
      return true;
    } else {
      unread();
      nameFrames_.pop_back();
      if (nameFrames_.back() == NameFrame::Reference) {
        const int close = read();
        if (close != '}') {
          cut = close == 0;
          return true;
        }
        text += '}';
        nameFrames_.pop_back();
      }
    }
  }
}

// After a '$' inside a name: a reference must follow. The byte that should
// have been its '{' is pushed back.
bool Lexer::openReference(std::string& text, bool& cut) {
  const int c = read();
  if (c == '{') {
    text += '{';
    return false;
  }
  pushBack(c);
  cut = c == 0;
  return true;
}

// string := quote { byte | "\" byte } quote      (the quotes are not kept)
// A raw line end is not allowed inside: it ends the token as an Error and is
// left to be read next. An escaped line end is kept and counted as a line.
void Lexer::readString(int quote, Token& token) {
  std::string& text = token.text;
  for (;;) {
    const int c = read();
    if (c <= 0) return;
    if (c == quote) {
      token.type = TokenType::String;
      return;
    }
    if (isLineEnd(c)) {
      unread();
      return;
    }
    if (c != '\\') {
      text.push_back(static_cast<char>(c));
      continue;
    }
    const int escaped = read();
    switch (escaped) {
      case 'a':
        text += '\a';
        break;
      case 'n':
        text += '\n';
        break;
      case 'r':
        text += '\r';
        break;
      case 't':
        text += '\t';
        break;
      case '\n':
      case '\r':
        if (takeLineEnd(escaped, text)) return;
        break;
      default:
        if (escaped <= 0) return;
        text += static_cast<char>(escaped);
        break;
    }
  }
}

}  // namespace KIV
