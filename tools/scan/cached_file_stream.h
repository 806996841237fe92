// A file as TagLib reads it, through a few blocks kept in memory. TagLib
// reads a file in many small pieces (a tag header, a frame header, the
// next kilobyte while it looks for a frame, the end of the file for the
// tags kept there), each a seek and a read of its own from the system:
// forty calls to the system for a small MP3 file, which cost a scan about
// as much as the parsing. Here each block of the file is read once, and
// the pieces are copied from it; a file of less than a block is one read.
//
// It behaves as TagLib's own file stream does for reading (a seek before
// the start is refused and leaves the position, a seek past the end is
// allowed and reads nothing), so TagLib reads the same tags through it.
// It never writes.
#pragma once

#include <tiostream.h>

#include <cstdio>
#include <memory>
#include <string>

namespace dorvil_cli {

class CachedFileStream : public TagLib::IOStream {
 public:
  // Opens the file for reading; isOpen() tells whether it could be, and
  // openError() why not.
  explicit CachedFileStream(const std::string& path);
  ~CachedFileStream() override;
  CachedFileStream(const CachedFileStream&) = delete;
  CachedFileStream& operator=(const CachedFileStream&) = delete;

  int openError() const { return openError_; }

  TagLib::FileName name() const override { return path_.c_str(); }
  TagLib::ByteVector readBlock(unsigned long length) override;
  void writeBlock(const TagLib::ByteVector&) override {}
  void insert(const TagLib::ByteVector&, unsigned long, unsigned long) override {}
  void removeBlock(unsigned long, unsigned long) override {}
  bool readOnly() const override { return true; }
  bool isOpen() const override { return file_ != nullptr; }
  void seek(long offset, Position from) override;
  long tell() const override { return position_; }
  long length() override { return size_; }
  void truncate(long) override {}

 private:
  static constexpr long kBlockSize = 16 * 1024;
  static constexpr int kBlocks = 4;  // the start, the end, and a little room
  struct Block {
    long start = -1;  // -1: holds nothing yet
    long size = 0;
    std::unique_ptr<char[]> bytes;
  };

  // The block that begins at `start` (a multiple of kBlockSize), read now
  // unless it is held; its size is short at the end of the file.
  const Block& blockAt(long start);
  // Reads `count` bytes at `at` into `into`; the number read.
  long readAt(long at, char* into, long count);

  std::string path_;
  std::FILE* file_ = nullptr;
  int openError_ = 0;
  long size_ = 0;
  long position_ = 0;
  Block blocks_[kBlocks];
  int nextToReplace_ = 0;
};

}  // namespace dorvil_cli
