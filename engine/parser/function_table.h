// The functions a template calls by name: the built-ins and the host's.
//
// Functions are registered before a render and never removed, so a name
// found once stays found, with its entry where it was. A call in a loop asks
// for the same few names again and again, macros' names among them (a call
// looks for a function first): the answers for recent names, found or not,
// are remembered in a few slots chosen by the name, and forgotten when a
// function is added.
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
  bool add(const std::string& name, UserFunction function) {
    for (Remembered& slot : recent_) slot.known = false;
    return byName_.emplace(name, function).second;
  }

  // The function of `name`, or null when there is none.
  const UserFunction* find(std::string_view name) const {
    Remembered& slot = recent_[slotOf(name)];
    if (slot.known && slot.name == name) return slot.function;
    const auto found = byName_.find(name);
    slot.name.assign(name.data(), name.size());
    slot.function = found == byName_.end() ? nullptr : &found->second;
    slot.known = true;
    return slot.function;
  }

 private:
  static std::size_t slotOf(std::string_view name) {
    const std::size_t size = name.size();
    const std::size_t mix = size * 31 + (size == 0 ? 0 : static_cast<unsigned char>(name[size - 1]) * 7 +
                                                             static_cast<unsigned char>(name[size / 2]));
    return mix % kSlots;
  }

  static constexpr std::size_t kSlots = 16;
  std::map<std::string, UserFunction, std::less<>> byName_;
  struct Remembered {
    std::string name;
    const UserFunction* function = nullptr;  // null: no such function
    bool known = false;
  };
  mutable std::array<Remembered, kSlots> recent_;
};

}  // namespace KIV
