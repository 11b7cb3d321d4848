// Weak stand-ins for the routines of CC that are not built yet. Each says
// plainly that the facility is not available; the facility's own code
// replaces it when it is added.
#include <unistd.h>

#include "baselib/base/ErFacility.h"
#include "baselib/comm/cc/CcInterface.h"

#define KELVO_PLACEHOLDER __attribute__((weak))

extern "C" {

// Out-of-band notices: the handler only says that they are not served (a
// plain write, safe in a signal handler).
KELVO_PLACEHOLDER void CC_sigurg(int, int, void*) {
  static char const text[] = " CC_sigurg: out-of-band notices are not available.\n";
  ssize_t ignored = ::write(2, text, sizeof text - 1);
  (void)ignored;
}

KELVO_PLACEHOLDER void cc_waiton_(int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*) {
  ErFacility::failCall("CC_waiton", 0, "Waiting on CC channels is not available.");
}

KELVO_PLACEHOLDER void cc_mktwin_(int32_t*, int32_t*) {
  ErFacility::failCall("CC_mktwin", 0, "CC twin connections are not available.");
}

KELVO_PLACEHOLDER void cc_lcontact_(int32_t*, int32_t*) {
  ErFacility::failCall("CC_lcontact", 0, "Contacting CC services is not available.");
}

KELVO_PLACEHOLDER void cc_rcontact_(int32_t*, int32_t*) {
  ErFacility::failCall("CC_rcontact", 0, "Contacting CC services is not available.");
}
}
