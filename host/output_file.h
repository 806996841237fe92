// The output file a render is written to, as a stream buffer over the C
// library's FILE so that every failure keeps the system's reason (errno):
// the host must learn that a page was not written, or was cut short, and
// why.
//
// The first failure of open, write, flush or close is kept; after it, later
// writes are dropped. The file writes through a buffer of ours: one it
// allocated itself could fail after the file was already truncated, losing
// the whole page without a reason.
#pragma once

#include <cstdio>
#include <streambuf>
#include <string>

namespace KIV {

class OutputFile : public std::streambuf {
 public:
  // Creates or truncates `path` for writing in binary mode.
  explicit OutputFile(const char* path);
  ~OutputFile() override;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Flushes and closes the file; returns the reason of the first failure
  // since it was opened (the system's text), or the empty text when every
  // step succeeded.
  std::string close();

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char_type* bytes, std::streamsize count) override;

 private:
  void fail(int error);

  std::FILE* file_ = nullptr;
  int error_ = 0;
  char buffer_[4096];
};

}  // namespace KIV
