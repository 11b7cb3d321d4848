// The drive-number range of a tape type, from the file system's settings.
#include "baselib/comm/oc/OcDriveRange.h"

#include <gtest/gtest.h>

#include "baselib/comm/testing/CommChild.h"

namespace {

using commtest::Outcome;
using commtest::say;

// Square tapes on drives 3 and 4, cartridges on drive 7 alone.
commtest::Settings const kTapes = {{"FS_MAXTAPE", "4"},
                                   {"FS_FSQUARE", "3"},
                                   {"FS_TDSQUARE", "/dev/st0@/dev/st1"},
                                   {"FS_FCARTRIDGE", "7"},
                                   {"FS_TDLODENS", "/dev/st2"}};

TEST(OcDriveRange, RangesAndTheirChecks) {
  struct Case {
    int32_t scope;
    char const* outcome;
  };
  Case const cases[] = {
      {64, "3-4"},
      {8 + 64, "3-4"},
      {128, "7-7"},
      // No round-tape drives: no range.
      {32, "fatal:OC_driverange:9:The FS values are bad."},
      {32 + 64, "fatal:oc_interact:3:Only one bitflag for drive type may be set."},
      {8, "fatal:OC_driverange:3:Must have bitflag set for drive type."},
  };
  for (Case const& c : cases) {
    Outcome o = commtest::runChild(kTapes, [c] {
      int32_t scope = c.scope, lowest = -5, highest = -5;
      oc_driverange_(&scope, &lowest, &highest);
      say("%d-%d", lowest, highest);
      return 0;
    });
    EXPECT_TRUE(o.saw(c.outcome) || o.reported(c.outcome)) << c.scope << o.describe();
  }
}

}  // namespace
