/*
 * Makes an attribute set that hands every operation to one wrapped set held by handle, so a
 * derived decorator need override only the operations it changes. The constructor takes the
 * project from the wrapped set and then shares that set's property list. Open, create and update
 * forward first and then share the wrapped set's list again, in that order, so a list the call
 * gives the set is seen through the decorator. Every other method is a single call on the wrapped
 * set's same overload, returning its result unchanged.
 */
#include "decorators/AttributeSetDecorator.h"

#include "framework/Project.h"
#include "naming/FullStoreName.h"

namespace {

// The project of the set in the handle; an empty handle fails here, before
// the decorator's bases are built.
hHandle<Project> projectOf(hHandle<AttributeSet> const& set) { return set.get()->getProject(); }

}  // namespace

// The base is built before myDecoratedSet, so the project is read through the argument handle, not
// the member. Building the decorator therefore makes one call on the wrapped set, getProject, and
// adds one reference to the handle, which the set keeps until the decorator is destroyed.
AttributeSetDecorator::AttributeSetDecorator(hHandle<AttributeSet> const& set)
    : AttributeSet(projectOf(set)), myDecoratedSet(set) {
  // The wrapped set gets a list first when it has none, then both share it.
  PropertyI::setPropertyList(*myDecoratedSet);
}

// Destroying the handle member drops the decorator's reference; the wrapped set goes only when its
// last holder lets go.
AttributeSetDecorator::~AttributeSetDecorator() {}

// Since the list is shared, the new property is also seen through the decorator without any local
// copy.
void AttributeSetDecorator::addProperty(Property const& property) { myDecoratedSet->addProperty(property); }

bool AttributeSetDecorator::isOpen() const { return myDecoratedSet->isOpen(); }

void AttributeSetDecorator::create(hLCString const& name, hLCString const& className, hLCString const& subClass,
                                   KeyList const& keys, StoreCreationOptions const* options) {
  // If the wrapped create throws, the re-sharing below is skipped and the decorator keeps the list
  // it shared before.
  myDecoratedSet->create(name, className, subClass, keys, options);
  // Re-sharing after the forward picks up any list the create gave the wrapped set; done before
  // it, the decorator would keep the old one.
  setPropertyList(*myDecoratedSet);
}

void AttributeSetDecorator::create(FullStoreName const& name, hLCString const& className, hLCString const& subClass,
                                   KeyList const& keys, StoreCreationOptions const* options) {
  // Only the store name is passed on; create takes no version, so the name's version is dropped
  // here.
  create(name.getStoreName(), className, subClass, keys, options);
}

void AttributeSetDecorator::open(hLCString const& name, int version, hLCString const& className,
                                 hLCString const& subClass, StoreOpenOptions const* options) {
  // A failing open leaves the decorator on its earlier list, because the next line is not reached.
  myDecoratedSet->open(name, version, className, subClass, options);
  setPropertyList(*myDecoratedSet);
}

void AttributeSetDecorator::open(FullStoreName const& name, hLCString const& className, hLCString const& subClass,
                                 StoreOpenOptions const* options) {
  // The store name and version both come from the full name, e.g. a name ending in "north.3"
  // arrives as "north" with version 3.
  open(name.getStoreName(), name.getVersion(), className, subClass, options);
}

void AttributeSetDecorator::update(hLCString const& name, int version, hLCString const& className,
                                   hLCString const& subClass, StoreOpenOptions const* options) {
  myDecoratedSet->update(name, version, className, subClass, options);
  // As with open and create, the wrapped set may hold a new list after the update, so it is shared
  // again.
  setPropertyList(*myDecoratedSet);
}

void AttributeSetDecorator::update(FullStoreName const& name, hLCString const& className, hLCString const& subClass,
                                   StoreOpenOptions const* options) {
  update(name.getStoreName(), name.getVersion(), className, subClass, options);
}

unsigned int AttributeSetDecorator::getNInstances() const { return myDecoratedSet->getNInstances(); }

hLCString AttributeSetDecorator::getClass() const { return myDecoratedSet->getClass(); }

hLCString AttributeSetDecorator::getSubClass() const { return myDecoratedSet->getSubClass(); }

hLCString AttributeSetDecorator::getName() const { return myDecoratedSet->getName(); }

int AttributeSetDecorator::getVersion() const { return myDecoratedSet->getVersion(); }

void AttributeSetDecorator::close() { myDecoratedSet->close(); }

KeyList AttributeSetDecorator::getKeyList() const { return myDecoratedSet->getKeyList(); }

void AttributeSetDecorator::getKeyList(KeyList& keys) const { myDecoratedSet->getKeyList(keys); }

void AttributeSetDecorator::addInstances(unsigned int n) { myDecoratedSet->addInstances(n); }

void AttributeSetDecorator::write(Attribute const& values, unsigned int first, unsigned int last) {
  myDecoratedSet->write(values, first, last);
}

void AttributeSetDecorator::write(Attribute const& values, std::vector<unsigned int> const& instances) {
  myDecoratedSet->write(values, instances);
}

void AttributeSetDecorator::write(Attribute const& values, Attribute const& groups, unsigned int first,
                                  unsigned int last) {
  myDecoratedSet->write(values, groups, first, last);
}

void AttributeSetDecorator::write(Attribute const& values, KeyList const& keys) { myDecoratedSet->write(values, keys); }

void AttributeSetDecorator::addAttribute(Attribute const& description) { myDecoratedSet->addAttribute(description); }

void AttributeSetDecorator::getUnique(Attribute& values, hUtlSort::SortOrder::SortOrderType order) const {
  myDecoratedSet->getUnique(values, order);
}

std::list<Attribute> AttributeSetDecorator::getAttributeList() const { return myDecoratedSet->getAttributeList(); }

void AttributeSetDecorator::getAttributeList(std::list<Attribute>& list) const {
  myDecoratedSet->getAttributeList(list);
}

std::list<Attribute> AttributeSetDecorator::getAttributeList(hUCString const& className,
                                                             AttributeMatch::AttributeMatchType mode) const {
  return myDecoratedSet->getAttributeList(className, mode);
}

void AttributeSetDecorator::read(Attribute& values, unsigned int first, unsigned int last) const {
  myDecoratedSet->read(values, first, last);
}

void AttributeSetDecorator::read(Attribute& values, std::vector<unsigned int> const& instances) const {
  myDecoratedSet->read(values, instances);
}

void AttributeSetDecorator::read(Attribute& values, Attribute const& groups, unsigned int first,
                                 unsigned int last) const {
  myDecoratedSet->read(values, groups, first, last);
}

void AttributeSetDecorator::read(Attribute& values, KeyList const& keys) const { myDecoratedSet->read(values, keys); }

Attribute AttributeSetDecorator::getAttribute(hUCString const& name) const {
  return myDecoratedSet->getAttribute(name);
}

bool AttributeSetDecorator::hasAttribute(hUCString const& name) const { return myDecoratedSet->hasAttribute(name); }

void AttributeSetDecorator::setAttributeClass(hUCString const& name, hUCString const& className) {
  myDecoratedSet->setAttributeClass(name, className);
}

unsigned int AttributeSetDecorator::getNAttributes() const { return myDecoratedSet->getNAttributes(); }

void AttributeSetDecorator::getGroupsAndSizes(Attribute& groups, std::vector<unsigned int>& sizes,
                                              hUtlSort::SortOrder::SortOrderType order) const {
  myDecoratedSet->getGroupsAndSizes(groups, sizes, order);
}

// Asks the wrapped set each time rather than using the project given to the base at construction,
// so each call is one more getProject on the wrapped set.
hHandle<Project> AttributeSetDecorator::getProject() const { return myDecoratedSet->getProject(); }
