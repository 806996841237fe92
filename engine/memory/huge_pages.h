// Memory the library maps for itself in large blocks (the rendered page, the
// value pool) asks the system for huge pages: on hosts where the first touch
// of a page is expensive, time follows the number of pages touched, and one
// 2 MiB page replaces 512 small ones.
#pragma once

#include <cstddef>

namespace KIV {

// Blocks at least this large are worth advising; smaller ones hold no whole
// huge page once their start and end are aligned.
constexpr std::size_t kHugePageSize = std::size_t{2} << 20;

// Asks for huge pages over the 2 MiB-aligned part of [start, start + size).
// Only advice: where the system has none to give, nothing changes.
void adviseHugePages(void* start, std::size_t size) noexcept;

}  // namespace KIV
