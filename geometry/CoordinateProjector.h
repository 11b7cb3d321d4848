#ifndef GEOMETRY_COORDINATEPROJECTOR_H
#define GEOMETRY_COORDINATEPROJECTOR_H

#include "geometry/CoordinateDatum.h"
#include "geometry/CoordinateProjection.h"
#include "geometry/CoordinateProjectionSubscriber.h"
#include "utility/HeskDebug.h"
#include "utility/hString.h"

// Converts arrays of points in place between geographic coordinates
// (longitude and latitude in degrees) and real-world X/Y of a projected
// system (feet or metres), as the projection in force says: its own
// projection, or one set with setProjection. It subscribes to its datum and
// projections and rebuilds on every change. Failures go through
// Message::error; nothing throws. A CMP grid owns one.
//
//   CoordinateProjector* p = CoordinateProjector::newInstance();
//   p->getProjection().setPCSCode(26715);
//   bool ok = p->convertLatLongToRW(n, lon, lat, 0);   // lon, lat now X, Y
class CoordinateProjector : public CoordinateProjectionSubscriber {
 public:
  // Flag of convertLatLongToRW: transform without the central-meridian test.
  static constexpr int AllLongitudes = 1;
  // Description kinds; bits that combine, the parts following in this order.
  static constexpr int Terse = 1;
  static constexpr int Concise = 2;
  static constexpr int Verbose = 4;
  static constexpr int Wkt = 8;

  // A new projector over GDAL; the caller deletes it.
  static CoordinateProjector* newInstance();

  CoordinateProjector(CoordinateProjector const&) = delete;
  CoordinateProjector& operator=(CoordinateProjector const&) = delete;
  // Detaches from an outside projection still in force; ends the trace.
  ~CoordinateProjector() override;

  // The projection in force: the one set by setProjection, else the own one.
  CoordinateProjection& getProjection();
  CoordinateProjection const& getProjection() const;
  // The projector's own datum (it triggers rebuilds, but a rebuild reads the
  // datum of the projection in force).
  CoordinateDatum& getDatum() { return myDatum; }
  CoordinateDatum const& getDatum() const { return myDatum; }
  // Puts the projection in force (not owned; it must outlive its use here),
  // subscribes to it and rebuilds; null brings the own projection back. An
  // outside projection it replaces is detached from.
  void setProjection(CoordinateProjection* projection);

  // Rebuilds from the settings.
  void update() override = 0;
  // A transformation from latitude/longitude exists (no rebuild is made).
  virtual bool isValid() const = 0;
  // A text of the given kinds describing the projected system.
  virtual hString getDescription(int kinds) const = 0;
  // n longitudes in x and latitudes in y become real-world X and Y; false,
  // with the arrays untouched, when they could not all be converted.
  virtual bool convertLatLongToRW(int n, double* x, double* y, int flags) = 0;
  // The inverse: n real-world X and Y become longitudes and latitudes.
  virtual bool convertRWToLatLong(int n, double* x, double* y) = 0;

 protected:
  // Starts the trace of package "CoordinateProjector" and subscribes to the
  // own projection and datum.
  CoordinateProjector();

  HeskDebug myDebug;
  CoordinateDatum myDatum;
  CoordinateProjection myDefaultProjection;
  CoordinateProjection* myProjection;
};

#endif
