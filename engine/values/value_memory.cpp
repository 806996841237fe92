#include "engine/values/value_memory.h"

#include <cstring>

namespace KIV {

namespace {

// Each container block starts with the pool it came from (null: the general
// allocator), so that it finds its way back whatever scope is open when it
// is released. A pointer keeps the block aligned for pointers.
constexpr std::size_t kHeader = sizeof(void*);

// Small classes start small: a short render touches a page or two.
constexpr std::size_t kFirstClassBlock = std::size_t{4} << 10;

}  // namespace

ValuePool::ValuePool(std::size_t recordSize, ValuePool* enclosing)
    : records_(recordSize, recordArena_, this), enclosing_(enclosing) {}

ValuePool::~ValuePool() = default;

ValuePool*& ValuePool::current() {
  thread_local ValuePool* pool = nullptr;
  return pool;
}

void ValuePool::close() noexcept {
  if (live_ == 0) {
    delete this;
  } else {
    orphaned_ = true;
  }
}

SlotPool& ValuePool::sizeClass(std::size_t index) {
  std::unique_ptr<SlotPool>& pool = classes_[index];
  if (!pool) pool = std::make_unique<SlotPool>((index + 1) * kClassWidth, arena_, kFirstClassBlock);
  return *pool;
}

void* ValuePool::allocate(std::size_t bytes) {
  ValuePool* pool = current();
  char* block;
  if (pool != nullptr && bytes + kHeader <= kLargestPooled) {
    block = static_cast<char*>(pool->sizeClass((bytes + kHeader - 1) / kClassWidth).allocate());
    pool->taken();
  } else {
    block = static_cast<char*>(::operator new(bytes + kHeader));
    pool = nullptr;
  }
  std::memcpy(block, &pool, sizeof pool);
  return block + kHeader;
}

void ValuePool::release(void* storage, std::size_t bytes) noexcept {
  if (storage == nullptr) return;
  char* block = static_cast<char*>(storage) - kHeader;
  ValuePool* pool;
  std::memcpy(&pool, block, sizeof pool);
  if (pool == nullptr) {
    ::operator delete(block);
    return;
  }
  // A block from a pool was made in the class its size gives; the class
  // exists, as the block was cut from it.
  pool->classes_[(bytes + kHeader - 1) / kClassWidth]->release(block);
  pool->returned();
}

}  // namespace KIV
