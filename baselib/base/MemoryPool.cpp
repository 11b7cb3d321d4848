/*
 * Defines the memory pool's 19-element workspace structure, fills its extension size and growth
 * factor from site parameters or defaults, and keeps the MPDEBUG value.
 */
#include "baselib/base/MemoryPool.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "baselib/base/BaseSeams.h"
#include "baselib/base/ItemList.h"
#include "baselib/base/SsStructure.h"

extern "C" {

MpCommon mpcommon_ = {0, {}, 0};

void mp_init_() {
  int32_t root = ss_init_(), length = 19;
  // Elements 4 to 17 integers, 18 a real.
  int32_t codes[3] = {0x11181111, 0x11111111, 0x11200000};
  int32_t pool = ss_define_(&root, &length, codes);
  mpcommon_.pool = pool;
  int32_t list = BaseSeams::current().siteInfo("MP_EXTEND", 9);
  ih[pool + 8] = list != 0 ? ir_getisr_(&list) : 2001000;
  list = BaseSeams::current().siteInfo("MP_FACTOR", 9);
  // An out-of-range factor is clamped: 3.5 is stored as 2.0.
  rh[pool + 18] = list != 0 ? std::min(2.0f, std::max(1.0f, ir_getfsr_(&list))) : 1.0f;
  char const* debug = std::getenv("MPDEBUG");
  // Blanks go in first, so a value shorter than the field stays blank padded.
  std::memset(mpcommon_.debug, ' ', sizeof mpcommon_.debug);
  if (debug != nullptr) std::memcpy(mpcommon_.debug, debug, std::min(std::strlen(debug), sizeof mpcommon_.debug));
  mpcommon_.debugOn = debug != nullptr ? -1 : 0;
}
}
