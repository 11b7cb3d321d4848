// The site-parameter start-up (alone in its file: test programs of the base
// library replace it).
#include "baselib/fs/FsEntries.h"
#include "baselib/fs/FsRoot.h"
#include "baselib/fs/SiteParameters.h"

extern "C" {

void sg_open_(char const*, int32_t* status, int32_t) {
  *status = 0;
  fs_preset_();
  sg_getsg_();
  fs_reinit_();
}
}
