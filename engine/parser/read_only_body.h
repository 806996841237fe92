// Whether a macro body can change no variable when it runs (see
// read_only_body.cpp).
#pragma once

#include <string_view>

#include "engine/parser/function_table.h"

namespace KIV {

bool bodyOnlyReads(std::string_view body, const FunctionTable& functions);

}  // namespace KIV
