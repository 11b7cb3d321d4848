// Weak stand-ins for the routines of facilities that are built later (see
// placeholders.h). Each reports plainly that its facility is not available;
// the facility's own code replaces it when it is added, and test programs
// may define test doubles of their own.
#include "baselib/base/placeholders.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "baselib/base/ErFacility.h"

#define KELVO_PLACEHOLDER __attribute__((weak))

bool& Placeholders::operatorUnavailable() {
  static bool unavailable = false;
  return unavailable;
}

extern "C" {

KELVO_PLACEHOLDER void oc_debug_() {
  ErFacility::error("OC_debug", 0, "Operator communications are not available.");
}

// No operator can be asked: the request is answered as an operator abort.
KELVO_PLACEHOLDER void oc_interact_(int32_t*, char const*, int32_t*, int32_t*, int32_t*, char const*, char const*,
                                    int32_t* reply, int32_t* reply2, int32_t, int32_t, int32_t) {
  ErFacility::error("OC_interact", 0, "Operator communications are not available.");
  Placeholders::operatorUnavailable() = true;
  if (reply) *reply = 4;
  if (reply2) *reply2 = 0;
}
}
