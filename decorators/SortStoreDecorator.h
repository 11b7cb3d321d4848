#ifndef DECORATORS_SORTSTOREDECORATOR_H
#define DECORATORS_SORTSTOREDECORATOR_H

#include <list>
#include <vector>

#include "decorators/StoreDecoratorImp.h"
#include "model/Attribute.h"
#include "model/KeyList.h"
#include "utility/hUCString.h"
#include "utility/hUtlSort.h"

// A store decorator that presents the decorated store's instances in the
// order of one or two sort keys (attributes of the store of length 1 and
// type int16, int32, int64, float32 or float64, each ascending or
// descending). The caller adds the keys; the first read reads the keys'
// values for all instances, in batches of 1024, and sorts the instance
// numbers on them with the heap sort, whose order of ties is part of the
// result: one key is sorted ascending and, for DESCENDING, reversed whole
// (ties included); two keys are sorted together, each in its own order.
// From then on instance k of the view is the store's instance at entry k of
// that index, and every read is one list read of the store.
//
// Attributes, descriptions and counts are the decorated store's; the key
// list is the list of sort keys. Writes, new attributes and new instances are
// refused. The index is built once: keys added later are listed but do not
// reorder, and later changes of the store are not seen.
//   hHandle<SortStoreDecorator> sort(new SortStoreDecorator(store));
//   sort->addSortKey(hUCString("CDP"), hUtlSort::SortOrder::ASCENDING);
//   sort->read(offsets, 1, 0);  // OFFSET in CDP order
class SortStoreDecorator : public StoreDecoratorImp {
 public:
  // Reads nothing; no keys yet.
  explicit SortStoreDecorator(hHandle<Store> const& store);
  ~SortStoreDecorator() override;

  // The sort keys as the decorated store describes them, in the order added.
  KeyList getKeyList() const override;
  void getKeyList(KeyList& keys) const override;
  // Refused: "Has not been written yet."
  void addInstances(unsigned int n) override;
  void write(Attribute const& values, unsigned int first, unsigned int last) override;
  void write(Attribute const& values, std::vector<unsigned int> const& instances) override;
  void write(Attribute const& values, Attribute const& groups, unsigned int first, unsigned int last) override;
  void write(Attribute const& values, KeyList const& keys) override;
  void addAttribute(Attribute const& description) override;
  // The decorated store gets the properties.
  Store& operator=(PropertyI const& properties) override;

  // The view's instances (from 1, each at most the number of instances),
  // in list order; sets up the sort first when needed.
  void doReadList(Attribute& values, std::vector<unsigned int> const& instances) const override;
  // The view's instances first to last (last 0: the last instance); first
  // one beyond last reads none.
  void doReadRange(Attribute& values, unsigned int first, unsigned int last) const override;

  // Adds a sort key, the first the primary key. At most two; the name must
  // be an attribute of the decorated store not yet a key. Nothing is
  // recorded when a check fails.
  void addSortKey(hUCString const& name, hUtlSort::SortOrder::SortOrderType order);

 private:
  // Reads the keys' values and builds the sorted index, unless built. A
  // failure leaves it unbuilt, to be tried again by the next read.
  void mySetupRead() const;
  // The refusal of a key the sort cannot take, before any value is read.
  void myCheckKeyTypes() const;
  void mySortOneKey() const;
  void mySortTwoKeys() const;
  // The store's instance behind each instance of the view.
  void myMapInstances(char const* origin, std::vector<unsigned int> const& instances,
                      std::vector<unsigned int>& mapped) const;
  // Reads the store's listed instances into values.
  void myReadMapped(Attribute& values, std::vector<unsigned int> const& mapped) const;

  std::list<hUCString> myKeyNames;
  std::list<hUtlSort::SortOrder::SortOrderType> myKeyOrders;
  mutable std::list<Attribute> myKeyAttributes;
  mutable std::vector<unsigned int> mySortedIndex;
  KeyList myKeyList;
  mutable bool myIsSetUp;
};

#endif
