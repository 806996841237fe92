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
#include <fstream>
#include <memory>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "engine/parser/parser.h"
#include "engine/parser/work_budget.h"
#include "engine/source/replay_switch.h"
#include "engine/values/object.h"
#include "fuzz_support.h"
#include "host/host_functions.h"

namespace {

// Half of fuzz_render's budget: every input is rendered twice.
constexpr uint64_t kSteps = 10000;
constexpr std::size_t kOutputBytes = std::size_t{4} << 20;
constexpr std::size_t kAllocationBytes = std::size_t{64} << 20;

std::vector<int32_t>* progressLog = nullptr;

void recordProgress(int32_t kind, int32_t first, int32_t second) {
  if (progressLog != nullptr) progressLog->insert(progressLog->end(), {kind, first, second});
}

struct Rendering {
  std::string output;
  KIV::ErrorList messages;
  std::vector<int32_t> progress;
  bool budgetRanOut = false;
  bool memoryRanOut = false;
};

constexpr uint8_t kFileFormMark = 1;
constexpr std::size_t kBytesBeforeChunkEnd = 12;

enum class Source { Memory, File };

Rendering render(const std::string& text, bool replay, Source source) {
  Rendering result;
  KIV::ReplaySwitch::set(replay);
  progressLog = &result.progress;
  KIV::WorkBudget::set(kSteps);
  try {
    KIV::ValueScope values;
    KIV::Symbols table(true);
    dorvil_fuzz::pushAlbums(table, dorvil_fuzz::sampleRecords());
    std::unique_ptr<KIV::Buffer> buffer;
    std::unique_ptr<KIV::Parser> parser;
    if (source == Source::File) {
      std::ofstream file("input.kiv", std::ios::binary | std::ios::trunc);
      file.write(text.data(), static_cast<std::streamsize>(text.size()));
      file.close();
      if (!file) dorvil_fuzz::fail("cannot write the template file");
      parser = std::make_unique<KIV::Parser>("input.kiv", table);
    } else {
      buffer = std::make_unique<KIV::Buffer>(text.data(), text.size());
      parser = std::make_unique<KIV::Parser>(*buffer, table);
    }
    for (std::size_t i = 0; i < KIV::kHostFunctionCount; ++i) {
      parser->addFunction(KIV::kHostFunctions[i].name, KIV::kHostFunctions[i].function);
    }
    dorvil_fuzz::CappedSink sink(kOutputBytes, &result.output);
    std::ostream out(&sink);
    {
      dorvil_fuzz::AllocationBudget budget(kAllocationBytes);
      parser->run(out);
    }
    parser->getErrors(result.messages);
  } catch (const KIV::WorkBudgetExhausted&) {
    result.budgetRanOut = true;
  } catch (const std::bad_alloc&) {
    result.memoryRanOut = true;
  }
  KIV::WorkBudget::set(0);
  progressLog = nullptr;
  KIV::ReplaySwitch::set(true);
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
  Source replaySource = Source::Memory;
  if (size > 0 && data[0] == kFileFormMark) {
    text = "@#";
    text.append(KIV::Buffer::ChunkSize - kBytesBeforeChunkEnd - 3, '-');
    text += '\n';
    text.append(reinterpret_cast<const char*>(data) + 1, size - 1);
    replaySource = Source::File;
  } else {
    text.assign(reinterpret_cast<const char*>(data), size);
  }
  const Rendering reading = render(text, false, Source::Memory);
  const Rendering replaying = render(text, true, replaySource);
  // Running out of memory depends on how much each way allocates: nothing
  // to compare then.
  if (reading.memoryRanOut || replaying.memoryRanOut || text.find("@rand") != std::string::npos) return 0;
  if (reading.budgetRanOut != replaying.budgetRanOut) {
    dorvil_fuzz::fail("the work budget ran out in one way only", reading.budgetRanOut ? "reading" : "replaying");
  }
  if (reading.output != replaying.output) {
    dorvil_fuzz::fail("replaying writes other output than reading", replaying.output);
  }
  if (reading.budgetRanOut) return 0;
  if (reading.messages != replaying.messages) dorvil_fuzz::fail("replaying reports other messages than reading");
  if (reading.progress != replaying.progress) dorvil_fuzz::fail("replaying reports other progress than reading");
  return 0;
}
