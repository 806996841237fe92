// Records a block's program while the block is read (its second entry): one
// op per statement token, as the reader read it. Consecutive plain-text tokens
// become one Text op. The interpreter reports each token it reads as a
// statement and runs the statement as usual; the recorder only takes notes.
#pragma once

#include "engine/compiled/block_program.h"
#include "engine/source/lexer.h"

namespace KIV {

class ProgramRecorder {
 public:
  explicit ProgramRecorder(const Lexer& lexer, bool loopBody) : lexer_(lexer), loopBody_(loopBody) {}

  // The reader read the block's "{" from `start` (and stands after it).
  void openBrace(const Lexer::Mark& start) { addMoved(BlockOp::Kind::OpenBrace, start); }
  // The reader read `token` as a statement from `start` (and stands after
  // it); the statement runs after this.
  void statement(const Lexer::Mark& start, const Token& token);
  // A statement that cannot be recorded: nothing of the block is kept.
  void abandon() { abandoned_ = true; }

  // The program recorded, false when there is none to keep.
  bool finish(BlockProgram& program);

 private:
  // A new op starting at `start`; the op before it learns whether it ended
  // there.
  BlockOp& addOp(BlockOp::Kind kind, const Lexer::Mark& start);
  // The same for an op over tokens just read, with where they took the reader.
  BlockOp& addMoved(BlockOp::Kind kind, const Lexer::Mark& start);
  void noteEnd(BlockOp& op, const Lexer::Mark& start);

  const Lexer& lexer_;
  bool loopBody_;
  bool abandoned_ = false;
  BlockProgram program_;
  // Where the Text op being extended began: its move is measured from there.
  Lexer::Mark textStart_{};
  // Where the last op's tokens left the reader (not kept for a Fallback).
  Lexer::Mark previousEnd_{};
};

}  // namespace KIV
