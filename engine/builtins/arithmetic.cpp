#include "engine/builtins/arithmetic.h"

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

BinaryOperator binaryOperatorOf(OperatorLevel level, std::string_view text) {
  switch (level) {
    case OperatorLevel::Multiplicative: {
      const char first = firstOf(text);
      return first == '*'   ? BinaryOperator::Multiply
             : first == '/' ? BinaryOperator::Divide
                            : BinaryOperator::Remainder;
    }
    case OperatorLevel::Additive:
      return firstOf(text) == '+' ? BinaryOperator::Add : BinaryOperator::Subtract;
    case OperatorLevel::Comparison:
      if (text == "==") return BinaryOperator::Equal;
      if (text == "!=") return BinaryOperator::NotEqual;
      if (text == "<") return BinaryOperator::Less;
      if (text == ">") return BinaryOperator::Greater;
      if (text == "<=") return BinaryOperator::LessOrEqual;
      if (text == ">=") return BinaryOperator::GreaterOrEqual;
      return BinaryOperator::LoneEqual;
    case OperatorLevel::Logical:
      break;
  }
  return text == "&&" ? BinaryOperator::And : text == "||" ? BinaryOperator::Or : BinaryOperator::Either;
}

bool computeBinary(BinaryOperator op, int64_t a, int64_t b, int64_t& result) {
  const uint64_t ua = static_cast<uint64_t>(a), ub = static_cast<uint64_t>(b);
  switch (op) {
    case BinaryOperator::Multiply:
      result = wrap(ua * ub);
      return false;
    case BinaryOperator::Divide:
    case BinaryOperator::Remainder:
      // Division by zero has no value; the expression yields 0 and the
      // caller records a message, so a template that divides by an empty or
      // zero variable renders on and says where.
      if (b == 0) {
        result = 0;
        return true;
      }
      // The most negative value divided by -1 traps on real hardware; its
      // wrapped quotient is itself and the remainder 0.
      if (b == -1) {
        result = op == BinaryOperator::Divide ? wrap(0 - ua) : 0;
        return false;
      }
      result = op == BinaryOperator::Divide ? a / b : a % b;
      return false;
    case BinaryOperator::Add:
      result = wrap(ua + ub);
      return false;
    case BinaryOperator::Subtract:
      result = wrap(ua - ub);
      return false;
    case BinaryOperator::Equal:
      result = a == b;
      return false;
    case BinaryOperator::NotEqual:
      result = a != b;
      return false;
    case BinaryOperator::Less:
      result = a < b;
      return false;
    case BinaryOperator::Greater:
      result = a > b;
      return false;
    case BinaryOperator::LessOrEqual:
      result = a <= b;
      return false;
    case BinaryOperator::GreaterOrEqual:
      result = a >= b;
      return false;
    case BinaryOperator::LoneEqual:
      result = a;
      return false;
    case BinaryOperator::And:
      result = a != 0 && b != 0;
      return false;
    case BinaryOperator::Or:
      result = a != 0 || b != 0;
      return false;
    case BinaryOperator::Either:
      result = (a != 0) != (b != 0);
      return false;
  }
  result = 0;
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
