#ifndef STORES_TEXT_SHAPEFILE_H
#define STORES_TEXT_SHAPEFILE_H

// One ESRI shapefile (the .shp geometry with its .shx index, the .dbf table
// and, for reading, the .prj coordinate-system text), handed to the
// shapefile disk store one instance range at a time. An instance is one
// logical shape: a point, a polyline (its parts joined), or one ring of a
// polygon record, rings found by comparing vertices. Every file access goes
// through shapelib; this class numbers the logical shapes, buffers one
// instance range, maps the DBF field types onto DataType and keeps the .prj
// text. ShapefileReader opens a file, ShapefileWriter creates one.
//
// Records shapelib cannot read, or that hold no vertex, are reported with
// their record number and taken as null shapes. One thread at a time.

#include <shapefil.h>

#include <string>
#include <utility>
#include <vector>

#include "utility/DataType.h"
#include "utility/HeskDebug.h"
#include "utility/hFilename.h"
#include "utility/hLCString.h"
#include "utility/hString.h"
#include "utility/hUCString.h"

class Shapefile {
 public:
  // Keeps the name (without extension); nothing is opened; tracing starts
  // from the "Shapefile" package's properties.
  explicit Shapefile(hFilename const& name);
  // Empties the buffers and closes the files held (completing a created one).
  virtual ~Shapefile();

  Shapefile(Shapefile const&) = delete;
  Shapefile& operator=(Shapefile const&) = delete;

  // Appends a shape of n vertices (x, y; no z) to a created file.
  virtual void addShape(int n, double* x, double* y) = 0;
  // Appends a shape of one vertex (x, y, z) to a created file.
  virtual void addShape(double x, double y, double z) = 0;

  // True when the .shp/.shx pair is open.
  bool isOpen() const;
  // The name given at construction.
  hFilename getFilename() const;
  // The number of logical shapes (instances).
  int getNumberOfShapes() const;
  // The .prj text, or null when there is none.
  char const* getCoordinateSystem() const;
  // Store class and subclass of the shape type; blank for a null type, and
  // blank after the error "Shape Type %d is not yet supported" for a type
  // this class does not present.
  std::pair<hLCString, hLCString> getShapeType() const;
  // The shapefile's shape type code (SHPT_POINT, ...).
  int getShapeTypeCode() const;

  // Buffers instances first to last (1-based, inclusive); nothing when the
  // file is not open, the range is already buffered or lies outside the
  // logical shapes read from the file. True when the buffers hold the range.
  bool read(unsigned int first, unsigned int last);
  // The buffered coordinates, all vertices of the buffered instances in
  // order; z only for point files (0 for Point, the measure for PointM).
  double const* getX() const;
  double const* getY() const;
  double const* getZ() const;
  // Vertices per buffered instance (polyline and polygon files), else null.
  int const* getLengths() const;
  // Number of buffered values of getX() and getY(), and of getZ().
  std::size_t getNumberOfValues() const;
  std::size_t getNumberOfZValues() const;

  // The values of a DBF field for the buffered instances, read from the
  // table at each call; zeros or empty texts for a name the table lacks;
  // null without a table. Valid until the next call of the same getter.
  int const* getIntegers(hUCString const& field);
  double const* getDoubles(hUCString const& field);
  hString const* getStrings(hUCString const& field);

  // Appends the DBF field names and their data types, in field order.
  void getAttributeNamesAndFormats(std::vector<hString>& names, std::vector<DataType>& types) const;
  // The data type of a DBF field type as shapelib classifies it: strings
  // and logical fields hSTRING, integers and dates hINT32, doubles hFLOAT64,
  // anything else hNOTYPE.
  static DataType dataTypeOf(DBFFieldType type);

 protected:
  // The file name with that extension, as shapelib is given it: an explicit
  // extension keeps a dot inside the root from being taken for one.
  std::string myPathWithExtension(char const* extension) const;

  SHPHandle myShpHandle;
  DBFHandle myDbfHandle;
  int myShapeType;
  int myNumberOfShapes;
  std::vector<int> myShapeIndices;
  std::vector<int> myShapeVertexCounts;
  std::vector<int> myShapeStartVertices;
  std::vector<char> myCoordinateSystem;  // the .prj text, NUL-ended; empty: none
  HeskDebug myDebug;

 private:
  // Fills the buffers of instances first - 1 to last - 1 (0-based).
  void myBufferPolygons(unsigned int first, unsigned int last);
  void myBufferPolylines(unsigned int first, unsigned int last);
  void myBufferPoints(unsigned int first, unsigned int last);
  // The field index of the name, -1 when the table lacks it.
  int myFieldIndex(hUCString const& field) const;

  hFilename myFilename;
  unsigned int myBufferFirst;
  unsigned int myBufferLast;
  std::vector<int> myBufferRecords;
  std::vector<int> myLengths;
  std::vector<hString> myStringValues;
  std::vector<int> myIntegerValues;
  std::vector<double> myDoubleValues;
  std::vector<double> myX;
  std::vector<double> myY;
  std::vector<double> myZ;
};

#endif
