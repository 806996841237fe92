// Evaluating an argument expression kept from an earlier reading (see
// expression_compiler.h), with exactly the effects of reading it: the same
// value, the same messages dated as reading dates them, the same calls made
// in the same order. Its names are looked up before anything is computed:
// nothing that runs in between could change them, as the calls a kept
// expression makes change no variable (see ExpressionNode).
//
// The functions here are templates over `Reading`, a handle (passed as a
// value) on the interpreter that reads, so that what they ask of it costs a
// direct call. They ask:
// - lexer(), symbols(): the lexer reading the expression's source and the
//   symbol table names are looked up in;
// - values(): the interpreter's slots for names' values (a vector of
//   ObjectRef), shared by the expressions being evaluated at once;
// - nameLookedUp(): after each name looked up, what reading does after
//   looking a name up (a nesting refusal met while it was expanded);
// - functionOf(text, binding): the function a call's name finds now (null:
//   a macro), as reading finds it;
// - recordError(message): a message at the line the lexer is set to;
// - callValue(type, text, value, binding): a call's value (a call node's:
//   its keyword or UserMacro, its text and what it keeps), its list read from
//   where the reader stands (after its name), as reading takes a call's value;
// - callNumber(node): the same call's output read as a number, as reading
//   reads a call under an operator;
// - recording(): whether a list or a continuation is being recorded (a
//   call's output is then made a value first, which the recording sees).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/builtins/arithmetic.h"
#include "engine/builtins/conversions.h"
#include "engine/compiled/argument_list.h"
#include "engine/limits/nesting_guard.h"
#include "engine/source/lexer.h"
#include "engine/values/object.h"

namespace KIV {

// Room for the names of call-free expressions: one pointer per node, on
// the stack for the usual small ones.
class NameRoom {
 public:
  explicit NameRoom(std::size_t nodes) {
    if (nodes > kLocal) {
      large_ = std::make_unique<const Object*[]>(nodes);
      names_ = large_.get();
    }
  }
  NameRoom(const NameRoom&) = delete;
  NameRoom& operator=(const NameRoom&) = delete;
  const Object** names() { return names_; }

 private:
  static constexpr std::size_t kLocal = 16;
  const Object* local_[kLocal];
  const Object** names_ = local_;
  std::unique_ptr<const Object*[]> large_;
};

// Slots taken from the end of the interpreter's values for one use, dropped
// when it ends.
struct ValueSlots {
  std::vector<ObjectRef>& values;
  std::size_t base;
  ~ValueSlots() { values.resize(base); }
};

// Looks the expression's names up into the values from `base` on, one slot
// per node; false when a name under an operator holds something else than a
// scalar, or a call's name no longer finds a function (reading does those
// in its own way).
template <typename Reading>
bool lookUpCompiled(Reading r, const CompiledExpression& expression, std::size_t base) {
  const ExpressionNode* const nodes = expression.nodes.data();
  const std::size_t count = expression.nodes.size();
  std::vector<ObjectRef>& values = r.values();
  values.resize(base + count);
  // A call of a name that no longer finds a function (a macro) could change
  // what the names hold: the expression is read.
  if (expression.hasCalls) {
    for (std::size_t i = 0; i != count; ++i) {
      const ExpressionNode& node = nodes[i];
      if (node.kind == ExpressionNode::Kind::Call && node.callType == TokenType::UserMacro &&
          r.functionOf(node.text, node.call.function) == nullptr) {
        return false;
      }
    }
  }
  // Looking a name up leaves the slots where they are.
  ObjectRef* const slots = values.data() + base;
  for (std::size_t i = 0; i != count; ++i) {
    const ExpressionNode& node = nodes[i];
    if (node.kind != ExpressionNode::Kind::Name) continue;
    ObjectRef found;
    if (r.symbols().lookupMembers(node.members, found)) found.reset();
    r.nameLookedUp();  // a plain name renders nothing
    if (!expression.loneName && found && found->kind() != ObjectKind::Scalar) return false;
    slots[i] = std::move(found);
  }
  return true;
}

// Expressions without calls: nothing runs between looking their names up
// and computing, so the names' values are used where they stand, through
// plain pointers (`names`: one per node, see NameRoom). False when a name
// under an operator holds something else than a scalar.
template <typename Reading>
bool lookUpNames(Reading r, const CompiledExpression& expression, const Object** names) {
  const ExpressionNode* const nodes = expression.nodes.data();
  const std::size_t count = expression.nodes.size();
  for (std::size_t i = 0; i != count; ++i) {
    const ExpressionNode& node = nodes[i];
    if (node.kind != ExpressionNode::Kind::Name) continue;
    const ObjectRef* found = r.symbols().findMembers(node.members);
    r.nameLookedUp();  // a plain name renders nothing
    const Object* object = found != nullptr ? found->get() : nullptr;
    if (!expression.loneName && object != nullptr && object->kind() != ObjectKind::Scalar) return false;
    names[i] = object;
  }
  return true;
}

// The nodes up to `root` are its subtree in postfix order (children before
// parents, left before right), the order in which reading computes them:
// run on a stack of numbers, they compute what reading computes, and a
// division by zero reports where reading reports it. `value`: the text of
// the value the expression begins with, if it does.
template <typename Reading>
int64_t callFreeNumber(Reading r, const CompiledExpression& expression, uint32_t root,
                       const Object* const* names, const Lexer::Mark& start, std::string_view value) {
  constexpr uint32_t kLocal = 16;
  int64_t local[kLocal];
  std::vector<int64_t> large;
  int64_t* stack = local;
  if (root >= kLocal) {
    large.resize(root + 1);
    stack = large.data();
  }
  std::size_t top = 0;
  const ExpressionNode* const nodes = expression.nodes.data();
  for (uint32_t i = 0; i <= root; ++i) {
    const ExpressionNode& node = nodes[i];
    switch (node.kind) {
      case ExpressionNode::Kind::Literal:
        stack[top++] = node.number;
        break;
      case ExpressionNode::Kind::Value:
        stack[top++] = textToInteger(value);
        break;
      case ExpressionNode::Kind::Name:
        stack[top++] = names[i] != nullptr ? textToInteger(names[i]->text()) : 0;
        break;
      case ExpressionNode::Kind::Group:
      case ExpressionNode::Kind::Call:  // none: the expression has no calls
        break;
      case ExpressionNode::Kind::Unary:
        stack[top - 1] = applyUnary(node.unary, stack[top - 1]);
        break;
      case ExpressionNode::Kind::Binary: {
        --top;
        int64_t result = 0;
        if (computeBinary(node.binary, stack[top - 1], stack[top], result)) {
          r.lexer().setLine(static_cast<int32_t>(static_cast<uint32_t>(start.line) + node.lineStep));
          r.recordError("Error: division by zero");
        }
        stack[top - 1] = result;
        break;
      }
    }
  }
  return stack[top - 1];
}

template <typename Reading>
Object evaluateCallFree(Reading r, const CompiledExpression& expression, const Object* const* names,
                        const Lexer::Mark& start, std::string_view value) {
  uint32_t root = static_cast<uint32_t>(expression.nodes.size() - 1);
  while (expression.nodes[root].kind == ExpressionNode::Kind::Group) root = expression.nodes[root].left;
  const ExpressionNode& node = expression.nodes[root];
  // A name or a literal alone keeps its value; an operator makes a number.
  if (node.kind == ExpressionNode::Kind::Name) {
    return names[root] != nullptr ? Object(*names[root]) : Object(std::string());
  }
  if (node.kind == ExpressionNode::Kind::Literal) return Object(node.text);
  return numberValue(callFreeNumber(r, expression, root, names, start, value));
}

// Runs a kept call as reading runs it: from after its name, reading its own
// list (compiled or not) and leaving the reader after it.
template <typename Reading>
Object compiledCall(Reading r, const ExpressionNode& node, const Lexer::Mark& start) {
  r.lexer().replayMove(start, node.afterName);
  Object value;
  r.callValue(node.callType, node.text, value, &node.call);
  return value;
}

// The number of the subtree at `index` of an expression with calls, its
// names looked up into the values from `base` on (see lookUpCompiled),
// computed depth first, left before right, as reading computes it.
template <typename Reading>
int64_t compiledNumber(Reading r, const CompiledExpression& expression, uint32_t index, std::size_t base,
                       const Lexer::Mark& start, std::string_view value) {
  const ExpressionNode& node = expression.nodes[index];
  switch (node.kind) {
    case ExpressionNode::Kind::Literal:
      return node.number;
    case ExpressionNode::Kind::Value:
      return textToInteger(value);
    case ExpressionNode::Kind::Name: {
      const ObjectRef& found = r.values()[base + index];
      return found ? textToInteger(found->text()) : 0;
    }
    case ExpressionNode::Kind::Group: {
      NestingGuard guard(NestingGuard::kExpressionLimit);
      return compiledNumber(r, expression, node.left, base, start, value);
    }
    case ExpressionNode::Kind::Call:
      // The call's text is read as a number where it comes, not made into a
      // value first (callValue would make the same text one).
      if (!r.recording()) {
        r.lexer().replayMove(start, node.afterName);
        return r.callNumber(node);
      }
      return textToInteger(compiledCall(r, node, start).text());
    case ExpressionNode::Kind::Unary: {
      return applyUnary(node.unary, compiledNumber(r, expression, node.left, base, start, value));
    }
    case ExpressionNode::Kind::Binary:
      break;
  }
  const int64_t a = compiledNumber(r, expression, node.left, base, start, value);
  const int64_t b = compiledNumber(r, expression, node.right, base, start, value);
  int64_t result = 0;
  const bool failed = computeBinary(node.binary, a, b, result);
  if (failed) {
    r.lexer().setLine(static_cast<int32_t>(static_cast<uint32_t>(start.line) + node.lineStep));
    r.recordError("Error: division by zero");
  }
  return result;
}

// The value of the same: a call alone (maybe in parentheses) keeps its value
// too, as a name or a literal alone does, and parentheses are entered as
// reading enters them, one nesting level deeper, which the call's list sees.
template <typename Reading>
Object compiledValue(Reading r, const CompiledExpression& expression, uint32_t index, std::size_t base,
                     const Lexer::Mark& start, std::string_view value) {
  const ExpressionNode& node = expression.nodes[index];
  switch (node.kind) {
    case ExpressionNode::Kind::Group: {
      NestingGuard guard(NestingGuard::kExpressionLimit);
      return compiledValue(r, expression, node.left, base, start, value);
    }
    case ExpressionNode::Kind::Name: {
      const ObjectRef& found = r.values()[base + index];
      return found ? Object(*found) : Object(std::string());
    }
    case ExpressionNode::Kind::Literal:
      return Object(node.text);
    case ExpressionNode::Kind::Call:
      return compiledCall(r, node, start);
    default:
      return numberValue(compiledNumber(r, expression, index, base, start, value));
  }
}

// The value reading gives, its names looked up into the values from `base`
// on, with its messages dated as reading dates them.
template <typename Reading>
Object evaluateCompiled(Reading r, const CompiledExpression& expression, std::size_t base,
                        const Lexer::Mark& start, std::string_view value = {}) {
  if (expression.hasCalls) {
    return compiledValue(r, expression, static_cast<uint32_t>(expression.nodes.size() - 1), base, start,
                         value);
  }
  // The slots hold the names' values for as long as this runs.
  NameRoom room(expression.nodes.size());
  const Object** const names = room.names();
  const std::vector<ObjectRef>& values = r.values();
  for (std::size_t i = 0; i != expression.nodes.size(); ++i) names[i] = values[base + i].get();
  return evaluateCallFree(r, expression, names, start, value);
}

}  // namespace KIV
