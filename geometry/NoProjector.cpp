/*
 * Implements the projector that has no projection library. The description is a fixed text and
 * conversions fail, reporting through Message::error only on a projector's first failed
 * conversion.
 */
#include "geometry/NoProjector.h"

#include "utility/Message.h"

hString NoProjector::getDescription(int) const { return "Projection technology not available on this platform."; }

bool NoProjector::convertLatLongToRW(int, double*, double*, int) { return myUnavailable(); }

bool NoProjector::convertRWToLatLong(int, double*, double*) { return myUnavailable(); }

bool NoProjector::myUnavailable() {
  if (!myErrorIssued) {
    Message::error("CoordinateProjector", 0, "Operation unavailable--the lat/long map projection toolkit is not available.");
    myErrorIssued = true;
  }
  return false;
}
