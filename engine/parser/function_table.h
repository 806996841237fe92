// The functions a template calls by name: the built-ins and the host's.
//
// Functions are registered before a render and never removed, so a name
// found once stays found, with its entry where it was. The answers for
// recent names, found or not, are remembered (macros' names among them: a
// call looks for a function first).
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "engine/builtins/user_function.h"
#include "engine/parser/recent_names.h"

namespace KIV {

class FunctionTable {
 public:
  FunctionTable() = default;
  // The remembered entries point into this table's own map.
  FunctionTable(const FunctionTable&) = delete;
  FunctionTable& operator=(const FunctionTable&) = delete;

  // False when the name was taken already (the first function stays).
  bool add(const std::string& name, UserFunction function) {
    recent_.forget();
    return byName_.emplace(name, function).second;
  }

  // The function of `name`, or null when there is none.
  const UserFunction* find(std::string_view name) const {
    if (const UserFunction* const* known = recent_.find(name)) return *known;
    const auto found = byName_.find(name);
    const UserFunction* function = found == byName_.end() ? nullptr : &found->second;
    recent_.remember(name, function);
    return function;
  }

 private:
  std::map<std::string, UserFunction, std::less<>> byName_;
  mutable RecentNames<const UserFunction*> recent_;  // null: no such function
};

}  // namespace KIV
