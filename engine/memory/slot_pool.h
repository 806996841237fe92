// SlotPool: memory for many objects of one size, taken from large blocks.
//
// Slots are handed out from the end of the newest block, or from a list of
// returned slots. Blocks are cut from an arena, which gives them back when it
// goes; the arena must outlive the pool. Compared
// with one allocation per object this saves the allocator's per-object header
// and bookkeeping, keeps objects made together close together, and lets the
// large blocks be backed by huge pages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/memory/arena.h"

namespace KIV {

class SlotPool {
 public:
  // `slotSize` is rounded up to a multiple of a pointer's size and alignment,
  // which is all a slot is aligned for; a slot is never smaller than two
  // pointers.
  // The first block holds `firstBlockBytes`; each further one twice its
  // predecessor, up to a limit.
  SlotPool(std::size_t slotSize, Arena& arena, std::size_t firstBlockBytes = std::size_t{64} << 10);

  // A pool whose blocks are all kOwnedBlockBytes, aligned to that size, and
  // begin with `owner`: ownerOf then finds the owner from any slot's address,
  // and the objects in the slots need not name it. The arena must align its
  // chunks to kOwnedBlockBytes and serve no other pool.
  static constexpr std::size_t kOwnedBlockBytes = std::size_t{64} << 10;
  SlotPool(std::size_t slotSize, Arena& arena, void* owner);
  static void* ownerOf(const void* slot) {
    const auto base = reinterpret_cast<std::uintptr_t>(slot) & ~std::uintptr_t{kOwnedBlockBytes - 1};
    void* owner;
    std::memcpy(&owner, reinterpret_cast<const void*>(base), sizeof owner);
    return owner;
  }
  SlotPool(const SlotPool&) = delete;
  SlotPool& operator=(const SlotPool&) = delete;

  // An uninitialised slot; throws std::bad_alloc when memory runs out.
  void* allocate();
  // Returns a slot whose object was destroyed. The slot's second
  // pointer-sized word links it into the list of free slots; its first word is
  // left alone, so a user can keep a mark there that tells free slots apart
  // while it walks them.
  void release(void* slot) noexcept;

  // Calls `visit(slot)` for every slot ever handed out, free or not, oldest
  // block first.
  template <typename Visit>
  void forEachSlot(Visit visit) const {
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
      char* const start = blocks_[i].data;
      const std::size_t used = i + 1 == blocks_.size() ? nextFree_ : blocks_[i].slots;
      for (std::size_t slot = 0; slot < used; ++slot) visit(static_cast<void*>(start + slot * slotSize_));
    }
  }

 private:
  struct Block {
    char* data;
    std::size_t slots;
  };
  void addBlock();

  std::size_t slotSize_;
  std::size_t firstBlockBytes_;
  Arena* arena_;
  void* owner_ = nullptr;  // set: every block is one owned block
  std::vector<Block> blocks_;
  std::size_t nextFree_ = 0;  // next untouched slot of the newest block
  void* freeList_ = nullptr;
};

}  // namespace KIV
