/*
 * Cuts pieces by advancing a pointer through the newest chunk, adds a chunk when the rest is too
 * small, and frees the chunks only in the destructor.
 */
#include "engine/memory/arena.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "engine/memory/huge_pages.h"

namespace KIV {

namespace {

constexpr std::size_t kFirstChunk = std::size_t{64} << 10;
constexpr std::size_t kLargestChunk = std::size_t{32} << 20;
constexpr std::size_t kAlignment = alignof(std::max_align_t);

}  // namespace

Arena::~Arena() {
  for (const Chunk& chunk : chunks_) {
    // Memory from the aligned form of new must go back through the aligned delete.
    if (chunk.alignment > kAlignment) {
      ::operator delete(chunk.data, std::align_val_t(chunk.alignment));
    } else {
      ::operator delete(chunk.data);
    }
  }
}

void Arena::addChunk(std::size_t atLeast) {
  std::size_t bytes = lastChunkBytes_ == 0 ? kFirstChunk : std::min(lastChunkBytes_ * 2, kLargestChunk);
  bytes = std::max(bytes, atLeast);
  // Reserved before allocating, so push_back cannot throw and leak the new chunk.
  chunks_.reserve(chunks_.size() + 1);
  const bool huge = bytes >= kHugePageSize;
  Chunk chunk{nullptr, std::max(huge ? kHugePageSize : kAlignment, chunkAlignment_)};
  // 3 MiB becomes 4 MiB, so the advice covers the chunk to its end.
  if (huge) bytes = (bytes + kHugePageSize - 1) / kHugePageSize * kHugePageSize;
  if (chunk.alignment > kAlignment) {
    chunk.data = static_cast<char*>(::operator new(bytes, std::align_val_t(chunk.alignment)));
  } else {
    chunk.data = static_cast<char*>(::operator new(bytes));
  }
  if (huge) adviseHugePages(chunk.data, bytes);
  chunks_.push_back(chunk);
  lastChunkBytes_ = bytes;
  next_ = chunk.data;
  end_ = chunk.data + bytes;
}

void* Arena::allocate(std::size_t bytes) {
  bytes = (bytes + kAlignment - 1) / kAlignment * kAlignment;
  // Both pointers start null, so the first nonzero request adds a chunk; a replaced chunk's unused
  // tail is abandoned.
  if (static_cast<std::size_t>(end_ - next_) < bytes) addChunk(bytes);
  void* piece = next_;
  next_ += bytes;
  return piece;
}

}  // namespace KIV
