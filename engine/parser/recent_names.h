// The answers of a table for the names asked last: a call in a loop asks for
// the same few names again and again. Each name has one slot, chosen from
// its length and two of its bytes; a newer name in the same slot replaces an
// older one. The table forgets them all whenever its contents change.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "engine/values/object_hash.h"

namespace KIV {

template <typename Answer>
class RecentNames {
 public:
  // The answer remembered for `name`, or null when there is none.
  const Answer* find(std::string_view name) const {
    const Slot& slot = slots_[slotOf(name)];
    return slot.known && slot.name.equals(name) ? &slot.answer : nullptr;
  }
  // The answer for `name`: the one remembered, or else `look(name)`, which
  // is then remembered.
  template <typename Look>
  Answer findOr(std::string_view name, Look look) {
    if (const Answer* known = find(name)) return *known;
    const Answer answer = look(name);
    remember(name, answer);
    return answer;
  }
  void remember(std::string_view name, Answer answer) {
    Slot& slot = slots_[slotOf(name)];
    slot.name = HashKey(name);
    slot.answer = answer;
    slot.known = true;
  }
  void forget() {
    for (Slot& slot : slots_) slot.known = false;
  }

 private:
  static std::size_t slotOf(std::string_view name) {
    const std::size_t size = name.size();
    const std::size_t mix = size * 31 + (size == 0 ? 0 : static_cast<unsigned char>(name[size - 1]) * 7 +
                                                             static_cast<unsigned char>(name[size / 2]));
    return mix % kSlots;
  }

  static constexpr std::size_t kSlots = 16;
  struct Slot {
    HashKey name;  // compared without a call while it is short
    Answer answer{};
    bool known = false;
  };
  std::array<Slot, kSlots> slots_;
};

}  // namespace KIV
