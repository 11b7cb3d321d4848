#ifndef MODEL_PROPERTYLIST_H
#define MODEL_PROPERTYLIST_H

#include <set>

#include "model/Packable.h"
#include "model/Property.h"
#include "utility/hUCString.h"

class Packer;

// The properties of one object, ordered by name (Property::operator<), at
// most one of a name. The list owns copies of the properties it is given.
//
// Frame: magic 5629, version 1, holding the properties in name order in the
// container frame of the message buffer.
//
// Refusals raise UtlExcept directly; a look-up by a blank name is refused by
// Property itself. The errors of the frame are fatal reports.
class PropertyList : public Packable {
 public:
  typedef std::set<Property> Properties;
  // Both are the set's constant iterators: the properties in name order.
  typedef Properties::const_iterator iterator;
  typedef Properties::const_iterator const_iterator;

  static const short Magic;
  static const short Version;

  PropertyList();
  PropertyList(PropertyList const& other);
  // Clears this list and adds every property of the other.
  PropertyList& operator=(PropertyList const& other);
  ~PropertyList() override;

  unsigned int getNProperties() const;
  iterator beginProperty();
  const_iterator beginProperty() const;
  iterator endProperty();
  const_iterator endProperty() const;

  bool hasProperty(hUCString const& name) const;
  bool hasProperty(Property const& property) const;
  // The property of that name, or endProperty().
  iterator findProperty(hUCString const& name);
  const_iterator findProperty(hUCString const& name) const;
  iterator findProperty(Property const& property);
  const_iterator findProperty(Property const& property) const;

  // Adds a copy; an uninitialised property and a present name are refused.
  void addProperty(Property const& property);
  // Adds a copy, replacing a property of the same name.
  void addOrReplaceProperty(Property const& property);
  // Each property of the other list in name order; the first refusal stops
  // the loop and the properties added before it stay.
  void addProperties(PropertyList const& other);
  void addOrReplaceProperties(PropertyList const& other);
  // The end iterator and an absent name are refused.
  void removeProperty(iterator position);
  void removeProperty(hUCString const& name);
  void clearProperties();

  void pack(Packer& packer) const override;
  // Replaces the content by the properties of the frame; of two properties
  // of one name the first read is kept.
  void unpack(Packer& packer) override;

 private:
  Properties myProperties;
};

#endif
