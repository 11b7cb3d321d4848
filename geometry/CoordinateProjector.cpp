#include "geometry/CoordinateProjector.h"

#include "geometry/OGRProjector.h"

CoordinateProjector* CoordinateProjector::newInstance() { return new OGRProjector(); }

CoordinateProjector::CoordinateProjector() : myProjection(nullptr) {
  myDebug.initialize("CoordinateProjector", "", true);
  myDefaultProjection.attach(this);
  myDatum.attach(this);
}

CoordinateProjector::~CoordinateProjector() {
  // An outside projection may live on and change: it must not call back
  // into a destroyed projector.
  if (myProjection != nullptr && myProjection != &myDefaultProjection) myProjection->detach(this);
  myDebug.terminate();
}

CoordinateProjection& CoordinateProjector::getProjection() {
  return myProjection != nullptr ? *myProjection : myDefaultProjection;
}

CoordinateProjection const& CoordinateProjector::getProjection() const {
  return myProjection != nullptr ? *myProjection : myDefaultProjection;
}

void CoordinateProjector::setProjection(CoordinateProjection* projection) {
  // The own projection stays subscribed for the projector's whole life.
  if (myProjection != nullptr && myProjection != projection && myProjection != &myDefaultProjection)
    myProjection->detach(this);
  myProjection = projection;
  if (projection != nullptr) projection->attach(this);
  update();
}
