/*
 * Wraps an inner AttributeSet made by CapiMaker for the wrapper's project and forwards nearly
 * every call to it through myMustHaveAttributeSet, which fails fatally while no inner set exists.
 * create, open and update build the inner set through myMakeAttributeSet, which also hands it to
 * PropertyI::setPropertyList so the wrapper's property view follows it. close closes the inner set
 * and empties the handle, so forwarded calls fail again until the next create, open or update.
 * Every update, and every open on a database other than Rulm or Tamsu, takes the class and
 * subclass from the store itself when both are blank, by opening it with a temporary set.
 */
#include "client/CapiAttributeSetW.h"

#include "framework/Project.h"
#include "naming/FullStoreName.h"
#include "tamsu/CapiMaker.h"
#include "utility/Message.h"

namespace {

char const* const notOpened = "The AttributeSet has not been opened yet.";

}  // namespace

// The inner set starts empty; myProject keeps the handle used to make each inner set.
CapiAttributeSetW::CapiAttributeSetW(hHandle<Project> const& project) : AttributeSet(project), myProject(project) {}

CapiAttributeSetW::~CapiAttributeSetW() = default;

// Each call makes a fresh set through CapiMaker for the given class and subclass.
hHandle<AttributeSet> CapiAttributeSetW::myNewAttributeSet(hHandle<Project> const& project, hLCString const& className,
                                                           hLCString const& subClass) const {
  return CapiMaker::attributeSet(project, className, subClass);
}

hString CapiAttributeSetW::myDataBaseName() const { return CapiMaker::getDataBaseName(); }

bool CapiAttributeSetW::myHaveAttributeSet() const { return !myAttributeSet.isEmpty(); }

// The origin names the calling method in the fatal message. The returned reference refers to the
// set held until close or the next myMakeAttributeSet.
AttributeSet& CapiAttributeSetW::myMustHaveAttributeSet(char const* origin) const {
  if (!myHaveAttributeSet()) Message::fatal(origin, 0, "%s", notOpened);
  return *myAttributeSet;
}

void CapiAttributeSetW::myMakeAttributeSet(hLCString const& className, hLCString const& subClass) {
  hHandle<AttributeSet> made = myNewAttributeSet(myProject, className, subClass);
  // The handle is reassigned only when CapiMaker answers a different set. Either way the property
  // view is pointed at the current inner set.
  if (made != myAttributeSet) myAttributeSet = made;
  PropertyI::setPropertyList(*myAttributeSet);
}

void CapiAttributeSetW::myDetermineRealClass(hLCString const& name, int version, hLCString const& className,
                                             hLCString const& subClass, hLCString& realClass,
                                             hLCString& realSubClass) const {
  realClass = className;
  realSubClass = subClass;
  // A given class or subclass is taken as it stands. Only when both are blank is a temporary set
  // opened, with no options, to read the store's own class and subclass; it is closed afterwards.
  if (!className.isBlank() || !subClass.isBlank()) return;
  hHandle<AttributeSet> temporary = myNewAttributeSet(myProject, className, subClass);
  temporary->open(name, version, className, subClass, nullptr);
  realClass = temporary->getClass();
  realSubClass = temporary->getSubClass();
  temporary->close();
}

void CapiAttributeSetW::myOpenFindingClass(hLCString const& name, int version, hLCString const& className,
                                           hLCString const& subClass, StoreOpenOptions const* options, bool update) {
  // "seismic" alone says too little to choose the set: the store's own class decides.
  hLCString const given = className == "seismic" && subClass.isBlank() ? hLCString() : className;
  hLCString realClass;
  hLCString realSubClass;
  // The found class and subclass feed both the making of the inner set and the open or update, so
  // the set's type matches the store.
  myDetermineRealClass(name, version, given, subClass, realClass, realSubClass);
  myMakeAttributeSet(realClass, realSubClass);
  if (update)
    myAttributeSet->update(name, version, realClass, realSubClass, options);
  else
    myAttributeSet->open(name, version, realClass, realSubClass, options);
}

// --- create, open, update, close

bool CapiAttributeSetW::isOpen() const { return myHaveAttributeSet() && myAttributeSet->isOpen(); }

void CapiAttributeSetW::create(hLCString const& name, hLCString const& className, hLCString const& subClass,
                               KeyList const& keys, StoreCreationOptions const* options) {
  // create uses the given class and subclass directly, with no lookup.
  myMakeAttributeSet(className, subClass);
  myAttributeSet->create(name, className, subClass, keys, options);
}

void CapiAttributeSetW::create(FullStoreName const& name, hLCString const& className, hLCString const& subClass,
                               KeyList const& keys, StoreCreationOptions const* options) {
  // Only the store name is passed, since create takes no version.
  create(name.getStoreName(), className, subClass, keys, options);
}

void CapiAttributeSetW::open(hLCString const& name, int version, hLCString const& className,
                             hLCString const& subClass, StoreOpenOptions const* options) {
  hString const database = myDataBaseName();
  // Rulm and Tamsu databases open with the class as given; any other database goes through the
  // class lookup.
  if (database != "Rulm" && database != "Tamsu") {
    myOpenFindingClass(name, version, className, subClass, options, false);
    return;
  }
  myMakeAttributeSet(className, subClass);
  myAttributeSet->open(name, version, className, subClass, options);
}

void CapiAttributeSetW::open(FullStoreName const& name, hLCString const& className, hLCString const& subClass,
                             StoreOpenOptions const* options) {
  // The version comes from the full store name.
  open(name.getStoreName(), name.getVersion(), className, subClass, options);
}

void CapiAttributeSetW::update(hLCString const& name, int version, hLCString const& className,
                               hLCString const& subClass, StoreOpenOptions const* options) {
  // Unlike open, update always goes through the class lookup, whatever the database.
  myOpenFindingClass(name, version, className, subClass, options, true);
}

void CapiAttributeSetW::update(FullStoreName const& name, hLCString const& className, hLCString const& subClass,
                               StoreOpenOptions const* options) {
  update(name.getStoreName(), name.getVersion(), className, subClass, options);
}

void CapiAttributeSetW::close() {
  // Closing with no inner set only logs an error and returns, unlike the forwarded calls, which
  // are fatal.
  if (!myHaveAttributeSet()) {
    Message::error("CapiAttributeSetW::close", 0, "%s", notOpened);
    return;
  }
  myAttributeSet->close();
  // Emptying the handle makes isOpen false and sends later forwarded calls to the fatal path.
  myAttributeSet = hHandle<AttributeSet>();
}

// The project is available even before any open.
hHandle<Project> CapiAttributeSetW::getProject() const { return myProject; }

// --- properties

void CapiAttributeSetW::addProperty(Property const& property) {
  // Property changes act on the inner set and are fatal before create or open.
  myMustHaveAttributeSet("CapiAttributeSetW::addProperty()").addProperty(property);
}

void CapiAttributeSetW::addProperties(PropertyI const& other) {
  myMustHaveAttributeSet("CapiAttributeSetW::addProperties()").addProperties(other);
}

void CapiAttributeSetW::removeProperty(hUCString const& name) {
  myMustHaveAttributeSet("CapiAttributeSetW::removeProperty()").removeProperty(name);
}

void CapiAttributeSetW::removeProperty(iterator position) {
  myMustHaveAttributeSet("CapiAttributeSetW::removeProperty()").removeProperty(position);
}

void CapiAttributeSetW::clearProperties() {
  myMustHaveAttributeSet("CapiAttributeSetW::clearProperties()").clearProperties();
}

void CapiAttributeSetW::setPropertyList(PropertyI const& other) {
  AttributeSet& set = myMustHaveAttributeSet("CapiAttributeSetW::setPropertyList()");
  set.setPropertyList(other);
  // The real set holds another list now: keep seeing the same one.
  PropertyI::setPropertyList(set);
}

CapiAttributeSetW& CapiAttributeSetW::operator=(PropertyI const& other) {
  AttributeSet& set = myMustHaveAttributeSet("CapiAttributeSetW::operator=()");
  set.setPropertyList(other);
  // As in setPropertyList, the property view is pointed at the inner set again after the change;
  // returning the wrapper allows chained assignment.
  PropertyI::setPropertyList(set);
  return *this;
}

// --- forwarded

unsigned int CapiAttributeSetW::getNInstances() const {
  // Each forwarded call passes its own name as the origin, with suffixes such as "(range)" or
  // "(keys)" telling overloads apart, so a call before opening is reported under the method
  // actually used.
  return myMustHaveAttributeSet("CapiAttributeSetW::getNInstances()").getNInstances();
}

hLCString CapiAttributeSetW::getClass() const {
  return myMustHaveAttributeSet("CapiAttributeSetW::getClass()").getClass();
}

hLCString CapiAttributeSetW::getSubClass() const {
  return myMustHaveAttributeSet("CapiAttributeSetW::getSubClass()").getSubClass();
}

hLCString CapiAttributeSetW::getName() const {
  return myMustHaveAttributeSet("CapiAttributeSetW::getName()").getName();
}

int CapiAttributeSetW::getVersion() const {
  return myMustHaveAttributeSet("CapiAttributeSetW::getVersion()").getVersion();
}

KeyList CapiAttributeSetW::getKeyList() const {
  return myMustHaveAttributeSet("CapiAttributeSetW::getKeyList()").getKeyList();
}

void CapiAttributeSetW::getKeyList(KeyList& keys) const {
  myMustHaveAttributeSet("CapiAttributeSetW::getKeyList()").getKeyList(keys);
}

void CapiAttributeSetW::addInstances(unsigned int n) {
  myMustHaveAttributeSet("CapiAttributeSetW::addInstances()").addInstances(n);
}

void CapiAttributeSetW::write(Attribute const& values, unsigned int first, unsigned int last) {
  // The range, instance list, groups and keys are passed on unchanged; their meaning is the inner
  // set's.
  myMustHaveAttributeSet("CapiAttributeSetW::write(range)").write(values, first, last);
}

void CapiAttributeSetW::write(Attribute const& values, std::vector<unsigned int> const& instances) {
  myMustHaveAttributeSet("CapiAttributeSetW::write(list)").write(values, instances);
}

void CapiAttributeSetW::write(Attribute const& values, Attribute const& groups, unsigned int first,
                              unsigned int last) {
  myMustHaveAttributeSet("CapiAttributeSetW::write(group)").write(values, groups, first, last);
}

void CapiAttributeSetW::write(Attribute const& values, KeyList const& keys) {
  myMustHaveAttributeSet("CapiAttributeSetW::write(keys)").write(values, keys);
}

void CapiAttributeSetW::addAttribute(Attribute const& description) {
  myMustHaveAttributeSet("CapiAttributeSetW::addAttribute()").addAttribute(description);
}

// The sort order is passed on to the inner set.
void CapiAttributeSetW::getUnique(Attribute& values, hUtlSort::SortOrder::SortOrderType order) const {
  myMustHaveAttributeSet("CapiAttributeSetW::getUnique()").getUnique(values, order);
}

std::list<Attribute> CapiAttributeSetW::getAttributeList() const {
  return myMustHaveAttributeSet("CapiAttributeSetW::getAttributeList()").getAttributeList();
}

void CapiAttributeSetW::getAttributeList(std::list<Attribute>& list) const {
  myMustHaveAttributeSet("CapiAttributeSetW::getAttributeList()").getAttributeList(list);
}

std::list<Attribute> CapiAttributeSetW::getAttributeList(hUCString const& className,
                                                         AttributeMatch::AttributeMatchType mode) const {
  return myMustHaveAttributeSet("CapiAttributeSetW::getAttributeList(class)").getAttributeList(className, mode);
}

void CapiAttributeSetW::read(Attribute& values, unsigned int first, unsigned int last) const {
  myMustHaveAttributeSet("CapiAttributeSetW::read(range)").read(values, first, last);
}

void CapiAttributeSetW::read(Attribute& values, std::vector<unsigned int> const& instances) const {
  myMustHaveAttributeSet("CapiAttributeSetW::read(list)").read(values, instances);
}

void CapiAttributeSetW::read(Attribute& values, Attribute const& groups, unsigned int first, unsigned int last) const {
  myMustHaveAttributeSet("CapiAttributeSetW::read(group)").read(values, groups, first, last);
}

void CapiAttributeSetW::read(Attribute& values, KeyList const& keys) const {
  myMustHaveAttributeSet("CapiAttributeSetW::read(keys)").read(values, keys);
}

Attribute CapiAttributeSetW::getAttribute(hUCString const& name) const {
  // The lookup by name is left wholly to the inner set, including what happens for an unknown
  // name.
  return myMustHaveAttributeSet("CapiAttributeSetW::getAttribute()").getAttribute(name);
}

bool CapiAttributeSetW::hasAttribute(hUCString const& name) const {
  return myMustHaveAttributeSet("CapiAttributeSetW::hasAttribute()").hasAttribute(name);
}

void CapiAttributeSetW::setAttributeClass(hUCString const& name, hUCString const& className) {
  myMustHaveAttributeSet("CapiAttributeSetW::setAttributeClass()").setAttributeClass(name, className);
}

unsigned int CapiAttributeSetW::getNAttributes() const {
  return myMustHaveAttributeSet("CapiAttributeSetW::getNAttributes()").getNAttributes();
}

void CapiAttributeSetW::getGroupsAndSizes(Attribute& groups, std::vector<unsigned int>& sizes,
                                          hUtlSort::SortOrder::SortOrderType order) const {
  // The inner set fills both groups and sizes in the given order.
  myMustHaveAttributeSet("CapiAttributeSetW::getGroupsAndSizes()").getGroupsAndSizes(groups, sizes, order);
}
