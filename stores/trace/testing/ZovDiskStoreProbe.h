#ifndef STORES_TRACE_TESTING_ZOVDISKSTOREPROBE_H
#define STORES_TRACE_TESTING_ZOVDISKSTOREPROBE_H

// Test support (included by tests only): puts back what the Zov store keeps
// for the whole process, so that each case meets the settings a fresh
// process has.

#include "stores/trace/ZovDiskStore.h"

class ZovDiskStoreProbe {
 public:
  // "DEBUG" and "SUBCLASS" not read yet, the subclass "zovdisk", no index
  // generated at opening.
  static void resetProcessSettings() { ZovDiskStore::myProcessSettings() = ZovDiskStore::ProcessSettings(); }
};

#endif
