/*
 * Implements the store side of the merge: scanning a store's primary key into runs of equal values
 * (groups), reading a slice of a group into the view, and a per-attribute read-ahead buffer.
 * collateMergeData turns the key type into a C++ type through withKeyType. The scan then reads the
 * key through StoreData::read, so the buffer applies to it. Each run becomes a Group that points
 * back at its StoreData, and its key value goes into a malloc'd key array that setPrimaryKeys
 * adopts. compareInstanceValue compares one stored key with another attribute's value in the
 * keyLess order.
 */
#include "decorators/MergeStoreData.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>

#include "decorators/MergeKeyArray.h"
#include "decorators/StoreGather.h"
#include "model/AttributeHelper.h"
#include "utility/Message.h"

namespace Merge {

namespace {

typedef MergeMethodNoSecondarySort::StoreData StoreData;
typedef MergeMethodNoSecondarySort::Group Group;

// The primary key is scanned this many instances at a time.
unsigned int const chunkSize = 10240;

// Typed pointer to instance 1 of a description; one specialization for each of withKeyType's five
// types.
template <class T>
T const* valuesOf(Attribute const& a);
template <>
short const* valuesOf<short>(Attribute const& a) {
  return a.getInt16Pointer(1);
}
template <>
int const* valuesOf<int>(Attribute const& a) {
  return a.getInt32Pointer(1);
}
template <>
long long const* valuesOf<long long>(Attribute const& a) {
  return a.getInt64Pointer(1);
}
template <>
float const* valuesOf<float>(Attribute const& a) {
  return a.getFloat32Pointer(1);
}
template <>
double const* valuesOf<double>(Attribute const& a) {
  return a.getFloat64Pointer(1);
}

// A new group of count instances from first, with its key value appended
// to keys (whose index it records).
template <class T>
void mySaveGroupAndKeyValue(StoreData& data, std::vector<Group>& groups, KeyArray& keys, T value, unsigned int first,
                            unsigned int count) {
  // The new value's index is the array's size before the append; for example, a store's third
  // group gets index 2.
  unsigned int index = static_cast<unsigned int>(keys.size());
  keys.append(value);
  Group group;
  group.myInstance = index;
  // The group keeps a raw pointer, so the StoreData has to outlive the groups.
  group.myStoreData = &data;
  group.myStoreInstance = first;
  group.myCount = count;
  groups.push_back(group);
}

// Runs of equal key value (a NaN differs from every value, itself
// included), read chunk by chunk; a run crossing a chunk stays one group.
template <class T>
void myScanForGroups(StoreData& data, std::vector<Group>& groups) {
  char const* origin = "MergeMethodNoSecondarySort::StoreData::collateMergeData";
  KeyArray keys(sizeof(T));
  // A copy of the key's description, refilled by each chunk read.
  Attribute chunk(*data.getKeyList().begin());
  T current = T();
  unsigned int run = 0;
  // The next store instance to compare, counted from 1.
  unsigned int counter = 1;
  unsigned int remaining = data.getNInstances();
  while (remaining > 0) {
    unsigned int take = std::min(remaining, chunkSize);
    // Going through StoreData::read lets the read-ahead buffer serve these chunk reads.
    data.read(chunk, counter, counter + take - 1);
    if (chunk.getNInstances() != take || chunk.getDataType() != data.getKeyType() || chunk.getLength() != 1) {
      Message::fatal(origin, 0, "The store '%s' gave %lld instances of key '%s' where %lld were asked for.",
                     data.getLabel().c_str(), chunk.getNInstances(), chunk.getName().c_str(), take);
    }
    T const* values = valuesOf<T>(chunk);
    // current starts as the store's first value, so the first instance is compared with itself.
    if (counter == 1) current = values[0];
    for (unsigned int j = 0; j < take; ++j) {
      if (!(values[j] == current)) {
        // The closed run began run instances back. For keys 1, 1, 2, at j = 2 counter is 3 and run
        // is 2, so the group is instances 1..2.
        mySaveGroupAndKeyValue(data, groups, keys, current, counter - run, run);
        run = 0;
        current = values[j];
      }
      ++run;
      ++counter;
    }
    remaining -= take;
  }
  // The last run never meets a different value, so it is closed here.
  if (run > 0) mySaveGroupAndKeyValue(data, groups, keys, current, counter - run, run);
  // A store with no instances gives no key array, and the previous one is kept.
  if (keys.size() > 0) data.setPrimaryKeys(keys.release());
}

}  // namespace

// --- Group ---------------------------------------------------------------------

void MergeMethodNoSecondarySort::Group::read(unsigned int offset, Attribute& out, unsigned int dest, unsigned int n,
                                             Attribute& scratch) const {
  char const* origin = "MergeMethodNoSecondarySort::Group::read";
  // offset counts from 1, so the slice offset..offset + n - 1 must fit within myCount.
  if (myCount < n) {
    Message::fatal(origin, 0, "Not enough data in the group, asked for %lld instances but we've only got %lld!", n,
                   myCount);
  }
  if (offset == 0) {
    Message::fatal(origin, 0, "Internal error ... group offset must be greater than zero, not %d!", offset);
  }
  // Computed in 64 bits so that a large offset + n cannot wrap. For example, with myCount 3,
  // offset 2 and n 2, 1 + 2 = 3 fits, and the store read starts at myStoreInstance + 1.
  if (static_cast<unsigned long long>(offset) - 1 + n > myCount) {
    Message::fatal(origin, 0, "Not enough data in the group, asked for %lld instances but we've only got %lld!", n,
                   myCount - offset + 1);
  }
  unsigned int first = myStoreInstance + offset - 1;
  if (myStoreData->hasAttribute(out)) {
    StoreGather::readRange(myStoreData->getStore(), first, n, out, dest, scratch, origin);
  } else {
    // A store without the attribute gives zero bytes, which read as 0 or a blank text.
    StoreGather::fill(out, dest, n, 0, origin);
  }
}

void MergeMethodNoSecondarySort::Group::dump() const {
  // Fields are widened to 64 bits to match PRId64.
  std::printf("i#=%" PRId64 " - st=%s(%p) - si=%" PRId64 " - #i=%" PRId64 "\n", static_cast<std::int64_t>(myInstance),
              myStoreData != nullptr ? myStoreData->getLabel().c_str() : "", static_cast<void*>(myStoreData),
              static_cast<std::int64_t>(myStoreInstance), static_cast<std::int64_t>(myCount));
}

// --- StoreData -----------------------------------------------------------------

MergeMethodNoSecondarySort::StoreData::StoreData(hHandle<Store> const& store, KeyList const& keys)
    : myStore(store),
      myKeyList(keys),
      myKeyType(keys.getNKeys() > 0 ? keys.begin()->getDataType() : hNOTYPE),
      myPrimaryKeys(nullptr),
      myNInstances(0),
      myCacheSize(0),
      myPosition(0) {
  Store const& s = *myStore;
  // The label has the form "name.version", as used in the merge's messages.
  myLabel.printf("%s.%d", s.getName().c_str(), s.getVersion());
  myNInstances = s.getNInstances();
}

MergeMethodNoSecondarySort::StoreData::~StoreData() { releasePrimaryKeys(); }

void MergeMethodNoSecondarySort::StoreData::setPrimaryKeys(void* keys) {
  // Adopting the pointer already held must not free it.
  if (keys != myPrimaryKeys) releasePrimaryKeys();
  myPrimaryKeys = keys;
}

void MergeMethodNoSecondarySort::StoreData::releasePrimaryKeys() {
  std::free(myPrimaryKeys);
  myPrimaryKeys = nullptr;
}

MergeMethodNoSecondarySort::StoreData::AttributeMap const& MergeMethodNoSecondarySort::StoreData::getAttributeMap()
    const {
  // Built on first use from the store's attribute list; emplace keeps the first of two attributes
  // with the same name.
  if (myAttributeMap.empty()) {
    std::list<Attribute> attributes = myStore->getAttributeList();
    for (Attribute const& a : attributes) myAttributeMap.emplace(a.getNameID(), a);
  }
  return myAttributeMap;
}

bool MergeMethodNoSecondarySort::StoreData::hasAttribute(Attribute const& attribute) const {
  return getAttributeMap().count(attribute.getNameID()) != 0;
}

void MergeMethodNoSecondarySort::StoreData::read(Attribute& values, unsigned int first, unsigned int last) const {
  Store const& store = *myStore;
  // The buffer is bypassed when it is off, for an inverted range, and for a start past the store's
  // end.
  if (myCacheSize == 0 || last < first || first > myNInstances) {
    store.read(values, first, last);
    return;
  }
  // Each attribute name has its own buffer; myFirst == 0 marks an empty one.
  CachedAttribute& cache = myCachedAttributes[values.getNameID()];
  if (cache.myFirst == 0) cache.myAttribute = values;
  unsigned int n = last - first + 1;
  values.resize(n, nullptr, nullptr, nullptr);
  // The buffer is refilled when it is empty or does not hold the range's first instance.
  if (cache.myFirst == 0 || first < cache.myFirst || first > cache.myLast) {
    if (myCacheSize < n) {
      store.read(values, first, last);
      return;
    }
    // A refill stops at the store's end. For example, a 65536-instance budget with 100000
    // instances and first 71681 buffers 28320 instances.
    unsigned int count = std::min(myCacheSize, myNInstances - first + 1);
    cache.myFirst = first;
    cache.myLast = first + count - 1;
    store.read(cache.myAttribute, cache.myFirst, cache.myLast);
  }
  // Position of first in the buffer, counted from 1.
  unsigned int offset = first - cache.myFirst + 1;
  if (last <= cache.myLast) {
    AttributeHelper::copy(cache.myAttribute, offset, values, 1, n);
    return;
  }
  // The range runs past the buffer: its buffered part, the rest from the
  // store, and the buffer emptied for the next read to refill.
  unsigned int k = cache.myLast - first + 1;
  AttributeHelper::copy(cache.myAttribute, offset, values, 1, k);
  Attribute rest(values);
  store.read(rest, cache.myLast + 1, last);
  AttributeHelper::copy(rest, 1, values, k + 1, rest.getNInstances());
  cache.myFirst = 0;
  cache.myLast = 0;
  cache.myAttribute.resize(0, nullptr, nullptr, nullptr);
}

void MergeMethodNoSecondarySort::StoreData::collateMergeData(std::vector<Group>& groups) {
  // The generic lambda's parameter type picks the scan's instantiation; any other key type yields
  // false.
  bool known = withKeyType(myKeyType, [&](auto zero) { myScanForGroups<decltype(zero)>(*this, groups); });
  if (!known) {
    Message::fatal("MergeMethodNoSecondarySort::StoreData::collateMergeData", 0,
                   "Internal error ... unsupported datatype!");
  }
}

int MergeMethodNoSecondarySort::StoreData::compareInstanceValue(Attribute const& values, unsigned int instance) const {
  char const* origin = "MergeMethodNoSecondarySort::StoreData::compareInstanceValue";
  Attribute stored(values);
  myStore->read(stored, instance, instance);
  // One value is needed, with at least one element's worth of bytes.
  if (stored.getNInstances() != 1 || stored.getNBytes() < stored.getElementNBytes()) {
    Message::fatal(origin, 0, "The store '%s' gave no value of '%s' for instance %lld.", myLabel.c_str(),
                   values.getName().c_str(), instance);
  }
  int result = 0;
  bool known = withKeyType(stored.getDataType(), [&](auto zero) {
    typedef decltype(zero) T;
    T mine;
    T theirs;
    // memcpy copies the raw bytes into typed locals, with no need for the source to be aligned for
    // T.
    std::memcpy(&mine, stored.getPointer(1), sizeof(T));
    // The other value is taken at the same position, instance, within values.
    std::memcpy(&theirs, values.getPointer(instance), sizeof(T));
    result = keyCompare(mine, theirs);
  });
  if (!known) Message::fatal(origin, 0, "Unsupported data type!");
  return result;
}

Store const& MergeMethodNoSecondarySort::StoreData::getStore() const { return *myStore; }

hString const& MergeMethodNoSecondarySort::StoreData::getLabel() const { return myLabel; }

unsigned int MergeMethodNoSecondarySort::StoreData::getNInstances() const { return myNInstances; }

DataType MergeMethodNoSecondarySort::StoreData::getKeyType() const { return myKeyType; }

KeyList const& MergeMethodNoSecondarySort::StoreData::getKeyList() const { return myKeyList; }

unsigned int MergeMethodNoSecondarySort::StoreData::getCacheSize() const { return myCacheSize; }

void MergeMethodNoSecondarySort::StoreData::setCacheSize(unsigned int instances) { myCacheSize = instances; }

unsigned int MergeMethodNoSecondarySort::StoreData::getPosition() const { return myPosition; }

void MergeMethodNoSecondarySort::StoreData::setPosition(unsigned int position) { myPosition = position; }

}  // namespace Merge
