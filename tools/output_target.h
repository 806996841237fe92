// Where the library writes the page, and how it reaches OUTPUT.
//
// A page that failed half way must never stand where a good one was. So a
// regular file (or one that does not exist yet) is rendered into a temporary
// file beside it, which replaces it only once the page was written whole.
// A device, a pipe or a socket is written directly: it cannot be replaced,
// and /dev/null (NUL on Windows) must stay a device. "-" is standard output:
// the page goes to a temporary file first and is then copied there, so that
// a page that could not be written completely sends nothing. Every failure
// to write reads "dorvil: cannot write output 'OUTPUT': reason", whoever
// found it. The temporary file goes when the program is interrupted too.
#pragma once

#include <string>

namespace dorvil_cli {

class OutputTarget {
 public:
  OutputTarget() = default;
  ~OutputTarget();
  OutputTarget(const OutputTarget&) = delete;
  OutputTarget& operator=(const OutputTarget&) = delete;

  // Checks OUTPUT and creates the temporary file if one is needed. Returns
  // false, after saying why on standard error, when it cannot be written.
  bool prepare(const std::string& output);
  // The path the library is to write the page to.
  const std::string& pathForLibrary() const;
  // After the render: moves or copies a complete page into place, or drops
  // an incomplete one and says so. `failure`: why the page is not whole
  // (empty when it is). Returns false when OUTPUT did not receive the whole
  // page.
  bool finish(const std::string& failure);

 private:
  enum class Mode { Direct, Replace, StandardOutput };
  bool copyToStandardOutput();
  void reportCannotWrite(const std::string& reason) const;
  void reportCannotWrite(int error) const;

  Mode mode_ = Mode::Direct;
  std::string output_;     // as given on the command line
  std::string final_;      // the file a temporary one replaces (links resolved)
  std::string temporary_;  // empty once moved or removed
};

}  // namespace dorvil_cli
