#ifndef STORES_TEXT_SHAPEFILERECORD_H
#define STORES_TEXT_SHAPEFILERECORD_H

// One shapefile record as shapelib reads it (SHPReadObject), held until the
// next read or the end of the holder (SHPDestroyObject). A record shapelib
// cannot read, or a non-null one without a vertex, is reported with its
// record number and held as a null shape; the vertex accessors then answer
// zeros, so the callers' buffers keep the counts they were promised.

#include <shapefil.h>

#include <vector>

#include "utility/hFilename.h"

class ShapefileRecord {
 public:
  ShapefileRecord();
  ~ShapefileRecord();

  ShapefileRecord(ShapefileRecord const&) = delete;
  ShapefileRecord& operator=(ShapefileRecord const&) = delete;

  // Reads record (0-based) of the file; true when it is a shape with at
  // least one vertex. A null shape gives false quietly, an unreadable or
  // empty record false after an error naming the record and the file.
  bool read(SHPHandle handle, int record, hFilename const& file);

  // The vertex count of the record held (0 for a null shape).
  int getNVertices() const;
  // Vertex j's coordinates; 0 for a vertex the record does not hold.
  double getX(int j) const;
  double getY(int j) const;
  double getZ(int j) const;
  double getM(int j) const;
  // Appends x and y of count vertices from start on (zeros past the record's end).
  void appendVertices(int start, int count, std::vector<double>& x, std::vector<double>& y) const;

 private:
  void myRelease();

  SHPObject* myObject;
};

#endif
