// What the operators of expressions compute, on the operands' numbers (the
// result's text is the caller's). An operator is told from its level and
// text once: by the reader where it meets one, by the compiler of kept
// expressions when it keeps one. Both then compute through computeBinary.
#pragma once

#include <cstdint>
#include <string_view>

namespace KIV {

// The binary operators, level by level (multiplicative, additive,
// comparison, logical), each level's last one being what any other text of
// that level computes.
enum class BinaryOperator : uint8_t {
  Multiply,
  Divide,
  Remainder,  // "%", and any other multiplicative text but "*" and "/"
  Add,
  Subtract,  // "-", and any other additive text but "+"
  Equal,
  NotEqual,
  Less,
  Greater,
  LessOrEqual,
  GreaterOrEqual,
  LoneEqual,  // a lone "=": compares nothing, the left operand's number stays
  And,
  Or,
  Either,  // "^^": one operand true and the other not
};

// The levels, from the tightest binding.
enum class OperatorLevel : uint8_t { Multiplicative, Additive, Comparison, Logical };

BinaryOperator binaryOperatorOf(OperatorLevel level, std::string_view text);

// Computes `a op b`; true when the operation has no result (division by
// zero: the result is then 0).
bool computeBinary(BinaryOperator op, int64_t a, int64_t b, int64_t& result);

// -value, wrapping.
int64_t negate(int64_t value);
// A unary operator ('!', '-', or anything else: '+') applied to `value`.
int64_t applyUnary(char op, int64_t value);

}  // namespace KIV
