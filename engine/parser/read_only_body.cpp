// A macro's arguments that share a variable's value are copied, so that the
// body cannot change the variable through its parameter, nor the parameter
// through the variable. A body that can change no variable at all cannot
// tell a shared value from a copy, and its call may skip the copies; so may
// a body whose only changes are @set of a few plain names other than its
// parameters, for every argument that is not the value of one of those names
// (macros.cpp checks that at the call).
//
// The test reads the body's text as bytes, and errs on the side of "may
// write anything": every '@' must begin a comment ("@#"), a whitespace
// control ("@<", "@>"), a literal '@', a keyword that only reads (as the
// lexer tells keywords), a mode directive, a call of a function (functions
// only read their arguments, and a call looks for a function before a
// macro), or "@set(" right before a plain name ("count", nothing but
// letters, digits and '_') and its ',' or ')'; every '$' must begin a plain
// reference "${name}"; and no '[' may appear (an index is evaluated, and
// could call anything). Text, comments and quotes are not told apart from
// code: a body that merely mentions "@set" in its text loses nothing but the
// shortcut, or counts one more name as written.
#include "engine/parser/read_only_body.h"

#include <algorithm>

#include "engine/source/lexer.h"

namespace KIV {

namespace {

bool isNameStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '.';
}

bool isNameChar(char c) {
  return isNameStart(c) || (c >= '0' && c <= '9');
}

// Whether "@name" can write nothing: a branch, a keyword built-in, a mode
// directive (it reads as a comment), or a call that finds a function.
bool onlyReads(std::string_view name, const FunctionTable& functions) {
  const TokenType type = Lexer::keywordOf(name);
  switch (type) {
    case TokenType::UserMacro:
      return functions.find(name) != nullptr;
    case TokenType::If:
    case TokenType::ElsIf:
    case TokenType::Else:
    case TokenType::Comment:
      return true;
    default:
      return isKeywordBuiltin(type);
  }
}

bool isPlainNameStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool isPlainNameChar(char c) {
  return isPlainNameStart(c) || (c >= '0' && c <= '9');
}

// The plain name that "@set" writes when `at` stands right after it, on its
// "(": `at` is then moved to the ',' or ')' after the name. Empty when what
// follows is not "(", a plain name and its ',' or ')'.
std::string_view setTarget(std::string_view body, std::size_t& at) {
  const std::size_t open = at;
  if (open == body.size() || body[open] != '(') return {};
  std::size_t end = open + 1;
  if (end == body.size() || !isPlainNameStart(body[end])) return {};
  while (end < body.size() && isPlainNameChar(body[end])) ++end;
  if (end == body.size() || (body[end] != ',' && body[end] != ')')) return {};
  at = end;
  return body.substr(open + 1, end - open - 1);
}

}  // namespace

bool bodyWritesOnlyNames(std::string_view body, const FunctionTable& functions,
                         std::vector<std::string>& written) {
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
    if (Lexer::keywordOf(name) == TokenType::Set) {
      const std::string_view target = setTarget(body, end);
      if (target.empty()) return false;
      if (std::find(written.begin(), written.end(), target) == written.end()) written.emplace_back(target);
    } else if (!onlyReads(name, functions)) {
      return false;
    }
    i = end - 1;
  }
  return true;
}

}  // namespace KIV
