#ifndef FRAMEWORK_DISKSTORE_H
#define FRAMEWORK_DISKSTORE_H

#include <list>
#include <vector>

#include "framework/Store.h"
#include "utility/hHandle.h"

class AttributeSetIndexingTable;
class Project;
class hFilename;

// The base of the stores that stand for one flat file each. Such a store is
// opened by file name, through open(hFilename const&), which every derived
// store supplies; opening by store name is refused.
//
// The base answers reads by key list and by groups, distinct values and group
// sizes through an indexing table over the store itself. The table reaches
// the store only through its virtual getNInstances, getNAttributes,
// hasAttribute, getAttribute, getName and range read, and the answers end in
// the derived store's list read. The table builds its group caches on first
// use and keeps them for the store's life: nothing resets them.
//
// Every other operation that a single-file store need not support (creating,
// updating and writing, attribute-set management, class, subclass, version,
// comparisons, property assignment) is refused here with a fatal report
// naming the operation; a derived store overrides what it supports. Property
// changes act on the store's own property list.
class DiskStore : public Store {
 public:
  // Keeps a copy of the project handle and an empty indexing table over this
  // store; nothing is read.
  explicit DiskStore(hHandle<Project> project);
  ~DiskStore() override;

  DiskStore(DiskStore const&) = delete;
  DiskStore& operator=(DiskStore const&) = delete;

  // The property changes of PropertyI, on the store's own list.
  void addProperty(Property const& property) override;
  void addProperties(PropertyI const& other) override;
  void removeProperty(hUCString const& name) override;
  void removeProperty(iterator position) override;
  void clearProperties() override;
  void setPropertyList(PropertyI const& other) override;

  // Refused.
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
  hLCString getClass() const override;
  hLCString getSubClass() const override;
  int getVersion() const override;
  void addInstances(unsigned int n) override;
  void write(Attribute const& values, unsigned int first, unsigned int last) override;
  void write(Attribute const& values, std::vector<unsigned int> const& instances) override;
  void write(Attribute const& values, Attribute const& groups, unsigned int first, unsigned int last) override;
  void write(Attribute const& values, KeyList const& keys) override;
  void addAttribute(Attribute const& description) override;

  // The indexing table's distinct values of the attribute named by values.
  void getUnique(Attribute& values, hUtlSort::SortOrder::SortOrderType order) const override;
  // The derived store's list read over the instances of the groups whose
  // values stand in groups at positions first to last (last 0: to its end).
  void read(Attribute& values, Attribute const& groups, unsigned int first, unsigned int last) const override;
  // The derived store's list read over the instance of each key tuple; a
  // tuple held by two instances is fatal before any values are read.
  void read(Attribute& values, KeyList const& keys) const override;
  using Store::read;

  // Refused.
  void setAttributeClass(hUCString const& name, hUCString const& className) override;
  unsigned int getNAttributes() const override;

  // The indexing table's distinct values of the attribute named by groups
  // and the number of instances of each.
  void getGroupsAndSizes(Attribute& groups, std::vector<unsigned int>& sizes,
                         hUtlSort::SortOrder::SortOrderType order) const override;
  // A copy of the handle given to the constructor.
  hHandle<Project> getProject() const override;

  // Refused.
  void createAttributeSet(hLCString const& name, KeyList const& keys) override;
  void openAttributeSet(hLCString const& name) override;
  void updateAttributeSet(hLCString const& name) override;
  std::list<hLCString> getAttributeSetList() const override;
  void getAttributeSetList(std::list<hLCString>& names) const override;
  hLCString getAttributeSetName() const override;
  hLCString getPrimaryAttributeSetName() const override;
  bool operator==(Store const& other) const override;
  bool operator!=(Store const& other) const override;
  Store& operator=(PropertyI const& properties) override;

  // Opens the store on that file.
  virtual void open(hFilename const& file) = 0;

 protected:
  // Drops the group caches built so far, so distinct values and groups are
  // worked out again from the store's current file or attribute set.
  void resetGroupCaches();
  // The indexing table over this store, for the look-ups that a derived
  // store makes itself (key matches with their count, say).
  AttributeSetIndexingTable const& indexingTable() const;

 private:
  hHandle<AttributeSetIndexingTable> myIndexingTable;
  hHandle<Project> myProject;
};

#endif
