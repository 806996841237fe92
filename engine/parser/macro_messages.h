// Messages recorded inside macro bodies. A macro call drops its body's
// messages: hosts rely on a page built from macros reporting only what its
// own text gets wrong. A host that wants them (a renderer showing an author
// every mistake) installs a collector for the time of a render; each macro
// call then hands over its body's messages, each saying which macro it came
// from and the line of the call.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace KIV {

// Installs `into` as the place macro messages go until it is destroyed; the
// collector it replaced (an export started from inside a callback) is put
// back then.
class MacroMessageCollector {
 public:
  explicit MacroMessageCollector(std::vector<std::string>& into);
  ~MacroMessageCollector();
  MacroMessageCollector(const MacroMessageCollector&) = delete;
  MacroMessageCollector& operator=(const MacroMessageCollector&) = delete;

 private:
  std::vector<std::string>* previous_;
};

// A macro call's hook: `callText` is "@name", `callLine` the caller's line
// when the call ended. Keeps nothing unless a collector is installed.
void keepMacroMessages(const std::string& callText, int32_t callLine, const std::vector<std::string>& messages);

}  // namespace KIV
