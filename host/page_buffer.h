// The rendered page, held in memory until the output file is written.
//
// A chain of blocks that grow geometrically: the page is never copied to make
// room (a single growing string would copy it and, while it does, hold it
// twice), and the large blocks of a large page are backed by huge pages.
#pragma once

#include <cstddef>
#include <ostream>
#include <streambuf>
#include <vector>

namespace KIV {

class PageBuffer : public std::streambuf {
 public:
  PageBuffer() = default;
  ~PageBuffer() override;
  PageBuffer(const PageBuffer&) = delete;
  PageBuffer& operator=(const PageBuffer&) = delete;

  // Bytes written so far.
  std::size_t size() const;
  // Writes the page to `file` block by block; false when the stream failed.
  bool writeTo(std::ostream& file);

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char_type* bytes, std::streamsize count) override;

 private:
  struct Block {
    char* data;
    std::size_t capacity;
  };
  // The bytes of xsputn that do not fit the current block.
  [[gnu::noinline]] std::streamsize putAcrossBlocks(const char_type* bytes, std::streamsize count);
  // Starts a new block; false when memory ran out (the stream then goes bad).
  bool addBlock() noexcept;
  // Bytes used in every block but the current one.
  std::size_t sealed_ = 0;
  std::vector<Block> blocks_;
};

}  // namespace KIV
