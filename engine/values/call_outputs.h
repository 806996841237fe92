// Streams into texts for the calls that expressions make (@f(...) as an
// operand or argument). Building a std::ostream sets up a locale, which costs
// more than most calls, so the streams are built once per render and reused;
// calls nest, so there is one per level in use.
#pragma once

#include <cstddef>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

namespace KIV {

class CallOutputs {
  // Appends to a text; a text that cannot grow (memory ran out) makes the
  // stream bad, as a string stream would be.
  class TextSink : public std::streambuf {
   public:
    std::string text;

   protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char_type* bytes, std::streamsize count) override;
  };
  struct Output {
    TextSink sink;
    std::ostream stream{&sink};
  };

 public:
  // One stream with its text, empty and in a good state, held for the life
  // of one call.
  class Lease {
   public:
    explicit Lease(CallOutputs& outputs) : outputs_(outputs) {
      if (outputs_.inUse_ == outputs_.outputs_.size()) outputs_.addOutput();
      output_ = outputs_.outputs_[outputs_.inUse_++].get();
      output_->sink.text.clear();
      if (!output_->stream.good()) output_->stream.clear();
    }
    // Leases end in the reverse order of their start: calls nest.
    ~Lease() {
      --outputs_.inUse_;
      if (output_->sink.text.capacity() > kKeptCapacity) std::string().swap(output_->sink.text);
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    std::ostream& stream() { return output_->stream; }
    const std::string& text() const { return output_->sink.text; }

   private:
    CallOutputs& outputs_;
    Output* output_ = nullptr;
  };

 private:
  // A text that grew large is not kept for later calls.
  static constexpr std::size_t kKeptCapacity = std::size_t{64} << 10;
  void addOutput();

  std::vector<std::unique_ptr<Output>> outputs_;
  std::size_t inUse_ = 0;
};

}  // namespace KIV
