/*
 * Presents a store through an infill indexing table that is built from the store's first two keys,
 * padded either to a common range or to each group's own range. Keys are handed to the table
 * lazily by the first call that needs the grid; a failed hand-over is remembered, because the
 * table takes keys only once. Counts, unique values, groups and length-one reads come from the
 * table. Longer attributes are translated to store instances, read from the decorated store and
 * copied bytewise, with places that have no store instance left as zeros. Writes and attribute
 * changes are refused.
 */
#include "decorators/InfillStoreDecorator.h"

#include <cstring>

#include "indexing/InfillAttributeSetIndexingTable.h"
#include "indexing/InfillReads.h"
#include "model/KeyList.h"
#include "utility/Message.h"
#include "utility/UtlExcept.h"

namespace {

// The text of the operations this decorator refuses.
char const* const refused = "Not implemented";

// Only these fixed-size number types can be copied as raw bytes by the read-through path.
bool isNumeric(DataType type) {
  return type == hINT16 || type == hINT32 || type == hINT64 || type == hFLOAT32 || type == hFLOAT64;
}

}  // namespace

// The table is built over the decorated store, and the flag chooses whether padding uses the
// common range or each group's own range.
InfillStoreDecorator::InfillStoreDecorator(hHandle<Store> const& store, bool padCommonRange)
    : StoreDecoratorImp(store),
      myKeysAdded(false),
      myInfillTable(new InfillAttributeSetIndexingTable(*store, padCommonRange ? PAD_COMMON_RANGE : PAD_OWN_RANGE)),
      myTableSource(store),
      myHandOverFailed(false) {}

InfillStoreDecorator::~InfillStoreDecorator() {}

// --- refused ------------------------------------------------------------------

void InfillStoreDecorator::addInstances(unsigned int) { refuse("InfillStoreDecorator::addInstances", refused); }

void InfillStoreDecorator::write(Attribute const&, unsigned int, unsigned int) {
  refuse("InfillStoreDecorator::write(const Attribute&,hInstance,hInstance)", refused);
}

void InfillStoreDecorator::write(Attribute const&, std::vector<unsigned int> const&) {
  refuse("InfillStoreDecorator::write(const Attribute&, const hInstanceList&)", refused);
}

void InfillStoreDecorator::write(Attribute const&, Attribute const&, unsigned int, unsigned int) {
  refuse("InfillStoreDecorator::write(const Attribute&,const Attribute&,hInstance,hInstance)", refused);
}

void InfillStoreDecorator::write(Attribute const&, KeyList const&) {
  refuse("InfillStoreDecorator::write(const Attribute&,const KeyList&)", refused);
}

void InfillStoreDecorator::addAttribute(Attribute const&) { refuse("InfillStoreDecorator::addAttribute", refused); }

void InfillStoreDecorator::setAttributeClass(hUCString const&, hUCString const&) {
  refuse("InfillStoreDecorator::setAttributeClass(AttributeName&, AttributeClass& ", refused);
}

// --- the grid -----------------------------------------------------------------

void InfillStoreDecorator::myAddKeys(char const* origin) const {
  // Once the keys have been added successfully, every later call returns here at once.
  if (myKeysAdded) return;
  KeyList const keys = StoreDecorator::getKeyList();
  if (keys.getNKeys() < 2) Message::fatal(origin, 0, "Store must have at least two keys");
  if (myHandOverFailed) {
    // The table keeps the keys of a failed hand-over and takes none again;
    // only new pad limits can have made its grid since.
    if (!myInfillTable->hasGrid()) Message::fatal(myFailureOrigin.c_str(), 0, "%s", myFailureReason.c_str());
  } else {
    KeyList const primaryKeys(keys);
    KeyList const secondaryKeys(keys);
    // Key 1 gives the groups and key 2 gives the positions within a group; each key is taken from
    // its own copy of the key list.
    try {
      myInfillTable->addKeyAttributes(*primaryKeys.findKey(1, nullptr), *secondaryKeys.findKey(2, nullptr));
    } catch (UtlExcept const& e) {
      // The origin and reason are kept, and myKeysAdded stays false, so later calls take the
      // failed branch and report this same error.
      myHandOverFailed = true;
      myFailureOrigin = e.getMethod();
      myFailureReason = e.getReason();
      throw;
    }
  }
  myKeysAdded = true;
}

unsigned int InfillStoreDecorator::getNInstances() const {
  myAddKeys("InfillStoreDecorator::getNInstances()");
  KeyList const keys = StoreDecorator::getKeyList();
  Attribute groups(*keys.findKey(1, nullptr));
  std::vector<unsigned int> sizes;
  // The view's instance count is the sum of the group sizes of key 1.
  myInfillTable->getGroupsAndSizes(groups, sizes, hUtlSort::SortOrder::ASCENDING);
  unsigned long long total = 0;
  // The sum is kept in 64 bits, so adding the sizes cannot wrap before the cast.
  for (unsigned int size : sizes) total += size;
  // The table numbers at most 2^32 - 2 positions.
  return static_cast<unsigned int>(total);
}

void InfillStoreDecorator::getUnique(Attribute& values, hUtlSort::SortOrder::SortOrderType order) const {
  myAddKeys("InfillStoreDecorator::getUnique");
  myInfillTable->getUnique(values, order);
}

void InfillStoreDecorator::getGroupsAndSizes(Attribute& groups, std::vector<unsigned int>& sizes,
                                             hUtlSort::SortOrder::SortOrderType order) const {
  myAddKeys("InfillStoreDecorator::getGroupsAndSizes");
  myInfillTable->getGroupsAndSizes(groups, sizes, order);
}

void InfillStoreDecorator::applyPaddingLimits(double lower, double upper, double increment) {
  myInfillTable->applyPaddingLimits(lower, upper, increment);
  // The view has new instances: tables built over the old one are dropped.
  resetIndexingTable();
}

void InfillStoreDecorator::getAttributePadLimits(double& lower, double& upper, double& increment) const {
  myInfillTable->getAttributePadLimits(lower, upper, increment);
}

// --- reads --------------------------------------------------------------------

void InfillStoreDecorator::doReadRange(Attribute& values, unsigned int first, unsigned int last) const {
  static char const* const origin = "InfillStoreDecorator::doReadRange";
  myAddKeys(origin);
  if (values.getLength() == 1) {
    myInfillTable->doReadRange(values, first, last);
    return;
  }
  if (first > last)
    Message::fatal(origin, 0, "First instance value <%d>is greater than last instance value <%d>",
                   static_cast<int>(first), static_cast<int>(last));
  // As for an attribute of length 1: the range starts on the grid, and the
  // places beyond its last position read as zero bytes.
  unsigned int const nVirtual = getNInstances();
  infillMustBeOnGrid(origin, first, nVirtual);
  std::vector<unsigned int> virtualInstances;
  // Places beyond nVirtual are not listed; the request is padded with zeros instead. For example,
  // with nVirtual 10, first 9 and last 12, the list is {9, 10, 0, 0}.
  unsigned int const end = last < nVirtual ? last : nVirtual;
  virtualInstances.reserve(end - first + 1);
  // A 64-bit counter keeps the loop from wrapping when end is the largest unsigned int.
  for (unsigned long long v = first; v <= end; ++v) virtualInstances.push_back(static_cast<unsigned int>(v));
  virtualInstances.resize(static_cast<unsigned long long>(last) - first + 1, 0);
  myReadThroughStore(origin, values, virtualInstances);
}

void InfillStoreDecorator::doReadList(Attribute& values, std::vector<unsigned int> const& instances) const {
  static char const* const origin = "InfillStoreDecorator::doReadList";
  myAddKeys(origin);
  if (values.getLength() == 1) {
    myInfillTable->doReadList(values, instances);
    return;
  }
  // A list is translated as it is given, so its order and any repeats are kept.
  myReadThroughStore(origin, values, instances);
}

void InfillStoreDecorator::myReadThroughStore(char const* origin, Attribute& values,
                                              std::vector<unsigned int> const& virtualInstances) const {
  // Whole instances are copied as bytes: only numbers of a fixed length.
  if (!isNumeric(values.getDataType()) || values.isVariableLength() || values.getLength() < 1) {
    hString length("variable length");
    if (!values.isVariableLength()) length.printf("length %d", values.getLength());
    Message::fatal(origin, 0, "Attribute %s of type %s and %s can't be read through the infilled view",
                   values.getName().c_str(), hUtl::dataTypeName(values.getDataType()).c_str(), length.c_str());
  }
  std::vector<unsigned int> storeInstances;
  std::list<std::pair<unsigned int, unsigned int>> mapped;
  // storeInstances holds one entry for each requested place, with 0 where no store instance
  // exists; mapped must hold one pair for each nonzero entry.
  myInfillTable->doTranslateInstList(virtualInstances, storeInstances, mapped);
  std::vector<unsigned int> toRead;
  toRead.reserve(mapped.size());
  for (unsigned int s : storeInstances)
    if (s != 0) toRead.push_back(s);
  if (toRead.size() != mapped.size())
    Message::fatal(origin, 0,
                   "Inconsistent sizes of translated instance <%d> list and                                     "
                   "mapped instance list <%d>",
                   static_cast<int>(toRead.size()), static_cast<int>(mapped.size()));

  Attribute stored(values);
  if (!toRead.empty()) {
    // Store instances are read in request order, repeats included, so the k-th nonzero entry
    // matches instance k of what was read.
    StoreDecorator::read(stored, toRead);
    if (stored.getDataType() != values.getDataType() || stored.isVariableLength() ||
        stored.getLength() != values.getLength() || stored.getNInstances() != toRead.size())
      Message::fatal(origin, 0, "Reading %s from the store gave %d instances of type %s and length %d",
                     values.getName().c_str(), static_cast<int>(stored.getNInstances()),
                     hUtl::dataTypeName(stored.getDataType()).c_str(), stored.getLength());
  }
  // The result always has one instance for each requested place, even when nothing was read from
  // the store.
  values.resize(static_cast<unsigned int>(virtualInstances.size()), nullptr, nullptr, nullptr);
  if (virtualInstances.empty()) return;
  unsigned char* out = static_cast<unsigned char*>(values.getPointer(1));
  // Zeroing every byte first leaves unmapped places at zero.
  std::memset(out, 0, static_cast<std::size_t>(values.getTotalNBytes()));
  std::size_t const instanceBytes = static_cast<std::size_t>(values.getLength()) * values.getDataTypeSize();
  // The k-th real entry of the request is instance k of what was read.
  unsigned int k = 0;
  for (std::size_t p = 0; p < storeInstances.size(); ++p) {
    if (storeInstances[p] == 0) continue;
    // For example, storeInstances {7, 0, 3} reads {7, 3}: place 0 gets store instance 7, place 1
    // stays zero, and place 2 gets store instance 3.
    std::memcpy(out + p * instanceBytes, stored.getPointer(++k), instanceBytes);
  }
}

unsigned int findEquivalentIndex(std::list<std::pair<unsigned int, unsigned int>> const& list,
                                 std::list<std::pair<unsigned int, unsigned int>>::const_iterator position) {
  // Returns the 1-based position of the iterator in the list, found by a linear walk; an iterator
  // not in the list is fatal.
  unsigned int place = 1;
  for (auto it = list.begin(); it != list.end(); ++it, ++place)
    if (it == position) return place;
  Message::fatal("findEquivalentIndex", 0, "Can't locate equivalent list instance");
}
