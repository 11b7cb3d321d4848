/*
 * Serves as the base for stores kept on disk. It holds the project and an
 * AttributeSetIndexingTable built over the store itself, and uses that table for groups, unique
 * values and reads by groups or keys. Those reads turn the request into a list of instance numbers
 * through the table, then pass the list to the read that takes instances. Property changes go
 * straight to PropertyI. Creation, opening with more than a file name, updating, writes,
 * attribute-set operations, comparisons and several queries answer only by calling refuse with the
 * method name and one of the two messages below.
 */
#include "framework/DiskStore.h"

#include "framework/Project.h"
#include "indexing/AttributeSetIndexingTable.h"

namespace {

// Reason given by methods that have no code at this level.
char const* const needsCode = "Function not implemented in derived class -- needs code.";
char const* const notYet = "Not Implement yet!";

}  // namespace

DiskStore::DiskStore(hHandle<Project> project)
    : Store(project), myIndexingTable(new AttributeSetIndexingTable(*this)), myProject(project) {}

// Replaces the table with a new one over this store; whatever the old table had gathered is no
// longer consulted.
void DiskStore::resetGroupCaches() { myIndexingTable = new AttributeSetIndexingTable(*this); }

AttributeSetIndexingTable const& DiskStore::indexingTable() const { return *myIndexingTable; }

DiskStore::~DiskStore() {}

// Each property method passes straight to the PropertyI part of this store.
void DiskStore::addProperty(Property const& property) { PropertyI::addProperty(property); }

void DiskStore::addProperties(PropertyI const& other) { PropertyI::addProperties(other); }

void DiskStore::removeProperty(hUCString const& name) { PropertyI::removeProperty(name); }

void DiskStore::removeProperty(iterator position) { PropertyI::removeProperty(position); }

void DiskStore::clearProperties() { PropertyI::clearProperties(); }

void DiskStore::setPropertyList(PropertyI const& other) { PropertyI::setPropertyList(other); }

// Both create overloads are refused whatever their arguments.
void DiskStore::create(hLCString const&, hLCString const&, hLCString const&, KeyList const&,
                       StoreCreationOptions const*) {
  refuse("DiskStore::create", notYet);
}

void DiskStore::create(FullStoreName const&, hLCString const&, hLCString const&, KeyList const&,
                       StoreCreationOptions const*) {
  refuse("DiskStore::create", notYet);
}

// A single-file store is opened by file name only.
void DiskStore::open(hLCString const&, int, hLCString const&, hLCString const&, StoreOpenOptions const*) {
  refuse("DiskStore::Open", "Usage: open(filename)");
}

void DiskStore::open(FullStoreName const&, hLCString const&, hLCString const&, StoreOpenOptions const*) {
  refuse("DiskStore::Open", "Usage: open(filename)");
}

// Both update overloads are refused as well.
void DiskStore::update(hLCString const&, int, hLCString const&, hLCString const&, StoreOpenOptions const*) {
  refuse("DiskStore::update", notYet);
}

void DiskStore::update(FullStoreName const&, hLCString const&, hLCString const&, StoreOpenOptions const*) {
  refuse("DiskStore::update", notYet);
}

// These queries and writes answer only by calling refuse.
hLCString DiskStore::getClass() const { refuse("DiskStore::getClass", needsCode); }

hLCString DiskStore::getSubClass() const { refuse("DiskStore::getSubClass", needsCode); }

int DiskStore::getVersion() const { refuse("DiskStore::getVersion", needsCode); }

void DiskStore::addInstances(unsigned int) { refuse("DiskStore::addInstances", needsCode); }

void DiskStore::write(Attribute const&, unsigned int, unsigned int) { refuse("DiskStore::write", needsCode); }

void DiskStore::write(Attribute const&, std::vector<unsigned int> const&) { refuse("DiskStore::write", needsCode); }

void DiskStore::write(Attribute const&, Attribute const&, unsigned int, unsigned int) {
  refuse("DiskStore::write", needsCode);
}

void DiskStore::write(Attribute const&, KeyList const&) { refuse("DiskStore::write", needsCode); }

void DiskStore::addAttribute(Attribute const&) { refuse("DiskStore::addAttribute", notYet); }

// Unique values come from the indexing table, in the requested order.
void DiskStore::getUnique(Attribute& values, hUtlSort::SortOrder::SortOrderType order) const {
  myIndexingTable->getUnique(values, order);
}

// The instance list is complete before values is touched, so values and
// groups may be one object.
void DiskStore::read(Attribute& values, Attribute const& groups, unsigned int first, unsigned int last) const {
  std::vector<unsigned int> instances;
  // The table turns the groups and the range first to last into instance numbers, and the
  // instance-list read then fills values.
  myIndexingTable->locateByGroups(groups, first, last, instances);
  read(values, instances);
}

void DiskStore::read(Attribute& values, KeyList const& keys) const {
  std::vector<unsigned int> instances;
  // Keys become instance numbers through the table, and the instance-list read then fills values.
  myIndexingTable->locateByKeys(keys, instances, false);
  read(values, instances);
}

void DiskStore::setAttributeClass(hUCString const&, hUCString const&) {
  refuse("DiskStore::setAttributeClass", needsCode);
}

unsigned int DiskStore::getNAttributes() const { refuse("DiskStore::getNAttributes", needsCode); }

void DiskStore::getGroupsAndSizes(Attribute& groups, std::vector<unsigned int>& sizes,
                                  hUtlSort::SortOrder::SortOrderType order) const {
  // Groups and their sizes come from the indexing table, in the requested order.
  myIndexingTable->getGroupsAndSizes(groups, sizes, order);
}

// Returns the project handle kept at construction.
hHandle<Project> DiskStore::getProject() const { return myProject; }

// The attribute-set operations below, and the comparisons and property assignment after them, are
// all refused.
void DiskStore::createAttributeSet(hLCString const&, KeyList const&) {
  refuse("DiskStore::createAttributeSet", needsCode);
}

void DiskStore::openAttributeSet(hLCString const&) { refuse("DiskStore::openAttributeSet", needsCode); }

void DiskStore::updateAttributeSet(hLCString const&) { refuse("DiskStore::updateAttributeSet", needsCode); }

std::list<hLCString> DiskStore::getAttributeSetList() const { refuse("DiskStore::getAttributeSetList", needsCode); }

void DiskStore::getAttributeSetList(std::list<hLCString>&) const {
  refuse("DiskStore::getAttributeSetList", needsCode);
}

hLCString DiskStore::getAttributeSetName() const { refuse("DiskStore::getAttributeSetName", needsCode); }

hLCString DiskStore::getPrimaryAttributeSetName() const {
  refuse("DiskStore::getPrimaryAttributeSetName", needsCode);
}

bool DiskStore::operator==(Store const&) const { refuse("DiskStore::operator==", needsCode); }

bool DiskStore::operator!=(Store const&) const { refuse("DiskStore::operator!=", needsCode); }

Store& DiskStore::operator=(PropertyI const&) { refuse("DiskStore::operator=", needsCode); }
