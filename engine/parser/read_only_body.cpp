// A macro's arguments that share a variable's value are copied, so that the
// body cannot change the variable through its parameter. A body that can
// change no variable at all cannot tell a shared value from a copy, and its
// call may skip the copies.
//
// The test reads the body's text as bytes, and errs on the side of "may
// write": every '@' must begin a comment ("@#"), a whitespace control ("@<",
// "@>"), a literal '@', a keyword that only reads, or a call of a function
// (functions only read their arguments, and a call looks for a function
// before a macro); every '$' must begin a plain reference "${name}"; and no
// '[' may appear (an index is evaluated, and could call anything). Text,
// comments and quotes are not told apart from code: a body that merely
// mentions "@set" in its text loses nothing but the shortcut.
#include "engine/parser/read_only_body.h"

#include <string>

namespace KIV {

namespace {

bool isNameStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '.';
}

bool isNameChar(char c) {
  return isNameStart(c) || (c >= '0' && c <= '9');
}

// The keywords that read and never write: branches and the keyword
// built-ins.
bool isReadingKeyword(std::string_view name) {
  static const std::string_view kReading[] = {"if",      "elsif",   "else",    "empty",    "size",
                                             "compare", "comp",    "strcmp",  "isarray",  "ishash",
                                             "isscalar", "rand"};
  for (std::string_view keyword : kReading) {
    if (keyword == name) return true;
  }
  return false;
}

// Any other keyword, read as the lexer reads them; these are never calls.
bool isKeyword(std::string_view name) {
  static const std::string_view kOthers[] = {
      "foreach", "include", "includetext", "keys", "last", "macro", "next", "pop", "push", "set", "setif",
      "unset", "while"};
  for (std::string_view keyword : kOthers) {
    if (keyword == name) return true;
  }
  return false;
}

}  // namespace

bool bodyOnlyReads(std::string_view body, const FunctionTable& functions) {
  for (std::size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (c == '[') return false;
    if (c == '$') {
      // "${" name "}" with nothing but name bytes inside.
      std::size_t end = i + 1;
      if (end == body.size() || body[end] != '{') return false;
      ++end;
      while (end < body.size() && isNameChar(body[end])) ++end;
      if (end == body.size() || body[end] != '}' || end == i + 2) return false;
      i = end;
      continue;
    }
    if (c != '@' || i + 1 == body.size() || !isNameStart(body[i + 1])) continue;
    std::size_t end = i + 1;
    while (end < body.size() && isNameChar(body[end])) ++end;
    const std::string_view name = body.substr(i + 1, end - i - 1);
    if (!isReadingKeyword(name) && (isKeyword(name) || functions.find(name) == nullptr)) return false;
    i = end - 1;
  }
  return true;
}

}  // namespace KIV
