#include "engine/compiled/argument_list.h"

namespace KIV {

void ArgumentLists::keep(uint32_t offset, uint8_t state, uint8_t flavor, ArgumentList&& list) {
  if (lists_.size() >= kMaxLists) return;
  std::size_t nodes = list.continuation.nodes.size();
  for (const CompiledExpression& expression : list.expressions) nodes += expression.nodes.size();
  if (nodes > kMaxExpressionNodes - expressionNodes_) return;
  expressionNodes_ += nodes;
  lists_.emplace(key(offset, state, flavor), std::move(list));
}

}  // namespace KIV
