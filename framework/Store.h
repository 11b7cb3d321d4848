#ifndef FRAMEWORK_STORE_H
#define FRAMEWORK_STORE_H

#include <list>
#include <vector>

#include "model/AttributeSet.h"
#include "utility/hHandle.h"
#include "utility/hLCString.h"

class InMemoryStore;
class Project;
class Property;

// The abstract store: a named object of a project that is itself an attribute
// set (every AttributeSet operation applies to its current attribute set, the
// property operations to the store's properties) and that can hold further
// named attribute sets. Stores are shared through hHandle<Store> and reached
// only through this interface. No data of its own.
//
// The property mutators are declared pure again so that every concrete store
// decides where a change of its properties goes. The order of the virtual
// operations is fixed; implementations append their own after these.
class Store : public AttributeSet {
 public:
  // Keeps nothing of the project: a store that needs it holds its own handle.
  explicit Store(hHandle<Project> const& project);
  ~Store() override;

  void addProperty(Property const& property) override = 0;
  void addProperties(PropertyI const& other) override = 0;
  void removeProperty(hUCString const& name) override = 0;
  void removeProperty(iterator position) override = 0;
  void clearProperties() override = 0;
  void setPropertyList(PropertyI const& other) override = 0;

  // Creates a further attribute set of that name and keys, opened for
  // writing; it becomes the current attribute set.
  virtual void createAttributeSet(hLCString const& name, KeyList const& keys) = 0;
  // Make the named attribute set the current one, for reading or for change.
  virtual void openAttributeSet(hLCString const& name) = 0;
  virtual void updateAttributeSet(hLCString const& name) = 0;
  // Writes out what the store holds back; nothing here.
  virtual void flush();
  // The names of all attribute sets of the store.
  virtual std::list<hLCString> getAttributeSetList() const = 0;
  virtual void getAttributeSetList(std::list<hLCString>& names) const = 0;
  virtual hLCString getAttributeSetName() const = 0;
  virtual hLCString getPrimaryAttributeSetName() const = 0;
  virtual bool operator==(Store const& other) const = 0;
  virtual bool operator!=(Store const& other) const = 0;
  // Assignment of a property list.
  virtual Store& operator=(PropertyI const& properties) = 0;
  // Copy every attribute of an in-memory store into this store, one write
  // per attribute in the source's attribute order, through this store's own
  // range or list write (so its checks apply). Nothing else is written.
  virtual void writeIMSRange(InMemoryStore const& source, unsigned int first, unsigned int last);
  virtual void writeIMSList(InMemoryStore const& source, std::vector<unsigned int> const& instances);

 protected:
  // Fails the call of an operation that this kind of store (a decorator, a
  // disk store) does not offer: a fatal report with code 0, the origin
  // ("Class::operation(form)") and the store's fixed text.
  [[noreturn]] static void refuse(char const* origin, char const* text);
};

#endif
