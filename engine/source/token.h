// Tokens: the unit the lexer hands to the interpreter.
//
// A token carries its kind, its exact text and the position (line, column)
// where it began. The numeric codes of TokenType are fixed: messages print the
// diagnostic name of a kind, and tokens travel through the expression
// evaluator inside value objects, so codes and names are kept side by side in
// token.cpp.
#pragma once

#include <cstdint>
#include <string>

namespace KIV {

enum class TokenType : int32_t {
  Error = 0,
  Eof = 1,
  Id = 2,
  UserMacro = 3,
  Integer = 4,
  String = 6,
  Text = 7,
  Comment = 8,
  Whitespace = 9,
  JoinLine = 10,
  Escape = 11,
  OpenBrace = 12,
  CloseBrace = 13,
  OpenParen = 14,
  CloseParen = 15,
  Comma = 16,
  Quote = 17,
  Operator = 19,
  RelOp = 20,
  Include = 21,
  IncludeText = 22,
  Set = 23,
  SetIf = 24,
  Push = 25,
  Pop = 26,
  Unset = 27,
  Keys = 28,
  Macro = 29,
  Foreach = 30,
  While = 31,
  Next = 32,
  Last = 33,
  If = 34,
  Else = 35,
  ElsIf = 36,
  Compare = 37,
  Empty = 38,
  Size = 39,
  Rand = 40,
  IsScalar = 41,
  IsArray = 42,
  IsHash = 43,
};

// The keywords of the built-ins the lexer knows (@compare, @empty, @size,
// @rand, @isscalar, @isarray, @ishash).
inline bool isKeywordBuiltin(TokenType type) {
  return type >= TokenType::Compare && type <= TokenType::IsHash;
}

struct Token {
  TokenType type = TokenType::Error;
  std::string text;
  int32_t column = 0;
  int32_t line = 0;
};

// The name that messages print between angle brackets; "undefined" for codes
// without a name of their own.
const char* tokenTypeName(TokenType type);

}  // namespace KIV
