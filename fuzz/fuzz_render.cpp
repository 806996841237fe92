// Renders an arbitrary template the way the album export does: a Parser over
// a symbol table holding a small album list, with the six host functions
// registered. Templates may include the fixed files of fuzz_support.cpp.
//
// Each input runs inside a ValueScope, so values that hold themselves are
// reclaimed and do not read as leaks, and under a work budget, so that a
// template that loops for ever ends. What the run may allocate is bounded as
// well (fuzz_support.h), and output beyond a few megabytes is refused by the
// sink. Besides the sanitizers, the target checks that every message names
// its line, and that a template read from a file renders as it does from
// memory.
#include <cstdint>
#include <fstream>
#include <memory>
#include <new>
#include <ostream>
#include <string>

#include "engine/parser/parser.h"
#include "engine/parser/work_budget.h"
#include "engine/values/object.h"
#include "fuzz_support.h"
#include "host/host_functions.h"

namespace {

// Enough for loops hundreds of passes long; an input that runs out of it costs
// about a tenth of a second with the sanitizers, and many inputs loop for ever.
constexpr uint64_t kSteps = 20000;
constexpr std::size_t kOutputBytes = std::size_t{4} << 20;
// What a run may allocate in all. Ordinary templates stay far below it.
constexpr std::size_t kAllocationBytes = std::size_t{64} << 20;

void ignoreProgress(int32_t, int32_t, int32_t) {}

void checkMessages(const KIV::ErrorList& messages) {
  for (const std::string& message : messages) {
    if (message.find(" at line ") == std::string::npos) {
      dorvil_fuzz::fail("message without its line", message);
    }
  }
}

// What one render gave; `complete` is false when a budget ended it.
struct Rendering {
  std::string output;
  KIV::ErrorList messages;
  bool complete = false;
};

enum class Source { Memory, File };

Rendering render(const std::string& text, Source source, bool keepOutput) {
  Rendering result;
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
    dorvil_fuzz::CappedSink sink(kOutputBytes, keepOutput ? &result.output : nullptr);
    std::ostream out(&sink);
    {
      // Only the run is limited: once it has failed, the parser and the
      // value scope must still be able to clean up.
      dorvil_fuzz::AllocationBudget budget(kAllocationBytes);
      parser->run(out);
    }
    parser->getErrors(result.messages);
    checkMessages(result.messages);
    result.complete = true;
  } catch (const KIV::WorkBudgetExhausted&) {
    // The template would have run on; it is not a finding.
  } catch (const std::bad_alloc&) {
    // A request above the cap or beyond the allocation budget, failed cleanly.
  }
  KIV::WorkBudget::set(0);
  return result;
}

// An input that starts with the byte 1 is also rendered from a file, the way
// the export reads its template, behind a comment line that fills all but the
// last few bytes of the file's first chunk: loops and look-aheads in the
// template then step back across the boundary of the chunks read. The two
// renders of the same bytes must agree (unless @rand makes them differ).
constexpr uint8_t kFileFormMark = 1;
constexpr std::size_t kBytesBeforeChunkEnd = 12;

void renderBothForms(const uint8_t* data, std::size_t size) {
  std::string text = "@#";
  text.append(KIV::Buffer::ChunkSize - kBytesBeforeChunkEnd - 3, '-');
  text += '\n';
  text.append(reinterpret_cast<const char*>(data), size);
  const Rendering fromFile = render(text, Source::File, true);
  const Rendering fromMemory = render(text, Source::Memory, true);
  if (!fromFile.complete || !fromMemory.complete || text.find("@rand") != std::string::npos) return;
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
  if (size > 0 && data[0] == kFileFormMark) {
    renderBothForms(data + 1, size - 1);
  } else {
    render(std::string(reinterpret_cast<const char*>(data), size), Source::Memory, false);
  }
  return 0;
}
