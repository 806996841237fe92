// Keeps an argument expression read once as a tree, so that reading it again
// (a condition or a call in a loop) evaluates the tree instead.
#pragma once

#include <vector>

#include "engine/source/lexer.h"
#include "engine/compiled/argument_list.h"

namespace KIV {

// Builds `out` from the tokens an evaluation read: `first`, then `tapped`,
// whose last token is the "," or ")" after the expression. False when the
// expression holds anything but plain names, literals, operators,
// parentheses and the calls ExpressionNode keeps, or is too large to keep:
// such an expression is read again.
bool compileExpression(const Token& first, const std::vector<Lexer::TappedToken>& tapped, CompiledExpression& out);
// The same for what follows a value computed before (a call's): `tapped`
// begins with the token after the value.
bool compileContinuation(const std::vector<Lexer::TappedToken>& tapped, CompiledExpression& out);

}  // namespace KIV
