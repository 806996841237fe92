// The functions every parser knows by name: sum, avg, length, substr, uc, lc,
// concat, eval, lpad, rpad, repeat.
#pragma once

#include <cstddef>

#include "engine/builtins/user_function.h"

namespace KIV {

struct NamedFunction {
  const char* name;
  UserFunction function;
};

// In registration order; "concat" and "eval" are the same function.
extern const NamedFunction kTableBuiltins[];
extern const std::size_t kTableBuiltinCount;

}  // namespace KIV
