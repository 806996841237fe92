// Whether the only variables a macro body can change are plain top-level
// names it sets with @set, which are added to `written` (none: the body only
// reads); false when it may change others (see read_only_body.cpp).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/parser/function_table.h"

namespace KIV {

bool bodyWritesOnlyNames(std::string_view body, const FunctionTable& functions,
                         std::vector<std::string>& written);

}  // namespace KIV
