/*
 * Holds the seam table: a constant of the real routines, and one mutable copy that current() makes
 * from it on its first call and hands out by reference.
 */
#include "baselib/base/BaseSeams.h"

#include "baselib/base/UtAccounting.h"
#include "baselib/comm/oc/OcDaemon.h"
#include "baselib/comm/oc/OcInteract.h"
#include "baselib/fs/FsEntries.h"
#include "baselib/fs/SiteParameters.h"

namespace {

constexpr BaseSeams theRealSeams = {fs_open_, sg_open_, sg_getinfo_, oc_interact_, oc_debug_, ut_initaccnt_,
                                    ut_endaccnt_};

}  // namespace

BaseSeams& BaseSeams::current() {
  static BaseSeams seams = theRealSeams;
  return seams;
}

BaseSeams const& BaseSeams::real() { return theRealSeams; }
