// The operators of expressions, by level: which tokens they are and what
// they compute. Shared by the expression reader and the evaluation of
// expressions kept from an earlier reading, so that both compute alike.
#include "engine/parser/operators.h"

namespace KIV {

namespace {

// Wrapping arithmetic is done on the unsigned representation: signed
// overflow would be undefined behaviour.
int64_t wrap(uint64_t value) {
  return static_cast<int64_t>(value);
}

// An operator's first character; operators are never empty, but a text's
// terminator is what an empty one would show.
char firstOf(std::string_view op) {
  return op.empty() ? '\0' : op[0];
}

}  // namespace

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

bool computeLogical(std::string_view op, int64_t a, int64_t b, int64_t& result) {
  bool left = a != 0, right = b != 0;
  result = op == "&&" ? (left && right) : op == "||" ? (left || right) : (left != right);
  return false;
}

bool computeComparison(std::string_view op, int64_t a, int64_t b, int64_t& result) {
  if (op == "==") {
    result = a == b;
  } else if (op == "!=") {
    result = a != b;
  } else if (op == "<") {
    result = a < b;
  } else if (op == ">") {
    result = a > b;
  } else if (op == "<=") {
    result = a <= b;
  } else if (op == ">=") {
    result = a >= b;
  } else {
    result = a;  // a lone "=" compares nothing: the left operand's number stays
  }
  return false;
}

bool computeAdditive(std::string_view op, int64_t a, int64_t b, int64_t& result) {
  uint64_t ua = static_cast<uint64_t>(a), ub = static_cast<uint64_t>(b);
  result = firstOf(op) == '+' ? wrap(ua + ub) : wrap(ua - ub);
  return false;
}

bool computeMultiplicative(std::string_view op, int64_t a, int64_t b, int64_t& result) {
  const char first = firstOf(op);
  if (first == '*') {
    result = wrap(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
    return false;
  }
  // Division by zero has no value; the expression yields 0 and the caller
  // records a message, so a template that divides by an empty or zero
  // variable renders on and says where.
  if (b == 0) {
    result = 0;
    return true;
  }
  // The most negative value divided by -1 traps on real hardware; its
  // wrapped quotient is itself and the remainder 0.
  if (b == -1) {
    result = first == '/' ? wrap(0 - static_cast<uint64_t>(a)) : 0;
    return false;
  }
  result = first == '/' ? a / b : a % b;
  return false;
}


int64_t negate(int64_t value) {
  return wrap(0 - static_cast<uint64_t>(value));
}

int64_t applyUnary(char op, int64_t value) {
  if (op == '!') return value == 0 ? 1 : 0;
  return op == '-' ? negate(value) : value;
}

}  // namespace KIV
