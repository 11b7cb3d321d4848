#ifndef GEOMETRY_HCOORDINATE_H
#define GEOMETRY_HCOORDINATE_H

#include <iosfwd>

// A two-dimensional real coordinate: survey X/Y or real-world X/Y, in the
// unit of the system the caller works in. The bin grid takes and returns it
// in all its conversions. Equality allows an absolute tolerance of 1e-8;
// ordering is exact, so two equal coordinates may still be ordered.
class hCoordinate {
 public:
  // Builds (x, y).
  hCoordinate(double x, double y) : myX(x), myY(y) {}

  double getX() const { return myX; }
  double getY() const { return myY; }
  void setX(double x) { myX = x; }
  void setY(double y) { myY = y; }

  // Both components within 1e-8 of the other's (open interval).
  bool operator==(hCoordinate const& other) const;
  bool operator!=(hCoordinate const& other) const { return !(*this == other); }
  // Exact lexicographic order: x first, then y.
  bool operator<(hCoordinate const& other) const;

  // Component-wise sum and difference (this minus other).
  hCoordinate operator+(hCoordinate const& other) const { return hCoordinate(myX + other.myX, myY + other.myY); }
  hCoordinate operator-(hCoordinate const& other) const { return hCoordinate(myX - other.myX, myY - other.myY); }
  hCoordinate& operator+=(hCoordinate const& other);
  hCoordinate& operator-=(hCoordinate const& other);

  // Euclidean distance to the other coordinate.
  double getDistance(hCoordinate const& other) const;
  // Turns the point clockwise by angle radians about the origin (its
  // coordinates in axes turned counterclockwise by angle).
  void rotate(double angle);
  // Both components closer than |tolerance| to the other's: a square window;
  // a tolerance of 0 never matches.
  bool within(hCoordinate const& other, double tolerance) const;

  // Angle of to - from counterclockwise from +x, in (-pi, pi]; a vanishing
  // x difference counts as +1e-15.
  static double azimuthInRadians(hCoordinate const& from, hCoordinate const& to);
  // Bearing of to - from clockwise from +y, in [0, 360); 0 for equal points.
  static double azimuthInDegrees(hCoordinate const& from, hCoordinate const& to);
  static double convertDegreesToRadians(double degrees) { return degrees * 0.017453292519943295; }
  static double convertRadiansToDegrees(double radians) { return radians * 57.29577951308232; }
  // a - tolerance < b < a + tolerance.
  static bool myIsWithInTolerance(double a, double b, double tolerance);

 private:
  double myX;
  double myY;
};

// Writes "(x,y)" in the stream's floating-point format.
std::ostream& operator<<(std::ostream& out, hCoordinate const& c);

#endif
