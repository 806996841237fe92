/*
 * Folds a run of equal messages into one printed line: add holds the newest message and counts its
 * repeats, a different message flushes the run, and the last run appears only once the caller
 * calls flush.
 */
#include "message_log.h"

namespace dorvil_cli {

std::string oneLine(const std::string& message) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string line;
  line.reserve(message.size());
  for (const char c : message) {
    // Plain char may be signed, and a UTF-8 byte such as 0xC3 would then be negative and count as
    // below 0x20.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n') {
      line += "\\n";
    } else if (c == '\r') {
      line += "\\r";
    } else if ((byte < 0x20 && c != '\t') || byte == 0x7F) {
      line += "\\x";
      line += kHex[byte >> 4];
      line += kHex[byte & 0xF];
    } else {
      line += c;
    }
  }
  return line;
}

void MessageLog::add(const std::string& message) {
  ++count_;
  // The counter, not an empty held_, tells whether a run is open, so empty messages are counted
  // too.
  if (heldRepeats_ > 0 && message == held_) {
    ++heldRepeats_;
    return;
  }
  flush();
  held_ = message;
  heldRepeats_ = 1;
}

void MessageLog::flush() {
  if (heldRepeats_ == 0) return;
  const std::string line = oneLine(held_);
  if (heldRepeats_ == 1) {
    std::fprintf(stream_, "%s\n", line.c_str());
  } else {
    std::fprintf(stream_, "%s (%lu times)\n", line.c_str(), heldRepeats_);
  }
  if (hints_) {
    for (const std::string& hint : hints_->hintsFor(held_)) {
      if (hintsShown_.insert(hint).second) std::fprintf(stream_, "  hint: %s\n", oneLine(hint).c_str());
    }
  }
  std::fflush(stream_);
  heldRepeats_ = 0;
  held_.clear();
}

}  // namespace dorvil_cli
