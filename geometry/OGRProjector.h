#ifndef GEOMETRY_OGRPROJECTOR_H
#define GEOMETRY_OGRPROJECTOR_H

#include <vector>

#include "geometry/CoordinateProjector.h"
#include "utility/hString.h"

class OGRSpatialReference;
struct PJconsts;
struct pj_ctx;

// The coordinate projector over GDAL's spatial references and PROJ's
// transformations. Each rebuild makes the projected system from the
// projection in force (an EPSG code, or a UTM zone on the datum's EPSG
// geographic system) and its geographic system G with GDAL, and the two
// transformations between them with PROJ, from GDAL's definitions of both
// systems, in longitude/easting-first order; conversions call PROJ on the
// whole arrays. A point converts when it and its result are finite. The
// projector has a PROJ context of its own, so one projector serves one
// thread at a time. Building it points GDAL's option "GEOTIFF_CSV" at
// SupportFiles/Grid of the release (process-wide).
class OGRProjector : public CoordinateProjector {
 public:
  OGRProjector();
  // Frees the GDAL and PROJ objects.
  ~OGRProjector() override;

  // Rebuilds the projected system and, unless the settings lack a system,
  // both transformations; failures are reported, never raised.
  void update() override;
  // The transformation from latitude/longitude exists.
  bool isValid() const override;
  // Terse works from the settings alone; Concise, Verbose and Wkt from the
  // system of the last rebuild (nothing before the first).
  hString getDescription(int kinds) const override;
  // Without AllLongitudes in flags, converts only when some longitude lies
  // within 18 degrees of the central meridian. True when every point was
  // converted; otherwise the arrays are left as they were.
  bool convertLatLongToRW(int n, double* x, double* y, int flags) override;
  // True when every point was converted; otherwise the arrays are left as they were.
  bool convertRWToLatLong(int n, double* x, double* y) override;

  // Appends "EPSG:<code> <name> (<datum>)" for each line of the release's
  // SupportFiles/Grid/gcs.csv, in file order; the file layer's fatal report
  // when it cannot be read.
  static void getGeodeticDatumDescriptions(std::vector<hString>& descriptions);

 private:
  // The rebuild behind update().
  void myCreateCoordinateTransformations();
  // Transforms the points in place and puts them back as they were unless
  // every point succeeded; the per-point flags stay in mySuccess.
  bool myTransform(PJconsts* transformation, int n, double* x, double* y);
  // The per-point flags of a failed conversion, 100 a numbered line.
  void myTraceFailure(int n);

  OGRSpatialReference* myProjectedSRS;
  pj_ctx* myContext;
  PJconsts* myLatLongToRW;
  PJconsts* myRWToLatLong;
  // The points as given, reused between conversions.
  std::vector<double> myX;
  std::vector<double> myY;
  std::vector<int> mySuccess;
};

#endif
