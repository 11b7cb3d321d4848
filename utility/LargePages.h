#ifndef UTILITY_LARGEPAGES_H
#define UTILITY_LARGEPAGES_H

#include <cstddef>

namespace LargePages {

// Memory made afresh is faulted in a page at a time on its first touch; for
// a buffer of many megabytes that a reader fills at once, the 4 KiB faults
// can cost more than the filling. This asks the system for 2 MiB pages
// under the whole 2 MiB pages of the bytes at p, when they are at least
// `threshold` bytes. Only advice: nothing changes when the system declines
// or does not know it, and the memory's contents are not touched.
constexpr std::size_t threshold = std::size_t(4) << 20;
void advise(void* p, std::size_t bytes);

}  // namespace LargePages

#endif
