// The functions a template calls by name: the built-ins and the host's.
//
// Functions are registered before a render and never removed, so a name
// found once stays found, with its entry where it was. A call in a loop asks
// for the same few names again and again: the last names found are
// remembered and answered without searching the table.
#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <string>
#include <string_view>

#include "engine/builtins/user_function.h"

namespace KIV {

class FunctionTable {
 public:
  FunctionTable() = default;
  // The remembered entries point into this table's own map.
  FunctionTable(const FunctionTable&) = delete;
  FunctionTable& operator=(const FunctionTable&) = delete;

  // False when the name was taken already (the first function stays).
  bool add(const std::string& name, UserFunction function) { return byName_.emplace(name, function).second; }

  // The function of `name`, or null when there is none.
  const UserFunction* find(std::string_view name) const {
    for (const Remembered& entry : recent_) {
      if (entry.function != nullptr && entry.name == name) return entry.function;
    }
    const auto found = byName_.find(name);
    if (found == byName_.end()) return nullptr;
    Remembered& slot = recent_[nextRecent_];
    nextRecent_ = (nextRecent_ + 1) % recent_.size();
    slot.name.assign(name.data(), name.size());
    slot.function = &found->second;
    return slot.function;
  }

 private:
  std::map<std::string, UserFunction, std::less<>> byName_;
  struct Remembered {
    std::string name;
    const UserFunction* function = nullptr;
  };
  mutable std::array<Remembered, 4> recent_;
  mutable std::size_t nextRecent_ = 0;
};

}  // namespace KIV
