#ifndef FRAMEWORK_INMEMORYSTORE_H
#define FRAMEWORK_INMEMORYSTORE_H

#include <list>
#include <vector>

#include "framework/StoreImp.h"
#include "model/AttributeChangeCount.h"
#include "model/Packable.h"
#include "utility/hHandle.h"
#include "utility/hUCStringTable.h"

class AttributeSetBuffer;
class InMemoryAttributeSet;
class Packer;

// A store whose attribute sets all live in memory: the store core over
// in-memory attribute sets, which the store makes and keeps in a list of its
// own for its whole life (closing a set or the store keeps every set's data).
// A further set is found by its name among the list.
//
// It forwards the in-memory operations of its active set (attribute-and-data
// access, buffer edits, loading a range of instances from another store).
// Since it forwards prepareBuffer and readBufferRange, it can itself be the
// source of a load.
//
// Frame (magic 3063, version 1): the store's name, class and subclass, the
// number of sets (Int32), then each set's frame, the prime set first. unpack
// reads the whole frame before changing anything: a refused frame leaves the
// store as it was; after unpack the store is open and writable with its
// prime set active, the other sets closed.
class InMemoryStore : public StoreImp, public Packable, public AttributeChangeCount {
 public:
  static const short Magic;
  static const short Version;

  // Makes the first, empty set.
  explicit InMemoryStore(hHandle<Project> const& project);
  // The clone of other's prime set (open as it was, prime and active), then
  // a closed deep copy of every set of other, its prime set included.
  InMemoryStore(InMemoryStore const& other);
  ~InMemoryStore() override;

  bool hasAttribute(hUCString const& name) const override;
  // The active set's change number; 0 while the store is closed.
  unsigned long long attributeChanges() const override;
  bool prepareBuffer(AttributeSetBuffer& buffer) const override;
  void readBufferRange(AttributeSetBuffer& buffer, unsigned int first, unsigned int last) const override;
  // The core's (refused).
  Store& operator=(PropertyI const& properties) override;

  // The active set's operations (InMemoryAttributeSet).
  Attribute const& readAttributeAndData(hUCStringTable::ID name) const;
  Attribute& updateAttributeAndData(hUCStringTable::ID name);
  Attribute const& readAttributeAndData(hUCString const& name) const;
  Attribute& updateAttributeAndData(hUCString const& name);
  // Both forms give update access.
  Attribute& getAttributeAndData(hUCString const& name) const;
  Attribute& getAttributeAndData(hUCString const& name);
  AttributeSetBuffer& getAttributeSetBuffer() const;
  AttributeSetBuffer& getAttributeSetBuffer();
  void setClass(hLCString const& className);
  void setSubClass(hLCString const& subClass);
  void setKeyList(KeyList const& keys);
  void keepInstances(std::vector<unsigned int> const& instances);
  void renameAttribute(hUCString const& oldName, hUCString const& newName);
  void deleteAttribute(hUCString const& name);
  void setAttributeAndData(Attribute& values);

  void pack(Packer& packer) const override;
  void unpack(Packer& packer) override;
  // The active set's loadRangeFromStore from the source store.
  virtual bool loadRangeFromStore(bool prepare, hHandle<Store> const& source, unsigned int first, unsigned int last);
  virtual void deleteInstances(unsigned int n);
  virtual bool hasAttribute(hUCStringTable::ID name) const;

 protected:
  // A new in-memory set, appended to the list.
  hHandle<AttributeSet> doCreateAttributeSet(hHandle<Project> const& project) const override;
  // The first set of the list whose name is the full set name of name.
  hHandle<AttributeSet> doFindAttributeSet(hLCString const& name) override;
  // Empties the list.
  void doCreate() override;
  // A deep copy of an in-memory set, appended to the list.
  hHandle<AttributeSet> doCreateAttributeSetClone(AttributeSet const& set) override;

 private:
  // The active set as an in-memory set (a failed conversion throws).
  InMemoryAttributeSet& myActive() const;

  mutable std::list<hHandle<AttributeSet> > mySets;
};

#endif
