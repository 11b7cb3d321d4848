/*
 * Wraps a shapelib SHP handle and DBF handle for one file and serves its shapes in ranges.
 * read(first, last) takes 1-based logical shape numbers, maps them through myShapeIndices to
 * record numbers, and buffers the vertices into flat X and Y arrays. It also buffers Z values for
 * points, the vertex count of each polygon or polyline shape, and the record number of each
 * buffered shape. The DBF getters then return one value per buffered shape, read from those
 * records, so they follow the last successful read. A polygon record can give several logical
 * shapes, each a slice of its vertices set by myShapeStartVertices and myShapeVertexCounts. The
 * returned pointers point into member vectors, which the next call that refills them clears.
 */
#include "stores/text/Shapefile.h"

#include "stores/text/ShapefileRecord.h"
#include "utility/Message.h"
#include "utility/NoValue.h"

Shapefile::Shapefile(hFilename const& name)
    : myShpHandle(nullptr),
      myDbfHandle(nullptr),
      myShapeType(0),
      myNumberOfShapes(0),
      myFilename(name) {
  // Both bounds start as no-value, so the first read never looks like a repeat of the buffered
  // range.
  hUtl::setNoValue(myBufferFirst);
  hUtl::setNoValue(myBufferLast);
  myDebug.initialize("Shapefile", "", true);
}

Shapefile::~Shapefile() {
  myBufferRecords.clear();
  myLengths.clear();
  myX.clear();
  myY.clear();
  myZ.clear();
  // Only handles that were set are closed, so a Shapefile that never opened destroys without a
  // shapelib call.
  if (myShpHandle != nullptr) SHPClose(myShpHandle);
  if (myDbfHandle != nullptr) DBFClose(myDbfHandle);
  myDebug.terminate();
}

bool Shapefile::isOpen() const { return myShpHandle != nullptr; }

hFilename Shapefile::getFilename() const { return myFilename; }

int Shapefile::getNumberOfShapes() const { return myNumberOfShapes; }

char const* Shapefile::getCoordinateSystem() const {
  // An empty coordinate system string is reported as null rather than as an empty text.
  return myCoordinateSystem.empty() ? nullptr : myCoordinateSystem.data();
}

int Shapefile::getShapeTypeCode() const { return myShapeType; }

// Maps the shape type code to a pair of class and subclass. Z and M points both become
// mapdata/normal. SHPT_NULL gives an empty pair quietly, while any other code logs an error and
// also gives an empty pair.
std::pair<hLCString, hLCString> Shapefile::getShapeType() const {
  switch (myShapeType) {
    case SHPT_NULL:
      return {hLCString(), hLCString()};
    case SHPT_POINT:
      return {hLCString("shapes"), hLCString("points")};
    case SHPT_ARC:
      return {hLCString("shapes"), hLCString("polylines")};
    case SHPT_POLYGON:
      return {hLCString("shapes"), hLCString("polygons")};
    case SHPT_POINTZ:
    case SHPT_POINTM:
      return {hLCString("mapdata"), hLCString("normal")};
    default:
      Message::error("Shapefile", 0, "Shape Type %d is not yet supported", myShapeType);
      return {hLCString(), hLCString()};
  }
}

// Builds this file's path with the extension replaced, returned as a std::string.
std::string Shapefile::myPathWithExtension(char const* extension) const {
  hFilename path(myFilename);
  path.setExtension(extension);
  return std::string(path.getFilename().c_str());
}

// --- reading ---------------------------------------------------------------------

bool Shapefile::read(unsigned int first, unsigned int last) {
  // A closed file refuses every read. Asking again for the buffered range answers true without
  // touching the buffers.
  if (myShpHandle == nullptr) return false;
  if (first == myBufferFirst && last == myBufferLast) return true;
  // The logical shapes are those numbered when the file was opened (a
  // created file has none to read).
  if (first < 1 || first > last || last > myShapeIndices.size()) return false;
  // The bounds are stored before buffering, so a later identical request returns at once.
  myBufferFirst = first;
  myBufferLast = last;
  myBufferRecords.clear();
  myLengths.clear();
  myX.clear();
  myY.clear();
  myZ.clear();
  // The helpers take 0-based indices into the shape vectors. Every type other than polygon and arc
  // is buffered as points.
  if (myShapeType == SHPT_POLYGON)
    myBufferPolygons(first - 1, last - 1);
  else if (myShapeType == SHPT_ARC)
    myBufferPolylines(first - 1, last - 1);
  else
    myBufferPoints(first - 1, last - 1);
  return true;
}

void Shapefile::myBufferPolygons(unsigned int first, unsigned int last) {
  ShapefileRecord record;
  // held is the record now loaded. Consecutive shapes from the same record reuse it instead of
  // reading it again; a record that comes back after another one is read again.
  int held = -1;
  for (unsigned int i = first; i <= last; ++i) {
    int const r = myShapeIndices[i];
    if (r != held) {
      record.read(myShpHandle, r, myFilename);
      held = r;
    }
    int const start = myShapeStartVertices[i];
    int const count = myShapeVertexCounts[i];
    // Each logical shape appends only its own slice of the record's vertices, and that slice's
    // count becomes its length.
    record.appendVertices(start, count, myX, myY);
    myLengths.push_back(count);
    myBufferRecords.push_back(r);
  }
  // The debug check compares the sum of the lengths with the number of buffered vertices.
  if (myDebug.isEnabled()) {
    long long sum = 0;
    for (int n : myLengths) sum += n;
    if (sum != static_cast<long long>(myX.size()))
      myDebug.printf("***ERROR*** Accumulated lengths do not match data size.");
  }
}

// Each polyline record is one shape, and all of its vertices are buffered.
void Shapefile::myBufferPolylines(unsigned int first, unsigned int last) {
  ShapefileRecord record;
  for (unsigned int i = first; i <= last; ++i) {
    int const r = myShapeIndices[i];
    record.read(myShpHandle, r, myFilename);
    int const count = record.getNVertices();
    record.appendVertices(0, count, myX, myY);
    myLengths.push_back(count);
    myBufferRecords.push_back(r);
  }
}

// Each point shape adds one vertex and no length, so getLengths answers null after a point read. Z
// is 0 for plain points, the Z value for POINTZ and the M value for POINTM; other point-like types
// add no Z.
void Shapefile::myBufferPoints(unsigned int first, unsigned int last) {
  ShapefileRecord record;
  for (unsigned int i = first; i <= last; ++i) {
    int const r = myShapeIndices[i];
    record.read(myShpHandle, r, myFilename);
    record.appendVertices(0, 1, myX, myY);
    if (myShapeType == SHPT_POINT)
      myZ.push_back(0.0);
    else if (myShapeType == SHPT_POINTZ)
      myZ.push_back(record.getZ(0));
    else if (myShapeType == SHPT_POINTM)
      myZ.push_back(record.getM(0));
    myBufferRecords.push_back(r);
  }
}

double const* Shapefile::getX() const { return myX.data(); }

double const* Shapefile::getY() const { return myY.data(); }

double const* Shapefile::getZ() const { return myZ.data(); }

// With no lengths buffered, null is returned rather than the data pointer of an empty vector.
int const* Shapefile::getLengths() const { return myLengths.empty() ? nullptr : myLengths.data(); }

// Counts buffered vertices, which is the same as the number of Y values.
std::size_t Shapefile::getNumberOfValues() const { return myX.size(); }

std::size_t Shapefile::getNumberOfZValues() const { return myZ.size(); }

// --- the DBF table ---------------------------------------------------------------

int Shapefile::myFieldIndex(hUCString const& field) const { return DBFGetFieldIndex(myDbfHandle, field.c_str()); }

int const* Shapefile::getIntegers(hUCString const& field) {
  if (myDbfHandle == nullptr) return nullptr;
  myIntegerValues.clear();
  int const index = myFieldIndex(field);
  // One integer per buffered shape. A field the table lacks gives 0 for every shape, and without a
  // prior read the array is empty.
  for (int r : myBufferRecords) myIntegerValues.push_back(index < 0 ? 0 : DBFReadIntegerAttribute(myDbfHandle, r, index));
  return myIntegerValues.data();
}

double const* Shapefile::getDoubles(hUCString const& field) {
  if (myDbfHandle == nullptr) return nullptr;
  myDoubleValues.clear();
  int const index = myFieldIndex(field);
  // Follows getIntegers: one value per buffered record, and 0.0 when the field is missing.
  for (int r : myBufferRecords)
    myDoubleValues.push_back(index < 0 ? 0.0 : DBFReadDoubleAttribute(myDbfHandle, r, index));
  return myDoubleValues.data();
}

hString const* Shapefile::getStrings(hUCString const& field) {
  if (myDbfHandle == nullptr) return nullptr;
  myStringValues.clear();
  int const index = myFieldIndex(field);
  for (int r : myBufferRecords) {
    // shapelib answers null for a record or field the table does not hold.
    char const* text = index < 0 ? nullptr : DBFReadStringAttribute(myDbfHandle, r, index);
    // A missing field or a null from shapelib becomes an empty string, so the array always has one
    // entry per buffered shape.
    myStringValues.push_back(text == nullptr ? hString() : hString(text));
  }
  return myStringValues.data();
}

// Maps DBF field types to attribute types. Logical fields are read as strings and dates as 32-bit
// integers; any other type gives hNOTYPE.
DataType Shapefile::dataTypeOf(DBFFieldType type) {
  switch (type) {
    case FTString:
    case FTLogical:
      return hSTRING;
    case FTInteger:
    case FTDate:
      return hINT32;
    case FTDouble:
      return hFLOAT64;
    default:
      return hNOTYPE;
  }
}

void Shapefile::getAttributeNamesAndFormats(std::vector<hString>& names, std::vector<DataType>& types) const {
  // Appends one name and one type per DBF field without clearing the vectors first. Nothing is
  // added when no table is open.
  if (myDbfHandle == nullptr) return;
  int const n = DBFGetFieldCount(myDbfHandle);
  for (int i = 0; i < n; ++i) {
    // The buffer holds the longest field name shapelib returns plus a terminator, and starts
    // zeroed.
    char name[XBASE_FLDNAME_LEN_READ + 1] = {0};
    DBFFieldType const type = DBFGetFieldInfo(myDbfHandle, i, name, nullptr, nullptr);
    names.push_back(hString(name));
    types.push_back(dataTypeOf(type));
  }
}
