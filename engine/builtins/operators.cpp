// The operators of expressions, by level: which tokens they are. Shared by
// the expression reader and the compiler of kept expressions, so that both
// tell operators alike.
#include "engine/builtins/operators.h"

namespace KIV {

bool isLogicalOperator(const Token& token) {
  return token.type == TokenType::Operator &&
         (token.text == "&&" || token.text == "||" || token.text == "^^");
}

bool isComparisonOperator(const Token& token) {
  return token.type == TokenType::RelOp;
}

bool startsWithOneOf(const Token& token, const char* firstCharacters) {
  return token.type == TokenType::Operator && !token.text.empty() &&
         std::string(firstCharacters).find(token.text[0]) != std::string::npos;
}

bool isAdditiveOperator(const Token& token) {
  return startsWithOneOf(token, "+-");
}
bool isMultiplicativeOperator(const Token& token) {
  return startsWithOneOf(token, "*/%");
}

}  // namespace KIV
