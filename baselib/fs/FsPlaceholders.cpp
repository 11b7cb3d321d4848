// Weak stand-ins for the routines of the command channels that the file
// system calls and that are not built yet (see FsNeighbours.h). Each reports
// plainly that the facility is not available and answers so that its caller
// can go on; the facility's own code replaces it when it is added, and test
// programs define doubles.
#include <cstdint>

#include "baselib/base/ErFacility.h"
#include "baselib/base/FixedText.h"
#include "baselib/fs/FsNeighbours.h"

#define KELVO_PLACEHOLDER __attribute__((weak))

extern "C" {

KELVO_PLACEHOLDER int32_t cc_getinfo_(int32_t*, int32_t* about, char const*, int32_t*, int32_t) {
  ErFacility::error("CC_getinfo", 0, "Command channels are not available (information code %d).", *about);
  return 0;
}
}
