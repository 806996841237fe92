// Evaluating an argument expression kept from an earlier reading (see
// expression_compiler.h). Its names are looked up before anything is
// computed: nothing that runs in between could change them, as the calls a
// kept expression makes change no variable (see ExpressionNode).
#include "engine/builtins/arithmetic.h"
#include "engine/builtins/conversions.h"
#include "engine/parser/nesting_guard.h"
#include "engine/parser/parser_state.h"
#include "engine/parser/work_budget.h"

namespace KIV {

namespace {

// A computed number's value: its text written straight into the value's own
// storage, without a text of its own to copy first.
Object numberValue(int64_t number) {
  Object value(ObjectKind::Scalar);
  integerToText(number, value.scalar());
  return value;
}

}  // namespace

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
  uint32_t root = static_cast<uint32_t>(expression.nodes.size() - 1);
  if (expression.hasCalls) return compiledValue(expression, root, base, start, value);
  while (expression.nodes[root].kind == ExpressionNode::Kind::Group) root = expression.nodes[root].left;
  const ExpressionNode& node = expression.nodes[root];
  // A name or a literal alone keeps its value; an operator makes a number.
  if (node.kind == ExpressionNode::Kind::Name) {
    const ObjectRef& found = compiledValues[base + root];
    return found ? Object(*found) : Object(std::string());
  }
  if (node.kind == ExpressionNode::Kind::Literal) return Object(node.text);
  return numberValue(compiledNumber(expression, root, base, start, value));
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
  if (lexer.offset() != list.callEndOffset ||
      lexer.line() != static_cast<int32_t>(static_cast<uint32_t>(start.line) + list.callEndLineStep) ||
      value.kind() != ObjectKind::Scalar ||
      !NestingGuard::hasRoom(list.continuation.groupDepth, NestingGuard::kExpressionLimit)) {
    return false;
  }
  // The call's value is the whole argument: nothing to compute.
  if (list.continuation.nodes.size() == 1) {
    WorkBudget::spend(list.continuationSteps);
    lexer.replayMove(start, list.afterContinuation);
    return true;
  }
  ValueSlots slots{compiledValues, compiledValues.size()};
  if (!lookUpCompiled(list.continuation, slots.base)) return false;
  WorkBudget::spend(list.continuationSteps);
  Object result = evaluateCompiled(list.continuation, slots.base, start, value.text());
  value = std::move(result);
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
      if (!expression.hasCalls) return compiledNumber(expression, node.left, base, start, value);
      NestingGuard guard(NestingGuard::kExpressionLimit);
      return compiledNumber(expression, node.left, base, start, value);
    }
    case ExpressionNode::Kind::Call:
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
