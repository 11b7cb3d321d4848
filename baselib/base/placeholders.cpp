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

KELVO_PLACEHOLDER void ut_abort_() {
  std::fflush(nullptr);
  std::fprintf(stderr, "ut_abort_: the utility abort is not available; the process ends with status 1.\n");
  std::fflush(stderr);
  std::exit(1);
}

KELVO_PLACEHOLDER void UT_abort() { ut_abort_(); }

KELVO_PLACEHOLDER void traceback_() {
  std::fprintf(stderr, "traceback_: the traceback is not available.\n");
  std::fflush(stderr);
}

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

KELVO_PLACEHOLDER void ircvtr_(int32_t*) {
  ErFacility::failCall("OSD IRCVTR", 0, "The conversion routine is not available.");
}

KELVO_PLACEHOLDER void rcvtir_(int32_t*) {
  ErFacility::failCall("OSD RCVTIR", 0, "The conversion routine is not available.");
}

// Without the program's argument list, argument 0 reads "hesk?" (as it does
// when the run-time library holds no list); no other argument exists. The
// message printer asks for argument 0, so this stand-in reports nothing then.
KELVO_PLACEHOLDER void ut_getarg_(int32_t* i, char* field, int32_t fieldLength) {
  FixedText::fill(field, fieldLength, "", 0);
  if (*i == 0) {
    FixedText::fill(field, fieldLength, "hesk?");
    return;
  }
  ErFacility::failCall("UT_getarg", 5, "The program's argument list is not available.");
}

KELVO_PLACEHOLDER int32_t ss_locate_(void const*, int32_t*, int32_t*, int32_t*) {
  ErFacility::failCall("SS_locate", 0, "Structure images are not available.");
}

KELVO_PLACEHOLDER int64_t s8_locate_(void const*, int64_t*, int64_t*, int64_t*) {
  ErFacility::failCall("S8_locate", 0, "Structure images are not available.");
}

KELVO_PLACEHOLDER void ss_unlocate_(int32_t*, int32_t*) {
  ErFacility::failCall("SS_unlocate", 0, "Structure images are not available.");
}

KELVO_PLACEHOLDER void s8_unlocate_(int64_t*, int64_t*) {
  ErFacility::failCall("S8_unlocate", 0, "Structure images are not available.");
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
