/*
 * Implements hCoordinate's out-of-line members. Equality is a tolerance test on each component,
 * while ordering compares exactly. Rotation, distance and the two azimuths are computed from
 * component differences; one azimuth is measured from +x in radians and the other clockwise from
 * +y in degrees. The stream operator writes "(x,y)" with the stream's own float format.
 */
#include "geometry/hCoordinate.h"

#include <cmath>
#include <ostream>

namespace {
// Half-width of the open interval that operator== allows on each component.
constexpr double kEqualityTolerance = 1e-8;
// Floor that azimuthInRadians puts on a near-zero x difference.
constexpr double kSmallestDx = 1e-15;
}  // namespace

bool hCoordinate::myIsWithInTolerance(double a, double b, double tolerance) {
  // Both bounds are strict, so a gap of exactly the tolerance fails. Any NaN also fails, since
  // every comparison with NaN is false.
  return a - tolerance < b && b < a + tolerance;
}

bool hCoordinate::operator==(hCoordinate const& other) const {
  return myIsWithInTolerance(myX, other.myX, kEqualityTolerance) &&
         myIsWithInTolerance(myY, other.myY, kEqualityTolerance);
}

bool hCoordinate::operator<(hCoordinate const& other) const {
  // Exact comparison: (0, 0) and (0.5e-8, 0) are equal yet still ordered.
  return myX < other.myX || (myX == other.myX && myY < other.myY);
}

hCoordinate& hCoordinate::operator+=(hCoordinate const& other) {
  myX += other.myX;
  myY += other.myY;
  return *this;
}

hCoordinate& hCoordinate::operator-=(hCoordinate const& other) {
  myX -= other.myX;
  myY -= other.myY;
  return *this;
}

double hCoordinate::getDistance(hCoordinate const& other) const {
  double const dx = myX - other.myX;
  double const dy = myY - other.myY;
  return std::sqrt(dx * dx + dy * dy);
}

void hCoordinate::rotate(double angle) {
  double const c = std::cos(angle);
  double const s = std::sin(angle);
  // With angle pi/2 (c = 0, s = 1), (1, 0) becomes (0, -1), which is a clockwise turn.
  double const x = myX * c + myY * s;
  // Both new values are computed from the old myX and myY before either is stored; assigning myX
  // first would corrupt y.
  double const y = myY * c - myX * s;
  myX = x;
  myY = y;
}

bool hCoordinate::within(hCoordinate const& other, double tolerance) const {
  // A negative tolerance counts as its magnitude. Because the test below is strict, a tolerance of
  // 0 never matches.
  double const t = std::fabs(tolerance);
  return std::fabs(myX - other.myX) < t && std::fabs(myY - other.myY) < t;
}

double hCoordinate::azimuthInRadians(hCoordinate const& from, hCoordinate const& to) {
  double dx = to.myX - from.myX;
  double const dy = to.myY - from.myY;
  // Any x difference below 1e-15 in magnitude, negative ones included, becomes +1e-15. Straight up
  // or down then gives +-pi/2, and equal points give 0.
  if (std::fabs(dx) < kSmallestDx) dx = kSmallestDx;
  return std::atan2(dy, dx);
}

double hCoordinate::azimuthInDegrees(hCoordinate const& from, hCoordinate const& to) {
  double const dx = to.myX - from.myX;
  double const dy = to.myY - from.myY;
  // Equal points are given the bearing 0 directly.
  if (dx == 0.0 && dy == 0.0) return 0.0;
  // The arguments are swapped, so the angle is measured clockwise from +y. For example, (1, 0)
  // gives atan2(1, 0) = pi/2, which is 90 degrees.
  double degrees = convertRadiansToDegrees(std::atan2(dx, dy));
  while (degrees < 0.0) degrees += 360.0;
  while (degrees >= 360.0) degrees -= 360.0;
  return degrees;
}

std::ostream& operator<<(std::ostream& out, hCoordinate const& c) {
  // The stream's precision and fixed or scientific settings apply to both numbers.
  return out << '(' << c.getX() << ',' << c.getY() << ')';
}
