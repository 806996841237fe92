/*
 * Finds ops by where the reader stands, and keeps the per-source table of block entries that
 * decides when a block is recorded and how much is held.
 */
#include "engine/compiled/block_program.h"

#include <algorithm>

#include "engine/compiled/compiled_switch.h"

namespace KIV {

const BlockOp* BlockProgram::opAt(uint32_t offset, uint8_t state) const {
  auto found = std::lower_bound(ops.begin(), ops.end(), offset,
                                [](const BlockOp& op, uint32_t at) { return op.startOffset < at; });
  // Ops sharing an offset lie side by side, so only that run is searched for the state.
  for (; found != ops.end() && found->startOffset == offset; ++found) {
    if (found->startState == state) return &*found;
  }
  return nullptr;
}

std::shared_ptr<BlockPrograms> BlockPrograms::make() {
  return CompiledSwitch::on() ? std::make_shared<BlockPrograms>() : nullptr;
}

BlockPrograms::Entry* BlockPrograms::find(uint64_t key) {
  auto found = blocks_.find(key);
  if (found != blocks_.end()) return &found->second;
  // Counted as 1 but still answered with null: the first visit reads, the second records.
  if (blocks_.size() < kMaxBlocks) blocks_.emplace(key, Entry{1, nullptr, nullptr, nullptr});
  return nullptr;
}

void BlockPrograms::keep(Entry& entry, BlockProgram&& program) {
  std::size_t text = 0;
  for (const BlockOp& op : program.ops) text += op.text.size();
  // The subtractions cannot wrap, as both totals grow only past this test. With ops_ at 199990, 11
  // more ops are dropped.
  if (program.ops.size() > kMaxOps - ops_ || text > kMaxText - text_) return;
  ops_ += program.ops.size();
  text_ += text;
  entry.program = std::make_unique<const BlockProgram>(std::move(program));
}

}  // namespace KIV
