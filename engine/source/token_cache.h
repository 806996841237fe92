// TokenCache: the tokens of one source, remembered where they are read more
// than once (loop bodies on every pass, macro bodies on every call, blocks
// that are skipped after they ran).
//
// What a token is depends on more than its offset: the reading mode, the two
// whitespace modes, whether the reader stands in column 1 and whether it
// stands at the very start of the source. Those make up the key together with
// the offset. An entry records the token and how it moved the reader: the
// offset it ends at, the lines it counted, the column it leaves (absolute when
// a line end restarted it, else as a step), and the whitespace modes after it
// (a mode directive changes them, and must keep doing so on every pass).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/source/token.h"

namespace KIV {

// How a stretch of reading moved the reader from where it began: the offset
// it ends at, the lines it counted, the column it leaves (absolute when a line
// end restarted it, else as a step) and the whitespace modes after it.
struct ReaderMove {
  uint32_t endOffset = 0;
  uint32_t lineStep = 0;
  int32_t column = 0;
  bool columnRestarted = false;
  bool ignoreIndent = false;
  bool ignoreBlankLine = false;
};

// An argument that is an expression over plain names, literals, operators
// and parentheses alone, as a tree of nodes (children before parents; the
// last node is the root). The interpreter evaluates it as reading it would.
struct ExpressionNode {
  // Value: the value an expression begins with, computed before (a call's).
  enum class Kind : uint8_t { Literal, Name, Unary, Binary, Group, Value };
  Kind kind = Kind::Literal;
  uint8_t level = 0;  // Binary: 0 multiplicative, 1 additive, 2 comparison, 3 logical
  char unary = 0;     // Unary: '+', '-' or '!'
  std::string text;   // Literal: its text; Binary: the operator's
  int64_t number = 0;  // Literal: its text as a number
  std::vector<std::string> members;  // Name: cut at its dots
  mutable std::vector<uint32_t> hints;
  uint32_t left = 0;   // Unary, Group: the operand; Binary: the left one
  uint32_t right = 0;  // Binary: the right operand
  uint32_t lineStep = 0;  // Binary: the reader's line when it computes, as a step from the list's start
};
struct CompiledExpression {
  std::vector<ExpressionNode> nodes;
  int32_t groupDepth = 0;  // parentheses nested inside it
  bool loneName = false;   // a name alone (maybe in parentheses): its value is copied as it is
};

// A parameter list made of plain names, literals and such expressions
// alone, "(a, b.c, 'x', a + 1)": the names, cut into their members once, the
// literals' texts, the expressions, where the reader stands after the comma
// or parenthesis that follows each, and after the whole list. Calls read such
// lists on every pass; replaying one skips lexing its tokens again.
struct NameList {
  enum Item : uint8_t { kName = 0, kLiteral = 1, kExpression = 2 };
  std::vector<std::vector<std::string>> members;  // each name, cut at its dots
  // Where each member was found last time (see Symbols::lookupMembers).
  mutable std::vector<std::vector<uint32_t>> hints;
  std::vector<std::string> literals;              // each literal's text ("" for a name)
  std::vector<uint8_t> isLiteral;                 // the kind of each item (Item)
  std::vector<uint32_t> expression;               // an expression's index in `expressions`
  std::vector<CompiledExpression> expressions;
  int32_t groupDepth = 0;  // the deepest parentheses of its expressions
  // A named list, "(name, ...)" (@set and its kin): the name.
  std::string name;
  std::vector<ReaderMove> afterName;
  ReaderMove end;
  // The work steps reading the items spent (up to the call, for a list that
  // stops at one): a replay spends them too.
  uint32_t steps = 0;
  // A list whose first argument that is neither stops at a call ("@f(...)")
  // keeps what comes before it, the call's name, the line it stands on (as a
  // step from the list's start) and where the reader stands after the name:
  // the call is made from there and the rest of the list read as it comes.
  bool endsInCall = false;
  char unary = 0;         // "!", "-" or "+" before the call, or 0
  std::string unaryText;  // that operator's token
  TokenType callType = TokenType::UserMacro;  // or the keyword of a keyword built-in
  std::string callText;
  uint32_t callLineStep = 0;  // the line of the argument's first token
  ReaderMove afterCall;
  // What follows the call's value up to the end of its argument, when it
  // holds operators over names and literals alone ("@size(x) == 0") or
  // nothing (the call is the whole argument, the value alone): kept
  // as an expression that begins with the value, to be used when the call's
  // own list ends where it ended (`callEnd`, and the line as a step).
  bool keptContinuation = false;
  CompiledExpression continuation;
  uint32_t callEndOffset = 0;
  uint32_t callEndLineStep = 0;
  Token continuationEnd;  // the "," or ")" after it
  ReaderMove afterContinuation;
  uint32_t continuationSteps = 0;  // the work steps reading it spent
};

class TokenCache {
 public:
  struct Entry {
    Token token;  // its line and column are the reader's when it is replayed
    uint32_t endOffset;
    uint32_t lineStep;
    int32_t column;  // the column after it, or the step to it
    bool columnRestarted;
    bool ignoreIndent;
    bool ignoreBlankLine;
    uint8_t state = 0;  // the key's reader state
    uint32_t next = 0;  // 1 + the next entry at the same offset; 0: none
  };
  const Entry* find(uint32_t offset, uint8_t state) const {
    if (offset >= firstAt_.size()) return nullptr;
    for (uint32_t index = firstAt_[offset]; index != 0; index = entries_[index - 1].next) {
      const Entry& entry = entries_[index - 1];
      if (entry.state == state) return &entry;
    }
    return nullptr;
  }
  // Entries beyond the caps are not kept: a huge source read twice is read
  // twice rather than held twice.
  void insert(uint32_t offset, uint8_t state, Entry&& entry) {
    if (entries_.size() >= kMaxEntries || offset >= kMaxOffset) return;
    if (offset >= firstAt_.size()) firstAt_.resize(static_cast<std::size_t>(offset) + 1, 0);
    entry.state = state;
    entry.next = firstAt_[offset];
    entries_.push_back(std::move(entry));
    firstAt_[offset] = static_cast<uint32_t>(entries_.size());
  }

  const NameList* findNameList(uint32_t offset, uint8_t state) const {
    auto found = nameLists_.find(nameListKey(offset, state));
    return found == nameLists_.end() ? nullptr : &found->second;
  }
  void insertNameList(uint32_t offset, uint8_t state, NameList&& list) {
    if (nameLists_.size() >= kMaxEntries) return;
    std::size_t nodes = list.continuation.nodes.size();
    for (const CompiledExpression& expression : list.expressions) nodes += expression.nodes.size();
    if (nodes > kMaxExpressionNodes - expressionNodes_) return;
    expressionNodes_ += nodes;
    nameLists_.emplace(nameListKey(offset, state), std::move(list));
  }

  // The furthest offset any reading through this cache has reached: a token
  // that starts before it is being read again, and only such tokens are kept.
  uint32_t highWater = 0;

 private:
  static constexpr std::size_t kMaxEntries = 100000;
  static constexpr uint32_t kMaxOffset = uint32_t{1} << 22;  // the index stays under 16 MiB
  // Offsets index the entries directly: a source read more than once is a
  // template or a macro body, small beside the memory of a render.
  std::vector<uint32_t> firstAt_;  // 1 + the newest entry at each offset; 0: none
  std::vector<Entry> entries_;

  // Expressions kept as trees take memory for every node; past this many
  // nodes a list is read again rather than kept.
  static constexpr std::size_t kMaxExpressionNodes = 200000;
  std::size_t expressionNodes_ = 0;

  static uint64_t nameListKey(uint32_t offset, uint8_t state) { return (uint64_t{offset} << 8) | state; }
  std::unordered_map<uint64_t, NameList> nameLists_;
};

}  // namespace KIV
