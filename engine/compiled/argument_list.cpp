#include "engine/compiled/argument_list.h"

#include <vector>

namespace KIV {

namespace {

// Whether the nodes are one tree in postfix order: each node's operands are
// the subtrees that end right before it. The compiler makes them so; running
// the nodes in order on a stack of numbers (as call-free expressions are
// run) relies on it, so a list that is not is never kept.
bool inPostfixOrder(const CompiledExpression& expression) {
  std::vector<uint32_t> roots;  // the roots of the subtrees made so far
  for (uint32_t i = 0; i < expression.nodes.size(); ++i) {
    const ExpressionNode& node = expression.nodes[i];
    switch (node.kind) {
      case ExpressionNode::Kind::Unary:
      case ExpressionNode::Kind::Group:
        if (roots.empty() || roots.back() != node.left) return false;
        roots.back() = i;
        break;
      case ExpressionNode::Kind::Binary:
        if (roots.size() < 2 || roots.back() != node.right || roots[roots.size() - 2] != node.left)
          return false;
        roots.pop_back();
        roots.back() = i;
        break;
      default:
        roots.push_back(i);
        break;
    }
  }
  return roots.size() == 1;
}

// The operator on top of an expression (under any parentheses), or -1 when
// a name, a literal or a value is.
int32_t operatorRootOf(const CompiledExpression& expression) {
  if (expression.nodes.empty()) return -1;
  uint32_t root = static_cast<uint32_t>(expression.nodes.size() - 1);
  while (expression.nodes[root].kind == ExpressionNode::Kind::Group) root = expression.nodes[root].left;
  const ExpressionNode::Kind top = expression.nodes[root].kind;
  return top == ExpressionNode::Kind::Binary || top == ExpressionNode::Kind::Unary
             ? static_cast<int32_t>(root)
             : -1;
}

int32_t numberRootOf(const ArgumentList& list) {
  if (list.endsInCall || list.isLiteral.size() != 1 || list.isLiteral[0] != ArgumentList::kExpression)
    return -1;
  return operatorRootOf(list.expressions[0]);
}

int32_t continuationNumberRootOf(const ArgumentList& list) {
  if (!list.endsInCall || !list.isLiteral.empty() || !list.keptContinuation ||
      list.continuationEnd != TokenType::CloseParen || list.continuation.hasCalls)
    return -1;
  // The call's value alone is a number too: its text read as one.
  if (list.continuation.nodes.size() == 1) return 0;
  return operatorRootOf(list.continuation);
}

}  // namespace

void ArgumentLists::keep(uint32_t offset, uint8_t state, uint8_t flavor, ArgumentList&& list) {
  if (lists_.size() >= kMaxLists) return;
  if (list.keptContinuation && !inPostfixOrder(list.continuation)) return;
  for (const CompiledExpression& expression : list.expressions) {
    if (!inPostfixOrder(expression)) return;
  }
  std::size_t nodes = list.continuation.nodes.size();
  for (const CompiledExpression& expression : list.expressions) nodes += expression.nodes.size();
  if (nodes > kMaxExpressionNodes - expressionNodes_) return;
  expressionNodes_ += nodes;
  list.numberRoot = numberRootOf(list);
  list.continuationNumberRoot = continuationNumberRootOf(list);
  list.callFree = true;
  list.expressionNodes = 0;
  for (const CompiledExpression& expression : list.expressions) {
    list.callFree = list.callFree && !expression.hasCalls;
    list.expressionNodes += static_cast<uint32_t>(expression.nodes.size());
  }
  lists_.emplace(key(offset, state, flavor), std::move(list));
}

}  // namespace KIV
