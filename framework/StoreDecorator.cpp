/*
 * Wraps another store behind the whole Store interface and passes each operation defined here,
 * unchanged, to it, so a subclass can override only the calls it wants to alter and keep
 * forwarding for the rest. The wrapped store is held through a handle that can be read, replaced
 * or taken out while the decorator lives. The decorator's own base gets only the wrapped store's
 * project and holds no data. Properties, attribute sets, instances and the project are therefore
 * those of whichever store is currently in the handle.
 */
#include "framework/StoreDecorator.h"

#include "framework/Project.h"

namespace {

// The project of the store in the handle; an empty handle fails here, before
// the decorator's bases are built.
hHandle<Project> projectOf(hHandle<Store> const& store) { return store.get()->getProject(); }

}  // namespace

// The base is given the wrapped store's project only because Store's constructor takes one; the
// handle copied into myDecoratedStore is what every member works through.
StoreDecorator::StoreDecorator(hHandle<Store> const& store) : Store(projectOf(store)), myDecoratedStore(store) {}

StoreDecorator::~StoreDecorator() {}

// Property changes land on the wrapped store, so they are also seen through any other handle to
// that store.
void StoreDecorator::addProperty(Property const& property) { myDecoratedStore->addProperty(property); }

void StoreDecorator::addProperties(PropertyI const& other) { myDecoratedStore->addProperties(other); }

void StoreDecorator::removeProperty(hUCString const& name) { myDecoratedStore->removeProperty(name); }

// The iterator should come from this decorator's beginProperty or findProperty, which hand out the
// wrapped store's iterators, so it addresses the wrapped store's list.
void StoreDecorator::removeProperty(iterator position) { myDecoratedStore->removeProperty(position); }

// The handle gives a non-const store, so the const forms below reach the
// decorated store's non-const overloads.
StoreDecorator::iterator StoreDecorator::beginProperty() { return myDecoratedStore->beginProperty(); }

StoreDecorator::const_iterator StoreDecorator::beginProperty() const { return myDecoratedStore->beginProperty(); }

StoreDecorator::iterator StoreDecorator::endProperty() { return myDecoratedStore->endProperty(); }

StoreDecorator::const_iterator StoreDecorator::endProperty() const { return myDecoratedStore->endProperty(); }

StoreDecorator::iterator StoreDecorator::findProperty(Property const& property) {
  return myDecoratedStore->findProperty(property);
}

StoreDecorator::const_iterator StoreDecorator::findProperty(Property const& property) const {
  return myDecoratedStore->findProperty(property);
}

StoreDecorator::iterator StoreDecorator::findProperty(hUCString const& name) {
  return myDecoratedStore->findProperty(name);
}

StoreDecorator::const_iterator StoreDecorator::findProperty(hUCString const& name) const {
  return myDecoratedStore->findProperty(name);
}

void StoreDecorator::clearProperties() { myDecoratedStore->clearProperties(); }

unsigned int StoreDecorator::getNProperties() const { return myDecoratedStore->getNProperties(); }

// Binding a const reference picks the wrapped store's const overload; calling through the handle,
// which yields a non-const store, would pick its non-const hasProperty instead.
bool StoreDecorator::hasProperty(Property const& property) const {
  Store const& store = *myDecoratedStore;
  return store.hasProperty(property);
}

bool StoreDecorator::hasProperty(hUCString const& name) const {
  Store const& store = *myDecoratedStore;
  return store.hasProperty(name);
}

void StoreDecorator::setPropertyList(PropertyI const& other) { myDecoratedStore->setPropertyList(other); }

bool StoreDecorator::isOpen() const { return myDecoratedStore->isOpen(); }

// The options pointer is passed on as given, null or not, so the wrapped store's handling of it
// applies unchanged.
void StoreDecorator::create(hLCString const& name, hLCString const& className, hLCString const& subClass,
                            KeyList const& keys, StoreCreationOptions const* options) {
  myDecoratedStore->create(name, className, subClass, keys, options);
}

void StoreDecorator::create(FullStoreName const& name, hLCString const& className, hLCString const& subClass,
                            KeyList const& keys, StoreCreationOptions const* options) {
  myDecoratedStore->create(name, className, subClass, keys, options);
}

// The hLCString form carries an explicit version; the FullStoreName form takes no version argument
// and hands the name on whole.
void StoreDecorator::open(hLCString const& name, int version, hLCString const& className, hLCString const& subClass,
                          StoreOpenOptions const* options) {
  myDecoratedStore->open(name, version, className, subClass, options);
}

void StoreDecorator::open(FullStoreName const& name, hLCString const& className, hLCString const& subClass,
                          StoreOpenOptions const* options) {
  myDecoratedStore->open(name, className, subClass, options);
}

void StoreDecorator::update(hLCString const& name, int version, hLCString const& className, hLCString const& subClass,
                            StoreOpenOptions const* options) {
  myDecoratedStore->update(name, version, className, subClass, options);
}

void StoreDecorator::update(FullStoreName const& name, hLCString const& className, hLCString const& subClass,
                            StoreOpenOptions const* options) {
  myDecoratedStore->update(name, className, subClass, options);
}

unsigned int StoreDecorator::getNInstances() const { return myDecoratedStore->getNInstances(); }

hLCString StoreDecorator::getClass() const { return myDecoratedStore->getClass(); }

hLCString StoreDecorator::getSubClass() const { return myDecoratedStore->getSubClass(); }

hLCString StoreDecorator::getName() const { return myDecoratedStore->getName(); }

int StoreDecorator::getVersion() const { return myDecoratedStore->getVersion(); }

// Only the wrapped store is closed; the decorator keeps its handle, so a later open or update
// through it reaches the same store.
void StoreDecorator::close() { myDecoratedStore->close(); }

KeyList StoreDecorator::getKeyList() const { return myDecoratedStore->getKeyList(); }

void StoreDecorator::getKeyList(KeyList& keys) const { myDecoratedStore->getKeyList(keys); }

void StoreDecorator::addInstances(unsigned int n) { myDecoratedStore->addInstances(n); }

// First and last are passed on as given, so their meaning and any checks on them are the wrapped
// store's.
void StoreDecorator::write(Attribute const& values, unsigned int first, unsigned int last) {
  myDecoratedStore->write(values, first, last);
}

void StoreDecorator::write(Attribute const& values, std::vector<unsigned int> const& instances) {
  myDecoratedStore->write(values, instances);
}

void StoreDecorator::write(Attribute const& values, Attribute const& groups, unsigned int first, unsigned int last) {
  myDecoratedStore->write(values, groups, first, last);
}

void StoreDecorator::write(Attribute const& values, KeyList const& keys) { myDecoratedStore->write(values, keys); }

void StoreDecorator::addAttribute(Attribute const& description) { myDecoratedStore->addAttribute(description); }

// The wrapped store applies the sort order; nothing is reordered here.
void StoreDecorator::getUnique(Attribute& values, hUtlSort::SortOrder::SortOrderType order) const {
  myDecoratedStore->getUnique(values, order);
}

std::list<Attribute> StoreDecorator::getAttributeList() const { return myDecoratedStore->getAttributeList(); }

void StoreDecorator::getAttributeList(std::list<Attribute>& list) const { myDecoratedStore->getAttributeList(list); }

std::list<Attribute> StoreDecorator::getAttributeList(hUCString const& className,
                                                      AttributeMatch::AttributeMatchType mode) const {
  return myDecoratedStore->getAttributeList(className, mode);
}

void StoreDecorator::read(Attribute& values, unsigned int first, unsigned int last) const {
  myDecoratedStore->read(values, first, last);
}

void StoreDecorator::read(Attribute& values, std::vector<unsigned int> const& instances) const {
  myDecoratedStore->read(values, instances);
}

void StoreDecorator::read(Attribute& values, Attribute const& groups, unsigned int first, unsigned int last) const {
  myDecoratedStore->read(values, groups, first, last);
}

void StoreDecorator::read(Attribute& values, KeyList const& keys) const { myDecoratedStore->read(values, keys); }

Attribute StoreDecorator::getAttribute(hUCString const& name) const { return myDecoratedStore->getAttribute(name); }

bool StoreDecorator::hasAttribute(hUCString const& name) const { return myDecoratedStore->hasAttribute(name); }

void StoreDecorator::setAttributeClass(hUCString const& name, hUCString const& className) {
  myDecoratedStore->setAttributeClass(name, className);
}

unsigned int StoreDecorator::getNAttributes() const { return myDecoratedStore->getNAttributes(); }

void StoreDecorator::getGroupsAndSizes(Attribute& groups, std::vector<unsigned int>& sizes,
                                       hUtlSort::SortOrder::SortOrderType order) const {
  myDecoratedStore->getGroupsAndSizes(groups, sizes, order);
}

// Store keeps no project, so this is always the project of the store currently in the handle,
// including after setDecoratedStore.
hHandle<Project> StoreDecorator::getProject() const { return myDecoratedStore->getProject(); }

// Creating, opening or updating an attribute set changes the wrapped store's current set, which
// every later read and write through the decorator then uses.
void StoreDecorator::createAttributeSet(hLCString const& name, KeyList const& keys) {
  myDecoratedStore->createAttributeSet(name, keys);
}

void StoreDecorator::openAttributeSet(hLCString const& name) { myDecoratedStore->openAttributeSet(name); }

void StoreDecorator::updateAttributeSet(hLCString const& name) { myDecoratedStore->updateAttributeSet(name); }

// Overrides the base's empty flush, so whatever the wrapped store holds back is written when the
// decorator is flushed.
void StoreDecorator::flush() { myDecoratedStore->flush(); }

std::list<hLCString> StoreDecorator::getAttributeSetList() const { return myDecoratedStore->getAttributeSetList(); }

void StoreDecorator::getAttributeSetList(std::list<hLCString>& names) const {
  myDecoratedStore->getAttributeSetList(names);
}

hLCString StoreDecorator::getAttributeSetName() const { return myDecoratedStore->getAttributeSetName(); }

hLCString StoreDecorator::getPrimaryAttributeSetName() const { return myDecoratedStore->getPrimaryAttributeSetName(); }

// Other is passed on unchanged, so comparing with a decorator hands the decorator itself to the
// wrapped store's equality, not the store inside it.
bool StoreDecorator::operator==(Store const& other) const { return *myDecoratedStore == other; }

bool StoreDecorator::operator!=(Store const& other) const { return *myDecoratedStore != other; }

// Returns the wrapped store, not this decorator, so a chained assignment continues on the wrapped
// store.
Store& StoreDecorator::operator=(PropertyI const& properties) { return myDecoratedStore->operator=(properties); }

// Like the const form, this reaches the wrapped store's const hasProperty, so both forms give the
// same answer.
bool StoreDecorator::hasProperty(hUCString const& name) {
  Store const& store = *myDecoratedStore;
  return store.hasProperty(name);
}

bool StoreDecorator::hasProperty(Property const& property) {
  Store const& store = *myDecoratedStore;
  return store.hasProperty(property);
}

// The copy must be taken before the member is cleared: clearing first would leave nothing to
// return, and the copy keeps the store alive if this was its last master handle. Every other
// member dereferences the handle, so a store must be set again before the decorator is used.
hHandle<Store> StoreDecorator::releaseDecoratedStore() {
  hHandle<Store> released(myDecoratedStore);
  myDecoratedStore = hHandle<Store>();
  return released;
}

// Returns a copy of the handle; the decorator keeps its own hold on the store.
hHandle<Store> StoreDecorator::getDecoratedStore() { return myDecoratedStore; }

// Assigning releases this decorator's hold on the old store; from then on every call, getProject
// included, goes to the new one.
void StoreDecorator::setDecoratedStore(hHandle<Store> store) { myDecoratedStore = store; }
