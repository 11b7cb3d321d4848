#ifndef MODEL_TESTING_ATTRIBUTESETTESTSTUB_H
#define MODEL_TESTING_ATTRIBUTESETTESTSTUB_H

// For tests: an attribute set that answers every operation the interface
// leaves to implementations trivially (nothing, zero, false, empty), so that a
// test overrides only what it exercises. It keeps no buffer. The template
// puts the same answers on any base that is an attribute set (the store stub,
// framework/testing/StoreTestStub.h, adds the store's own operations).
//
//   class OneInstance : public AttributeSetTestStub {
//     unsigned int getNInstances() const override { return 1; }
//   };

#include <list>
#include <vector>

#include "framework/Project.h"
#include "model/AttributeSet.h"

template <typename Base>
class TrivialAttributeSet : public Base {
 public:
  TrivialAttributeSet() : Base(hHandle<Project>()) {}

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
  using Base::getKeyList;
  KeyList getKeyList() const override { return KeyList(); }
  void addInstances(unsigned int) override {}
  void write(Attribute const&, unsigned int, unsigned int) override {}
  void write(Attribute const&, std::vector<unsigned int> const&) override {}
  void write(Attribute const&, Attribute const&, unsigned int, unsigned int) override {}
  void write(Attribute const&, KeyList const&) override {}
  void addAttribute(Attribute const&) override {}
  void getUnique(Attribute&, hUtlSort::SortOrder::SortOrderType) const override {}
  using Base::getAttributeList;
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
};

using AttributeSetTestStub = TrivialAttributeSet<AttributeSet>;

#endif
