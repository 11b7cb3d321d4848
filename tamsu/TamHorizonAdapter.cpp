/*
 * Presents a horizon dataset as a store with one instance per table. Init counts the tables and
 * sorts them by a text made of the name cut to 20 characters, the dataset position and the pick
 * count. It records each instance's name and position in myTableNames and myTablePositions and
 * sizes the variable-length attributes, reading no pick. Load must follow init: it walks the
 * tables again, finds each one's instance by name and position, checks that the pick count is
 * unchanged and reads the picks into that instance's storage. WriteAll makes one table per
 * instance, renaming the store's table for the first and duplicating for the rest.
 */
#include "tamsu/TamHorizonAdapter.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "client/Capi.h"
#include "model/AttributeHelper.h"
#include "model/Property.h"
#include "naming/AttributeDefinition.h"
#include "qvd/Qvd.h"
#include "qvd/QvdFormat.h"
#include "tamsu/TamBuildAttribute.h"
#include "tamsu/TamQvd.h"
#include "utility/Message.h"

namespace {

char const* const dataIndexName = "DATAINDEX";
char const* const loadOrigin = "TamHorizonAdapter2::load";
// A 3-D location is packed as inline times 10000 plus crossline, so crosslines must lie in 0 to
// 9999 to be split back: inline 1234 and crossline 567 give 12340567.
constexpr int crosslineFactor = 10000;

// Builds the named attribute from AttributeDefinition with the same extra arguments every call
// here uses.
Attribute definition(char const* name) { return AttributeDefinition::getDefinition(hUCString(name), 0, 0.0, 0.0); }

// Counts the dataset's tables by walking the sibling chain from QvdFirst; each table becomes one
// instance.
int tableCount(QvdObject dataset) {
  int n = 0;
  for (QvdObject t = QvdFirst(dataset); t != nullptr; t = QvdNext(t)) ++n;
  return n;
}

// The table's pick count and name.
void describe(QvdObject table, int& count, hString& name) {
  count = 0;
  char const* text = nullptr;
  // QvdGet takes pairs of item code and destination ended by 0; a table without a name yields the
  // empty name.
  QvdGet(table, QvdNlength, &count, QvdNname, &text, 0);
  name = text != nullptr ? text : "";
}

// Points the table's array of attribute code at values of format; fatal when
// the table has no such array.
void bindArray(QvdObject table, char const* code, int format, void* values) {
  QvdObject array = TamQvd::findArray(table, QvdDtAtt(code));
  if (array == nullptr) Message::fatal(loadOrigin, 0, "no Qvd array for attribute %s", code);
  TamQvd::bind(array, format, values);
}

}  // namespace

TamHorizonAdapter::TamHorizonAdapter(TamProject& project)
    : TamAdapterBase(project), myTimeName(Capi::getHorizonTimeName()) {}

hLCString const& TamHorizonAdapter::getClass() const {
  static hLCString const* const horizon = new hLCString("horizon");
  return *horizon;
}

// Reports under its own fixed origin, while myFind below reports under the origin its caller
// passes, which load sets to loadOrigin.
Attribute const& TamHorizonAdapter::myFindAttr(std::list<Attribute> const& attributes, hUCString const& name) const {
  auto it = Capi::find(attributes, name);
  if (it == attributes.end())
    Message::fatal("TamHorizonAdapter::myFindAttr", 0, "Error finding Attribute %s in %s.", name.c_str(),
                   myStoreName().c_str());
  return *it;
}

Attribute& TamHorizonAdapter::myFind(std::list<Attribute>& attributes, hUCString const& name,
                                     char const* origin) const {
  auto it = Capi::find(attributes, name);
  if (it == attributes.end())
    Message::fatal(origin, 0, "Error finding Attribute %s in %s.", name.c_str(), myStoreName().c_str());
  return *it;
}

void TamHorizonAdapter::doInit(KeyList&, std::list<Attribute>& attributes, PropertyI& properties) {
  int const n = tableCount(myDataset);
  // With no tables, every attribute gets zero instances and HORIZONNAMES is empty.
  unsigned int const instances = static_cast<unsigned int>(n);
  attributes.push_back(definition("HORIZONINDEX"));
  attributes.back().resize(instances, nullptr, nullptr, nullptr);
  // References into the std::list stay valid as further push_backs add elements, which the later
  // steps rely on when they fill these attributes.
  Attribute& horizonIndex = attributes.back();
  attributes.push_back(definition("RECUMBENCY"));
  attributes.back().resize(instances, nullptr, nullptr, nullptr);
  Attribute& recumbency = attributes.back();
  attributes.push_back(definition(dataIndexName));
  // DATAINDEX and the times are sized only at the end, once the pick counts are known from the
  // sort.
  Attribute& dataIndex = attributes.back();
  attributes.push_back(AttributeDefinition::getDefinition(myTimeName, 0, 0.0, 0.0));
  Attribute& times = attributes.back();
  hString const& domain = getNameDetails().domain;
  // The location attributes get no instances here; load sizes them and sets 0 for every horizon.
  if (domain == "2D") {
    attributes.push_back(definition("CMP"));
  } else if (domain == "3D") {
    attributes.push_back(definition("INLINE"));
    attributes.push_back(definition("CROSSLINE"));
  } else {
    Message::fatal("TamHorizonAdapter2::doInit", 0, "Unknown domain %s for store %s", domain.c_str(),
                   myStoreName().c_str());
  }

  // Sort texts: the name cut or padded to 20 characters, the dataset
  // position and the pick count; equal cut names fall back on the position's text.
  std::vector<std::string> keys;
  int position = 0;
  for (QvdObject t = QvdFirst(myDataset); t != nullptr; t = QvdNext(t), ++position) {
    int count = 0;
    hString name;
    describe(t, count, name);
    char text[64];
    // %-20.20s cuts or pads the name to 20 columns, so the position always starts after column 20
    // and the sort orders by cut name first. Tables B (position 0, 3 picks) and A (position 1, 2
    // picks) sort as A then B, so A becomes instance 1.
    std::snprintf(text, sizeof text, "%-20.20s %d %d", name.c_str(), position, count);
    keys.push_back(text);
  }
  std::sort(keys.begin(), keys.end());

  // Arrays get at least one element so that a dataset without tables still allocates; the handle
  // frees them with delete[].
  myTableNames = hHandle<hString>(new hString[n > 0 ? n : 1], hHandleEnum::deletionPolicyDeleteArray);
  myTablePositions.assign(keys.size(), 0);
  std::unique_ptr<int[]> dataLengths(new int[n > 0 ? n : 1]);
  std::unique_ptr<int[]> timeLengths(new int[n > 0 ? n : 1]);
  for (int i = 0; i < n; ++i) {
    std::string const& key = keys[std::size_t(i)];
    int count = 0;
    // The position and count are parsed back from after the name field. The position is kept
    // because the name alone cannot find the table again when names repeat.
    std::sscanf(key.c_str() + 20, "%d %d", &myTablePositions[std::size_t(i)], &count);
    hString rest;
    // The listed name is the text before the first space of the key, so "MY TOP" is listed as "MY"
    // and a 21-character name keeps its first 20 characters.
    hString(key.c_str()).splitAtToken(myTableNames[i], rest, ' ');
    // Instance i + 1 is the i-th table in sorted order; its HORIZONINDEX is its 1-based entry in
    // HORIZONNAMES.
    horizonIndex.setInt32(static_cast<unsigned int>(i + 1), i + 1);
    recumbency.setInt32(static_cast<unsigned int>(i + 1), 0);
    dataLengths[i] = count;
    timeLengths[i] = count;
  }
  properties.addProperty(Property(hUCString("HORIZONNAMES"), instances, &myTableNames[0]));
  // Each attribute adopts its own array of lengths.
  dataIndex.resize(instances, nullptr, n > 0 ? dataLengths.release() : nullptr, nullptr);
  times.resize(instances, nullptr, n > 0 ? timeLengths.release() : nullptr, nullptr);
}

void TamHorizonAdapter::doLoad(KeyList&, std::list<Attribute>& attributes, PropertyI&) {
  // The table count is taken again. A table whose name and position match no instance from init
  // stops the load below.
  int const n = tableCount(myDataset);
  unsigned int const instances = static_cast<unsigned int>(n);
  Attribute& dataIndex = myFind(attributes, dataIndexName, loadOrigin);
  Attribute& times = myFind(attributes, myTimeName, loadOrigin);
  int const timeFormat = TamBuildAttribute::getFormat(times.getDataType());
  bool const twoD = getNameDetails().domain == "2D";
  Attribute* cmp = nullptr;
  Attribute* inlines = nullptr;
  Attribute* crosslines = nullptr;
  std::unique_ptr<Attribute> inlineScratch;
  std::unique_ptr<Attribute> crosslineScratch;
  if (twoD) {
    cmp = &myFind(attributes, "CMP", loadOrigin);
    cmp->resize(instances, nullptr, nullptr, nullptr);
  } else {
    inlines = &myFind(attributes, "INLINE", loadOrigin);
    crosslines = &myFind(attributes, "CROSSLINE", loadOrigin);
    inlines->resize(instances, nullptr, nullptr, nullptr);
    crosslines->resize(instances, nullptr, nullptr, nullptr);
    // The scratch copies, taken after the resize, serve only as buffers of the location
    // attributes' type; each is resized per table to receive that table's INL or CRL column.
    inlineScratch = std::make_unique<Attribute>(*inlines);
    crosslineScratch = std::make_unique<Attribute>(*crosslines);
  }

  int position = 0;
  for (QvdObject table = QvdFirst(myDataset); table != nullptr; table = QvdNext(table), ++position) {
    int count = 0;
    hString name;
    describe(table, count, name);
    // The instance doInit gave this table: its name and its position in the dataset.
    int found = -1;
    // A linear search over the instances; matching both name and position keeps tables of one name
    // apart in the order doInit sorted them.
    for (std::size_t i = 0; i < myTablePositions.size(); ++i)
      if (myTableNames[int(i)] == name && myTablePositions[i] == position) {
        found = static_cast<int>(i);
        break;
      }
    if (found < 0) Message::fatal(loadOrigin, 0, "Failed to find the attribute '%s'!", name.c_str());
    unsigned int const k = static_cast<unsigned int>(found + 1);
    // Rows are read into storage sized at init, so the table's pick count must still equal both
    // lengths given then.
    if (dataIndex.getLength(k) != count || times.getLength(k) != count)
      Message::fatal(loadOrigin, 0, "Horizon %s holds %d picks, not the %d it had when the store was opened.",
                     name.c_str(), count, times.getLength(k));
    if (twoD) {
      cmp->setInt32(k, 0);
    } else {
      inlines->setInt32(k, 0);
      crosslines->setInt32(k, 0);
    }
    // A horizon without picks has nothing to read.
    if (count == 0) continue;
    // TIME is read straight into the instance's storage in the time attribute's own format; in 2-D
    // the CDP column fills DATAINDEX the same way.
    bindArray(table, "TIME", timeFormat, times.getPointer(k));
    if (twoD) {
      bindArray(table, "CDP", qvd::formatINT, dataIndex.getInt32Pointer(k));
    } else {
      inlineScratch->resize(static_cast<unsigned int>(count), nullptr, nullptr, nullptr);
      crosslineScratch->resize(static_cast<unsigned int>(count), nullptr, nullptr, nullptr);
      bindArray(table, "INL", qvd::formatINT, inlineScratch->getInt32Pointer(1));
      bindArray(table, "CRL", qvd::formatINT, crosslineScratch->getInt32Pointer(1));
    }
    // QvdRead fills every bound array with count rows in one call. It reads from wherever the
    // table stands, so a table already read from returns fewer rows: 2 of 3 after one row was
    // taken.
    int const read = QvdRead(table, count);
    if (read != count)
      Message::fatal(loadOrigin, 0, "Error reading table (%d!=%d). %s", read, count, qvdErrorString);
    if (!twoD) {
      int* locations = dataIndex.getInt32Pointer(k);
      int const* il = inlineScratch->getInt32Pointer(1);
      int const* xl = crosslineScratch->getInt32Pointer(1);
      for (int j = 0; j < count; ++j) {
        // A crossline outside 0 to 9999 would run into the inline's digits and could not be split
        // back when written.
        if (xl[j] < 0 || xl[j] >= crosslineFactor)
          Message::fatal(loadOrigin, 0, "Crossline %d of horizon %s lies outside 0 to 9999.", xl[j], name.c_str());
        // The product is formed in 64 bits because it can pass the int range: inline 300000 gives
        // 3000000001, above INT32_MAX.
        long long const location = static_cast<long long>(il[j]) * crosslineFactor + xl[j];
        if (location < INT32_MIN || location > INT32_MAX)
          Message::fatal(loadOrigin, 0, "Inline %d of horizon %s does not fit in DATAINDEX.", il[j], name.c_str());
        locations[j] = static_cast<int>(location);
      }
    }
  }
}

void TamHorizonAdapter::doWriteAll(std::list<Attribute> const& attributes, PropertyI const& properties) {
  char const* const origin = "TamHorizonAdapter::doWriteAll";
  // HORIZONNAMES is required even when the checks below find nothing to write.
  auto namesIt = properties.findProperty(hUCString("HORIZONNAMES"));
  if (namesIt == properties.endProperty())
    Message::fatal(origin, 0, "Required Property HORIZONNAME is missing from %s.", myStoreName().c_str());
  Property const& names = *namesIt;
  // An empty list, or a first attribute without instances, writes no table, so the new dataset
  // holds nothing; m is the first attribute's instance count.
  if (attributes.empty()) return;
  unsigned int const m = attributes.front().getNInstances();
  if (m == 0) return;
  // HTIME is taken when present; HORIZONFLOATVALUES is used only without it, whatever myTimeName
  // holds.
  auto timesIt = Capi::find(attributes, hUCString("HTIME"));
  if (timesIt == attributes.end()) timesIt = Capi::find(attributes, hUCString("HORIZONFLOATVALUES"));
  if (timesIt == attributes.end())
    Message::fatal(origin, 0, "Error finding HTIME or HORIZONFLOATVALUES Attribute %s in %s.",
                   myTimeName.c_str(), myStoreName().c_str());
  Attribute const& times = *timesIt;
  Attribute const& dataIndex = myFindAttr(attributes, dataIndexName);
  Attribute const& horizonIndex = myFindAttr(attributes, "HORIZONINDEX");
  int const timeFormat = TamBuildAttribute::getFormat(times.getDataType());
  int const dataFormat = TamBuildAttribute::getFormat(dataIndex.getDataType());
  NameDetails const& details = getNameDetails();

  QvdObject table = nullptr;
  for (unsigned int i = 1; i <= m; ++i) {
    // Each instance's table name is the HORIZONNAMES entry at its HORIZONINDEX, so instances may
    // come in any order of names: index 2, 1, 3 over X, Y, Z writes tables Y, X, Z.
    hString const name = names.getString(static_cast<unsigned int>(horizonIndex.getInt32(i)));
    if (i == 1) {
      // The first instance reuses the dataset's table of the store's type and domain under its own
      // name; each later instance duplicates the previous table under the store's ident and its
      // own name.
      table = TamQvd::findTable(myDataset, QvdDtTyp(details.type.c_str()), QvdDtDom(details.domain.c_str()));
      if (table == nullptr)
        Message::fatal(origin, 0, "Error finding table for %s:%s", myStoreName().c_str(), qvdErrorString);
      QvdSet(table, QvdNname, name.c_str(), 0);
    } else {
      table = QvdDup(table, details.ident.c_str(), name.c_str());
      if (table == nullptr)
        Message::fatal(origin, 0, "Error duplicting table for %s:%s", myStoreName().c_str(), qvdErrorString);
    }
    // The times give the pick count, and DATAINDEX must hold as many locations.
    int const count = times.getLength(i);
    if (dataIndex.getLength(i) != count)
      Message::fatal(origin, 0, "Horizon %s has %d locations for %d times.", name.c_str(), dataIndex.getLength(i),
                     count);
    // A horizon without picks keeps its empty table.
    if (count == 0) continue;
    // INL and CRL are split from DATAINDEX once per table, on the first of those arrays met, and
    // both vectors stay alive until myWrite; 12340567 splits into inline 1234 and crossline 567.
    std::vector<int> inlines;
    std::vector<int> crosslines;
    for (QvdObject array = QvdFirst(table); array != nullptr; array = QvdNext(array)) {
      int const code = QvdType(array);
      if (code == QvdDtAtt("INL") || code == QvdDtAtt("CRL")) {
        if (inlines.empty()) {
          int const* locations = dataIndex.getInt32Pointer(i);
          for (int j = 0; j < count; ++j) {
            inlines.push_back(locations[j] / crosslineFactor);
            crosslines.push_back(locations[j] % crosslineFactor);
          }
        }
        TamQvd::bind(array, qvd::formatINT, code == QvdDtAtt("INL") ? inlines.data() : crosslines.data());
      } else if (code == QvdDtAtt("CDP")) {
        // bind takes a non-const pointer, hence the const_cast on the instance's storage.
        TamQvd::bind(array, dataFormat, const_cast<void*>(dataIndex.getPointer(i)));
      } else if (code == QvdDtAtt("TIME")) {
        TamQvd::bind(array, timeFormat, const_cast<void*>(times.getPointer(i)));
      } else {
        // Any other array in the table has no source among these attributes and is refused.
        Message::fatal(origin, 0, "Unknown Attribute for store %s", myStoreName().c_str());
      }
    }
    // Sends count rows from the bound arrays, so inlines and crosslines must stay alive until this
    // returns.
    myWrite(table, count);
  }
}
