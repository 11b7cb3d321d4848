#ifndef DECORATORS_STOREDECORATORIMP_H
#define DECORATORS_STOREDECORATORIMP_H

#include <vector>

#include "framework/StoreDecorator.h"
#include "utility/hHandle.h"

class AttributeSetIndexingTable;

// The base of the store decorators that present a view of the decorated
// store instance by instance (sorted, infilled, selected, binned...). A
// derived decorator supplies two read hooks over its view, by range and by
// list (instances from 1); every read of the attribute-set interface and the
// unique-value and group-size queries come down to them. Reads by keys and by
// groups, unique values and group sizes are answered through an index of the
// decorator's own view, which reaches the view only through the decorator's
// virtual getNInstances, getNAttributes, getAttribute, hasAttribute, getName
// and range read: a derived decorator that changes the instances or the
// attributes overrides those consistently with its hooks.
//
// The index builds a table per attribute name on first use and keeps it
// until a derived decorator whose view changes drops it (resetIndexingTable).
// It fills from inside const operations, so one decorator serves one thread
// at a time. Every other operation is the forwarding base's.
class StoreDecoratorImp : public StoreDecorator {
 public:
  explicit StoreDecoratorImp(hHandle<Store> const& store);
  ~StoreDecoratorImp() override;

  // Distinct values of the named attribute over the view, in the order.
  void getUnique(Attribute& values, hUtlSort::SortOrder::SortOrderType order) const override;
  // The hooks, with the arguments unchanged and no check of their own.
  void read(Attribute& values, unsigned int first, unsigned int last) const override;
  void read(Attribute& values, std::vector<unsigned int> const& instances) const override;
  // The list hook over the instances of the groups whose values stand in
  // groups at positions first to last; values and groups must be two objects.
  void read(Attribute& values, Attribute const& groups, unsigned int first, unsigned int last) const override;
  // The list hook over the view's instance of each key tuple (0 where no
  // instance holds it); duplicate tuples in the view are fatal.
  void read(Attribute& values, KeyList const& keys) const override;
  // Distinct values of the named attribute over the view and the number of
  // instances of each.
  void getGroupsAndSizes(Attribute& groups, std::vector<unsigned int>& sizes,
                         hUtlSort::SortOrder::SortOrderType order) const override;
  // The forwarding assignment: the decorated store gets the properties.
  Store& operator=(PropertyI const& properties) override;

  // Fill values (its name says which attribute) with the view's instances.
  virtual void doReadList(Attribute& values, std::vector<unsigned int> const& instances) const = 0;
  virtual void doReadRange(Attribute& values, unsigned int first, unsigned int last) const = 0;

 protected:
  // Drops every table the index has built, for a view whose instances have
  // changed; the next query builds them again from the view.
  void resetIndexingTable();

 private:
  hHandle<AttributeSetIndexingTable> myIndexingTable;
};

#endif
