/*
 * Rounds the buffer inward to whole 2 MiB pages and advises huge pages for that span with madvise;
 * where the headers lack MADV_HUGEPAGE, the function does nothing.
 */
#include "utility/LargePages.h"

#include <sys/mman.h>

#include <cstdint>

namespace LargePages {

void advise(void* p, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
  std::uintptr_t const page = std::uintptr_t(1) << 21;
  if (p == nullptr || bytes < threshold) return;
  std::uintptr_t const start = reinterpret_cast<std::uintptr_t>(p);
  // The start is rounded up and the end down. A buffer of 0x600000 bytes at 0x200001 gives the
  // span 0x400000 to 0x800000, leaving out the partial pages at both ends.
  std::uintptr_t const from = (start + page - 1) & ~(page - 1);
  std::uintptr_t const to = (start + bytes) & ~(page - 1);
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
  (void)p;
  (void)bytes;
#endif
}

}  // namespace LargePages
