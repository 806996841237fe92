// How the render targets (fuzz_render, fuzz_replay) render a template: the
// way the album export does, a Parser over a symbol table holding the sample
// albums, with the host functions registered, inside a ValueScope (values
// that hold themselves are reclaimed, not reported as leaks), under a work
// budget (templates may loop for ever by design) and an allocation budget,
// with output beyond a few megabytes refused by the sink.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/parser/parser.h"

namespace dorvil_fuzz {

// Where the template is read from: memory, or the file "input.kiv" in the
// scratch directory, written first (read lazily, chunk by chunk).
enum class TemplateSource { Memory, File };

struct Rendering {
  std::string output;  // kept only when asked for
  KIV::ErrorList messages;
  bool budgetRanOut = false;  // the work budget ended the render
  bool memoryRanOut = false;  // a request beyond the allocation budget failed (also one the library absorbed)
  bool complete() const { return !budgetRanOut && !memoryRanOut; }
};

Rendering renderTemplate(const std::string& text, TemplateSource source, uint64_t steps, bool keepOutput);

// An input marked for the file form (its first byte 1) becomes the template
// `data` behind a comment line that fills all but the last few bytes of the
// file's first chunk: reading it from a file then steps back and forth across
// the boundary of the chunks read.
constexpr uint8_t kFileFormMark = 1;
std::string behindChunkBoundary(const uint8_t* data, std::size_t size);

}  // namespace dorvil_fuzz
