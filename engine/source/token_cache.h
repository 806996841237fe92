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
#include <unordered_map>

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
  };

  static uint64_t key(uint32_t offset, uint8_t state) { return (uint64_t{offset} << 8) | state; }

  const Entry* find(uint64_t key) const {
    const auto found = entries_.find(key);
    return found == entries_.end() ? nullptr : &found->second;
  }
  // Entries beyond the cap are not kept: a huge source read twice is read
  // twice rather than held twice.
  void insert(uint64_t key, Entry&& entry) {
    if (entries_.size() < kMaxEntries) entries_.emplace(key, std::move(entry));
  }

  // The furthest offset any reading through this cache has reached: a token
  // that starts before it is being read again, and only such tokens are kept.
  uint32_t highWater = 0;

 private:
  static constexpr std::size_t kMaxEntries = 100000;
  std::unordered_map<uint64_t, Entry> entries_;
};

}  // namespace KIV
