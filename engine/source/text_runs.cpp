// Text runs: the plain-text tokens between two statements of a loop body or a
// macro body, replayed as one piece instead of token by token.
//
// Replaying token by token finds each token under the reader's state, which
// the token before it left. A run follows the same chain inside the cache:
// the state after a token is worked out from its entry. That is exact while
// the reader's line and column are ordinary (at least 1 and far from
// wrapping), which peekRun checks: then a token that did not end a line
// leaves the column above 1, and one that ended a line leaves the line
// above 1. A token whose entry does not settle the next state (an empty step,
// a column restart without a line step) ends the run.
#include "engine/source/lexer.h"

namespace KIV {

namespace {

constexpr int32_t kOrdinaryLimit = int32_t{1} << 30;

// The reader state after `entry` in template mode, or -1 when the entry
// alone does not settle it.
int stateAfter(const TokenCache::Entry& entry) {
  int state = (entry.ignoreIndent ? 2 : 0) | (entry.ignoreBlankLine ? 4 : 0);
  if (entry.columnRestarted) {
    if (entry.column == 1) {
      if (entry.lineStep == 0) return -1;
      state |= 8;  // column 1 on a line past the first
    }
  } else if (entry.column <= 0) {
    return -1;
  }
  return state;
}

}  // namespace

const TextRun* Lexer::peekRun(const TokenCache::Entry& first, RunKind kindOf) {
  if (!cache_ || line_ < 1 || line_ >= kOrdinaryLimit || column_ < 1 || column_ >= kOrdinaryLimit) {
    return nullptr;
  }
  if (first.run == 0) first.run = buildRun(first, kindOf);
  return first.run == TokenCache::kNoRun ? nullptr : &cache_->run(first.run);
}

uint32_t Lexer::buildRun(const TokenCache::Entry& first, RunKind kindOf) {
  TextRun run;
  int32_t column = 0;
  bool restarted = false;
  for (const TokenCache::Entry* entry = &first; entry != nullptr;) {
    const int kind = kindOf(entry->token.type);
    if (kind == 0) break;
    if (kind == 1) run.written += entry->token.text;
    ++run.tokens;
    run.endOffset = entry->endOffset;
    run.lineStep += entry->lineStep;
    if (entry->columnRestarted) {
      column = entry->column;
      restarted = true;
      ++run.columnRestarts;
    } else {
      column = static_cast<int32_t>(static_cast<uint32_t>(column) + static_cast<uint32_t>(entry->column));
    }
    run.ignoreIndent = entry->ignoreIndent;
    run.ignoreBlankLine = entry->ignoreBlankLine;
    const int state = stateAfter(*entry);
    if (state < 0 || run.lineStep >= static_cast<uint32_t>(kOrdinaryLimit)) break;
    entry = cache_->find(entry->endOffset, static_cast<uint8_t>(state));
  }
  if (run.tokens < 2) return TokenCache::kNoRun;
  run.column = column;
  if (!restarted) run.columnRestarts = 0;
  return cache_->addRun(std::move(run));
}

void Lexer::skipRun(const TextRun& run) {
  buffer_->seek(run.endOffset);
  line_ = wrapAdd(line_, run.lineStep);
  if (run.columnRestarts != 0) {
    column_ = run.column;
    columnRestarts_ += run.columnRestarts;
  } else {
    column_ = wrapAdd(column_, static_cast<uint32_t>(run.column));
  }
  ignoreIndent_ = run.ignoreIndent;
  ignoreBlankLine_ = run.ignoreBlankLine;
}

}  // namespace KIV
