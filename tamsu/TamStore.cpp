/*
 * Forwards every store operation of the Tamsu facade to a TamStoreQVD that it makes on open,
 * update or create and destroys on close. While an implementation exists, each property change
 * goes to the implementation, so its change tracking sees it; the facade's own PropertyI base is
 * set from the implementation after each successful open and cleared on close. Data calls pass
 * through myOpened, which is fatal unless an open implementation exists. Opening calls pass
 * through myMustBeClosed first. A static holds the process-wide data-conversion value.
 */
#include "tamsu/TamStore.h"

#include "naming/FullStoreName.h"
#include "utility/Message.h"

// A single value for the whole process, shared by every TamStore; it starts at 1.
Capi::eDataConversion TamStore::myDataConversion = Capi::eDataConversion(1);

Capi::eDataConversion TamStore::getDataConversion() { return myDataConversion; }

// Answers the value being replaced, so a caller can put it back afterwards.
Capi::eDataConversion TamStore::setDataConversion(Capi::eDataConversion value) {
  Capi::eDataConversion const previous = myDataConversion;
  myDataConversion = value;
  return previous;
}

// The project is handed to Store as a base Project handle and kept typed as TamProject, for
// hasStore, emptyDatasetCache and the construction of the implementation.
TamStore::TamStore(hHandle<TamProject> const& project)
    : Store(hHandle<Project>().assign(project)), myProject(project) {}

TamStore::~TamStore() {}

// Fatal both when no implementation exists and when one exists but is not open. The origin names
// the facade operation in the message.
TamStoreQVD& TamStore::myOpened(char const* origin) const {
  if (!myStore || !myStore->isOpen()) Message::fatal(origin, 0, "The store has not been opened yet!");
  return *myStore;
}

// Only an open implementation blocks. One left unopened by a failed open passes, and the next open
// replaces it.
void TamStore::myMustBeClosed(char const* origin) const {
  if (myStore && myStore->isOpen()) Message::fatal(origin, 0, "The store has already been opened!");
}

// reset destroys any previous implementation without closing it. Callers go through myMustBeClosed
// first, so that implementation is never an open one.
TamStoreQVD& TamStore::myNewImplementation() {
  myStore.reset(new TamStoreQVD(myProject));
  return *myStore;
}

// --- properties: the implementation's, whose list is shared, so that it sees each change ----

void TamStore::addProperty(Property const& property) {
  // While an implementation exists, only it receives the change. The facade's own list is changed
  // only when there is none, that is, before the first open or after close.
  if (myStore) {
    myStore->addProperty(property);
  } else {
    PropertyI::addProperty(property);
  }
}

void TamStore::addProperties(PropertyI const& other) {
  if (myStore) {
    myStore->addProperties(other);
  } else {
    PropertyI::addProperties(other);
  }
}

void TamStore::removeProperty(hUCString const& name) {
  if (myStore) {
    myStore->removeProperty(name);
  } else {
    PropertyI::removeProperty(name);
  }
}

void TamStore::removeProperty(iterator position) {
  if (myStore) {
    myStore->removeProperty(position);
  } else {
    PropertyI::removeProperty(position);
  }
}

void TamStore::clearProperties() {
  if (myStore) {
    myStore->clearProperties();
  } else {
    PropertyI::clearProperties();
  }
}

// Unlike the other property changes, this one sets both lists, the implementation's when there is
// one and always the facade's own.
void TamStore::setPropertyList(PropertyI const& other) {
  if (myStore) {
    myStore->setPropertyList(other);
  }
  PropertyI::setPropertyList(other);
}

// --- life cycle -------------------------------------------------------------------------------

bool TamStore::isOpen() const { return myStore && myStore->isOpen(); }

void TamStore::open(hLCString const& name, int version, hLCString const& className, hLCString const& subClass,
                    StoreOpenOptions const* options) {
  char const* const origin = "TamStore::open";
  // Checked before the project lookup, so a second open reports "already opened" and not a missing
  // store.
  myMustBeClosed(origin);
  // The project must hold the store before any implementation is made; on refusal myStore stays as
  // it was.
  if (!myProject->hasStore(name, version))
    Message::fatal(origin, 0, "The project %s does not contain the store %s.%d!", myProject->getName().c_str(),
                   name.c_str(), version);
  TamStoreQVD& store = myNewImplementation();
  // If this open is fatal, myStore keeps the unopened implementation: isOpen stays false, and a
  // later open replaces it.
  store.open(name, version, className, subClass, options);
  // Taken only after a successful open, so the facade's list includes what the adapter's init
  // added.
  PropertyI::setPropertyList(store);
}

void TamStore::open(FullStoreName const& name, hLCString const& className, hLCString const& subClass,
                    StoreOpenOptions const* options) {
  // Only the store-name part is used, with version 0; the implementation ignores the version in
  // any case.
  open(name.getStoreName(), 0, className, subClass, options);
}

void TamStore::update(hLCString const& name, int version, hLCString const& className, hLCString const& subClass,
                      StoreOpenOptions const* options) {
  // Unlike open, update does not first ask the project whether it holds the store.
  myMustBeClosed("TamStore::update");
  TamStoreQVD& store = myNewImplementation();
  store.update(name, version, className, subClass, options);
  PropertyI::setPropertyList(store);
}

void TamStore::update(FullStoreName const& name, hLCString const& className, hLCString const& subClass,
                      StoreOpenOptions const* options) {
  update(name.getStoreName(), 0, className, subClass, options);
}

void TamStore::create(hLCString const& name, hLCString const& className, hLCString const& subClass,
                      KeyList const& keys, StoreCreationOptions const* options) {
  myMustBeClosed("TamStore::create");
  TamStoreQVD& store = myNewImplementation();
  store.create(name, className, subClass, keys, options);
  // Emptied after the implementation is created, so no cached dataset entry from before the create
  // is used afterwards.
  myProject->emptyDatasetCache();
  PropertyI::setPropertyList(store);
}

void TamStore::create(FullStoreName const& name, hLCString const& className, hLCString const& subClass,
                      KeyList const& keys, StoreCreationOptions const* options) {
  create(name.getStoreName(), className, subClass, keys, options);
}

// Closing the implementation writes the dataset back when it was updated or created. The facade's
// list is then cleared, and the facade can be opened again.
void TamStore::close() {
  // Without an implementation there is nothing to close, and the facade's property list is kept as
  // it is.
  if (!myStore) return;
  myStore->close();
  myStore.reset();
  PropertyI::clearProperties();
}

void TamStore::flush() {
  // Does nothing when the store is not open, unlike the data operations, which are fatal then.
  if (isOpen()) myStore->flush();
}

// The && short-circuits to false when the store is not open, so the implementation is never asked.
bool TamStore::prepareBuffer(AttributeSetBuffer& buffer) const { return isOpen() && myStore->prepareBuffer(buffer); }

// Without an implementation both == and != answer false; otherwise the implementation decides.
bool TamStore::operator==(Store const& other) const { return myStore && *myStore == other; }

bool TamStore::operator!=(Store const& other) const { return myStore && *myStore != other; }

// Assigning a property list to the store is ignored; properties change only through the property
// methods above.
Store& TamStore::operator=(PropertyI const&) { return *this; }

hHandle<Project> TamStore::getProject() const { return hHandle<Project>().assign(myProject); }

// --- passed on ----------------------------------------------------------------------------------

unsigned int TamStore::getNInstances() const {
  // Each forwarding call passes its own origin, so a refusal reports which operation was
  // attempted.
  return myOpened("TamStore::getNInstances").getNInstances();
}

hLCString TamStore::getClass() const {
  return myOpened("TamStore::getClass").getClass();
}

hLCString TamStore::getSubClass() const {
  return myOpened("TamStore::getSubClass").getSubClass();
}

hLCString TamStore::getName() const {
  return myOpened("TamStore::getName").getName();
}

int TamStore::getVersion() const {
  return myOpened("TamStore::getVersion").getVersion();
}

KeyList TamStore::getKeyList() const {
  return myOpened("TamStore::getKeyList").getKeyList();
}

void TamStore::getKeyList(KeyList& keys) const {
  myOpened("TamStore::getKeyList").getKeyList(keys);
}

void TamStore::addInstances(unsigned int n) {
  myOpened("TamStore::addInstances").addInstances(n);
}

void TamStore::write(Attribute const& values, unsigned int first, unsigned int last) {
  myOpened("TamStore::write").write(values, first, last);
}

void TamStore::write(Attribute const& values, std::vector<unsigned int> const& instances) {
  // Suffixes such as "(list)" tell the overloads apart in the fatal message.
  myOpened("TamStore::write(list)").write(values, instances);
}

void TamStore::write(Attribute const& values, Attribute const& groups, unsigned int first, unsigned int last) {
  myOpened("TamStore::write(byGroups)").write(values, groups, first, last);
}

void TamStore::write(Attribute const& values, KeyList const& keys) {
  myOpened("TamStore::write(byKeys)").write(values, keys);
}

void TamStore::addAttribute(Attribute const& description) {
  myOpened("TamStore::addAttribute").addAttribute(description);
}

void TamStore::getUnique(Attribute& values, hUtlSort::SortOrder::SortOrderType order) const {
  myOpened("TamStore::getUnique").getUnique(values, order);
}

std::list<Attribute> TamStore::getAttributeList() const {
  return myOpened("TamStore::getAttributeList").getAttributeList();
}

void TamStore::getAttributeList(std::list<Attribute>& list) const {
  myOpened("TamStore::getAttributeList").getAttributeList(list);
}

std::list<Attribute> TamStore::getAttributeList(hUCString const& className, AttributeMatch::AttributeMatchType mode) const {
  return myOpened("TamStore::getAttributeList(match)").getAttributeList(className, mode);
}

void TamStore::read(Attribute& values, unsigned int first, unsigned int last) const {
  myOpened("TamStore::read(range)").read(values, first, last);
}

void TamStore::read(Attribute& values, std::vector<unsigned int> const& instances) const {
  myOpened("TamStore::read(list)").read(values, instances);
}

void TamStore::read(Attribute& values, Attribute const& groups, unsigned int first, unsigned int last) const {
  myOpened("TamStore::read(byGroups)").read(values, groups, first, last);
}

void TamStore::read(Attribute& values, KeyList const& keys) const {
  myOpened("TamStore::read(byKeys)").read(values, keys);
}

Attribute TamStore::getAttribute(hUCString const& name) const {
  return myOpened("TamStore::getAttribute").getAttribute(name);
}

bool TamStore::hasAttribute(hUCString const& name) const {
  return myOpened("TamStore::hasAttribute").hasAttribute(name);
}

void TamStore::setAttributeClass(hUCString const& name, hUCString const& className) {
  myOpened("TamStore::setAttributeClass").setAttributeClass(name, className);
}

unsigned int TamStore::getNAttributes() const {
  return myOpened("TamStore::getNAttributes").getNAttributes();
}

void TamStore::getGroupsAndSizes(Attribute& groups, std::vector<unsigned int>& sizes, hUtlSort::SortOrder::SortOrderType order) const {
  myOpened("TamStore::getGroupsAndSizes").getGroupsAndSizes(groups, sizes, order);
}

void TamStore::readBufferRange(AttributeSetBuffer& buffer, unsigned int first, unsigned int last) const {
  myOpened("TamStore::readBufferRange").readBufferRange(buffer, first, last);
}

void TamStore::createAttributeSet(hLCString const& name, KeyList const& keys) {
  myOpened("TamStore::createAttributeSet").createAttributeSet(name, keys);
}

void TamStore::openAttributeSet(hLCString const& name) {
  myOpened("TamStore::openAttributeSet").openAttributeSet(name);
}

void TamStore::updateAttributeSet(hLCString const& name) {
  myOpened("TamStore::updateAttributeSet").updateAttributeSet(name);
}

std::list<hLCString> TamStore::getAttributeSetList() const {
  return myOpened("TamStore::getAttributeSetList").getAttributeSetList();
}

void TamStore::getAttributeSetList(std::list<hLCString>& names) const {
  myOpened("TamStore::getAttributeSetList").getAttributeSetList(names);
}

hLCString TamStore::getAttributeSetName() const {
  return myOpened("TamStore::getAttributeSetName").getAttributeSetName();
}

hLCString TamStore::getPrimaryAttributeSetName() const {
  return myOpened("TamStore::getPrimaryAttributeSetName").getPrimaryAttributeSetName();
}
