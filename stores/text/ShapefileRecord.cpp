/*
 * Wraps one shapelib record object, freeing it on each new read and at destruction, and turns away
 * null and vertex-less records. The coordinate getters go through valueAt, which answers 0 for a
 * missing array or an index outside the record, so callers may ask past the end.
 */
#include "stores/text/ShapefileRecord.h"

#include "utility/Message.h"

namespace {

double valueAt(double const* values, int n, int j) {
  return values != nullptr && j >= 0 && j < n ? values[j] : 0.0;
}

}  // namespace

ShapefileRecord::ShapefileRecord() : myObject(nullptr) {}

ShapefileRecord::~ShapefileRecord() { myRelease(); }

void ShapefileRecord::myRelease() {
  if (myObject != nullptr) SHPDestroyObject(myObject);
  myObject = nullptr;
}

bool ShapefileRecord::read(SHPHandle handle, int record, hFilename const& file) {
  // The previous object is freed first, so a failed read leaves nothing held and the getters
  // answer zeros.
  myRelease();
  myObject = SHPReadObject(handle, record);
  if (myObject == nullptr) {
    Message::error("Shapefile", 0, "Record %d of shapefile %s cannot be read; it is taken as a null shape.", record,
                   file.getFilename().c_str());
    return false;
  }
  if (myObject->nSHPType == SHPT_NULL) {
    myRelease();
    return false;
  }
  if (myObject->nVertices <= 0 || myObject->padfX == nullptr || myObject->padfY == nullptr) {
    myRelease();
    Message::error("Shapefile", 0, "Record %d of shapefile %s holds no vertex; it is taken as a null shape.", record,
                   file.getFilename().c_str());
    return false;
  }
  return true;
}

int ShapefileRecord::getNVertices() const { return myObject == nullptr ? 0 : myObject->nVertices; }

double ShapefileRecord::getX(int j) const {
  return myObject == nullptr ? 0.0 : valueAt(myObject->padfX, myObject->nVertices, j);
}

double ShapefileRecord::getY(int j) const {
  return myObject == nullptr ? 0.0 : valueAt(myObject->padfY, myObject->nVertices, j);
}

double ShapefileRecord::getZ(int j) const {
  return myObject == nullptr ? 0.0 : valueAt(myObject->padfZ, myObject->nVertices, j);
}

double ShapefileRecord::getM(int j) const {
  return myObject == nullptr ? 0.0 : valueAt(myObject->padfM, myObject->nVertices, j);
}

void ShapefileRecord::appendVertices(int start, int count, std::vector<double>& x, std::vector<double>& y) const {
  int const n = getNVertices();
  // Ranges inside the record are copied directly; any other range goes through getX/getY, so with
  // n=4, start 2 and count 3 it appends vertices 2 and 3 and then a zero, and a count of 0 or less
  // appends nothing.
  if (start >= 0 && count > 0 && start + count <= n) {
    // The common case, copied in one go.
    x.insert(x.end(), myObject->padfX + start, myObject->padfX + start + count);
    y.insert(y.end(), myObject->padfY + start, myObject->padfY + start + count);
    return;
  }
  for (int j = start; j < start + count; ++j) {
    x.push_back(getX(j));
    y.push_back(getY(j));
  }
}
