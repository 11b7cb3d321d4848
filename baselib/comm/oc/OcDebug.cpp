// The debug switch, in an object of its own: test programs of the base
// library define their own oc_debug_ while linking the rest of OC.
#include "baselib/comm/oc/OcDaemon.h"
#include "baselib/comm/oc/OcState.h"

extern "C" void oc_debug_() { oc_common_.debug = -1; }
