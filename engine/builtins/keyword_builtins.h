// The built-ins the lexer knows as keywords: @compare (@comp, @strcmp),
// @empty, @size, @rand, @isscalar, @isarray, @ishash.
//
// The interpreter reads the parameter list and hands over the evaluated
// parameters; these functions compute the result text and append any
// message texts (without the " at line" suffix, which the interpreter adds).
#pragma once

#include <string>
#include <vector>

#include "engine/builtins/random_generator.h"
#include "engine/values/object.h"

namespace KIV {

using MessageList = std::vector<std::string>;

// `parameters` is an Array of the evaluated parameter values.
std::string compareBuiltin(const Object& parameters, MessageList& messages);
std::string emptyBuiltin(const Object& parameters, MessageList& messages);
std::string sizeBuiltin(const Object& parameters, MessageList& messages);
std::string randBuiltin(const Object& parameters, RandomGenerator& generator, MessageList& messages);
std::string isScalarBuiltin(const Object& parameters, MessageList& messages);
std::string isArrayBuiltin(const Object& parameters, MessageList& messages);
std::string isHashBuiltin(const Object& parameters, MessageList& messages);

}  // namespace KIV
