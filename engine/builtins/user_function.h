// The one signature of every function a template can call by name: the
// built-in table functions and the functions a host registers. A function
// writes its result to the stream and returns true when it failed (the
// interpreter then records "Error reported by function @name()").
#pragma once

#include <cstdint>
#include <ostream>

#include "engine/values/object.h"

namespace KIV {

// `parameters` is an Array whose elements are handles to the argument values.
// A function only reads those values: they may be variables' own, shared
// with the call rather than copied.
using UserFunction = bool (*)(std::ostream& out, Object& parameters);

// The function a compiled call's name found (null: none, so a macro), with
// the stamp of the function table it was asked of (0: not asked yet): asked
// again only when the table has changed since.
struct FunctionBinding {
  const UserFunction* function = nullptr;
  uint64_t stamp = 0;
};

}  // namespace KIV
