/*
 * Each projection setter stores its new value and notifies subscribers only when it differs from
 * the stored one; setting an equal value does nothing.
 */
#include "geometry/CoordinateProjection.h"

template <class T>
void CoordinateProjection::change(T& field, T value) {
  if (field == value) return;
  field = value;
  notify();
}

void CoordinateProjection::setPCSCode(int code) { change(myPCSCode, code); }
void CoordinateProjection::setUTMZone(int zone) { change(myUTMZone, zone); }
void CoordinateProjection::setNorthernHemisphere(bool northern) { change(myNorthernHemisphere, northern); }
void CoordinateProjection::setFeet(bool feet) { change(myFeet, feet); }
