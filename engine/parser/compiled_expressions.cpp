// Evaluating an argument expression kept from an earlier reading (see
// expression_compiler.h). Its names are looked up before anything is
// computed: nothing that runs in between could change them, as the calls a
// kept expression makes change no variable (see ExpressionNode).
#include "engine/builtins/arithmetic.h"
#include "engine/builtins/conversions.h"
#include "engine/limits/nesting_guard.h"
#include "engine/limits/work_budget.h"
#include "engine/parser/parser_state.h"

namespace KIV {

bool ParserState::lookUpCompiled(const CompiledExpression& expression, std::size_t base) {
  const ExpressionNode* const nodes = expression.nodes.data();
  const std::size_t count = expression.nodes.size();
  compiledValues.resize(base + count);
  // A call of a name that no longer finds a function (a macro) could change
  // what the names hold: the expression is read.
  if (expression.hasCalls) {
    for (std::size_t i = 0; i != count; ++i) {
      const ExpressionNode& node = nodes[i];
      if (node.kind == ExpressionNode::Kind::Call && node.callType == TokenType::UserMacro &&
          functionOf(node.text, node.call.function) == nullptr) {
        return false;
      }
    }
  }
  // Looking a name up leaves the slots where they are.
  ObjectRef* const slots = compiledValues.data() + base;
  for (std::size_t i = 0; i != count; ++i) {
    const ExpressionNode& node = nodes[i];
    if (node.kind != ExpressionNode::Kind::Name) continue;
    ObjectRef found;
    if (symbols->lookupMembers(node.members, found)) found.reset();
    takeNameRefusal();  // as lookupName does; a plain name renders nothing
    if (!expression.loneName && found && found->kind() != ObjectKind::Scalar) return false;
    slots[i] = std::move(found);
  }
  return true;
}

Object ParserState::evaluateCompiled(const CompiledExpression& expression, std::size_t base,
                                     const Lexer::Mark& start, std::string_view value) {
  if (expression.hasCalls) {
    return compiledValue(expression, static_cast<uint32_t>(expression.nodes.size() - 1), base, start, value);
  }
  // The slots hold the names' values for as long as this runs.
  NameRoom room(expression.nodes.size());
  const Object** const names = room.names();
  for (std::size_t i = 0; i != expression.nodes.size(); ++i) names[i] = compiledValues[base + i].get();
  return evaluateCallFree(expression, names, start, value);
}

bool ParserState::lookUpNames(const CompiledExpression& expression, const Object** names) {
  const ExpressionNode* const nodes = expression.nodes.data();
  const std::size_t count = expression.nodes.size();
  for (std::size_t i = 0; i != count; ++i) {
    const ExpressionNode& node = nodes[i];
    if (node.kind != ExpressionNode::Kind::Name) continue;
    const ObjectRef* found = symbols->findMembers(node.members);
    takeNameRefusal();  // as lookupName does; a plain name renders nothing
    const Object* object = found != nullptr ? found->get() : nullptr;
    if (!expression.loneName && object != nullptr && object->kind() != ObjectKind::Scalar) return false;
    names[i] = object;
  }
  return true;
}

Object ParserState::evaluateCallFree(const CompiledExpression& expression, const Object* const* names,
                                     const Lexer::Mark& start, std::string_view value) {
  uint32_t root = static_cast<uint32_t>(expression.nodes.size() - 1);
  while (expression.nodes[root].kind == ExpressionNode::Kind::Group) root = expression.nodes[root].left;
  const ExpressionNode& node = expression.nodes[root];
  // A name or a literal alone keeps its value; an operator makes a number.
  if (node.kind == ExpressionNode::Kind::Name) {
    return names[root] != nullptr ? Object(*names[root]) : Object(std::string());
  }
  if (node.kind == ExpressionNode::Kind::Literal) return Object(node.text);
  return numberValue(callFreeNumber(expression, root, names, start, value));
}

// The nodes up to `root` are its subtree in postfix order (children before
// parents, left before right), the order in which reading computes them:
// run on a stack of numbers, they compute what reading computes, and a
// division by zero reports where reading reports it.
int64_t ParserState::callFreeNumber(const CompiledExpression& expression, uint32_t root,
                                    const Object* const* names, const Lexer::Mark& start,
                                    std::string_view value) {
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
          lexer.setLine(static_cast<int32_t>(static_cast<uint32_t>(start.line) + node.lineStep));
          recordError("Error: division by zero");
        }
        stack[top - 1] = result;
        break;
      }
    }
  }
  return stack[top - 1];
}

// The same for an expression with calls: a call alone (maybe in
// parentheses) keeps its value too, and parentheses are entered as reading
// enters them, one nesting level deeper, which the call's list sees.
Object ParserState::compiledValue(const CompiledExpression& expression, uint32_t index, std::size_t base,
                                  const Lexer::Mark& start, std::string_view value) {
  const ExpressionNode& node = expression.nodes[index];
  switch (node.kind) {
    case ExpressionNode::Kind::Group: {
      NestingGuard guard(NestingGuard::kExpressionLimit);
      return compiledValue(expression, node.left, base, start, value);
    }
    case ExpressionNode::Kind::Name: {
      const ObjectRef& found = compiledValues[base + index];
      return found ? Object(*found) : Object(std::string());
    }
    case ExpressionNode::Kind::Literal:
      return Object(node.text);
    case ExpressionNode::Kind::Call:
      return compiledCall(node, start);
    default:
      return numberValue(compiledNumber(expression, index, base, start, value));
  }
}

// Runs a kept call as reading runs it: from after its name, reading its own
// list (compiled or not) and leaving the reader after it.
Object ParserState::compiledCall(const ExpressionNode& node, const Lexer::Mark& start) {
  lexer.replayMove(start, node.afterName);
  Object value;
  callValue(node.callType, node.text, value, &node.call);
  return value;
}

// The call's value is computed; what followed it is evaluated from the tree
// kept, when the call's list ended where it did (a list that failed ends
// elsewhere) and the names the tree reads still hold scalars. The reader is
// then after the "," or ")" that ended the argument.
bool ParserState::useKeptContinuation(const ArgumentList& list, const Lexer::Mark& start, Object& value) {
  if (!atKeptContinuation(list, start) || value.kind() != ObjectKind::Scalar) return false;
  // The call's value is the whole argument: nothing to compute.
  if (list.continuation.nodes.size() == 1) {
    passKeptContinuation(list, start);
    return true;
  }
  if (!list.continuation.hasCalls) {
    NameRoom room(list.continuation.nodes.size());
    if (!lookUpNames(list.continuation, room.names())) return false;
    WorkBudget::spend(list.continuationSteps);
    value = evaluateCallFree(list.continuation, room.names(), start, value.text());
  } else {
    ValueSlots slots{compiledValues, compiledValues.size()};
    if (!lookUpCompiled(list.continuation, slots.base)) return false;
    WorkBudget::spend(list.continuationSteps);
    Object result = evaluateCompiled(list.continuation, slots.base, start, value.text());
    value = std::move(result);
  }
  lexer.replayMove(start, list.afterContinuation);
  return true;
}

int64_t ParserState::compiledNumber(const CompiledExpression& expression, uint32_t index, std::size_t base,
                                    const Lexer::Mark& start, std::string_view value) {
  const ExpressionNode& node = expression.nodes[index];
  switch (node.kind) {
    case ExpressionNode::Kind::Literal:
      return node.number;
    case ExpressionNode::Kind::Value:
      return textToInteger(value);
    case ExpressionNode::Kind::Name: {
      const ObjectRef& found = compiledValues[base + index];
      return found ? textToInteger(found->text()) : 0;
    }
    case ExpressionNode::Kind::Group: {
      NestingGuard guard(NestingGuard::kExpressionLimit);
      return compiledNumber(expression, node.left, base, start, value);
    }
    case ExpressionNode::Kind::Call:
      // The call's text is read as a number where it comes, not made into a
      // value first (callValue would make the same text one).
      if (openRecordings == 0) {
        lexer.replayMove(start, node.afterName);
        if (node.callType != TokenType::UserMacro) {
          return textToInteger(keywordBuiltin(node.callType, &node.call.arguments).text);
        }
        CallOutputs::Lease output(*callOutputs);
        callUserMacro(node.text, &output.stream(), &node.call);
        return textToInteger(output.text());
      }
      return textToInteger(compiledCall(node, start).text());
    case ExpressionNode::Kind::Unary: {
      return applyUnary(node.unary, compiledNumber(expression, node.left, base, start, value));
    }
    case ExpressionNode::Kind::Binary:
      break;
  }
  const int64_t a = compiledNumber(expression, node.left, base, start, value);
  const int64_t b = compiledNumber(expression, node.right, base, start, value);
  int64_t result = 0;
  const bool failed = computeBinary(node.binary, a, b, result);
  if (failed) {
    lexer.setLine(static_cast<int32_t>(static_cast<uint32_t>(start.line) + node.lineStep));
    recordError("Error: division by zero");
  }
  return result;
}

}  // namespace KIV
