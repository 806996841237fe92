// Stamps that name a table's contents (the functions, the macros): every
// table, and every change to one, takes a new stamp, so an answer kept with
// the stamp it was found under stays right while the table still has that
// stamp. One count for all tables: no two states of any tables share one.
#pragma once

#include <atomic>
#include <cstdint>

namespace KIV {

inline uint64_t nextTableStamp() {
  static std::atomic<uint64_t> last{0};
  return ++last;
}

}  // namespace KIV
