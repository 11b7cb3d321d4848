#ifndef DECORATORS_BINDSTOREDECORATOR_H
#define DECORATORS_BINDSTOREDECORATOR_H

#include <list>
#include <vector>

#include "framework/StoreDecorator.h"
#include "model/Attribute.h"
#include "utility/hHandle.h"
#include "utility/hUCStringTable.h"

// A read-only store that presents several like stores one after another:
// the instances of the first store, then those of the second, and so on in
// the order bound, with one more attribute, STORE.ID (int32), giving for
// each instance the number (from 1) of the store it comes from. Its
// attributes are the first store's, then STORE.ID, then those of later
// stores not yet held, each with the first store's description of its name;
// an attribute that a store lacks reads as no-value there (every byte 0xFE,
// blank texts). The instance counts are asked afresh at every call.
//
// It decorates the first store, which gives the name, class, subclass,
// version, keys, properties, open and close, unique values and groups.
// addStore checks that a store is like the first (class, subclass, the class
// of each common attribute and the time axis of each common vector) before
// binding it; keys of other names are reported as information only. Writes,
// new attributes or instances, reads by groups or keys and changes of the
// attribute set are refused.
//   BindStoreDecorator bound(day1);
//   bound.addStore(day2);
//   bound.read(storeIds, 1, bound.getNInstances());  // 1 ... 1, 2 ... 2
class BindStoreDecorator : public StoreDecorator {
 public:
  // Over the first store, as it is (no check, no set switched).
  explicit BindStoreDecorator(hHandle<Store> const& store);
  ~BindStoreDecorator() override;

  // Switches store to its primary attribute set, checks it and binds it.
  void addStore(hHandle<Store> const& store);

  // The sum of the stores' instances.
  unsigned int getNInstances() const override;
  // Refused: "Has not been written yet."
  void addInstances(unsigned int n) override;
  void write(Attribute const& values, unsigned int first, unsigned int last) override;
  void write(Attribute const& values, std::vector<unsigned int> const& instances) override;
  void write(Attribute const& values, Attribute const& groups, unsigned int first, unsigned int last) override;
  void write(Attribute const& values, KeyList const& keys) override;
  void addAttribute(Attribute const& description) override;
  std::list<Attribute> getAttributeList() const override;
  void getAttributeList(std::list<Attribute>& list) const override;
  // The attributes of that class, and with CLASS_OR_BLANK those of none.
  std::list<Attribute> getAttributeList(hUCString const& className,
                                        AttributeMatch::AttributeMatchType mode) const override;
  // Instances first to last of the view (1 <= first <= last <= count).
  void read(Attribute& values, unsigned int first, unsigned int last) const override;
  // The listed instances of the view, in list order (each 1 to count).
  void read(Attribute& values, std::vector<unsigned int> const& instances) const override;
  // Refused: "Not implemented yet."
  void read(Attribute& values, Attribute const& groups, unsigned int first, unsigned int last) const override;
  void read(Attribute& values, KeyList const& keys) const override;
  Attribute getAttribute(hUCString const& name) const override;
  bool hasAttribute(hUCString const& name) const override;
  unsigned int getNAttributes() const override;
  // Accepts a blank name or the first store's first set name; changes nothing.
  void openAttributeSet(hLCString const& name) override;
  // The same check, then refused.
  void updateAttributeSet(hLCString const& name) override;
  // The first store's attribute sets.
  std::list<hLCString> getAttributeSetList() const override;
  void getAttributeSetList(std::list<hLCString>& names) const override;
  // The first store gets the properties.
  Store& operator=(PropertyI const& properties) override;

 private:
  // One bound store in the view: its first view instance and its count.
  struct Span {
    Store const* store;
    unsigned long long base;
    unsigned int count;
  };

  // The stores with their place in the view, as they stand now; total is
  // the view's count, refused beyond 32 bits.
  std::vector<Span> mySpans(unsigned int& total) const;
  // The first description held of that name, or null.
  Attribute const* myFind(hUCStringTable::ID name) const;
  void myCheckClassOK(Store const& store) const;
  void myCheckAttributesOK(Store const& store, std::list<Attribute> const& attributes) const;
  void myCheckSetName(char const* origin, hLCString const& name) const;

  std::list<hHandle<Store> > myStores;
  std::list<Attribute> myAttributes;
  std::list<hLCString> myAttributeSetNames;
  hUCStringTable::ID myStoreIdNameID;
};

#endif
