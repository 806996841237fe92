// The functions a template calls by name: the built-ins and the host's.
//
// Functions are registered before a render and never removed, so a name
// found once stays found, with its entry where it was. The answers for
// recent names, found or not, are remembered (macros' names among them: a
// call looks for a function first).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "engine/builtins/user_function.h"
#include "engine/parser/recent_names.h"
#include "engine/parser/table_stamp.h"

namespace KIV {

class FunctionTable {
 public:
  FunctionTable() : stamp_(nextTableStamp()) {}
  // The remembered entries point into this table's own map.
  FunctionTable(const FunctionTable&) = delete;
  FunctionTable& operator=(const FunctionTable&) = delete;

  // False when the name was taken already (the first function stays).
  bool add(const std::string& name, UserFunction function) {
    recent_.forget();
    stamp_ = nextTableStamp();
    return byName_.emplace(name, function).second;
  }

  // Names this table's contents: no other table, and no other state of
  // this one, has the same stamp, so an answer kept with it stays right
  // while the stamp is the table's.
  uint64_t stamp() const { return stamp_; }

  // The function of `name`, or null when there is none.
  const UserFunction* find(std::string_view name) const {
    return recent_.findOr(name, [this](std::string_view asked) -> const UserFunction* {
      const auto found = byName_.find(asked);
      return found == byName_.end() ? nullptr : &found->second;
    });
  }

 private:
  std::map<std::string, UserFunction, std::less<>> byName_;
  uint64_t stamp_;
  mutable RecentNames<const UserFunction*> recent_;  // null: no such function
};

}  // namespace KIV
