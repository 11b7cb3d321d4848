#ifndef DECORATORS_MERGEMETHODNOSECONDARYSORT_H
#define DECORATORS_MERGEMETHODNOSECONDARYSORT_H

#include <cstddef>
#include <list>
#include <vector>

#include "decorators/MergeMethodBase.h"
#include "utility/DataType.h"

namespace Merge {

// The merge of several stores on their primary key (the first key of the
// first store's key list; int16, int32, int64, float32 or float64, one value
// per instance) with no secondary order. Validation, on the first query,
// checks that the stores have the same key names and like attributes,
// drops the stores without instances, scans each store's primary key into
// runs of equal value (groups, see StoreData and Group) and sorts all groups
// by key value, ascending or descending, in one total order (a NaN key after
// every number ascending, before descending); groups of equal key value are
// in no defined order. The groups, numbered one after another, tile the
// view: instance i is one instance of one store.
//
// A range read finds the group of its first instance (remembering it, so
// that reading several attributes over one range searches once) and reads
// the stores' shares; a list read does the same for any instances, in list
// order. An attribute that a store lacks reads as zero bytes (blank texts)
// at that store's instances. hasAttribute, getAttribute and the attribute
// list by class answer for the first store that holds instances.
//
// Validation builds everything in local lists and commits only when it
// succeeds: a failure reported through a caught fatal leaves the merge
// taking stores as before, and the next query validates again.
class MergeMethodNoSecondarySort : public MergeMethodBase {
 public:
  class StoreData;
  class Group;

  MergeMethodNoSecondarySort();
  // Resets, which releases the stores.
  ~MergeMethodNoSecondarySort() override;

  unsigned int getNInstances() const override;
  // Refuses a range outside 1..getNInstances() (also first above last).
  void read(Attribute& values, unsigned int first, unsigned int last) const override;
  // Refuses an empty list and instances outside the view; duplicates and
  // any order are read.
  void read(Attribute& values, std::vector<unsigned int> const& instances) const override;
  // The union of the stores' attributes, each with the first store's
  // description.
  std::list<Attribute> getAttributeList() const override;
  void getAttributeList(std::list<Attribute>& list) const override;
  std::list<Attribute> getAttributeList(hUCString const& className,
                                        AttributeMatch::AttributeMatchType mode) const override;
  // The first store with instances' set name (blank when none has any).
  hLCString getAttributeSetName() const override;
  std::list<hLCString> getAttributeSetList() const override;
  void getAttributeSetList(std::list<hLCString>& names) const override;
  KeyList getKeyList() const override;
  void getKeyList(KeyList& keys) const override;
  void openAttributeSet(hLCString const& name) override;
  bool hasAttribute(hUCString const& name) const override;
  Attribute getAttribute(hUCString const& name) const override;

  // The stores kept by validation.
  unsigned int getNStores() const;
  // Prints every group, in view order, to standard output.
  void myDumpGroups() const;
  // How many group searches the reads have made so far (a range read that
  // starts where the last one started makes none).
  unsigned long long getNGroupSearches() const;

  // Whether the merge takes primary keys of that type.
  static bool myIsSupportedKeyDatatype(DataType type);

 protected:
  void myDoReset() override;
  void myDoAddStore(hHandle<Store>& store) override;
  void myDoValidateStores() override;

 private:
  // Sorts groups by key value in the merge's order and numbers them.
  void myCollateMergeData(std::vector<hHandle<StoreData> > const& stores, std::vector<Group>& groups) const;
  // The position in myGroups of the group holding view instance i, or the
  // end when none does.
  std::size_t myBinaryFind(unsigned int instance) const;
  // The group of instance, found or refused, with the instance's 1-based
  // offset in it.
  std::size_t myGroupOf(char const* origin, unsigned int instance, unsigned int& offset) const;
  // The first kept store (null when none is kept).
  Store const* myFirstStore() const;

  std::vector<hHandle<StoreData> > myStores;
  std::vector<Group> myGroups;
  DataType myKeyType;
  std::list<hLCString> myAttributeSetNames;
  KeyList myKeyList;
  std::list<Attribute> myAttributes;
  unsigned int myNInstances;
  unsigned long long myBytesPerInstance;
  mutable unsigned int myLastFirstInstance;
  mutable std::size_t myLastGroup;
  mutable unsigned int myLastOffset;
  mutable unsigned long long myNGroupSearches;
};

}  // namespace Merge

#endif
