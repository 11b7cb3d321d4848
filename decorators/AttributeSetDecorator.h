#ifndef DECORATORS_ATTRIBUTESETDECORATOR_H
#define DECORATORS_ATTRIBUTESETDECORATOR_H

#include <list>
#include <vector>

#include "model/AttributeSet.h"
#include "utility/hHandle.h"

// The forwarding base of the decorators that wrap one attribute set (rather
// than a store): every attribute-set operation calls the same operation of the
// wrapped set with the same arguments and returns its result.
//
// The decorator shares the wrapped set's property list, so a property changed
// through either is seen through both; only addProperty is forwarded, the
// other property operations work on the shared list directly. After each open,
// create and update it shares the wrapped set's list again, since these may
// give the set a new one.
//
// The full-store-name forms of open, create and update call this object's own
// plain-name forms (through the virtual table) with the name's store name and
// version, so a derived decorator that overrides a plain-name form catches
// both.
class AttributeSetDecorator : public AttributeSet {
 public:
  // An empty handle fails (the handle's NULL-pointer error) before anything
  // is built.
  explicit AttributeSetDecorator(hHandle<AttributeSet> const& set);
  ~AttributeSetDecorator() override;

  AttributeSetDecorator(AttributeSetDecorator const&) = delete;
  AttributeSetDecorator& operator=(AttributeSetDecorator const&) = delete;

  void addProperty(Property const& property) override;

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
  // Leaves the wrapped set held; only the destructor lets it go.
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

 private:
  hHandle<AttributeSet> myDecoratedSet;
};

#endif
