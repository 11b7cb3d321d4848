#ifndef BASELIB_BASE_MEMORYPOOL_H
#define BASELIB_BASE_MEMORYPOOL_H

#include <cstdint>

// The memory pool's settings, read once by the base library's start-up and
// kept: nothing in this system reads them further.
extern "C" {

// The common area of the memory pool: the id of its structure in the 32-bit
// workspace (19 elements: element 8 the extension size, element 18 the
// growth factor, a real), the value of MPDEBUG (blank padded) and whether
// MPDEBUG is set (-1) or not (0).
struct MpCommon {
  int32_t pool;
  char debug[128];
  int32_t debugOn;
};
extern MpCommon mpcommon_;

// Defines the pool structure and fills it from the site parameters
// MP_EXTEND (its first integer; 2001000 when unset) and MP_FACTOR (its first
// real clamped to 1.0 .. 2.0; 1.0 when unset), and keeps MPDEBUG.
void mp_init_();
}

#endif
