/*
 * Presents a store's instances in the order of one or two sort keys, without copying the store.
 * addSortKey only records names, orders and the key list. The first read runs mySetupRead, which
 * checks the keys, copies their values for all instances a batch at a time, heap-sorts a 1-based
 * index of store instances on them, and then drops the values. doReadRange and doReadList map each
 * view instance through that index and make one list read of the store. myIsSetUp becomes true
 * only after a complete build, so the next read starts a failed build afresh.
 */
#include "decorators/SortStoreDecorator.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <numeric>

#include "indexing/hUtlHeapSort.h"
#include "utility/DataType.h"
#include "utility/Message.h"

namespace {

typedef hUtlSort::SortOrder::SortOrderType Order;

// Keys are read from the store this many instances at a time.
unsigned int const batchSize = 1024;

// The five numeric types the heap sorts are instantiated for; myCheckKeyTypes refuses strings and
// any other type before a value is read.
bool isSortable(DataType type) {
  return type == hINT16 || type == hINT32 || type == hINT64 || type == hFLOAT32 || type == hFLOAT64;
}

// heapSort reorders values and index together, so entry k of index becomes the store instance
// holding the k-th value. Any order except DESCENDING sorts ascending. For KEY (3, 1, 3, 2, 1) the
// index (2, 5, 4, 3, 1) becomes (1, 3, 4, 5, 2) when descending, with the ties reversed too.
template <class T>
void sortOneKey(int n, T* values, unsigned int* index, Order order) {
  hUtl::heapSort(n, values, index);
  // Descending is the ascending result reversed whole, ties included.
  if (order == hUtlSort::SortOrder::DESCENDING) {
    std::reverse(values, values + n);
    std::reverse(index, index + n);
  }
}

// P fixes the primary key's type while the switch dispatches on the secondary's. The default case
// is float64 because myCheckKeyTypes has already refused every type outside the five.
template <class P>
void sortTwoKeys(int n, P* primary, Attribute& secondary, unsigned int* index, Order primaryOrder,
                 Order secondaryOrder) {
  switch (secondary.getDataType()) {
    case hINT16:
      hUtl::heapSort2Key(n, primary, secondary.getInt16Pointer(1), index, primaryOrder, secondaryOrder);
      break;
    case hINT32:
      hUtl::heapSort2Key(n, primary, secondary.getInt32Pointer(1), index, primaryOrder, secondaryOrder);
      break;
    case hINT64:
      hUtl::heapSort2Key(n, primary, secondary.getInt64Pointer(1), index, primaryOrder, secondaryOrder);
      break;
    case hFLOAT32:
      hUtl::heapSort2Key(n, primary, secondary.getFloat32Pointer(1), index, primaryOrder, secondaryOrder);
      break;
    default:
      hUtl::heapSort2Key(n, primary, secondary.getFloat64Pointer(1), index, primaryOrder, secondaryOrder);
      break;
  }
}

// The text of the operations this decorator refuses.
char const* const refused = "Has not been written yet.";

}  // namespace

// Nothing is read here; the index waits for the first read.
SortStoreDecorator::SortStoreDecorator(hHandle<Store> const& store) : StoreDecoratorImp(store), myIsSetUp(false) {}

SortStoreDecorator::~SortStoreDecorator() {}

// Returns the sort keys, not the decorated store's key list.
KeyList SortStoreDecorator::getKeyList() const { return myKeyList; }

void SortStoreDecorator::getKeyList(KeyList& keys) const { keys = myKeyList; }

void SortStoreDecorator::addInstances(unsigned int) { refuse("SortStoreDecorator::addInstances", refused); }

void SortStoreDecorator::write(Attribute const&, unsigned int, unsigned int) {
  refuse("SortStoreDecorator::write(range)", refused);
}

void SortStoreDecorator::write(Attribute const&, std::vector<unsigned int> const&) {
  refuse("SortStoreDecorator::write(list)", refused);
}

void SortStoreDecorator::write(Attribute const&, Attribute const&, unsigned int, unsigned int) {
  refuse("SortStoreDecorator::write(groups)", refused);
}

void SortStoreDecorator::write(Attribute const&, KeyList const&) { refuse("SortStoreDecorator::write(keys)", refused); }

void SortStoreDecorator::addAttribute(Attribute const&) { refuse("SortStoreDecorator::addAttribute", refused); }

Store& SortStoreDecorator::operator=(PropertyI const& properties) { return StoreDecoratorImp::operator=(properties); }

void SortStoreDecorator::addSortKey(hUCString const& name, hUtlSort::SortOrder::SortOrderType order) {
  // The count is checked first, so a third key is refused before the store is asked for it.
  if (myKeyNames.size() >= 2) Message::fatal("SortStoreDecorator::addSortKey", 0, "Only two keys are allowed now.");
  // The store's and the key list's checks come before anything is recorded.
  Attribute key = StoreDecorator::getAttribute(name);
  // myIsSetUp is left unchanged, so a key added after the index is built is listed but does not
  // reorder the view.
  myKeyList.addKey(key);
  myKeyNames.push_back(name);
  myKeyOrders.push_back(order);
}

void SortStoreDecorator::doReadRange(Attribute& values, unsigned int first, unsigned int last) const {
  mySetupRead();
  unsigned int n = static_cast<unsigned int>(mySortedIndex.size());
  // last 0 stands for the last instance: with 5 instances, (1, 0) reads 1 to 5.
  unsigned int effectiveLast = last == 0 ? n : last;
  // A first one beyond the last is allowed and reads nothing, as in (4, 3). A first of 0, a last
  // beyond n, or a pair such as (5, 3) is refused, and the message reports last as given.
  if (first == 0 || effectiveLast > n || first > effectiveLast + 1) {
    Message::fatal("SortStoreDecorator::doReadRange", 0,
                   "Instances %lld to %lld are outside the %lld instances of the sorted store.", first, last, n);
  }
  // Takes index entries first-1 to effectiveLast-1: with index (2, 5, 4, 3, 1), range 2 to 3 maps
  // to store instances 5 and 4.
  std::vector<unsigned int> mapped(mySortedIndex.begin() + (first - 1), mySortedIndex.begin() + effectiveLast);
  myReadMapped(values, mapped);
}

void SortStoreDecorator::doReadList(Attribute& values, std::vector<unsigned int> const& instances) const {
  mySetupRead();
  std::vector<unsigned int> mapped;
  // Each instance is checked and mapped in list order, and repeats stay repeats.
  myMapInstances("SortStoreDecorator::doReadList", instances, mapped);
  myReadMapped(values, mapped);
}

void SortStoreDecorator::myMapInstances(char const* origin, std::vector<unsigned int> const& instances,
                                        std::vector<unsigned int>& mapped) const {
  unsigned int n = static_cast<unsigned int>(mySortedIndex.size());
  mapped.resize(instances.size());
  for (std::vector<unsigned int>::size_type i = 0; i < instances.size(); ++i) {
    unsigned int instance = instances[i];
    // Instance numbers are 1-based; 0 and any number past the view, such as 6 of 5, raise before
    // any store read.
    if (instance == 0 || instance > n) {
      Message::fatal(origin, 0, "Instance %lld is outside the %lld instances of the sorted store.", instance, n);
    }
    mapped[i] = mySortedIndex[instance - 1];
  }
}

void SortStoreDecorator::myReadMapped(Attribute& values, std::vector<unsigned int> const& mapped) const {
  // An empty mapping empties values without calling the store.
  if (mapped.empty()) {
    values.resize(0, nullptr, nullptr, nullptr);
    return;
  }
  StoreDecorator::read(values, mapped);
}

// Runs with one or two keys, as mySetupRead has ensured. A two-key refusal always names the
// secondary key with its type, plus the primary's type. The word secondary appears only when the
// primary is a sortable hINT16.
void SortStoreDecorator::myCheckKeyTypes() const {
  Attribute const& primary = myKeyAttributes.front();
  if (myKeyAttributes.size() == 1) {
    if (!isSortable(primary.getDataType())) {
      Message::fatal("SortStoreDecorator::local_1keysort", 0, "Unable to sort Attribute %s of type %s.",
                     primary.getName().c_str(), hUtl::dataTypeName(primary.getDataType()).c_str());
    }
  } else {
    Attribute const& secondary = myKeyAttributes.back();
    DataType primaryType = primary.getDataType();
    DataType secondaryType = secondary.getDataType();
    if (!isSortable(primaryType) || !isSortable(secondaryType)) {
      char const* format = isSortable(primaryType) && primaryType == hINT16
                               ? "Unable to sort secondary Attribute %s of type %s. Primary type is %s"
                               : "Unable to sort Attribute %s of type %s. Primary type is %s";
      Message::fatal("SortStoreDecorator::local_2keysort", 0, format, secondary.getName().c_str(),
                     hUtl::dataTypeName(secondaryType).c_str(), hUtl::dataTypeName(primaryType).c_str());
    }
  }
  // Lengths are checked after types, for every key; a variable length is refused before a fixed
  // length other than 1.
  for (Attribute const& key : myKeyAttributes) {
    if (key.isVariableLength()) {
      Message::fatal("SortStoreDecorator::mySetupRead", 0, "Sort key %s is of variable length: must be 1.",
                     key.getName().c_str());
    }
    if (key.getLength() != 1) {
      Message::fatal("SortStoreDecorator::mySetupRead", 0, "Sort key %s has length %d: must be 1.",
                     key.getName().c_str(), key.getLength());
    }
  }
}

void SortStoreDecorator::mySetupRead() const {
  // Once built, every later read reuses the index, so changes to the store after that are not
  // seen.
  if (myIsSetUp) return;
  char const* origin = "SortStoreDecorator::mySetupRead";
  // Clears whatever a failed earlier build may have left.
  myKeyAttributes.clear();
  mySortedIndex.clear();

  unsigned int n = StoreDecorator::getNInstances();
  // The heap sorts take an int count. This bound also keeps first + 1023 below within unsigned
  // range.
  if (n > static_cast<unsigned int>(INT_MAX)) {
    Message::fatal(origin, 0, "The store has %u instances: at most %d can be sorted.", n, INT_MAX);
  }
  // The key descriptions are fetched again from the store at build time.
  for (hUCString const& name : myKeyNames) myKeyAttributes.push_back(StoreDecorator::getAttribute(name));
  // Zero keys are refused here, so a read before any addSortKey fails. Because nothing is built,
  // the next read tries again.
  if (myKeyAttributes.size() != 1 && myKeyAttributes.size() != 2) {
    Message::fatal(origin, 0, "Need code to sort on %d keys.", static_cast<int>(myKeyAttributes.size()));
  }
  // Types and lengths are refused before any value is read.
  myCheckKeyTypes();

  // The keys' values for all instances, read a batch at a time.
  std::vector<Attribute> batch;
  for (Attribute& key : myKeyAttributes) {
    // Each key is sized to hold all n instances. batch holds one Attribute per key, in key order,
    // as the buffer for each store read.
    key.resize(n, nullptr, nullptr, nullptr);
    batch.push_back(key);
  }
  // Reads in batches of 1024: for n = 2049 the ranges are 1 to 1024, 1025 to 2048 and 2049 to
  // 2049, and each batch reads the keys in key order.
  for (unsigned int first = 1; first <= n; first += batchSize) {
    unsigned int last = std::min(n, first + (batchSize - 1));
    unsigned int count = last - first + 1;
    std::vector<Attribute>::iterator read = batch.begin();
    for (Attribute& key : myKeyAttributes) {
      StoreDecorator::read(*read, first, last);
      // The copy below is a plain byte copy into place, so each read must give exactly count
      // values of the key's type and of length 1.
      if (read->getNInstances() != count || read->getDataType() != key.getDataType() || read->getLength() != 1) {
        Message::fatal(origin, 0, "Reading instances %lld to %lld of key %s gave %lld instances of another kind.",
                       first, last, key.getName().c_str(), read->getNInstances());
      }
      // Copies the batch's bytes into the key's values, starting at instance first.
      std::memcpy(key.getPointer(first), read->getPointer(1), static_cast<size_t>(read->getTotalNBytes()));
      ++read;
    }
  }

  mySortedIndex.resize(n);
  // The index starts as the identity 1 to n and is reordered along with the key values.
  std::iota(mySortedIndex.begin(), mySortedIndex.end(), 1u);
  if (myKeyAttributes.size() == 1)
    mySortOneKey();
  else
    mySortTwoKeys();
  // Only the index is needed from now on.
  myKeyAttributes.clear();
  // Set last, so any failure above leaves the view unbuilt.
  myIsSetUp = true;
}

void SortStoreDecorator::mySortOneKey() const {
  Attribute& key = myKeyAttributes.front();
  // count equals n. With an empty store, taking the pointer to instance 1 raises from Attribute,
  // so such a store is refused here.
  int count = static_cast<int>(key.getNInstances());
  Order order = myKeyOrders.front();
  unsigned int* index = mySortedIndex.data();
  switch (key.getDataType()) {
    case hINT16:
      sortOneKey(count, key.getInt16Pointer(1), index, order);
      break;
    case hINT32:
      sortOneKey(count, key.getInt32Pointer(1), index, order);
      break;
    case hINT64:
      sortOneKey(count, key.getInt64Pointer(1), index, order);
      break;
    case hFLOAT32:
      sortOneKey(count, key.getFloat32Pointer(1), index, order);
      break;
    default:
      sortOneKey(count, key.getFloat64Pointer(1), index, order);
      break;
  }
}

void SortStoreDecorator::mySortTwoKeys() const {
  Attribute& primary = myKeyAttributes.front();
  Attribute& secondary = myKeyAttributes.back();
  int count = static_cast<int>(primary.getNInstances());
  Order primaryOrder = myKeyOrders.front();
  // myKeyOrders is a list, so the second order is reached with std::next.
  Order secondaryOrder = *std::next(myKeyOrders.begin());
  unsigned int* index = mySortedIndex.data();
  switch (primary.getDataType()) {
    case hINT16:
      sortTwoKeys(count, primary.getInt16Pointer(1), secondary, index, primaryOrder, secondaryOrder);
      break;
    case hINT32:
      sortTwoKeys(count, primary.getInt32Pointer(1), secondary, index, primaryOrder, secondaryOrder);
      break;
    case hINT64:
      sortTwoKeys(count, primary.getInt64Pointer(1), secondary, index, primaryOrder, secondaryOrder);
      break;
    case hFLOAT32:
      sortTwoKeys(count, primary.getFloat32Pointer(1), secondary, index, primaryOrder, secondaryOrder);
      break;
    default:
      sortTwoKeys(count, primary.getFloat64Pointer(1), secondary, index, primaryOrder, secondaryOrder);
      break;
  }
}
