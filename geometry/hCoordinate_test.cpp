/*
 * Checks hCoordinate through tables of cases. The cases cover tolerant equality against exact
 * ordering, arithmetic and distance, clockwise rotation, the square tolerance window, and the two
 * azimuth conventions with their edges near zero and 360. They also cover the degree and radian
 * conversions and printing under the stream's format. Each case's coordinates are streamed as the
 * failure label.
 */
#include "geometry/hCoordinate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

namespace {

constexpr double kPi = 3.14159265358979323846;

TEST(hCoordinate, EqualityAllowsAnOpenToleranceWhileOrderIsExact) {
  struct Case {
    hCoordinate a, b;
    bool equal, less;
  } const cases[] = {
      {{0, 0}, {0.5e-8, 0}, true, true},
      {{0, 0}, {0, -0.5e-8}, true, false},
      {{0, 0}, {2e-8, 0}, false, true},
      {{0, 0}, {1e-8, 0}, false, true},  // the interval is open
      {{1, 5}, {1, 6}, false, true},
      {{1, 6}, {2, 0}, false, true},
      {{2, 0}, {1, 6}, false, false},
      {{-3, 1}, {-3, 1}, true, false},
  };
  for (auto const& c : cases) {
    std::ostringstream label;
    label << c.a << " vs " << c.b;
    EXPECT_EQ(c.a == c.b, c.equal) << label.str();
    EXPECT_EQ(c.a != c.b, !c.equal) << label.str();
    EXPECT_EQ(c.a < c.b, c.less) << label.str();
  }
  EXPECT_TRUE(hCoordinate::myIsWithInTolerance(1.0, 1.5, 0.6));
  EXPECT_FALSE(hCoordinate::myIsWithInTolerance(1.0, 1.5, 0.5));
  // A NaN matches no tolerance, however wide.
  EXPECT_FALSE(hCoordinate::myIsWithInTolerance(1.0, std::nan(""), 1e9));
}

TEST(hCoordinate, ArithmeticAndDistance) {
  hCoordinate a(1, 2);
  hCoordinate const b(4, 6);
  EXPECT_EQ(a + b, hCoordinate(5, 8));
  EXPECT_EQ(b - a, hCoordinate(3, 4));
  EXPECT_DOUBLE_EQ(a.getDistance(b), 5.0);
  // += returns the coordinate itself, so calls can chain.
  EXPECT_EQ(&(a += b), &a);
  EXPECT_EQ(a, hCoordinate(5, 8));
  a -= b;
  EXPECT_EQ(a, hCoordinate(1, 2));
  a.setX(-7);
  a.setY(0.25);
  EXPECT_EQ(a.getX(), -7);
  EXPECT_EQ(a.getY(), 0.25);
  // Self-assignment leaves the value intact.
  a = a;
  EXPECT_EQ(a, hCoordinate(-7, 0.25));
}

TEST(hCoordinate, RotationTurnsClockwise) {
  struct Case {
    hCoordinate from, to;
  } const cases[] = {{{1, 0}, {0, -1}}, {{0, 1}, {1, 0}}, {{-2, 0}, {0, 2}}, {{3, 4}, {4, -3}}};
  for (auto c : cases) {
    hCoordinate turned = c.from;
    turned.rotate(kPi / 2);
    EXPECT_NEAR(turned.getX(), c.to.getX(), 1e-12) << c.from;
    EXPECT_NEAR(turned.getY(), c.to.getY(), 1e-12) << c.from;
  }
}

TEST(hCoordinate, WithinIsASquareWindowOfTheToleranceMagnitude) {
  struct Case {
    hCoordinate other;
    double tolerance;
    bool within;
  } const cases[] = {
      {{1.9, -1.9}, 2, true}, {{1.9, -1.9}, -2, true}, {{2, 0}, 2, false}, {{0, -2}, -2, false},
      {{0, 0}, 0, false},     {{1.5, 1.5}, 2, true},   {{0, 0}, 1e-300, true},
  };
  hCoordinate const origin(0, 0);
  for (auto const& c : cases) EXPECT_EQ(origin.within(c.other, c.tolerance), c.within) << c.other << " " << c.tolerance;
}

TEST(hCoordinate, AzimuthsMeasureFromDifferentAxes) {
  hCoordinate const origin(0, 0);
  struct Case {
    hCoordinate to;
    double degrees, radians;
  } const cases[] = {
      {{0, 1}, 0, kPi / 2},       {{1, 0}, 90, 0},       {{0, -1}, 180, -kPi / 2}, {{-1, 0}, 270, kPi},
      {{0, 0}, 0, 0},             {{1, 1}, 45, kPi / 4}, {{-1, -1}, 225, -3 * kPi / 4},
  };
  for (auto const& c : cases) {
    EXPECT_NEAR(hCoordinate::azimuthInDegrees(origin, c.to), c.degrees, 1e-12) << c.to;
    EXPECT_NEAR(hCoordinate::azimuthInRadians(origin, c.to), c.radians, 1e-12) << c.to;
  }
  // A vanishing x difference counts as a tiny positive one, also when it is negative.
  EXPECT_NEAR(hCoordinate::azimuthInRadians(origin, hCoordinate(-1e-16, 1)), kPi / 2, 1e-12);
  EXPECT_NEAR(hCoordinate::azimuthInRadians(origin, hCoordinate(-1e-16, -1)), -kPi / 2, 1e-12);
  // Measured from another point than the origin, and never 360.
  EXPECT_NEAR(hCoordinate::azimuthInDegrees(hCoordinate(10, 10), hCoordinate(10 - 1e-14, 11)), 360 - 5.7e-13, 1e-12);
  // A bearing a hair west of north rounds to 360 and comes back as 0.
  EXPECT_EQ(hCoordinate::azimuthInDegrees(origin, hCoordinate(-1e-20, 1)), 0.0);
}

TEST(hCoordinate, AngleConversions) {
  EXPECT_DOUBLE_EQ(hCoordinate::convertDegreesToRadians(180), kPi);
  EXPECT_DOUBLE_EQ(hCoordinate::convertRadiansToDegrees(kPi / 2), 90);
}

TEST(hCoordinate, PrintsWithTheStreamFormat) {
  std::ostringstream plain;
  plain << hCoordinate(1.5, -2);
  EXPECT_EQ(plain.str(), "(1.5,-2)");
  std::ostringstream fixed;
  // Fixed with precision 2 shows that the operator uses the stream's own format.
  fixed.setf(std::ios::fixed);
  fixed.precision(2);
  fixed << hCoordinate(1.5, -2);
  EXPECT_EQ(fixed.str(), "(1.50,-2.00)");
}

}  // namespace
