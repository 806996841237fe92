// Renders each input twice in one process, under the same work budget: once
// reading every text each time it runs it (replaying switched off), once
// with everything that replays an earlier reading switched on. Both must give
// the same output bytes and, when they finish, the same messages and the same
// progress reports; a budget that runs out must run out at the same output.
//
// The budget does not switch anything off: every replay spends the steps its
// reading spent, so loops that replay texts, names, lists, kept expressions
// and their continuations all run here. Inputs that draw random numbers are
// rendered but not compared (each render seeds from the clock).
//
// An input that starts with the byte 1 is replayed from a file, behind a
// comment line that fills all but the last few bytes of the file's first
// chunk, as fuzz_render does: replays then move the reader across the
// boundary of the chunks read, and to the end of a file read lazily.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/compiled/compiled_switch.h"
#include "fuzz_rendering.h"
#include "fuzz_support.h"
#include "host/host_functions.h"

namespace {

// Half of fuzz_render's budget: every input is rendered twice.
constexpr uint64_t kSteps = 10000;

std::vector<int32_t>* progressLog = nullptr;

void recordProgress(int32_t kind, int32_t first, int32_t second) {
  if (progressLog != nullptr) progressLog->insert(progressLog->end(), {kind, first, second});
}

struct Rendered {
  dorvil_fuzz::Rendering rendering;
  std::vector<int32_t> progress;
};

Rendered render(const std::string& text, bool replay, dorvil_fuzz::TemplateSource source) {
  Rendered result;
  KIV::CompiledSwitch::set(replay);
  progressLog = &result.progress;
  result.rendering = dorvil_fuzz::renderTemplate(text, source, kSteps, true);
  progressLog = nullptr;
  KIV::CompiledSwitch::set(true);
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  dorvil_fuzz::enterScratchDirectory(dorvil_fuzz::includableFiles(), argc, argv);
  KIV::progressSlot() = recordProgress;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::string text;
  dorvil_fuzz::TemplateSource replaySource = dorvil_fuzz::TemplateSource::Memory;
  if (size > 0 && data[0] == dorvil_fuzz::kFileFormMark) {
    text = dorvil_fuzz::behindChunkBoundary(data + 1, size - 1);
    replaySource = dorvil_fuzz::TemplateSource::File;
  } else {
    text.assign(reinterpret_cast<const char*>(data), size);
  }
  const Rendered reading = render(text, false, dorvil_fuzz::TemplateSource::Memory);
  const Rendered replaying = render(text, true, replaySource);
  const dorvil_fuzz::Rendering& read = reading.rendering;
  const dorvil_fuzz::Rendering& replayed = replaying.rendering;
  // Running out of memory depends on how much each way allocates: nothing
  // to compare then.
  if (read.memoryRanOut || replayed.memoryRanOut || text.find("@rand") != std::string::npos) return 0;
  if (read.budgetRanOut != replayed.budgetRanOut) {
    dorvil_fuzz::fail("the work budget ran out in one way only", read.budgetRanOut ? "reading" : "replaying");
  }
  if (read.output != replayed.output) dorvil_fuzz::fail("replaying writes other output than reading", replayed.output);
  if (read.budgetRanOut) return 0;
  if (read.messages != replayed.messages) dorvil_fuzz::fail("replaying reports other messages than reading");
  if (reading.progress != replaying.progress) dorvil_fuzz::fail("replaying reports other progress than reading");
  return 0;
}
