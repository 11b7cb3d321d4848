#ifndef STORES_TEXT_SHAPEFILEREADER_H
#define STORES_TEXT_SHAPEFILEREADER_H

// An existing shapefile opened read-only: the .shp/.shx pair (which must
// open), the .dbf table and the .prj text when they are present. At
// construction every record is read once to number the logical shapes:
// null records are skipped, polygon records are cut into rings by their
// vertices (a ring ends where a vertex comes back to the ring's first one
// after at least two others, or at the record's last vertex; lone trailing
// vertices are dropped).

#include "stores/text/Shapefile.h"

class ShapefileReader : public Shapefile {
 public:
  // Opens the shapefile of that name (given without extension); a failure
  // is reported and leaves the reader unopened, with no table and no text.
  explicit ShapefileReader(hFilename const& name);
  ~ShapefileReader() override;

  // Refused with an error: the file is read-only.
  void addShape(int n, double* x, double* y) override;
  void addShape(double x, double y, double z) override;

 private:
  // Numbers the logical shapes of the records.
  void myAdjustNumberOfShapes();
  void myAdjustPolygonShapes();
  // Reads the .prj file beside the shapefile when there is one.
  void myReadCoordinateSystem();
};

#endif
