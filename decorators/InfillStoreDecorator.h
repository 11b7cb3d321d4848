#ifndef DECORATORS_INFILLSTOREDECORATOR_H
#define DECORATORS_INFILLSTOREDECORATOR_H

#include <list>
#include <utility>
#include <vector>

#include "decorators/StoreDecoratorImp.h"
#include "model/Attribute.h"
#include "utility/hHandle.h"
#include "utility/hString.h"
#include "utility/hUtlSort.h"

class InfillAttributeSetIndexingTable;

// A read-only store decorator that presents a store whose instances are
// identified by two keys as a complete, regular grid. Key 1 of the store
// groups the instances; within every group the values of key 2 are completed
// to a regular run at one step, and every position of every group is an
// instance of the view (a virtual instance), numbered from 1 over the groups
// in ascending key-1 order and within a group in grid order (descending for
// a group whose key-2 values fall in store order). A position that the store
// holds reads as the store's data; a padded one reads as the group value for
// key 1, the grid value for key 2, 0 for any other attribute of length 1 and
// zero bytes for any attribute of another length.
//
// Which range and step each group gets depends on the pad settings: with the
// flag false each group's own range at its own smallest step; with it true
// the range of all groups at the smallest step of any group (where it
// divides a group's own); after applyPaddingLimits the limits and increment
// given. The grid is built by an infill table over the store from keys 1 and
// 2, on the first count, query or read, and kept. Key 2 must not repeat or
// change direction within a group and must be a number.
//
// Everything else is the store's: name, keys, attributes, properties. Writes,
// new instances and attribute changes are refused ("Not implemented").
//   hHandle<InfillStoreDecorator> grid(new InfillStoreDecorator(store, false));
//   grid->applyPaddingLimits(100, 200, 5);    // optional: every group 100 to 200 at 5
//   grid->read(offsets, 1, grid->getNInstances());
class InfillStoreDecorator : public StoreDecoratorImp {
 public:
  // Reads nothing; padCommonRange chooses the common range and step of all
  // groups over each group's own. store must not be empty.
  InfillStoreDecorator(hHandle<Store> const& store, bool padCommonRange);
  ~InfillStoreDecorator() override;

  // The number of virtual instances.
  unsigned int getNInstances() const override;
  // Refused: "Not implemented".
  void addInstances(unsigned int n) override;
  void write(Attribute const& values, unsigned int first, unsigned int last) override;
  void write(Attribute const& values, std::vector<unsigned int> const& instances) override;
  void write(Attribute const& values, Attribute const& groups, unsigned int first, unsigned int last) override;
  void write(Attribute const& values, KeyList const& keys) override;
  void addAttribute(Attribute const& description) override;
  void setAttributeClass(hUCString const& name, hUCString const& className) override;
  // The distinct values of the named attribute (one value an instance) over
  // every virtual instance, ascending or, for DESCENDING, descending.
  void getUnique(Attribute& values, hUtlSort::SortOrder::SortOrderType order) const override;
  // The key-1 groups (converted to the type of groups) and the number of
  // virtual instances of each, ascending by group, both reversed for
  // DESCENDING.
  void getGroupsAndSizes(Attribute& groups, std::vector<unsigned int>& sizes,
                         hUtlSort::SortOrder::SortOrderType order) const override;

  // values gets virtual instances first to last. An attribute of length 1
  // (int32, int64, float32 or float64) reads its view values; any other
  // fixed-length numeric attribute reads the store's instances, zero bytes
  // where padded. first must be a virtual instance; places beyond the last
  // one read 0.
  void doReadRange(Attribute& values, unsigned int first, unsigned int last) const override;
  // values gets the listed virtual instances, in list order (they may repeat).
  // For an attribute of length 1 each must be a virtual instance; for
  // another attribute a number that is none reads as zero bytes.
  void doReadList(Attribute& values, std::vector<unsigned int> const& instances) const override;

  // Sets the pad limits and increment the grid is made to from now on; a
  // grid made already is made again with them.
  void applyPaddingLimits(double lower, double upper, double increment);
  // The pad limits and increment: 0, 0, 0 until set; as set by
  // applyPaddingLimits; with the flag true, once the grid is made, the range
  // and step of all groups.
  void getAttributePadLimits(double& lower, double& upper, double& increment) const;

 private:
  // Hands keys 1 and 2 of the store to the table once, which makes the grid.
  // Fatal, with the origin, for a store of fewer than two keys; after a
  // failed hand-over every call refuses with the table's report, until new
  // pad limits have made a grid.
  void myAddKeys(char const* origin) const;
  // values gets the virtual instances named: the store's instance of each
  // real one through one list read of the store, zero bytes elsewhere.
  void myReadThroughStore(char const* origin, Attribute& values,
                          std::vector<unsigned int> const& virtualInstances) const;

  mutable bool myKeysAdded;
  hHandle<InfillAttributeSetIndexingTable> myInfillTable;
  // The store the table reads, kept for the table's life whatever becomes of
  // the decorated store.
  hHandle<Store> myTableSource;
  // The report of a failed hand-over, repeated by every later call.
  mutable bool myHandOverFailed;
  mutable hString myFailureOrigin;
  mutable hString myFailureReason;
};

// The place (from 1) of the element at position in list, counted from its
// front and compared by identity, not by value. Fatal "Can't locate
// equivalent list instance" (origin "findEquivalentIndex"), 0 when the
// position is not an element of the list (also its end).
unsigned int findEquivalentIndex(std::list<std::pair<unsigned int, unsigned int>> const& list,
                                 std::list<std::pair<unsigned int, unsigned int>>::const_iterator position);

#endif
