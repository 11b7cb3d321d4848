#ifndef FRAMEWORK_TESTING_STORETESTSTUB_H
#define FRAMEWORK_TESTING_STORETESTSTUB_H

// For tests: a store that answers every operation the interface leaves to
// implementations trivially (nothing, zero, false, empty), so that a test
// overrides only what it exercises. Property changes go to the property
// interface's own list; it keeps no buffer and keeps the default flush.

#include <list>
#include <vector>

#include "framework/Project.h"
#include "framework/Store.h"

class StoreTestStub : public Store {
 public:
  StoreTestStub() : Store(hHandle<Project>()) {}

  void addProperty(Property const& property) override { PropertyI::addProperty(property); }
  void addProperties(PropertyI const& other) override { PropertyI::addProperties(other); }
  void removeProperty(hUCString const& name) override { PropertyI::removeProperty(name); }
  void removeProperty(iterator position) override { PropertyI::removeProperty(position); }
  void clearProperties() override { PropertyI::clearProperties(); }
  void setPropertyList(PropertyI const& other) override { PropertyI::setPropertyList(other); }

  bool isOpen() const override { return false; }
  void create(hLCString const&, hLCString const&, hLCString const&, KeyList const&,
              StoreCreationOptions const*) override {}
  void create(FullStoreName const&, hLCString const&, hLCString const&, KeyList const&,
              StoreCreationOptions const*) override {}
  void open(hLCString const&, int, hLCString const&, hLCString const&, StoreOpenOptions const*) override {}
  void open(FullStoreName const&, hLCString const&, hLCString const&, StoreOpenOptions const*) override {}
  void update(hLCString const&, int, hLCString const&, hLCString const&, StoreOpenOptions const*) override {}
  void update(FullStoreName const&, hLCString const&, hLCString const&, StoreOpenOptions const*) override {}
  unsigned int getNInstances() const override { return 0; }
  hLCString getClass() const override { return hLCString(); }
  hLCString getSubClass() const override { return hLCString(); }
  hLCString getName() const override { return hLCString(); }
  int getVersion() const override { return 0; }
  void close() override {}
  using AttributeSet::getKeyList;
  KeyList getKeyList() const override { return KeyList(); }
  void addInstances(unsigned int) override {}
  void write(Attribute const&, unsigned int, unsigned int) override {}
  void write(Attribute const&, std::vector<unsigned int> const&) override {}
  void write(Attribute const&, Attribute const&, unsigned int, unsigned int) override {}
  void write(Attribute const&, KeyList const&) override {}
  void addAttribute(Attribute const&) override {}
  void getUnique(Attribute&, hUtlSort::SortOrder::SortOrderType) const override {}
  using AttributeSet::getAttributeList;
  std::list<Attribute> getAttributeList() const override { return std::list<Attribute>(); }
  std::list<Attribute> getAttributeList(hUCString const&, AttributeMatch::AttributeMatchType) const override {
    return std::list<Attribute>();
  }
  void read(Attribute&, unsigned int, unsigned int) const override {}
  void read(Attribute&, std::vector<unsigned int> const&) const override {}
  void read(Attribute&, Attribute const&, unsigned int, unsigned int) const override {}
  void read(Attribute&, KeyList const&) const override {}
  Attribute getAttribute(hUCString const&) const override { return Attribute(); }
  bool hasAttribute(hUCString const&) const override { return false; }
  void setAttributeClass(hUCString const&, hUCString const&) override {}
  unsigned int getNAttributes() const override { return 0; }
  void getGroupsAndSizes(Attribute&, std::vector<unsigned int>&, hUtlSort::SortOrder::SortOrderType) const override {}
  hHandle<Project> getProject() const override { return hHandle<Project>(); }

  void createAttributeSet(hLCString const&, KeyList const&) override {}
  void openAttributeSet(hLCString const&) override {}
  void updateAttributeSet(hLCString const&) override {}
  std::list<hLCString> getAttributeSetList() const override { return std::list<hLCString>(); }
  void getAttributeSetList(std::list<hLCString>& names) const override { names.clear(); }
  hLCString getAttributeSetName() const override { return hLCString(); }
  hLCString getPrimaryAttributeSetName() const override { return hLCString(); }
  bool operator==(Store const& other) const override { return this == &other; }
  bool operator!=(Store const& other) const override { return this != &other; }
  Store& operator=(PropertyI const& properties) override {
    PropertyI::setPropertyList(properties);
    return *this;
  }
};

#endif
