// The operators of expressions, by level: which tokens they are (what they
// compute is in engine/builtins/arithmetic.h).
#pragma once

#include <string>

#include "engine/source/token.h"

namespace KIV {

bool isLogicalOperator(const Token& token);         // && || ^^
bool isComparisonOperator(const Token& token);      // == != < > <= >= (and a lone =)
bool isAdditiveOperator(const Token& token);        // + -
bool isMultiplicativeOperator(const Token& token);  // * / %
// An operator token whose first character is one of `firstCharacters`.
bool startsWithOneOf(const Token& token, const char* firstCharacters);

}  // namespace KIV
