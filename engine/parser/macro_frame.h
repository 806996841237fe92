// A macro body runs in the interpreter that calls it: for the time of the
// call, the frame sets the caller's record up as a fresh interpreter over the
// body would start (its lexer reading the body, no open blocks or loops, no
// messages, a generator not yet seeded, no lists being recorded), and puts
// the caller's state back on every way out, an exception included. The
// tables are the caller's anyway; the slots of kept expressions are used as a
// stack, so the body shares them.
#pragma once

#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

#include "engine/parser/parser_state.h"

namespace KIV {

class MacroFrame {
 public:
  // What the body recorded, for the caller to take after the frame ended.
  struct Messages {
    std::vector<std::string> errors;
    std::string nestingRefusal;
  };

  MacroFrame(ParserState& state, Buffer& body, int32_t bodyLine, BlockPrograms* programs, Messages& messages)
      : state_(state),
        messages_(messages),
        reading_(state.lexer.startReading(body, bodyLine)),
        programs_(state.programs),
        errorCount_(state.errors.size()),
        blockDepth_(state.blockDepth),
        loopDepth_(state.loopDepth),
        loopControl_(state.loopControl),
        stepsInCalls_(state.stepsInCalls),
        openRecordings_(state.openRecordings) {
    state.programs = programs;
    // Most renders never draw a number: only a generator in use is put aside.
    if (state.random.seeded()) {
      random_ = state.random;
      state.random = RandomGenerator();
    }
    // A refusal the caller met stays out of the body's sight: the body
    // reports its own first one.
    if (!state.nestingRefusal.empty()) state.nestingRefusal.swap(callerRefusal_);
    state.blockDepth = 0;
    state.loopDepth = 0;
    state.loopControl = 0;
    state.stepsInCalls = 0;
    state.openRecordings = 0;
    state.shareReach();
  }
  ~MacroFrame() {
    state_.lexer.resumeReading(reading_);
    state_.programs = programs_;
    if (random_.seeded() || state_.random.seeded()) state_.random = random_;
    // The body's messages were recorded after the caller's.
    std::vector<std::string>& errors = state_.errors;
    if (errors.size() > errorCount_) {
      const auto first = errors.begin() + static_cast<std::ptrdiff_t>(errorCount_);
      try {
        messages_.errors.assign(std::make_move_iterator(first), std::make_move_iterator(errors.end()));
      } catch (...) {
        // Memory ran out: the body's messages are dropped, as a collector
        // drops what it cannot keep.
      }
      errors.erase(first, errors.end());
    }
    if (!state_.nestingRefusal.empty()) state_.nestingRefusal.swap(messages_.nestingRefusal);
    if (!callerRefusal_.empty()) state_.nestingRefusal.swap(callerRefusal_);
    state_.blockDepth = blockDepth_;
    state_.loopDepth = loopDepth_;
    state_.loopControl = loopControl_;
    state_.stepsInCalls = stepsInCalls_;
    state_.openRecordings = openRecordings_;
  }
  MacroFrame(const MacroFrame&) = delete;
  MacroFrame& operator=(const MacroFrame&) = delete;

 private:
  ParserState& state_;
  Messages& messages_;
  Lexer::Reading reading_;
  BlockPrograms* programs_;  // the caller's while the body runs
  RandomGenerator random_;   // the caller's, if it was seeded
  std::string callerRefusal_;
  std::size_t errorCount_;
  int32_t blockDepth_;
  int32_t loopDepth_;
  int32_t loopControl_;
  uint64_t stepsInCalls_;
  int32_t openRecordings_;
};

}  // namespace KIV
