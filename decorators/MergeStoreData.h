#ifndef DECORATORS_MERGESTOREDATA_H
#define DECORATORS_MERGESTOREDATA_H

#include <map>
#include <type_traits>
#include <vector>

#include "decorators/MergeMethodNoSecondarySort.h"
#include "framework/Store.h"
#include "model/Attribute.h"
#include "model/KeyList.h"
#include "utility/DataType.h"
#include "utility/hHandle.h"
#include "utility/hString.h"
#include "utility/hUCStringTable.h"

namespace Merge {

// Calls f with a zero of the C++ type of a primary-key type (short, int,
// long long, float, double) and returns true; false for any other type.
template <class F>
bool withKeyType(DataType type, F&& f) {
  switch (type) {
    case hINT16:
      f(static_cast<short>(0));
      return true;
    case hINT32:
      f(0);
      return true;
    case hINT64:
      f(0LL);
      return true;
    case hFLOAT32:
      f(0.0f);
      return true;
    case hFLOAT64:
      f(0.0);
      return true;
    default:
      return false;
  }
}

// The order of primary-key values: a total order (a strict weak order for
// sorting) in which a NaN comes after every number and equals every NaN.
template <class T>
bool keyLess(T a, T b) {
  if constexpr (std::is_floating_point<T>::value) {
    if (a != a) return false;
    if (b != b) return true;
  }
  return a < b;
}

// -1, 0 or 1 as a comes before, with or after b in that order.
template <class T>
int keyCompare(T a, T b) {
  return keyLess(a, b) ? -1 : keyLess(b, a) ? 1 : 0;
}

}  // namespace Merge

// One run of the merge: consecutive instances of one store that carry the
// same primary-key value. While the stores are scanned, myInstance is the
// index of the run's key value in its store's key array; once the merge has
// sorted and numbered the groups, it is the view number of the run's first
// instance. Group instance k (from 1) is store instance myStoreInstance + k - 1.
class Merge::MergeMethodNoSecondarySort::Group {
 public:
  unsigned int myInstance = 0;
  StoreData* myStoreData = nullptr;
  unsigned int myStoreInstance = 0;
  unsigned int myCount = 0;

  // Group instances offset..offset + n - 1 (offset from 1) into out's
  // positions dest..dest + n - 1, read straight from the store through
  // scratch (a description copy of out) with one read; zero bytes (blank
  // texts) when the store lacks the attribute. out must hold those positions.
  void read(unsigned int offset, Attribute& out, unsigned int dest, unsigned int n, Attribute& scratch) const;
  // One line on standard output: view number, store label and address,
  // first store instance, count.
  void dump() const;
};

// One store of the merge: its label ("name.version"), its instance count,
// its attribute descriptions, and the scan of its primary key into groups
// through a read-ahead buffer. Made when the store is added, with the
// merge's key list (the first store's); the merge owns it through a handle.
//
// Read-ahead: with a cache size of n instances (0, the default, turns it
// off), a range read of an attribute that the buffer does not hold refills
// the buffer with up to n instances from the range's first and serves the
// range from it; a range that runs past the buffer takes the buffered part,
// reads the rest from the store and empties the buffer; a range longer than
// n is read straight from the store.
class Merge::MergeMethodNoSecondarySort::StoreData {
 public:
  typedef std::map<hUCStringTable::ID, Attribute> AttributeMap;

  // Reads the store's name, version and instance count.
  StoreData(hHandle<Store> const& store, KeyList const& keys);
  ~StoreData();
  StoreData(StoreData const&) = delete;
  StoreData& operator=(StoreData const&) = delete;

  // Adopts a malloc'd key array, freeing the one held before.
  void setPrimaryKeys(void* keys);
  // Frees the key array (nothing when none is held).
  void releasePrimaryKeys();
  // The key array: one value of the key type per group found (null before
  // the scan and after releasePrimaryKeys).
  void const* getPrimaryKeys() const { return myPrimaryKeys; }
  // The store's attribute descriptions by name identifier, read on first use
  // (of two with one name the first stays).
  AttributeMap const& getAttributeMap() const;
  bool hasAttribute(Attribute const& attribute) const;
  // Store instances first..last of values' attribute through the
  // read-ahead buffer.
  void read(Attribute& values, unsigned int first, unsigned int last) const;
  // Scans the primary key and appends this store's groups to groups, in
  // store order, holding their key values in a new key array.
  void collateMergeData(std::vector<Group>& groups);
  // The sign of (the store's value of instance - values' value of
  // instance), in the key order (a NaN after every number).
  int compareInstanceValue(Attribute const& values, unsigned int instance) const;

  Store const& getStore() const;
  hString const& getLabel() const;
  unsigned int getNInstances() const;
  DataType getKeyType() const;
  KeyList const& getKeyList() const;
  unsigned int getCacheSize() const;
  void setCacheSize(unsigned int instances);
  // The store's place among the merge's kept stores (set by validation).
  unsigned int getPosition() const;
  void setPosition(unsigned int position);

 private:
  struct CachedAttribute {
    unsigned int myFirst = 0;
    unsigned int myLast = 0;
    Attribute myAttribute;
  };

  hHandle<Store> myStore;
  KeyList myKeyList;
  DataType myKeyType;
  void* myPrimaryKeys;
  hString myLabel;
  unsigned int myNInstances;
  unsigned int myCacheSize;
  mutable AttributeMap myAttributeMap;
  mutable std::map<hUCStringTable::ID, CachedAttribute> myCachedAttributes;
  unsigned int myPosition;
};

#endif
