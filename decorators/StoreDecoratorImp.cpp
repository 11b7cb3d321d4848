/*
 * Routes every read and query of the decorator to the derived class's two hooks. Range and list
 * reads pass straight through. Reads by groups or by keys first ask the index built over this
 * decorator's own view for the view's instances, then hand that list to the list hook. Unique
 * values and group sizes come from the index alone.
 */
#include "decorators/StoreDecoratorImp.h"

#include "indexing/AttributeSetIndexingTable.h"
#include "utility/Message.h"

StoreDecoratorImp::StoreDecoratorImp(hHandle<Store> const& store)
    : StoreDecorator(store), myIndexingTable(new AttributeSetIndexingTable(*this)) {}

StoreDecoratorImp::~StoreDecoratorImp() {}

void StoreDecoratorImp::resetIndexingTable() { myIndexingTable = new AttributeSetIndexingTable(*this); }

void StoreDecoratorImp::getUnique(Attribute& values, hUtlSort::SortOrder::SortOrderType order) const {
  myIndexingTable->getUnique(values, order);
}

void StoreDecoratorImp::read(Attribute& values, unsigned int first, unsigned int last) const {
  doReadRange(values, first, last);
}

void StoreDecoratorImp::read(Attribute& values, std::vector<unsigned int> const& instances) const {
  doReadList(values, instances);
}

void StoreDecoratorImp::read(Attribute& values, Attribute const& groups, unsigned int first, unsigned int last) const {
  // The check comes before any locate or read, so a refused call reaches no hook whatever first
  // and last are.
  if (&values == &groups) {
    Message::fatal("StoreDecoratorImp::read(byGroups)", 0,
                   "The address of the Attrbiute '%s' being read, cannot be the same as the groups Attribute.",
                   values.getName().c_str());
  }
  std::vector<unsigned int> instances;
  myIndexingTable->locateByGroups(groups, first, last, instances);
  doReadList(values, instances);
}

void StoreDecoratorImp::read(Attribute& values, KeyList const& keys) const {
  std::vector<unsigned int> instances;
  // The list hook gets one instance per key tuple, in the keys' order, so it must cope with
  // instance 0.
  myIndexingTable->locateByKeys(keys, instances, false);
  doReadList(values, instances);
}

void StoreDecoratorImp::getGroupsAndSizes(Attribute& groups, std::vector<unsigned int>& sizes,
                                          hUtlSort::SortOrder::SortOrderType order) const {
  myIndexingTable->getGroupsAndSizes(groups, sizes, order);
}

Store& StoreDecoratorImp::operator=(PropertyI const& properties) { return StoreDecorator::operator=(properties); }
