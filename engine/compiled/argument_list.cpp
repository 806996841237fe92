#include "engine/compiled/argument_list.h"

namespace KIV {

namespace {

int32_t numberRootOf(const ArgumentList& list) {
  if (list.endsInCall || list.isLiteral.size() != 1 || list.isLiteral[0] != ArgumentList::kExpression)
    return -1;
  const CompiledExpression& expression = list.expressions[0];
  if (expression.nodes.empty()) return -1;
  uint32_t root = static_cast<uint32_t>(expression.nodes.size() - 1);
  while (expression.nodes[root].kind == ExpressionNode::Kind::Group) root = expression.nodes[root].left;
  const ExpressionNode::Kind top = expression.nodes[root].kind;
  return top == ExpressionNode::Kind::Binary || top == ExpressionNode::Kind::Unary
             ? static_cast<int32_t>(root)
             : -1;
}

}  // namespace

void ArgumentLists::keep(uint32_t offset, uint8_t state, uint8_t flavor, ArgumentList&& list) {
  if (lists_.size() >= kMaxLists) return;
  std::size_t nodes = list.continuation.nodes.size();
  for (const CompiledExpression& expression : list.expressions) nodes += expression.nodes.size();
  if (nodes > kMaxExpressionNodes - expressionNodes_) return;
  expressionNodes_ += nodes;
  list.numberRoot = numberRootOf(list);
  list.callFree = true;
  list.expressionNodes = 0;
  for (const CompiledExpression& expression : list.expressions) {
    list.callFree = list.callFree && !expression.hasCalls;
    list.expressionNodes += static_cast<uint32_t>(expression.nodes.size());
  }
  lists_.emplace(key(offset, state, flavor), std::move(list));
}

}  // namespace KIV
