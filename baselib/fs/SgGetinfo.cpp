// The 32-bit look-up of a site parameter (alone in its file: test programs
// of the base library replace it).
#include "baselib/base/ItemList.h"
#include "baselib/fs/SiteParameters.h"

extern "C" {

int32_t sg_getinfo_(char const* name, int32_t nameLength) {
  int64_t list = sg_getinfo8_(name, nameLength);
  return ir_convert_(&list);
}
}
