// Weak stand-ins for the routines of the base communication that the file
// system calls and that are not built yet (see FsNeighbours.h). Each reports plainly that the facility
// is not available and answers so that its caller can go on; the facility's
// own code replaces it when it is added, and test programs define doubles.
#include <cstdint>

#include "baselib/base/ErFacility.h"
#include "baselib/base/FixedText.h"
#include "baselib/fs/FsNeighbours.h"

#define KELVO_PLACEHOLDER __attribute__((weak))

extern "C" {

KELVO_PLACEHOLDER void oc_fake_() {
  ErFacility::error("OC_fake", 0, "Operator communications are not available.");
}

KELVO_PLACEHOLDER void oc_log_(int32_t*, char const* text, char const*, int32_t textLength, int32_t) {
  ErFacility::error("OC_log", 0, "Operator communications are not available (log line %s).",
                    FixedText::trimmed(text, textLength).c_str());
}

// No operator can be asked to make room: the request counts as given up.
KELVO_PLACEHOLDER void oc_makespace_(int32_t* megabytes, int32_t*, int32_t*, char const*, int32_t* reply, int32_t) {
  ErFacility::error("OC_makespace", 0, "Operator communications are not available (%d megabytes needed).",
                    *megabytes);
  *reply = 1;
}

KELVO_PLACEHOLDER int32_t cc_getinfo_(int32_t*, int32_t* about, char const*, int32_t*, int32_t) {
  ErFacility::error("CC_getinfo", 0, "Command channels are not available (information code %d).", *about);
  return 0;
}
}
