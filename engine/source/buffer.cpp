#include "engine/source/buffer.h"

#include <algorithm>

namespace KIV {

namespace {

// A file's length sizes the storage block up to this much in advance; beyond
// it the block grows as reading goes on, so that a huge file does not claim
// memory it may never be read into.
constexpr std::streamoff MaxReservation = std::streamoff{256} << 20;

}  // namespace

Buffer::Buffer(const char* path) {
  if (path != nullptr) stream_ = std::make_unique<std::ifstream>(path, std::ios::in | std::ios::binary);
  if (!stream_ || !stream_->is_open()) {
    exhausted_ = true;
  } else {
    reserveFileLength();
  }
  readChunk();
}

// A text longer than MaxLength is cut there: offsets beyond it could not be
// represented.
Buffer::Buffer(const char* bytes, std::size_t size) {
  const std::size_t held = std::min<std::size_t>(size, MaxLength);
  if (held > 0) data_.assign(bytes, held);
  bytes_ = data_.data();
  size_ = static_cast<uint32_t>(data_.size());
  exhausted_ = held == 0;
}

Buffer::Buffer(Borrowed, const char* bytes, std::size_t size)
    : bytes_(bytes), size_(static_cast<uint32_t>(std::min<std::size_t>(size, MaxLength))) {
  exhausted_ = size_ == 0;
}

Buffer::~Buffer() = default;

// Sizing the block from the file's length spares the copies of repeated
// growth; reading itself stays lazy, chunk by chunk. A stream that cannot seek
// (a pipe) is simply read with growth as it goes.
void Buffer::reserveFileLength() {
  std::filebuf& file = *stream_->rdbuf();
  const std::streamoff length = file.pubseekoff(0, std::ios::end, std::ios::in);
  if (length < 0) return;
  if (file.pubseekoff(0, std::ios::beg, std::ios::in) != 0) {
    stream_->setstate(std::ios::badbit);  // lost the start: read nothing rather than a tail
    return;
  }
  data_.reserve(static_cast<std::size_t>(std::min(length, MaxReservation)));
}

// A short read keeps its bytes; the end is only declared when a later read
// finds nothing, which get triggers as soon as the last held byte is taken.
// That is what makes hasMore an exact end-of-input test.
bool Buffer::readChunk() {
  if (exhausted_ || !stream_ || !stream_->good() || size_ >= MaxLength) return exhausted_ = true;
  char chunk[ChunkSize];
  const auto wanted =
      static_cast<std::streamsize>(std::min<std::size_t>(ChunkSize, MaxLength - data_.size()));
  stream_->read(chunk, wanted);
  const std::streamsize delivered = stream_->gcount();
  if (delivered <= 0) return exhausted_ = true;
  data_.append(chunk, static_cast<std::size_t>(delivered));
  bytes_ = data_.data();
  size_ = static_cast<uint32_t>(data_.size());
  return false;
}

// Reading ahead to reach the target may meet the end of the source; a failed
// seek then leaves the buffer exactly as it was, including hasMore.
bool Buffer::seekAhead(uint32_t target) {
  const bool wasExhausted = exhausted_;
  while (!exhausted_ && target >= size_) readChunk();
  if (target >= size_) {
    exhausted_ = wasExhausted;
    return true;
  }
  position_ = target;
  exhausted_ = false;
  return false;
}

bool Buffer::seekAheadOrEnd(uint32_t target) {
  if (!seekAhead(target)) return false;
  while (!exhausted_ && target >= size_) readChunk();
  if (target != size_ || !exhausted_) return true;
  position_ = target;
  return false;
}

}  // namespace KIV
