#include "engine/source/buffer.h"

#include <algorithm>

namespace KIV {

Buffer::Buffer(const char* path) : data_(ChunkSize, '\0') {
  if (path != nullptr) stream_ = std::make_unique<std::ifstream>(path, std::ios::in | std::ios::binary);
  if (!stream_ || !stream_->is_open()) exhausted_ = true;
  readChunk();
}

// A text longer than MaxLength is cut there: offsets beyond it could not be
// represented.
Buffer::Buffer(const char* bytes, std::size_t size) {
  const std::size_t held = std::min<std::size_t>(size, MaxLength);
  if (held > 0) data_.assign(bytes, held);
  length_ = static_cast<uint32_t>(held);
  exhausted_ = held == 0;
}

Buffer::~Buffer() = default;

// A short read keeps its bytes; the end is only declared when a later read
// finds nothing, which get triggers as soon as the last held byte is taken.
// That is what makes hasMore an exact end-of-input test.
bool Buffer::readChunk() {
  if (exhausted_ || !stream_ || !stream_->good() || length_ == MaxLength) return exhausted_ = true;
  const uint32_t wanted = std::min<uint32_t>(ChunkSize, MaxLength - length_);
  if (data_.size() - length_ < wanted) {
    const std::size_t needed = std::size_t{length_} + wanted;
    data_.resize(std::min<std::size_t>(std::max(needed, data_.size() * 2), MaxLength));
  }
  stream_->read(&data_[length_], wanted);
  const std::streamsize delivered = stream_->gcount();
  if (delivered <= 0) return exhausted_ = true;
  length_ += static_cast<uint32_t>(delivered);
  return false;
}

// Reading ahead to reach the target may meet the end of the source; a failed
// seek then leaves the buffer exactly as it was, including hasMore.
bool Buffer::seek(uint32_t target) {
  const bool wasExhausted = exhausted_;
  while (!exhausted_ && target >= length_) readChunk();
  if (target >= length_) {
    exhausted_ = wasExhausted;
    return true;
  }
  position_ = target;
  exhausted_ = false;
  return false;
}

}  // namespace KIV
