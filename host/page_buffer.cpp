#include "host/page_buffer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "engine/memory/huge_pages.h"

namespace KIV {

namespace {

// Small pages stay small; a large one soon reaches blocks of whole huge pages.
constexpr std::size_t kFirstBlock = std::size_t{64} << 10;
constexpr std::size_t kLargestBlock = std::size_t{16} << 20;

}  // namespace

namespace {

// Blocks of whole huge pages are aligned to them, so that every page of the
// block can be one.
bool isHugeBlock(std::size_t capacity) {
  return capacity >= kHugePageSize;
}

}  // namespace

PageBuffer::~PageBuffer() {
  for (const Block& block : blocks_) {
    if (isHugeBlock(block.capacity)) {
      ::operator delete(block.data, std::align_val_t(kHugePageSize));
    } else {
      ::operator delete(block.data);
    }
  }
}

std::size_t PageBuffer::size() const {
  return sealed_ + static_cast<std::size_t>(pptr() - pbase());
}

bool PageBuffer::addBlock() noexcept {
  const std::size_t capacity =
      blocks_.empty() ? kFirstBlock : std::min(blocks_.back().capacity * 2, kLargestBlock);
  char* data = nullptr;
  try {
    blocks_.reserve(blocks_.size() + 1);
    data = isHugeBlock(capacity)
               ? static_cast<char*>(::operator new(capacity, std::align_val_t(kHugePageSize)))
               : static_cast<char*>(::operator new(capacity));
  } catch (...) {
    return false;
  }
  if (isHugeBlock(capacity)) adviseHugePages(data, capacity);
  sealed_ += static_cast<std::size_t>(pptr() - pbase());
  blocks_.push_back({data, capacity});
  setp(data, data + capacity);
  return true;
}

PageBuffer::int_type PageBuffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  if (pptr() == epptr() && !addBlock()) return traits_type::eof();
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

namespace {

// Copies `size` bytes, from one to two words of `Word`, as the first and the
// last word of the piece (they overlap where the piece is shorter than two).
template <typename Word>
inline void copyEnds(char* to, const char* from, std::size_t size) {
  Word first;
  Word last;
  std::memcpy(&first, from, sizeof first);
  std::memcpy(&last, from + size - sizeof last, sizeof last);
  std::memcpy(to, &first, sizeof first);
  std::memcpy(to + size - sizeof last, &last, sizeof last);
}

// Copies up to 16 bytes.
inline void copyShort(char* to, const char* from, std::size_t size) {
  if (size >= 8) {
    copyEnds<uint64_t>(to, from, size);
  } else if (size >= 4) {
    copyEnds<uint32_t>(to, from, size);
  } else if (size > 0) {
    to[0] = from[0];
    to[size / 2] = from[size / 2];
    to[size - 1] = from[size - 1];
  }
}

}  // namespace

std::streamsize PageBuffer::xsputn(const char_type* bytes, std::streamsize count) {
  // Most pieces are short and fit the current block: that path alone stays
  // here, so that it saves few registers, and the shortest are copied with a
  // few loads (overlapping where the piece is not a whole word) rather than a
  // call.
  if (count <= epptr() - pptr() && count < (1 << 30)) {
    char* const to = pptr();
    pbump(static_cast<int>(count));
    if (count <= 16) {
      copyShort(to, bytes, static_cast<std::size_t>(count));
    } else {
      std::memcpy(to, bytes, static_cast<std::size_t>(count));
    }
    return count;
  }
  return putAcrossBlocks(bytes, count);
}

std::streamsize PageBuffer::putAcrossBlocks(const char_type* bytes, std::streamsize count) {
  std::streamsize written = 0;
  while (written < count) {
    if (pptr() == epptr() && !addBlock()) break;
    const auto room = static_cast<std::streamsize>(epptr() - pptr());
    const std::streamsize part = std::min(room, count - written);
    std::memcpy(pptr(), bytes + written, static_cast<std::size_t>(part));
    // pbump takes an int: advance in steps that fit one.
    for (std::streamsize left = part; left > 0;) {
      const int step = static_cast<int>(std::min<std::streamsize>(left, 1 << 30));
      pbump(step);
      left -= step;
    }
    written += part;
  }
  return written;
}

bool PageBuffer::writeTo(std::ostream& file) {
  for (std::size_t i = 0; i < blocks_.size() && file; ++i) {
    const Block& block = blocks_[i];
    const std::size_t used =
        i + 1 == blocks_.size() ? static_cast<std::size_t>(pptr() - pbase()) : block.capacity;
    file.write(block.data, static_cast<std::streamsize>(used));
  }
  return static_cast<bool>(file);
}

}  // namespace KIV
