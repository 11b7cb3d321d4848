/*
 * Merges stores on a single-valued primary key. Stores are taken by myDoAddStore, and the first
 * one fixes the key list and key type. The first query runs myDoValidateStores, which checks the
 * stores, drops empty ones, shares out the read-ahead budget and calls myCollateMergeData. That
 * call collects every store's groups and sorts them with sortGroups into numbered runs that tile
 * the view. Reads then map view instances to a group, by binary search or a remembered position,
 * and hand per-store spans to StoreGather, whose source index is each store's position among the
 * kept stores.
 */
#include "decorators/MergeMethodNoSecondarySort.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <map>
#include <string>
#include <utility>

#include "decorators/MergeStoreData.h"
#include "decorators/StoreGather.h"
#include "utility/DataType.h"
#include "utility/Message.h"
#include "utility/hInstance.h"

namespace Merge {

namespace {

typedef MergeMethodNoSecondarySort::StoreData StoreData;
typedef MergeMethodNoSecondarySort::Group Group;

// Group slots reserved before the first store is scanned, when the
// instances are too many to reserve one slot each.
std::size_t const initialGroupSlots = 0xA0000;
// Instances up to which a slot is reserved for each (384 MB of addresses).
unsigned long long const reservableGroups = 16ull << 20;
// Spare slots from which the group vector may be trimmed to its size.
std::size_t const spareGroupSlots = 65536;

template <class Element>
void reserveGroups(std::vector<Element>& groups, std::size_t n) {
  // reserve throws when the count exceeds max_size or memory runs out, and either case becomes a
  // fatal report that names the count.
  try {
    groups.reserve(n);
  } catch (std::exception const&) {
    Message::fatal("MergeMethodNoSecondarySort::myCollateMergeData", 0,
                   "Internal error ... could not reserve %d group bins!", static_cast<int>(n));
  }
}

// A group with its key value, as sorted: the store by its place among the
// kept stores, so that the sort moves small records and the groups are then
// rebuilt in order without reading them back at random.
template <class T>
struct Ranked {
  // A copy of the key, so comparisons during the sort never reach back into the store's key array.
  T key;
  // The store's index in the kept-store vector, set by setPosition, used to look its StoreData
  // back up.
  unsigned int store;
  unsigned int storeInstance;
  unsigned int count;
};

// Sorts the groups by their key values (of type T) in the key order,
// reversed for a descending merge, ties in no defined order, and numbers
// them, in the vector that held them.
template <class T>
void sortGroups(std::vector<hHandle<StoreData> > const& stores, std::vector<Group>& groups, bool reverse) {
  std::vector<Ranked<T> > ranked;
  reserveGroups(ranked, groups.size());
  // Groups arrive store by store, so the key array is looked up once per run of groups from one
  // StoreData.
  StoreData const* data = nullptr;
  T const* keys = nullptr;
  for (Group const& g : groups) {
    if (g.myStoreData != data) {
      data = g.myStoreData;
      keys = static_cast<T const*>(data->getPrimaryKeys());
    }
    // Before sorting, a group's myInstance indexes its store's primary-key array; after sorting,
    // the same field holds the group's first view instance.
    ranked.push_back(Ranked<T>{keys[g.myInstance], data->getPosition(), g.myStoreInstance, g.myCount});
  }
  // clear keeps the capacity, so the rebuilt groups, no more than before, are appended without
  // reallocating.
  groups.clear();
  // Swapping the comparator's arguments gives the descending order; std::sort is not stable, so
  // ties end up in no defined order.
  if (reverse) {
    std::sort(ranked.begin(), ranked.end(),
              [](Ranked<T> const& a, Ranked<T> const& b) { return keyLess(b.key, a.key); });
  } else {
    std::sort(ranked.begin(), ranked.end(),
              [](Ranked<T> const& a, Ranked<T> const& b) { return keyLess(a.key, b.key); });
  }
  // Numbering accumulates the counts: groups of 3, 2 and 4 instances start at 1, 4 and 6, and the
  // view ends at 9. Validation refused totals above 0xFFFFFFFF, so each start fits in unsigned
  // int.
  unsigned long long next = 1;
  for (Ranked<T> const& r : ranked) {
    Group g;
    g.myInstance = static_cast<unsigned int>(next);
    g.myStoreData = stores[r.store].get();
    g.myStoreInstance = r.storeInstance;
    g.myCount = r.count;
    groups.push_back(g);
    next += r.count;
  }
}

}  // namespace

MergeMethodNoSecondarySort::MergeMethodNoSecondarySort()
    : myKeyType(hNOTYPE),
      myNInstances(0),
      myBytesPerInstance(0),
      myLastFirstInstance(0),
      myLastGroup(0),
      myLastOffset(0),
      myNGroupSearches(0) {}

// Because reset is called from this class's destructor, it reaches this class's myDoReset, which
// drops the store handles and groups.
MergeMethodNoSecondarySort::~MergeMethodNoSecondarySort() { reset(); }

bool MergeMethodNoSecondarySort::myIsSupportedKeyDatatype(DataType type) {
  return type == hINT16 || type == hINT32 || type == hINT64 || type == hFLOAT32 || type == hFLOAT64;
}

// --- intake --------------------------------------------------------------------

void MergeMethodNoSecondarySort::myDoAddStore(hHandle<Store>& store) {
  char const* origin = "MergeMethodNoSecondarySort::myDoAddStore";
  if (isValidated()) Message::fatal(origin, 0, "Cannot add a store after we have started reading data!");
  Store const& s = *store;
  if (!s.isOpen()) {
    Message::fatal(origin, 0, "Trying to add the store '%s.%d' but it's not been opened!", s.getName().c_str(),
                   s.getVersion());
  }
  // The first store fixes the key list and key type. Later stores take that list unchecked here,
  // and validation compares their own key lists with it.
  if (myStores.empty()) {
    KeyList keys = s.getKeyList();
    if (keys.getNKeys() == 0) {
      Message::fatal(origin, 0, "The store '%s.%d' has no key to merge on!", s.getName().c_str(), s.getVersion());
    }
    // Built before the type checks so its label can name the store in their messages.
    hHandle<StoreData> data(new StoreData(store, keys));
    Attribute const& primary = *keys.begin();
    if (!myIsSupportedKeyDatatype(primary.getDataType())) {
      Message::fatal(origin, 0, "The store '%s' contains a key of datatype %s but we do not support this!",
                     data->getLabel().c_str(), hUtl::dataTypeName(primary.getDataType()).c_str());
    }
    if (primary.getLength() != 1) {
      Message::fatal(origin, 0, "The store '%s' contains the primary key length of %d ... we only support length = 1!!",
                     data->getLabel().c_str(), primary.getLength());
    }
    myKeyList = keys;
    myKeyType = primary.getDataType();
    myStores.push_back(data);
    return;
  }
  myStores.push_back(hHandle<StoreData>(new StoreData(store, myKeyList)));
}

// --- validation ------------------------------------------------------------------

void MergeMethodNoSecondarySort::myDoValidateStores() {
  char const* origin = "MergeMethodNoSecondarySort::validateStores";
  // With no store, validation succeeds with an empty view; the base then marks it validated,
  // refusing stores until reset.
  if (myStores.empty()) return;

  // Everything is built aside and committed only when it all succeeds.
  std::vector<hHandle<StoreData> > kept;
  std::list<hLCString> setNames;
  std::list<Attribute> attributes;
  std::map<hUCStringTable::ID, Attribute> seen;
  unsigned long long bytesPerInstance = 0;
  unsigned long long nInstances = 0;
  bool differences = false;

  for (hHandle<StoreData> const& data : myStores) {
    // A store with no instances is dropped before its keys or attributes are checked, so it cannot
    // cause a difference.
    if (data->getNInstances() == 0) {
      Message::info(origin, 0, "The store %s will be ignored as it does not contain any data",
                    data->getLabel().c_str());
      continue;
    }
    kept.push_back(data);
    Store const& store = data->getStore();
    // Only the first kept store's set name is recorded, so the list has at most one entry.
    if (setNames.empty()) setNames.push_back(store.getAttributeSetName());
    // The comparison is with the first added store's key list, even when that store was dropped as
    // empty; the message names the first kept store instead.
    if (!(store.getKeyList() == myKeyList)) {
      Message::error(origin, 0, "The keys for '%s' do not match '%s'!", data->getLabel().c_str(),
                     kept.front()->getLabel().c_str());
      differences = true;
    }
    for (auto const& entry : data->getAttributeMap()) {
      Attribute const& a = entry.second;
      if (a.isVariableLength()) {
        Message::error(origin, 0, "The attribute '%s' of the store '%s' is of variable length: it cannot be merged!",
                       a.getName().c_str(), data->getLabel().c_str());
        differences = true;
        continue;
      }
      // The first store to hold an attribute supplies its description and its share of
      // bytesPerInstance. Later stores must hold an equal one, and attributes that only they hold
      // join the union.
      auto found = seen.find(entry.first);
      if (found == seen.end()) {
        seen.emplace(entry.first, a);
        attributes.push_back(a);
        // Value size times value count, with a negative length counting as none: a 4-byte type
        // with length 3 adds 12 bytes.
        bytesPerInstance += static_cast<unsigned long long>(a.getDataTypeSize()) *
                            static_cast<unsigned long long>(std::max(a.getLength(), 0));
      } else if (!found->second.compare(a)) {
        Message::error(origin, 0, "The attribute '%s' is not the same in all the stores!", a.getName().c_str());
        differences = true;
      }
    }
    nInstances += data->getNInstances();
  }
  // Every mismatch is reported before this single fatal, so one run lists them all.
  if (differences) Message::fatal(origin, 0, "Differences found, cannot continue!");
  // View instances are numbered in unsigned int from 1, which bounds the total.
  if (nInstances > 0xFFFFFFFFull) {
    Message::fatal(origin, 0, "The stores hold %s instances together: a merge can present at most %u.",
                   std::to_string(nInstances).c_str(), 0xFFFFFFFFu);
  }

  std::vector<Group> groups;
  if (!kept.empty()) {
    // The read-ahead budget, shared evenly by the stores' key scans.
    unsigned long long cache = 0;
    if (bytesPerInstance > 0) {
      // The budget becomes instances per store: 64 MB with 128 bytes per instance over 2 stores
      // gives 67108864 / 128 / 2 = 262144. With no fixed-size attribute the budget stays 0 rather
      // than dividing by zero.
      cache = static_cast<unsigned long long>(getCacheMegabytes()) * 1048576ull / bytesPerInstance / kept.size();
    }
    for (std::size_t k = 0; k < kept.size(); ++k) {
      kept[k]->setCacheSize(static_cast<unsigned int>(std::min(cache, 0xFFFFFFFFull)));
      // The position is the store's index in kept, which becomes myStores; sortGroups and
      // StoreGather both rely on that match.
      kept[k]->setPosition(static_cast<unsigned int>(k));
    }
    myCollateMergeData(kept, groups);
  }

  // Commit: the swaps install the checked state, and the dropped stores leave with kept's old
  // contents at return. myLastGroup at the end marks that no group is remembered.
  myStores.swap(kept);
  myGroups.swap(groups);
  myAttributeSetNames.swap(setNames);
  myAttributes.swap(attributes);
  myBytesPerInstance = bytesPerInstance;
  myNInstances = static_cast<unsigned int>(nInstances);
  myLastFirstInstance = 0;
  myLastGroup = myGroups.size();
  myLastOffset = 0;
}

void MergeMethodNoSecondarySort::myCollateMergeData(std::vector<hHandle<StoreData> > const& stores,
                                                    std::vector<Group>& groups) const {
  // A store has at most one group per instance: up to a bound, room for
  // that many is reserved at once (address space only, touched as groups
  // come), so the groups are never moved; beyond it, room for a first
  // share, then for the first store's groups times the stores, plus a tenth.
  unsigned long long instances = 0;
  for (hHandle<StoreData> const& data : stores) instances += data->getNInstances();
  bool bounded = instances <= reservableGroups;
  reserveGroups(groups, bounded ? static_cast<std::size_t>(instances) : initialGroupSlots);
  for (std::size_t k = 0; k < stores.size(); ++k) {
    // Each store appends its own groups, so the vector holds them store by store in position
    // order, as sortGroups expects.
    stores[k]->collateMergeData(groups);
    // After the first store, its group count times the store count plus a tenth estimates the
    // total: 100000 groups over 4 stores reserve 440000 slots.
    if (k == 0 && !bounded) {
      std::size_t estimate =
          static_cast<std::size_t>(static_cast<double>(groups.size()) * static_cast<double>(stores.size()) * 1.1f);
      if (groups.capacity() < estimate) reserveGroups(groups, estimate);
    }
  }
  if (groups.empty()) return;

  bool reverse = isReverse();
  // withKeyType calls the lambda with a value whose type, through decltype, selects sortGroups'
  // key type; a false result is refused as an internal error.
  bool known = withKeyType(myKeyType, [&](auto zero) { sortGroups<decltype(zero)>(stores, groups, reverse); });
  if (!known) {
    Message::fatal("MergeMethodNoSecondarySort::myCollateMergeData", 0, "Internal error ... unsupported datatype!");
  }
  // After sorting, no group indexes a key array any more, so each store's keys are released.
  for (hHandle<StoreData> const& data : stores) data->releasePrimaryKeys();
  // Trimmed when a quarter or more of the room is spare: less is not worth
  // a copy of every group.
  std::size_t spare = groups.capacity() - groups.size();
  // With 1000000 groups in room for 1300000, the spare 300000 passes both tests and the vector is
  // trimmed.
  if (spare >= spareGroupSlots && spare >= groups.size() / 4) groups.shrink_to_fit();
}

// --- reset ---------------------------------------------------------------------

void MergeMethodNoSecondarySort::myDoReset() {
  myStores.clear();
  myAttributeSetNames.clear();
  myKeyList.clear();
  myAttributes.clear();
  myGroups.clear();
  myKeyType = hNOTYPE;
  myNInstances = 0;
  myBytesPerInstance = 0;
  myLastFirstInstance = 0;
  myLastOffset = 0;
  // With the groups cleared this is 0, the end position that means no group is remembered; the
  // search counter is not reset.
  myLastGroup = myGroups.size();
}

// --- queries -------------------------------------------------------------------

unsigned int MergeMethodNoSecondarySort::getNInstances() const {
  // The const validateStores runs validation on first use, so even a count query can collate the
  // stores.
  validateStores();
  return myNInstances;
}

unsigned int MergeMethodNoSecondarySort::getNStores() const {
  validateStores();
  return static_cast<unsigned int>(myStores.size());
}

KeyList MergeMethodNoSecondarySort::getKeyList() const {
  validateStores();
  return myKeyList;
}

void MergeMethodNoSecondarySort::getKeyList(KeyList& keys) const {
  validateStores();
  keys = myKeyList;
}

std::list<Attribute> MergeMethodNoSecondarySort::getAttributeList() const {
  validateStores();
  return myAttributes;
}

void MergeMethodNoSecondarySort::getAttributeList(std::list<Attribute>& list) const {
  validateStores();
  list = myAttributes;
}

Store const* MergeMethodNoSecondarySort::myFirstStore() const {
  return myStores.empty() ? nullptr : &myStores.front()->getStore();
}

std::list<Attribute> MergeMethodNoSecondarySort::getAttributeList(hUCString const& className,
                                                                  AttributeMatch::AttributeMatchType mode) const {
  validateStores();
  Store const* first = myFirstStore();
  // Without a kept store, the class query returns an empty list rather than failing.
  return first != nullptr ? first->getAttributeList(className, mode) : std::list<Attribute>();
}

bool MergeMethodNoSecondarySort::hasAttribute(hUCString const& name) const {
  validateStores();
  Store const* first = myFirstStore();
  return first != nullptr && first->hasAttribute(name);
}

Attribute MergeMethodNoSecondarySort::getAttribute(hUCString const& name) const {
  validateStores();
  Store const* first = myFirstStore();
  if (first == nullptr) {
    Message::fatal("MergeMethodNoSecondarySort::getAttribute", 0,
                   "Attribute '%s' is not in the merge: none of its stores holds instances.", name.c_str());
  }
  return first->getAttribute(name);
}

hLCString MergeMethodNoSecondarySort::getAttributeSetName() const {
  validateStores();
  return myAttributeSetNames.empty() ? hLCString() : myAttributeSetNames.front();
}

std::list<hLCString> MergeMethodNoSecondarySort::getAttributeSetList() const {
  validateStores();
  return myAttributeSetNames;
}

void MergeMethodNoSecondarySort::getAttributeSetList(std::list<hLCString>& names) const {
  validateStores();
  names = myAttributeSetNames;
}

void MergeMethodNoSecondarySort::openAttributeSet(hLCString const& name) {
  validateStores();
  hLCString merged = getAttributeSetName();
  // A blank name is always accepted, even when the merge has no set name.
  if (name.isBlank() || name == merged) return;
  Message::fatal("MergeMethodNoSecondarySort::openAttributeSet", 0,
                 "Invalid attribute set name '%s' ... we expect blank or '%s'!", name.c_str(), merged.c_str());
}

unsigned long long MergeMethodNoSecondarySort::getNGroupSearches() const { return myNGroupSearches; }

// Validates first, so dumping a merge that has not been queried collates it.
void MergeMethodNoSecondarySort::myDumpGroups() const {
  validateStores();
  std::printf("\n\n");
  for (Group const& g : myGroups) g.dump();
  std::printf("\n\n");
  std::fflush(stdout);
}

// --- reads ---------------------------------------------------------------------

std::size_t MergeMethodNoSecondarySort::myBinaryFind(unsigned int instance) const {
  // Every call counts, including out-of-range ones, so the counter measures calls rather than
  // successful finds.
  ++myNGroupSearches;
  if (instance == 0 || instance > myNInstances) return myGroups.size();
  // The last group starting at or before the instance.
  auto after = std::upper_bound(myGroups.begin(), myGroups.end(), instance,
                                [](unsigned int i, Group const& g) { return i < g.myInstance; });
  if (after == myGroups.begin()) return myGroups.size();
  // upper_bound gives the first group that starts after the instance, and the one before it holds
  // it: starts 1, 4 and 6 with instance 5 give index 1.
  return static_cast<std::size_t>(after - myGroups.begin()) - 1;
}

std::size_t MergeMethodNoSecondarySort::myGroupOf(char const* origin, unsigned int instance,
                                                  unsigned int& offset) const {
  std::size_t g = myBinaryFind(instance);
  if (g == myGroups.size()) {
    Message::fatal(origin, 0, "Internal error, could not find instance %lld in the group bins!", instance);
  }
  Group const& group = myGroups[g];
  // The found group must actually contain the instance. The offset is 1-based, so a group starting
  // at 4 with count 2 gives instance 5 offset 2.
  if (instance < group.myInstance || instance - group.myInstance >= group.myCount) {
    Message::fatal(origin, 0, "Internal error, found invalid group (%lld:%lld) when searching for instance %lld!",
                   group.myInstance, group.myCount, instance);
  }
  offset = instance - group.myInstance + 1;
  return g;
}

void MergeMethodNoSecondarySort::read(Attribute& values, unsigned int first, unsigned int last) const {
  char const* origin = "MergeMethodNoSecondarySort::read(range)";
  validateStores();
  unsigned int n = myNInstances;
  // An empty view refuses every range, since n is 0.
  if (first == 0 || first > n || last < first || last > n) {
    Message::fatal(origin, 0, "INvalid range specification %lld:%lld ... valid values are 1:%lld", first, last, n);
  }
  std::size_t g;
  unsigned int offset;
  // The remembered group is reused only while it is a valid position; after validation or reset it
  // is the end and never matches.
  if (first == myLastFirstInstance && myLastGroup < myGroups.size()) {
    g = myLastGroup;
    offset = myLastOffset;
  } else if (first == 1) {
    g = 0;
    offset = 1;
  } else {
    g = myGroupOf(origin, first, offset);
  }
  myLastFirstInstance = first;
  myLastGroup = g;
  myLastOffset = offset;

  unsigned int count = last - first + 1;
  values.resize(count, nullptr, nullptr, nullptr);
  StoreGather gather(values, origin, 0);
  // Sources are added in myStores order, so each store's index in the gather equals its position.
  for (hHandle<StoreData> const& data : myStores) gather.addSource(data->getStore(), data->hasAttribute(values));
  unsigned int dest = 1;
  while (count > 0) {
    Group const& group = myGroups[g];
    // A group of 5 entered at offset 3 gives at most 3 instances; later groups are read from
    // offset 1.
    unsigned int take = std::min(count, group.myCount - offset + 1);
    // myStoreInstance is the group's first instance in its store, so offset 1 reads that one.
    gather.add(group.myStoreData->getPosition(), group.myStoreInstance + offset - 1, take, dest);
    dest += take;
    count -= take;
    offset = 1;
    ++g;
  }
  gather.flush();
}

void MergeMethodNoSecondarySort::read(Attribute& values, std::vector<unsigned int> const& instances) const {
  char const* origin = "MergeMethodNoSecondarySort::read(list)";
  validateStores();
  if (instances.empty()) Message::fatal(origin, 0, "No list specified!");
  // A contiguous list is read as a range, which also uses and updates the remembered group.
  if (hUtl::isListARange(instances)) {
    read(values, instances.front(), instances.back());
    return;
  }
  values.resize(static_cast<unsigned int>(instances.size()), nullptr, nullptr, nullptr);
  StoreGather gather(values, origin, 0);
  for (hHandle<StoreData> const& data : myStores) gather.addSource(data->getStore(), data->hasAttribute(values));
  // current starts at the end, so the first instance always searches; later instances inside the
  // same group skip the search.
  std::size_t current = myGroups.size();
  for (std::size_t k = 0; k < instances.size(); ++k) {
    unsigned int i = instances[k];
    unsigned int offset;
    // An instance beyond the view fails this test and is then refused by myGroupOf.
    if (current < myGroups.size() && i >= myGroups[current].myInstance &&
        i - myGroups[current].myInstance < myGroups[current].myCount) {
      offset = i - myGroups[current].myInstance + 1;
    } else {
      current = myGroupOf(origin, i, offset);
    }
    Group const& group = myGroups[current];
    // Each instance is gathered singly into slot k + 1, which keeps list order and duplicates.
    gather.add(group.myStoreData->getPosition(), group.myStoreInstance + offset - 1, 1,
               static_cast<unsigned int>(k + 1));
  }
  gather.flush();
}

}  // namespace Merge
