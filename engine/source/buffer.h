// Buffer: the bytes of one template source.
//
// A file is read lazily, 4096 bytes at a time, as the reader advances; every
// byte read stays in memory so the lexer can step back one byte or jump to any
// earlier offset (loops re-read their bodies, the lexer pushes tokens back).
// The memory form holds its own copy of a text. Bytes are never interpreted.
//
// Offsets are 32-bit, so a source is held up to 4 GiB minus one byte
// (MaxLength); anything beyond that is treated as the end of the input rather
// than letting offsets wrap. The storage block grows geometrically so that a
// large source is read in linear time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

namespace KIV {

class Buffer {
 public:
  static constexpr uint32_t ChunkSize = 4096;

  // File form: opens `path` in binary mode. A file that cannot be opened
  // gives a buffer that is exhausted from the start.
  explicit Buffer(const char* path);
  // Memory form: copies `size` bytes.
  Buffer(const char* bytes, std::size_t size);
  // Borrowing memory form: reads `size` bytes in place; the caller keeps them
  // alive and unchanged while the buffer lives (macro bodies, run often).
  struct Borrowed {};
  Buffer(Borrowed, const char* bytes, std::size_t size);
  ~Buffer();
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;

  // The byte at the current position; advances. Only defined while hasMore()
  // is true; otherwise returns 0 without moving.
  char get();
  // Steps back one byte; true (failure) at offset 0.
  bool unget();
  // Moves to an absolute offset, reading ahead if needed; true (failure) when
  // the offset is at or beyond the end of the source.
  bool seek(uint32_t target) {
    if (target >= size_) return seekAhead(target);
    position_ = target;
    exhausted_ = false;
    return false;
  }
  // Moves to `target` as reading up to it would leave the buffer: unlike
  // seek, the very end of the source is a valid target (the buffer is then
  // exhausted, as after taking the last byte). True (failure) beyond the end.
  bool seekReached(uint32_t target) {
    if (target >= size_) return seekAheadOrEnd(target);
    position_ = target;
    exhausted_ = false;
    return false;
  }
  uint32_t offset() const { return position_; }
  // The bytes held from the current position on (the file form may hold
  // more once these are taken), and a step over `count` of them, as that many
  // calls of get would take: the fast path for runs of plain bytes.
  std::string_view held() const {
    return exhausted_ ? std::string_view() : std::string_view(bytes_ + position_, size_ - position_);
  }
  void skip(uint32_t count);
  // Exact end-of-input test: false once the last byte has been taken.
  bool hasMore() const { return !exhausted_; }

 private:
  // Offsets are 32-bit: no more than this many bytes of a source are held.
  static constexpr uint32_t MaxLength = UINT32_MAX;

  void reserveFileLength();
  // seek's slow path: the target lies beyond what is held so far.
  bool seekAhead(uint32_t target);
  // seekReached's slow path.
  bool seekAheadOrEnd(uint32_t target);
  // Appends the next chunk of the file; returns the new value of exhausted_.
  bool readChunk();

  std::unique_ptr<std::ifstream> stream_;
  // The source read so far, each byte at its offset; its capacity grows
  // geometrically. Its size never exceeds MaxLength.
  std::string data_;
  // The bytes being read: data_'s, or the borrowed ones.
  const char* bytes_ = nullptr;
  uint32_t size_ = 0;
  uint32_t position_ = 0;
  bool exhausted_ = false;
};

// get and unget are the lexer's hot path: inline, with readChunk as the only
// slow path, taken when the reader reaches the end of what is held.
inline char Buffer::get() {
  if (exhausted_) return 0;
  const char byte = bytes_[position_];
  if (++position_ == size_) readChunk();
  return byte;
}

inline void Buffer::skip(uint32_t count) {
  if (count == 0) return;
  position_ += count;
  if (position_ == size_) readChunk();
}

inline bool Buffer::unget() {
  if (position_ == 0) return true;
  --position_;
  exhausted_ = false;
  return false;
}

}  // namespace KIV
