// Renders an arbitrary template the way the album export does (see
// fuzz_rendering.h). Templates may include the fixed files of
// fuzz_support.cpp. Besides the sanitizers, the target checks that every
// message names its line, and that a template read from a file renders as it
// does from memory.
#include <cstdint>
#include <string>

#include "fuzz_rendering.h"
#include "fuzz_support.h"
#include "host/host_functions.h"

namespace {

// Enough for loops hundreds of passes long; an input that runs out of it costs
// about a tenth of a second with the sanitizers, and many inputs loop for ever.
constexpr uint64_t kSteps = 20000;

void ignoreProgress(int32_t, int32_t, int32_t) {}

void checkMessages(const KIV::ErrorList& messages) {
  for (const std::string& message : messages) {
    if (message.find(" at line ") == std::string::npos) {
      dorvil_fuzz::fail("message without its line", message);
    }
  }
}

dorvil_fuzz::Rendering render(const std::string& text, dorvil_fuzz::TemplateSource source, bool keepOutput) {
  dorvil_fuzz::Rendering result = dorvil_fuzz::renderTemplate(text, source, kSteps, keepOutput);
  checkMessages(result.messages);
  return result;
}

// An input marked for the file form is also rendered from a file, the way
// the export reads its template: loops and look-aheads in the template then
// step back across the boundary of the chunks read. The two renders of the
// same bytes must agree (unless @rand makes them differ).
void renderBothForms(const uint8_t* data, std::size_t size) {
  const std::string text = dorvil_fuzz::behindChunkBoundary(data, size);
  const dorvil_fuzz::Rendering fromFile = render(text, dorvil_fuzz::TemplateSource::File, true);
  const dorvil_fuzz::Rendering fromMemory = render(text, dorvil_fuzz::TemplateSource::Memory, true);
  if (!fromFile.complete() || !fromMemory.complete() || text.find("@rand") != std::string::npos) return;
  if (fromFile.output != fromMemory.output) dorvil_fuzz::fail("file and memory forms render differently");
  if (fromFile.messages != fromMemory.messages) {
    dorvil_fuzz::fail("file and memory forms report differently");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  dorvil_fuzz::enterScratchDirectory(dorvil_fuzz::includableFiles(), argc, argv);
  KIV::progressSlot() = ignoreProgress;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size > 0 && data[0] == dorvil_fuzz::kFileFormMark) {
    renderBothForms(data + 1, size - 1);
  } else {
    render(std::string(reinterpret_cast<const char*>(data), size), dorvil_fuzz::TemplateSource::Memory, false);
  }
  return 0;
}
