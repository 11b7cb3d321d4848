#ifndef INDEXING_ATTRIBUTESETINDEXINGTABLE_H
#define INDEXING_ATTRIBUTESETINDEXINGTABLE_H

#include <map>
#include <vector>

#include "indexing/BasicDataAdaptor.h"
#include "indexing/GroupSizeTemplate.h"
#include "model/Attribute.h"
#include "utility/hUCString.h"
#include "utility/hUtlSort.h"

class AttributeFile;
class AttributeSet;
class KeyList;

// An in-memory index over the instances (numbered from 1) of one attribute
// set or attribute file, for attributes of one value per instance of type
// hINT32, hINT64, hFLOAT32 or hFLOAT64. It answers which instance carries
// each of a list of key tuples, which instances belong to given groups, and
// which distinct values an attribute takes, with or without their counts.
//
// The group questions are answered from a group table per attribute name and
// type (the type of the attribute the caller passes), built on first use by
// reading the attribute in batches and kept, unrefreshed, for the life of the
// index. Key look-up reads the keys afresh on every call. The caches are
// mutable state of a logically constant index: one index must not be used
// from two threads at once. The source is not owned and must outlive it.
//
// Float values group and sort with every NaN in one group, above every
// number; float keys match only when exactly equal, and a NaN key never
// matches.
class AttributeSetIndexingTable {
 public:
  explicit AttributeSetIndexingTable(AttributeSet& attributeSet);
  explicit AttributeSetIndexingTable(AttributeFile* attributeFile);
  ~AttributeSetIndexingTable();
  AttributeSetIndexingTable(AttributeSetIndexingTable const&) = delete;
  AttributeSetIndexingTable& operator=(AttributeSetIndexingTable const&) = delete;

  // keys holds, in its key attributes, one value per requested tuple (tuple
  // j is value j of every key). list gets one entry per tuple: the matching
  // instance, or 0. Without allowDuplicates each tuple takes the first
  // instance carrying it, and an instance whose values match only tuples
  // already taken is fatal; with allowDuplicates each tuple takes the last.
  // Returns the number of (instance, tuple) matches made.
  unsigned int locateByKeys(KeyList const& keys, std::vector<unsigned int>& list, bool allowDuplicates) const;
  // list gets the instances of the groups named by the values at positions
  // first to last (from 1; last 0 for the last value) of wanted, one group
  // after another in position order.
  void locateByGroups(Attribute const& wanted, unsigned int first, unsigned int last,
                      std::vector<unsigned int>& list) const;
  // groups gets the distinct values of the attribute it names, sizes the
  // number of instances of each: ascending for NONE and ASCENDING (and any
  // other order), descending for DESCENDING. Without values, groups is left
  // as it was and sizes is empty.
  void getGroupsAndSizes(Attribute& groups, std::vector<unsigned int>& sizes,
                         hUtlSort::SortOrder::SortOrderType order) const;
  // values gets the distinct values of the attribute it names: in order of
  // first appearance for NONE, ascending for ASCENDING, descending for any
  // other order. Without values, values is left as it was.
  void getUnique(Attribute& values, hUtlSort::SortOrder::SortOrderType order) const;

 protected:
  // Instances read per batch: 1,000,000 / (4 x number of attributes of the
  // source), 5000 without attributes, at least 1; fixed at first use.
  unsigned int myGetBatch() const;
  // first must be from 1 to last, and last at most n.
  void myCheckFirstLast(unsigned int first, unsigned int last, unsigned int n) const;
  BasicDataAdaptor const& myGetDataAdaptor() const;

 private:
  template <class T>
  using GroupMap = std::map<hUCString, GroupSizeTemplate<T>>;

  unsigned int myBuildListByKeys(KeyList const& keys, std::vector<unsigned int>& list, bool allowDuplicates) const;
  void myBuildList(Attribute const& wanted, std::vector<unsigned int>& list, unsigned int first,
                   unsigned int last) const;
  void doGetGroupsAndSizes(Attribute& groups, std::vector<unsigned int>& sizes,
                           hUtlSort::SortOrder::SortOrderType order) const;
  void doGetUnique(Attribute& values, hUtlSort::SortOrder::SortOrderType order) const;

  template <class T>
  GroupSizeTemplate<T> const& myBuildAndGetGroupSize(Attribute const& attribute, GroupMap<T>& map) const;
  template <class T>
  void myListOfAttributeWanted(Attribute const& wanted, GroupMap<T>& map, unsigned int first, unsigned int last,
                               std::vector<unsigned int>& list) const;
  template <class T>
  void myDoGetGroupsAndSizes(Attribute& groups, GroupMap<T>& map, std::vector<unsigned int>& sizes,
                             hUtlSort::SortOrder::SortOrderType order) const;
  template <class T>
  void myGetUniqueTemplate(Attribute& values, GroupMap<T>& map, hUtlSort::SortOrder::SortOrderType order) const;

  mutable unsigned int myBatchSize;
  BasicDataAdaptor* myDataAdaptor;
  mutable GroupMap<int> myInt32GroupSizes;
  mutable GroupMap<long long> myInt64GroupSizes;
  mutable GroupMap<float> myFloat32GroupSizes;
  mutable GroupMap<double> myFloat64GroupSizes;
};

#endif
