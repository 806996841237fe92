// The operators of expressions, by level: which tokens they are and what
// they compute (on the operands' numbers; the result's text is the caller's).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/source/token.h"

namespace KIV {

bool isLogicalOperator(const Token& token);         // && || ^^
bool isComparisonOperator(const Token& token);      // == != < > <= >= (and a lone =)
bool isAdditiveOperator(const Token& token);        // + -
bool isMultiplicativeOperator(const Token& token);  // * / %
// An operator token whose first character is one of `firstCharacters`.
bool startsWithOneOf(const Token& token, const char* firstCharacters);

// Computes `a op b`; true when the operation has no result (division by
// zero: the result is then 0).
bool computeLogical(std::string_view op, int64_t a, int64_t b, int64_t& result);
bool computeComparison(std::string_view op, int64_t a, int64_t b, int64_t& result);
bool computeAdditive(std::string_view op, int64_t a, int64_t b, int64_t& result);
bool computeMultiplicative(std::string_view op, int64_t a, int64_t b, int64_t& result);

// -value, wrapping.
int64_t negate(int64_t value);
// A unary operator ('!', '-', or anything else: '+') applied to `value`.
int64_t applyUnary(char op, int64_t value);

}  // namespace KIV
