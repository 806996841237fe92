// End-to-end test harness: a template text (plus optional files it includes,
// plus optional album records) in; the rendered bytes, the exact messages
// and the progress reports out.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace dorvil_test {

using Files = std::map<std::string, std::string>;

struct Rendered {
  std::string output;
  std::vector<std::string> messages;
};

// One end-to-end case: the template, the exact output, the exact messages.
struct Case {
  std::string name;
  std::string text;
  std::string output;
  std::vector<std::string> messages = {};
  Files files = {};
};

// Renders every case and compares output and messages whole, naming the
// case on failure.
void checkCases(const std::vector<Case>& cases);

// Renders `text` with a fresh public Parser over a memory buffer. `files`
// (name -> content) are written to a scratch directory that is the current
// directory during the render, so the template includes them by name.
Rendered render(const std::string& text, const Files& files = {});

struct Exported {
  std::string output;                            // bytes of the output file
  std::vector<std::string> messages;             // as the comment callback saw them
  std::vector<std::array<int32_t, 3>> progress;  // as the progress callback saw them
  bool outputExists = false;
};

// Runs the album export in-process: the records become the album list, the
// template is written to a scratch file and rendered into another one.
Exported exportAlbums(const std::string& templateText, const std::vector<std::string>& records,
                      const Files& files = {});

// A scratch directory, removed with its files when the object goes away.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  const std::string& path() const { return path_; }
  std::string write(const std::string& name, const std::string& content) const;

 private:
  std::string path_;
};

std::string readFile(const std::string& path);

// Joins album fields with the 0xA7 separator.
std::string record(const std::vector<std::string>& fields);

// The albums file as the command-line renderer reads it: one album per line,
// TAB between fields; each record joins them with 0xA7 and writes an empty
// field as one space, because the library skips empty fields.
std::vector<std::string> recordsFromAlbumsText(const std::string& text);

// The stack of a host thread on some platforms: the nesting bounds must
// hold within it.
constexpr std::size_t kHostStack = 1024 * 1024;

// `text` written `count` times, for deep and long templates.
inline std::string repeat(const std::string& text, int count) {
  std::string result;
  result.reserve(text.size() * static_cast<std::size_t>(count < 0 ? 0 : count));
  for (int i = 0; i < count; ++i) result += text;
  return result;
}

// Runs `work` on a thread whose stack is `stackBytes` large (hosts may call
// us on a 1 MB stack).
void runOnStack(std::size_t stackBytes, void (*work)(void*), void* argument);

}  // namespace dorvil_test
