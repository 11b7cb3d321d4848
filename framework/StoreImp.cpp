/*
 * Implements a store over a prime attribute set and one active set, which is either the prime set
 * or a further set opened or created by name. Reads, writes and queries go to the active set once
 * checks show the store is open or writable. The prime set's properties, minus the
 * ATTRIBUTESET_NAMES and ATTRIBUTESET_VERSIONS bookkeeping, are kept in myPrimeSetProperties and
 * shown as the store's own list while the prime set is active. The prime set is made lazily by the
 * checks, and open, update or create must precede any other use. close closes a further set first,
 * writes the kept properties back when writable, and then closes the prime set.
 */
#include "framework/StoreImp.h"

#include <cstdarg>

#include "model/Property.h"
#include "naming/AttributeSetFactory.h"
#include "naming/FullStoreName.h"
#include "utility/Message.h"
#include "utility/MessageHandling.h"
#include "utility/UtlExcept.h"

// These two properties on the prime set list each further set's name and, at the same index, its
// version; they are kept off the store's own property list.
const hUCString StoreImp::ATTRIBUTESET_NAMES("ATTRIBUTESET_NAMES");
const hUCString StoreImp::ATTRIBUTESET_VERSIONS("ATTRIBUTESET_VERSIONS");
// Every further set is created and opened with this class; its subclass is the store's class.
const hLCString StoreImp::ATTRIBUTESET_CLASS("attributeset");

// No attribute set is made here; the first check that calls myInitializeActiveSet makes it.
StoreImp::StoreImp(hHandle<Project> const& project)
    : Store(project), myProject(project), myIsOpen(false), myIsWritable(false) {}

// Takes the project and the open and writable flags, not the sets; initializeClone gives the copy
// its own prime set.
StoreImp::StoreImp(StoreImp const& other)
    : Store(other.myProject), myProject(other.myProject), myIsOpen(other.myIsOpen), myIsWritable(other.myIsWritable) {}

StoreImp::~StoreImp() {}

// --- hooks -------------------------------------------------------------------------

hHandle<AttributeSet> StoreImp::doCreateAttributeSet(hHandle<Project> const& project) const {
  // By default a new set comes from AttributeSetFactory for the project.
  return AttributeSetFactory::create(project);
}

// A further set made here is found again: a set held only in memory would
// otherwise lose what was written to it when the store switched away.
hHandle<AttributeSet> StoreImp::doFindAttributeSet(hLCString const& name) {
  // A set created by this store since its last create is returned as it is; any other name gets a
  // new set, which mySwitchActiveSet then opens.
  for (auto const& created : myCreatedSets) {
    if (created.first == name) return created.second;
  }
  return doCreateAttributeSet(getProject());
}

// create runs this hook after the old sets are dropped and before the new prime set is made.
void StoreImp::doCreate() {}

hHandle<AttributeSet> StoreImp::doCreateAttributeSetClone(AttributeSet const&) {
  Message::fatal("StoreImp::doCreateAttributeSetClone", 0, "Need code in derived class.");
}

// --- initialisation and names ------------------------------------------------------

void StoreImp::initialize(hHandle<Project> const& project) const {
  // Runs from the checks, after construction, so the virtual doCreateAttributeSet of the derived
  // class is the one called. The new set is both prime and active.
  myProject = project;
  myActiveSet = doCreateAttributeSet(project);
  myPrimeSet = myActiveSet;
}

void StoreImp::initializeClone(StoreImp const& source) {
  // The clone's prime set copies the source's prime set, whatever set the source has active, and
  // is shown through the store's property list.
  myActiveSet = doCreateAttributeSetClone(*source.myPrimeSet);
  myPrimeSet = myActiveSet;
  myCopyPrimeSetProperties();
  mySetActiveProperties();
}

hLCString StoreImp::myConstructSetName(hLCString const& name) const {
  // For example, "lines" becomes "lines_", the name a further set is created under and looked for
  // first.
  hLCString full(name);
  full += "_";
  return full;
}

hLCString StoreImp::myDeconstructSetName(hLCString const& name) {
  // Reverses either naming: "lines_" and "aset_lines" both give "lines". The trailing "_" is tried
  // first, so "aset_lines_" gives "aset_lines", and any other name comes back unchanged.
  int n = name.length();
  if (n > 0 && name[n - 1] == '_') return hLCString(name.substr(0, static_cast<unsigned int>(n - 1)));
  if (n >= 5 && name.substr(0, 5) == hString("aset_"))
    return hLCString(name.substr(5, static_cast<unsigned int>(n - 5)));
  return name;
}

// --- checks ------------------------------------------------------------------------

void StoreImp::myInitializeActiveSet() const {
  // The prime set is made the first time any check runs.
  if (myActiveSet.isEmpty()) initialize(myProject);
}

bool StoreImp::myMustBeOpen() const {
  // Each public call pairs this with its fatal error call, so the forwarded operation runs only on
  // an open store.
  myInitializeActiveSet();
  return myIsOpen;
}

bool StoreImp::myMustBeWritable() const { return myMustBeOpen() && myIsWritable; }

hString StoreImp::myStoreName() const {
  // A closed set may refuse to give its name; the message then has none.
  MessageHandling quiet(MessageHandling::optionException, nullptr);
  try {
    return myPrimeSet->getName();
  } catch (UtlExcept const&) {
    return hString();
  }
}

void StoreImp::myMustBeOpenError(char const* origin, char const* detailFormat, ...) const {
  hString text("The store has not been opened yet");
  // With no detail the text is "The store has not been opened yet!". With "Attribute=%s" and TRACE
  // it becomes "The store has not been opened yet ... Attribute=TRACE", with the detail cut to
  // 1024 characters.
  if (detailFormat == nullptr || *detailFormat == '\0') {
    text += "!";
  } else {
    hString detail;
    va_list args;
    va_start(args, detailFormat);
    detail.vprintf(origin, detailFormat, args);
    va_end(args);
    detail.truncate(1024);
    text += " ... ";
    text += detail;
  }
  Message::fatal(origin, 0, "%s", text.c_str());
}

void StoreImp::myMustBeWritableError(char const* origin) const {
  Message::fatal(origin, 0, "The store '%s' has not been opened for modification!", myStoreName().c_str());
}

void StoreImp::myMustNotBeOpen(char const* origin) const {
  // This also makes the prime set if none exists yet, which create relies on.
  myInitializeActiveSet();
  if (myIsOpen) {
    hString text;
    text.printf("The store '%s' has already been opened", myStoreName().c_str());
    text += "!";
    Message::fatal(origin, 0, "%s", text.c_str());
  }
}

// A blank name stands for the prime set.
bool StoreImp::myIsNamePrimeSet(hLCString const& name) const { return name.isBlank() || name == myPrimeSet->getName(); }

bool StoreImp::myIsPrimeSetActive() const { return myActiveSet.get() == myPrimeSet.get(); }

bool StoreImp::myIsListed(hLCString const& name) const {
  PropertyI::const_iterator names = static_cast<PropertyI const&>(*myPrimeSet).findProperty(ATTRIBUTESET_NAMES);
  if (names == static_cast<PropertyI const&>(*myPrimeSet).endProperty()) return false;
  // Scans from the last listed name down to the first; with no elements the loop does not run.
  for (unsigned int i = names->getNElements(); i >= 1; --i) {
    if (names->getString(i) == name) return true;
  }
  return false;
}

void StoreImp::myMustHaveSet(char const* origin, hLCString const& name) const {
  // The prime set's own name and the listed names count as members.
  if (myIsNamePrimeSet(name) || myIsListed(name)) return;
  Message::fatal(origin, 0, "The AttributeSet '%s' is not a member of the Store '%s'.", name.c_str(),
                 myStoreName().c_str());
}

void StoreImp::myMustNotHaveSet(char const* origin, hLCString const& name) const {
  if (myIsNamePrimeSet(name)) {
    Message::fatal(origin, 0, "Cannot create an AttributeSet that has that same name as the Store '%s'.",
                   myStoreName().c_str());
  }
  if (myIsListed(name)) {
    Message::fatal(origin, 0, "Cannot create an AttributeSet called '%s' in Store '%s' because one already exists.",
                   name.c_str(), myStoreName().c_str());
  }
}

// --- properties --------------------------------------------------------------------

void StoreImp::myCopyPrimeSetProperties() {
  // Everything but the two bookkeeping properties is copied, so the store's property list shows
  // only the user's properties.
  myPrimeSetProperties.clearProperties();
  PropertyI const& prime = *myPrimeSet;
  for (PropertyI::const_iterator p = prime.beginProperty(); p != prime.endProperty(); ++p) {
    hUCString name = p->getName();
    if (name != ATTRIBUTESET_NAMES && name != ATTRIBUTESET_VERSIONS) myPrimeSetProperties.addProperty(*p);
  }
}

void StoreImp::mySetActiveProperties() {
  // With the prime set active the store shows the filtered copy; otherwise it shows the further
  // set's own list.
  if (myIsPrimeSetActive())
    PropertyI::setPropertyList(myPrimeSetProperties);
  else
    PropertyI::setPropertyList(*myActiveSet);
}

void StoreImp::myCopyPrimeProperties() {
  // Replaces the prime set's properties with the filtered copy, which drops the bookkeeping
  // properties; mySavePrimeSetProperties puts them back.
  myPrimeSet->clearProperties();
  for (PropertyI::const_iterator p = myPrimeSetProperties.beginProperty(); p != myPrimeSetProperties.endProperty();
       ++p) {
    myPrimeSet->addProperty(*p);
  }
}

void StoreImp::mySavePrimeSetProperties() {
  PropertyI const& prime = *myPrimeSet;
  PropertyI::const_iterator names = prime.findProperty(ATTRIBUTESET_NAMES);
  if (names == prime.endProperty()) {
    myCopyPrimeProperties();
    return;
  }
  // The bookkeeping properties are copied out before myCopyPrimeProperties clears them, then added
  // back after the user's properties.
  Property keptNames(*names);
  PropertyI::const_iterator versions = prime.findProperty(ATTRIBUTESET_VERSIONS);
  bool hasVersions = versions != prime.endProperty();
  Property keptVersions = hasVersions ? Property(*versions) : Property();
  myCopyPrimeProperties();
  myPrimeSet->addProperty(keptNames);
  if (hasVersions) myPrimeSet->addProperty(keptVersions);
}

void StoreImp::myUpdatePropertyWithName(hLCString const& name) {
  PropertyI const& prime = *myPrimeSet;
  PropertyI::const_iterator names = prime.findProperty(ATTRIBUTESET_NAMES);
  if (names == prime.endProperty()) {
    // The first further set starts the list.
    myPrimeSet->addProperty(Property(ATTRIBUTESET_NAMES, hString(name)));
    return;
  }
  // The property is rebuilt with every old value and the new one appended, so ["a"] with "b" gives
  // ["a", "b"]. Index i of the names then still matches index i of the versions.
  std::vector<hString> values;
  for (unsigned int i = 1; i <= names->getNElements(); ++i) values.push_back(hLCString(names->getString(i)));
  values.push_back(name);
  myPrimeSet->removeProperty(ATTRIBUTESET_NAMES);
  myPrimeSet->addProperty(Property(ATTRIBUTESET_NAMES, static_cast<unsigned int>(values.size()), values.data()));
}

void StoreImp::myUpdatePropertyWithVersion(int version) {
  PropertyI const& prime = *myPrimeSet;
  PropertyI::const_iterator versions = prime.findProperty(ATTRIBUTESET_VERSIONS);
  if (versions == prime.endProperty()) {
    myPrimeSet->addProperty(Property(ATTRIBUTESET_VERSIONS, version));
    return;
  }
  std::vector<int> values;
  // Versions are rebuilt the same way, in step with the names.
  for (unsigned int i = 1; i <= versions->getNElements(); ++i) values.push_back(versions->getInt32(i));
  values.push_back(version);
  myPrimeSet->removeProperty(ATTRIBUTESET_VERSIONS);
  myPrimeSet->addProperty(Property(ATTRIBUTESET_VERSIONS, static_cast<unsigned int>(values.size()), values.data()));
}

void StoreImp::addProperty(Property const& property) {
  if (!myMustBeWritable()) myMustBeWritableError("StoreImp::addProperty");
  // With the prime set active, both the store's own list and the prime set change; with a further
  // set active, only that set changes.
  if (myIsPrimeSetActive()) {
    PropertyI::addProperty(property);
    myPrimeSet->addProperty(property);
  } else {
    myActiveSet->addProperty(property);
  }
}

void StoreImp::addProperties(PropertyI const& other) {
  if (!myMustBeWritable()) myMustBeWritableError("StoreImp::addProperties");
  if (myIsPrimeSetActive()) {
    PropertyI::addProperties(other);
    myPrimeSet->addProperties(other);
  } else {
    myActiveSet->addProperties(other);
  }
}

void StoreImp::removeProperty(hUCString const& name) {
  if (!myMustBeWritable()) myMustBeWritableError("StoreImp::removeProperty");
  if (myIsPrimeSetActive()) {
    PropertyI::removeProperty(name);
    myPrimeSet->removeProperty(name);
  } else {
    myActiveSet->removeProperty(name);
  }
}

void StoreImp::removeProperty(iterator position) {
  if (!myMustBeWritable()) myMustBeWritableError("StoreImp::removeProperty");
  if (myIsPrimeSetActive()) {
    // The name is read before the iterator is erased.
    hUCString name = position->getName();
    myPrimeSet->removeProperty(name);
    PropertyI::removeProperty(position);
  } else {
    myActiveSet->removeProperty(position);
  }
}

void StoreImp::clearProperties() {
  if (!myMustBeWritable()) myMustBeWritableError("StoreImp::clearProperties");
  if (!myIsPrimeSetActive()) {
    myActiveSet->clearProperties();
    return;
  }
  // The bookkeeping properties survive the clear, as in mySavePrimeSetProperties, so the further
  // sets stay listed.
  PropertyI::clearProperties();
  PropertyI const& prime = *myPrimeSet;
  PropertyI::const_iterator names = prime.findProperty(ATTRIBUTESET_NAMES);
  if (names == prime.endProperty()) {
    myPrimeSet->clearProperties();
    return;
  }
  Property keptNames(*names);
  PropertyI::const_iterator versions = prime.findProperty(ATTRIBUTESET_VERSIONS);
  bool hasVersions = versions != prime.endProperty();
  Property keptVersions = hasVersions ? Property(*versions) : Property();
  myPrimeSet->clearProperties();
  myPrimeSet->addProperty(keptNames);
  if (hasVersions) myPrimeSet->addProperty(keptVersions);
}

void StoreImp::setPropertyList(PropertyI const& other) {
  if (!myMustBeWritable()) myMustBeWritableError("StoreImp::setPropertyList");
  if (myIsPrimeSetActive()) Message::fatal("StoreImp::setPropertyList", 0, "need code here");
  myActiveSet->setPropertyList(other);
  // The further set now uses another list; the store shows that one too.
  mySetActiveProperties();
}

// --- opening, creating, closing ----------------------------------------------------

bool StoreImp::isOpen() const { return myIsOpen; }

hHandle<Project> StoreImp::getProject() const { return myProject; }

void StoreImp::open(hLCString const& name, int version, hLCString const& className, hLCString const& subClass,
                    StoreOpenOptions const* options) {
  // Opens read-only, so writes and property changes then fail with the not-writable error.
  myMustNotBeOpen("StoreImp::open");
  myPrimeSet->open(name, version, className, subClass, options);
  // The filtered copy is taken after the prime set is open, and any further set left active is
  // replaced by the prime set.
  myCopyPrimeSetProperties();
  if (!myIsPrimeSetActive()) myActiveSet = myPrimeSet;
  mySetActiveProperties();
  myIsOpen = true;
  myIsWritable = false;
}

void StoreImp::open(FullStoreName const& name, hLCString const& className, hLCString const& subClass,
                    StoreOpenOptions const* options) {
  open(name.getStoreName(), name.getVersion(), className, subClass, options);
  // A full name that carries an attribute-set name also opens that further set.
  if (myIsOpen && name.myAttributeSetName.length() > 0) openAttributeSet(name.myAttributeSetName);
}

void StoreImp::update(hLCString const& name, int version, hLCString const& className, hLCString const& subClass,
                      StoreOpenOptions const* options) {
  // Works as open does, but the store becomes writable.
  myMustNotBeOpen("StoreImp::update");
  myPrimeSet->update(name, version, className, subClass, options);
  myCopyPrimeSetProperties();
  if (!myIsPrimeSetActive()) myActiveSet = myPrimeSet;
  mySetActiveProperties();
  myIsOpen = true;
  myIsWritable = true;
}

void StoreImp::update(FullStoreName const& name, hLCString const& className, hLCString const& subClass,
                      StoreOpenOptions const* options) {
  update(name.getStoreName(), name.getVersion(), className, subClass, options);
  if (myIsOpen && name.myAttributeSetName.length() > 0) openAttributeSet(name.myAttributeSetName);
}

void StoreImp::create(hLCString const& name, hLCString const& className, hLCString const& subClass, KeyList const& keys,
                      StoreCreationOptions const* options) {
  // Create on an open store is fatal. Otherwise all sets and the list of created sets are dropped,
  // doCreate runs, and myMustNotBeOpen then makes the new prime set through the lazy
  // initialisation.
  if (myIsOpen) Message::fatal("StoreImp::create", 0, "Store is already open as %s", myStoreName().c_str());
  myActiveSet = hHandle<AttributeSet>();
  myPrimeSet = hHandle<AttributeSet>();
  myCreatedSets.clear();
  doCreate();
  myMustNotBeOpen("StoreImp::create");
  myPrimeSet->create(name, className, subClass, keys, options);
  // A new store starts with an empty property list.
  myPrimeSetProperties.clearProperties();
  mySetActiveProperties();
  myIsOpen = true;
  myIsWritable = true;
}

void StoreImp::create(FullStoreName const& name, hLCString const& className, hLCString const& subClass,
                      KeyList const& keys, StoreCreationOptions const* options) {
  // Only the store name is taken from the full name.
  create(name.getStoreName(), className, subClass, keys, options);
}

void StoreImp::close() {
  // Order matters: a further set is closed first and the prime set made active again. The
  // properties are written back only when writable, and the prime set is closed last.
  if (!myMustBeOpen()) myMustBeOpenError("StoreImp::close", nullptr);
  myCloseActiveSetIfNotPrime();
  if (myIsWritable) mySavePrimeSetProperties();
  myPrimeSet->close();
  myIsOpen = false;
  myIsWritable = false;
}

// --- further sets ------------------------------------------------------------------

void StoreImp::myCloseActiveSetIfNotPrime() {
  // When the prime set is active there is nothing to close.
  if (myIsPrimeSetActive()) return;
  myActiveSet->close();
  myActiveSet = myPrimeSet;
  mySetActiveProperties();
}

int StoreImp::myGetVersionOfSet(hLCString const& name) const {
  char const* origin = "StoreImp::myGetVersionOfSet";
  // The prime set's version is the store's version.
  if (myIsNamePrimeSet(name)) return getVersion();
  PropertyI const& prime = *myPrimeSet;
  PropertyI::const_iterator names = prime.findProperty(ATTRIBUTESET_NAMES);
  PropertyI::const_iterator versions = prime.findProperty(ATTRIBUTESET_VERSIONS);
  // NAMES is reported when both bookkeeping properties are missing.
  hUCString const& missing = names == prime.endProperty()      ? ATTRIBUTESET_NAMES
                             : versions == prime.endProperty() ? ATTRIBUTESET_VERSIONS
                                                               : hUCString::blank;
  if (!missing.isBlank()) {
    Message::fatal(origin, 0, "The required Property '%s' does not exist in Store '%s'.", missing.c_str(),
                   myStoreName().c_str());
  }
  // The version sits at the same index as the name, so names ["a", "b"] with versions [1, 2] give
  // 2 for "b".
  for (unsigned int i = 1; i <= names->getNElements(); ++i) {
    if (names->getString(i) == name) return versions->getInt32(i);
  }
  Message::fatal(origin, 0, "The Store '%s' does not have an AttributeSet named '%s'.", myStoreName().c_str(),
                 name.c_str());
}

void StoreImp::mySwitchActiveSet(hLCString const& name, Access access) {
  // The set must be a member before the current further set is closed.
  myMustHaveSet("StoreImp::mySwitchActiveSet", name);
  myCloseActiveSetIfNotPrime();
  // Switching to the prime set only needs its properties shown again.
  if (myIsNamePrimeSet(name)) {
    mySetActiveProperties();
    return;
  }
  int version = myGetVersionOfSet(name);
  // A set created earlier by this store comes back with its contents; otherwise a new set is
  // opened on the stored one.
  myActiveSet = doFindAttributeSet(name);
  auto openAs = [&](hLCString const& fullName) {
    // Open access gives a read-only set and update a writable one, as with the store.
    if (access == Access::Open)
      myActiveSet->open(fullName, version, ATTRIBUTESET_CLASS, getClass(), nullptr);
    else
      myActiveSet->update(fullName, version, ATTRIBUTESET_CLASS, getClass(), nullptr);
  };
  // The name with "_" is tried first, then "aset_" and the name. If both fail, the first error is
  // thrown again, so the caller sees the error for the current naming.
  try {
    openAs(myConstructSetName(name));
  } catch (UtlExcept const& first) {
    // Stores of older releases keep a further set under "aset_" and its name.
    UtlExcept kept(first);
    hLCString legacy("aset_");
    legacy += name;
    try {
      openAs(legacy);
    } catch (UtlExcept const&) {
      throw kept;
    }
  }
  mySetActiveProperties();
}

void StoreImp::openAttributeSet(hLCString const& name) {
  // The detail names the set asked for.
  if (!myMustBeOpen()) myMustBeOpenError("StoreImp::openAttributeSet", "Store=%s", name.c_str());
  mySwitchActiveSet(name, Access::Open);
}

void StoreImp::updateAttributeSet(hLCString const& name) {
  if (!myMustBeWritable()) myMustBeWritableError("StoreImp::updateAttributeSet");
  mySwitchActiveSet(name, Access::Update);
}

void StoreImp::createAttributeSet(hLCString const& name, KeyList const& keys) {
  char const* origin = "StoreImp::createAttributeSet";
  if (!myMustBeWritable()) myMustBeWritableError(origin);
  // A new set may not reuse the prime set's name or a listed name.
  myMustNotHaveSet(origin, name);
  myCloseActiveSetIfNotPrime();
  myActiveSet = doCreateAttributeSet(getProject());
  // Created as "name_" with the attribute-set class and the store's class as subclass.
  myActiveSet->create(myConstructSetName(name), ATTRIBUTESET_CLASS, getClass(), keys, nullptr);
  // Recorded so that doFindAttributeSet returns this same set when it is switched to later.
  myCreatedSets.emplace_back(name, myActiveSet);
  mySetActiveProperties();
  // Name and version are appended together, keeping the bookkeeping indexes in step.
  myUpdatePropertyWithName(name);
  myUpdatePropertyWithVersion(myActiveSet->getVersion());
}

void StoreImp::getAttributeSetList(std::list<hLCString>& names) const {
  if (!myMustBeOpen()) myMustBeOpenError("StoreImp::getAttributeSetList", nullptr);
  names.clear();
  // The prime set's name comes first, then the listed further sets in their listed order.
  names.push_back(myPrimeSet->getName());
  PropertyI const& prime = *myPrimeSet;
  PropertyI::const_iterator listed = prime.findProperty(ATTRIBUTESET_NAMES);
  if (listed == prime.endProperty()) return;
  for (unsigned int i = 1; i <= listed->getNElements(); ++i) names.push_back(hLCString(listed->getString(i)));
}

std::list<hLCString> StoreImp::getAttributeSetList() const {
  std::list<hLCString> names;
  getAttributeSetList(names);
  return names;
}

hLCString StoreImp::getAttributeSetName() const {
  if (!myMustBeOpen()) myMustBeOpenError("StoreImp::getAttributeSetName", nullptr);
  // The active set's name, without its "_" or "aset_" part.
  return myDeconstructSetName(myActiveSet->getName());
}

hLCString StoreImp::getPrimaryAttributeSetName() const {
  if (!myMustBeOpen()) myMustBeOpenError("StoreImp::getPrimaryAttributeSetName", nullptr);
  return myDeconstructSetName(myActiveSet->getName());
}

bool StoreImp::operator==(Store const&) const {
  Message::fatal("StoreImp::operator==()", 0, "Need code, what does this mean?");
}

bool StoreImp::operator!=(Store const&) const {
  Message::fatal("StoreImp::operator!=()", 0, "Need code, what does this mean?");
}

Store& StoreImp::operator=(PropertyI const&) {
  Message::fatal("StoreImp::operator=()", 0, "Need code, what does this mean?");
}

// --- forwarded operations ----------------------------------------------------------

unsigned int StoreImp::getNInstances() const {
  // Counts, keys and attributes come from the active set, so they follow a further set once one is
  // switched to.
  if (!myMustBeOpen()) myMustBeOpenError("StoreImp::getNInstances", nullptr);
  return myActiveSet->getNInstances();
}

hLCString StoreImp::getClass() const {
  if (!myMustBeOpen()) myMustBeOpenError("StoreImp::getClass", nullptr);
  // Class, subclass, name and version always come from the prime set.
  return myPrimeSet->getClass();
}

hLCString StoreImp::getSubClass() const {
  if (!myMustBeOpen()) myMustBeOpenError("StoreImp::getSubClass", nullptr);
  return myPrimeSet->getSubClass();
}

hLCString StoreImp::getName() const {
  if (!myMustBeOpen()) myMustBeOpenError("StoreImp::getName", nullptr);
  return myPrimeSet->getName();
}

int StoreImp::getVersion() const {
  if (!myMustBeOpen()) myMustBeOpenError("StoreImp::getVersion", nullptr);
  return myPrimeSet->getVersion();
}

KeyList StoreImp::getKeyList() const {
  if (!myMustBeOpen()) myMustBeOpenError("StoreImp::getKeyList", nullptr);
  return myActiveSet->getKeyList();
}

void StoreImp::getKeyList(KeyList& keys) const {
  if (!myMustBeOpen()) myMustBeOpenError("StoreImp::getKeyList", nullptr);
  myActiveSet->getKeyList(keys);
}

unsigned int StoreImp::getNAttributes() const {
  if (!myMustBeOpen()) myMustBeOpenError("StoreImp::getNAttributes", nullptr);
  return myActiveSet->getNAttributes();
}

std::list<Attribute> StoreImp::getAttributeList() const {
  if (!myMustBeOpen()) myMustBeOpenError("StoreImp::getAttributeList", nullptr);
  return myActiveSet->getAttributeList();
}

void StoreImp::getAttributeList(std::list<Attribute>& list) const {
  if (!myMustBeOpen()) myMustBeOpenError("StoreImp::getAttributeList", nullptr);
  myActiveSet->getAttributeList(list);
}

std::list<Attribute> StoreImp::getAttributeList(hUCString const& className,
                                                AttributeMatch::AttributeMatchType mode) const {
  if (!myMustBeOpen()) myMustBeOpenError("StoreImp::getAttributeList(match)", "Class=%s", className.c_str());
  return myActiveSet->getAttributeList(className, mode);
}

Attribute StoreImp::getAttribute(hUCString const& name) const {
  if (!myMustBeOpen()) myMustBeOpenError("StoreImp::getAttribute", "Attribute=%s", name.c_str());
  return myActiveSet->getAttribute(name);
}

bool StoreImp::hasAttribute(hUCString const& name) const {
  if (!myMustBeOpen()) myMustBeOpenError("StoreImp::hasAttribute", "Attribute=%s", name.c_str());
  return myActiveSet->hasAttribute(name);
}

void StoreImp::setAttributeClass(hUCString const& name, hUCString const& className) {
  if (!myMustBeOpen()) {
    myMustBeOpenError("StoreImp::setAttributeClass", "Attribute=%s, Class=%s", name.c_str(), className.c_str());
  }
  myActiveSet->setAttributeClass(name, className);
}

void StoreImp::read(Attribute& values, unsigned int first, unsigned int last) const {
  // Reads go to the active set once the open check passes.
  if (!myMustBeOpen()) myMustBeOpenError("StoreImp::read(range)", "Attribute=%s", values.getName().c_str());
  myActiveSet->read(values, first, last);
}

void StoreImp::read(Attribute& values, std::vector<unsigned int> const& instances) const {
  if (!myMustBeOpen()) myMustBeOpenError("StoreImp::read(list)", "Attribute=%s", values.getName().c_str());
  myActiveSet->read(values, instances);
}

void StoreImp::read(Attribute& values, Attribute const& groups, unsigned int first, unsigned int last) const {
  if (!myMustBeOpen()) myMustBeOpenError("StoreImp::read(groups)", "Attribute=%s", values.getName().c_str());
  myActiveSet->read(values, groups, first, last);
}

void StoreImp::read(Attribute& values, KeyList const& keys) const {
  if (!myMustBeOpen()) myMustBeOpenError("StoreImp::read(keys)", "Attribute=%s", values.getName().c_str());
  myActiveSet->read(values, keys);
}

void StoreImp::getUnique(Attribute& values, hUtlSort::SortOrder::SortOrderType order) const {
  if (!myMustBeOpen()) myMustBeOpenError("StoreImp::getUnique", "Attribute=%s", values.getName().c_str());
  myActiveSet->getUnique(values, order);
}

void StoreImp::getGroupsAndSizes(Attribute& groups, std::vector<unsigned int>& sizes,
                                 hUtlSort::SortOrder::SortOrderType order) const {
  if (!myMustBeOpen()) myMustBeOpenError("StoreImp::getGroupsAndSizes", "Attribute=%s", groups.getName().c_str());
  myActiveSet->getGroupsAndSizes(groups, sizes, order);
}

void StoreImp::addInstances(unsigned int n) {
  // Adding instances and writing need a store opened by update or create.
  if (!myMustBeWritable()) myMustBeWritableError("StoreImp::addInstances");
  myActiveSet->addInstances(n);
}

void StoreImp::write(Attribute const& values, unsigned int first, unsigned int last) {
  if (!myMustBeWritable()) myMustBeWritableError("StoreImp::write(range)");
  myActiveSet->write(values, first, last);
}

void StoreImp::write(Attribute const& values, std::vector<unsigned int> const& instances) {
  if (!myMustBeWritable()) myMustBeWritableError("StoreImp::write(list)");
  myActiveSet->write(values, instances);
}

void StoreImp::write(Attribute const& values, Attribute const& groups, unsigned int first, unsigned int last) {
  if (!myMustBeWritable()) myMustBeWritableError("StoreImp::write(groups)");
  myActiveSet->write(values, groups, first, last);
}

void StoreImp::write(Attribute const& values, KeyList const& keys) {
  if (!myMustBeWritable()) myMustBeWritableError("StoreImp::write(keys)");
  myActiveSet->write(values, keys);
}

void StoreImp::addAttribute(Attribute const& description) {
  // The attribute is added to the active set only.
  if (!myMustBeWritable()) myMustBeWritableError("StoreImp::addAttribute");
  myActiveSet->addAttribute(description);
}
