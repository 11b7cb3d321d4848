// The fake switch, in an object of its own (as oc_debug_).
#include "baselib/comm/oc/OcDaemon.h"
#include "baselib/comm/oc/OcState.h"

extern "C" void oc_fake_() { oc_common_.fake = -1; }
