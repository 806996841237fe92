#include "fuzz_rendering.h"

#include <fstream>
#include <memory>
#include <new>
#include <ostream>

#include "engine/limits/work_budget.h"
#include "engine/values/object.h"
#include "fuzz_support.h"
#include "host/host_functions.h"

namespace dorvil_fuzz {

namespace {

constexpr std::size_t kOutputBytes = std::size_t{4} << 20;
// What a run may allocate in all. Ordinary templates stay far below it.
constexpr std::size_t kAllocationBytes = std::size_t{64} << 20;
constexpr std::size_t kBytesBeforeChunkEnd = 12;

}  // namespace

Rendering renderTemplate(const std::string& text, TemplateSource source, uint64_t steps, bool keepOutput) {
  Rendering result;
  KIV::WorkBudget::set(steps);
  try {
    KIV::ValueScope values;
    KIV::Symbols table(true);
    pushAlbums(table, sampleRecords());
    std::unique_ptr<KIV::Buffer> buffer;
    std::unique_ptr<KIV::Parser> parser;
    if (source == TemplateSource::File) {
      std::ofstream file("input.kiv", std::ios::binary | std::ios::trunc);
      file.write(text.data(), static_cast<std::streamsize>(text.size()));
      file.close();
      if (!file) fail("cannot write the template file");
      parser = std::make_unique<KIV::Parser>("input.kiv", table);
    } else {
      buffer = std::make_unique<KIV::Buffer>(text.data(), text.size());
      parser = std::make_unique<KIV::Parser>(*buffer, table);
    }
    for (std::size_t i = 0; i < KIV::kHostFunctionCount; ++i) {
      parser->addFunction(KIV::kHostFunctions[i].name, KIV::kHostFunctions[i].function);
    }
    CappedSink sink(kOutputBytes, keepOutput ? &result.output : nullptr);
    std::ostream out(&sink);
    {
      // Only the run is limited: once it has failed, the parser and the
      // value scope must still be able to clean up.
      AllocationBudget budget(kAllocationBytes);
      parser->run(out);
    }
    parser->getErrors(result.messages);
  } catch (const KIV::WorkBudgetExhausted&) {
    // The template would have run on; it is not a finding.
    result.budgetRanOut = true;
  } catch (const std::bad_alloc&) {
    // A request above the cap or beyond the allocation budget, failed cleanly.
    result.memoryRanOut = true;
  }
  if (AllocationBudget::refusedLastTime()) result.memoryRanOut = true;
  KIV::WorkBudget::set(0);
  return result;
}

std::string behindChunkBoundary(const uint8_t* data, std::size_t size) {
  std::string text = "@#";
  text.append(KIV::Buffer::ChunkSize - kBytesBeforeChunkEnd - 3, '-');
  text += '\n';
  text.append(reinterpret_cast<const char*>(data), size);
  return text;
}

}  // namespace dorvil_fuzz
