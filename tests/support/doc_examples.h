// The examples of a markdown document written for template authors. An
// example is a fenced block marked `kiv` (the template), followed at once by
// a block marked `output` (the exact page it gives) and, when the template
// causes messages, a block marked `messages` (one message per line, as the
// host receives them). Blocks marked `file NAME` before an example are files
// it may include, by NAME; a block marked `messages-with-macro-messages`
// after them holds every message a host receives that asked for the
// messages of macro bodies too (what `dorvil --macro-messages` shows); one block marked `albums` holds the sample
// collection every example sees, in the albums-file format (one album per
// line, TAB between fields). Any other fenced block is prose.
#pragma once

#include <string>
#include <vector>

#include "support/harness.h"

namespace dorvil_test {

struct DocExample {
  int line = 0;  // of the opening fence of the template block
  std::string text;
  std::string output;
  std::string messages;  // every message followed by a line end
  // With the messages of macro bodies asked for; the output is the same.
  bool withMacroMessages = false;
  std::string macroMessages;
  Files files;
};

struct DocExamples {
  std::vector<DocExample> examples;
  std::vector<std::string> albumRecords;
  // Blocks that break the convention, each naming its line: an example
  // without its output, an output or messages block that follows no
  // example, a file nothing uses. Each is a failure of the document.
  std::vector<std::string> problems;
};

DocExamples extractDocExamples(const std::string& markdown);

// The mark of the block of messages with those of macro bodies.
inline const char kMacroMessages[] = "messages-with-macro-messages";

}  // namespace dorvil_test
