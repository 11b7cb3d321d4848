/*
 * Builds and serves infill templates, which are an attribute's values laid out over a grid of
 * virtual instances that the primary and secondary key attributes define. Templates live in
 * sixteen lazily made maps, one per pair of primary and attribute value types, reached by a
 * compile-time index; withTypePair turns run-time data types into those typed calls and refuses
 * any other type fatally. addKeyAttributes must come first: building the secondary key fills the
 * group index and cumulative group ends and starts a new grid number, and the primary key is then
 * laid onto that grid. Every other template is laid onto the current grid once, and is laid again
 * when the padding limits change. Reads cache the laid template per attribute name and type, valid
 * for one grid number and source change count, and translation maps virtual instances back to
 * store instances by binary search.
 */
#include "indexing/InfillAttributeSetIndexingTable.h"

#include <algorithm>
#include <new>

#include "indexing/InfillQueries.h"
#include "indexing/InfillReads.h"
#include "utility/Message.h"

namespace {

// The reason given by myMustHaveKeys when a query comes before the keys are in place.
char const* const keysText = "Key attributes have to be added first before calling this method.";

hString typeName(DataType type) { return hUtl::dataTypeName(type); }

typedef InfillTableDetail::TypeRefusal Refusal;

[[noreturn]] void refuse(Refusal const& refusal) {
  Message::fatal(refusal.origin, 0, refusal.text, typeName(refusal.type).c_str());
}

// Calls f with zeros of the C++ types of the primary key's type and the
// attribute's type; refused, fatal, when either is not one of the four.
template <class F>
void withTypePair(DataType primary, DataType attribute, Refusal const& attributeRefusal,
                  Refusal const& primaryRefusal, F&& f) {
  // When both types are unknown, the primary refusal is the one raised, because the inner call
  // never runs.
  bool const known = withIndexValueType(primary, [&](auto p) {
    if (!withIndexValueType(attribute, [&](auto a) { f(p, a); })) refuse(attributeRefusal);
  });
  if (!known) refuse(primaryRefusal);
}

// Runs f; an allocation sized by the data that fails there fails the call
// through the message facility, as any other failure of the build does.
template <class F>
void withinMemory(char const* origin, hUCString const& name, F&& f) {
  // Only std::bad_alloc is turned into a fatal message; every other exception passes through
  // unchanged.
  try {
    f();
  } catch (std::bad_alloc const&) {
    Message::fatal(origin, 0, "There is not enough memory to infill attribute %s over its grid.", name.c_str());
  }
}

}  // namespace

InfillAttributeSetIndexingTable::InfillAttributeSetIndexingTable(AttributeSet& attributeSet, AttrPadType padType)
    : AttributeSetIndexingTable(attributeSet), myPadType(padType) {}

InfillAttributeSetIndexingTable::InfillAttributeSetIndexingTable(AttributeFile* attributeFile, AttrPadType padType)
    : AttributeSetIndexingTable(attributeFile), myPadType(padType) {}

InfillAttributeSetIndexingTable::~InfillAttributeSetIndexingTable() {}

template <class T1, class T2>
InfillTemplateMap<T1, T2>& InfillAttributeSetIndexingTable::GetMapInstance() {
  // The slot is the primary index times 4 plus the attribute index; for example, a double primary
  // key with an int attribute gives 3 times 4 plus 0, which is 12. The map is created on first
  // use.
  auto& map = std::get<IndexValueType<T1>::index * 4 + IndexValueType<T2>::index>(myTemplateMaps);
  if (!map) map.reset(new InfillTemplateMap<T1, T2>());
  return *map;
}

// --- keys and pad settings --------------------------------------------------

void InfillAttributeSetIndexingTable::addKeyAttributes(Attribute const& primary, Attribute const& secondary) {
  // A non-empty name means the keys were added already; padding changes go through
  // applyPaddingLimits instead.
  if (!myInfilledAttributeName.isEmpty())
    Message::fatal("InfillAttributeSetIndexingTable::addKeyAttributes", 0,
                   "Can't reset infilled attribute name. Currently using attribute %s", myInfilledAttributeName.c_str());
  myInfilledAttributeName = secondary.getName();
  myPrimaryDataType = primary.getDataType();
  myPrimaryKey = primary;
  mySecondaryKey = secondary;
  // The secondary key is built as a key first, which makes the grid, and the primary key is then
  // laid onto that grid as a non-key. myGridReady is set only after all three steps return.
  myAddAttribute(myPrimaryKey, mySecondaryKey, true);
  myAddAttribute(myPrimaryKey, myPrimaryKey, false);
  myResetPrimaryAttrValues(myPrimaryKey);
  myGridReady = true;
}

void InfillAttributeSetIndexingTable::applyPaddingLimits(double lower, double upper, double increment) {
  // Kept so that a failed rebuild of the keys can restore the settings that made the current grid.
  PadSettings const previous = {myPadLower, myPadUpper, myPadIncrement, myPadType};
  myPadLower = lower;
  myPadType = PAD_USER_LIMITS;
  myPadUpper = upper;
  myPadIncrement = increment;
  // Before the keys exist, the limits are only stored, to be used when the keys are built.
  if (!myInfilledAttributeName.isEmpty()) myResetPaddingForKeyAttributes(previous);
}

void InfillAttributeSetIndexingTable::getAttributePadLimits(double& lower, double& upper, double& increment) const {
  lower = myPadLower;
  upper = myPadUpper;
  increment = myPadIncrement;
}

void InfillAttributeSetIndexingTable::myAddAttribute(Attribute const& primary, Attribute const& attribute,
                                                     bool isKey) {
  char const* const text = "Can't handle data type %s of primary Attribute";
  withTypePair(primary.getDataType(), attribute.getDataType(),
               {"AttributeSetIndexingTable::addKeyAttributes", text, attribute.getDataType()},
               {"InfillAttributeSetIndexingTable::myAddAttribute", text, primary.getDataType()},
               [&](auto p, auto a) { myAddAttributeOfPair<decltype(p), decltype(a)>(primary, attribute, isKey); });
}

template <class T1, class T2>
GroupSizeInfillTemplate<T1, T2>& InfillAttributeSetIndexingTable::myAddAttributeOfPair(Attribute const& primary,
                                                                                       Attribute const& attribute,
                                                                                       bool isKey) {
  InfillTemplateMap<T1, T2>& map = GetMapInstance<T1, T2>();
  // The shortcut applies only to non-key templates, and only once a grid exists, since myGrid
  // stays 0 until the first key build.
  if (!isKey && myGrid != 0) {
    // A template already laid onto the grid: the build would only set its
    // pad flag, and laying it again would change nothing.
    auto found = map.find(attribute.getName());
    if (found != map.end() && found->second.laidOnGrid() == myGrid) {
      // Only the pad flag follows the current pad type: 1 unless the pad type is PAD_OWN_RANGE.
      found->second.myPadded = myPadType != PAD_OWN_RANGE ? 1 : 0;
      return found->second;
    }
  }
  withinMemory("InfillAttributeSetIndexingTable::myBuildInfillGroup", attribute.getName(),
               [&] { myAddAttributeOfPairWithin<T1, T2>(primary, attribute, isKey); });
  return map.find(attribute.getName())->second;
}

template <class T1, class T2>
void InfillAttributeSetIndexingTable::myAddAttributeOfPairWithin(Attribute const& primary, Attribute const& attribute,
                                                                 bool isKey) {
  InfillTemplateMap<T1, T2>& map = GetMapInstance<T1, T2>();
  // Passed in and read back, so whatever the build leaves in limits and increment becomes the
  // table's pad settings.
  std::pair<double, double> limits(myPadLower, myPadUpper);
  double increment = myPadIncrement;
  myBuildInfillGroup<T1, T2>(myGetDataAdaptor(), primary, attribute, map, myGetBatch(), isKey, limits, increment,
                             myPadType);
  myPadLower = limits.first;
  myPadUpper = limits.second;
  myPadIncrement = increment;
  GroupSizeInfillTemplate<T1, T2>& infill = map.find(attribute.getName())->second;
  if (isKey) {
    myGetGroupsAndInstancesLists2(infill, myGroupIndex);
    // A new grid: every other template is laid onto it before it is used.
    ++myGrid;
    myGroupEnds.clear();
    unsigned long long total = 0;
    // Running totals of each group's count. Counts 4, 3 and 5 give ends 4, 7 and 12, so virtual
    // instances 1 to 4 fall in group 0, 5 to 7 in group 1 and 8 to 12 in group 2.
    for (InfillGroupIndexEntry const& entry : myGroupIndex) myGroupEnds.push_back(total += entry.first.second);
    infill.markLaidOnGrid(myGrid);
  } else if (infill.laidOnGrid() != myGrid) {
    // Laying a template onto the grid it lies on changes nothing: it is laid
    // once per grid.
    mySetInstancesLists2(infill, myGroupIndex);
    infill.markLaidOnGrid(myGrid);
  }
}

void InfillAttributeSetIndexingTable::myResetPaddingForKeyAttributes(PadSettings const& previous) {
  static char const* const origin = "InfillAttributeSetIndexingTable::resetPaddingForKeyAttributes";
  // Only the secondary key's rebuild is undone on failure; the pad settings are restored and the
  // failure is passed on.
  try {
    withTypePair(myPrimaryKey.getDataType(), mySecondaryKey.getDataType(),
                 {origin, "Can't handle the secondary key attribute's data type%s ", mySecondaryKey.getDataType()},
                 {origin, "Can't handle data type %s of Attribute", myPrimaryKey.getDataType()},
                 [&](auto p, auto s) { myRebuildSecondaryKey<decltype(p), decltype(s)>(); });
  } catch (...) {
    // The grid has not changed: the settings that made it stay in force.
    myPadLower = previous.lower;
    myPadUpper = previous.upper;
    myPadIncrement = previous.increment;
    myPadType = previous.type;
    throw;
  }
  // Queries are refused from here until the primary key is laid onto the new grid.
  myGridReady = false;
  // The primary key's padded positions are those of the old grid: cleared,
  // so that its lay-out leaves no store instance of the old grid at a
  // position that the new one pads.
  withIndexValueType(myPrimaryDataType, [&](auto p) {
    using T = decltype(p);
    InfillTemplateMap<T, T>& map = GetMapInstance<T, T>();
    auto found = map.find(myPrimaryKey.getName());
    if (found != map.end()) found->second.removeNonStoreValues();
  });
  myAddAttribute(myPrimaryKey, myPrimaryKey, false);
  myResetPrimaryAttrValues(myPrimaryKey);
  myGridReady = true;
  // The other templates are laid last, once both keys describe the new grid.
  myRelayOtherTemplates();
}

template <class T1, class T2>
void InfillAttributeSetIndexingTable::myRebuildSecondaryKey() {
  InfillTemplateMap<T1, T2>& map = GetMapInstance<T1, T2>();
  auto found = map.find(mySecondaryKey.getName());
  if (found == map.end()) {
    // The first build of the keys failed: build them now.
    myAddAttributeOfPair<T1, T2>(myPrimaryKey, mySecondaryKey, true);
    return;
  }
  // A copy taken before the padded pairs are removed, so a failed rebuild can put the old key back
  // in full.
  GroupSizeInfillTemplate<T1, T2> const kept = found->second;
  found->second.removeNonStoreValues();
  try {
    myAddAttributeOfPair<T1, T2>(myPrimaryKey, mySecondaryKey, true);
  } catch (...) {
    map.find(mySecondaryKey.getName())->second = kept;
    throw;
  }
}

void InfillAttributeSetIndexingTable::myResetPrimaryAttrValues(Attribute const& primary) {
  bool const known = withIndexValueType(myPrimaryDataType, [&](auto p) {
    using T = decltype(p);
    InfillTemplateMap<T, T>& map = GetMapInstance<T, T>();
    auto found = map.find(primary.getName());
    // A primary key without a template is left alone; only an unknown primary type is fatal.
    if (found != map.end()) myResetAllGroupValuesTemplate(found->second);
  });
  if (!known)
    Message::fatal("InfillAttributeSetIndexingTable::myResetPrimaryAttrValues", 0,
                   "Can't handle data type %s of primary Attribute", typeName(primary.getDataType()).c_str());
}

void InfillAttributeSetIndexingTable::myRelayOtherTemplates() {
  withIndexValueType(myPrimaryDataType, [&](auto p) {
    using T1 = decltype(p);
    // Each of the four attribute types is tried against the primary type; maps never created are
    // skipped inside.
    myRelayOtherTemplatesOfPair<T1, int>();
    myRelayOtherTemplatesOfPair<T1, long long>();
    myRelayOtherTemplatesOfPair<T1, float>();
    myRelayOtherTemplatesOfPair<T1, double>();
  });
}

template <class T1, class T2>
void InfillAttributeSetIndexingTable::myRelayOtherTemplatesOfPair() {
  auto const& map = std::get<IndexValueType<T1>::index * 4 + IndexValueType<T2>::index>(myTemplateMaps);
  if (!map) return;
  DataType const type = IndexValueType<T2>::dataType;
  for (auto& entry : *map) {
    // Keys are recognised by both type and name, because an attribute of the same name can sit in
    // the map of another type pair. The secondary key was rebuilt already and the primary key was
    // laid by the caller.
    bool const isKey = (type == mySecondaryKey.getDataType() && entry.first == mySecondaryKey.getName()) ||
                       (type == myPrimaryDataType && entry.first == myPrimaryKey.getName());
    if (isKey) continue;
    // Padded pairs of the old grid are removed first, so only store values are laid onto the new
    // one.
    entry.second.removeNonStoreValues();
    withinMemory("InfillAttributeSetIndexingTable::resetPaddingForKeyAttributes", entry.first,
                 [&] { mySetInstancesLists2(entry.second, myGroupIndex); });
    entry.second.markLaidOnGrid(myGrid);
  }
}

void InfillAttributeSetIndexingTable::myMustHaveKeys(char const* origin) const {
  if (!myGridReady) Message::fatal(origin, 0, "%s", keysText);
}

// --- queries and reads ------------------------------------------------------

void InfillAttributeSetIndexingTable::locateByGroups(Attribute const& wanted, unsigned int first, unsigned int last,
                                                     std::vector<unsigned int>& list) {
  static char const* const origin = "InfillAttributeSetIndexingTable::locateByGroups";
  long long const nValues = wanted.getTotalLength();
  // The total length is capped at the largest unsigned int. A last of 0 means through the final
  // value.
  unsigned int const n = nValues > 0xffffffffLL ? 0xffffffffU : static_cast<unsigned int>(nValues);
  if (last == 0) last = n;
  myCheckFirstLast(first, last, n);
  myMustHaveKeys(origin);
  // Lays the wanted attribute onto the grid, a no-op when it already lies there, and then lists
  // from its template.
  auto serve = [&](auto p, auto a) {
    typedef decltype(p) T1;
    typedef decltype(a) T2;
    myAddAttributeOfPair<T1, T2>(myPrimaryKey, wanted, false);
    ::myListOfAttributeWanted(wanted, list, first, last, GetMapInstance<T1, T2>().find(wanted.getName())->second);
  };
  DataType const type = wanted.getDataType();
  // Only an int primary key with any of the four attribute types, and a double primary key with an
  // int attribute, reach serve; every other pairing ends in a fatal message.
  switch (myPrimaryDataType) {
    case hINT32:
      if (!withIndexValueType(type, [&](auto a) { serve(int(), a); }))
        Message::fatal(origin, 0, "Can't handle this Attribute data type %s", typeName(type).c_str());
      return;
    case hFLOAT64:
      switch (type) {
        case hINT32:
          serve(double(), int());
          return;
        case hINT64:
          Message::fatal(origin, 0, "Add code hINT64");
        case hFLOAT32:
          Message::fatal(origin, 0, "Add code hFLOAT32");
        case hFLOAT64:
          Message::fatal(origin, 0, "Add code hFLOAT64");
        default:
          Message::fatal(origin, 0, "Can't handle this Attribute data type %s", typeName(type).c_str());
      }
    default:
      // Groups of any other primary type are not located: refused rather
      // than answered with the list unchanged.
      Message::fatal(origin, 0, "Can't handle data type %s of primary Attribute", typeName(myPrimaryDataType).c_str());
  }
}

void InfillAttributeSetIndexingTable::getGroupsAndSizes(Attribute& groups, std::vector<unsigned int>& sizes,
                                                        hUtlSort::SortOrder::SortOrderType order) {
  static char const* const origin = "InfillAttributeSetIndexingTable::getGroupsAndSizes";
  myMustHaveKeys(origin);
  BasicDataAdaptor::mustDescribeOneValue(origin, groups);
  // The attribute is laid onto the grid before the whole map of its type pair is handed to the
  // query.
  myRegisterAnd(groups,
                {"AttributeSetIndexingTable::getGroupsAndSizes", "Can't handle data type %s of Attribute",
                 groups.getDataType()},
                {origin, "Can't handle data type %s of primary Attribute", myPrimaryDataType},
                [&](auto const& map) { ::myGetGroupsAndSizes(groups, sizes, order, map); });
}

void InfillAttributeSetIndexingTable::getUnique(Attribute& values, hUtlSort::SortOrder::SortOrderType order) {
  static char const* const origin = "InfillAttributeSetIndexingTable::getUnique";
  myMustHaveKeys(origin);
  myGetDataAdaptor().mustHaveAttribute(origin, values.getName());
  BasicDataAdaptor::mustDescribeOneValue(origin, values);
  myRegisterAnd(values,
                {"AttributeSetIndexingTable::getUniquw", "Can't handle the attribute's data type %s ",
                 values.getDataType()},
                {origin, "Can't handle data type %s of Attribute", values.getDataType()},
                [&](auto const& map) { ::myGetUniqueTemplate(values, map, order); });
}

void InfillAttributeSetIndexingTable::doReadRange(Attribute& values, unsigned int first, unsigned int last) {
  static char const* const origin = "InfillAttributeSetIndexingTable::doReadRange";
  myMustHaveKeys(origin);
  // The values are passed as int only for the message text.
  if (last < first)
    Message::fatal(origin, 0, "Requested last instance <%d> is less than request first instance <%d>",
                   static_cast<int>(last), static_cast<int>(first));
  unsigned long long const changes = myGetDataAdaptor().getAttributeChanges();
  // A template cached for this attribute, or null when it must be looked up by name.
  void* const laid = myLaidForRead(values, changes);
  if (laid == nullptr) myGetDataAdaptor().mustHaveAttribute(origin, values.getName());
  BasicDataAdaptor::mustDescribeOneValue(origin, values);
  // The range starts on the grid; what lies beyond its last position reads 0.
  infillMustBeOnGrid(origin, first, myNVirtualInstances());
  myRegisterForRead(origin, values, laid, changes, [&](auto const& infill) {
    // Sized to the inclusive range: first 5 and last 8 make 4 values.
    values.resize(last - first + 1, nullptr, nullptr, nullptr);
    ::myReadRangeTemplate(values, infill, first, last);
  });
}

void InfillAttributeSetIndexingTable::doReadList(Attribute& values, std::vector<unsigned int> const& list) {
  static char const* const origin = "InfillAttributeSetIndexingTable::doReadList";
  myMustHaveKeys(origin);
  unsigned long long const changes = myGetDataAdaptor().getAttributeChanges();
  void* const laid = myLaidForRead(values, changes);
  if (laid == nullptr) myGetDataAdaptor().mustHaveAttribute(origin, values.getName());
  BasicDataAdaptor::mustDescribeOneValue(origin, values);
  unsigned long long const nVirtual = myNVirtualInstances();
  // Every listed instance is checked before anything is read.
  for (unsigned int v : list) infillMustBeOnGrid(origin, v, nVirtual);
  myRegisterForRead(origin, values, laid, changes, [&](auto const& infill) {
    values.resize(static_cast<unsigned int>(list.size()), nullptr, nullptr, nullptr);
    ::myReadListTemplate(values, infill, list);
  });
}

void* InfillAttributeSetIndexingTable::myLaidForRead(Attribute const& values, unsigned long long changes) const {
  // A source that keeps no change count is asked by name every time.
  if (changes == 0) return nullptr;
  auto found = myReadTemplates.find({values.getNameID(), values.getDataType()});
  // A cached template is valid for one grid and one change count; a new grid or any change in the
  // source forces it to be laid again.
  if (found == myReadTemplates.end() || found->second.grid != myGrid || found->second.changes != changes)
    return nullptr;
  return found->second.infill;
}

template <class F>
void InfillAttributeSetIndexingTable::myRegisterForRead(char const* origin, Attribute const& values, void* laid,
                                                        unsigned long long changes, F&& then) {
  withTypePair(myPrimaryDataType, values.getDataType(),
               {"memberName", "Can't handle the attribute's data type %s ", values.getDataType()},
               {origin, "Can't handle data type %s of Attribute", values.getDataType()}, [&](auto p, auto a) {
                 typedef GroupSizeInfillTemplate<decltype(p), decltype(a)> Template;
                 Template* infill = static_cast<Template*>(laid);
                 // A cached template on the current grid only has its pad flag refreshed;
                 // otherwise the template is laid and recorded with the grid and change count it
                 // was made for.
                 if (infill != nullptr && infill->laidOnGrid() == myGrid) {
                   // As myAddAttributeOfPair leaves a template laid on the grid.
                   infill->myPadded = myPadType != PAD_OWN_RANGE ? 1 : 0;
                 } else {
                   infill = &myAddAttributeOfPair<decltype(p), decltype(a)>(myPrimaryKey, values, false);
                   myReadTemplates[{values.getNameID(), values.getDataType()}] = {infill, myGrid, changes};
                 }
                 then(*infill);
               });
}

template <class F>
void InfillAttributeSetIndexingTable::myRegisterAnd(Attribute const& attribute, Refusal const& attributeType,
                                                    Refusal const& primaryType, F&& then) {
  withTypePair(myPrimaryDataType, attribute.getDataType(), attributeType, primaryType, [&](auto p, auto a) {
    typedef decltype(p) T1;
    typedef decltype(a) T2;
    myAddAttributeOfPair<T1, T2>(myPrimaryKey, attribute, false);
    then(GetMapInstance<T1, T2>());
  });
}

unsigned long long InfillAttributeSetIndexingTable::myNVirtualInstances() const {
  // The total number of virtual instances is the last running end, or 0 before the keys are built.
  return myGroupEnds.empty() ? 0 : myGroupEnds.back();
}

// --- translation ------------------------------------------------------------

void InfillAttributeSetIndexingTable::doTranslateInstList(std::vector<unsigned int> const& virtualInstances,
                                                          std::vector<unsigned int>& storeInstances,
                                                          std::list<std::pair<unsigned int, unsigned int>>& pairs) const {
  // A virtual instance that maps to no store instance stays 0 and adds no pair.
  storeInstances.assign(virtualInstances.size(), 0);
  // The groups number consecutive runs of virtual instances, and each
  // group's pairs rise by virtual instance.
  std::vector<unsigned long long> const& ends = myGroupEnds;
  for (std::size_t k = 0; k < virtualInstances.size(); ++k) {
    unsigned int const v = virtualInstances[k];
    if (v == 0) continue;
    // The first group whose running end is at least v holds v. With ends 4, 7 and 12, v of 5 finds
    // group 1, and v of 13 runs past the end and is skipped.
    auto group = std::lower_bound(ends.begin(), ends.end(), static_cast<unsigned long long>(v));
    if (group == ends.end()) continue;
    InfillInstancePairs const& inGroup = myGroupIndex[static_cast<std::size_t>(group - ends.begin())].second;
    // A binary search on each pair's virtual instance, its second member, which relies on the
    // pairs rising within the group.
    auto found = std::lower_bound(inGroup.begin(), inGroup.end(), v,
                                  [](std::pair<unsigned int, unsigned int> const& pair, unsigned int virtualInstance) {
                                    return pair.second < virtualInstance;
                                  });
    // A position with no pair, such as a padded one, keeps store instance 0.
    if (found == inGroup.end() || found->second != v) continue;
    storeInstances[k] = found->first;
    // Pairs are appended in the order of the request, and only for positions that were found.
    pairs.push_back(*found);
  }
}
