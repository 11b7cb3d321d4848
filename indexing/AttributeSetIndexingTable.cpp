/*
 * Answers index questions about the instances an adaptor reads, over an attribute set or an
 * attribute file, in batches whose size is worked out once. myBuildListByKeys matches tuples of
 * key values against every instance's key values. For this it uses a hash table of tuples, built
 * once before the instances are read. The group queries share one table per attribute name and
 * value type. myBuildAndGetGroupSize builds that table from all instances on first use; listing
 * the instances of wanted values, groups with their sizes, and unique values then read it. Bad
 * input raises through Message::fatal.
 */
#include "indexing/AttributeSetIndexingTable.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "model/AttributeSet.h"
#include "model/KeyList.h"
#include "stores/offload/AttributeFile.h"
#include "utility/DataType.h"
#include "utility/Message.h"
#include "utility/hString.h"

namespace {

char const* const buildOrigin = "AttributeSetIndexingTable::myBuildAndGetGroupSize";
char const* const keysOrigin = "AttributeSetIndexingTable::myBuildListByKeys";
char const* const typeText =
    "Can only function with Int32, Int64, Float32 and Float64 groups at the moment. Your Attribute %s is of type %s.";

// The values of an attribute of type T that holds at least one instance.
template <class T>
T const* valuesOf(Attribute const& attribute) {
  // Instances are numbered from 1, so position 1 is where the values held start.
  return static_cast<T const*>(attribute.getPointer(1));
}
template <class T>
T* valuesOf(Attribute& attribute) {
  return static_cast<T*>(attribute.getPointer(1));
}

[[noreturn]] void typeFailure(char const* origin, Attribute const& attribute) {
  // Marked noreturn: the callers' switch defaults return nothing after it.
  Message::fatal(origin, 0, typeText, attribute.getName().c_str(), hUtl::dataTypeName(attribute.getDataType()).c_str());
}

// One key attribute of a look-up: the requested tuple values and the values
// of the batch being compared, of one of the four types.
struct KeyColumn {
  DataType type;
  // Points to the requested tuple values, one per tuple.
  void const* tuples;
  // Null until the first batch is read; the pointer is then reset for every batch.
  void const* batch;
};

template <class T>
bool sameValue(KeyColumn const& key, unsigned int instance, unsigned int tuple) {
  // Compares with ==, so NaN never matches and -0.0 matches 0.0.
  return static_cast<T const*>(key.batch)[instance] == static_cast<T const*>(key.tuples)[tuple];
}

bool sameValue(KeyColumn const& key, unsigned int instance, unsigned int tuple) {
  switch (key.type) {
    case hINT32:
      return sameValue<int>(key, instance, tuple);
    case hINT64:
      return sameValue<long long>(key, instance, tuple);
    case hFLOAT32:
      return sameValue<float>(key, instance, tuple);
    // Only hFLOAT64 reaches here, because the key types are checked first.
    default:
      return sameValue<double>(key, instance, tuple);
  }
}

// A hash of value k of one key column (tuples or batch), equal for values
// that compare equal (so -0.0 as 0.0); no use for NaN, which matches nothing.
template <class T>
std::uint64_t bitsOf(void const* values, unsigned int k) {
  T value = static_cast<T const*>(values)[k];
  if constexpr (std::is_floating_point<T>::value) {
    // -0.0 == 0 holds, so the assignment turns it into +0.0 and both zeros hash the same.
    if (value == T(0)) value = T(0);
    std::uint64_t bits = 0;
    // The value's bytes are copied into a zeroed word, so a float fills only sizeof(float) bytes
    // of it.
    std::memcpy(&bits, &value, sizeof(T));
    return bits;
  } else {
    // An integer maps by value, so equal values in a tuple and in a batch give equal bits.
    return static_cast<std::uint64_t>(value);
  }
}

template <class T>
bool isNaN(void const* values, unsigned int k) {
  if constexpr (std::is_floating_point<T>::value) {
    return std::isnan(static_cast<T const*>(values)[k]);
  } else {
    return false;
  }
}

// The hash of row k over all columns (of their tuples or their batch), and
// whether one of its values is NaN.
std::uint64_t rowHash(std::vector<KeyColumn> const& columns, bool tuples, unsigned int k, bool& nan) {
  // Every row starts from the same seed, so rows with equal values give equal hashes.
  std::uint64_t hash = 0x84222325cbf29ce4ULL;
  nan = false;
  for (KeyColumn const& column : columns) {
    void const* values = tuples ? column.tuples : column.batch;
    std::uint64_t bits = 0;
    switch (column.type) {
      case hINT32:
        bits = bitsOf<int>(values, k);
        break;
      case hINT64:
        bits = bitsOf<long long>(values, k);
        break;
      case hFLOAT32:
        nan = nan || isNaN<float>(values, k);
        bits = bitsOf<float>(values, k);
        break;
      default:
        nan = nan || isNaN<double>(values, k);
        bits = bitsOf<double>(values, k);
        break;
    }
    // Each column's bits are mixed into the running hash, so the same values in another column
    // order hash differently.
    hash = (hash ^ (bits + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2))) * 0xff51afd7ed558ccdULL;
  }
  return hash;
}

// Row hashes, each to an unsigned int (~0u until set), in an open-addressed
// table of a power of two slots, at least twice the rows, probed linearly
// from the hash's top bits: a look-up mostly reads one slot.
class TupleTable {
 public:
  // The slot count is the smallest power of two of at least 2 and at least twice the rows. For
  // rows = 3, size goes 2, 4, 8 and bits 1, 2, 3, so the top 3 bits pick one of 8 slots.
  explicit TupleTable(unsigned int rows) {
    std::size_t size = 2;
    int bits = 1;
    while (size < 2 * std::size_t(rows)) size <<= 1, ++bits;
    myShift = 64 - bits;
    mySlots.assign(size, Slot{0, ~0u});
  }
  // The value of the hash, made (~0u) when the table lacks it.
  unsigned int& slot(std::uint64_t hash) {
    // This records the hash even when the slot is new. A new slot's value stays ~0u until the
    // caller stores a tuple in it.
    Slot& s = mySlots[myFind(hash)];
    s.hash = hash;
    return s.value;
  }
  // The value of the hash, ~0u when the table lacks it.
  unsigned int first(std::uint64_t hash) const { return mySlots[myFind(hash)].value; }

 private:
  struct Slot {
    std::uint64_t hash;
    unsigned int value;
  };
  // The hash's slot, or the free slot where it would go.
  std::size_t myFind(std::uint64_t hash) const {
    std::size_t const mask = mySlots.size() - 1;
    std::size_t k = static_cast<std::size_t>(hash >> myShift);
    while (mySlots[k].value != ~0u && mySlots[k].hash != hash) k = (k + 1) & mask;
    return k;
  }
  std::vector<Slot> mySlots;
  int myShift = 63;
};

}  // namespace

// The table owns the adaptor it makes; the destructor deletes it.
AttributeSetIndexingTable::AttributeSetIndexingTable(AttributeSet& attributeSet)
    : myBatchSize(0), myDataAdaptor(new BasicDataAdaptor(&attributeSet)) {}

AttributeSetIndexingTable::AttributeSetIndexingTable(AttributeFile* attributeFile)
    : myBatchSize(0), myDataAdaptor(new BasicDataAdaptor(attributeFile)) {}

AttributeSetIndexingTable::~AttributeSetIndexingTable() { delete myDataAdaptor; }

unsigned int AttributeSetIndexingTable::locateByKeys(KeyList const& keys, std::vector<unsigned int>& list,
                                                     bool allowDuplicates) const {
  return myBuildListByKeys(keys, list, allowDuplicates);
}

void AttributeSetIndexingTable::locateByGroups(Attribute const& wanted, unsigned int first, unsigned int last,
                                               std::vector<unsigned int>& list) const {
  myBuildList(wanted, list, first, last);
}

void AttributeSetIndexingTable::getGroupsAndSizes(Attribute& groups, std::vector<unsigned int>& sizes,
                                                  hUtlSort::SortOrder::SortOrderType order) const {
  doGetGroupsAndSizes(groups, sizes, order);
}

void AttributeSetIndexingTable::getUnique(Attribute& values, hUtlSort::SortOrder::SortOrderType order) const {
  doGetUnique(values, order);
}

unsigned int AttributeSetIndexingTable::myGetBatch() const {
  // Zero means not yet worked out; later calls reuse the cached size.
  if (myBatchSize != 0) return myBatchSize;
  unsigned long long const n = myDataAdaptor->getNAttributes();
  if (n == 0) {
    myBatchSize = 5000;
  } else {
    // More than 250,000 attributes would give 0: read one instance at a time.
    myBatchSize = static_cast<unsigned int>(std::max(1000000ULL / (4 * n), 1ULL));
  }
  return myBatchSize;
}

void AttributeSetIndexingTable::myCheckFirstLast(unsigned int first, unsigned int last, unsigned int n) const {
  static char const* const origin = "AttributeSetIndexingTable::myCheckFirstLast()";
  // Instance numbers start at 1, so first = 0 is rejected.
  if (first == 0) Message::fatal(origin, 0, "first instance must be >0, yours was %d", first);
  if (first > last) Message::fatal(origin, 0, "first instance %d must be <= last instance %d.", first, last);
  // last may be equal to n.
  if (last > n) Message::fatal(origin, 0, "last instance %d must be <= number of instances %d.", last, n);
}

BasicDataAdaptor const& AttributeSetIndexingTable::myGetDataAdaptor() const { return *myDataAdaptor; }

// --- key look-up -----------------------------------------------------------

unsigned int AttributeSetIndexingTable::myBuildListByKeys(KeyList const& keys, std::vector<unsigned int>& list,
                                                          bool allowDuplicates) const {
  // Every key must have length 1, one of the four types, and as many values as the first key.
  if (keys.getNKeys() == 0) Message::fatal(keysOrigin, 0, "The key list holds no keys.");
  Attribute const& firstKey = *keys.beginKey();
  for (auto key = keys.beginKey(); key != keys.endKey(); ++key) {
    if (key->getLength() != 1)
      Message::fatal(keysOrigin, 0,
                     "Can only function with Attributes of length=1. Your Attribute %s has a length of %d.",
                     key->getName().c_str(), key->getLength());
    DataType const type = key->getDataType();
    if (type != hINT32 && type != hINT64 && type != hFLOAT32 && type != hFLOAT64) typeFailure(keysOrigin, *key);
    if (key->getNInstances() != firstKey.getNInstances())
      Message::fatal(keysOrigin, 0, "Key %s holds %d values but key %s holds %d: every key needs one per tuple.",
                     key->getName().c_str(), key->getNInstances(), firstKey.getName().c_str(),
                     firstKey.getNInstances());
  }

  unsigned long long const n = myDataAdaptor->getNInstances();
  unsigned int const nTuples = firstKey.getNInstances();
  // A tuple's entry is the instance found for it, 0 while none is.
  list.assign(nTuples, 0);
  unsigned int nMatches = 0;
  if (nTuples == 0) return 0;

  std::vector<KeyColumn> columns;
  for (auto key = keys.beginKey(); key != keys.endKey(); ++key)
    columns.push_back(KeyColumn{key->getDataType(), key->getPointer(1), nullptr});
  // The tuples by the hash of their values, each hash's tuples in ascending
  // order: an instance is compared only with the tuples of its own hash, in
  // the order a walk over all tuples would meet them. Tuples holding a NaN
  // match nothing and are left out. The hashes lie in an open-addressed
  // table of at least twice as many slots, each leading to its hash's first
  // tuple; each tuple leads to the next of its hash.
  unsigned int const none = ~0u;
  TupleTable table(nTuples);
  std::vector<unsigned int> nextOfHash(nTuples, none);
  // Tuples are walked downward and each is put at the front of its hash's chain, so chains end up
  // ascending. For example, with tuples 0 and 2 on one hash, 2 goes in first, then 0 goes in front
  // of it, giving 0 then 2.
  for (unsigned int j = nTuples; j-- > 0;) {
    bool nan = false;
    std::uint64_t const hash = rowHash(columns, true, j, nan);
    // A tuple holding a NaN is never entered, so its entry stays 0.
    if (nan) continue;
    unsigned int& first = table.slot(hash);
    nextOfHash[j] = first;
    first = j;
  }

  for (unsigned long long first = 1; first <= n; first += myGetBatch()) {
    unsigned long long const last = std::min(first + myGetBatch() - 1, n);
    unsigned int const nBatch = static_cast<unsigned int>(last - first + 1);
    // A fresh copy of the keys holds each batch's values. The batch pointers in columns point into
    // it, so they are used only inside this iteration.
    KeyList batch(keys);
    std::size_t k = 0;
    // k walks the keys in the same order columns was filled in, so column k gets key k's batch.
    for (auto key = batch.beginKey(); key != batch.endKey(); ++key, ++k) {
      // readExactly gets 1-based instance numbers, first through last inclusive.
      myDataAdaptor->readExactly(keysOrigin, *key, static_cast<unsigned int>(first), static_cast<unsigned int>(last));
      columns[k].batch = key->getPointer(1);
    }
    for (unsigned int i = 0; i < nBatch; ++i) {
      bool matched = false;
      bool duplicate = false;
      bool nan = false;
      std::uint64_t const hash = rowHash(columns, false, i, nan);
      // An instance holding a NaN matches no tuple.
      if (nan) continue;
      // A chain holds tuples of one hash, but unequal values may share a hash, so each column is
      // compared in full below.
      for (unsigned int j = table.first(hash); j != none; j = nextOfHash[j]) {
        // Without duplicates, an instance fills at most one tuple. With duplicates, it fills every
        // equal tuple, and a later match overwrites an earlier one.
        if (!allowDuplicates && matched) break;
        bool equal = true;
        for (KeyColumn const& column : columns) {
          if (!sameValue(column, i, j)) {
            equal = false;
            break;
          }
        }
        if (!equal) continue;
        // A tuple that is already filled is passed over so that a repeated tuple further along can
        // take this instance. For example, with tuples (5) and (5), instance 3 fills the first and
        // 7 the second; instance 8 then finds both filled and is reported.
        if (!allowDuplicates && list[j] != 0) {
          duplicate = true;
          continue;
        }
        matched = true;
        ++nMatches;
        list[j] = static_cast<unsigned int>(first + i);
      }
      if (!matched && duplicate) {
        hString text("Duplicate keys found:");
        for (auto key = batch.beginKey(); key != batch.endKey(); ++key) {
          text += key->getName();
          text += "(";
          // getValue is 1-based within the batch, hence i + 1.
          text << key->getValue(i + 1);
          text += ")";
        }
        Message::fatal("AttributeSetIndexingTable::myBuildListByKeys()", 0, "%s", text.c_str());
      }
    }
  }
  // With duplicates allowed this counts every assignment, overwrites included, so it can exceed
  // the number of tuples.
  return nMatches;
}

// --- group tables ----------------------------------------------------------

template <class T>
GroupSizeTemplate<T> const& AttributeSetIndexingTable::myBuildAndGetGroupSize(Attribute const& attribute,
                                                                              GroupMap<T>& map) const {
  BasicDataAdaptor::mustDescribeOneValue(buildOrigin, attribute);
  auto it = map.find(attribute.getName());
  // The table is built once per attribute name; later calls return the kept table.
  if (it != map.end()) return it->second;
  // The attribute must exist in the adaptor's data before any reading starts.
  myDataAdaptor->mustHaveAttribute(buildOrigin, attribute.getName());

  // Built aside and kept only when complete: a failed read leaves no table.
  GroupSizeTemplate<T> table;
  unsigned long long const n = myDataAdaptor->getNInstances();
  // Reserves room for every instance, since all of them are added.
  table.reserve(static_cast<std::size_t>(n));
  for (unsigned long long first = 1; first <= n; first += myGetBatch()) {
    unsigned long long const last = std::min(first + myGetBatch() - 1, n);
    Attribute values(attribute);
    myDataAdaptor->readExactly(buildOrigin, values, static_cast<unsigned int>(first), static_cast<unsigned int>(last));
    T const* p = valuesOf<T>(values);
    // The values are added in instance order, batch after batch.
    for (unsigned long long i = 0; i <= last - first; ++i) table.add(p[i]);
  }
  // Complete before it is kept, so that the queries only read it.
  table.finish();
  // The table is kept under the attribute's name, which the next lookup at the find above will
  // meet.
  return map.emplace(attribute.getName(), std::move(table)).first->second;
}

void AttributeSetIndexingTable::myBuildList(Attribute const& wanted, std::vector<unsigned int>& list,
                                            unsigned int first, unsigned int last) const {
  long long const nValues = wanted.getTotalLength();
  // A total length beyond 32 bits is clamped to 0xffffffff.
  unsigned int const n = nValues > 0xffffffffLL ? 0xffffffffU : static_cast<unsigned int>(nValues);
  // last = 0 asks for every value up to the end.
  if (last == 0) last = n;
  myCheckFirstLast(first, last, n);
  switch (wanted.getDataType()) {
    case hINT32:
      return myListOfAttributeWanted(wanted, myInt32GroupSizes, first, last, list);
    case hINT64:
      return myListOfAttributeWanted(wanted, myInt64GroupSizes, first, last, list);
    case hFLOAT32:
      return myListOfAttributeWanted(wanted, myFloat32GroupSizes, first, last, list);
    case hFLOAT64:
      return myListOfAttributeWanted(wanted, myFloat64GroupSizes, first, last, list);
    default:
      typeFailure("AttributeSetIndexingTable::myBuildList", wanted);
  }
}

template <class T>
void AttributeSetIndexingTable::myListOfAttributeWanted(Attribute const& wanted, GroupMap<T>& map, unsigned int first,
                                                        unsigned int last, std::vector<unsigned int>& list) const {
  GroupSizeTemplate<T> const& table = myBuildAndGetGroupSize(wanted, map);
  T const* values = valuesOf<T>(wanted);
  std::vector<typename GroupSizeTemplate<T>::InstanceList const*> groups;
  std::size_t total = 0;
  for (unsigned long long p = first; p <= last; ++p) {
    // p is 1-based, so value p is at index p - 1. A value repeated in wanted adds its instances
    // again.
    auto const* instances = table.find(values[p - 1]);
    if (!instances) continue;
    groups.push_back(instances);
    total += instances->size();
  }
  // The list is cleared only after the table is built, so a failed build leaves the caller's list
  // untouched.
  list.clear();
  list.reserve(total);
  for (auto const* instances : groups) list.insert(list.end(), instances->begin(), instances->end());
}

void AttributeSetIndexingTable::doGetGroupsAndSizes(Attribute& groups, std::vector<unsigned int>& sizes,
                                                    hUtlSort::SortOrder::SortOrderType order) const {
  // Sizes are cleared first, so an empty table returns empty sizes and leaves groups as they were.
  sizes.clear();
  switch (groups.getDataType()) {
    case hINT32:
      return myDoGetGroupsAndSizes(groups, myInt32GroupSizes, sizes, order);
    case hINT64:
      return myDoGetGroupsAndSizes(groups, myInt64GroupSizes, sizes, order);
    case hFLOAT32:
      return myDoGetGroupsAndSizes(groups, myFloat32GroupSizes, sizes, order);
    case hFLOAT64:
      return myDoGetGroupsAndSizes(groups, myFloat64GroupSizes, sizes, order);
    default:
      typeFailure("AttributeSetIndexingTable::doGetGroupsAndSizes", groups);
  }
}

template <class T>
void AttributeSetIndexingTable::myDoGetGroupsAndSizes(Attribute& groups, GroupMap<T>& map,
                                                      std::vector<unsigned int>& sizes,
                                                      hUtlSort::SortOrder::SortOrderType order) const {
  GroupSizeTemplate<T> const& table = myBuildAndGetGroupSize(groups, map);
  unsigned int const n = table.getNGroups();
  if (n == 0) return;
  // Groups is resized to one value per group before values are written into it.
  groups.resize(n, nullptr, nullptr, nullptr);
  sizes.resize(n);
  T* values = valuesOf<T>(groups);
  unsigned int i = 0;
  for (auto const& group : table) {
    values[i] = group.first;
    sizes[i] = static_cast<unsigned int>(group.second.size());
    ++i;
  }
  // The groups come out of the table ascending already (NaN last), so only
  // the descending order has work to do.
  if (order == hUtlSort::SortOrder::DESCENDING) {
    std::reverse(values, values + n);
    std::reverse(sizes.begin(), sizes.end());
  }
}

void AttributeSetIndexingTable::doGetUnique(Attribute& values, hUtlSort::SortOrder::SortOrderType order) const {
  switch (values.getDataType()) {
    case hINT32:
      return myGetUniqueTemplate(values, myInt32GroupSizes, order);
    case hINT64:
      return myGetUniqueTemplate(values, myInt64GroupSizes, order);
    case hFLOAT32:
      return myGetUniqueTemplate(values, myFloat32GroupSizes, order);
    case hFLOAT64:
      return myGetUniqueTemplate(values, myFloat64GroupSizes, order);
    default:
      typeFailure("AttributeSetIndexingTable::doGetUnique", values);
  }
}

template <class T>
void AttributeSetIndexingTable::myGetUniqueTemplate(Attribute& values, GroupMap<T>& map,
                                                    hUtlSort::SortOrder::SortOrderType order) const {
  GroupSizeTemplate<T> const& table = myBuildAndGetGroupSize(values, map);
  // These are the table's values in the order it keeps them; the sorts below reorder only the
  // copy.
  std::vector<T> const& inOrder = table.getValuesInOrder();
  unsigned int const n = static_cast<unsigned int>(inOrder.size());
  if (n == 0) return;
  values.resize(n, nullptr, nullptr, nullptr);
  T* out = valuesOf<T>(values);
  std::copy(inOrder.begin(), inOrder.end(), out);
  GroupValueLess<T> less;
  // ASCENDING sorts with GroupValueLess and NONE keeps the table's order. Any other order sorts
  // with the comparator's arguments swapped, which gives a descending order.
  if (order == hUtlSort::SortOrder::ASCENDING)
    std::sort(out, out + n, less);
  else if (order != hUtlSort::SortOrder::NONE)
    std::sort(out, out + n, [&less](T a, T b) { return less(b, a); });
}
