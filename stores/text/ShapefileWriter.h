#ifndef STORES_TEXT_SHAPEFILEWRITER_H
#define STORES_TEXT_SHAPEFILEWRITER_H

// A new shapefile (.shp and .shx only: no table and no .prj are written)
// to which shapes are appended in order. The subclass chooses the shape
// type: "polygons" Polygon, "polylines" PolyLine, anything else PointZ. A
// polygon goes out as one part with its vertices as given. The files are
// complete once the writer is destroyed.

#include "stores/text/Shapefile.h"

class ShapefileWriter : public Shapefile {
 public:
  // Creates the shapefile of that name (given without extension); a failure
  // is reported and leaves the writer unopened.
  ShapefileWriter(hFilename const& name, hLCString const& subClass);

  // Appends a shape of n vertices without z (nothing when not open).
  void addShape(int n, double* x, double* y) override;
  // Appends a shape of the one vertex (x, y, z) (nothing when not open).
  void addShape(double x, double y, double z) override;

 private:
  void myWrite(int n, double const* x, double const* y, double const* z);
};

#endif
