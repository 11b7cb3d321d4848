// The drive-number range of a tape type.
#include "baselib/comm/oc/OcDriveRange.h"

#include "baselib/base/ErFacility.h"
#include "baselib/base/ItemList.h"
#include "baselib/base/SsStructure.h"
#include "baselib/fs/FsEntries.h"

extern "C" {

// The scope is masked to its tape-type bits (32, 64, 128). bits & (bits - 1) clears the lowest set
// bit, so it is non-zero only when two or more are set. For example, 96 & 95 = 64 fails, while 64
// & 63 = 0 passes.
void oc_driverange_(int32_t* scope, int32_t* lowest, int32_t* highest) {
  int32_t bits = *scope & OcTapeType::mask;
  if (bits == 0) ErFacility::failCall("OC_driverange", 3, "Must have bitflag set for drive type.");
  if ((bits & (bits - 1)) != 0) ErFacility::failCall("oc_interact", 3, "Only one bitflag for drive type may be set.");
  struct Type {
    int32_t bit;
    int32_t about;
    char const* parameter;
  };
  // Each tape type pairs its bit with the item number asked of fs_getinfo_ and the parameter named
  // when that item is absent.
  static Type const types[] = {{OcTapeType::square, 19, "FS_LOHISQUARE"},
                               {OcTapeType::round, 18, "FS_LOHIROUND"},
                               {OcTapeType::cartridge, 20, "FS_LOHICARTRIDGE"}};
  for (Type const& t : types) {
    if (bits != t.bit) continue;
    int32_t ident = 0, about = t.about;
    int32_t list = fs_getinfo_(" ", &ident, &about, 1);
    if (list == 0) ErFacility::failCall("OC_driverange", 8, "%s parameter missing.", t.parameter);
    // The returned list holds two integers, lowest first; it is removed before the range is
    // checked, and a failed check leaves lowest and highest untouched.
    int32_t low = ir_geti_(&list), high = ir_geti_(&list);
    ss_remove_(&list);
    if (high < low) ErFacility::failCall("OC_driverange", 9, "The FS values are bad.");
    *lowest = low;
    *highest = high;
    return;
  }
}

}  // extern "C"
