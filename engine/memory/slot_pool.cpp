#include "engine/memory/slot_pool.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstring>
#include <new>

namespace KIV {

namespace {

// Blocks stay well below the arena's chunks, so a chunk is shared by the
// blocks of many slot sizes.
constexpr std::size_t kLargestBlockBytes = std::size_t{1} << 20;

// Slots hold objects aligned for pointers at most (values, container nodes).
std::size_t roundedSlotSize(std::size_t size) {
  constexpr std::size_t alignment = alignof(void*);
  size = std::max(size, 2 * sizeof(void*));
  return (size + alignment - 1) / alignment * alignment;
}

}  // namespace

SlotPool::SlotPool(std::size_t slotSize, Arena& arena, std::size_t firstBlockBytes)
    : slotSize_(roundedSlotSize(slotSize)),
      firstBlockBytes_(std::max(firstBlockBytes, slotSize_)),
      arena_(&arena) {}

SlotPool::SlotPool(std::size_t slotSize, Arena& arena, void* owner)
    : slotSize_(roundedSlotSize(slotSize)), firstBlockBytes_(kOwnedBlockBytes), arena_(&arena), owner_(owner) {}

void SlotPool::addBlock() {
  blocks_.reserve(blocks_.size() + 1);
  if (owner_ != nullptr) {
    // The owner in the first word; slots after it stay aligned for pointers.
    char* block = static_cast<char*>(arena_->allocate(kOwnedBlockBytes));
    assert((reinterpret_cast<std::uintptr_t>(block) & (kOwnedBlockBytes - 1)) == 0);
    std::memcpy(block, &owner_, sizeof owner_);
    blocks_.push_back({block + sizeof(void*), (kOwnedBlockBytes - sizeof(void*)) / slotSize_});
    nextFree_ = 0;
    return;
  }
  const std::size_t bytes =
      blocks_.empty() ? firstBlockBytes_ : std::min(blocks_.back().slots * slotSize_ * 2, kLargestBlockBytes);
  blocks_.reserve(blocks_.size() + 1);
  char* data = static_cast<char*>(arena_->allocate(bytes));
  blocks_.push_back({data, bytes / slotSize_});
  nextFree_ = 0;
}

void* SlotPool::allocate() {
  if (freeList_ != nullptr) {
    void* slot = freeList_;
    std::memcpy(&freeList_, static_cast<char*>(slot) + sizeof(void*), sizeof freeList_);
    return slot;
  }
  if (blocks_.empty() || nextFree_ == blocks_.back().slots) addBlock();
  return blocks_.back().data + slotSize_ * nextFree_++;
}

void SlotPool::release(void* slot) noexcept {
  std::memcpy(static_cast<char*>(slot) + sizeof(void*), &freeList_, sizeof freeList_);
  freeList_ = slot;
}

}  // namespace KIV
