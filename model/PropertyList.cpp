/*
 * Implements PropertyList as a std::set of Property copies ordered by Property::operator<, so
 * iteration runs in name order and a second property of one name cannot enter. Look-ups by name
 * build a probe property, so every name-based call uses the same set search as the property-based
 * ones, and a blank name fails inside Property before any search. Adding refuses uninitialised
 * properties and names already present, and replacing erases by name and then inserts. Packing
 * writes a versioned frame around the set's range; unpacking clears, checks that header and
 * inserts what it reads.
 */
#include "model/PropertyList.h"

#include <iterator>

#include "model/Packer.h"
#include "utility/Message.h"
#include "utility/UtlExcept.h"
#include "utility/hString.h"

// The frame header values; unpack refuses a frame whose magic or version differs from these.
const short PropertyList::Magic = 5629;
const short PropertyList::Version = 1;

namespace {

// Look-ups by name go through a property of that name without elements, so
// that a blank name is refused by Property.
Property probe(hUCString const& name) { return Property(name, hINT32, 0); }

// The refusal text is shared by addProperty and addOrReplaceProperty, so both report it in the
// same words.
char const* const uninitialized = "Error trying to add an uninitialized property";

}  // namespace

PropertyList::PropertyList() {}

PropertyList::PropertyList(PropertyList const& other) : Packable(other), myProperties(other.myProperties) {}

PropertyList& PropertyList::operator=(PropertyList const& other) {
  if (this == &other) return *this;
  clearProperties();
  // The self-check above matters here: clearing first would otherwise empty the very set this loop
  // reads.
  for (Property const& p : other.myProperties) addProperty(p);
  return *this;
}

PropertyList::~PropertyList() {}

unsigned int PropertyList::getNProperties() const { return static_cast<unsigned int>(myProperties.size()); }

// Set elements are keys and cannot be changed in place, so the non-const forms also hand out
// constant iterators.
PropertyList::iterator PropertyList::beginProperty() { return myProperties.begin(); }
PropertyList::const_iterator PropertyList::beginProperty() const { return myProperties.begin(); }
PropertyList::iterator PropertyList::endProperty() { return myProperties.end(); }
PropertyList::const_iterator PropertyList::endProperty() const { return myProperties.end(); }

// The probe is built before any search, so a blank name throws from Property even on an empty
// list.
bool PropertyList::hasProperty(hUCString const& name) const { return hasProperty(probe(name)); }

// The set compares by name only, so a property of any type or value finds the stored one of that
// name.
bool PropertyList::hasProperty(Property const& property) const {
  return myProperties.find(property) != myProperties.end();
}

PropertyList::iterator PropertyList::findProperty(hUCString const& name) { return findProperty(probe(name)); }

PropertyList::const_iterator PropertyList::findProperty(hUCString const& name) const {
  return findProperty(probe(name));
}

PropertyList::iterator PropertyList::findProperty(Property const& property) { return myProperties.find(property); }

PropertyList::const_iterator PropertyList::findProperty(Property const& property) const {
  return myProperties.find(property);
}

void PropertyList::addProperty(Property const& property) {
  static char const* const origin = "PropertyList::addProperty()";
  if (!property.isInitialized()) throw UtlExcept(uninitialized, origin, __LINE__, __FILE__);
  // The search is by name and ignores case, so adding "A" when "a" is present is refused.
  if (myProperties.find(property) != myProperties.end()) {
    hString reason("Error trying to add property ");
    reason += property.getName();
    reason += ". Already exists.";
    throw UtlExcept(reason, hString(origin), __LINE__, __FILE__);
  }
  myProperties.insert(property);
}

void PropertyList::addOrReplaceProperty(Property const& property) {
  if (!property.isInitialized()) {
    throw UtlExcept(uninitialized, "PropertyList::addOrReplaceProperty()", __LINE__, __FILE__);
  }
  // The copy is made before the old property goes, so that a failing copy
  // leaves the list as it was.
  Property copy(property);
  // Erasing by key removes the stored property of that name whatever its type, and set::insert
  // never overwrites an equal key, so the old one must go before the new one is inserted.
  myProperties.erase(copy);
  myProperties.insert(copy);
}

void PropertyList::addProperties(PropertyList const& other) {
  for (Property const& p : other.myProperties) addProperty(p);
}

void PropertyList::addOrReplaceProperties(PropertyList const& other) {
  // Replacing the properties of a list by themselves changes nothing (and
  // must not erase under the loop).
  if (&other == this) return;
  for (Property const& p : other.myProperties) addOrReplaceProperty(p);
}

void PropertyList::removeProperty(iterator position) {
  // Erasing the end iterator of a set is undefined, so it is refused; an absent name reaches this
  // check through findProperty returning end.
  if (position == myProperties.end()) {
    throw UtlExcept("Error trying to remove a Property that doesn't exist", "PropertyList::removeProperty()",
                    __LINE__, __FILE__);
  }
  myProperties.erase(position);
}

void PropertyList::removeProperty(hUCString const& name) { removeProperty(findProperty(name)); }

void PropertyList::clearProperties() { myProperties.clear(); }

void PropertyList::pack(Packer& packer) const {
  packer.packFrame(Magic, Version);
  ::pack(packer, myProperties.begin(), myProperties.end());
  packer.endFrame();
}

void PropertyList::unpack(Packer& packer) {
  static char const* const origin = "PropertyList::unpack()";
  // Clearing comes before the header checks, so a refused frame leaves the list empty rather than
  // holding its old content.
  clearProperties();
  short magic = 0;
  short version = 0;
  packer.unpackFrame(magic, version);
  if (magic != Magic) Message::fatal(origin, 0, "%s", "Bad magic value, not a PropertyList.");
  if (version != Version) Message::fatal(origin, 0, "%s", "Bad PropertyList Version, not supported.");
  ::unpack(packer, std::inserter(myProperties, myProperties.end()));
  packer.endFrame();
}
