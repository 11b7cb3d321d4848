#ifndef MODEL_PROPERTYI_H
#define MODEL_PROPERTYI_H

#include "model/PropertyList.h"
#include "utility/hHandle.h"
#include "utility/hUCString.h"

class Packer;
class Property;

// The property interface of attribute sets and stores: a shared, counted
// handle to a PropertyList that is created only when an operation needs one
// (adding, iterating, finding, packing, unpacking). Assignment, copying and
// setPropertyList make objects share one list, so that a change through one
// is seen by all; the list goes with its last holder.
//
// Without a list, the queries answer as for an empty list, clearing does
// nothing and removing is refused ("No Property List has been set yet.").
class PropertyI {
 public:
  typedef PropertyList::iterator iterator;
  typedef PropertyList::const_iterator const_iterator;

  PropertyI();
  // Shares the other's list (none when it holds none).
  PropertyI(PropertyI const& other);
  PropertyI& operator=(PropertyI const& other);
  virtual ~PropertyI();

  virtual void addProperty(Property const& property);
  // Adds the other's properties; when this object holds no list yet it gets
  // a copy of the other's (not shared). Nothing when the other holds none.
  virtual void addProperties(PropertyI const& other);
  virtual void removeProperty(hUCString const& name);
  virtual void removeProperty(iterator position);
  virtual iterator beginProperty();
  virtual const_iterator beginProperty() const;
  virtual iterator endProperty();
  virtual const_iterator endProperty() const;
  virtual iterator findProperty(Property const& property);
  virtual const_iterator findProperty(Property const& property) const;
  virtual iterator findProperty(hUCString const& name);
  virtual const_iterator findProperty(hUCString const& name) const;
  virtual void clearProperties();
  virtual unsigned int getNProperties() const;
  virtual bool hasProperty(Property const& property) const;
  virtual bool hasProperty(hUCString const& name) const;
  // Whether this object holds a list.
  virtual bool isSet() const;
  // Shares the other's list, which the other creates when it has none.
  virtual void setPropertyList(PropertyI const& other);
  virtual void packProperties(Packer& packer) const;
  // Replaces the properties by those of the frame.
  virtual void unpackProperties(Packer& packer);

 private:
  // The list, created empty when there is none.
  PropertyList& myList() const;

  mutable hHandle<PropertyList> myPropertyList;
};

#endif
