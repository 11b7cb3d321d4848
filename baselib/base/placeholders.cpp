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

extern "C" {

// Prints the report's level, module and text on one line, so that no report is lost.
KELVO_PLACEHOLDER void er_message_(char const* level, char const* module, int32_t*, char const* text,
                                   int32_t levelLength, int32_t moduleLength, int32_t textLength) {
  std::printf(" %7s:%s:%s  (the message printer is not available)\n",
              FixedText::trimmed(level, levelLength).c_str(), FixedText::trimmed(module, moduleLength).c_str(),
              FixedText::trimmed(text, textLength).c_str());
  std::fflush(stdout);
}

// Without site parameters every parameter is unknown; the start-up goes on.
KELVO_PLACEHOLDER void sg_open_(char const*, int32_t* status, int32_t) {
  if (status) *status = 0;
  ErFacility::error("SG_open", 0, "Site parameters are not available.");
}

KELVO_PLACEHOLDER int32_t sg_getinfo_(char const* name, int32_t nameLength) {
  ErFacility::error("SG_getinfo", 0, "Site parameters are not available (parameter %s).",
                    FixedText::trimmed(name, nameLength).c_str());
  return 0;
}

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
  if (reply) *reply = 4;
  if (reply2) *reply2 = 0;
}

KELVO_PLACEHOLDER void fs_open_(int32_t*, char* name, int32_t*, int32_t*, int32_t* ident, int32_t* status,
                                int32_t nameLength) {
  if (ident) *ident = 0;
  if (status) *status = 0x20;  // FS_ERROR
  ErFacility::error("FS_open", 0, "The file system is not available (file %s).",
                    FixedText::trimmed(name, nameLength).c_str());
}

KELVO_PLACEHOLDER void ss_txtacpy_(int32_t*, int32_t*, int32_t*, int32_t*) {
  ErFacility::failCall("SS_txtacpy", 0, "Copying text-array entries is not available.");
}

KELVO_PLACEHOLDER void s8_txtacpy_(int64_t*, int64_t*, int32_t*, int32_t*) {
  ErFacility::failCall("S8_txtacpy", 0, "Copying text-array entries is not available.");
}
}
