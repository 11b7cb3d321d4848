#ifndef BASELIB_FS_FSNEIGHBOURS_H
#define BASELIB_FS_FSNEIGHBOURS_H

#include <cstdint>

// The neighbours the file system calls: the command channels
// (baselib/comm/cc), the operator communications (baselib/comm/oc) and
// process communication (baselib/comm/pc/PcInterface.h).
#include "baselib/comm/cc/CcInterface.h"
#include "baselib/comm/oc/OcDaemon.h"
#include "baselib/comm/oc/OcInteract.h"
#include "baselib/comm/oc/OcRequests.h"

#endif
