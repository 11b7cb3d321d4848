#ifndef FRAMEWORK_TESTING_STORETESTSTUB_H
#define FRAMEWORK_TESTING_STORETESTSTUB_H

// For tests: a store that answers every operation the interface leaves to
// implementations trivially (nothing, zero, false, empty), so that a test
// overrides only what it exercises: the attribute-set stub's answers
// (model/testing/AttributeSetTestStub.h) and the store's own. Property
// changes go to the property interface's own list; it keeps no buffer and
// keeps the default flush.

#include <list>
#include <vector>

#include "framework/Project.h"
#include "framework/Store.h"
#include "model/testing/AttributeSetTestStub.h"

class StoreTestStub : public TrivialAttributeSet<Store> {
 public:
  void addProperty(Property const& property) override { PropertyI::addProperty(property); }
  void addProperties(PropertyI const& other) override { PropertyI::addProperties(other); }
  void removeProperty(hUCString const& name) override { PropertyI::removeProperty(name); }
  void removeProperty(iterator position) override { PropertyI::removeProperty(position); }
  void clearProperties() override { PropertyI::clearProperties(); }
  void setPropertyList(PropertyI const& other) override { PropertyI::setPropertyList(other); }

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
