/*
 * Gives an object a handle to a PropertyList and forwards adding, removing, finding, iterating and
 * packing to it. The list is created lazily by myList the first time it is needed. Copies share
 * the same list through the handle rather than duplicating it. Counting and lookup on a handle
 * with no list answer 0 or false without creating one, while removal raises.
 */
#include "model/PropertyI.h"

#include "model/Packer.h"
#include "model/Property.h"
#include "utility/UtlExcept.h"

PropertyI::PropertyI() {}

PropertyI::PropertyI(PropertyI const& other) { *this = other; }

PropertyI& PropertyI::operator=(PropertyI const& other) {
  // The handle keeps a list shared with the other as it is.
  myPropertyList = other.myPropertyList;
  return *this;
}

PropertyI::~PropertyI() {}

// Creates an empty list on first use, even from const methods, so myPropertyList must be mutable.
// Later calls return that same list.
PropertyList& PropertyI::myList() const {
  if (myPropertyList.isEmpty()) {
    myPropertyList = hHandle<PropertyList>(new PropertyList, hHandleEnum::deletionPolicyDelete,
                                           hHandleEnum::threadedPolicySingle);
  }
  return *myPropertyList;
}

void PropertyI::addProperty(Property const& property) { myList().addProperty(property); }

// A handle with no list takes its own copy of the other's list instead of sharing it. Otherwise
// the other's properties are added into the existing list.
void PropertyI::addProperties(PropertyI const& other) {
  if (other.myPropertyList.isEmpty()) return;
  if (myPropertyList.isEmpty()) {
    myPropertyList = hHandle<PropertyList>(new PropertyList(*other.myPropertyList), hHandleEnum::deletionPolicyDelete,
                                           hHandleEnum::threadedPolicySingle);
    return;
  }
  myPropertyList->addProperties(*other.myPropertyList);
}

void PropertyI::removeProperty(hUCString const& name) {
  // Removal needs an existing list; unlike adding, it does not create one.
  if (myPropertyList.isEmpty()) {
    throw UtlExcept("No Property List has been set yet.", "PropertyI::removeProperty", __LINE__, __FILE__);
  }
  myPropertyList->removeProperty(name);
}

void PropertyI::removeProperty(iterator position) {
  if (myPropertyList.isEmpty()) {
    throw UtlExcept("No Property List has been set yet.", "PropertyI::removeProperty", __LINE__, __FILE__);
  }
  myPropertyList->removeProperty(position);
}

PropertyI::iterator PropertyI::beginProperty() { return myList().beginProperty(); }

PropertyI::const_iterator PropertyI::beginProperty() const {
  // Even const iteration creates the list, so an unset handle iterates over a new, empty list.
  return static_cast<PropertyList const&>(myList()).beginProperty();
}

PropertyI::iterator PropertyI::endProperty() { return myList().endProperty(); }

PropertyI::const_iterator PropertyI::endProperty() const {
  return static_cast<PropertyList const&>(myList()).endProperty();
}

PropertyI::iterator PropertyI::findProperty(Property const& property) { return myList().findProperty(property); }

PropertyI::const_iterator PropertyI::findProperty(Property const& property) const {
  return static_cast<PropertyList const&>(myList()).findProperty(property);
}

PropertyI::iterator PropertyI::findProperty(hUCString const& name) { return myList().findProperty(name); }

PropertyI::const_iterator PropertyI::findProperty(hUCString const& name) const {
  return static_cast<PropertyList const&>(myList()).findProperty(name);
}

void PropertyI::clearProperties() {
  if (!myPropertyList.isEmpty()) myPropertyList->clearProperties();
}

unsigned int PropertyI::getNProperties() const {
  // Answers 0 without creating a list, so isSet stays false.
  return myPropertyList.isEmpty() ? 0 : myPropertyList->getNProperties();
}

bool PropertyI::hasProperty(Property const& property) const {
  return !myPropertyList.isEmpty() && myPropertyList->hasProperty(property);
}

bool PropertyI::hasProperty(hUCString const& name) const {
  return !myPropertyList.isEmpty() && myPropertyList->hasProperty(name);
}

bool PropertyI::isSet() const { return !myPropertyList.isEmpty(); }

void PropertyI::setPropertyList(PropertyI const& other) {
  // Makes the other create its list before sharing, so both handles point at one list and changes
  // through either are seen by both.
  other.myList();
  *this = other;
}

// Packing an unset handle creates an empty list and packs that.
void PropertyI::packProperties(Packer& packer) const { myList().pack(packer); }

// Unpacking fills this handle's list, which is also the list of every copy sharing it.
void PropertyI::unpackProperties(Packer& packer) { myList().unpack(packer); }
