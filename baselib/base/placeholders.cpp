// Weak stand-ins for the routines of facilities that are built later (see
// placeholders.h). Each reports plainly that its facility is not available;
// the facility's own code replaces it when it is added, and test programs
// may define test doubles of their own.
#include "baselib/base/placeholders.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "baselib/base/ErFacility.h"
#include "baselib/base/FixedText.h"

#define KELVO_PLACEHOLDER __attribute__((weak))

bool& Placeholders::operatorUnavailable() {
  static bool unavailable = false;
  return unavailable;
}

extern "C" {

KELVO_PLACEHOLDER void ut_initaccnt_() {
  ErFacility::error("UT_initaccnt", 0, "Usage accounting is not available.");
}

// Accounting is never started without its own code, so there is no record to end.
KELVO_PLACEHOLDER void ut_endaccnt_(int32_t*) {}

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

KELVO_PLACEHOLDER int32_t ss_attach_(int32_t*, int32_t*, char const* name, int32_t nameLength) {
  ErFacility::failCall("SS_attach", 0, "Structure files are not available (file %s).",
                       FixedText::trimmed(name, nameLength).c_str());
}

KELVO_PLACEHOLDER int32_t ss_import_(int32_t*, int32_t*) {
  ErFacility::failCall("SS_import", 0, "Structure files are not available.");
}

KELVO_PLACEHOLDER void ss_export_(int32_t*, int32_t*) {
  ErFacility::failCall("SS_export", 0, "Structure files are not available.");
}

KELVO_PLACEHOLDER void ss_commit_(int32_t*) {
  ErFacility::failCall("SS_commit", 0, "Structure files are not available.");
}

KELVO_PLACEHOLDER void ss_inputopt_(char const* name, int32_t*, int32_t* result, int32_t nameLength) {
  if (result) *result = 0;
  ErFacility::failCall("SS_inputopt", 0, "Structure files are not available (file %s).",
                       FixedText::trimmed(name, nameLength).c_str());
}
}
