/*
 * Passes stream output straight to a C FILE: with no put area set, single characters go through
 * overflow to xsputn, and an error in bytes still buffered may surface only in close.
 */
#include "host/output_file.h"

#include <cerrno>
#include <cstring>

namespace KIV {

OutputFile::OutputFile(const char* path) {
  errno = 0;
  file_ = std::fopen(path, "wb");
  if (!file_) {
    fail(errno);
    return;
  }
  // Must come before any other operation on the stream.
  std::setvbuf(file_, buffer_, _IOFBF, sizeof buffer_);
}

OutputFile::~OutputFile() {
  if (file_) std::fclose(file_);
}

// A failure the system gave no reason for is still a failure.
void OutputFile::fail(int error) {
  if (error_ == 0) error_ = error != 0 ? error : EIO;
}

OutputFile::int_type OutputFile::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char byte = traits_type::to_char_type(c);
  return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
}

std::streamsize OutputFile::xsputn(const char_type* bytes, std::streamsize count) {
  if (!file_ || error_ != 0 || count <= 0) return 0;
  // Cleared so that a short write without a reason is not blamed on an older error.
  errno = 0;
  const std::size_t written = std::fwrite(bytes, 1, static_cast<std::size_t>(count), file_);
  if (written != static_cast<std::size_t>(count)) fail(errno);
  return static_cast<std::streamsize>(written);
}

std::string OutputFile::close() {
  if (file_) {
    errno = 0;
    if (std::fflush(file_) != 0) fail(errno);
    errno = 0;
    if (std::fclose(file_) != 0) fail(errno);
    // Keeps the destructor from closing again; a second close just returns the kept result.
    file_ = nullptr;
  }
  return error_ != 0 ? std::strerror(error_) : std::string();
}

}  // namespace KIV
