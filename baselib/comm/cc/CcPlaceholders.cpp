// Weak stand-ins for the routines of CC that are not built yet. Each says
// plainly that the facility is not available; the facility's own code
// replaces it when it is added.
#include <unistd.h>

#include "baselib/base/ErFacility.h"
#include "baselib/comm/cc/CcInterface.h"
#include "baselib/comm/cc/CcRecord.h"
#include "baselib/comm/cc/CcState.h"

#define KELVO_PLACEHOLDER __attribute__((weak))

extern "C" {

// Out-of-band notices: the handler only says that they are not served (a
// plain write, safe in a signal handler).
KELVO_PLACEHOLDER void CC_sigurg(int, int, void*) {
  static char const text[] = " CC_sigurg: out-of-band notices are not available.\n";
  ssize_t ignored = ::write(2, text, sizeof text - 1);
  (void)ignored;
}

KELVO_PLACEHOLDER void cc_mktwin_(int32_t*, int32_t*) {
  ErFacility::failCall("CC_mktwin", 0, "CC twin connections are not available.");
}

// Dropping a twin until twin connections exist: its channels are closed and
// the drop recorded (state and count), which is all a close needs.
KELVO_PLACEHOLDER void cc_droptwin_(int32_t* socket, int32_t* dropValue) {
  int32_t twin = CcState::word(*socket, 20);
  if (twin == 0) return;
  CC_doclose(&CcState::word(twin, 10));
  int32_t control = CcState::word(twin, 12);
  if (control != 0) CC_doclose(&CcState::word(control, 7));
  CcState::word(twin, 19) = *dropValue;
  ++CcState::word(twin, 22);
}

// Without twins every message goes on the data channel; a message that
// would make a twin reaches the twin placeholder.
KELVO_PLACEHOLDER void cc_onchan_(int32_t* id, int32_t* scope, int32_t* size, int32_t*, int32_t* channel) {
  *channel = CcState::word(*id, 11);
  int32_t twin = CcState::word(*id, 20);
  if (CcState::word(*id, 19) == 0 || (*scope & CcScope::noTwin) != 0 || twin == 0) return;
  if (*size >= CcState::word(twin, 6) && CcState::word(twin, 10) == -1) cc_mktwin_(id, scope);
}

KELVO_PLACEHOLDER void cc_message_(int32_t* id, int32_t* next, int32_t*) {
  int32_t code = CcRecord::ofSocket(*id)[CcRecord::codeWord];
  *next = 0;
  if (code > -1024)
    ErFacility::failCall("CC_message", 0, "CC internal messages (%d) are not available.", static_cast<int>(code));
}

}
