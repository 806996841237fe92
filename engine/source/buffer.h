// Buffer: the bytes of one template source.
//
// A file is read lazily, 4096 bytes at a time, as the reader advances; every
// byte read stays in memory so the lexer can step back one byte or jump to any
// earlier offset (loops re-read their bodies, the lexer pushes tokens back).
// The memory form holds its own copy of a text. Bytes are never interpreted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

namespace KIV {

class Buffer {
 public:
  static constexpr uint32_t ChunkSize = 4096;

  // File form: opens `path` in binary mode. A file that cannot be opened
  // gives a buffer that is exhausted from the start.
  explicit Buffer(const char* path);
  // Memory form: copies `size` bytes.
  Buffer(const char* bytes, std::size_t size);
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
  bool seek(uint32_t target);
  uint32_t offset() const { return position_; }
  // Exact end-of-input test: false once the last byte has been taken.
  bool hasMore() const { return !exhausted_; }

 private:
  bool readChunk();

  std::unique_ptr<std::ifstream> stream_;
  std::string data_;  // bytes read so far; grows geometrically
  uint32_t position_ = 0;
  bool exhausted_ = false;
};

}  // namespace KIV
