#include "cached_file_stream.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace dorvil_cli {

CachedFileStream::CachedFileStream(const std::string& path) : path_(path) {
  file_ = std::fopen(path.c_str(), "rb");
  if (!file_) {
    openError_ = errno;
    return;
  }
  // The blocks are the only buffer: the stream's own would copy each twice.
  std::setvbuf(file_, nullptr, _IONBF, 0);
  if (std::fseek(file_, 0, SEEK_END) == 0) size_ = std::max(0L, std::ftell(file_));
}

CachedFileStream::~CachedFileStream() {
  if (file_) std::fclose(file_);
}

long CachedFileStream::readAt(long at, char* into, long count) {
  if (std::fseek(file_, at, SEEK_SET) != 0) return 0;
  return static_cast<long>(std::fread(into, 1, static_cast<std::size_t>(count), file_));
}

const CachedFileStream::Block& CachedFileStream::blockAt(long start) {
  for (const Block& block : blocks_) {
    if (block.start == start) return block;
  }
  Block& block = blocks_[nextToReplace_];
  nextToReplace_ = (nextToReplace_ + 1) % kBlocks;
  if (!block.bytes) block.bytes.reset(new char[kBlockSize]);
  block.start = start;
  block.size = readAt(start, block.bytes.get(), kBlockSize);
  return block;
}

TagLib::ByteVector CachedFileStream::readBlock(unsigned long length) {
  if (!file_ || length == 0 || position_ >= size_) return TagLib::ByteVector();
  const long count =
      static_cast<long>(std::min<unsigned long>(length, static_cast<unsigned long>(size_ - position_)));
  TagLib::ByteVector bytes(static_cast<unsigned int>(count));
  long copied = 0;
  if (count > kBlockSize) {
    // A large piece (a tag with pictures) is read whole, past the blocks.
    copied = readAt(position_, bytes.data(), count);
  } else {
    while (copied < count) {
      const long at = position_ + copied;
      const Block& block = blockAt(at - at % kBlockSize);
      const long offset = at - block.start;
      if (offset >= block.size) break;  // the file ended sooner than it said
      const long piece = std::min(count - copied, block.size - offset);
      std::memcpy(bytes.data() + copied, block.bytes.get() + offset, static_cast<std::size_t>(piece));
      copied += piece;
    }
  }
  bytes.resize(static_cast<unsigned int>(copied));
  position_ += copied;
  return bytes;
}

void CachedFileStream::seek(long offset, Position from) {
  if (!file_) return;
  const long base = from == Beginning ? 0 : from == Current ? position_ : size_;
  // As a file seek does: before the start is refused, past the end is not.
  if (offset < 0 ? base + offset < 0 : base > LONG_MAX - offset) return;
  position_ = base + offset;
}

}  // namespace dorvil_cli
