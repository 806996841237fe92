// Where values live. While a ValueScope is open, the records of the values it
// sees made and the storage of their containers (hash nodes, array elements)
// come from one pool of the scope's: slots of a few sizes cut from large
// blocks, backed by huge pages where the system has them. A render makes
// millions of small values; one allocation each from the general allocator
// costs a header, a page touched per few dozen of them, and the time to give
// every one back. Outside any scope, values are allocated one by one.
#pragma once

#include <array>
#include <cstddef>
#include <limits>
#include <memory>
#include <new>
#include <string>

#include "engine/memory/arena.h"
#include "engine/memory/slot_pool.h"

namespace KIV {

class ValuePool {
 public:
  ValuePool(std::size_t recordSize, ValuePool* enclosing);
  ~ValuePool();
  ValuePool(const ValuePool&) = delete;
  ValuePool& operator=(const ValuePool&) = delete;

  // The pool of the innermost open scope of this thread, or null.
  static ValuePool*& current();

  SlotPool& records() { return records_; }
  // The pool whose records() handed out `slot`.
  static ValuePool* ownerOf(const void* slot) { return static_cast<ValuePool*>(SlotPool::ownerOf(slot)); }
  ValuePool* enclosing() const { return enclosing_; }

  // Counts what the pool has handed out and not yet taken back. A pool that
  // its scope left with blocks still in use (values held from outside, which
  // the scope's contract forbids) is orphaned and goes when the last returns.
  void taken() { ++live_; }
  void returned() noexcept {
    if (--live_ == 0 && orphaned_) delete this;
  }
  // Called by the scope at its end; deletes the pool when nothing is in use.
  void close() noexcept;

  // Storage for containers: `bytes` with the alignment of a pointer, from the
  // current pool when there is one. Released through the same pool, wherever
  // the current pool is by then.
  static void* allocate(std::size_t bytes);
  // `bytes` is what was asked of allocate for this block.
  static void release(void* block, std::size_t bytes) noexcept;

 private:
  // Container storage up to this size is pooled in classes of 8 bytes (one
  // pointer of each block names the pool it came from); larger storage is
  // rare in values and goes to the general allocator.
  static constexpr std::size_t kLargestPooled = 512;
  static constexpr std::size_t kClassWidth = 8;
  static constexpr std::size_t kClassCount = kLargestPooled / kClassWidth;
  SlotPool& sizeClass(std::size_t index);

  Arena arena_;  // first: the slot pools cut their blocks from it
  // Records live in blocks of their own that name this pool, so a record
  // finds its way back without a pointer of its own.
  Arena recordArena_{SlotPool::kOwnedBlockBytes};
  SlotPool records_;
  std::array<std::unique_ptr<SlotPool>, kClassCount> classes_;
  ValuePool* enclosing_;
  std::size_t live_ = 0;
  bool orphaned_ = false;
};

// The allocator of value containers (arrays and hashes).
template <typename T>
struct ValueAllocator {
  static_assert(alignof(T) <= alignof(void*), "value storage is aligned for pointers");
  using value_type = T;

  ValueAllocator() = default;
  template <typename U>
  ValueAllocator(const ValueAllocator<U>&) noexcept {}  // NOLINT: rebinding

  T* allocate(std::size_t count) {
    if (count > std::numeric_limits<std::size_t>::max() / sizeof(T) - 1) throw std::bad_array_new_length();
    return static_cast<T*>(ValuePool::allocate(count * sizeof(T)));
  }
  void deallocate(T* block, std::size_t count) noexcept { ValuePool::release(block, count * sizeof(T)); }

  friend bool operator==(const ValueAllocator&, const ValueAllocator&) { return true; }
  friend bool operator!=(const ValueAllocator&, const ValueAllocator&) { return false; }
};

// The text of a scalar value: a std::string in all but where it lives.
using Text = std::basic_string<char, std::char_traits<char>, ValueAllocator<char>>;

}  // namespace KIV
