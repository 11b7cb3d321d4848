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

KELVO_PLACEHOLDER void ut_abort_() {
  std::fflush(nullptr);
  std::fprintf(stderr, "ut_abort_: the utility abort is not available; the process ends with status 1.\n");
  std::fflush(stderr);
  std::exit(1);
}

KELVO_PLACEHOLDER void UT_abort() { ut_abort_(); }

KELVO_PLACEHOLDER int32_t UT_hostname(char* buffer, int32_t n) {
  if (buffer != nullptr && n > 0) buffer[0] = '\0';
  ErFacility::error("UT_hostname", 0, "The host name routine is not available.");
  return -1;
}

KELVO_PLACEHOLDER int32_t UT_getenv(char const* name, char* buffer, int32_t n) {
  if (buffer != nullptr && n > 0) buffer[0] = '\0';
  ErFacility::error("UT_getenv", 0, "The environment routine is not available (variable %s).", name ? name : "");
  return 0;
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
