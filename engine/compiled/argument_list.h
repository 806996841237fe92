// ArgumentList: the compiled form of a parameter list, "(a, b.c, 'x', a + 1)",
// made from its second reading and used on every reading after that instead
// of lexing and evaluating its tokens again (see parseParameters).
//
// The contract is a block program's: using a list has exactly the effect of
// reading it where the reader stands (values, messages with their lines, work
// steps, the reader left where reading leaves it). A list is only what its
// reading met (names, literals, expressions over them, a call up to which it
// is kept), recorded while the real lexer read it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/builtins/arithmetic.h"
#include "engine/builtins/user_function.h"
#include "engine/compiled/recent_entries.h"
#include "engine/source/reader_move.h"
#include "engine/source/token.h"
#include "engine/values/symbols.h"

namespace KIV {

struct ArgumentList;

// Whether a list read may hold the very values of variables instead of
// copies. Only lists read at once and never kept may: function and built-in
// calls, conditions, and macro calls, which copy the shared ones before
// anything runs. A shared element must not be changed.
enum class ArgumentUse : uint8_t { Copied, MaySharePlainNames };

// The argument list a compiled call reads after its name, found once among
// the source's compiled lists and kept with the call: the call then takes
// its arguments from it without looking the list up again. The list is the
// one compiled where it starts (`offset`, in the reader's `state`); the call
// uses it only when the reader stands there. Lists are kept for as long as
// the compiled forms of their source and never replaced, so the pointer
// stays good for the call's life.
struct ListBinding {
  const ArgumentList* list = nullptr;
  uint32_t offset = 0;
  uint8_t state = 0;
  // Searches that found no list: after a few the call stops asking (its
  // list is read, or looked up by parseParameters, as it always was).
  uint8_t misses = 0;
  static constexpr uint8_t kMaxMisses = 2;
};

// What judging a condition from its compiled list gives when the list is to
// be read instead (conditions are otherwise 1, 0, or -1 for a failed list).
constexpr int kNotJudged = -2;

struct Macro;

// The macro a compiled call's name found (null: none), with the stamp of the
// macro table it was asked of (0: not asked yet): asked again only when a
// macro has been defined since. The entry stays where it is in the table.
struct MacroBinding {
  const std::shared_ptr<const Macro>* macro = nullptr;
  uint64_t stamp = 0;
};

// What a compiled call (a Call op, a call inside a kept expression, the call
// a list stops at) keeps of what its name and its list found.
struct CallBinding {
  FunctionBinding function;
  MacroBinding macro;
  ListBinding arguments;
};

// An argument that is an expression over plain names, literals, operators,
// parentheses and calls, as a tree of nodes (children before parents; the
// last node is the root). The interpreter evaluates it as reading it would:
// depth first, left before right, which is the order in which reading looks
// names up, runs calls and computes operators.
//
// A call is kept only when nothing it does can change a variable or read
// differently from one evaluation to the next: a keyword built-in or a
// function (a macro is never kept: the interpreter checks that the name
// still finds a function before anything runs), whose list holds plain
// names and literals alone. So the names of the whole expression may be
// looked up before anything runs, and the call's list ends where it ended
// when it was recorded.
struct ExpressionNode {
  // Value: the value an expression begins with, computed before (a call's).
  enum class Kind : uint8_t { Literal, Name, Unary, Binary, Group, Value, Call };
  Kind kind = Kind::Literal;
  BinaryOperator binary = BinaryOperator::Multiply;  // Binary: what it computes
  char unary = 0;     // Unary: '+', '-' or '!'
  std::string text;   // Literal: its text; Call: the call's ("@name")
  int64_t number = 0;  // Literal: its text as a number
  MemberPath members;  // Name: cut at its dots
  uint32_t left = 0;   // Unary, Group: the operand; Binary: the left one
  uint32_t right = 0;  // Binary: the right operand
  uint32_t lineStep = 0;  // Binary: the reader's line when it computes, as a step from the list's start
  // Call: the keyword of a keyword built-in, or UserMacro for a function,
  // and where the reader stands after the call's name (from the list's
  // start): the call reads its own list from there.
  TokenType callType = TokenType::UserMacro;
  ReaderMove afterName;
  mutable CallBinding call;  // Call of UserMacro: what its name and list found
};
struct CompiledExpression {
  std::vector<ExpressionNode> nodes;
  // The nesting levels it enters below its own: its parentheses, and one
  // more for the list of a call inside them.
  int32_t groupDepth = 0;
  bool loneName = false;   // a name alone (maybe in parentheses): its value is copied as it is
  bool hasCalls = false;
};

// An argument list made of plain names, literals and such expressions
// alone, "(a, b.c, 'x', a + 1)": the names, cut into their members once, the
// literals' texts, the expressions, where the reader stands after the comma
// or parenthesis that follows each, and after the whole list. Calls read such
// lists on every pass; replaying one skips lexing its tokens again.
struct ArgumentList {
  enum Item : uint8_t { kName = 0, kLiteral = 1, kExpression = 2 };
  std::vector<MemberPath> members;                // each name, cut at its dots
  // Each literal's value (null for a name or an expression), made once: a
  // replay that may share values gives this one, as it gives a plain name's
  // (see runPlainItem), and copies it otherwise.
  std::vector<ObjectRef> literals;
  std::vector<uint8_t> isLiteral;                 // the kind of each item (Item)
  std::vector<uint32_t> expression;               // an expression's index in `expressions`
  std::vector<CompiledExpression> expressions;
  int32_t groupDepth = 0;  // the deepest parentheses of its expressions
  // A named list, "(name, ...)" (@set and its kin): the name, and when it
  // resolves without rendering, its members (none otherwise), where the
  // statement's target is found or made.
  std::string name;
  MemberPath nameMembers;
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
  TokenType callType = TokenType::UserMacro;  // or the keyword of a keyword built-in
  std::string callText;
  mutable CallBinding call;   // what callText and its list found (see CallBinding)
  uint32_t callLineStep = 0;  // the line of the argument's first token
  ReaderMove afterCall;
  // What follows the call's value up to the end of its argument, when it
  // holds what a kept expression holds ("@size(x) == 0") or
  // nothing (the call is the whole argument, the value alone): kept
  // as an expression that begins with the value, to be used when the call's
  // own list ends where it ended (`callEnd`, and the line as a step).
  bool keptContinuation = false;
  CompiledExpression continuation;
  uint32_t callEndOffset = 0;
  uint32_t callEndLineStep = 0;
  TokenType continuationEnd = TokenType::CloseParen;  // the "," or ")" after it
  ReaderMove afterContinuation;
  uint32_t continuationSteps = 0;  // the work steps reading it spent
  // A list that is one expression with an operator on top (under any
  // parentheses): that operator's node, whose number is the expression's
  // value as a number. -1 for any other list.
  int32_t numberRoot = -1;
  // A list that is a call alone and what follows it up to its end, with an
  // operator on top and no call ("(@size(x) == 0)"): that operator's node
  // in `continuation`, whose number is the list's value as a number; 0 for
  // a call alone ("(@empty(x))"), whose value's text gives the number. -1
  // for any other list.
  int32_t continuationNumberRoot = -1;
  // No expression of the list makes a call.
  bool callFree = false;
  // The nodes of all its expressions.
  uint32_t expressionNodes = 0;
};

// The argument lists of one source, kept with its block programs. A list is
// keyed by where it starts: the offset, the reader's state (the low five
// bits) and how it is read (a flavor above them).
class ArgumentLists {
 public:
  // A list read for copies (a branch's condition that is not looked at) is
  // kept apart from one read for sharing at the same place; a named list
  // ("(name, ...)", @set and its kin) apart from both.
  static constexpr uint8_t kCopied = 32;
  static constexpr uint8_t kNamed = 64;

  const ArgumentList* find(uint32_t offset, uint8_t state, uint8_t flavor) const {
    const uint64_t listKey = key(offset, state, flavor);
    if (const ArgumentList* recent = recent_.find(listKey)) return recent;
    auto found = lists_.find(listKey);
    if (found == lists_.end()) return nullptr;
    recent_.note(listKey, &found->second);
    return &found->second;
  }
  // Beyond the caps a list is not kept: it is read again.
  void keep(uint32_t offset, uint8_t state, uint8_t flavor, ArgumentList&& list);

 private:
  static constexpr std::size_t kMaxLists = 100000;
  // Expressions kept as trees take memory for every node.
  static constexpr std::size_t kMaxExpressionNodes = 200000;
  std::size_t expressionNodes_ = 0;

  static uint64_t key(uint32_t offset, uint8_t state, uint8_t flavor) {
    return (uint64_t{offset} << 8) | static_cast<uint8_t>(state | flavor);
  }
  std::unordered_map<uint64_t, ArgumentList> lists_;
  mutable RecentEntries<const ArgumentList> recent_;
};

}  // namespace KIV
