#include "engine/parser/call_outputs.h"

namespace KIV {

namespace {

// A text that grew large is not kept for later calls.
constexpr std::size_t kKeptCapacity = std::size_t{64} << 10;

}  // namespace

CallOutputs::Lease::Lease(CallOutputs& outputs) : outputs_(outputs), output_(nullptr) {
  if (outputs_.inUse_ == outputs_.outputs_.size()) outputs_.outputs_.push_back(std::make_unique<Output>());
  output_ = outputs_.outputs_[outputs_.inUse_++].get();
  output_->sink.text.clear();
  output_->stream.clear();
}

// Leases end in the reverse order of their start: calls nest.
CallOutputs::Lease::~Lease() {
  --outputs_.inUse_;
  if (output_->sink.text.capacity() > kKeptCapacity) std::string().swap(output_->sink.text);
}

CallOutputs::TextSink::int_type CallOutputs::TextSink::overflow(int_type c) {
  // An eof argument carries no character, so nothing is appended and success is returned.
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
    // The failed append left the text unchanged; a count short of the request makes the ostream
    // set badbit.
    return 0;
  }
  return count;
}

}  // namespace KIV
