// Running a block from its program (see block_program.h for what running an
// op must keep). The runner moves the reader over the ops' tokens, writes
// their texts and spends their work steps itself; every statement that does
// more (a name written, a call, a keyword's statement, an op that falls back)
// it hands to the interpreter that reads (runProgram's `reading`), at the place
// where reading that statement would stand. The runner includes nothing of
// the interpreter: what it is given is all it knows of it. It is a template
// over what it is given so that handing a statement back costs a direct call,
// as it costs reading.
#pragma once

#include <cstdint>
#include <ostream>

#include "engine/compiled/block_program.h"
#include "engine/limits/work_budget.h"
#include "engine/source/lexer.h"
#include "engine/source/token.h"
#include "engine/values/object.h"
#include "engine/values/text_output.h"

namespace KIV {

// One run of a block: a branch, a macro body or a pass of a loop body.
struct BlockRun {
  bool loopBody;     // a closing brace, @next and @last end the pass
  bool goOn = true;  // a loop body's answer: false after @last
};

// Whether the statement just run ended the block: a pending @next or @last
// (`loopControl`: 1 or 2, set by the statement) ends it at once, so nothing
// after it runs; a loop body's pass takes the answer and clears it, while an
// enclosing loop moves the reader itself, wherever we stopped.
inline bool statementEndedBlock(int32_t& loopControl, BlockRun& run) {
  if (loopControl == 0) return false;
  if (run.loopBody) {
    run.goOn = loopControl == 1;
    loopControl = 0;
  }
  return true;
}

// Runs the block from `program`: true when the block has ended, false when
// the reader stands where no op starts (the rest of the block is then to be
// read). `atFirstOp`: the reader stands exactly where the first op was
// recorded.
//
// `reading` is the interpreter that reads, as the runner sees it: a handle
// passed as a value. `lexer()` is the lexer reading the block's source. The
// reader stands where the op's tokens ended, the lexer set there, when the
// runner asks it to do what reading on from there does:
// - writeName(out, op): a Name op's value written as reading writes a name;
// - call(out, op): the function or macro a Call op names called, its list
//   read on;
// - keyword(out, token): the statement a Keyword op's keyword begins (the
//   token with the line and column it starts at), read on;
// - readStatement(out, run): one statement read and run (a Fallback op),
//   true when it ended the block;
// - recordError(message): a template error that a name or a call threw,
//   recorded as reading records it;
// - loopControl(): its pending @next or @last (see statementEndedBlock).
//
// An op whose reader stands exactly where the op was recorded (see
// block_program.h) runs as recorded: if it only moves the reader, and
// chains, the reader then stands where the next op was recorded. The lexer is
// not moved for each such op but set once, where the last of them ended
// (`settle`), before anything reads the source or reports a line. An op
// found where the reader stands in the same state but at another line or
// column (a loop body on one line starts at a further column on each pass)
// makes its move from there at once.
template <typename Reading>
bool runProgram(Reading reading, std::ostream* out, const BlockProgram& program, BlockRun& run,
                bool atFirstOp) {
  Lexer& lexer = reading.lexer();
  const BlockOp* op = program.ops.data();
  const BlockOp* const end = op + program.ops.size();
  // The last op run whose end the lexer has not been set to, and whether
  // any op since the lexer was last set restarted the column.
  const BlockOp* unsettled = nullptr;
  bool restarted = false;
  const auto settle = [&] {
    if (unsettled == nullptr) return;
    lexer.placeAt(unsettled->move, unsettled->endLine, unsettled->endColumn, restarted);
    unsettled = nullptr;
    restarted = false;
  };
  const auto standsAtStart = [&lexer](const BlockOp& at) {
    return lexer.standsAt(at.startOffset, at.startLine, at.startColumn, at.startState);
  };
  // Whether the reader stands where `op` was recorded, known without a look.
  bool placed = atFirstOp;
  // Whether `op` runs from exactly where it was recorded; else from `here`.
  bool exact = true;
  Lexer::Mark here{};
  // The reader goes over the op's tokens.
  const auto moveOver = [&] {
    if (exact) {
      unsettled = op;
      restarted |= op->move.columnRestarted;
      placed = op->chains;
    } else {
      lexer.replayMove(here, op->move);
    }
  };
  for (; op != end; ++op) {
    if (!placed) {
      settle();
      exact = standsAtStart(*op);
      if (!exact) {
        here = lexer.mark();
        if (here.offset != op->startOffset || here.state != op->startState) {
          op = program.opAt(here.offset, here.state);
          if (op == nullptr) return false;
          exact = standsAtStart(*op);
        }
      }
    }
    switch (op->kind) {
      case BlockOp::Kind::OpenBrace:
        moveOver();
        break;
      case BlockOp::Kind::Text:
        // Text that the budget cannot pay for at once is read token by
        // token, so that it stops at the same byte.
        if (!WorkBudget::affords(op->tokens)) {
          settle();
          return false;
        }
        WorkBudget::spend(op->tokens);
        moveOver();
        if (out && !op->text.empty()) writeText(*out, op->text);
        break;
      case BlockOp::Kind::Name:
        WorkBudget::spend();
        moveOver();
        settle();
        try {
          reading.writeName(out, *op);
        } catch (const kivexception& error) {
          reading.recordError(error.what());
        }
        break;
      case BlockOp::Kind::Call:
        WorkBudget::spend();
        moveOver();
        settle();
        placed = false;
        try {
          reading.call(out, *op);
        } catch (const kivexception& error) {
          reading.recordError(error.what());
        }
        if (statementEndedBlock(reading.loopControl(), run)) return true;
        break;
      case BlockOp::Kind::Keyword: {
        Token token;
        token.type = op->type;
        token.line = exact ? op->startLine : here.line;
        token.column = exact ? op->startColumn : here.column;
        moveOver();
        settle();
        placed = false;
        reading.keyword(out, std::move(token));
        if (statementEndedBlock(reading.loopControl(), run)) return true;
        break;
      }
      case BlockOp::Kind::Close:
        moveOver();
        settle();
        return true;
      case BlockOp::Kind::LoopNext:
      case BlockOp::Kind::LoopLast:
        moveOver();
        settle();
        run.goOn = op->kind == BlockOp::Kind::LoopNext;
        return true;
      case BlockOp::Kind::Fallback:
        settle();
        placed = false;
        if (reading.readStatement(out, run)) return true;
        break;
    }
  }
  settle();
  return false;
}

}  // namespace KIV
