#ifndef GEOMETRY_COORDINATEPROJECTION_H
#define GEOMETRY_COORDINATEPROJECTION_H

#include "geometry/CoordinateDatum.h"

// The projection setting, with the datum it is built on: an EPSG projected
// system (which, when set, wins over the zone), or a UTM zone and hemisphere
// on the datum's geographic system; and whether real-world coordinates are
// in feet. Setters store any value unchecked and notify only on a change.
//
//   CoordinateProjection p;
//   p.setGeodeticDatum("NAD27");
//   p.setUTMZone(15);            // UTM 15N on NAD27, metres
class CoordinateProjection : public CoordinateDatum {
 public:
  CoordinateProjection() : myPCSCode(0), myUTMZone(0), myNorthernHemisphere(true), myFeet(false) {}
  ~CoordinateProjection() override = default;

  // EPSG projected-system code; 0 for none.
  int getPCSCode() const { return myPCSCode; }
  // UTM zone; 0 for none.
  int getUTMZone() const { return myUTMZone; }
  // Hemisphere of the zone; northern at first.
  bool isNorthernHemisphere() const { return myNorthernHemisphere; }
  // Real-world coordinates in feet (else metres).
  bool isFeet() const { return myFeet; }

  void setPCSCode(int code);
  void setUTMZone(int zone);
  void setNorthernHemisphere(bool northern);
  void setFeet(bool feet);

 private:
  // Stores value into field and notifies when they differ.
  template <class T>
  void change(T& field, T value);

  int myPCSCode;
  int myUTMZone;
  bool myNorthernHemisphere;
  bool myFeet;
};

#endif
