// The extension locations of a bin grid and its printed report.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "geometry/CMPBasicGrid.h"
#include "geometry/testing/GridTestSupport.h"
#include "utility/testing/TestSupport.h"

namespace {

typedef std::vector<std::pair<BinPos, BinPos> > Pairs;

// Inlines and crosslines 1 to 5 (increments 1, intervals 1), along inlines
// without padding; bin (i, x) has its centre at survey (x - 1, i - 1).
CMPBasicGrid grid5x5(int firstCMP = 1) {
  return CMPBasicGrid(firstCMP, 5, 5, 1, 1, 1, 1, 1, hCoordinate(0, 0), 1.0f, 1.0f, 5, hCoordinate(0, 0), 0.0,
                      CMPBasicGrid::METERS, CMPBasicGrid::ALONG_INLINES);
}

// "[i,x]<-[i,x] ..." of the pairs, for readable failures.
std::string text(Pairs const& pairs) {
  std::ostringstream out;
  for (auto const& p : pairs) out << p.first << "<-" << p.second << " ";
  return out.str();
}

Pairs pairs(std::vector<std::pair<std::pair<int, int>, std::pair<int, int> > > const& list) {
  Pairs out;
  for (auto const& p : list)
    out.emplace_back(BinPos(p.first.first, p.first.second), BinPos(p.second.first, p.second.second));
  return out;
}

TEST(CMPBasicGridExtension, KnownBinsInsideTheGrid) {
  CMPBasicGrid const g = grid5x5();
  std::vector<BinPos> known = {BinPos(2, 2), BinPos(2, 3), BinPos(3, 2), BinPos(3, 3)};
  hHandle<CMPBasicGrid::ExtensionLocations> result = g.getExtensionLocations(known);
  EXPECT_EQ(result.getMasterReferenceCount(), 1);
  // Corners A, B, C, D; then sides 1 to 4. (1,4), (4,1), (5,4) and (4,5) get nothing.
  Pairs const expected = pairs({{{1, 1}, {2, 2}},
                                {{1, 5}, {2, 3}},
                                {{5, 5}, {3, 3}},
                                {{5, 1}, {3, 2}},
                                {{1, 2}, {2, 2}},
                                {{1, 3}, {2, 3}},
                                {{5, 2}, {3, 2}},
                                {{5, 3}, {3, 3}},
                                {{2, 1}, {2, 2}},
                                {{3, 1}, {3, 2}},
                                {{2, 5}, {2, 3}},
                                {{3, 5}, {3, 3}}});
  EXPECT_EQ(text(*result), text(expected));

  // A known corner needs no pair, and a known line on the border extends nothing.
  known.push_back(BinPos(1, 1));
  Pairs const withCorner = pairs({{{1, 5}, {2, 3}},
                                  {{5, 5}, {3, 3}},
                                  {{5, 1}, {3, 2}},
                                  {{5, 2}, {3, 2}},
                                  {{5, 3}, {3, 3}},
                                  {{2, 5}, {2, 3}},
                                  {{3, 5}, {3, 3}}});
  EXPECT_EQ(text(*g.getExtensionLocations(known)), text(withCorner));
}

TEST(CMPBasicGridExtension, KnownBinsOnTheBorderGiveCornerPairsOnlyTheLaterOfEquallyNearWinning) {
  CMPBasicGrid const g = grid5x5();
  std::vector<BinPos> const known = {BinPos(1, 3), BinPos(3, 1), BinPos(5, 3), BinPos(3, 5)};
  // Each corner lies 2 bins from two known bins: the later one is taken.
  Pairs const expected = pairs({{{1, 1}, {3, 1}}, {{1, 5}, {3, 5}}, {{5, 5}, {3, 5}}, {{5, 1}, {5, 3}}});
  EXPECT_EQ(text(*g.getExtensionLocations(known)), text(expected));
}

TEST(CMPBasicGridExtension, DistancesAreMeasuredFromThePositionsGiven) {
  CMPBasicGrid const g = grid5x5();
  // Inside bin (1,1) off its centre, inside (4,3) towards (5,5), inside (3,4).
  std::vector<hCoordinate> const positions = {hCoordinate(0.3, 0.2), hCoordinate(2.4, 3.0), hCoordinate(3.0, 1.6)};
  Pairs const fromPositions = pairs({{{1, 1}, {1, 1}},
                                     {{1, 5}, {3, 4}},
                                     {{5, 5}, {4, 3}},
                                     {{5, 1}, {4, 3}},
                                     {{5, 3}, {4, 3}},
                                     {{3, 5}, {3, 4}}});
  EXPECT_EQ(text(*g.getExtensionLocations(positions)), text(fromPositions));

  // The same bins by their centres: (1,1) is a corner itself, and (4,3) and
  // (3,4) are equally near to (5,5), so the later one takes it.
  std::vector<BinPos> const bins = {BinPos(1, 1), BinPos(4, 3), BinPos(3, 4)};
  Pairs const fromCentres =
      pairs({{{1, 5}, {3, 4}}, {{5, 5}, {3, 4}}, {{5, 1}, {4, 3}}, {{5, 3}, {4, 3}}, {{3, 5}, {3, 4}}});
  EXPECT_EQ(text(*g.getExtensionLocations(bins)), text(fromCentres));
}

TEST(CMPBasicGridExtension, SidesGoByLineNumbersWithANegativeIncrement) {
  // Inlines 10 down to 6; inline 10 lies at survey Y 0, inline 6 at Y 4.
  CMPBasicGrid const g(1, 5, 5, 1, 1, 1, 10, -1, hCoordinate(0, 0), 1.0f, 1.0f, 5, hCoordinate(0, 0), 0.0,
                       CMPBasicGrid::METERS, CMPBasicGrid::ALONG_INLINES);
  std::vector<BinPos> const known = {BinPos(7, 2), BinPos(7, 3), BinPos(8, 2), BinPos(8, 3)};
  // Inline 7, the smallest number, lies next to the last inline, yet goes to the first.
  Pairs const expected = pairs({{{10, 1}, {8, 2}},
                                {{10, 5}, {8, 3}},
                                {{6, 5}, {7, 3}},
                                {{6, 1}, {7, 2}},
                                {{10, 2}, {7, 2}},
                                {{10, 3}, {7, 3}},
                                {{6, 2}, {8, 2}},
                                {{6, 3}, {8, 3}},
                                {{7, 1}, {7, 2}},
                                {{8, 1}, {8, 2}},
                                {{7, 5}, {7, 3}},
                                {{8, 5}, {8, 3}}});
  EXPECT_EQ(text(*g.getExtensionLocations(known)), text(expected));
}

TEST(CMPBasicGridExtension, KnownBinsOffTheGridFailWithTheBinReport) {
  CMPBasicGrid const g = grid5x5();
  std::string const report =
      "CMPBasicGrid::convertBinToCrosslineIndex(BinPos)|The given BinPos (6,1) is not on the grid (1+n*1,1+n*1).";
  EXPECT_EQ(failureOf([&] { g.getExtensionLocations(std::vector<BinPos>{BinPos(2, 2), BinPos(6, 1)}); }), report);
  EXPECT_EQ(failureOf([&] { g.getExtensionLocations(std::vector<hCoordinate>{hCoordinate(0.1, 5.2)}); }), report);
}

TEST(CMPBasicGridExtension, NoKnownBins) {
  std::vector<BinPos> const none;
  // The corners keep CMP -1, which is not on this grid.
  EXPECT_EQ(failureOf([&] { grid5x5().getExtensionLocations(none); }),
            "CMPBasicGrid::convertCMPToCMPIndex|The given CMP (-1) is not on the CMP grid (1+n*1).");
  // Where -1 is a CMP (of bin (1,3)), the corners take its bin and no side is extended.
  Pairs const fromMinusOne = pairs({{{1, 1}, {1, 3}}, {{1, 5}, {1, 3}}, {{5, 5}, {1, 3}}, {{5, 1}, {1, 3}}});
  EXPECT_EQ(text(*grid5x5(-3).getExtensionLocations(none)), text(fromMinusOne));
  // A grid of one bin has nothing to extend to.
  CMPBasicGrid const single(1, 1, 1, 1, 1, 1, 1, 1, hCoordinate(0, 0), 1.0f, 1.0f, 1, hCoordinate(0, 0), 0.0,
                            CMPBasicGrid::METERS, CMPBasicGrid::ALONG_INLINES);
  EXPECT_TRUE(single.getExtensionLocations(none)->empty());
  EXPECT_TRUE(single.getExtensionLocations(std::vector<BinPos>{BinPos(1, 1)})->empty());
}

// --- report -----------------------------------------------------------------------------------

std::string golden(char const* name) {
  char const* dir = std::getenv("KELVO_TEST_SOURCE_DIR");
  if (dir == nullptr) {
    ADD_FAILURE() << "KELVO_TEST_SOURCE_DIR is not set";
    return "";
  }
  return TestDirectory::read(std::string(dir) + "/testing/" + name);
}

std::string report(CMPBasicGrid const& g) {
  std::ostringstream out;
  out << g;
  return out.str();
}

TEST(CMPBasicGridReport, WithoutPadding) {
  // Rotated a quarter turn from a real-world origin; 20 bins, CMPs 101 to 139 by 2.
  CMPBasicGrid const g(101, 4, 5, 2, 10, 2, 200, 1, hCoordinate(100, 50), 25.0f, 12.5f, 4, hCoordinate(1000, 2000),
                       1.5707963267948966, CMPBasicGrid::METERS, CMPBasicGrid::ALONG_INLINES);
  EXPECT_EQ(report(g), golden("CMPBasicGridReportWithoutPadding.txt"));
}

TEST(CMPBasicGridReport, WithPadding) {
  // Along crosslines with 6 CMP positions a line for 3 inlines: 12 bins, not 24 CMP numbers.
  CMPBasicGrid const g(1000, 4, 3, 1, 10, 1, 100, 2, hCoordinate(0, 0), 25.0f, -12.5f, 6, hCoordinate(0, 0), 0.5,
                       CMPBasicGrid::FEET, CMPBasicGrid::ALONG_CROSSLINES);
  EXPECT_EQ(report(g), golden("CMPBasicGridReportWithPadding.txt"));
}

}  // namespace
