/*
 * Exercises CMPBasicGrid, which numbers a rectangle of bins by inline and crossline numbers, by
 * 1-based inline, crossline and CMP indexes, and by CMP numbers laid out in lines that may be
 * padded with unused positions, and which places each bin in survey and in rotated, shifted
 * real-world coordinates. Most cases build a grid through one of its constructors and compare its
 * conversions with worked values or with each other through expectRoundTrips. Failures are read as
 * "method|reason" text by failureOf and raisedBy, so both the wording and the reporting method are
 * checked. CheckedGrid opens myCheckup so that grids filled setter by setter can be validated
 * explicitly. The last groups cover the SGD form of ten values and calculateCMP, which recovers a
 * numbering from sampled CMPs.
 */
#include "geometry/CMPBasicGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "geometry/CoordinateProjector.h"
#include "geometry/testing/GridTestSupport.h"
#include "geometry/testing/ProjectorTestSupport.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Grid A: inlines 100, 102, 104; crosslines 10 to 13; along inlines with 6
// CMP positions a line (padding 2) from CMP 1000; bins 25 by 12.5.
CMPBasicGrid gridA(CMPBasicGrid::CMPOrderingType ordering = CMPBasicGrid::ALONG_INLINES, int padded = 6,
                   int firstInline = 100, int inlineInc = 2, double rotation = 0, hCoordinate rw = hCoordinate(0, 0)) {
  // Arguments in order: first CMP 1000, 4 crosslines, 3 inlines, CMP increment 1, first crossline
  // 10, crossline increment 1, first inline, inline increment, survey origin, crossline interval
  // 25 (survey X), inline interval 12.5 (survey Y), CMP positions a line, real-world origin,
  // rotation, units and ordering.
  return CMPBasicGrid(1000, 4, 3, 1, 10, 1, firstInline, inlineInc, hCoordinate(0, 0), 25.0f, 12.5f, padded, rw,
                      rotation, CMPBasicGrid::METERS, ordering);
}

// The grid's own consistency check, for grids filled through the setters.
struct CheckedGrid : CMPBasicGrid {
  using CMPBasicGrid::CMPBasicGrid;
  using CMPBasicGrid::myCheckup;
};

// --- grid A and its variants ------------------------------------------------------------------

TEST(CMPBasicGrid, GridANumbering) {
  // Along inlines each line is one inline of 4 crossline bins stored in 6 CMP positions, so inline
  // 102 starts at 1000 + 6 = 1006 and the last bin, (104, 13), is 1000 + 2 * 6 + 3 = 1015.
  CMPBasicGrid const g = gridA();
  EXPECT_EQ(g.getLastCMP(), 1015);
  EXPECT_EQ(g.getCMPLineInc(), 6);
  EXPECT_EQ(g.getNumBins(), 12);
  EXPECT_EQ(g.getLastInline(), 104);
  EXPECT_EQ(g.getLastCrossline(), 13);
  EXPECT_EQ(g.getNumBinsAlongOrderingWithPadding(), 6);
  struct Bin {
    BinPos bin;
    int cmp;
  } const bins[] = {{{100, 10}, 1000}, {{100, 13}, 1003}, {{102, 10}, 1006}, {{104, 13}, 1015}};
  // (100, 13) is the fourth position of the first line, 1003; positions 1004 and 1005 are the
  // padding before the next line at 1006.
  for (auto const& b : bins) EXPECT_EQ(g.convertBinToCMP(b.bin), b.cmp) << b.bin;

  // CMP indexes count bins only and skip padding: 1006 is the fifth bin after the four of inline
  // 100, so its index is 5 while its offset from the first CMP is 6.
  EXPECT_EQ(g.convertCMPToCMPIndex(1006), 5);
  EXPECT_EQ(g.convertCMPIndexToInline(5), 102);
  EXPECT_EQ(g.convertCMPIndexToCrossline(5), 10);
  EXPECT_EQ(g.convertCMPIndexToCMP(5), 1006);
  EXPECT_EQ(g.convertCMPIndexToBin(5), BinPos(102, 10));
  // 1004 and 1005 fall on padding and 1016 lies past the last bin, so isValidCMP answers false for
  // all three instead of raising.
  EXPECT_FALSE(g.isValidCMP(1004));
  EXPECT_FALSE(g.isValidCMP(1005));
  EXPECT_FALSE(g.isValidCMP(1016));
  EXPECT_TRUE(g.isValidCMP(1015));
  EXPECT_FALSE(g.isValidInline(101));
  EXPECT_FALSE(g.isValidInline(106));
  // Inline 106 is one step past the last inline, yet its index is still computed, as 4; only
  // isValidInline refuses it.
  EXPECT_EQ(g.convertInlineToInlineIndex(106), 4);

  // Survey X follows crosslines and Y follows inlines, each measured from the first bin's centre
  // at the survey origin: crossline 12 is 2 steps of 25, giving 50, and inline 102 is 1 step of
  // 12.5.
  EXPECT_EQ(g.convertBinToSurvey(BinPos(102, 12)), hCoordinate(50, 12.5));
  // Half-way points round to the farther bin: 37.5 / 25 = 1.5 crossline steps goes to crossline
  // 12, and 6.25 / 12.5 = 0.5 inline steps to inline 102.
  EXPECT_EQ(g.convertSurveyToBin(hCoordinate(37.5, 6.25)), BinPos(102, 12));
  // A negative half step rounds away from the grid as well: -0.5 crossline steps gives crossline
  // 9, a bin off the grid, returned without complaint.
  EXPECT_EQ(g.convertSurveyToBin(hCoordinate(-12.5, 0)), BinPos(100, 9));
  testing::internal::CaptureStderr();
  // isSurveyCoordInGrid answers false, but the bin check behind it still writes its report to
  // stderr, which is why stderr is captured and searched.
  EXPECT_FALSE(g.isSurveyCoordInGrid(hCoordinate(-12.5, 0)));
  std::string const printed = capturedStderr();
  EXPECT_NE(printed.find("The given BinPos (100,9) is not on the grid (100+n*2,10+n*1)."), std::string::npos)
      << printed;
  EXPECT_TRUE(g.isSurveyCoordInGrid(hCoordinate(37.5, 6.25)));
  // With rotation 0 and real-world origin (0, 0), that origin is survey (0, 0), the centre of bin
  // (100, 10).
  EXPECT_TRUE(g.isRWCoordInGrid(hCoordinate(0, 0)));
}

TEST(CMPBasicGrid, GridAVariants) {
  CMPBasicGrid const crosslines = gridA(CMPBasicGrid::ALONG_CROSSLINES, 3);
  EXPECT_EQ(crosslines.convertBinToCMPIndex(BinPos(102, 11)), 5);
  EXPECT_EQ(crosslines.convertBinToCMP(BinPos(102, 11)), 1004);
  EXPECT_EQ(crosslines.convertCMPIndexToBin(5), BinPos(102, 11));

  // A negative inline increment counts down from 104: inlines 104, 102 and 100, so 100 is the last
  // with index 3, and numbers off the 2-step pattern or outside 100 to 104 are refused.
  CMPBasicGrid const negative = gridA(CMPBasicGrid::ALONG_INLINES, 6, 104, -2);
  for (int inl : {100, 102, 104}) EXPECT_TRUE(negative.isValidInline(inl)) << inl;
  for (int inl : {98, 101, 103, 106}) EXPECT_FALSE(negative.isValidInline(inl)) << inl;
  EXPECT_EQ(negative.getLastInline(), 100);
  EXPECT_EQ(negative.convertInlineToInlineIndex(100), 3);

  // A quarter turn with the real-world origin at (1000, 2000): the survey X axis then points along
  // real-world Y, so survey (50, 0) lands at (1000, 2050).
  CMPBasicGrid const turned = gridA(CMPBasicGrid::ALONG_INLINES, 6, 100, 2, kPi / 2, hCoordinate(1000, 2000));
  hCoordinate const rw = turned.convertSurveyToRW(hCoordinate(50, 0));
  EXPECT_NEAR(rw.getX(), 1000, 1e-9);
  EXPECT_NEAR(rw.getY(), 2050, 1e-9);
  hCoordinate const back = turned.convertRWToSurvey(rw);
  EXPECT_NEAR(back.getX(), 50, 1e-9);
  EXPECT_NEAR(back.getY(), 0, 1e-9);
  // The real-world origin itself comes back as survey (0, 0) exactly, not just within a tolerance.
  EXPECT_EQ(turned.convertRWToSurvey(hCoordinate(1000, 2000)), hCoordinate(0, 0));
}

// Every bin, CMP and index of a grid converts back to itself.
void expectRoundTrips(CMPBasicGrid const& g) {
  // cmps must end with one entry per bin, which shows no two bins share a CMP; indexes is checked
  // only for its smallest and largest entry, 1 and the bin count.
  std::set<int> cmps;
  std::set<int> indexes;
  for (int ii = 1; ii <= g.getNumInlines(); ++ii) {
    for (int xi = 1; xi <= g.getNumCrosslines(); ++xi) {
      // Every pair of 1-based indexes is visited and each conversion path is checked against the
      // others, so a change to one path that the others do not follow shows up here.
      BinPos const bin = g.convertInlineCrosslineIndexesToBin(ii, xi);
      EXPECT_EQ(g.convertInlineToInlineIndex(bin.getInline()), ii);
      EXPECT_EQ(g.convertCrosslineToCrosslineIndex(bin.getCrossline()), xi);
      EXPECT_TRUE(g.isValidBin(bin)) << bin;
      int const cmp = g.convertBinToCMP(bin);
      EXPECT_EQ(g.convertInlineCrosslineIndexesToCMP(ii, xi), cmp);
      int const index = g.convertCMPToCMPIndex(cmp);
      EXPECT_EQ(g.convertBinToCMPIndex(bin), index);
      EXPECT_EQ(g.convertCMPIndexToBin(index), bin);
      EXPECT_EQ(g.convertCMPToBin(cmp), bin);
      EXPECT_EQ(g.convertCMPIndexToCMP(index), cmp);
      EXPECT_EQ(g.convertCMPToInlineIndex(cmp), ii);
      EXPECT_EQ(g.convertCMPToCrosslineIndex(cmp), xi);
      hCoordinate const survey = g.convertBinToSurvey(bin);
      EXPECT_EQ(g.convertCMPToSurvey(cmp), survey);
      EXPECT_EQ(g.convertSurveyToBin(survey), bin);
      ExactBinPos const exact = g.convertSurveyToExactBin(survey);
      EXPECT_NEAR(exact.getInline(), bin.getInline(), 1e-9);
      EXPECT_NEAR(exact.getCrossline(), bin.getCrossline(), 1e-9);
      EXPECT_EQ(g.convertSurveyToCMP(survey), cmp);
      // 1e-9, and a few units in the last place of real-world values far from 0.
      hCoordinate const rw = g.convertSurveyToRW(survey);
      // For real-world values near 6e6, as in the large grid of NumberingRoundTrips, this allows
      // about 1e-9 + 6.5e-9.
      double const tolerance = 1e-9 + 1e-15 * (std::fabs(rw.getX()) + std::fabs(rw.getY()));
      hCoordinate const back = g.convertRWToSurvey(rw);
      EXPECT_NEAR(back.getX(), survey.getX(), tolerance);
      EXPECT_NEAR(back.getY(), survey.getY(), tolerance);
      int rwCMP = 0;
      BinPos rwBin;
      g.convertRWToCMPandBin(g.convertSurveyToRW(survey), rwCMP, rwBin);
      EXPECT_EQ(rwCMP, cmp);
      EXPECT_EQ(rwBin, bin);
      cmps.insert(cmp);
      indexes.insert(index);
    }
  }
  EXPECT_EQ(static_cast<int>(cmps.size()), g.getNumBins());
  EXPECT_EQ(*indexes.begin(), 1);
  EXPECT_EQ(*indexes.rbegin(), g.getNumBins());
  // Between the first and the last CMP only the bins' CMPs are valid: padding is not.
  int const step = g.getCMPInc();
  // c is a long long, so stepping one increment past the last CMP cannot overflow int, and the
  // test of the end follows the sign of the increment so negative increments walk downward.
  for (long long c = g.getFirstCMP(); step > 0 ? c <= g.getLastCMP() : c >= g.getLastCMP(); c += step)
    EXPECT_EQ(g.isValidCMP(static_cast<int>(c)), cmps.count(static_cast<int>(c)) == 1) << c;
  // One step beyond either end is refused even though the numbers there continue the same pattern.
  EXPECT_FALSE(g.isValidCMP(g.getLastCMP() + step));
  EXPECT_FALSE(g.isValidCMP(g.getFirstCMP() - step));
  EXPECT_FALSE(g.isValidCMPIndex(0));
  EXPECT_FALSE(g.isValidCMPIndex(g.getNumBins() + 1));
}

TEST(CMPBasicGrid, NumberingRoundTrips) {
  expectRoundTrips(gridA());
  // Along crosslines once with 3 positions a line, no padding, and once with 5, two positions of
  // padding.
  expectRoundTrips(gridA(CMPBasicGrid::ALONG_CROSSLINES, 3));
  expectRoundTrips(gridA(CMPBasicGrid::ALONG_CROSSLINES, 5));
  expectRoundTrips(gridA(CMPBasicGrid::ALONG_INLINES, 6, 104, -2));
  expectRoundTrips(gridA(CMPBasicGrid::ALONG_INLINES, 6, 100, 2, kPi / 2, hCoordinate(1000, 2000)));
  // Larger, padded, with non-unit and negative increments and a turned, shifted frame.
  for (auto ordering : {CMPBasicGrid::ALONG_INLINES, CMPBasicGrid::ALONG_CROSSLINES}) {
    // 17 crosslines numbered 200 down by 4, 13 inlines from 30 up by 5, CMPs from 5001 down by 3,
    // a negative inline interval, feet and a far real-world origin; each line has 4 positions of
    // padding beyond the 17 or 13 bins it holds.
    expectRoundTrips(CMPBasicGrid(5001, 17, 13, -3, 200, -4, 30, 5, hCoordinate(100, -50), 12.5f, -25.0f,
                                  (ordering == CMPBasicGrid::ALONG_INLINES ? 17 : 13) + 4, hCoordinate(5e5, 6e6), 0.3,
                                  CMPBasicGrid::FEET, ordering));
  }
}

// --- failures ---------------------------------------------------------------------------------

TEST(CMPBasicGrid, ValidationReportsNameTheOperation) {
  CMPBasicGrid const g = gridA();
  struct Case {
    std::function<void()> call;
    char const* expected;
  } const cases[] = {
      {[&] { g.convertBinToCMP(BinPos(101, 10)); },
       "CMPBasicGrid::convertBinToCrosslineIndex(BinPos)|The given BinPos (101,10) is not on the grid (100+n*2,10+n*1)."},
      {[&] { g.convertBinToCMPIndex(BinPos(100, 14)); },
       "CMPBasicGrid::convertBinToCrosslineIndex(BinPos)|The given BinPos (100,14) is not on the grid (100+n*2,10+n*1)."},
      {[&] { g.convertBinToInlineIndex(BinPos(106, 10)); },
       "CMPBasicGrid::convertBinToInlineIndex(BinPos)|The given BinPos (106,10) is not on the grid (100+n*2,10+n*1)."},
      {[&] { g.convertCMPToCMPIndex(1004); },
       "CMPBasicGrid::convertCMPToCMPIndex|The given CMP (1004) is not on the CMP grid (1000+n*1)."},
      {[&] { g.convertCMPToBin(1016); },
       "CMPBasicGrid::convertCMPToCMPIndex|The given CMP (1016) is not on the CMP grid (1000+n*1)."},
      {[&] { g.convertCMPIndexToCMP(13); },
       "CMPBasicGrid::convertCMPIndexToCMP|CMP index must be between 1 and 12 inclusive, supplied value was 13"},
      {[&] { g.convertCMPIndexToCMP(0); },
       "CMPBasicGrid::convertCMPIndexToCMP|CMP index must be between 1 and 12 inclusive, supplied value was 0"},
      {[&] { g.convertCMPIndexToInline(-1); },
       "CMPBasicGrid::convertCMPIndexToInline|CMP index must be between 1 and 12 inclusive, supplied value was -1"},
      {[&] { g.convertCMPIndexToCrossline(13); },
       "CMPBasicGrid::convertCMPIndexToCrossline|CMP index must be between 1 and 12 inclusive, supplied value was 13"},
      {[&] { g.convertCMPIndexToBin(13); },
       "CMPBasicGrid::convertCMPIndexToBin|CMP index must be between 1 and 12 inclusive, supplied value was 13"},
      {[&] { g.convertInlineIndexToInline(4); },
       "CMPBasicGrid::convertInlineIndexToInline|Inline index must be between 1 and 3 inclusive, supplied value was 4"},
      {[&] { g.convertCrosslineIndexToCrossline(0); },
       "CMPBasicGrid::convertCrosslineIndexToCrossline|Crossline index must be between 1 and 4 inclusive, supplied "
       "value was 0"},
      {[&] { g.convertInlineCrosslineIndexesToCMPIndex(0, 9); },
       "CMPBasicGrid::convertInlineCrosslineIndexesToCMPIndex(in,x)|Inline index must be between 1 and 3 inclusive, "
       "supplied value was 0"},
      {[&] { g.convertInlineCrosslineIndexesToCMP(1, 5); },
       "CMPBasicGrid::convertInlineCrosslineIndexesToCMPIndex(in,x)|Crossline index must be between 1 and 4 "
       "inclusive, supplied value was 5"},
      // The crossline index is checked first.
      {[&] { g.convertInlineCrosslineIndexesToBin(9, 9); },
       "CMPBasicGrid::convertCrosslineIndexToCrossline|Crossline index must be between 1 and 4 inclusive, supplied "
       "value was 9"},
      {[&] { g.convertSurveyToCMP(hCoordinate(1000, 0)); },
       "CMPBasicGrid::convertBinToCrosslineIndex(BinPos)|The given BinPos (100,50) is not on the grid "
       "(100+n*2,10+n*1)."},
  };
  // Each call must raise with exactly this text; the reports name an inner method, not always the
  // one called: convertBinToCMP and convertBinToCMPIndex report as
  // convertBinToCrosslineIndex(BinPos), and convertCMPToBin as convertCMPToCMPIndex.
  for (auto const& c : cases) EXPECT_EQ(failureOf(c.call), c.expected);

  // An ordering that is neither.
  CMPBasicGrid bad = gridA();
  // setOrdering keeps the value 2 even though myComputeCMPLine then refuses it, as getOrdering
  // shows; the later conversions each raise their own report for the unknown ordering.
  EXPECT_EQ(failureOf([&] { bad.setOrdering(static_cast<CMPBasicGrid::CMPOrderingType>(2)); }),
            "CMPBasicGrid::myComputeCMPLine|Unexpected Ordering option (2).");
  EXPECT_EQ(bad.getOrdering(), 2);
  EXPECT_EQ(failureOf([&] { bad.convertInlineCrosslineIndexesToCMPIndex(1, 1); }),
            "CMPBasicGrid::convertInlineCrosslineIndexesToCMPIndex|Unexpected Ordering option (2).");
  EXPECT_EQ(failureOf([&] { bad.convertCMPIndexToInline(1); }),
            "CMPBasicGrid::convertCMPIndexToInline|Unknown CMPBasicGrid::CMPOrderingType 2");
  EXPECT_EQ(failureOf([&] { bad.convertCMPIndexToBin(1); }),
            "CMPBasicGrid::convertCMPIndexToBin|Unknown CMPBasicGrid::CMPOrderingType 2");
}

TEST(CMPBasicGrid, AReportIsPrintedAndRaisedWhileARaisePrintsNothing) {
  CMPBasicGrid g = gridA();
  testing::internal::CaptureStderr();
  // A failed validation both writes its text to stderr and raises; a setter's refusal below raises
  // with method and reason split in the Raised result and writes nothing.
  Raised report = raisedBy([&] { g.convertCMPToCMPIndex(1004); });
  std::string printed = capturedStderr();
  EXPECT_TRUE(report.raised);
  EXPECT_NE(printed.find("The given CMP (1004) is not on the CMP grid (1000+n*1)."), std::string::npos) << printed;

  testing::internal::CaptureStderr();
  Raised raise = raisedBy([&] { g.setNumCrosslines(0); });
  printed = capturedStderr();
  EXPECT_EQ(raise.method + "|" + raise.reason, "CMPBasicGrid::setNumCrosslines|Number of Crosslines must be >0");
  EXPECT_EQ(printed, "");
}

TEST(CMPBasicGrid, NoConversionDividesByZero) {
  // A default grid keeps increments, intervals and counts at 0; only the two counts are set here,
  // so each listed conversion meets a zero increment and must raise rather than divide.
  CheckedGrid g;
  g.setNumCrosslines(4);
  g.setNumInlines(3);
  // Increments stay 0: every conversion that would divide by them raises instead.
  struct Case {
    std::function<void()> call;
    char const* method;
  } const cases[] = {
      {[&] { g.convertInlineToInlineIndex(1); }, "CMPBasicGrid::convertInlineToInlineIndex"},
      {[&] { g.convertCrosslineToCrosslineIndex(1); }, "CMPBasicGrid::convertCrosslineToCrosslineIndex"},
      {[&] { g.isValidInline(1); }, "CMPBasicGrid::isValidInline"},
      {[&] { g.isValidCrossline(1); }, "CMPBasicGrid::isValidCrossline"},
      {[&] { g.isValidCMP(1); }, "CMPBasicGrid::isValidCMP"},
      {[&] { g.convertInlineToSurveyY(1); }, "CMPBasicGrid::convertInlineToSurveyY"},
      {[&] { g.convertCrosslineToSurveyX(1.5); }, "CMPBasicGrid::convertCrosslineToSurveyX"},
      {[&] { g.convertSurveyToBin(hCoordinate(1, 1)); }, "CMPBasicGrid::convertSurveyToBin"},
  };
  for (auto const& c : cases) {
    // Only the raising method is compared here, not the reason text.
    Raised r = quietlyRaisedBy(c.call);
    EXPECT_TRUE(r.raised) << c.method;
    EXPECT_EQ(r.method, c.method);
  }
  // No CMP positions in a line.
  CheckedGrid h;
  // h has a CMP increment but no CMP positions a line, the other divisor isValidCMP needs.
  h.setCMPInc(1);
  EXPECT_EQ(quietlyRaisedBy([&] { h.isValidCMP(0); }).method, "CMPBasicGrid::isValidCMP");
}

TEST(CMPBasicGrid, TheCMPMembershipProductDoesNotWrap) {
  // CMPs from 0 in steps of 100000 with 100 positions a line give a line increment of 100 * 100000
  // = 10,000,000 and a last CMP of 99 * 10,000,000 + 99 * 100000 = 999,900,000, within reach of
  // the 32-bit limit of 2,147,483,647.
  CMPBasicGrid const g(0, 100, 100, 100000, 1, 1, 1, 1, hCoordinate(0, 0), 1.0f, 1.0f, 100, hCoordinate(0, 0), 0,
                       CMPBasicGrid::METERS, CMPBasicGrid::ALONG_INLINES);
  EXPECT_EQ(g.getLastCMP(), 999900000);
  EXPECT_TRUE(g.isValidCMP(500000000));
  // 500,000,000 is exactly 50 line increments from CMP 0, so it is the first bin of inline 51.
  EXPECT_EQ(g.convertCMPToBin(500000000), BinPos(51, 1));
  // 1,000,000,000 would start a 101st line, one past the 100 inlines.
  EXPECT_FALSE(g.isValidCMP(1000000000));
}

// A grid whose numbers would pass 32 bits is refused with them, not wrapped.
TEST(CMPBasicGrid, NumbersBeyond32BitsAreRefused) {
  // The defaults of 40000 by 40000 bins with 40000 positions a line put 1,599,999,999 CMP steps
  // between the first CMP and the last.
  auto grid = [](int firstCMP, int cmpInc, int firstInline, int inlineInc, int crosslines = 40000,
                 int inlines = 40000, int padded = 40000) {
    return failureOf([&] {
      CMPBasicGrid(firstCMP, crosslines, inlines, cmpInc, 1, 1, firstInline, inlineInc, hCoordinate(0, 0), 25.0f,
                   12.5f, padded, hCoordinate(0, 0), 0, CMPBasicGrid::METERS, CMPBasicGrid::ALONG_INLINES);
    });
  };
  // 2,147,483,000 + 1,599,999,999 = 3,747,482,999 passes 2,147,483,647; the second case mirrors it
  // downward with increment -1.
  EXPECT_EQ(grid(2147483000, 1, 1, 1),
            "CMPBasicGrid::myCheckup|The CMP numbers of the grid run from 2147483000 to 3747482999, beyond 32-bit "
            "numbers.");
  EXPECT_EQ(grid(-2147483000, -1, 1, 1),
            "CMPBasicGrid::myCheckup|The CMP numbers of the grid run from -2147483000 to -3747482999, beyond 32-bit "
            "numbers.");
  // 39,999 inline steps past 2,147,483,000 overflow too, although the CMP numbers here are small.
  EXPECT_EQ(grid(1, 1, 2147483000, 1),
            "CMPBasicGrid::myCheckup|The inline numbers of the grid run from 2147483000 to 2147522999, beyond 32-bit "
            "numbers.");
  // Ten crosslines, one inline and 40000 positions a line: the line increment 60000 * 40000 =
  // 2,400,000,000 is refused on its own, though the last CMP is only 1 + 9 * 60000.
  EXPECT_EQ(grid(1, 60000, 1, 1, 10, 1, 40000),
            "CMPBasicGrid::myCheckup|The CMP line increment of the grid, 2400000000, is beyond 32-bit numbers.");
  // The last CMP may be the largest 32-bit number.
  EXPECT_EQ(grid(2147483647 - 1599999999, 1, 1, 1), "<nothing raised>");
  // The setters take these values without raising; only the explicit myCheckup finds the overflow.
  CheckedGrid g;
  g.setNumCrosslines(40000);
  g.setNumInlines(40000);
  g.setInlineInterval(12.5f);
  g.setCrosslineInterval(25.0f);
  g.setCMPInc(1);
  g.setFirstCMP(2147483000);
  EXPECT_EQ(failureOf([&] { g.myCheckup(); }),
            "CMPBasicGrid::myCheckup|The CMP numbers of the grid run from 2147483000 to 3747482999, beyond 32-bit "
            "numbers.");
}

// --- construction -----------------------------------------------------------------------------

TEST(CMPBasicGrid, ConstructorsAndConstants) {
  EXPECT_STREQ(CMPBasicGrid::LATITUDE_LONGITUDE.c_str(), "Latitude/Longitude");
  EXPECT_STREQ(CMPBasicGrid::REAL_WORLD_XY.c_str(), "Real World X/Y");
  EXPECT_STREQ(CMPBasicGrid::SURVEY_XY.c_str(), "Survey X/Y");
  EXPECT_STREQ(CMPBasicGrid::INLINE_CROSSLINE.c_str(), "Crossline/Inline");

  // Storage-bias form: no padding.
  CMPBasicGrid const biasless(1000, 4, 3, 1, 10, 1, 100, 2, hCoordinate(0, 0), 25.0f, 12.5f, hCoordinate(0, 0), 0,
                              CMPBasicGrid::METERS, 0.0, 0.0, CMPBasicGrid::ALONG_CROSSLINES);
  // With no padding argument a line holds just the bins along the ordering, 3 inlines a crossline
  // here, so the 4 lines end at 1000 + 4 * 3 - 1 = 1011.
  EXPECT_EQ(biasless.getNumBinsAlongOrderingWithPadding(), 3);
  EXPECT_EQ(biasless.getLastCMP(), 1011);
  EXPECT_EQ(biasless.getXStorageBias(), 0.0);
  // A bias raises before any other check (the counts here are invalid too).
  EXPECT_EQ(failureOf([] {
              // Zero counts, increment and intervals would each fail the consistency check, yet
              // the Y bias of 0.5 is what gets reported.
              CMPBasicGrid(1000, 0, 0, 0, 10, 1, 100, 2, hCoordinate(0, 0), 0.0f, 0.0f, hCoordinate(0, 0), 0,
                           CMPBasicGrid::METERS, 0.0, 0.5, CMPBasicGrid::ALONG_INLINES);
            }),
            "CMPBasicGrid::myCheckStorageBias|The X & Y storageBias in grid stores is obsolete. Do not use!!!");

  // CMP-line form.
  CMPBasicGrid const lines(1000, 4, 3, 2, 12, 10, 1, 100, 2, hCoordinate(0, 0), 25.0f, 12.5f, hCoordinate(0, 0), 0,
                           CMPBasicGrid::METERS, 0.0, 0.0, CMPBasicGrid::ALONG_INLINES);
  // This form takes the CMP line increment, 12, instead of a position count: with CMP increment 2
  // that is 12 / 2 = 6 positions a line, and inline 102 starts one line on, at 1000 + 12.
  EXPECT_EQ(lines.getNumBinsAlongOrderingWithPadding(), 6);
  EXPECT_EQ(lines.getCMPLineInc(), 12);
  EXPECT_EQ(lines.convertBinToCMP(BinPos(102, 10)), 1012);
  int first = 0, inc = 0, lineInc = 0, nx = 0, ni = 0;
  CMPBasicGrid::CMPOrderingType ordering = CMPBasicGrid::ALONG_CROSSLINES;
  // getCMPInfo fills first CMP, increment, line increment, crossline count, inline count and
  // ordering, in that order; ALONG_INLINES compares as 0.
  lines.getCMPInfo(first, inc, lineInc, nx, ni, ordering);
  EXPECT_EQ(std::vector<int>({first, inc, lineInc, nx, ni, ordering}), std::vector<int>({1000, 2, 12, 4, 3, 0}));
  int fi = 0, ii = 0, nin = 0, fx = 0, xi = 0, nxl = 0;
  // getBinGrid gives the inlines first (first, increment, count), then the crosslines.
  lines.getBinGrid(fi, ii, nin, fx, xi, nxl);
  EXPECT_EQ(std::vector<int>({fi, ii, nin, fx, xi, nxl}), std::vector<int>({100, 2, 3, 10, 1, 4}));
  float width = 0, height = 0;
  // The width is the crossline interval and the height the inline interval.
  lines.getBinSizes(width, height);
  EXPECT_EQ(width, 25.0f);
  EXPECT_EQ(height, 12.5f);

  // Default: empty, not validated.
  CMPBasicGrid const empty;
  EXPECT_EQ(empty.getUnits(), CMPBasicGrid::METERS);
  EXPECT_EQ(empty.getOrdering(), CMPBasicGrid::ALONG_INLINES);
  EXPECT_EQ(empty.getNumInlines(), 0);
  EXPECT_EQ(empty.getCMPInc(), 0);
  EXPECT_EQ(empty.getInlineInterval(), 0.0f);
  EXPECT_EQ(empty.getRotationAngle(), 0.0);
  EXPECT_EQ(empty.getRWOrigin(), hCoordinate(0, 0));

  // Copy.
  CMPBasicGrid const a = gridA(CMPBasicGrid::ALONG_INLINES, 6, 100, 2, 0.25, hCoordinate(7, 8));
  // The copy compares equal and maps survey to real-world coordinates identically, rotation 0.25
  // and origin (7, 8) included.
  CMPBasicGrid const copy(a);
  EXPECT_EQ(copy, a);
  EXPECT_EQ(copy.convertSurveyToRW(hCoordinate(3, 4)), a.convertSurveyToRW(hCoordinate(3, 4)));
}

// --- setters and the consistency check ----------------------------------------------------------

TEST(CMPBasicGrid, SettersCheckTheirOwnValueAndLeaveTheGridOnARefusal) {
  CMPBasicGrid g = gridA();
  struct Case {
    std::function<void()> call;
    char const* expected;
  } const cases[] = {
      {[&] { g.setNumCrosslines(0); }, "CMPBasicGrid::setNumCrosslines|Number of Crosslines must be >0"},
      {[&] { g.setNumInlines(-1); }, "CMPBasicGrid::setNumInlines|Number of Inlines must be >0"},
      {[&] { g.setNumBinsAlongOrderingWithPadding(3); },
       "CMPBasicGrid::setNumBinsAlongOrderingWithPadding|Number of CMPs in a CMPLine ALONG_INLINES must not be less "
       "than number of crosslines."},
      {[&] { g.setInlineInterval(0); }, "CMPBasicGrid::setInlineInterval|InlineInterval must not be zero."},
      {[&] { g.setCrosslineInterval(0); }, "CMPBasicGrid::setCrosslineInterval|CrosslineInterval must not be zero."},
      {[&] { g.setCMPLineInc(0); }, "CMPBasicGrid::setCMPLineInc|CMPLineInc (0) must NOT be 0."},
      {[&] { g.setXStorageBias(1); },
       "CMPBasicGrid::myCheckStorageBias|The X & Y storageBias in grid stores is obsolete. Do not use!!!"},
      {[&] { g.setYStorageBias(-0.5); },
       "CMPBasicGrid::myCheckStorageBias|The X & Y storageBias in grid stores is obsolete. Do not use!!!"},
  };
  // Every refusal must leave the grid equal to a fresh grid A with the same last CMP, so neither
  // the refused value nor any derived number is changed.
  for (auto const& c : cases) {
    EXPECT_EQ(failureOf(c.call), c.expected);
    EXPECT_EQ(g, gridA()) << c.expected;
    EXPECT_EQ(g.getLastCMP(), 1015) << c.expected;
  }
  g.setXStorageBias(0);
  g.setYStorageBias(0);
  // Negative intervals are accepted and kept with their sign, but getBinSizes reports their
  // magnitudes.
  g.setInlineInterval(-12.5f);
  EXPECT_EQ(g.getInlineInterval(), -12.5f);
  float width = 0, height = 0;
  g.getBinSizes(width, height);
  EXPECT_EQ(height, 12.5f);
  g.setCrosslineInterval(-25.0f);
  g.getBinSizes(width, height);
  EXPECT_EQ(width, 25.0f);
}

TEST(CMPBasicGrid, CountsOrderingAndCMPLineIncrement) {
  CMPBasicGrid g = gridA();
  // More crosslines than the 6 positions widen the lines to fit, and the line increment follows: 8
  // positions times increment 1.
  g.setNumCrosslines(8);
  EXPECT_EQ(g.getNumBinsAlongOrderingWithPadding(), 8);
  EXPECT_EQ(g.getCMPLineInc(), 8);

  g = gridA();
  // Five crosslines still fit in 6 positions, so the lines stay 6 long and the padding shrinks
  // from 2 to 1.
  g.setNumCrosslines(5);
  EXPECT_EQ(g.getNumBinsAlongOrderingWithPadding(), 6);
  EXPECT_EQ(g.getLastCMP(), 1000 + 6 * 3 - 1 - 1);  // padding 1

  g = gridA();
  g.setOrdering(CMPBasicGrid::ALONG_INLINES);  // unchanged
  EXPECT_EQ(g, gridA());
  // Switching to along crosslines keeps the 6 positions, as they already hold the 3 inlines,
  // instead of cutting them to the inline count.
  g.setOrdering(CMPBasicGrid::ALONG_CROSSLINES);
  EXPECT_EQ(g.getNumBinsAlongOrderingWithPadding(), 6);  // not lowered to 3
  EXPECT_EQ(g.getCMPLineInc(), 6);
  EXPECT_EQ(g.getLastCMP(), 1000 + 6 * 4 - 3 - 1);  // padding 3, 4 lines
  g.setNumInlines(7);  // along crosslines a line grows with the inlines
  EXPECT_EQ(g.getNumBinsAlongOrderingWithPadding(), 7);

  g = gridA();
  // With CMP increment 2 the line increment must be an even number whose half holds the 4
  // crosslines: 12 gives 6 positions, 7 is not a multiple, 6 gives only 3 positions and -12 gives
  // -6.
  g.setCMPInc(2);
  g.setCMPLineInc(12);
  EXPECT_EQ(g.getNumBinsAlongOrderingWithPadding(), 6);
  EXPECT_EQ(failureOf([&] { g.setCMPLineInc(7); }),
            "CMPBasicGrid::setCMPLineInc|CMPLineInc (7) must be a multiple of the CMP increment (2).");
  EXPECT_EQ(failureOf([&] { g.setCMPLineInc(6); }),
            "CMPBasicGrid::setNumBinsAlongOrderingWithPadding|Number of CMPs in a CMPLine ALONG_INLINES must not be less than number of "
            "crosslines.");
  EXPECT_EQ(failureOf([&] { g.setCMPLineInc(-12); }),
            "CMPBasicGrid::setNumBinsAlongOrderingWithPadding|Number of CMPs in a CMPLine ALONG_INLINES must not be less than number of "
            "crosslines.");
  g.setCMPInc(0);
  // With a zero CMP increment no line increment can be turned into a position count, so even 12 is
  // refused, with a report naming the CMP increment.
  EXPECT_EQ(failureOf([&] { g.setCMPLineInc(12); }), "CMPBasicGrid::setCMPLineInc|CMP Increment (0) must NOT be 0.");
}

// The conversions keep reciprocals of the increments and line lengths:
// every change of the numbering reaches them.
TEST(CMPBasicGrid, ConversionsFollowEveryChangeOfTheNumbering) {
  struct Change {
    char const* what;
    std::function<void(CMPBasicGrid&)> apply;
  } const changes[] = {
      {"first inline", [](CMPBasicGrid& g) { g.setFirstInline(-7); }},
      {"inline increment", [](CMPBasicGrid& g) { g.setInlineInc(-3); }},
      {"first crossline", [](CMPBasicGrid& g) { g.setFirstCrossline(40); }},
      {"crossline increment", [](CMPBasicGrid& g) { g.setCrosslineInc(5); }},
      {"first CMP", [](CMPBasicGrid& g) { g.setFirstCMP(-20); }},
      {"CMP increment", [](CMPBasicGrid& g) { g.setCMPInc(-7); }},
      {"crosslines", [](CMPBasicGrid& g) { g.setNumCrosslines(9); }},
      {"inlines", [](CMPBasicGrid& g) { g.setNumInlines(2); }},
      {"padding", [](CMPBasicGrid& g) { g.setNumBinsAlongOrderingWithPadding(11); }},
      {"ordering", [](CMPBasicGrid& g) { g.setOrdering(CMPBasicGrid::ALONG_CROSSLINES); }},
      {"assignment", [](CMPBasicGrid& g) { g = gridA(CMPBasicGrid::ALONG_CROSSLINES, 5, 104, -2); }},
  };
  for (auto const& c : changes) {
    CMPBasicGrid g = gridA();
    EXPECT_EQ(g.convertBinToCMP(BinPos(102, 10)), 1006) << c.what;  // the reciprocals are made
    // Each change is applied to a grid that has already converted, after which every round trip
    // must still hold, on the grid and on a fresh copy of it.
    c.apply(g);
    SCOPED_TRACE(c.what);
    expectRoundTrips(g);
    expectRoundTrips(CMPBasicGrid(g));
  }
}

// The per-trace survey conversions of whole numbers give the general
// formula's values to the bit (the sign of a zero included): on and off the
// grid, for increments that are powers of 2 and others, of both signs, and
// after the intervals change.
TEST(CMPBasicGrid, SurveyValuesOfWholeNumbersAreTheFormulasToTheBit) {
  // memcmp compares the bytes, so 0.0 and -0.0 count as different, which == would not.
  auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  struct Case {
    int inlineInc, crosslineInc;
    float inlineInterval, crosslineInterval;
    hCoordinate origin;
  } const cases[] = {
      {1, 1, 12.5f, 25.0f, hCoordinate(0, 0)},         {2, 4, 12.5f, -25.0f, hCoordinate(-0.0, 0.0)},
      {-2, -1, -12.5f, 25.0f, hCoordinate(0.0, -0.0)}, {3, -3, 0.1f, 0.3f, hCoordinate(512345.5, 6712345.25)},
      {1 << 20, 7, 1e-3f, 3.3f, hCoordinate(-0.0, -0.0)}, {-1024, 1 << 25, 33.3f, 1e7f, hCoordinate(1e-300, -7)},
  };
  for (auto const& c : cases) {
    // 40 crosslines from -5 and 30 inlines from 17 with the case's increments, intervals and
    // survey origin.
    CMPBasicGrid g(1, 40, 30, 1, -5, c.crosslineInc, 17, c.inlineInc, c.origin, c.crosslineInterval, c.inlineInterval,
                   40, hCoordinate(0, 0), 0.0, CMPBasicGrid::METERS, CMPBasicGrid::ALONG_INLINES);
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(::testing::Message() << c.inlineInc << " " << c.crosslineInc << " round " << round);
      for (long long k = -45; k <= 45; ++k) {
        // k runs past both ends of the grid; as a long long, k * increment is formed without int
        // overflow, reaching 45 * (1 << 25) = 1,509,949,440. k % 3 == 1, true only for positive k
        // in C++, puts the inline one number off the pattern; crosslines do the same for k % 5 ==
        // 2.
        int const inl = static_cast<int>(17 + k * c.inlineInc + (k % 3 == 1 ? 1 : 0));
        int const crl = static_cast<int>(-5 + k * c.crosslineInc - (k % 5 == 2 ? 1 : 0));
        // The int and double overloads of each conversion must agree to the bit.
        EXPECT_TRUE(same(g.convertInlineToSurveyY(inl), g.convertInlineToSurveyY(static_cast<double>(inl)))) << inl;
        EXPECT_TRUE(same(g.convertCrosslineToSurveyX(crl), g.convertCrosslineToSurveyX(static_cast<double>(crl))))
            << crl;
        hCoordinate const survey = g.convertBinToSurvey(BinPos(inl, crl));
        hCoordinate const general = g.convertBinToSurvey(ExactBinPos(inl, crl));
        EXPECT_TRUE(same(survey.getX(), general.getX()) && same(survey.getY(), general.getY())) << inl << " " << crl;
      }
      // The second round repeats everything after the intervals change sign and scale, so any
      // value derived from the old intervals must be renewed.
      g.setInlineInterval(-c.inlineInterval * 3);
      g.setCrosslineInterval(c.crosslineInterval / 7);
    }
  }
}

TEST(CMPBasicGrid, TheConsistencyCheckInItsOrder) {
  CheckedGrid g;
  auto check = [&] { return failureOf([&] { g.myCheckup(); }); };
  // An empty grid fails on the crossline count first, and each fix uncovers the next reason, which
  // fixes the order: crossline count, inline count, inline interval, crossline interval, CMP
  // increment.
  EXPECT_EQ(check(), "CMPBasicGrid::myCheckup|Number of Crossline must be >0");
  g.setNumCrosslines(4);
  EXPECT_EQ(check(), "CMPBasicGrid::myCheckup|Number of Inline must be >0");
  g.setNumInlines(3);
  EXPECT_EQ(check(), "CMPBasicGrid::myCheckup|InlineInterval must not be zero.");
  g.setInlineInterval(12.5f);
  EXPECT_EQ(check(), "CMPBasicGrid::myCheckup|CrosslineInterval must not be zero.");
  g.setCrosslineInterval(25.0f);
  EXPECT_EQ(check(), "CMPBasicGrid::myCheckup|CMP Increment must be not be 0.");
  g.setCMPInc(1);
  g.setFirstCMP(1000);
  g.setFirstInline(100);
  g.setInlineInc(2);
  g.setFirstCrossline(10);
  g.setCrosslineInc(1);
  g.setNumBinsAlongOrderingWithPadding(6);
  g.setRWOrigin(hCoordinate(0, 0));
  g.setSurveyOrigin(hCoordinate(0, 0));
  // With every value set, myCheckup passes and the grid matches gridA, conversions included.
  g.myCheckup();
  EXPECT_EQ(g, gridA());
  EXPECT_EQ(g.convertBinToCMP(BinPos(104, 13)), 1015);

  // Along crosslines a line must hold the inlines.
  EXPECT_EQ(failureOf([&] {
              // 5 inlines against only 4 positions a line.
              CMPBasicGrid(1000, 4, 5, 1, 10, 1, 100, 2, hCoordinate(0, 0), 25.0f, 12.5f, 4, hCoordinate(0, 0), 0,
                           CMPBasicGrid::METERS, CMPBasicGrid::ALONG_CROSSLINES);
            }),
            "CMPBasicGrid::myCheckup|Number of CMPs in a CMPLine ALONG_CROSSLINES must not be less than number of "
            "inlines.");
}

TEST(CMPBasicGrid, EqualityComparesTheDefiningValues) {
  CMPBasicGrid const a = gridA();
  // Origin offsets of 0.5e-8 still compare equal while 2e-8 does not, so coordinates are compared
  // within a small tolerance.
  CMPBasicGrid b = gridA(CMPBasicGrid::ALONG_INLINES, 6, 100, 2, 0, hCoordinate(0.5e-8, -0.5e-8));
  EXPECT_EQ(a, b);
  b.setSurveyOrigin(hCoordinate(0, 0.5e-8));
  EXPECT_EQ(a, b);
  b.setSurveyOrigin(hCoordinate(0, 2e-8));
  EXPECT_NE(a, b);
  // A rotation 1e-12 apart already differs, so the angle is held to a much tighter tolerance than
  // the origins.
  EXPECT_NE(a, gridA(CMPBasicGrid::ALONG_INLINES, 6, 100, 2, 1e-12));
  EXPECT_NE(a, gridA(CMPBasicGrid::ALONG_INLINES, 7));
  EXPECT_NE(a, gridA(CMPBasicGrid::ALONG_CROSSLINES));
  CMPBasicGrid feet = gridA();
  feet.setUnits(CMPBasicGrid::FEET);
  EXPECT_NE(a, feet);
  CMPBasicGrid interval = gridA();
  // 12.500001f is a different float from 12.5f, and that alone makes the grids unequal.
  interval.setInlineInterval(12.500001f);
  EXPECT_NE(a, interval);
}

TEST(CMPBasicGrid, ASetRotationTurnsTheRealWorldOriginToo) {
  // Setting the rotation afterwards must give the same grid as passing it to the constructor, with
  // real-world origin (1000, 2000) and the same mapping of survey (50, 0).
  CMPBasicGrid g = gridA(CMPBasicGrid::ALONG_INLINES, 6, 100, 2, 0, hCoordinate(1000, 2000));
  g.setRotationAngle(kPi / 2);
  hCoordinate const rw = g.convertSurveyToRW(hCoordinate(50, 0));
  EXPECT_NEAR(rw.getX(), 1000, 1e-9);
  EXPECT_NEAR(rw.getY(), 2050, 1e-9);
  EXPECT_EQ(g, gridA(CMPBasicGrid::ALONG_INLINES, 6, 100, 2, kPi / 2, hCoordinate(1000, 2000)));
}

using CMPBasicGridProjector = ProjectorTest;

TEST_F(CMPBasicGridProjector, UnitsAndTheProjector) {
  CMPBasicGrid feet(1000, 4, 3, 1, 10, 1, 100, 2, hCoordinate(0, 0), 25.0f, 12.5f, 6, hCoordinate(0, 0), 0,
                    CMPBasicGrid::FEET, CMPBasicGrid::ALONG_INLINES);
  // The projector is made on first request, and later requests return the same pointer.
  CoordinateProjector* p = feet.getProjector();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(feet.getProjector(), p);
  EXPECT_TRUE(p->getProjection().isFeet());
  // Switching an unconfigured projector to feet rebuilds it, which reports.
  EXPECT_EQ(myErrors.size(), 2u);

  CMPBasicGrid const metres = gridA();
  CoordinateProjector* m = metres.getProjector();  // made through a const grid
  EXPECT_FALSE(m->getProjection().isFeet());
  CMPBasicGrid changed = gridA();
  CoordinateProjector* c = changed.getProjector();
  changed.setUnits(CMPBasicGrid::FEET);
  // Changing the units to feet switches the projector already made for this grid.
  EXPECT_TRUE(c->getProjection().isFeet());
  changed.setUnits(CMPBasicGrid::METERS);
  EXPECT_TRUE(c->getProjection().isFeet());  // never switched back
  EXPECT_EQ(changed.getUnits(), CMPBasicGrid::METERS);

  // Copies and assignments do not share the projector.
  CMPBasicGrid copy(changed);
  // A copy makes its own projector instead of sharing the source's.
  EXPECT_NE(copy.getProjector(), c);
  CMPBasicGrid target = gridA();
  target.getProjector();
  // After assignment the target's projector is neither the source's nor set to feet: it is built
  // from the METERS units both grids now have.
  target = changed;
  EXPECT_EQ(target, changed);
  CoordinateProjector* fresh = target.getProjector();
  EXPECT_NE(fresh, c);
  EXPECT_FALSE(fresh->getProjection().isFeet());  // made anew for a METERS grid
  CMPBasicGrid& self = target;
  // Self-assignment through a reference must leave the grid as it was.
  target = self;
  EXPECT_EQ(target, changed);
}

// --- SGD form ---------------------------------------------------------------------------------

TEST(CMPBasicGrid, PerpendicularDirections) {
  struct Case {
    double azx, azy;
    int expected;
  } const cases[] = {
      {0, kPi / 2, 1},           {0, -kPi / 2, -1},        {0, 3 * kPi / 2, -1},         {0, kPi, 0},
      {3 * kPi / 2, 0, 1},       {3 * kPi / 2, 2 * kPi, 0}, {kPi / 4, 3 * kPi / 4, 1}, {kPi / 4, -kPi / 4, -1},
      {-kPi / 4, kPi / 4, 1},    {0, kPi / 2 + 0.9e-5, 1}, {0, kPi / 2 + 1.1e-5, 0},   {kPi / 2, 0, -1},
      {-5 * kPi, -4.5 * kPi, 1},  // below -2 pi stays negative
  };
  // myIsPerpendicular gives 1 when AZY - AZX is +pi/2 and -1 when it is -pi/2, modulo a full turn,
  // and 0 otherwise: (3pi/2, 0) differs by -3pi/2, the same as +pi/2, so it gives 1; a deviation
  // of 0.9e-5 rad still counts, 1.1e-5 does not.
  for (auto const& c : cases) EXPECT_EQ(CMPBasicGrid::myIsPerpendicular(c.azx, c.azy), c.expected) << c.azx << " " << c.azy;
}

TEST(CMPBasicGrid, SGDValidationGathersItsReasonsInOrder) {
  auto validate = [](double azy, float dx, float dy, int finl, int linl, int fcrl, int lcrl) {
    return failureOf([&] { CMPBasicGrid::myValidateSGDParameters(0, 0, 0, azy, dx, dy, finl, linl, fcrl, lcrl); });
  };
  std::string const method = "CMPBasicGrid::myValidateSGDParameters()|";
  std::string const range =
      "FINL/FCRL (First Inline/First Crossline) must be > 0, and, LINL/LCRL (Last Inline/Crossline) must be > "
      "FINL/FCRL\n";
  // A single inline and a single crossline, first equal to last, pass.
  EXPECT_EQ(validate(kPi / 2, 25, 12.5f, 5, 5, 1, 1), "<nothing raised>");
  EXPECT_EQ(validate(kPi, 25, 12.5f, 5, 6, 1, 2),
            method + "AZY (3.14159 rad.) must be +/- 90 degrees (PI/2) from AZX (0 rad.)\n");
  // All failing checks are gathered into one report, each reason ending in a newline, and the
  // range reason is followed by a line of the four numbers.
  EXPECT_EQ(validate(kPi / 2, 0, 12.5f, 0, 6, 1, 2),
            method + "DX/DY (Crossline/Inline intervals) must be > 0. (DX=0, DY=12.5)\n" + range +
                "(FINL=0,FRCL=1,LINL=6,LCRL=2)\n");
  EXPECT_EQ(validate(kPi / 2, 25, 12.5f, 5, 4, 1, 9), method + range + "(FINL=5,FRCL=1,LINL=4,LCRL=9)\n");
  // AZY of 1 rad, a negative DX and a first crossline above the last give all three reasons in
  // their fixed order.
  EXPECT_EQ(validate(1, -1, 12.5f, 1, 1, 2, 1),
            method + "AZY (1 rad.) must be +/- 90 degrees (PI/2) from AZX (0 rad.)\n" +
                "DX/DY (Crossline/Inline intervals) must be > 0. (DX=-1, DY=12.5)\n" + range +
                "(FINL=1,FRCL=2,LINL=1,LCRL=1)\n");
}

TEST(CMPBasicGrid, SGDGridFromItsTenValuesAndBack) {
  // X0 1000, Y0 2000, AZX 0, AZY pi/2, DX 25, DY 12.5, inlines 10 to 20 and crosslines 100 to 300
  // give 11 by 201 bins numbered from CMP 1.
  CMPBasicGrid const g(1000, 2000, 0, kPi / 2, 25, 12.5f, 10, 20, 100, 300);
  EXPECT_EQ(g.getNumInlines(), 11);
  EXPECT_EQ(g.getNumCrosslines(), 201);
  EXPECT_EQ(g.getFirstCMP(), 1);
  // The real-world origin is the first bin's position, not (X0, Y0): 1000 + 100 * 25 = 3500 and
  // 2000 + 10 * 12.5 = 2125, so (X0, Y0) marks inline 0, crossline 0.
  EXPECT_EQ(g.getRWOrigin(), hCoordinate(3500, 2125));
  EXPECT_EQ(g.getRotationAngle(), 0.0);
  EXPECT_EQ(g.convertBinToCMP(BinPos(10, 100)), 1);
  double x0 = 0, y0 = 0, azx = 0, azy = 0;
  float dx = 0, dy = 0;
  int finl = 0, linl = 0, fcrl = 0, lcrl = 0;
  g.getSGDGridValues(x0, y0, azx, azy, dx, dy, finl, linl, fcrl, lcrl);
  EXPECT_NEAR(x0, 1000, 1e-9);
  EXPECT_NEAR(y0, 2000, 1e-9);
  EXPECT_EQ(azx, 0.0);
  EXPECT_DOUBLE_EQ(azy, kPi / 2);
  EXPECT_EQ(dx, 25.0f);
  EXPECT_EQ(dy, 12.5f);
  EXPECT_EQ(std::vector<int>({finl, linl, fcrl, lcrl}), std::vector<int>({10, 20, 100, 300}));
  EXPECT_TRUE(g.isValidForSGDGrid());

  // Several directions, both senses: the values come back and the bins lie where they say.
  for (double azimuth : {0.0, 0.3, 2.0, -1.2, 4.5}) {
    for (int sense : {1, -1}) {
      SCOPED_TRACE(std::to_string(azimuth) + " " + std::to_string(sense));
      double const inlineDirection = azimuth + sense * kPi / 2;
      // DX, 12.5, becomes the crossline interval and DY, 25, the inline interval.
      CMPBasicGrid const s(5e5, 6e6, azimuth, inlineDirection, 12.5f, 25, 3, 9, 40, 70);
      // An AZY a quarter turn the other way shows up as a negative inline interval, -25, while
      // getSGDGridValues still returns the AZY that was given.
      EXPECT_EQ(s.getInlineInterval(), sense == 1 ? 25.0f : -25.0f);
      s.getSGDGridValues(x0, y0, azx, azy, dx, dy, finl, linl, fcrl, lcrl);
      EXPECT_NEAR(x0, 5e5, 1e-6);
      EXPECT_NEAR(y0, 6e6, 1e-6);
      EXPECT_EQ(azx, azimuth);
      EXPECT_NEAR(azy, inlineDirection, 1e-12);
      EXPECT_EQ(std::vector<int>({finl, linl, fcrl, lcrl}), std::vector<int>({3, 9, 40, 70}));
      // Bin (inline 5, crossline 45): 45 DX along AZX and 5 DY along AZY from (X0, Y0).
      hCoordinate const rw = s.convertSurveyToRW(s.convertBinToSurvey(BinPos(5, 45)));
      EXPECT_NEAR(rw.getX(), 5e5 + 45 * 12.5 * std::cos(azimuth) + 5 * 25 * std::cos(inlineDirection), 1e-6);
      EXPECT_NEAR(rw.getY(), 6e6 + 45 * 12.5 * std::sin(azimuth) + 5 * 25 * std::sin(inlineDirection), 1e-6);
      expectRoundTrips(s);
    }
  }
  // An AZY half a turn from AZX makes the constructor raise the validation report.
  EXPECT_EQ(failureOf([] { CMPBasicGrid(0, 0, 0, kPi, 25, 12.5f, 1, 2, 1, 2); }),
            "CMPBasicGrid::myValidateSGDParameters()|AZY (3.14159 rad.) must be +/- 90 degrees (PI/2) from AZX (0 "
            "rad.)\n");
}

TEST(CMPBasicGrid, GridsThatCannotBeGivenInSGDValues) {
  // reasons is cleared before it is filled, so the "old" entry does not survive.
  std::vector<hString> reasons = {"old"};
  EXPECT_FALSE(gridA().isValidForSGDGrid(reasons));
  ASSERT_EQ(reasons.size(), 1u);
  EXPECT_STREQ(reasons[0].c_str(), "Inline/Crossline Increments must be 1 only");

  // Crossline and inline increments of 2 share one reason; the negative crossline interval adds a
  // second.
  CMPBasicGrid both(1000, 4, 3, 1, 10, 2, 100, 2, hCoordinate(0, 0), -25.0f, 12.5f, 6, hCoordinate(0, 0), 0,
                    CMPBasicGrid::METERS, CMPBasicGrid::ALONG_INLINES);
  EXPECT_FALSE(both.isValidForSGDGrid(reasons));
  ASSERT_EQ(reasons.size(), 2u);
  EXPECT_STREQ(reasons[0].c_str(), "Inline/Crossline Increments must be 1 only");
  EXPECT_STREQ(reasons[1].c_str(), "Crossline Interval must be positive, non-zero");
  double x0 = 7, y0 = 0, azx = 0, azy = 0;
  float dx = 0, dy = 0;
  int finl = 0, linl = 0, fcrl = 0, lcrl = 0;
  // getSGDGridValues raises with the reasons joined, each ending in a newline, and leaves the
  // outputs untouched, so x0 keeps 7.
  EXPECT_EQ(failureOf([&] { both.getSGDGridValues(x0, y0, azx, azy, dx, dy, finl, linl, fcrl, lcrl); }),
            "CMPBasicGrid::getSGDGridValues()|Inline/Crossline Increments must be 1 only\nCrossline Interval must be "
            "positive, non-zero\n");
  EXPECT_EQ(x0, 7);

  // Negative inline intervals, CMP numbering and padding do not matter.
  CMPBasicGrid fits(77, 4, 3, -5, 10, 1, 100, 1, hCoordinate(0, 0), 25.0f, -12.5f, 9, hCoordinate(0, 0), 0,
                    CMPBasicGrid::METERS, CMPBasicGrid::ALONG_CROSSLINES);
  EXPECT_TRUE(fits.isValidForSGDGrid(reasons));
  EXPECT_TRUE(reasons.empty());
  fits.getSGDGridValues(x0, y0, azx, azy, dx, dy, finl, linl, fcrl, lcrl);
  // DY comes back positive, and the negative inline interval becomes AZY = -pi/2 for AZX 0.
  EXPECT_EQ(dy, 12.5f);
  EXPECT_DOUBLE_EQ(azy, -kPi / 2);
}

// --- CMP calculation ------------------------------------------------------------------------------

TEST(CMPBasicGrid, CMPNumberingFromTwoSamples) {
  struct Case {
    int cmp1;
    unsigned pos1;
    int cmp2;
    unsigned pos2;
    bool ok;
    int first, inc;
  } const cases[] = {
      {1010, 11, 1000, 1, true, 1000, 1}, {1000, 1, 980, 3, true, 1000, -10}, {1000, 3, 1000, 7, false, -1, -1},
      {1000, 4, 1010, 4, false, -1, -1},  {1000, 1, 1001, 3, true, 1000, 0},  {5, 2, 1, 4, true, 7, -2},
  };
  for (auto const& c : cases) {
    int first = -1, inc = -1;
    // calculateCMP solves by integer division over 1-based positions: (1010 - 1000) / (11 - 1) =
    // 1, and for 5 at 2 and 1 at 4 the increment is (1 - 5) / 2 = -2 and the first CMP 5 + 2 = 7.
    // Equal CMPs or equal positions fail and leave the outputs at -1; 1 CMP over 2 positions
    // truncates to increment 0 and still succeeds.
    EXPECT_EQ(CMPBasicGrid::calculateCMP(c.cmp1, c.pos1, c.cmp2, c.pos2, first, inc), c.ok) << c.cmp1;
    EXPECT_EQ(first, c.first) << c.cmp1;
    EXPECT_EQ(inc, c.inc) << c.cmp1;
  }
}

TEST(CMPBasicGrid, CMPNumberingFromThreeSamples) {
  struct Case {
    int n, cmp1;
    unsigned pos1;
    int cmp2;
    unsigned pos2;
    int cmp3;
    unsigned pos3;
    bool ok;
    int first, lineInc, inc;
  } const cases[] = {
      {10, 1000, 1, 2002, 13, 3006, 27, true, 1000, 1000, 1},
      {10, 1000, 1, 2002, 13, 3005, 26, false, 0, 0, 0},    // column quotients 2 and 2.5 truncate alike
      {10, 1000, 1, 2000, 11, 3000, 21, false, 0, 0, 0},    // one column
      {10, 1000, 1, 1001, 2, 3006, 27, false, 0, 0, 0},     // one line
      {1, 1000, 1, 2002, 13, 3006, 27, false, -1, -1, -1},  // lines of one bin
      {10, 1000, 1, 1000, 13, 3006, 27, false, -1, -1, -1},
      {10, 1000, 1, 2002, 27, 3006, 27, false, -1, -1, -1},
  };
  for (auto const& c : cases) {
    int first = -1, lineInc = -1, inc = -1;
    EXPECT_EQ(CMPBasicGrid::calculateCMP(c.n, c.cmp1, c.pos1, c.cmp2, c.pos2, c.cmp3, c.pos3, first, lineInc, inc),
              c.ok)
        << c.cmp3 << " " << c.pos3;
    EXPECT_EQ(std::vector<int>({first, lineInc, inc}), std::vector<int>({c.first, c.lineInc, c.inc}))
        << c.cmp3 << " " << c.pos3;
  }
  // Samples of a grid that fits the model give its numbering back.
  for (auto ordering : {CMPBasicGrid::ALONG_INLINES, CMPBasicGrid::ALONG_CROSSLINES}) {
    // 9 crosslines by 7 inlines, CMPs from 2001 in steps of 3, with 3 positions of padding on each
    // line whichever way the lines run.
    CMPBasicGrid const g(2001, 9, 7, 3, 10, 1, 100, 2, hCoordinate(0, 0), 25.0f, 12.5f,
                         ordering == CMPBasicGrid::ALONG_INLINES ? 12 : 10, hCoordinate(0, 0), 0, CMPBasicGrid::METERS,
                         ordering);
    int const n = ordering == CMPBasicGrid::ALONG_INLINES ? 9 : 7;
    // CMP indexes count bins only, so index p lies in line (p - 1) / n at column (p - 1) % n, the
    // layout calculateCMP is given.
    auto sample = [&](unsigned position) { return g.convertCMPIndexToCMP(static_cast<int>(position)); };
    int first = 0, lineInc = 0, inc = 0;
    // Lines 0, 1, 2 and columns 0, 2, 6: whole quotients.
    unsigned const p2 = static_cast<unsigned>(n) + 3, p3 = 2 * static_cast<unsigned>(n) + 7;
    ASSERT_TRUE(CMPBasicGrid::calculateCMP(n, sample(1), 1, sample(p2), p2, sample(p3), p3, first, lineInc, inc));
    EXPECT_EQ(first, g.getFirstCMP());
    EXPECT_EQ(inc, g.getCMPInc());
    // The recovered line increment includes the padding: 12 * 3 = 36 along inlines, 10 * 3 = 30
    // along crosslines.
    EXPECT_EQ(lineInc, g.getCMPLineInc());
  }
}

}  // namespace
