/*
 * Presents one shapefile as a store by driving a Shapefile object: open builds a ShapefileReader,
 * turns its .prj text into properties and lays out the attributes as coordinates followed by DBF
 * fields, while create builds a ShapefileWriter with the coordinate layout only. Reads check the
 * instance range, let the reader buffer that range, and then copy coordinates (with per-instance
 * lengths) or field values (one per instance). Writes keep whole copies inside myAttributes and
 * set myHasBufferedWrites. close then turns them into shapes, from X/Y for class "shapes" or
 * XVAL/YVAL/ATVAL for "mapdata", before it releases the shapefile.
 */
#include "stores/text/ShapefileDiskStore.h"

#include <cstring>

#include "geometry/CMPBasicGrid.h"
#include "model/AttributeHelper.h"
#include "model/AttributeMatch.h"
#include "model/Property.h"
#include "naming/StoreDescription.h"
#include "stores/text/ShapefileReader.h"
#include "stores/text/ShapefileWriter.h"
#include "utility/Message.h"

namespace {

char const* const notOpen = "Shapefile Disk File has not been opened yet!";
char const* const COORDINATE_SYSTEM = "COORDINATE_SYSTEM";
char const* const COORDINATE_DOMAIN = "COORDINATE_DOMAIN";

// Decides which attribute types writable accepts; strings and any other type stop the write.
bool isNumeric(DataType type) {
  return type == hINT16 || type == hINT32 || type == hINT64 || type == hFLOAT32 || type == hFLOAT64;
}

// Coordinate attributes have a blank second field and a 0.0 to 0.0 range.
Attribute coordinate(char const* name, DataType type, int length) { return Attribute(name, "", type, length, 0.0, 0.0); }

}  // namespace

ShapefileDiskStore::ShapefileDiskStore(hHandle<Project> project)
    : DiskStore(project),
      myNInstances(0),
      myIsOpen(false),
      myHasBufferedWrites(false),
      myIsCreated(false) {}

ShapefileDiskStore::~ShapefileDiskStore() = default;

// --- properties ------------------------------------------------------------------

void ShapefileDiskStore::addProperty(Property const&) {}

// The store's own list answers first, so COORDINATE_SYSTEM and COORDINATE_DOMAIN hide any base
// property of the same name.
PropertyI::iterator ShapefileDiskStore::findProperty(Property const& property) {
  if (myPropertyList.hasProperty(property)) return myPropertyList.findProperty(property);
  return DiskStore::findProperty(property);
}

PropertyI::const_iterator ShapefileDiskStore::findProperty(Property const& property) const {
  if (myPropertyList.hasProperty(property)) return myPropertyList.findProperty(property);
  return DiskStore::findProperty(property);
}

PropertyI::iterator ShapefileDiskStore::findProperty(hUCString const& name) {
  if (myPropertyList.hasProperty(name)) return myPropertyList.findProperty(name);
  return DiskStore::findProperty(name);
}

PropertyI::const_iterator ShapefileDiskStore::findProperty(hUCString const& name) const {
  if (myPropertyList.hasProperty(name)) return myPropertyList.findProperty(name);
  return DiskStore::findProperty(name);
}

bool ShapefileDiskStore::hasProperty(Property const& property) const {
  return myPropertyList.hasProperty(property) || DiskStore::hasProperty(property);
}

bool ShapefileDiskStore::hasProperty(hUCString const& name) const {
  return myPropertyList.hasProperty(name) || DiskStore::hasProperty(name);
}

// COORDINATE_DOMAIN is added even when there is no .prj. Only text starting with "PROJCS" gives
// REAL_WORLD_XY; missing, blank or any other text gives LATITUDE_LONGITUDE.
void ShapefileDiskStore::myBuildProperties() {
  myPropertyList.clearProperties();
  char const* text = myShapefile->getCoordinateSystem();
  hString const system(text == nullptr ? "" : text);
  if (!system.isBlank()) myPropertyList.addProperty(Property(COORDINATE_SYSTEM, system));
  bool const projected = std::strncmp(system.c_str(), "PROJCS", 6) == 0;
  myPropertyList.addProperty(
      Property(COORDINATE_DOMAIN, projected ? CMPBasicGrid::REAL_WORLD_XY : CMPBasicGrid::LATITUDE_LONGITUDE));
}

// --- opening, creating, closing --------------------------------------------------

bool ShapefileDiskStore::isOpen() const { return myIsOpen; }

// With host and extension cleared, "roads.shp", "roads.dbf" and "roads" all name the same
// shapefile for the reader and writer.
hFilename ShapefileDiskStore::myShapefileName(hFilename const& file) {
  hFilename name(file);
  name.clearHost();
  name.clearExtension();
  return name;
}

void ShapefileDiskStore::open(StoreDescription const& description) {
  if (!description.isFlatFile())
    Message::fatal("ShapefileDiskStore::open(StoreDescription)", 0, "StoreDescription must contain a flat file.");
  open(description.getFlatFileName());
}

void ShapefileDiskStore::open(hFilename const& file) {
  // A store opened again describes the new file only.
  myShapefile.reset();
  // Class and subclass are blanked so that getClass and getSubClass take them from the new file's
  // shape type.
  myAttributes.clear();
  myPropertyList.clearProperties();
  myClass = hLCString();
  mySubClass = hLCString();
  myNInstances = 0;
  myHasBufferedWrites = false;
  myIsCreated = false;
  resetGroupCaches();

  myShapefile.reset(new ShapefileReader(myShapefileName(file)));
  myIsOpen = myShapefile->isOpen();
  // A file that fails to open leaves no attributes, no properties and zero instances.
  if (!myIsOpen) return;
  // The order matters: the coordinates come first and derive the class, the fields follow, and the
  // count is taken last.
  myBuildProperties();
  myAppendCoordinateAttributes();
  myAppendFieldAttributes();
  myNInstances = static_cast<unsigned int>(myShapefile->getNumberOfShapes());
}

void ShapefileDiskStore::create(StoreDescription const& description, hLCString const& subClass) {
  if (!description.isFlatFile())
    Message::fatal("ShapefileDiskStore::create(StoreDescription)", 0, "StoreDescription must contain a flat file.");
  // Class and subclass must be kept before create(file), because that call reads the subclass for
  // the writer and the class for the layout.
  myClass = description.getStoreClass();
  mySubClass = subClass;
  create(description.getFlatFileName());
}

void ShapefileDiskStore::create(hFilename const& file) {
  // The subclass is read after this reset, so only a kept subclass reaches the writer; a blank one
  // cannot come from a shape type. myNInstances is kept, and addInstances sets it.
  myShapefile.reset();
  myAttributes.clear();
  myPropertyList.clearProperties();
  myHasBufferedWrites = false;
  resetGroupCaches();

  myShapefile.reset(new ShapefileWriter(myShapefileName(file), getSubClass()));
  myIsCreated = true;
  myIsOpen = myShapefile->isOpen();
  myAppendCoordinateAttributes();
}

// The layout follows the class: "shapes" gives X and Y, of length 1 for points and variable
// otherwise. "mapdata" gives XVAL, YVAL, ATVAL and LOCATOR when created, but X, Y and Z of float64
// when opened. Any other class gives no coordinate attributes.
void ShapefileDiskStore::myAppendCoordinateAttributes() {
  hLCString const storeClass = getClass();
  if (storeClass == "shapes") {
    int const length = getSubClass() == "points" ? 1 : Attribute::VARIABLE_LENGTH;
    myAttributes.push_back(coordinate("X", hFLOAT64, length));
    myAttributes.push_back(coordinate("Y", hFLOAT64, length));
  } else if (storeClass == "mapdata") {
    if (myIsCreated) {
      myAttributes.push_back(coordinate("XVAL", hFLOAT32, 1));
      myAttributes.push_back(coordinate("YVAL", hFLOAT32, 1));
      myAttributes.push_back(coordinate("ATVAL", hFLOAT32, 1));
      myAttributes.push_back(coordinate("LOCATOR", hINT32, 1));
    } else {
      myAttributes.push_back(coordinate("X", hFLOAT64, 1));
      myAttributes.push_back(coordinate("Y", hFLOAT64, 1));
      myAttributes.push_back(coordinate("Z", hFLOAT64, 1));
    }
  }
}

void ShapefileDiskStore::myAppendFieldAttributes() {
  std::vector<hString> names;
  std::vector<DataType> types;
  myShapefile->getAttributeNamesAndFormats(names, types);
  for (std::size_t i = 0; i < names.size(); ++i) {
    hUCString const name(names[i]);
    // A field of hNOTYPE is left out, so the attribute count can be smaller than the DBF field
    // count.
    if (types[i] == hNOTYPE) {
      Message::error("ShapefileDiskStore::open", 0, "Field %s of file %s has a type that cannot be read; it is left out.",
                     name.c_str(), myFileText().c_str());
      continue;
    }
    myAttributes.push_back(Attribute(name, "", types[i], 1, 0.0, 0.0));
  }
}

// myClass is tested directly; create's layout call to getClass has already cached it. Buffered
// values of any other class are dropped without a report.
void ShapefileDiskStore::close() {
  if (myHasBufferedWrites) {
    if (myClass == "shapes")
      myWriteShapes();
    else if (myClass == "mapdata")
      myWritePoints();
    myHasBufferedWrites = false;
  }
  // Releasing the writer completes the created file; the destructor only releases it, so unflushed
  // writes are lost.
  myShapefile.reset();
  myIsOpen = false;
}

// --- description -----------------------------------------------------------------

hString ShapefileDiskStore::myFileText() const {
  return myShapefile ? myShapefile->getFilename().getFilename() : hString();
}

unsigned int ShapefileDiskStore::getNInstances() const { return myNInstances; }

hLCString ShapefileDiskStore::getClass() const {
  // The cache is mutable so that const getters can fill it; it is filled only while a shapefile is
  // held.
  if (myClass.isBlank() && myShapefile) myClass = myShapefile->getShapeType().first;
  return myClass;
}

hLCString ShapefileDiskStore::getSubClass() const {
  if (mySubClass.isBlank() && myShapefile) mySubClass = myShapefile->getShapeType().second;
  return mySubClass;
}

hLCString ShapefileDiskStore::getName() const {
  if (!myIsOpen) Message::fatal("ShapefileDiskStore::getName", 0, notOpen);
  return hLCString(myShapefile->getFilename().getRoot());
}

hLCString ShapefileDiskStore::getAttributeSetName() const { return getName(); }

std::list<hLCString> ShapefileDiskStore::getAttributeSetList() const { return std::list<hLCString>(1, getName()); }

void ShapefileDiskStore::getAttributeSetList(std::list<hLCString>& names) const {
  names.clear();
  names.push_back(getName());
}

// A blank name is accepted without checking that the store is open; any other name must equal
// getName.
void ShapefileDiskStore::openAttributeSet(hLCString const& name) {
  if (name.isBlank()) return;
  hLCString const own = getName();
  if (name != own)
    Message::fatal("ShapefileDiskStore::openAttributeSet", 0, "File '%s' does not have AttributeSet names '%s'.",
                   own.c_str(), name.c_str());
}

// myKeyList is never filled, so both getters give an empty list.
KeyList ShapefileDiskStore::getKeyList() const { return myKeyList; }

void ShapefileDiskStore::getKeyList(KeyList& keys) const { keys = myKeyList; }

// --- attributes ------------------------------------------------------------------

std::list<Attribute> ShapefileDiskStore::getAttributeList() const {
  if (!myIsOpen) Message::fatal("ShapefileDiskStore::getAttributeList", 0, notOpen);
  return std::list<Attribute>(myAttributes.begin(), myAttributes.end());
}

void ShapefileDiskStore::getAttributeList(std::list<Attribute>& list) const { list = getAttributeList(); }

std::list<Attribute> ShapefileDiskStore::getAttributeList(hUCString const& className,
                                                          AttributeMatch::AttributeMatchType mode) const {
  if (!myIsOpen) Message::fatal("ShapefileDiskStore::getAttributeList", 0, notOpen);
  return AttributeMatch::select(myAttributes, className, mode);
}

Attribute ShapefileDiskStore::getAttribute(hUCString const& name) const {
  auto const found = Capi::find(myAttributes, name);
  if (found == myAttributes.end())
    Message::fatal("ShapefileDiskStore::getAttribute", 0, "Attribute %s does not exist in file %s.", name.c_str(),
                   myFileText().c_str());
  return Attribute(*found);
}

bool ShapefileDiskStore::hasAttribute(hUCString const& name) const { return Capi::has(myAttributes, name); }

unsigned int ShapefileDiskStore::getNAttributes() const { return static_cast<unsigned int>(myAttributes.size()); }

// Known names are accepted silently, and neither case changes the layout.
void ShapefileDiskStore::addAttribute(Attribute const& description) {
  if (!Capi::has(myAttributes, description.getName()))
    Message::error("ShapefileDiskStore::addAttribute", 0, "Attribute %s is not defined in the file format.",
                   description.getName().c_str());
}

// --- reading ---------------------------------------------------------------------

void ShapefileDiskStore::read(Attribute& values, unsigned int first, unsigned int last) const {
  // For example, first 3 and last 5 with 4 instances is fatal because last exceeds the count; with
  // 6 instances it reads 3 instances.
  char const* const origin = "ShapefileDiskStore::read";
  // Instances are numbered from 1: a first instance of 0 is refused too.
  if (first == 0 || first > last || first > myNInstances || last > myNInstances)
    Message::fatal(origin, 0, "Instance range %u,%u is bad, NInstances is %u", first, last, myNInstances);
  // A created store is refused here even when its attributes hold written values.
  if (!myShapefile || myIsCreated || !myShapefile->read(first, last))
    Message::fatal(origin, 0, "Shapefile %s holds no shapes to read.", myFileText().c_str());
  unsigned int const count = last - first + 1;
  hUCString const& name = values.getName();
  bool const isX = name == hUCString("X");
  bool const isY = name == hUCString("Y");
  bool const isCoordinate = isX || isY || name == hUCString("Z");
  // Lengths exist only for polyline and polygon files, so for point files and DBF fields each
  // instance takes one value.
  int const* lengths = isCoordinate ? myShapefile->getLengths() : nullptr;
  // Values are copied one per instance unless the file gives lengths.
  if (lengths == nullptr && !values.isVariableLength() && values.getLength() > 1)
    Message::fatal(origin, 0, "Attribute %s must hold one value per instance to be read from file %s.",
                   values.getName().c_str(), myFileText().c_str());

  if (isCoordinate) {
    // A coordinate attribute of another type returns untouched, for example the float32
    // coordinates of a created mapdata layout.
    if (values.getDataType() != hFLOAT64) return;
    if (isX || isY) {
      values.copyData(count, isX ? myShapefile->getX() : myShapefile->getY(), lengths);
      return;
    }
    // Only point files carry z; the others read zeros.
    if (myShapefile->getNumberOfZValues() >= count) {
      values.copyData(count, myShapefile->getZ(), lengths);
    } else {
      std::vector<double> const zeros(lengths == nullptr ? count : myShapefile->getNumberOfValues(), 0.0);
      values.copyData(count, zeros.data(), lengths);
    }
    return;
  }

  // The DBF getters refill their own buffers on each call, so data is copied at once.
  void const* data = nullptr;
  switch (values.getDataType()) {
    case hFLOAT64:
      data = myShapefile->getDoubles(name);
      break;
    case hINT32:
      data = myShapefile->getIntegers(name);
      break;
    case hSTRING:
      data = myShapefile->getStrings(name);
      break;
    default:
      // Types other than hFLOAT64, hINT32 and hSTRING leave values untouched.
      return;
  }
  // A non-null result already holds zeros or empty texts for a name the table lacks; null means
  // there is no table at all.
  if (data != nullptr) {
    values.copyData(count, data, nullptr);
    return;
  }
  // No table: zeros or empty texts, as for a field the table lacks.
  if (values.getDataType() == hSTRING) {
    std::vector<hString> const empty(count);
    values.copyData(count, empty.data(), nullptr);
  } else if (values.getDataType() == hINT32) {
    std::vector<int> const zeros(count, 0);
    values.copyData(count, zeros.data(), nullptr);
  } else {
    std::vector<double> const zeros(count, 0.0);
    values.copyData(count, zeros.data(), nullptr);
  }
}

void ShapefileDiskStore::read(Attribute&, std::vector<unsigned int> const&) const {
  Message::fatal("\"ShapefileDiskStore::read(attribute,ilist)\"", 0, "Need code");
}

// --- writing ---------------------------------------------------------------------

void ShapefileDiskStore::addInstances(unsigned int n) { myNInstances = n; }

void ShapefileDiskStore::write(Attribute const& values, unsigned int first, unsigned int last) {
  char const* const origin = "ShapefileDiskStore::write";
  // With 10 instances, write(values, 1, 10) is kept, while write(values, 1, 5) is reported and
  // ignored.
  if (first != 1 || last != myNInstances) {
    Message::error(origin, 0,
                   "At this time, this file format only supports writing of the entire attribute, first to last.");
    return;
  }
  auto const stored = Capi::find(myAttributes, values.getName());
  if (stored == myAttributes.end()) {
    Message::error(origin, 0, "Attribute %s is not in the store.", values.getName().c_str());
    return;
  }
  // The store's own attribute takes the data, so close reads it from myAttributes, not from the
  // caller's object.
  stored->copyData(values);
  myHasBufferedWrites = true;
}

// The pointer stays valid while the list keeps the element, because list elements do not move.
Attribute const* ShapefileDiskStore::myStored(char const* name) const {
  auto const found = Capi::find(myAttributes, hUCString(name));
  return found == myAttributes.end() ? nullptr : &*found;
}

namespace {

char const* const writeOrigin = "ShapefileDiskStore::close";

// Whether the attribute can be written: numbers; reported when not.
bool writable(Attribute const& attribute, hString const& file) {
  if (isNumeric(attribute.getDataType())) return true;
  Message::error(writeOrigin, 0, "Attribute %s holds no numbers; no shapes are written to %s.",
                 attribute.getName().c_str(), file.c_str());
  return false;
}

// The number of instances of the attributes that can be written: those of
// the first, or fewer when another holds fewer (reported).
unsigned int writableCount(std::vector<Attribute const*> const& attributes) {
  unsigned int const wanted = attributes.front()->getNInstances();
  unsigned int count = wanted;
  for (Attribute const* other : attributes) {
    if (other->getNInstances() >= count) continue;
    Message::error(writeOrigin, 0, "Attribute %s holds %u instances, fewer than the %u of %s; the shapes it lacks are not written.",
                   other->getName().c_str(), other->getNInstances(), wanted, attributes.front()->getName().c_str());
    count = other->getNInstances();
  }
  return count;
}

}  // namespace

// Each instance becomes one shape with X's length as its vertex count. A shorter Y skips that
// instance, while extra Y values are ignored.
void ShapefileDiskStore::myWriteShapes() {
  Attribute const* x = myStored("X");
  Attribute const* y = myStored("Y");
  if (x == nullptr || y == nullptr || !writable(*x, myFileText()) || !writable(*y, myFileText())) return;
  unsigned int const count = writableCount({x, y});
  std::vector<double> xs;
  std::vector<double> ys;
  // Attribute instances and values are read from 1, and the vertex buffers are reused from one
  // shape to the next.
  for (unsigned int i = 1; i <= count; ++i) {
    int const n = x->getLength(i);
    if (y->getLength(i) < n) {
      Message::error(writeOrigin, 0, "Instance %u of attribute Y holds %d values, fewer than the %d of X; the shape is not written.",
                     i, y->getLength(i), n);
      continue;
    }
    xs.clear();
    ys.clear();
    for (int j = 1; j <= n; ++j) {
      xs.push_back(x->getValue(i, j));
      ys.push_back(y->getValue(i, j));
    }
    myShapefile->addShape(n, xs.data(), ys.data());
  }
}

// Only the first value of each instance is written. An instance where any of the three is empty is
// skipped without a report, and LOCATOR is never written.
void ShapefileDiskStore::myWritePoints() {
  Attribute const* x = myStored("XVAL");
  Attribute const* y = myStored("YVAL");
  Attribute const* z = myStored("ATVAL");
  if (x == nullptr || y == nullptr || z == nullptr) return;
  if (!writable(*x, myFileText()) || !writable(*y, myFileText()) || !writable(*z, myFileText())) return;
  unsigned int const count = writableCount({x, y, z});
  for (unsigned int i = 1; i <= count; ++i) {
    if (x->getLength(i) < 1 || y->getLength(i) < 1 || z->getLength(i) < 1) continue;
    myShapefile->addShape(x->getValue(i, 1), y->getValue(i, 1), z->getValue(i, 1));
  }
}
