// A small direct-mapped memo in front of a hashed store whose entries never
// move or go away (the nodes of an unordered_map that is never erased from).
// A loop body or a chain of branches asks the store for the same few dozen
// keys pass after pass; a slot found by a multiply and a shift is cheaper
// than a bucket found by a division and a walk.
//
// The slots are made on the first entry noted: a store that is only ever
// asked once (a macro defined and never called twice) costs a pointer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace KIV {

template <typename Entry>
class RecentEntries {
 public:
  // The entry noted for `key`, or null when its slot holds another key.
  Entry* find(uint64_t key) const {
    if (!slots_) return nullptr;
    const Slot& slot = slots_[indexOf(key)];
    return slot.key == key ? slot.entry : nullptr;
  }
  void note(uint64_t key, Entry* entry) {
    if (!slots_) slots_ = std::make_unique<Slot[]>(kSlots);
    slots_[indexOf(key)] = Slot{key, entry};
  }

 private:
  static constexpr unsigned kBits = 6;
  static constexpr std::size_t kSlots = std::size_t{1} << kBits;
  struct Slot {
    // No key is all ones: offsets are 32 bits, shifted by at most ten.
    uint64_t key = UINT64_MAX;
    Entry* entry = nullptr;
  };
  static std::size_t indexOf(uint64_t key) {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - kBits));
  }
  std::unique_ptr<Slot[]> slots_;
};

}  // namespace KIV
