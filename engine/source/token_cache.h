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
#include <vector>

#include "engine/source/reader_move.h"
#include "engine/source/token.h"

namespace KIV {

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
};

}  // namespace KIV
