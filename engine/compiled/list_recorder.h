// Records an argument list while it is read (its second reading), for later
// readings to replay (see ArgumentList). The interpreter reads the list as
// usual and reports each item it read; the recorder takes the notes: the
// item, and where the reader stood after it. A list holding what an
// ArgumentList cannot keep is recorded no further, and kept only when it was
// complete up to a call that it keeps the place of.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/compiled/argument_list.h"
#include "engine/limits/work_budget.h"
#include "engine/source/lexer.h"
#include "engine/values/object.h"

namespace KIV {

// What the evaluation of a call records of the tokens after the call's value
// (the continuation of its expression): the tokens, their moves from `from`,
// and where the call's own list ended.
struct ContinuationRecording {
  std::vector<Lexer::TappedToken> tapped;
  Lexer::Mark from{};
  uint32_t endOffset = 0;
  int32_t endLine = 0;
  uint32_t steps = 0;  // what reading the continuation spent
};

class ListRecorder {
 public:
  // A list that starts at `start`. `stepsInCalls`: the interpreter's count
  // of the work steps spent inside calls made from expressions (see
  // completeHere), which it keeps while the recorder lives.
  ListRecorder(const Lexer& lexer, const Lexer::Mark& start, const uint64_t& stepsInCalls)
      : lexer_(lexer),
        start_(start),
        stepsInCalls_(stepsInCalls),
        spentAtStart_(WorkBudget::spentSoFar()),
        inCallsAtStart_(stepsInCalls) {}
  ListRecorder(const ListRecorder&) = delete;
  ListRecorder& operator=(const ListRecorder&) = delete;

  // Where the list starts: the reader's moves are measured from there.
  const Lexer::Mark& start() const { return start_; }
  ArgumentList& list() { return list_; }

  // A plain name or a literal alone, its value shared; the reader stands
  // after the "," or ")" that follows it.
  void plainItem(const Token& token);
  // The list goes on with `call` ("@f(...)" or a keyword built-in), the
  // reader just after its name: the list is kept up to the call, whose value
  // the list makes when it is replayed, then reading goes on as it comes.
  // Nothing after it is recorded, but the call's continuation (see
  // keepContinuation).
  void stopAtCall(const Token& call);
  // An expression just read: its first token `first`, the tokens it read
  // `tapped`, its lookahead `next`. False when it cannot be kept (see
  // compileExpression): the list is then recorded no further.
  bool expression(const Token& first, const Object& next, const std::vector<Lexer::TappedToken>& tapped);
  // The list is complete where the reader stands: what reading it spent is
  // kept, for its replays to spend, but for what the calls kept in its
  // expressions spent (they spend it themselves when they run again).
  void completeHere();
  // Read to its ")" with nothing but what an ArgumentList keeps, or up to a
  // call that it keeps the place of.
  bool complete() const { return complete_; }
  // Keeps in `list` (one that stops at its call) what followed the call's
  // value up to the end of its argument, when an expression tree can hold
  // it: `next` is the token after it.
  static void keepContinuation(ArgumentList& list, const ContinuationRecording& record, const Object& next);

 private:
  const Lexer& lexer_;
  Lexer::Mark start_;
  const uint64_t& stepsInCalls_;
  ArgumentList list_;
  bool complete_ = false;
  uint64_t spentAtStart_;
  uint64_t inCallsAtStart_;
};

}  // namespace KIV
