/*
 * On Linux, advises the kernel about the whole huge pages inside a range; without that support it
 * does nothing.
 */
#include "engine/memory/huge_pages.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace KIV {

void adviseHugePages(void* start, std::size_t size) noexcept {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  const auto first = reinterpret_cast<std::uintptr_t>(start);
  // Rounded inward: 4 MiB starting at 1 MiB leaves 2 to 4 MiB.
  const std::uintptr_t begin = (first + kHugePageSize - 1) & ~(kHugePageSize - 1);
  const std::uintptr_t end = (first + size) & ~(kHugePageSize - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)start;
  (void)size;
#endif
}

}  // namespace KIV
