#ifndef GEOMETRY_NOPROJECTOR_H
#define GEOMETRY_NOPROJECTOR_H

#include "geometry/CoordinateProjector.h"

// The projector of a platform without the projection library: it converts
// nothing, is never valid, and reports that once, on its first conversion.
class NoProjector : public CoordinateProjector {
 public:
  NoProjector() : myErrorIssued(false) {}
  ~NoProjector() override = default;

  // Nothing to rebuild.
  void update() override {}
  // Always false.
  bool isValid() const override { return false; }
  // "Projection technology not available on this platform." for any kinds.
  hString getDescription(int kinds) const override;
  // Both leave the arrays untouched and answer false; the first call reports.
  bool convertLatLongToRW(int n, double* x, double* y, int flags) override;
  bool convertRWToLatLong(int n, double* x, double* y) override;

 private:
  // Reports the unavailable toolkit on the first call only.
  bool myUnavailable();

  bool myErrorIssued;
};

#endif
