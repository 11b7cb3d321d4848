/*
 * Checks that a NoProjector ignores its settings, leaves the arrays as they were, answers false
 * and reports once per projector. The errors are gathered in the fixture's myErrors.
 */
#include "geometry/NoProjector.h"

#include <gtest/gtest.h>

#include "geometry/testing/ProjectorTestSupport.h"

namespace {

using NoProjectorTest = ProjectorTest;

TEST_F(NoProjectorTest, ConvertsNothingAndSaysSoOnce) {
  NoProjector p;
  p.getProjection().setPCSCode(26715);  // settings change nothing
  EXPECT_FALSE(p.isValid());
  for (int kinds : {0, 1, 2, 4, 8, 15})
    EXPECT_STREQ(p.getDescription(kinds).c_str(), "Projection technology not available on this platform.");
  // Neither isValid nor getDescription reports anything; only the conversions do.
  EXPECT_TRUE(myErrors.empty());

  double x[1] = {-93};
  double y[1] = {30};
  EXPECT_FALSE(p.convertLatLongToRW(1, x, y, CoordinateProjector::AllLongitudes));
  EXPECT_FALSE(p.convertRWToLatLong(1, x, y));
  EXPECT_FALSE(p.convertLatLongToRW(1, x, y, 0));
  EXPECT_EQ(x[0], -93);
  EXPECT_EQ(y[0], 30);
  EXPECT_EQ(myErrors, std::vector<std::string>{
                          "ERROR:CoordinateProjector:Operation unavailable--the lat/long map projection toolkit is "
                          "not available."});

  // Each projector reports once on its own.
  NoProjector other;
  // A new projector has its own myErrorIssued flag, so it reports again.
  EXPECT_FALSE(other.convertRWToLatLong(1, x, y));
  EXPECT_EQ(myErrors.size(), 2u);
}

}  // namespace
