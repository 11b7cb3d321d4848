#ifndef DECORATORS_ATTRIBUTEMAPPINGLOCALDATA_H
#define DECORATORS_ATTRIBUTEMAPPINGLOCALDATA_H

// The mapping state of the attribute-mapping decorator: what its map file
// declares (the expressions by the name of the attribute each computes, the
// key names, class and subclass, the store attributes that pass through
// unchanged) and what the decorator presents from it (the attribute list in
// name order and the key list). It reads mapped attributes (pass-through
// attributes from the store, computed ones by evaluating their expression
// instance by instance) and, for a write mapping, creates the deferred store
// from a store description and fills it from in-memory stores.
//
// The attributes of class "TRACE" always pass through; a name both passed
// through and computed is presented and read as the store's. Without
// "!KEYLIST" the first three expressions' attributes are the keys.
//
// One state belongs to one decorator and is neither copied nor assigned.
// Discarding it closes the store it holds when that store is open. Message
// origins begin "AttributeMappingDecorator::LocalData::".

#include <list>
#include <map>
#include <vector>

#include "decorators/ParserInfo.h"
#include "framework/Store.h"
#include "model/Attribute.h"
#include "model/KeyList.h"
#include "naming/StoreCreationOptions.h"
#include "naming/StoreDescription.h"
#include "utility/hHandle.h"
#include "utility/hLCString.h"
#include "utility/hUCString.h"
#include "utility/hUCStringTable.h"

class AttributeSetIndexingTable;
class InMemoryStore;

class AttributeMappingLocalData {
 public:
  // The state over store (read from, written to) for decorator (which the
  // indexing table indexes); forRead: a read mapping. Class and subclass are
  // the store's; its "TRACE" attributes pass through.
  AttributeMappingLocalData(hHandle<Store> const& store, Store& decorator, bool forRead);
  // Closes the store held when it is open.
  ~AttributeMappingLocalData();
  AttributeMappingLocalData(AttributeMappingLocalData const&) = delete;
  AttributeMappingLocalData& operator=(AttributeMappingLocalData const&) = delete;

  // Files a compiled expression under its output attribute's name (a second
  // one for a name: fatal in a read mapping, ignored in a write mapping);
  // while no key names are given its attribute becomes one of the first
  // three keys.
  void addVariable(hHandle<ParserInfo> const& expression);
  // The key names of a "!KEYLIST" line (separated by blanks and commas); the
  // key list is built from them at the next getKeyList.
  void saveKeyNames(char const* text);
  // Passes through the store attributes whose names match a pattern of an
  // "!ADD" or "!PRESERVE" line; a computed name is refused.
  void addExistingAttributes(char const* text);
  // Empties the presented list, so that the next query builds it again.
  void clearNewAttributes();
  // Drops every expression, the presented list, the indexing table, the
  // creation options and a pending deferred store; keys, class, subclass,
  // pass-through attributes, the description and the store stay.
  void clearExpressions();

  // Lets go of the store without closing it, so that discarding the state
  // leaves it as it is.
  void releaseStore() { myStore = hHandle<Store>(); }

  // The class and subclass reported (the store's until set).
  hLCString const& getStoreClass() const { return myStoreClass; }
  hLCString const& getStoreSubClass() const { return myStoreSubClass; }
  void setStoreClass(hLCString const& storeClass) { myStoreClass = storeClass; }
  void setStoreSubClass(hLCString const& subClass) { myStoreSubClass = subClass; }
  // The store read from and written to (the deferred store once created).
  hHandle<Store> const& getStore() const { return myStore; }
  // True for a read mapping.
  bool isForRead() const { return myForRead; }
  // True when values names an attribute that passes through from the store.
  bool isPassThrough(Attribute const& values) const { return myPreservedById.count(values.getNameID()) != 0; }

  // The presented attributes in name order.
  std::list<Attribute> const& getAttributeList();
  // True when name is presented.
  bool hasAttribute(hUCString const& name);
  // A copy of the presented attribute of that name (fatal when none).
  Attribute getAttribute(hUCString const& name);
  // The key list: the keys named by "!KEYLIST" among the presented
  // attributes (an undeclared name is fatal), else the default keys.
  KeyList& getKeyList();
  // The index over the decorator's view, made on first use.
  AttributeSetIndexingTable& getIndexingTable();

  // Fills values for instances first to last: from the store for a
  // pass-through attribute, else by its expression (fatal when none).
  void read(Attribute& values, unsigned int first, unsigned int last);
  // The same for the listed instances, in list order.
  void read(Attribute& values, std::vector<unsigned int> const& instances);

  // Names the store to create at the first write: the description and a copy
  // of the options (null: none, or those given before).
  void setDeferredStore(StoreDescription const& description, StoreCreationOptions const* options);
  // Creates the deferred store when one is pending, with the reported
  // subclass and the key list, and gives it every computed and "TRACE"
  // attribute it lacks; the expressions then read and write it.
  void createDeferredStore();
  // Writes instances first to last of the store from positions 1, 2, ... of
  // source: appended when first is one past the store's last instance, in
  // place when last is within it, fatal otherwise (also when first exceeds
  // last by more than one). Every expression is evaluated for each position
  // and the source's "TRACE" attributes are copied.
  void write(InMemoryStore const& source, unsigned int first, unsigned int last);
  // The same for the listed instances, which must exist already.
  void write(InMemoryStore const& source, std::vector<unsigned int> const& instances);

 private:
  typedef std::map<hUCString, hHandle<ParserInfo> > ParsersByName;
  typedef std::map<hUCStringTable::ID, hHandle<ParserInfo> > ParsersById;
  typedef std::map<hUCString, Attribute> AttributesByName;
  typedef std::map<hUCStringTable::ID, Attribute> AttributesById;

  // Builds the presented list and its maps when the list is empty.
  void myBuildNewAttributeLists();
  // The expression that computes values; null for a pass-through
  // attribute; fatal under origin for any other.
  ParserInfo* myExpressionFor(Attribute const& values, char const* origin) const;
  // Evaluates every expression for each listed instance and copies the
  // source's "TRACE" attributes.
  void myWriteInstances(InMemoryStore const& source, std::vector<unsigned int> const& instances);

  hHandle<Store> myStore;
  Store& myDecorator;
  bool myForRead;
  hLCString myStoreClass;
  hLCString myStoreSubClass;
  ParsersByName myParsers;
  ParsersById myParsersById;
  KeyList myKeyList;
  std::vector<hUCString> myKeyNames;
  std::list<Attribute> myStoreAttributes;
  AttributesById myStoreAttributesById;
  AttributesByName myPreserved;
  AttributesById myPreservedById;
  std::list<Attribute> myNewAttributes;
  AttributesByName myNewAttributesByName;
  AttributesById myNewAttributesById;
  AttributeSetIndexingTable* myIndexingTable = nullptr;
  StoreDescription myDeferredDescription;
  StoreCreationOptions* myDeferredOptions = nullptr;
  bool myDeferredPending = false;
};

#endif
