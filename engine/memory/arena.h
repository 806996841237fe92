// Arena: memory handed out in pieces and given back all at once.
//
// Pieces are cut from chunks that grow geometrically. Once chunks reach the
// size of a huge page they are aligned to one and advised as huge pages, so a
// large arena is touched in 2 MiB pages rather than 4 KiB ones: where a first
// touch is expensive, that is most of the cost of memory.
#pragma once

#include <cstddef>
#include <vector>

namespace KIV {

class Arena {
 public:
  // Chunks are aligned to `chunkAlignment` (a power of two) at least, so an
  // arena whose pieces are all that size hands out pieces aligned to it.
  explicit Arena(std::size_t chunkAlignment = alignof(std::max_align_t)) : chunkAlignment_(chunkAlignment) {}
  ~Arena();
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;

  // `bytes` aligned for any fundamental type; throws std::bad_alloc.
  void* allocate(std::size_t bytes);

 private:
  struct Chunk {
    char* data;
    std::size_t alignment;
  };
  void addChunk(std::size_t atLeast);

  std::size_t chunkAlignment_;
  std::vector<Chunk> chunks_;
  std::size_t lastChunkBytes_ = 0;
  char* next_ = nullptr;
  char* end_ = nullptr;
};

}  // namespace KIV
