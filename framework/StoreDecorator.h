#ifndef FRAMEWORK_STOREDECORATOR_H
#define FRAMEWORK_STOREDECORATOR_H

#include <list>
#include <vector>

#include "framework/Store.h"
#include "utility/hHandle.h"

// The base of every store decorator: a store that holds another store (the
// decorated store) through a master handle and passes each operation of the
// store interface on to it unchanged, with one call and nothing before or
// after. A concrete decorator overrides only what its view changes, and calls
// these operations itself to reach the decorated store.
//
// Not forwarded, so acting on the decorator itself: isSet, packProperties and
// unpackProperties (over the decorator's own property list, which forwarding
// never fills), prepareBuffer and readBufferRange (the attribute-set
// defaults), and writeIMSRange and writeIMSList, which write through the
// decorator's own forwarding writes.
//
// flush is forwarded, so that what the decorated store holds back is written
// out when the decorator is flushed.
//
// After releaseDecoratedStore (or setDecoratedStore with an empty handle)
// every forwarding operation fails with the handle's NULL-pointer error.
class StoreDecorator : public Store {
 public:
  // Builds the store base on the decorated store's project and keeps a master
  // copy of the handle; an empty handle fails before anything is built.
  explicit StoreDecorator(hHandle<Store> const& store);
  // Releases the decorated store (which goes when this was its last master).
  ~StoreDecorator() override;

  StoreDecorator(StoreDecorator const&) = delete;
  StoreDecorator& operator=(StoreDecorator const&) = delete;

  void addProperty(Property const& property) override;
  void addProperties(PropertyI const& other) override;
  void removeProperty(hUCString const& name) override;
  void removeProperty(iterator position) override;
  // The const and non-const forms of beginProperty, endProperty and
  // findProperty all call the decorated store's non-const forms.
  iterator beginProperty() override;
  const_iterator beginProperty() const override;
  iterator endProperty() override;
  const_iterator endProperty() const override;
  iterator findProperty(Property const& property) override;
  const_iterator findProperty(Property const& property) const override;
  iterator findProperty(hUCString const& name) override;
  const_iterator findProperty(hUCString const& name) const override;
  void clearProperties() override;
  unsigned int getNProperties() const override;
  bool hasProperty(Property const& property) const override;
  bool hasProperty(hUCString const& name) const override;
  void setPropertyList(PropertyI const& other) override;

  bool isOpen() const override;
  void create(hLCString const& name, hLCString const& className, hLCString const& subClass, KeyList const& keys,
              StoreCreationOptions const* options) override;
  void create(FullStoreName const& name, hLCString const& className, hLCString const& subClass, KeyList const& keys,
              StoreCreationOptions const* options) override;
  void open(hLCString const& name, int version, hLCString const& className, hLCString const& subClass,
            StoreOpenOptions const* options) override;
  void open(FullStoreName const& name, hLCString const& className, hLCString const& subClass,
            StoreOpenOptions const* options) override;
  void update(hLCString const& name, int version, hLCString const& className, hLCString const& subClass,
              StoreOpenOptions const* options) override;
  void update(FullStoreName const& name, hLCString const& className, hLCString const& subClass,
              StoreOpenOptions const* options) override;
  unsigned int getNInstances() const override;
  hLCString getClass() const override;
  hLCString getSubClass() const override;
  hLCString getName() const override;
  int getVersion() const override;
  void close() override;
  KeyList getKeyList() const override;
  void getKeyList(KeyList& keys) const override;
  void addInstances(unsigned int n) override;
  void write(Attribute const& values, unsigned int first, unsigned int last) override;
  void write(Attribute const& values, std::vector<unsigned int> const& instances) override;
  void write(Attribute const& values, Attribute const& groups, unsigned int first, unsigned int last) override;
  void write(Attribute const& values, KeyList const& keys) override;
  void addAttribute(Attribute const& description) override;
  void getUnique(Attribute& values, hUtlSort::SortOrder::SortOrderType order) const override;
  std::list<Attribute> getAttributeList() const override;
  void getAttributeList(std::list<Attribute>& list) const override;
  std::list<Attribute> getAttributeList(hUCString const& className,
                                        AttributeMatch::AttributeMatchType mode) const override;
  void read(Attribute& values, unsigned int first, unsigned int last) const override;
  void read(Attribute& values, std::vector<unsigned int> const& instances) const override;
  void read(Attribute& values, Attribute const& groups, unsigned int first, unsigned int last) const override;
  void read(Attribute& values, KeyList const& keys) const override;
  Attribute getAttribute(hUCString const& name) const override;
  bool hasAttribute(hUCString const& name) const override;
  void setAttributeClass(hUCString const& name, hUCString const& className) override;
  unsigned int getNAttributes() const override;
  void getGroupsAndSizes(Attribute& groups, std::vector<unsigned int>& sizes,
                         hUtlSort::SortOrder::SortOrderType order) const override;
  hHandle<Project> getProject() const override;

  void createAttributeSet(hLCString const& name, KeyList const& keys) override;
  void openAttributeSet(hLCString const& name) override;
  void updateAttributeSet(hLCString const& name) override;
  // Flushes the decorated store.
  void flush() override;
  std::list<hLCString> getAttributeSetList() const override;
  void getAttributeSetList(std::list<hLCString>& names) const override;
  hLCString getAttributeSetName() const override;
  hLCString getPrimaryAttributeSetName() const override;
  bool operator==(Store const& other) const override;
  bool operator!=(Store const& other) const override;
  // Assigns the property list to the decorated store; returns what the
  // decorated store's assignment returns.
  Store& operator=(PropertyI const& properties) override;

  // The decorated store's const hasProperty of the same argument.
  virtual bool hasProperty(hUCString const& name);
  virtual bool hasProperty(Property const& property);
  // Hands the decorated store to the caller: returns a master handle of it
  // and leaves the decorator holding an empty handle.
  virtual hHandle<Store> releaseDecoratedStore();
  // A new master handle of the decorated store (empty once released).
  virtual hHandle<Store> getDecoratedStore();
  // Holds store instead; nothing changes when it is the very store held.
  virtual void setDecoratedStore(hHandle<Store> store);

 private:
  hHandle<Store> myDecoratedStore;
};

#endif
