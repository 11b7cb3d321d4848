/*
 * Keeps an attribute set wholly in memory: a name, class, subclass, optional key list, and a
 * buffer of attributes with their values. The base's create, open, update, read and write calls
 * arrive through the do-hooks, which act on that buffer. Creating replaces the buffer with a new
 * one holding the key attributes, while opening and updating keep it and are refused when none is
 * held. Content also arrives by copy construction, loading from another attribute set, unpacking a
 * frame, or taking it from another set, and leaves by pack. Most operations reach the buffer
 * through myGetBuffer, so they need one to be held first.
 */
#include "framework/InMemoryAttributeSet.h"

#include <list>

#include "model/AttributeHelper.h"
#include "model/AttributeSetBuffer.h"
#include "model/Packer.h"
#include "utility/DataType.h"
#include "utility/Message.h"
#include "utility/UtlExcept.h"

// Written at the head of each packed frame; unpack refuses any frame whose magic differs, closes
// version 1 frames with endFrame and skips the rest of any other.
const short InMemoryAttributeSet::Magic = 3064;
const short InMemoryAttributeSet::Version = 1;

InMemoryAttributeSet::InMemoryAttributeSet(hHandle<Project> const& project) : CapiAttributeSet(project) {}

// The Packable and AttributeChangeCount parts are default-constructed rather than copied. The key
// list is copied when the other holds one, and a held buffer is reproduced in a new buffer filled
// by the other's prepareBuffer, so the two sets do not share a buffer handle.
InMemoryAttributeSet::InMemoryAttributeSet(InMemoryAttributeSet const& other)
    : CapiAttributeSet(other),
      Packable(),
      AttributeChangeCount(),
      myName(other.myName),
      myClass(other.myClass),
      mySubClass(other.mySubClass),
      myKeyList(other.myKeyList ? new KeyList(*other.myKeyList) : nullptr) {
  if (!other.myBuffer.isEmpty()) {
    hHandle<AttributeSetBuffer> buffer(new AttributeSetBuffer());
    other.prepareBuffer(*buffer);
    myBuffer = buffer;
  }
}

InMemoryAttributeSet::~InMemoryAttributeSet() {}

// Dereferences the held buffer, so every caller needs one: from creating, unpacking, loading,
// taking or copying.
AttributeSetBuffer& InMemoryAttributeSet::myGetBuffer() const { return *myBuffer; }

// --- interface operations answered directly ---------------------------------------

bool InMemoryAttributeSet::hasAttribute(hUCString const& name) const { return myGetBuffer().hasAttribute(name); }

// Zero while the set is closed or holds no buffer, so the buffer is reached only when both hold.
unsigned long long InMemoryAttributeSet::attributeChanges() const {
  return isOpen() && !myBuffer.isEmpty() ? myBuffer->getAttributeChanges() : 0;
}

// Assignment gives the buffer's layout; the values follow as one range.
bool InMemoryAttributeSet::prepareBuffer(AttributeSetBuffer& buffer) const {
  AttributeSetBuffer& own = myGetBuffer();
  // A buffer that is this set's own already holds everything and is left alone. A set with zero
  // instances copies only the layout, since a range of 1 to 0 is not read.
  if (&buffer == &own) return true;
  buffer = own;
  if (own.getNInstances() > 0) own.readBufferRange(buffer, 1, own.getNInstances());
  return true;
}

void InMemoryAttributeSet::readBufferRange(AttributeSetBuffer& buffer, unsigned int first, unsigned int last) const {
  myGetBuffer().readBufferRange(buffer, first, last);
}

// --- hooks ------------------------------------------------------------------------

void InMemoryAttributeSet::doPreCreate(hLCString const&, hLCString const&, hLCString const&, KeyList const&,
                                       StoreCreationOptions const*) {
  // Properties, key list and buffer all go before the base creates, so nothing from earlier
  // content survives into the new set.
  clearProperties();
  myKeyList.reset();
  myBuffer = hHandle<AttributeSetBuffer>();
}

void InMemoryAttributeSet::doPostCreate(hLCString const& name, hLCString const& className, hLCString const& subClass,
                                        KeyList const& keys, StoreCreationOptions const*) {
  myName = name;
  myClass = className;
  mySubClass = subClass;
  myKeyList.reset(new KeyList(keys));
  // A new buffer with one attribute per key, in the key list's order; other attributes arrive
  // later through doAddAttribute.
  myBuffer = hHandle<AttributeSetBuffer>(new AttributeSetBuffer());
  for (KeyList::const_iterator key = keys.beginKey(); key != keys.endKey(); ++key) myBuffer->addAttribute(*key);
}

// Opening keeps whatever the set holds. A set that holds nothing (never
// created, unpacked or loaded) has nothing to open in memory: refused at once,
// rather than opened to fail at the first use of its content.
void InMemoryAttributeSet::myMustExist(char const* origin, hLCString const& name) const {
  if (myBuffer.isEmpty()) Message::fatal(origin, 0, "The AttributeSet '%s' does not exist in memory.", name.c_str());
}

void InMemoryAttributeSet::doPreOpen(hLCString const& name, int, hLCString const&, hLCString const&,
                                     StoreOpenOptions const*) {
  // Open and update differ only in the origin named in the refusal.
  myMustExist("InMemoryAttributeSet::open", name);
}
void InMemoryAttributeSet::doPostOpen(hLCString const&, int, hLCString const&, hLCString const&,
                                      StoreOpenOptions const*) {}
void InMemoryAttributeSet::doPreUpdate(hLCString const& name, int, hLCString const&, hLCString const&,
                                       StoreOpenOptions const*) {
  myMustExist("InMemoryAttributeSet::update", name);
}
void InMemoryAttributeSet::doPostUpdate(hLCString const&, int, hLCString const&, hLCString const&,
                                        StoreOpenOptions const*) {}
void InMemoryAttributeSet::doClose() {}
void InMemoryAttributeSet::doSetAttributeClass(hUCString const&, hUCString const&) {}

unsigned int InMemoryAttributeSet::doGetNInstances() const { return myGetBuffer().getNInstances(); }
hLCString InMemoryAttributeSet::doGetClass() const { return myClass; }
hLCString InMemoryAttributeSet::doGetSubClass() const { return mySubClass; }
hLCString InMemoryAttributeSet::doGetName() const { return myName; }
// An in-memory set has no versions and always answers 0.
int InMemoryAttributeSet::doGetVersion() const { return 0; }

// A copy of the key list, or an empty list when none is held; the second form fills the caller's
// list the same way.
KeyList InMemoryAttributeSet::doGetKeyList() const { return myKeyList ? KeyList(*myKeyList) : KeyList(); }

void InMemoryAttributeSet::doGetKeyList(KeyList& keys) const {
  if (myKeyList)
    keys = *myKeyList;
  else
    keys = KeyList();
}

void InMemoryAttributeSet::doAddInstances(unsigned int n) {
  AttributeSetBuffer& buffer = myGetBuffer();
  if (buffer.getNInstances() == 0)
    buffer.setNInstances(n);
  else
    buffer.addInstances(n);
}

void InMemoryAttributeSet::doAddAttribute(Attribute const& description) { myGetBuffer().addAttribute(description); }

bool InMemoryAttributeSet::doHasAttribute(hUCString const& name) const { return myGetBuffer().hasAttribute(name); }

std::list<Attribute> InMemoryAttributeSet::doGetAttributeList() const {
  std::list<Attribute> list;
  myGetBuffer().getAttributeList(list);
  return list;
}

void InMemoryAttributeSet::doGetAttributeList(std::list<Attribute>& list) const {
  myGetBuffer().getAttributeList(list);
}

Attribute InMemoryAttributeSet::doGetAttribute(hUCString const& name) const {
  return Attribute(myGetBuffer().readAttributeAndData(name));
}

// Counted by building the whole attribute list and taking its size.
unsigned int InMemoryAttributeSet::doGetNAttributes() const {
  return static_cast<unsigned int>(doGetAttributeList().size());
}

// The hooks find the stored attribute by the interned name the values carry.
void InMemoryAttributeSet::doReadRange(Attribute& values, unsigned int first, unsigned int last) const {
  Attribute const& stored = myGetBuffer().readAttributeAndData(values.getNameID());
  // The result takes exactly the range's size: first 3 and last 5 give three values, copied from
  // stored 3 to 5 into positions 1 to 3.
  values.resize(last - first + 1, nullptr, nullptr, nullptr);
  AttributeHelper::copyRange(stored, first, last, values, 1);
}

void InMemoryAttributeSet::doReadList(Attribute& values, std::vector<unsigned int> const& instances) const {
  Attribute const& stored = myGetBuffer().readAttributeAndData(values.getNameID());
  values.resize(static_cast<unsigned int>(instances.size()), nullptr, nullptr, nullptr);
  AttributeHelper::copy(stored, instances, values, 1);
}

// The end position goes unused: all of values is copied, starting at first, so three values with
// first 5 land on stored instances 5 to 7.
void InMemoryAttributeSet::doWriteRange(Attribute const& values, unsigned int first, unsigned int) {
  Attribute& stored = myGetBuffer().updateAttributeAndData(values.getNameID());
  AttributeHelper::copyRange(values, 1, values.getNInstances(), stored, first);
}

void InMemoryAttributeSet::doWriteList(Attribute const& values, std::vector<unsigned int> const& instances) {
  Attribute& stored = myGetBuffer().updateAttributeAndData(values.getNameID());
  AttributeHelper::copy(values, 1, stored, instances);
}

// --- own operations ---------------------------------------------------------------

void InMemoryAttributeSet::setClass(hLCString const& className) { myClass = className; }

void InMemoryAttributeSet::setSubClass(hLCString const& subClass) { mySubClass = subClass; }

bool InMemoryAttributeSet::hasAttribute(hUCStringTable::ID name) const { return myGetBuffer().hasAttribute(name); }

Attribute const& InMemoryAttributeSet::readAttributeAndData(hUCStringTable::ID name) const {
  return myGetBuffer().readAttributeAndData(name);
}

Attribute const& InMemoryAttributeSet::readAttributeAndData(hUCString const& name) const {
  return myGetBuffer().readAttributeAndData(name);
}

Attribute& InMemoryAttributeSet::updateAttributeAndData(hUCStringTable::ID name) {
  return myGetBuffer().updateAttributeAndData(name);
}

Attribute& InMemoryAttributeSet::updateAttributeAndData(hUCString const& name) {
  return myGetBuffer().updateAttributeAndData(name);
}

Attribute const& InMemoryAttributeSet::getAttributeAndData(hUCString const& name) const {
  return readAttributeAndData(name);
}

Attribute& InMemoryAttributeSet::getAttributeAndData(hUCString const& name) { return updateAttributeAndData(name); }

void InMemoryAttributeSet::setAttributeAndData(Attribute& values) {
  char const* origin = "InMemoryAttributeSet::setAttributeAndData";
  AttributeSetBuffer& buffer = myGetBuffer();
  // Both checks come before the buffer changes: the values must match the set's instance count and
  // name an attribute the buffer already holds, so this replaces an attribute's values and never
  // adds one.
  if (values.getNInstances() != buffer.getNInstances()) {
    Message::fatal(origin, 0, "Attribute %s doesn't have the same number of instances as the Store %s ",
                   values.getName().c_str(), getName().c_str());
  }
  if (!buffer.hasAttribute(values.getName()))
    Message::fatal(origin, 0, "Attribute %s not found in %s ", values.getName().c_str(), getName().c_str());
  buffer.setAttributeAndData(values);
}

// Every key must already be an attribute of the buffer; the first missing one is fatal, and the
// old key list stays in place.
void InMemoryAttributeSet::setKeyList(KeyList const& keys) {
  AttributeSetBuffer& buffer = myGetBuffer();
  for (KeyList::const_iterator key = keys.beginKey(); key != keys.endKey(); ++key) {
    if (!buffer.hasAttribute(key->getName())) {
      Message::fatal("InMemoryAttributeSet::setKeyList", 0, "Key %s does not exist in the Store %s ",
                     key->getName().c_str(), getName().c_str());
    }
  }
  myKeyList.reset(new KeyList(keys));
}

// Each pointer reaches the stored value at that instance: the non-const forms go through
// updateAttributeAndData, the const forms through readAttributeAndData.
int* InMemoryAttributeSet::getInt32Pointer(hUCString const& name, unsigned int instance) {
  return updateAttributeAndData(name).getInt32Pointer(instance);
}

int const* InMemoryAttributeSet::getInt32Pointer(hUCString const& name, unsigned int instance) const {
  return readAttributeAndData(name).getInt32Pointer(instance);
}

long long* InMemoryAttributeSet::getInt64Pointer(hUCString const& name, unsigned int instance) {
  return updateAttributeAndData(name).getInt64Pointer(instance);
}

long long const* InMemoryAttributeSet::getInt64Pointer(hUCString const& name, unsigned int instance) const {
  return readAttributeAndData(name).getInt64Pointer(instance);
}

float* InMemoryAttributeSet::getFloat32Pointer(hUCString const& name, unsigned int instance) {
  return updateAttributeAndData(name).getFloat32Pointer(instance);
}

float const* InMemoryAttributeSet::getFloat32Pointer(hUCString const& name, unsigned int instance) const {
  return readAttributeAndData(name).getFloat32Pointer(instance);
}

double* InMemoryAttributeSet::getFloat64Pointer(hUCString const& name, unsigned int instance) {
  return updateAttributeAndData(name).getFloat64Pointer(instance);
}

double const* InMemoryAttributeSet::getFloat64Pointer(hUCString const& name, unsigned int instance) const {
  return readAttributeAndData(name).getFloat64Pointer(instance);
}

void InMemoryAttributeSet::deleteInstances(unsigned int n) {
  AttributeSetBuffer& buffer = myGetBuffer();
  unsigned int held = buffer.getNInstances();
  // With no instances held, any n is accepted and the count stays 0. Otherwise n above the held
  // count is fatal, and deleting exactly all of them is allowed.
  if (held == 0) {
    buffer.setNInstances(0);
    return;
  }
  if (n > held) {
    Message::fatal("InMemoryAttributeSet::deleteInstances", 0,
                   "Cannot delete %lld instances from AttributeSet '%s', which has %lld.", n, myName.c_str(), held);
  }
  buffer.deleteInstances(n);
}

void InMemoryAttributeSet::keepInstances(std::vector<unsigned int> const& instances) {
  myGetBuffer().keepInstances(instances);
}

void InMemoryAttributeSet::renameAttribute(hUCString const& oldName, hUCString const& newName) {
  myGetBuffer().renameAttribute(oldName, newName);
}

void InMemoryAttributeSet::deleteAttribute(hUCString const& name) {
  myGetBuffer().deleteAttribute(name);
  // A deleted attribute also leaves the key list, so no key names an attribute the buffer no
  // longer holds.
  if (myKeyList) myKeyList->removeKey(name);
}

AttributeSetBuffer const& InMemoryAttributeSet::getAttributeSetBuffer() const { return myGetBuffer(); }

AttributeSetBuffer& InMemoryAttributeSet::getAttributeSetBuffer() { return myGetBuffer(); }

bool InMemoryAttributeSet::loadRangeFromStore(bool prepare, hHandle<AttributeSet> const& source, unsigned int first,
                                              unsigned int last) {
  // With prepare, the source's whole layout and content replace this set's, and a closed set is
  // then opened for update. A source whose prepareBuffer fails leaves this set untouched, and
  // false is returned.
  if (prepare) {
    hHandle<AttributeSetBuffer> buffer(new AttributeSetBuffer());
    if (!source->prepareBuffer(*buffer)) return false;
    // The source's description is taken before anything here changes.
    hLCString name = source->getName();
    hLCString className = source->getClass();
    hLCString subClass = source->getSubClass();
    std::unique_ptr<KeyList> keys(new KeyList());
    source->getKeyList(*keys);
    myBuffer = buffer;
    myName = name;
    myClass = className;
    mySubClass = subClass;
    myKeyList = std::move(keys);
    // update passes through doPreUpdate because a buffer was just set.
    if (!isOpen()) update(myName, 0, myClass, mySubClass, nullptr);
  }
  // first 0 asks for no values from the source. Any other first reads first to last from the
  // source into the held buffer; without prepare, that buffer must already be held.
  if (first == 0) return true;
  source->readBufferRange(myGetBuffer(), first, last);
  return true;
}

// --- frame ------------------------------------------------------------------------

void InMemoryAttributeSet::pack(Packer& packer) const {
  // The frame holds, in order: name, class, subclass, properties, key list, attribute count as
  // int, instance count as unsigned, then each attribute with its values; unpack reads them back
  // in the same order and types.
  packer.packFrame(Magic, Version);
  packer.pack(myName);
  packer.pack(myClass);
  packer.pack(mySubClass);
  packProperties(packer);
  // A set without a key list packs an empty one, so every frame carries a key list.
  KeyList const none;
  packer.pack(myKeyList ? *myKeyList : none);
  // A set without a buffer packs zero attributes and zero instances; unpacking that frame yields
  // an empty buffer, so the set then holds one and can be opened.
  if (myBuffer.isEmpty()) {
    packer.pack(0);
    packer.pack(0u);
  } else {
    AttributeSetBuffer& buffer = myGetBuffer();
    std::list<Attribute> attributes;
    buffer.getAttributeList(attributes);
    packer.pack(static_cast<int>(attributes.size()));
    packer.pack(buffer.getNInstances());
    for (Attribute const& attribute : attributes) packer.pack(buffer.readAttributeAndData(attribute.getName()));
  }
  packer.endFrame();
}

void InMemoryAttributeSet::unpack(Packer& packer) {
  char const* origin = "InMemoryAttributeSet::unpack()";
  short magic = 0;
  short version = 0;
  packer.unpackFrame(magic, version);
  // A wrong magic is thrown before anything else is read.
  if (magic != Magic) throw UtlExcept("Bad magic value, not an InMemoryAttributeSet.", origin, __LINE__, __FILE__);

  // Everything is read into new objects first, so that a refused frame
  // leaves the set as it was.
  hLCString name, className, subClass;
  packer.unpack(name);
  packer.unpack(className);
  packer.unpack(subClass);
  PropertyI properties;
  properties.unpackProperties(packer);
  std::unique_ptr<KeyList> keys(new KeyList());
  packer.unpack(*keys);
  int nAttributes = 0;
  unsigned int nInstances = 0;
  packer.unpack(nAttributes);
  packer.unpack(nInstances);
  // A negative count, or one larger than the bytes left, is refused before the loop, so it cannot
  // drive that many reads.
  if (nAttributes < 0 || nAttributes > packer.getNRemainingBytes())
    Message::fatal(origin, 0, "Bad frame: %d attributes in the %d bytes that remain.", nAttributes,
                   packer.getNRemainingBytes());

  // The attributes enter the buffer while it has no instances, so that
  // they keep the values read instead of being allocated again; they all
  // carry the frame's instance count, which the buffer then takes.
  hHandle<AttributeSetBuffer> buffer(new AttributeSetBuffer());
  Attribute read;
  // read is reused for every attribute, and each must carry the frame's instance count: a frame
  // claiming 4 instances with an attribute of 3 is refused.
  for (int i = 0; i < nAttributes; ++i) {
    read.unpack(packer);
    if (read.getNInstances() != nInstances) {
      Message::fatal(origin, 0, "Bad frame: attribute '%s' has %lld instances, the set %lld.", read.getName().c_str(),
                     read.getNInstances(), nInstances);
    }
    buffer->addAttribute(read);
    buffer->updateAttributeAndData(read.getName()).transferData(read);
  }
  buffer->setNInstances(nInstances);
  // A version-1 frame ends after the attributes; for any other version, whatever follows them in
  // the frame is skipped.
  if (version == 1)
    packer.endFrame();
  else
    packer.skipFrame();

  // Only now does the set change: description, properties, key list and buffer are replaced
  // together, and the set is marked open without open's existence check.
  myName = name;
  myClass = className;
  mySubClass = subClass;
  PropertyI::clearProperties();
  PropertyI::addProperties(properties);
  myKeyList = std::move(keys);
  myBuffer = buffer;
  setIsOpen();
}

// Description and properties are copied, while the key list and buffer are taken, leaving other
// with neither, so a later open or update of other is refused by myMustExist.
void InMemoryAttributeSet::myTakeContent(InMemoryAttributeSet& other) {
  myName = other.myName;
  myClass = other.myClass;
  mySubClass = other.mySubClass;
  PropertyI::clearProperties();
  PropertyI::addProperties(other);
  myKeyList = std::move(other.myKeyList);
  myBuffer = other.myBuffer;
  other.myBuffer = hHandle<AttributeSetBuffer>();
  setIsOpen();
}
