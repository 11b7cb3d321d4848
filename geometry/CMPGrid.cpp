/*
 * Reads and writes a CMP grid as named properties of a store of class "grid" and subclass "cmp",
 * with CMPBasicGrid holding the values and doing the checks. Loading runs from a constructor
 * through loadFromStore to fromProperties. That step refuses a store without every required
 * property, fills a fresh grid through the setters, derives the padded bin count and the CMP line
 * step, and hands the result to myTakeValues. Writing goes the other way: addToStore replaces each
 * property, and the createGridStore and updateGridStore overloads open a store, add the
 * properties, then close it.
 */
#include "geometry/CMPGrid.h"

#include <cstdint>

#include "framework/Store.h"
#include "framework/StoreFactory.h"
#include "model/KeyList.h"
#include "model/Property.h"
#include "naming/FullStoreName.h"
#include "naming/StoreDescription.h"
#include "utility/Message.h"
#include "utility/hUCString.h"

namespace {

// The class and subclass that every store opened, created or updated here is given.
char const* const kGridClass = "grid";
char const* const kGridSubClass = "cmp";

// fromProperties reads the same names that addToStore writes, so a grid written here can be loaded
// back.
char const* const CROSSLINE_INCREMENT = "CROSSLINE_INCREMENT";
char const* const FIRST_CROSSLINE = "FIRST_CROSSLINE";
char const* const INLINE_INCREMENT = "INLINE_INCREMENT";
char const* const FIRST_INLINE = "FIRST_INLINE";
char const* const NUM_CROSSLINES = "NUM_CROSSLINES";
char const* const NUM_INLINES = "NUM_INLINES";
char const* const INLINE_INTERVAL = "INLINE_INTERVAL";
char const* const CROSSLINE_INTERVAL = "CROSSLINE_INTERVAL";
char const* const CMP_INCREMENT = "CMP_INCREMENT";
char const* const FIRST_CMP = "FIRST_CMP";
char const* const X_REALWORLD_ORIGIN = "X_REALWORLD_ORIGIN";
char const* const Y_REALWORLD_ORIGIN = "Y_REALWORLD_ORIGIN";
char const* const X_SURVEY_ORIGIN = "X_SURVEY_ORIGIN";
char const* const Y_SURVEY_ORIGIN = "Y_SURVEY_ORIGIN";
char const* const ROTATION_ANGLE = "ROTATION_ANGLE";
char const* const UNITS = "UNITS";
char const* const CMP_ORDERING = "CMP_ORDERING";
char const* const CMPLINE_INCREMENT = "CMPLINE_INCREMENT";
char const* const NUM_BINS_ALONG_ORDERING_WITH_PADDING = "NUM_BINS_ALONG_ORDERING_WITH_PADDING";

// The properties a grid cannot do without, in the order they are asked for.
char const* const kRequired[] = {CMP_INCREMENT,   FIRST_CMP,          CROSSLINE_INCREMENT, FIRST_CROSSLINE,
                                 INLINE_INCREMENT, FIRST_INLINE,      NUM_CROSSLINES,      NUM_INLINES,
                                 CROSSLINE_INTERVAL, INLINE_INTERVAL, ROTATION_ANGLE,      UNITS,
                                 CMP_ORDERING,    X_REALWORLD_ORIGIN, Y_REALWORLD_ORIGIN,  X_SURVEY_ORIGIN,
                                 Y_SURVEY_ORIGIN};

// The first element of a property the store holds (containsGrid has made sure of it).
Property const& property(PropertyI const& store, char const* name) { return *store.findProperty(hUCString(name)); }

// Each is called only for names that containsGrid has checked or that a hasProperty test just
// confirmed, as in fromProperties, because property dereferences the lookup result directly.
int int32(PropertyI const& store, char const* name) { return property(store, name).getInt32(1); }
double float64(PropertyI const& store, char const* name) { return property(store, name).getFloat64(1); }
hString text(PropertyI const& store, char const* name) { return property(store, name).getString(1); }

// A product or quotient formed in 64 bits and narrowed as 32-bit arithmetic wraps.
int narrow(long long value) { return static_cast<int>(static_cast<std::uint32_t>(value)); }

// Replaces the property of that name by value.
template <class T>
void put(PropertyI& store, char const* name, T value) {
  // Removing any existing entry first leaves the store with the new value alone, which matters
  // when updateGridStore rewrites a grid that is already there.
  hUCString const key(name);
  if (store.hasProperty(key)) store.removeProperty(key);
  store.addProperty(Property(key, value));
}

}  // namespace

// --- construction -----------------------------------------------------------------------------

CMPGrid::CMPGrid(int firstCMP, int numCrosslines, int numInlines, int cmpInc, int firstCrossline, int crosslineInc,
                 int firstInline, int inlineInc, hCoordinate surveyOrigin, float crosslineInterval,
                 float inlineInterval, int numBinsAlongOrderingWithPadding, hCoordinate const& rwOrigin,
                 double rotation, UnitType units, CMPOrderingType ordering)
    : CMPBasicGrid(firstCMP, numCrosslines, numInlines, cmpInc, firstCrossline, crosslineInc, firstInline, inlineInc,
                   surveyOrigin, crosslineInterval, inlineInterval, numBinsAlongOrderingWithPadding, rwOrigin,
                   rotation, units, ordering) {}

// Takes storage biases in place of the padded bin count that the first constructor takes.
CMPGrid::CMPGrid(int firstCMP, int numCrosslines, int numInlines, int cmpInc, int firstCrossline, int crosslineInc,
                 int firstInline, int inlineInc, hCoordinate surveyOrigin, float crosslineInterval,
                 float inlineInterval, hCoordinate const& rwOrigin, double rotation, UnitType units,
                 double xStorageBias, double yStorageBias, CMPOrderingType ordering)
    : CMPBasicGrid(firstCMP, numCrosslines, numInlines, cmpInc, firstCrossline, crosslineInc, firstInline, inlineInc,
                   surveyOrigin, crosslineInterval, inlineInterval, rwOrigin, rotation, units, xStorageBias,
                   yStorageBias, ordering) {}

// Like the previous constructor, but also passes an explicit CMP line increment to the base.
CMPGrid::CMPGrid(int firstCMP, int numCrosslines, int numInlines, int cmpInc, int cmpLineInc, int firstCrossline,
                 int crosslineInc, int firstInline, int inlineInc, hCoordinate surveyOrigin, float crosslineInterval,
                 float inlineInterval, hCoordinate const& rwOrigin, double rotation, UnitType units,
                 double xStorageBias, double yStorageBias, CMPOrderingType ordering)
    : CMPBasicGrid(firstCMP, numCrosslines, numInlines, cmpInc, cmpLineInc, firstCrossline, crosslineInc, firstInline,
                   inlineInc, surveyOrigin, crosslineInterval, inlineInterval, rwOrigin, rotation, units,
                   xStorageBias, yStorageBias, ordering) {}

CMPGrid::CMPGrid(double x0, double y0, double azx, double azy, float dx, float dy, int finl, int linl, int fcrl,
                 int lcrl)
    : CMPBasicGrid(x0, y0, azx, azy, dx, dy, finl, linl, fcrl, lcrl) {}

// Both copies and both assignments only delegate to CMPBasicGrid, so they copy whatever the base
// copies.
CMPGrid::CMPGrid(CMPGrid const& other) : CMPBasicGrid(other) {}

CMPGrid::CMPGrid(CMPBasicGrid const& other) : CMPBasicGrid(other) {}

CMPGrid& CMPGrid::operator=(CMPGrid const& other) {
  CMPBasicGrid::operator=(other);
  return *this;
}

CMPGrid& CMPGrid::operator=(CMPBasicGrid const& other) {
  CMPBasicGrid::operator=(other);
  return *this;
}

CMPGrid::CMPGrid() = default;

CMPGrid::~CMPGrid() = default;

// Loads from a store the caller has already opened and leaves it open, unlike the constructors
// below, which close the store after loading.
CMPGrid::CMPGrid(Store const& store) { loadFromStore(store); }

// The description is copied so the caller's own is untouched, and its class is forced to "grid"
// before opening.
CMPGrid::CMPGrid(StoreDescription const& description) {
  StoreDescription grid(description);
  grid.setStoreClass(hLCString(kGridClass));
  myLoadAndClose(StoreFactory::openStore(grid, hLCString(kGridSubClass), nullptr));
}

CMPGrid::CMPGrid(FullStoreName const& name) : CMPGrid(StoreDescription(name)) {}

// Opens the named store within the project, loads it and closes it.
CMPGrid::CMPGrid(hHandle<Project> project, FullStoreName const& name) {
  hHandle<Store> store = StoreFactory::create(project);
  store->open(name, hLCString(kGridClass), hLCString(kGridSubClass), nullptr);
  myLoadAndClose(store);
}

// Same as the overload above, but the store is picked by name and version.
CMPGrid::CMPGrid(hHandle<Project> project, hLCString const& name, int version) {
  hHandle<Store> store = StoreFactory::create(project);
  store->open(name, version, hLCString(kGridClass), hLCString(kGridSubClass), nullptr);
  myLoadAndClose(store);
}

// The store is closed only after loadFromStore has returned.
void CMPGrid::myLoadAndClose(hHandle<Store> const& store) {
  loadFromStore(*store);
  store->close();
}

// --- the property set -------------------------------------------------------------------------

bool CMPGrid::containsGrid(PropertyI const& store) {
  // Only presence is tested, not type or value, and the check stops at the first missing name. The
  // padded bin count and the CMP line increment are not in kRequired, so a store lacking them
  // still passes.
  for (char const* name : kRequired) {
    if (!store.hasProperty(hUCString(name))) return false;
  }
  return true;
}

// The store's name is used only in the message when the grid is refused.
void CMPGrid::loadFromStore(Store const& store) { myTakeValues(fromProperties(store, store.getName())); }

CMPGrid CMPGrid::fromProperties(PropertyI const& store, hString const& name) {
  if (!containsGrid(store))
    Message::fatal("CMPGrid::loadFromStore()", 0, "Store %s does not contain a proper grid.", name.c_str());
  // Every value goes through the setters into a grid of its own, so that a
  // refusal at any step leaves this grid as it was.
  CMPGrid loaded;
  // Any text other than exactly "ALONG_INLINES" gives ALONG_CROSSLINES, just as any UNITS text
  // other than "FEET" gives METERS.
  bool const alongInlines = text(store, CMP_ORDERING) == "ALONG_INLINES";
  loaded.setOrdering(alongInlines ? ALONG_INLINES : ALONG_CROSSLINES);
  // Kept because the bin count and line step below are derived from it.
  int const cmpInc = int32(store, CMP_INCREMENT);
  loaded.setCMPInc(cmpInc);
  loaded.setFirstCMP(int32(store, FIRST_CMP));
  loaded.setCrosslineInc(int32(store, CROSSLINE_INCREMENT));
  loaded.setFirstCrossline(int32(store, FIRST_CROSSLINE));
  loaded.setInlineInc(int32(store, INLINE_INCREMENT));
  loaded.setFirstInline(int32(store, FIRST_INLINE));
  // Both line counts are kept for the case where the store holds neither padding property.
  int const numCrosslines = int32(store, NUM_CROSSLINES);
  loaded.setNumCrosslines(numCrosslines);
  int const numInlines = int32(store, NUM_INLINES);
  loaded.setNumInlines(numInlines);
  // The intervals are read as 64-bit values and narrowed to float, so precision beyond float is
  // lost.
  loaded.setCrosslineInterval(static_cast<float>(float64(store, CROSSLINE_INTERVAL)));
  loaded.setInlineInterval(static_cast<float>(float64(store, INLINE_INTERVAL)));
  loaded.setRotationAngle(float64(store, ROTATION_ANGLE));
  loaded.setUnits(text(store, UNITS) == "FEET" ? FEET : METERS);
  loaded.setRWOrigin(hCoordinate(float64(store, X_REALWORLD_ORIGIN), float64(store, Y_REALWORLD_ORIGIN)));
  loaded.setSurveyOrigin(hCoordinate(float64(store, X_SURVEY_ORIGIN), float64(store, Y_SURVEY_ORIGIN)));

  // The CMP positions of a line, padding included, and the CMP step between lines.
  int binsWithPadding = 0;
  int lineInc = 0;
  // The padded bin count takes precedence. If both optional properties are present, the stored
  // line increment is ignored and recomputed, so 100 bins with a CMP increment of 2 give a line
  // step of 200.
  if (store.hasProperty(hUCString(NUM_BINS_ALONG_ORDERING_WITH_PADDING))) {
    binsWithPadding = int32(store, NUM_BINS_ALONG_ORDERING_WITH_PADDING);
    lineInc = narrow(static_cast<long long>(binsWithPadding) * cmpInc);
  } else if (store.hasProperty(hUCString(CMPLINE_INCREMENT))) {
    // Worked example: a line increment of 250 with a CMP increment of 2 gives 125 bins, and 251
    // would also give 125 because the division truncates.
    lineInc = int32(store, CMPLINE_INCREMENT);
    // The setter refuses a zero CMP increment (or a zero step) before anything divides by it.
    if (cmpInc == 0) loaded.setCMPLineInc(lineInc);
    binsWithPadding = narrow(static_cast<long long>(lineInc) / cmpInc);
  } else {
    // Without either property there is no padding. Ordering along inlines uses the crossline count
    // as the bins per line, so 300 crosslines with a CMP increment of 1 give 300 bins and a line
    // step of 300.
    binsWithPadding = alongInlines ? numCrosslines : numInlines;
    lineInc = narrow(static_cast<long long>(binsWithPadding) * cmpInc);
  }
  // The bin count is set before the line step, and myCheckup runs only after both are in place.
  loaded.setNumBinsAlongOrderingWithPadding(binsWithPadding);
  loaded.setCMPLineInc(lineInc);
  loaded.myCheckup();
  // The loaded grid is returned by value; loadFromStore passes it on to myTakeValues.
  return loaded;
}

// Besides the 17 required properties, both derived values are written, so reading this store back
// takes the padding branch of fromProperties.
void CMPGrid::addToStore(PropertyI& store) const {
  put(store, CROSSLINE_INCREMENT, getCrosslineInc());
  put(store, FIRST_CROSSLINE, getFirstCrossline());
  put(store, INLINE_INCREMENT, getInlineInc());
  put(store, FIRST_INLINE, getFirstInline());
  put(store, NUM_CROSSLINES, getNumCrosslines());
  put(store, NUM_INLINES, getNumInlines());
  put(store, INLINE_INTERVAL, getInlineInterval());
  put(store, CROSSLINE_INTERVAL, getCrosslineInterval());
  put(store, CMP_INCREMENT, getCMPInc());
  put(store, FIRST_CMP, getFirstCMP());
  put(store, X_REALWORLD_ORIGIN, getRWOrigin().getX());
  put(store, Y_REALWORLD_ORIGIN, getRWOrigin().getY());
  put(store, X_SURVEY_ORIGIN, getSurveyOrigin().getX());
  put(store, Y_SURVEY_ORIGIN, getSurveyOrigin().getY());
  put(store, ROTATION_ANGLE, getRotationAngle());
  // Writes exactly the strings that fromProperties compares against.
  put(store, UNITS, hString(getUnits() == FEET ? "FEET" : "METERS"));
  put(store, CMP_ORDERING, hString(getOrdering() == ALONG_INLINES ? "ALONG_INLINES" : "ALONG_CROSSLINES"));
  put(store, CMPLINE_INCREMENT, getCMPLineInc());
  put(store, NUM_BINS_ALONG_ORDERING_WITH_PADDING, getNumBinsAlongOrderingWithPadding());
}

// --- grid stores ------------------------------------------------------------------------------

void CMPGrid::myAddAndClose(hHandle<Store> const& store) const {
  // The store is closed only after every property has been put.
  addToStore(*store);
  store->close();
}

void CMPGrid::createGridStore(StoreDescription const& description) const {
  StoreDescription grid(description);
  grid.setStoreClass(hLCString(kGridClass));
  // The store is created with an empty key list.
  myAddAndClose(StoreFactory::createStore(grid, hLCString(kGridSubClass), KeyList(), nullptr));
}

void CMPGrid::createGridStore(FullStoreName const& name) const { createGridStore(StoreDescription(name)); }

void CMPGrid::createGridStore(hHandle<Project> project, hLCString const& name, int) const {
  hHandle<Store> store = StoreFactory::create(project);
  // The plain name is wrapped as a FullStoreName before the store is created under the grid class
  // and subclass.
  store->create(FullStoreName(hString(name)), hLCString(kGridClass), hLCString(kGridSubClass), KeyList(), nullptr);
  myAddAndClose(store);
}

// Splits the full name into a store name and a version and delegates to the overload above.
void CMPGrid::createGridStore(hHandle<Project> project, FullStoreName const& name) const {
  createGridStore(project, name.getStoreName(), name.getVersion());
}

void CMPGrid::updateGridStore(StoreDescription const& description) const {
  StoreDescription grid(description);
  grid.setStoreClass(hLCString(kGridClass));
  // updateStore is given an existing grid store, where put's replace-then-add keeps one entry per
  // name.
  myAddAndClose(StoreFactory::updateStore(grid, hLCString(kGridSubClass), nullptr));
}

void CMPGrid::updateGridStore(FullStoreName const& name) const { updateGridStore(StoreDescription(name)); }

// Same as the overload above, but the store to update is picked by name and version within the
// project.
void CMPGrid::updateGridStore(hHandle<Project> project, hLCString const& name, int version) const {
  hHandle<Store> store = StoreFactory::create(project);
  store->update(name, version, hLCString(kGridClass), hLCString(kGridSubClass), nullptr);
  myAddAndClose(store);
}

// Splits the full name and delegates to the name-and-version overload.
void CMPGrid::updateGridStore(hHandle<Project> project, FullStoreName const& name) const {
  updateGridStore(project, name.getStoreName(), name.getVersion());
}
