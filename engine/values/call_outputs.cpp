#include "engine/values/call_outputs.h"

namespace KIV {

void CallOutputs::addOutput() {
  outputs_.push_back(std::make_unique<Output>());
}

CallOutputs::TextSink::int_type CallOutputs::TextSink::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  try {
    text.push_back(traits_type::to_char_type(c));
  } catch (...) {
    return traits_type::eof();
  }
  return c;
}

std::streamsize CallOutputs::TextSink::xsputn(const char_type* bytes, std::streamsize count) {
  try {
    text.append(bytes, static_cast<std::size_t>(count));
  } catch (...) {
    return 0;
  }
  return count;
}

}  // namespace KIV
