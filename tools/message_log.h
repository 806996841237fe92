// The library's messages as the renderer shows them on standard error: one
// message per line whatever it holds (line ends and other control bytes in
// it are written escaped, as \n, \r or \xNN), and a run of identical
// messages (an unclosed block inside a loop over thousands of albums sends
// the same one thousands of times) shown once with its count. Below a
// message come the renderer's hints for it, each line marked "hint:"; a
// hint already shown is not repeated.
#pragma once

#include <cstdio>
#include <set>
#include <string>

#include "message_hints.h"

namespace dorvil_cli {

class MessageLog {
 public:
  explicit MessageLog(std::FILE* stream) : stream_(stream) {}

  // Where hints come from from now on; none without.
  void useHints(const MessageHints* hints) { hints_ = hints; }

  // A message as the library sent it. The last one is held until a
  // different one arrives or `flush` is called, so that a run is counted.
  void add(const std::string& message);
  // Writes the message held back, if any.
  void flush();
  // Messages received so far, repeats included.
  unsigned long count() const { return count_; }

 private:
  std::FILE* stream_;
  const MessageHints* hints_ = nullptr;
  std::set<std::string> hintsShown_;
  std::string held_;
  unsigned long heldRepeats_ = 0;
  unsigned long count_ = 0;
};

// `message` on one line: control bytes (TAB aside) written as escapes.
std::string oneLine(const std::string& message);

}  // namespace dorvil_cli
