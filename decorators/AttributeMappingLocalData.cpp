/*
 * Holds the maps that a map file's compile step fills, and answers the decorator's queries and
 * data calls from them. Every attribute set is kept twice, by name and by string-table ID, and
 * each insertion updates both maps. The presented list is built lazily, first from the
 * pass-through maps and then from the expression maps. It stays cached until clearNewAttributes
 * empties it, so any call that adds attributes must clear it first. Reads go to the store or to an
 * expression, chosen per attribute. A write mapping calls createDeferredStore before its writes,
 * so that the expressions and the TRACE copies target the created store.
 */
#include "decorators/AttributeMappingLocalData.h"

#include <algorithm>

#include "framework/InMemoryStore.h"
#include "framework/StoreFactory.h"
#include "indexing/AttributeSetIndexingTable.h"
#include "model/AttributeMatch.h"
#include "utility/Message.h"
#include "utility/hString.h"
#include "utility/hTokenizer.h"

namespace {

// The class of the trace samples, which always pass through.
char const* const traceClass = "TRACE";

// The attributes of class "TRACE" of a store.
std::list<Attribute> traceAttributes(Store const& store) {
  // Matched by class rather than by name, so every "TRACE" attribute comes back whatever its name.
  return store.getAttributeList(hUCString(traceClass), AttributeMatch::EXACT_CLASS);
}

// A new copy of creation options (they do not copy themselves).
StoreCreationOptions* copyOf(StoreCreationOptions const& options) {
  // Copies field by field through the getters, so offsets, grid and filename that are unset stay
  // unset in the copy. The caller owns the result, and clearExpressions frees it with delete.
  StoreCreationOptions* copy = new StoreCreationOptions;
  copy->setPrimaryAttributeSetName(options.getPrimaryAttributeSetName());
  if (options.isCompressed()) copy->setCompressed();
  if (options.hasOffsets()) {
    double first = 0, increment = 0;
    int n = 0;
    options.getOffsets(first, increment, n);
    copy->setOffsets(first, increment, n);
  }
  if (options.hasGrid()) {
    int nInlines = 0, nCrosslines = 0, firstInline = 0, inlineIncrement = 0, firstCrossline = 0,
        crosslineIncrement = 0;
    float crosslineInterval = 0, inlineInterval = 0;
    options.getGrid(nInlines, nCrosslines, firstInline, inlineIncrement, firstCrossline, crosslineIncrement,
                    crosslineInterval, inlineInterval);
    copy->setGrid(nInlines, nCrosslines, firstInline, inlineIncrement, firstCrossline, crosslineIncrement,
                  crosslineInterval, inlineInterval);
  }
  copy->setAttributeList(options.getAttributeList());
  if (options.hasFilename()) copy->setFilename(options.getFilename());
  copy->setRulmDataType(options.getRulmDataType());
  return copy;
}

}  // namespace

AttributeMappingLocalData::AttributeMappingLocalData(hHandle<Store> const& store, Store& decorator, bool forRead)
    : myStore(store), myDecorator(decorator), myForRead(forRead) {
  // The reported class and subclass start as the store's. createDeferredStore uses these fields,
  // so a later setStoreClass or setStoreSubClass changes what the created store gets.
  myStoreClass = myStore->getClass();
  myStoreSubClass = myStore->getSubClass();
  // TRACE attributes pass through from the start, so they are presented and read from the store
  // even when an expression of the same name is added later.
  for (Attribute const& attribute : traceAttributes(*myStore)) {
    myPreserved.insert(std::make_pair(attribute.getName(), attribute));
    myPreservedById.insert(std::make_pair(attribute.getNameID(), attribute));
  }
  // A snapshot taken once: addExistingAttributes matches its patterns against this list, not
  // against the store at call time.
  myStore->getAttributeList(myStoreAttributes);
  for (Attribute const& attribute : myStoreAttributes)
    myStoreAttributesById.insert(std::make_pair(attribute.getNameID(), attribute));
}

AttributeMappingLocalData::~AttributeMappingLocalData() {
  // Frees the indexing table and the creation options. The store is closed only while still held,
  // so a store given up by releaseStore is left open.
  clearExpressions();
  if (!myStore.isEmpty() && myStore->isOpen()) myStore->close();
}

void AttributeMappingLocalData::addVariable(hHandle<ParserInfo> const& expression) {
  Attribute const& computed = *expression->getAttribute();
  // Duplicates are found by name ID, not by spelling.
  if (myParsersById.count(computed.getNameID()) != 0) {
    if (myForRead) {
      Message::fatal("AttributeMappingDecorator::LocalData::addVariable", 0, "The attribute '%s' is already defined!",
                     computed.getName().c_str());
    }
    // A write mapping keeps the first expression for a name (and its key).
    return;
  }
  // Default keys are taken only while no !KEYLIST names exist and fewer than three are taken. With
  // expressions A, B, C, D the keys are A, B, C. A duplicate returned above never becomes a key.
  if (myKeyNames.empty() && myKeyList.getNKeys() < 3) myKeyList.addKey(computed);
  // myParsers drives every iteration (presented list, deferred store, writes) in name order, while
  // myParsersById serves lookups, so both must stay in step.
  myParsers.insert(std::make_pair(computed.getName(), expression));
  myParsersById.insert(std::make_pair(computed.getNameID(), expression));
}

void AttributeMappingLocalData::saveKeyNames(char const* text) {
  // Clearing the list makes getKeyList rebuild it from the new names and stops addVariable adding
  // default keys. Tokens are upper-cased, so "channel,\tffid  sou_x" gives CHANNEL, FFID, SOU_X.
  myKeyList.clear();
  myKeyNames.clear();
  hTokenizer tokens(hString(text), hString(" \t\r\n,"));
  hString token;
  while (tokens.next(token)) myKeyNames.push_back(hUCString(token));
}

void AttributeMappingLocalData::addExistingAttributes(char const* text) {
  clearNewAttributes();
  hTokenizer tokens(hString(text), hString(" \t\n\r,"));
  hString token;
  while (tokens.next(token)) {
    hUCString pattern(token);
    // Each token is a pattern tried against every cached store attribute. "sou_*" may pass several
    // attributes through, and a pattern that matches nothing is no error.
    for (Attribute const& attribute : myStoreAttributes) {
      if (!attribute.getName().match(pattern)) continue;
      // Attributes already passed through, TRACE ones included, are skipped, so overlapping
      // patterns add nothing twice.
      if (myPreservedById.count(attribute.getNameID()) != 0) continue;
      // Order matters. An expression declared before this line is refused here. An attribute
      // passed through first makes a later expression of the same name harmless, because the
      // pass-through wins.
      if (myParsersById.count(attribute.getNameID()) != 0) {
        Message::fatal("AttributeMappingDecorator::LocalData::addExistingAttributes", 0,
                       "Trying to repserve the attribute '%s' however it has already been declared as an expression!",
                       attribute.getName().c_str());
      }
      myPreservedById.insert(std::make_pair(attribute.getNameID(), attribute));
      myPreserved.insert(std::make_pair(attribute.getName(), attribute));
    }
  }
}

void AttributeMappingLocalData::clearNewAttributes() {
  myNewAttributes.clear();
  myNewAttributesByName.clear();
  myNewAttributesById.clear();
}

void AttributeMappingLocalData::clearExpressions() {
  clearNewAttributes();
  myParsers.clear();
  myParsersById.clear();
  // The table indexes the decorator's view, which depends on the expressions, so it is dropped and
  // the next getIndexingTable makes a new one.
  delete myIndexingTable;
  myIndexingTable = nullptr;
  delete myDeferredOptions;
  myDeferredOptions = nullptr;
  myDeferredPending = false;
}

void AttributeMappingLocalData::myBuildNewAttributeLists() {
  // A non-empty list counts as built. It can only be empty when there are no pass-through
  // attributes and no expressions, so rebuilding it then costs nothing.
  if (!myNewAttributes.empty()) return;
  // Pass-through entries go in first, and std::map::insert never replaces an existing key. So a
  // name that is both preserved and computed keeps the store's attribute, e.g. OFFSET stays
  // FLOAT32 despite an INT32 expression.
  myNewAttributesById = myPreservedById;
  myNewAttributesByName = myPreserved;
  for (auto const& entry : myParsers) {
    Attribute const& computed = *entry.second->getAttribute();
    myNewAttributesByName.insert(std::make_pair(computed.getName(), computed));
    myNewAttributesById.insert(std::make_pair(computed.getNameID(), computed));
  }
  for (auto const& entry : myNewAttributesByName) myNewAttributes.push_back(entry.second);
  myNewAttributes.sort([](Attribute const& a, Attribute const& b) { return a < b; });
}

std::list<Attribute> const& AttributeMappingLocalData::getAttributeList() {
  myBuildNewAttributeLists();
  return myNewAttributes;
}

bool AttributeMappingLocalData::hasAttribute(hUCString const& name) {
  myBuildNewAttributeLists();
  return myNewAttributesByName.count(name) != 0;
}

Attribute AttributeMappingLocalData::getAttribute(hUCString const& name) {
  myBuildNewAttributeLists();
  AttributesByName::const_iterator found = myNewAttributesByName.find(name);
  if (found == myNewAttributesByName.end()) {
    Message::fatal("AttributeMappingDecorator::LocalData::getAttribute(name)", 0,
                   "The attribute '%s' was not found in the store!", name.c_str());
  }
  return found->second;
}

KeyList& AttributeMappingLocalData::getKeyList() {
  // Cached keys, or the default keys when no names were given, are returned as they are. Names are
  // resolved only while the list is empty.
  if (myKeyList.getNKeys() > 0 || myKeyNames.empty()) return myKeyList;
  myBuildNewAttributeLists();
  // Built in a local, so a fatal unknown name leaves myKeyList empty and the next call tries
  // again. Names resolve against the presented list, so a key may be computed or passed through.
  KeyList keys;
  for (hUCString const& name : myKeyNames) {
    AttributesByName::const_iterator found = myNewAttributesByName.find(name);
    if (found == myNewAttributesByName.end()) {
      Message::fatal("AttributeMappingDecorator::LocalData::getKeyList", 0,
                     "The definition for the key attribute %s has not been declared!", name.c_str());
    }
    keys.addKey(found->second);
  }
  myKeyList = keys;
  return myKeyList;
}

AttributeSetIndexingTable& AttributeMappingLocalData::getIndexingTable() {
  // Made over the decorator rather than the store, so it indexes the mapped attributes.
  if (myIndexingTable == nullptr) myIndexingTable = new AttributeSetIndexingTable(myDecorator);
  return *myIndexingTable;
}

void AttributeMappingLocalData::read(Attribute& values, unsigned int first, unsigned int last) {
  ParserInfo* expression = myExpressionFor(values, "AttributeMappingDecorator::LocalData::read(range)");
  if (expression == nullptr)
    myStore->read(values, first, last);
  else
    expression->fill(values, first, last);
}

void AttributeMappingLocalData::read(Attribute& values, std::vector<unsigned int> const& instances) {
  ParserInfo* expression = myExpressionFor(values, "AttributeMappingDecorator::LocalData::read(list)");
  if (expression == nullptr)
    myStore->read(values, instances);
  else
    expression->fill(values, instances);
}

ParserInfo* AttributeMappingLocalData::myExpressionFor(Attribute const& values, char const* origin) const {
  // Pass-through is checked before the expression map, so a name that is both preserved and
  // computed is read from the store and its expression is never evaluated.
  if (isPassThrough(values)) return nullptr;
  ParsersById::const_iterator found = myParsersById.find(values.getNameID());
  // Any other name is fatal under the caller's origin, including a store attribute that was not
  // passed through.
  if (found == myParsersById.end()) Message::fatal(origin, 0, "This attribute does not exist in the parser list!");
  return found->second.get();
}

void AttributeMappingLocalData::setDeferredStore(StoreDescription const& description,
                                                 StoreCreationOptions const* options) {
  // Null options keep the copy from an earlier call instead of clearing it.
  if (options != nullptr) {
    delete myDeferredOptions;
    myDeferredOptions = nullptr;
    myDeferredOptions = copyOf(*options);
  }
  myDeferredDescription = description;
  myDeferredPending = true;
}

void AttributeMappingLocalData::createDeferredStore() {
  if (!myDeferredPending) return;
  // Taken before myStore may be replaced, because the TRACE attributes to copy belong to the
  // original store.
  std::list<Attribute> traces = traceAttributes(*myStore);
  myDeferredDescription.setStoreClass(myStoreClass);
  // The reported class, not the description's, becomes the store class. getKeyList may be fatal
  // here for an undeclared key name.
  KeyList keys = getKeyList();
  hHandle<Store> created =
      StoreFactory::createStore(myDeferredDescription, myStoreSubClass, keys, myDeferredOptions);
  // The factory may hand back the store already held, and only a different store replaces the
  // handle.
  if (created.get() != myStore.get()) myStore = created;
  // Each expression is re-pointed to the created store and gets its output attribute added if
  // missing; each original TRACE attribute is added the same way.
  for (auto const& entry : myParsers) {
    entry.second->setStore(myStore);
    Attribute const& output = *entry.second->getAttribute();
    if (!myStore->hasAttribute(output.getName())) myStore->addAttribute(output);
  }
  for (Attribute const& trace : traces) {
    if (!myStore->hasAttribute(trace.getName())) myStore->addAttribute(trace);
  }
  // Cleared last, so a second call creates nothing and the written store stays as it is.
  myDeferredPending = false;
}

void AttributeMappingLocalData::write(InMemoryStore const& source, unsigned int first, unsigned int last) {
  unsigned int n = myStore->getNInstances();
  // first - last is taken only when first > last, so the unsigned subtraction cannot wrap. first
  // == last + 1 is an empty range, not a backwards one.
  bool backwards = first > last && first - last > 1;
  // Append case: with 6 instances, write(7, 8) adds 2 instances, and the empty range 7:6 adds
  // none.
  if (!backwards && first == n + 1) {
    if (last >= first) myStore->addInstances(last - first + 1);
  } else if (backwards || last > n) {
    Message::fatal("AttributeMappingDecorator::LocalData::write(range)", 0,
                   "Invalid instance range %d:%d for a store that contains %d instances!", static_cast<int>(first),
                   static_cast<int>(last), static_cast<int>(n));
  }
  std::vector<unsigned int> instances;
  if (first <= last) {
    instances.reserve(last - first + 1);
    // Stops on equality rather than testing i <= last, so ++i never wraps when last is the largest
    // unsigned value.
    for (unsigned int i = first;; ++i) {
      instances.push_back(i);
      if (i == last) break;
    }
  }
  myWriteInstances(source, instances);
}

void AttributeMappingLocalData::write(InMemoryStore const& source, std::vector<unsigned int> const& instances) {
  myWriteInstances(source, instances);
}

void AttributeMappingLocalData::myWriteInstances(InMemoryStore const& source,
                                                 std::vector<unsigned int> const& instances) {
  for (unsigned int k = 0; k < instances.size(); ++k) {
    // Source position k + 1 feeds target instance instances[k]. With {3, 1}, position 1 writes
    // instance 3 and position 2 writes instance 1.
    for (auto const& entry : myParsers) entry.second->write(source, k + 1, instances[k]);
  }
  // Each source TRACE attribute is read whole and written in one call over the list, so its rows
  // must line up with source positions 1, 2, and so on.
  for (Attribute const& trace : traceAttributes(source))
    myStore->write(source.readAttributeAndData(trace.getNameID()), instances);
}
