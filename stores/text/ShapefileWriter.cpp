/*
 * Creates a new .shp/.shx of the type picked from the subclass and appends each shape through
 * shapelib as a simple object. Shapes go out only while the handle is open, and myNumberOfShapes
 * counts successful writes.
 */
#include "stores/text/ShapefileWriter.h"

#include "utility/Message.h"

ShapefileWriter::ShapefileWriter(hFilename const& name, hLCString const& subClass) : Shapefile(name) {
  if (subClass == "polygons")
    myShapeType = SHPT_POLYGON;
  else if (subClass == "polylines")
    myShapeType = SHPT_ARC;
  else
    myShapeType = SHPT_POINTZ;
  myShpHandle = SHPCreate(myPathWithExtension("shp").c_str(), myShapeType);
  if (myShpHandle == nullptr)
    Message::error("ShapefileWriter", 0, "Could not create new shapefile %s", name.getFilename().c_str());
}

void ShapefileWriter::addShape(int n, double* x, double* y) { myWrite(n < 0 ? 0 : n, x, y, nullptr); }

void ShapefileWriter::addShape(double x, double y, double z) { myWrite(1, &x, &y, &z); }

void ShapefileWriter::myWrite(int n, double const* x, double const* y, double const* z) {
  if (myShpHandle == nullptr) return;
  SHPObject* object = SHPCreateSimpleObject(myShapeType, n, x, y, z);
  if (object == nullptr) return;
  // Record -1 appends. The object is freed either way, and a failure is reported with the 1-based
  // number the shape would have had.
  int const written = SHPWriteObject(myShpHandle, -1, object);
  SHPDestroyObject(object);
  if (written < 0) {
    Message::error("ShapefileWriter", 0, "Could not write shape %d to shapefile %s", myNumberOfShapes + 1,
                   getFilename().getFilename().c_str());
    return;
  }
  ++myNumberOfShapes;
}
