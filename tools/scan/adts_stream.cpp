#include "adts_stream.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace dorvil_cli {

namespace {

// The sampling frequencies an ADTS header names by index; 13 to 15 are
// not used.
constexpr unsigned kSampleRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                     22050, 16000, 12000, 11025, 8000,  7350};
constexpr std::size_t kHeaderSize = 7;  // without the CRC that may follow

struct FrameHeader {
  unsigned sampleRate;
  std::uint64_t length;  // the whole frame, header included
  unsigned samples;
};

// The ADTS frame header in `b` (kHeaderSize bytes); false when it is none:
// no sync, MPEG audio's layer bits, an unused frequency, a length shorter
// than the header.
bool readHeader(const unsigned char* b, FrameHeader& header) {
  if (b[0] != 0xFF || (b[1] & 0xF6) != 0xF0) return false;
  const unsigned rateIndex = (b[2] >> 2) & 0x0F;
  if (rateIndex >= sizeof kSampleRates / sizeof kSampleRates[0]) return false;
  const bool withCrc = (b[1] & 0x01) == 0;
  header.length =
      (static_cast<std::uint64_t>(b[3] & 0x03) << 11) | (static_cast<std::uint64_t>(b[4]) << 3) | (b[5] >> 5);
  if (header.length < kHeaderSize + (withCrc ? 2 : 0)) return false;
  header.sampleRate = kSampleRates[rateIndex];
  header.samples = 1024 * ((b[6] & 0x03) + 1u);
  return true;
}

// Bytes of a file by their offset, read a block at a time: counting the
// frames of a stream reads it once from start to end.
class BlockReader {
 public:
  explicit BlockReader(std::FILE* file) : file_(file) {}

  // The `count` bytes at `offset` (count at most a block's); null past the
  // end or when the file cannot be read there.
  const unsigned char* at(std::uint64_t offset, std::size_t count) {
    if (offset < start_ || offset + count > start_ + size_) {
      if (offset > static_cast<std::uint64_t>(LONG_MAX) ||
          std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0)
        return nullptr;
      start_ = offset;
      size_ = std::fread(block_.get(), 1, kBlockSize, file_);
    }
    return offset + count <= start_ + size_ ? block_.get() + (offset - start_) : nullptr;
  }

 private:
  static constexpr std::size_t kBlockSize = 64 * 1024;

  std::FILE* file_;
  std::unique_ptr<unsigned char[]> block_{new unsigned char[kBlockSize]};
  std::uint64_t start_ = 0;
  std::size_t size_ = 0;
};

// Where the audio begins: after an ID3v2 tag (its ten bytes of header, the
// size they give, and a footer when the flags say so), else at 0.
std::uint64_t afterId3v2(BlockReader& reader) {
  const unsigned char* b = reader.at(0, 10);
  if (!b || b[0] != 'I' || b[1] != 'D' || b[2] != '3') return 0;
  std::uint64_t size = 0;
  for (int i = 6; i < 10; ++i) {
    if (b[i] & 0x80) return 0;  // not a tag's size: not a tag
    size = size << 7 | b[i];
  }
  return 10 + size + ((b[5] & 0x10) ? 10 : 0);
}

}  // namespace

AdtsStream readAdtsStream(const std::string& path) {
  AdtsStream stream;
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!file) return stream;
  // The blocks are this reader's buffer; the stream's own would copy them twice.
  std::setvbuf(file.get(), nullptr, _IONBF, 0);
  BlockReader reader(file.get());
  std::uint64_t offset = afterId3v2(reader);
  FrameHeader first;
  const unsigned char* bytes = reader.at(offset, kHeaderSize);
  if (!bytes || !readHeader(bytes, first)) return stream;
  // A second frame where the first ends, or the end of the file there: a
  // lone sync word in junk is not a stream.
  const std::uint64_t second = offset + first.length;
  FrameHeader next;
  const unsigned char* after = reader.at(second, kHeaderSize);
  const bool secondFrame = after && readHeader(after, next);
  const bool endsThere = reader.at(second - 1, 1) && !reader.at(second, 1);
  if (!secondFrame && !endsThere) return stream;
  std::uint64_t samples = 0;
  FrameHeader frame;
  while ((bytes = reader.at(offset, kHeaderSize)) && readHeader(bytes, frame)) {
    samples += frame.samples;
    ++stream.frames;
    offset += frame.length;
  }
  stream.found = true;
  stream.seconds = static_cast<unsigned>(samples / first.sampleRate);
  return stream;
}

}  // namespace dorvil_cli
