// The compiled form of a block: the statements of a "{ ... }" block (a loop
// body, a branch, a macro body) as a flat list of ops, made once and run on
// every later entry instead of reading the block's text again.
//
// The contract: running an op has exactly the effect of reading its statement
// where the reader stands: the same output bytes, messages (with their lines
// and token texts), progress, variables, work steps spent, and the reader
// left in the same place and state. Reading stays the reference; a render
// with compiled blocks switched off (see compiled_switch.h) must give the same.
//
// How the contract is kept:
// - An op is only what reading one statement token does, recorded while that
//   very token was read (by the real lexer, in the reader state the op keys).
//   Tokens are a function of the bytes and of that state, so an op that
//   starts in the same state reads the same token.
// - Each op records where the reader stood when it was recorded: offset,
//   line, column and modes. An op runs only where the reader stands exactly
//   there, so reading its tokens again would leave the reader exactly where
//   the recording left it, which the op also records. Where the reader does
//   not stand at the next op's start (a statement that read further or less
//   than last time), the op recorded at that place is looked for, and
//   without one the rest of the block is read.
// - Ops that only move the reader (text, a block's "{", a name) need not
//   move the lexer one by one: the run keeps the op it has got to, and sets
//   the lexer there at once before anything reads or reports.
// - Whatever an op cannot do as reading would is a Fallback: its statement
//   is read there and then, and running goes on with the op that starts
//   where that reading stopped.
// - An op checks what it needs (its work steps) before it has any effect, so
//   that leaving the program for reading never repeats an effect.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/builtins/user_function.h"
#include "engine/compiled/argument_list.h"
#include "engine/compiled/recent_entries.h"
#include "engine/source/lexer.h"
#include "engine/source/reader_move.h"
#include "engine/source/token.h"
#include "engine/values/symbols.h"

namespace KIV {

struct BlockOp {
  enum class Kind : uint8_t {
    OpenBrace,  // the block's "{" and the blanks before it
    Text,       // plain text, blanks, escapes, comments and line joins
    Name,       // a name written where it stands, resolved without rendering
    Call,       // "@name": a function or a macro, its arguments read on
    Keyword,    // a statement told by its keyword alone (@if, @set, ...)
    Close,      // the "}" that ends the block
    LoopNext,   // "@next" or "@last" as a statement of a loop body
    LoopLast,
    Fallback,   // anything else: read where it stands
  };
  // Ops whose statement is their tokens alone: running one does nothing to
  // the reader but its move.
  static bool onlyMoves(Kind kind) {
    return kind == Kind::OpenBrace || kind == Kind::Text || kind == Kind::Name;
  }

  Kind kind = Kind::Fallback;
  TokenType type = TokenType::Eof;  // Keyword: the statement's keyword
  uint8_t startState = 0;           // the reader's state where the op starts
  // The next op was recorded from exactly where this one's tokens ended,
  // nothing read in between (see runProgram).
  bool chains = false;
  uint32_t startOffset = 0;
  int32_t startLine = 0;
  int32_t startColumn = 0;
  ReaderMove move;  // over the op's tokens, from where it starts (all but Fallback)
  // Where the op's tokens left the reader when it was recorded (all but
  // Fallback): `move` applied to the start above.
  int32_t endLine = 0;
  int32_t endColumn = 0;
  // Text: the bytes written and the number of tokens (the work steps).
  // Call: the call's text ("@name"). Name: the name, cut at its dots.
  std::string text;
  uint32_t tokens = 0;
  MemberPath members;
  // Call: the function the name found (null for a macro), and its list.
  mutable CallBinding call;
};

struct BlockProgram {
  std::vector<BlockOp> ops;  // in reading order, so by offset
  // The op that starts at `offset` in `state`, or null.
  const BlockOp* opAt(uint32_t offset, uint8_t state) const;
};

// How passing over a block without running it (a branch not taken, a loop
// body after its last pass) moved the reader, and whether no block stood
// there ("{" missing, or no "}" before the end). Passing over reads tokens
// and balances braces, nothing else: where it ends depends on the bytes and
// the reader state alone.
struct BlockSkip {
  ReaderMove move;
  bool failed = false;
};

// The significant token read from a place (blanks and comments before it
// passed over), and how reading it moved the reader: a function of the bytes
// and the reader state there. Its line is kept as a step from where it was
// read from, its column as the column it starts at (absolute when a line
// end came before it, else as a step).
struct TokenAhead {
  Token token;
  ReaderMove move;
  uint32_t lineStep = 0;
  int32_t column = 0;
};

// The programs of the blocks of one source (a template, an included file, a
// macro body), shared by everything that runs that source. A block is
// recorded on its second entry (a text read once pays nothing) and run from
// its program on every entry after that; a block passed over is recorded
// and replayed the same way.
class BlockPrograms {
 public:
  // A store, or null while replaying is switched off (then blocks are read).
  static std::shared_ptr<BlockPrograms> make();

  struct Entry {
    uint32_t entries = 0;
    std::unique_ptr<const BlockProgram> program;
    std::unique_ptr<const BlockSkip> skip;
    std::unique_ptr<const TokenAhead> token;
  };
  // What to do with what stands where the reader stands (`offset`,
  // `state`): use `known` when it was compiled, compile it into `record`
  // when that is set, otherwise read it.
  template <typename Form>
  struct Visit {
    const Form* known = nullptr;
    Entry* record = nullptr;  // where what is compiled is kept
  };
  // A block entered (a loop body or another). The block entered last, when
  // compiled, is found without a search: a loop enters its body pass after
  // pass, and a macro's calls enter its body.
  Visit<BlockProgram> enter(uint32_t offset, uint8_t state, bool loopBody) {
    const uint64_t key = keyOf(offset, state, loopBody ? kLoopBody : kBlock);
    if (key == lastEntered_) return {lastProgram_, nullptr};
    const Visit<BlockProgram> found = enterAs(key, &Entry::program);
    if (found.known != nullptr) {
      lastEntered_ = key;
      lastProgram_ = found.known;
    }
    return found;
  }
  // Keeps `program` in `entry` (see Visit::record); beyond the caps it is
  // dropped and the block is read.
  void keep(Entry& entry, BlockProgram&& program);

  // The program compiled for the block (not a loop body) entered at
  // `offset` in `state`, asked without counting an entry: null while there
  // is none. `settled` is set once there never will be one either: the block
  // was entered twice (the second entry records), or the table is full.
  const BlockProgram* compiledBlock(uint32_t offset, uint8_t state, bool& settled) const {
    const auto found = blocks_.find(keyOf(offset, state, kBlock));
    if (found == blocks_.end()) {
      settled = blocks_.size() >= kMaxBlocks;
      return nullptr;
    }
    settled = found->second.entries >= 2;
    return found->second.program.get();
  }

  // Passes the lexer over the block that stands where it stands, as
  // Lexer::skipBraceBlock does (true when no block stood there), in one move
  // when it was passed over from there before.
  bool skipBlock(Lexer& lexer);
  // Reads the significant token that stands where the lexer stands into
  // `into` (unless null), as Lexer::getSignificantToken does, and gives its
  // type: taken from where it was read before, the lexer moved past it.
  TokenType lookAhead(Lexer& lexer, Token* into);

  // A block passed over.
  Visit<BlockSkip> enterSkip(uint32_t offset, uint8_t state) {
    return enterAs(keyOf(offset, state, kSkip), &Entry::skip);
  }
  void keepSkip(Entry& entry, const BlockSkip& skip) { entry.skip = std::make_unique<const BlockSkip>(skip); }

  // The significant token a statement looks at (what follows a branch:
  // "@elsif", "@else" or anything; the variable of a loop).
  Visit<TokenAhead> enterToken(uint32_t offset, uint8_t state) {
    return enterAs(keyOf(offset, state, kToken), &Entry::token);
  }
  void keepToken(Entry& entry, TokenAhead&& token) {
    entry.token = std::make_unique<const TokenAhead>(std::move(token));
  }

  // How far any reading of the source got (see Lexer::shareReach).
  uint32_t reach = 0;

  // The argument lists of the same source, compiled as blocks are.
  ArgumentLists lists;

 private:
  // Programs repeat the texts of their blocks: caps keep a huge template read
  // many times from being held twice without bound.
  static constexpr std::size_t kMaxOps = 200000;
  static constexpr std::size_t kMaxText = std::size_t{8} << 20;
  static constexpr std::size_t kMaxBlocks = 100000;
  std::size_t ops_ = 0;
  std::size_t text_ = 0;
  std::unordered_map<uint64_t, Entry> blocks_;
  RecentEntries<Entry> recent_;
  // The entry of `key`, counted; null on its first visit (or beyond the cap).
  Entry* visit(uint64_t key, bool& secondVisit) {
    secondVisit = false;
    Entry* entry = recent_.find(key);
    if (entry == nullptr) {
      entry = find(key);
      if (entry == nullptr) return nullptr;
      recent_.note(key, entry);
    }
    // Recorded on the second visit only: one that recorded nothing to keep
    // is read from then on.
    if (entry->entries < 2) {
      entry->entries = 2;
      secondVisit = true;
    }
    return entry;
  }
  // The entry of `key` in the table; null, and the key counted, on its first
  // visit (or beyond the cap).
  Entry* find(uint64_t key);

  // Keys: the offset, what is done there and the reader's state.
  enum Kind : uint64_t { kBlock = 0, kLoopBody = 1, kSkip = 2, kToken = 3 };
  static uint64_t keyOf(uint32_t offset, uint8_t state, Kind kind) {
    return (uint64_t{offset} << 10) | (uint64_t{kind} << 8) | state;
  }
  // The key of the compiled block entered last (none at first: no offset
  // reaches it), and its program. Programs are never replaced or dropped.
  uint64_t lastEntered_ = UINT64_MAX;
  const BlockProgram* lastProgram_ = nullptr;
  template <typename Form>
  Visit<Form> enterAs(uint64_t key, std::unique_ptr<const Form> Entry::*slot) {
    bool second = false;
    Entry* entry = visit(key, second);
    if (entry == nullptr) return {};
    if (entry->*slot) return {(entry->*slot).get(), nullptr};
    return {nullptr, second ? entry : nullptr};
  }
};

// Inline, in the one place that asks each: statements ask them on every
// pass.

// Where passing over ends depends on the bytes and the reader state alone.
[[gnu::always_inline]] inline bool BlockPrograms::skipBlock(Lexer& lexer) {
  const Lexer::Mark start = lexer.mark();
  const Visit<BlockSkip> visit = enterSkip(start.offset, start.state);
  if (visit.known != nullptr) {
    lexer.replayMove(start, visit.known->move);
    return visit.known->failed;
  }
  const bool failed = lexer.skipBraceBlock();
  if (visit.record != nullptr) keepSkip(*visit.record, {lexer.moveSince(start), failed});
  return failed;
}

// What the token is and how far reading it moves the reader depend on the
// bytes and the reader state alone.
[[gnu::always_inline]] inline TokenType BlockPrograms::lookAhead(Lexer& lexer, Token* into) {
  const Lexer::Mark start = lexer.mark();
  const Visit<TokenAhead> visit = enterToken(start.offset, start.state);
  if (const TokenAhead* known = visit.known) {
    if (into != nullptr) {
      *into = known->token;
      into->line = static_cast<int32_t>(static_cast<uint32_t>(start.line) + known->lineStep);
      into->column = known->lineStep != 0
                         ? known->column
                         : static_cast<int32_t>(static_cast<uint32_t>(start.column) +
                                                static_cast<uint32_t>(known->column));
    }
    lexer.replayMove(start, known->move);
    return known->token.type;
  }
  Token token = lexer.getSignificantToken();
  const TokenType type = token.type;
  if (visit.record != nullptr) {
    const uint32_t lineStep = static_cast<uint32_t>(token.line) - static_cast<uint32_t>(start.line);
    const int32_t column = lineStep != 0 ? token.column
                                         : static_cast<int32_t>(static_cast<uint32_t>(token.column) -
                                                                static_cast<uint32_t>(start.column));
    keepToken(*visit.record, {token, lexer.moveSince(start), lineStep, column});
  }
  if (into != nullptr) *into = std::move(token);
  return type;
}

}  // namespace KIV
