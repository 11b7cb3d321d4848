#include "framework/InMemoryStore.h"

#include <memory>
#include <typeinfo>

#include "framework/InMemoryAttributeSet.h"
#include "model/AttributeSetBuffer.h"
#include "model/Packer.h"
#include "utility/Message.h"
#include "utility/UtlExcept.h"

const short InMemoryStore::Magic = 3063;
const short InMemoryStore::Version = 1;

namespace {

// The checked conversion of a set of the list to an in-memory set; the
// store makes no other kind.
hHandle<InMemoryAttributeSet> inMemory(hHandle<AttributeSet> const& set) {
  hHandle<InMemoryAttributeSet> converted;
  converted.assign(set);
  return converted;
}

}  // namespace

InMemoryStore::InMemoryStore(hHandle<Project> const& project) : StoreImp(project) { initialize(project); }

InMemoryStore::InMemoryStore(InMemoryStore const& other) : StoreImp(other), Packable(), AttributeChangeCount() {
  initializeClone(other);
  for (hHandle<AttributeSet> const& set : other.mySets) {
    hHandle<InMemoryAttributeSet> source = inMemory(set);
    hHandle<AttributeSet> copy(new InMemoryAttributeSet(*source));
    if (copy->isOpen()) copy->close();
    mySets.push_back(copy);
  }
}

InMemoryStore::~InMemoryStore() { mySets.clear(); }

// --- hooks of the store core ----------------------------------------------------------

void InMemoryStore::doCreate() { mySets.clear(); }

hHandle<AttributeSet> InMemoryStore::doCreateAttributeSet(hHandle<Project> const& project) const {
  hHandle<AttributeSet> set(new InMemoryAttributeSet(project));
  mySets.push_back(set);
  return set;
}

hHandle<AttributeSet> InMemoryStore::doCreateAttributeSetClone(AttributeSet const& set) {
  InMemoryAttributeSet const* source = dynamic_cast<InMemoryAttributeSet const*>(&set);
  if (source == nullptr)
    throw UtlExcept("Could not convert class with dynamic_cast.", "hHandle::assign", __LINE__, __FILE__);
  hHandle<AttributeSet> copy(new InMemoryAttributeSet(*source));
  mySets.push_back(copy);
  return copy;
}

// A closed set is opened for a moment to ask its name; an in-memory set keeps
// its content whatever it is opened with.
hHandle<AttributeSet> InMemoryStore::doFindAttributeSet(hLCString const& name) {
  hLCString wanted = myConstructSetName(name);
  for (hHandle<AttributeSet> const& set : mySets) {
    bool wasOpen = set->isOpen();
    if (!wasOpen) set->open(hLCString("thisWillBeIgnored"), 0, hLCString(), hLCString(), nullptr);
    hLCString itsName = set->getName();
    if (!wasOpen) set->close();
    if (itsName == wanted) return set;
  }
  Message::fatal("InMemoryStore::doFindAttributeSet", 0, "AttributeSet %s not found in Store %s", name.c_str(),
                 getName().c_str());
}

// --- the active set's operations ------------------------------------------------------

InMemoryAttributeSet& InMemoryStore::myActive() const {
  // The set as the handle holds it, converted as inMemory converts: a
  // handle of its own for every call would take and give up a reference.
  // The store makes its sets itself, so the set is almost always of exactly
  // that class, which a comparison of the types finds without the search
  // of a dynamic_cast (for a one-instance read, a good part of its cost).
  AttributeSet* const set = myActiveSet.get();
  if (typeid(*set) == typeid(InMemoryAttributeSet)) return static_cast<InMemoryAttributeSet&>(*set);
  InMemoryAttributeSet* active = dynamic_cast<InMemoryAttributeSet*>(set);
  if (active == nullptr)
    hHandleHelper::throwExcept("hHandle::assign", "Could not convert class with dynamic_cast.", __LINE__, __FILE__);
  return *active;
}

bool InMemoryStore::hasAttribute(hUCString const& name) const { return myActive().hasAttribute(name); }

unsigned long long InMemoryStore::attributeChanges() const {
  return isOpen() && !myActiveSet.isEmpty() ? myActive().attributeChanges() : 0;
}

bool InMemoryStore::hasAttribute(hUCStringTable::ID name) const { return myActive().hasAttribute(name); }

bool InMemoryStore::prepareBuffer(AttributeSetBuffer& buffer) const { return myActive().prepareBuffer(buffer); }

void InMemoryStore::readBufferRange(AttributeSetBuffer& buffer, unsigned int first, unsigned int last) const {
  myActive().readBufferRange(buffer, first, last);
}

Store& InMemoryStore::operator=(PropertyI const& properties) { return StoreImp::operator=(properties); }

Attribute const& InMemoryStore::readAttributeAndData(hUCStringTable::ID name) const {
  return myActive().readAttributeAndData(name);
}

Attribute& InMemoryStore::updateAttributeAndData(hUCStringTable::ID name) {
  return myActive().updateAttributeAndData(name);
}

Attribute const& InMemoryStore::readAttributeAndData(hUCString const& name) const {
  return myActive().readAttributeAndData(name);
}

Attribute& InMemoryStore::updateAttributeAndData(hUCString const& name) {
  return myActive().updateAttributeAndData(name);
}

Attribute& InMemoryStore::getAttributeAndData(hUCString const& name) const {
  return myActive().getAttributeAndData(name);
}

Attribute& InMemoryStore::getAttributeAndData(hUCString const& name) { return myActive().getAttributeAndData(name); }

AttributeSetBuffer& InMemoryStore::getAttributeSetBuffer() const { return myActive().getAttributeSetBuffer(); }

AttributeSetBuffer& InMemoryStore::getAttributeSetBuffer() { return myActive().getAttributeSetBuffer(); }

void InMemoryStore::setClass(hLCString const& className) { myActive().setClass(className); }

void InMemoryStore::setSubClass(hLCString const& subClass) { myActive().setSubClass(subClass); }

void InMemoryStore::setKeyList(KeyList const& keys) { myActive().setKeyList(keys); }

void InMemoryStore::deleteInstances(unsigned int n) { myActive().deleteInstances(n); }

void InMemoryStore::keepInstances(std::vector<unsigned int> const& instances) { myActive().keepInstances(instances); }

void InMemoryStore::renameAttribute(hUCString const& oldName, hUCString const& newName) {
  myActive().renameAttribute(oldName, newName);
}

void InMemoryStore::deleteAttribute(hUCString const& name) { myActive().deleteAttribute(name); }

void InMemoryStore::setAttributeAndData(Attribute& values) { myActive().setAttributeAndData(values); }

bool InMemoryStore::loadRangeFromStore(bool prepare, hHandle<Store> const& source, unsigned int first,
                                       unsigned int last) {
  hHandle<AttributeSet> set;
  set.assign(source);
  return myActive().loadRangeFromStore(prepare, set, first, last);
}

// --- frame ----------------------------------------------------------------------------

void InMemoryStore::pack(Packer& packer) const {
  packer.packFrame(Magic, Version);
  packer.pack(getName());
  packer.pack(getClass());
  packer.pack(getSubClass());
  packer.pack(static_cast<int>(mySets.size()));
  for (hHandle<AttributeSet> const& set : mySets) packer.pack(*inMemory(set));
  packer.endFrame();
}

void InMemoryStore::unpack(Packer& packer) {
  char const* origin = "InMemoryStore::unpack()";
  short magic = 0;
  short version = 0;
  packer.unpackFrame(magic, version);
  if (magic != Magic) throw UtlExcept("Bad magic value, not an InMemoryStore.", origin, __LINE__, __FILE__);
  hLCString name, className, subClass;
  packer.unpack(name);
  packer.unpack(className);
  packer.unpack(subClass);
  int nSets = 0;
  packer.unpack(nSets);
  if (nSets < 1 || nSets > packer.getNRemainingBytes()) {
    Message::fatal(origin, 0, "Bad frame: %d attribute sets in the %d bytes that remain.", nSets,
                   packer.getNRemainingBytes());
  }

  // The sets are read ahead, and the store's own creation checks are run on
  // a scratch set, so that a refused frame leaves the store as it was.
  std::vector<std::unique_ptr<InMemoryAttributeSet> > read;
  for (int i = 0; i < nSets; ++i) {
    read.emplace_back(new InMemoryAttributeSet(getProject()));
    read.back()->unpack(packer);
  }
  if (version == 1)
    packer.endFrame();
  else
    packer.skipFrame();
  InMemoryAttributeSet(getProject()).create(name, className, subClass, KeyList(), nullptr);

  create(name, className, subClass, KeyList(), nullptr);
  inMemory(myPrimeSet)->myTakeContent(*read[0]);
  for (std::size_t i = 1; i < read.size(); ++i) {
    hHandle<AttributeSet> set = doCreateAttributeSet(getProject());
    inMemory(set)->myTakeContent(*read[i]);
    set->close();
  }
  myCopyPrimeSetProperties();
}
