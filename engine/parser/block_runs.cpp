// Blocks: "{" { statement } "}", run as a branch, a loop body or a macro body.
// A block is read on its first entry, read and recorded on its second, and
// run from its compiled program on every entry after that (see
// engine/compiled/block_program.h for what running an op must keep).
#include "engine/compiled/program_recorder.h"
#include "engine/limits/nesting_guard.h"
#include "engine/parser/depth_count.h"
#include "engine/parser/parser_state.h"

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

namespace {

// What running a program hands back to reading (see runProgram in
// block_runner.h).
struct ProgramReading {
  ParserState& state;
  Lexer& lexer() { return state.lexer; }
  void writeName(std::ostream* out, const BlockOp& name) { state.writePlainName(out, name); }
  // The function the call's name finds, else the macro.
  void call(std::ostream* out, const BlockOp& call) {
    const UserFunction* function = state.functionOf(call.text, call.call.function);
    if (function != nullptr) {
      state.callFunction(call.text, *function, out, &call.call.arguments);
    } else {
      state.invokeMacro(call.text, out, &call.call);
    }
  }
  void keyword(std::ostream* out, Token&& keyword) { state.dispatch(out, std::move(keyword)); }
  bool readStatement(std::ostream* out, BlockRun& run) { return state.readStatement(out, run, nullptr); }
  void recordError(const char* message) { state.recordError(message); }
  int32_t& loopControl() { return state.loopControl; }
};

}  // namespace

bool ParserState::runProgram(std::ostream* out, const BlockProgram& program, BlockRun& run, bool atFirstOp) {
  return KIV::runProgram(ProgramReading{*this}, out, program, run, atFirstOp);
}

}  // namespace KIV
