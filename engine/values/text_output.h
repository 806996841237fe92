// Writing texts to the page stream.
//
// A render writes many short pieces: a template's text between two names, a
// value, an escaped field. std::ostream::write builds a sentry around every
// piece, which costs more than most pieces; these streams are never tied and
// never throw, so the piece goes straight to the stream's buffer, with the
// stream's state kept as write would keep it.
#pragma once

#include <cstddef>
#include <ios>
#include <ostream>
#include <string_view>

namespace KIV {

inline void writeText(std::ostream& out, const char* data, std::size_t size) {
  if (!out.good()) {
    out.setstate(std::ios::failbit);
    return;
  }
  const auto count = static_cast<std::streamsize>(size);
  try {
    if (out.rdbuf()->sputn(data, count) != count) out.setstate(std::ios::badbit);
  } catch (...) {
    out.setstate(std::ios::badbit);
  }
}

inline void writeText(std::ostream& out, std::string_view text) {
  writeText(out, text.data(), text.size());
}

}  // namespace KIV
