// Blocks: "{" { statement } "}", run as a branch, a loop body or a macro body.
// A block is read on its first entry, read and recorded on its second, and
// run from its compiled program on every entry after that (see
// engine/compiled/block_program.h for what running an op must keep).
#include "engine/compiled/program_recorder.h"
#include "engine/parser/depth_count.h"
#include "engine/parser/nesting_guard.h"
#include "engine/parser/parser_state.h"
#include "engine/parser/work_budget.h"
#include "engine/values/text_output.h"

namespace KIV {

// Whether a block about to run is inside the nesting bound (`guard`, just
// entered); when it is not, the refusal is recorded and the block passed over.
inline bool ParserState::blockAdmitted(const NestingGuard& guard) {
  if (!guard.refused()) return true;
  recordNestingError("Error: blocks nested too deeply");
  skipBlock();
  return false;
}

void ParserState::runBlock(std::ostream* out) {
  NestingGuard guard;
  if (!blockAdmitted(guard)) return;
  DepthCount blocks(blockDepth);
  BlockRun run{false};
  runStatements(out, run);
}

void ParserState::runBlockFrom(std::ostream* out, const BlockProgram& program) {
  NestingGuard guard;
  if (!blockAdmitted(guard)) return;
  DepthCount blocks(blockDepth);
  BlockRun run{false};
  if (runProgram(out, program, run, true)) return;
  while (!readStatement(out, run, nullptr)) {
  }
}

// One pass of a loop body; false when the loop must stop (@last).
bool ParserState::runLoopBody(std::ostream* out) {
  NestingGuard guard;
  if (!blockAdmitted(guard)) return false;
  DepthCount blocks(blockDepth);
  DepthCount loops(loopDepth);
  loopControl = 0;
  BlockRun run{true};
  runStatements(out, run);
  return run.goOn;
}

void ParserState::runStatements(std::ostream* out, BlockRun& run) {
  BlockPrograms::Visit<BlockProgram> visit;
  if (programs) {
    const Lexer::Mark here = lexer.mark();
    visit = programs->enter(here.offset, here.state, run.loopBody);
  }
  if (visit.known != nullptr) {
    if (runProgram(out, *visit.known, run)) return;
  } else if (visit.record != nullptr) {
    ProgramRecorder recorder(lexer, run.loopBody);
    readOpenBrace(&recorder);
    while (!readStatement(out, run, &recorder)) {
    }
    BlockProgram program;
    if (recorder.finish(program)) programs->keep(*visit.record, std::move(program));
    return;
  } else {
    readOpenBrace(nullptr);
  }
  while (!readStatement(out, run, nullptr)) {
  }
}

void ParserState::readOpenBrace(ProgramRecorder* recorder) {
  const Lexer::Mark start = lexer.mark();
  Token token = lexer.getSignificantToken();
  if (token.type != TokenType::OpenBrace) {
    recordError("Expected open brace '{'", &token);
    if (recorder) recorder->abandon();
    return;
  }
  if (recorder) recorder->openBrace(start);
}

// Whether the statement just run ended the block: a pending @next or @last
// ends it at once, so nothing after it runs; the enclosing loop moves the
// reader itself, wherever we stopped.
bool ParserState::afterStatement(BlockRun& run) {
  if (loopControl == 0) return false;
  if (run.loopBody) {
    run.goOn = loopControl == 1;
    loopControl = 0;
  }
  return true;
}

// Reads and runs one statement of a block; true when the block has ended.
bool ParserState::readStatement(std::ostream* out, BlockRun& run, ProgramRecorder* recorder) {
  const Lexer::Mark start = recorder ? lexer.mark() : Lexer::Mark{};
  Token token = lexer.getToken();
  if (recorder) recorder->statement(start, token);
  switch (token.type) {
    case TokenType::Eof:
      recordError("Unexpected end of file");
      return true;
    case TokenType::CloseBrace:
      return true;
    case TokenType::Next:
    case TokenType::Last:
      if (!run.loopBody) break;
      run.goOn = token.type == TokenType::Next;
      return true;
    default:
      break;
  }
  dispatch(out, std::move(token));
  return afterStatement(run);
}

// The function a compiled call names (null: a macro), as callUserMacro finds
// it; asked of the function table again only when that has changed.
const UserFunction* ParserState::functionOf(const std::string& callText, FunctionBinding& binding) {
  if (binding.stamp != functions->stamp()) {
    binding.function = findFunction(callText);
    binding.stamp = functions->stamp();
  }
  return binding.function;
}

// Runs the block from its program: true when the block has ended, false when
// the reader stands where no op starts (the rest of the block is then read).
//
// An op whose reader stands exactly where the op was recorded (see
// block_program.h) runs as recorded: if it only moves the reader, and
// chains, the reader then stands where the next op was recorded. The lexer is
// not moved for each such op but set once, where the last of them ended
// (`settle`), before anything reads the source or reports a line. An op
// found where the reader stands in the same state but at another line or
// column (a loop body on one line starts at a further column on each pass)
// makes its move from there at once.
bool ParserState::runProgram(std::ostream* out, const BlockProgram& program, BlockRun& run, bool atFirstOp) {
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
  const auto standsAtStart = [this](const BlockOp& at) {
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
          writePlainName(out, *op);
        } catch (const kivexception& error) {
          recordError(error.what());
        }
        break;
      case BlockOp::Kind::Call: {
        const UserFunction* function = functionOf(op->text, op->call.function);
        WorkBudget::spend();
        moveOver();
        settle();
        placed = false;
        try {
          if (function != nullptr) {
            callFunction(op->text, *function, out, &op->call.arguments);
          } else {
            invokeMacro(op->text, out, &op->call);
          }
        } catch (const kivexception& error) {
          recordError(error.what());
        }
        if (afterStatement(run)) return true;
        break;
      }
      case BlockOp::Kind::Keyword: {
        Token token;
        token.type = op->type;
        token.line = exact ? op->startLine : here.line;
        token.column = exact ? op->startColumn : here.column;
        moveOver();
        settle();
        placed = false;
        dispatch(out, std::move(token));
        if (afterStatement(run)) return true;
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
        if (readStatement(out, run, nullptr)) return true;
        break;
    }
  }
  settle();
  return false;
}

}  // namespace KIV
