/*
 * Classifies an open store as map data and reads its points. The constructor wraps a seismic time
 * slice in a TimesliceToMapdataDecorator, then myRecognise sets the four role names and myIsValid
 * once; every later call only reads those members. Roles come from up to five name passes over the
 * attribute list and from two store properties, and are kept only when all four name numeric
 * attributes. The getData overloads read whole attributes through myReadAll, and the point form
 * converts them into plain vectors with convert.
 */
#include "framework/MapdataReader.h"

#include <algorithm>
#include <initializer_list>

#include "framework/TimesliceToMapdataDecorator.h"
#include "model/Property.h"
#include "utility/DataType.h"
#include "utility/hHandleEnum.h"

namespace {

typedef std::initializer_list<char const*> Names;

// Exact comparison of name with each entry in turn; an empty list gives false.
bool isOneOf(hUCString const& name, Names names) {
  for (char const* n : names) {
    if (name == n) return true;
  }
  return false;
}

bool isBlank(hUCString const& name) { return name.isEmpty(); }

// Element n of the property, stripped, as a name.
hUCString nameIn(Property const& property, unsigned int n) {
  // Elements are numbered from 1; asking past the last element fails inside the property.
  hString text = property.getString(n);
  text.strip();
  // The hUCString conversion upper-cases, so a lower-case element such as 'cdp_x' still names the
  // attribute CDP_X.
  return hUCString(text);
}

bool isNumber(DataType type) { return type == hINT32 || type == hINT64 || type == hFLOAT32 || type == hFLOAT64; }

// The first n values of a numeric attribute, converted to T (zeros stay for
// any other type and beyond the values the attribute holds).
template <class T>
void convert(Attribute const& a, std::vector<T>& out, std::size_t n) {
  // Reads start at instance 1 and run contiguously, so count is capped by the attribute's total
  // length, and an attribute with no instances gives 0. For example, n = 3 with three one-value
  // instances gives count 3.
  std::size_t count = std::min<std::size_t>(n, a.getNInstances() == 0 ? 0 : static_cast<std::size_t>(a.getTotalLength()));
  if (count == 0) return;
  switch (a.getDataType()) {
    case hINT32: {
      int const* v = a.getInt32Pointer(1);
      for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<T>(v[i]);
      break;
    }
    case hINT64: {
      long long const* v = a.getInt64Pointer(1);
      for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<T>(v[i]);
      break;
    }
    case hFLOAT32: {
      float const* v = a.getFloat32Pointer(1);
      for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<T>(v[i]);
      break;
    }
    case hFLOAT64: {
      double const* v = a.getFloat64Pointer(1);
      for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<T>(v[i]);
      break;
    }
    // Any other type leaves the caller's zeros in place.
    default:
      break;
  }
}

}  // namespace

MapdataReader::MapdataReader(hHandle<Store> const& store) : StoreClassReader(store), myIsValid(false) {
  // Only class 'seismic' with subclass 'timeslice' is wrapped. The new handle deletes the
  // decorator with its last reference, and everything after, myRecognise included, sees the
  // decorator.
  if (myStore->getClass() == "seismic" && myStore->getSubClass() == "timeslice") {
    myStore = hHandle<Store>(new TimesliceToMapdataDecorator(myStore), hHandleEnum::deletionPolicyDelete);
  }
  myRecognise();
}

MapdataReader::~MapdataReader() {}

void MapdataReader::myRecognise() {
  bool seismic = myStore->getClass() == "seismic";
  hUCString x;
  hUCString y;
  hUCString value;
  hUCString locator;
  // The fallback passes below run only while x, y or value is still blank; the locator never
  // decides this.
  auto incomplete = [&] { return isBlank(x) || isBlank(y) || isBlank(value); };

  // Class 'seismic' skips every name pass, so only the properties can name its roles, and
  // myOneValueNames stays empty.
  if (!seismic) {
    std::list<Attribute> attributes = myStore->getAttributeList();
    for (Attribute const& a : attributes) {
      hUCString const& name = a.getName();
      // Within a pass a later attribute overwrites an earlier match: with ATVAL listed before
      // STATIC, the value is STATIC.
      if (name == "XVAL") x = name;
      if (name == "YVAL") y = name;
      if (isOneOf(name, {"ATVAL", "STATIC"})) value = name;
      if (isOneOf(name, {"LOCATOR", "VALUE"})) locator = name;
      // Every attribute with one value per instance is collected, whatever its name or type.
      if (a.getLength() == 1) myOneValueNames.push_back(name);
    }
    // A later pass overwrites only the roles it finds. With XVAL and YVAL but no value, X, Y and Z
    // replace both coordinates, while a pass-1 locator is kept.
    if (incomplete()) {
      for (Attribute const& a : attributes) {
        hUCString const& name = a.getName();
        if (name == "X") x = name;
        if (name == "Y") y = name;
        if (name == "Z") value = name;
      }
    }
    if (incomplete()) {
      for (Attribute const& a : attributes) {
        hUCString const& name = a.getName();
        if (name == "XCOORD") x = name;
        if (name == "YCOORD") y = name;
        if (isOneOf(name, {"TIME", "DEPTH", "CMP.FOLD"})) value = name;
      }
    }
    if (incomplete()) {
      for (Attribute const& a : attributes) {
        hUCString const& name = a.getName();
        if (isOneOf(name, {"XLINE", "CROSSLINE"})) x = name;
        if (name == "INLINE") y = name;
        if (isOneOf(name, {"TIME", "DEPTH", "CMP.FOLD"})) value = name;
      }
    }
  }

  // The properties apply to every class and win over all passes. An element that is blank after
  // stripping leaves its role blank, and so the store invalid.
  if (myStore->hasProperty(hUCString("XYZ_PLOT_ATTRIBUTES"))) {
    Property const& plot = *myStore->findProperty(hUCString("XYZ_PLOT_ATTRIBUTES"));
    x = nameIn(plot, 1);
    y = nameIn(plot, 2);
    value = nameIn(plot, 3);
  }
  if (myStore->hasProperty(hUCString("LOCATOR_ATTRIBUTE"))) {
    locator = nameIn(*myStore->findProperty(hUCString("LOCATOR_ATTRIBUTE")), 1);
  }

  // This pass needs a value already named, and it sets a coordinate only when a matching CMP name
  // exists, so a found XVAL stays when there is no CMP.X.
  if (!seismic && !isBlank(value) && (isBlank(x) || isBlank(y))) {
    for (Attribute const& a : myStore->getAttributeList()) {
      hUCString const& name = a.getName();
      if (isOneOf(name, {"CMP.X", "CMP.RW.X"})) x = name;
      if (isOneOf(name, {"CMP.Y", "CMP.RW.Y"})) y = name;
    }
  }
  if (isBlank(locator) && !isBlank(value)) locator = value;

  // Roles are checked in the order x, y, value, locator. A blank role stops before getAttribute,
  // while a named attribute the store lacks fails inside getAttribute. On any failure the members
  // stay blank and myIsValid stays false.
  for (hUCString const* role : {&x, &y, &value, &locator}) {
    if (isBlank(*role) || !isNumber(myStore->getAttribute(*role).getDataType())) return;
  }
  myXName = x;
  myYName = y;
  myValueName = value;
  myLocatorName = locator;
  myIsValid = true;
}

bool MapdataReader::isValid() const { return myIsValid; }

void MapdataReader::getNames(hString& x, hString& y, hString& value, hString& locator) const {
  x = myXName;
  y = myYName;
  value = myValueName;
  locator = myLocatorName;
}

// Returns the member itself, so a caller may change it.
std::vector<hUCString>& MapdataReader::getNames() { return myOneValueNames; }

void MapdataReader::myReadAll(Attribute& values) const {
  unsigned int n = myStore->getNInstances();
  // An empty store has nothing to read (and a range of no instances is not
  // one that every store accepts).
  if (n == 0) {
    values.resize(0, nullptr, nullptr, nullptr);
    return;
  }
  myStore->read(values, 1, n);
}

void MapdataReader::getData(std::vector<hUCString> const& names, std::list<Attribute>& data) const {
  data.clear();
  for (hUCString const& name : names) {
    // Names the store lacks are skipped without notice, and validity is not checked, so this also
    // works on a store that is not map data.
    if (!myStore->hasAttribute(name)) continue;
    // The copied description is filled in place at the back of the list.
    data.push_back(myStore->getAttribute(name));
    myReadAll(data.back());
  }
}

void MapdataReader::getData(std::vector<double>& x, std::vector<double>& y, std::vector<float>& values) const {
  if (!myIsValid) return;
  // Each vector is resized to exactly n, dropping earlier contents, and pre-filled with zeros that
  // convert overwrites; an empty store gives empty vectors.
  std::size_t n = myStore->getNInstances();
  Attribute xValues = myStore->getAttribute(myXName);
  Attribute yValues = myStore->getAttribute(myYName);
  Attribute vValues = myStore->getAttribute(myValueName);
  myReadAll(xValues);
  myReadAll(yValues);
  myReadAll(vValues);
  x.assign(n, 0.0);
  y.assign(n, 0.0);
  values.assign(n, 0.0f);
  convert(xValues, x, n);
  convert(yValues, y, n);
  convert(vValues, values, n);
}
