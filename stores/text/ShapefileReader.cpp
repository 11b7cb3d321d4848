/*
 * Opens an existing shapefile read-only and, during construction, reads every record once to
 * number the logical shapes the base class serves. shapelib's record count seeds the numbering
 * step, which replaces it with the count of logical shapes: one per readable non-null record, or
 * one per ring for polygon records. The .prj text is loaded afterwards.
 */
#include "stores/text/ShapefileReader.h"

#include <cmath>

#include "baselib/base/FS.h"
#include "baselib/base/iFile.h"
#include "stores/text/ShapefileRecord.h"
#include "utility/Message.h"

namespace {

// Two vertices are one point when both coordinates differ by less than this.
double const TOLERANCE = 1e-08;

bool samePoint(ShapefileRecord const& record, int a, int b) {
  return std::fabs(record.getX(a) - record.getX(b)) < TOLERANCE &&
         std::fabs(record.getY(a) - record.getY(b)) < TOLERANCE;
}

}  // namespace

ShapefileReader::ShapefileReader(hFilename const& name) : Shapefile(name) {
  myShpHandle = SHPOpen(myPathWithExtension("shp").c_str(), "rb");
  if (myShpHandle == nullptr) {
    Message::error("ShapefileReader", 0,
                   "Could not open shapefile %s.\nCheck the spelling, the permissions, and that both data (.shp) and "
                   "index (.shx) files are present.",
                   name.getFilename().c_str());
    // Returning here skips the .dbf, the numbering and the .prj, so the reader holds no table and
    // no text.
    return;
  }
  myDbfHandle = DBFOpen(myPathWithExtension("dbf").c_str(), "rb");
  double minimum[4];
  double maximum[4];
  // The record count lands in myNumberOfShapes, which the numbering step reads as its loop bound;
  // the bounds are not kept.
  SHPGetInfo(myShpHandle, &myNumberOfShapes, &myShapeType, minimum, maximum);
  myAdjustNumberOfShapes();
  myReadCoordinateSystem();
}

ShapefileReader::~ShapefileReader() { myCoordinateSystem.clear(); }

void ShapefileReader::addShape(int, double*, double*) {
  Message::error("ShapefileReader", 0, "Cannot add shapes to a file opened for read-only.");
}

void ShapefileReader::addShape(double, double, double) {
  Message::error("ShapefileReader", 0, "Cannot add shapes to a file opened for read-only.");
}

void ShapefileReader::myAdjustNumberOfShapes() {
  if (myShapeType == SHPT_POLYGON) {
    myAdjustPolygonShapes();
    return;
  }
  // Null or unreadable records are dropped, so myShapeIndices maps each logical shape to its
  // record: null, P, null, P gives 1 and 3.
  int const records = myNumberOfShapes;
  myNumberOfShapes = 0;
  ShapefileRecord record;
  for (int r = 0; r < records; ++r) {
    if (!record.read(myShpHandle, r, getFilename())) continue;
    myShapeIndices.push_back(r);
    ++myNumberOfShapes;
  }
}

void ShapefileReader::myAdjustPolygonShapes() {
  bool const tracing = myDebug.isEnabled();
  if (tracing) myDebug.entry("Adjust number of polygon shapes");
  int const records = myNumberOfShapes;
  myNumberOfShapes = 0;
  ShapefileRecord record;
  for (int r = 0; r < records; ++r) {
    if (!record.read(myShpHandle, r, getFilename())) continue;
    int const n = record.getNVertices();
    if (tracing) {
      myDebug.entry("ESRI shape index %d", r);
      myDebug.printf("nvertices=%d", n);
    }
    int start = 0;
    int count = 0;
    // distinct is one more than the ring's non-repeated vertices so far, so distinct > 2 means the
    // ring has two of them.
    int distinct = 1;
    for (int j = 0; j < n; ++j) {
      if (tracing) myDebug.printf("%g, %g", record.getX(j), record.getY(j));
      // The ring's first vertex is never compared with the one before it, which closed the
      // previous ring.
      if (j != start && samePoint(record, j, j - 1)) {
        ++count;
        if (tracing) myDebug.printf("***WARNING*** Duplicate point");
      } else {
        ++distinct;
        ++count;
      }
      bool end = false;
      // A ring ends at the record's last vertex or on a vertex back at its start. In A B C A E,
      // the A at j=3 ends a ring of 4; E then stays at distinct 2 and is dropped.
      if (j == n - 1 && distinct > 2) {
        end = true;
        if (tracing) myDebug.printf("***INFO*** End of ESRI shape");
      } else if (j != start && distinct > 2 && samePoint(record, j, start)) {
        end = true;
        if (tracing) myDebug.printf("***INFO*** End of sub-shape");
      }
      if (end) {
        myShapeIndices.push_back(r);
        myShapeVertexCounts.push_back(count);
        myShapeStartVertices.push_back(start);
        ++myNumberOfShapes;
        start = j + 1;
        count = 0;
        distinct = 1;
      }
    }
    if (tracing) myDebug.exit();
  }
  if (tracing) myDebug.exit();
}

void ShapefileReader::myReadCoordinateSystem() {
  hFilename prj(getFilename());
  prj.setExtension("prj");
  if (!FS::exists(prj)) return;
  FS::iFile file = FS::open(prj, Fs::FS_C, Fs::FS_STATUS, 0);
  if (!file.isGood()) return;
  file.setNoByteSwapping();
  long long const size = file.getNRecords();
  // An empty .prj still yields an 8-byte zero buffer, so the stored text is empty but present.
  if (size >= 0) {
    std::vector<char> text(static_cast<std::size_t>(size) + 8, '\0');
    long long const got = size > 0 ? file.read(1, text.data(), size, Fs::FS_SYNC) : 0;
    // The text ends after the last byte read.
    long long const kept = file.isGood() && got > 0 ? (got < size ? got : size) : 0;
    text[static_cast<std::size_t>(kept)] = '\0';
    myCoordinateSystem.swap(text);
  }
  file.close();
}
