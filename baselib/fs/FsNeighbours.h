#ifndef BASELIB_FS_FSNEIGHBOURS_H
#define BASELIB_FS_FSNEIGHBOURS_H

#include <cstdint>

// The routine of the command channels that the file system calls; the
// operator communications have their own headers (baselib/comm/oc) and process
// communication its interface (baselib/comm/pc/PcInterface.h). Until the
// command channels exist, FsPlaceholders.cpp gives it a weak stand-in that
// reports plainly that the facility is not available.
#include "baselib/comm/oc/OcDaemon.h"
#include "baselib/comm/oc/OcInteract.h"
#include "baselib/comm/oc/OcRequests.h"

extern "C" {

// Information about a command channel as a new item list (about 7: a one-item
// logical list, true when the peer's words must be swapped); 0 when none.
int32_t cc_getinfo_(int32_t* channel, int32_t* about, char const* text, int32_t* count, int32_t textLength);
}

#endif
