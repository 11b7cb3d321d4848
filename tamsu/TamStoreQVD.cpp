/*
 * Runs a Tamsu store over one Qvd dataset held in memory by a type-specific adapter. Opening
 * builds a NameDetails, picks the adapter by type code and data-conversion value, and lets it read
 * keys, attributes and properties. Values load lazily through myLoadData. Reads and writes copy
 * between caller attributes and the adapter's attributes, using local copy helpers and a fresh
 * indexing table for group and key lookups; group tables are cached per attribute. Closing or
 * flushing an updated or created store recreates the dataset and writes it back.
 */
#include "tamsu/TamStoreQVD.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <type_traits>

#include "model/AttributeHelper.h"
#include "naming/FullStoreName.h"
#include "tamsu/CapiTam.h"
#include "tamsu/TamGridAdapter.h"
#include "tamsu/TamHorizonAdapter.h"
#include "tamsu/TamMuteAdapter.h"
#include "tamsu/TamPlainAdapter.h"
#include "tamsu/TamSeismicAdapter.h"
#include "tamsu/TamVelocityAdapter.h"
#include "tamsu/TamWDepthAdapter.h"
#include "indexing/hUtlHeapSort.h"
#include "utility/Message.h"

namespace {

char const* const notOpen = "The store has not been opened yet!";
char const* const alreadyOpen = "The store has already been opened!";
// Values are read into group tables in blocks of this many instances.
constexpr unsigned int groupBlock = 50;

// The instance copies between a caller's attribute and the store's: whole
// instances, texts assigned one by one. Both attributes must have one data
// type, and every destination instance room for its source instance;
// either refusal comes before anything is copied.
namespace local_TamStoreQVD {

// Returns at once when the data types match. Otherwise it is fatal, naming both attributes, and
// callers run it before copying anything.
void checkTypes(Attribute const& source, Attribute const& destination, char const* origin) {
  if (source.getDataType() == destination.getDataType()) return;
  Message::fatal(origin, 0, "Method cannot be used with attributes %s and %s of different data types",
                 source.getName().c_str(), destination.getName().c_str());
}

void checkRoom(Attribute const& source, unsigned int s, Attribute const& destination, unsigned int d,
               char const* origin) {
  // Compares the byte sizes of single instances, so a variable-length destination instance must
  // already be at least as large as its source.
  if (destination.getNBytes(d) >= source.getNBytes(s)) return;
  Message::fatal(origin, 0, "Instance %u of %s holds %d bytes, instance %u of %s has room for %d only.", s,
                 source.getName().c_str(), source.getNBytes(s), d, destination.getName().c_str(),
                 destination.getNBytes(d));
}

void copyInstance(Attribute const& source, unsigned int s, Attribute& destination, unsigned int d) {
  // getLength is the instance's value count. When it is 0 or less nothing is copied, and the
  // destination instance keeps its old values.
  int const n = source.getLength(s);
  if (n <= 0) return;
  // hString values are assigned element by element instead of being copied as raw bytes.
  if (source.getDataType() == hSTRING) {
    hString const* from = source.getStringPointer(s);
    hString* to = destination.getStringPointer(d);
    for (int k = 0; k < n; ++k) to[k] = from[k];
  } else {
    // Copies exactly the source instance's byte count; checkRoom has already made sure the
    // destination has room for it.
    std::memcpy(destination.getPointer(d), source.getPointer(s), static_cast<size_t>(source.getNBytes(s)));
  }
}

void clearInstance(Attribute& destination, unsigned int d) {
  int const n = destination.getLength(d);
  if (n <= 0) return;
  if (destination.getDataType() == hSTRING) {
    hString* to = destination.getStringPointer(d);
    for (int k = 0; k < n; ++k) to[k] = hString();
  } else {
    // Numeric instances are zeroed byte by byte, so a cleared instance reads as 0.
    std::memset(destination.getPointer(d), 0, static_cast<size_t>(destination.getNBytes(d)));
  }
}

// Source instance list[k] to destination instance d, d counting 1, 2, 3 ...
// over the non-zero entries; the destination instances left over (one per
// 0 entry) are cleared.
// Whether instances of both attributes are blocks of one fixed size of
// plain numbers, so that they can be copied by address; a destination of
// smaller instances is refused.
bool sameFixedBlocks(Attribute const& source, Attribute const& destination, char const* origin) {
  if (source.isVariableLength() || destination.isVariableLength() || source.getDataType() == hSTRING) return false;
  // Checked once for all instances, since every fixed instance has one size. For example, a source
  // of 8 bytes into a destination of 4 bytes is fatal.
  if (destination.getNBytes() < source.getNBytes())
    Message::fatal(origin, 0, "The instances of %s hold %d bytes, those of %s have room for %d only.",
                   source.getName().c_str(), source.getNBytes(), destination.getName().c_str(),
                   destination.getNBytes());
  return true;
}

// For the list {3, 0, 1} and three destination instances: source 3 goes to 1, source 1 goes to 2,
// and destination 3 is cleared.
void AttributeHelper_copyToSequential(Attribute const& source, std::vector<unsigned int> const& list,
                                      Attribute& destination, char const* origin) {
  checkTypes(source, destination, origin);
  // An empty destination takes nothing, so getPointer(1) is never asked of an empty attribute.
  if (destination.getNInstances() == 0) return;
  if (sameFixedBlocks(source, destination, origin)) {
    size_t const from = static_cast<size_t>(source.getNBytes());
    size_t const to = static_cast<size_t>(destination.getNBytes());
    // in is null for an empty source. read has already checked that no entry exceeds the source's
    // count.
    unsigned char const* in = source.getNInstances() > 0 ? static_cast<unsigned char const*>(source.getPointer(1)) : nullptr;
    unsigned char* out = static_cast<unsigned char*>(destination.getPointer(1));
    unsigned char* next = out;
    // Constant sizes let the copies of the common ones compile to single moves.
    auto gather = [&](auto size) {
      for (unsigned int s : list) {
        if (s == 0) continue;
        // Entries count from 1, so entry 3 of 4-byte instances starts at byte 8. next advances by
        // the destination size, so when destination instances are larger, the bytes past the
        // source size keep their old values.
        std::memcpy(next, in + (s - 1) * size, size);
        next += to;
      }
    };
    if (from == 4) {
      gather(std::integral_constant<size_t, 4>());
    } else if (from == 8) {
      gather(std::integral_constant<size_t, 8>());
    } else {
      gather(from);
    }
    // Everything after the last gathered instance, up to the end of the destination, is zeroed.
    // For example, 2 copies into 5 instances of 4 bytes zero the last 12 bytes.
    unsigned char* const end = out + to * destination.getNInstances();
    if (next < end) std::memset(next, 0, static_cast<size_t>(end - next));
    return;
  }
  // Room for every copy is checked in a first pass, so a refusal leaves the destination unchanged.
  unsigned int d = 0;
  for (unsigned int s : list) {
    if (s != 0) checkRoom(source, s, destination, ++d, origin);
  }
  d = 0;
  for (unsigned int s : list) {
    if (s != 0) copyInstance(source, s, destination, ++d);
  }
  // d is now the number of non-zero entries; the destination instances after it are cleared.
  for (unsigned int rest = d + 1; rest <= destination.getNInstances(); ++rest) clearInstance(destination, rest);
}

// Source instance k+1 to destination instance list[k].
void AttributeHelper_copy_SequentialToIList(Attribute const& source, Attribute& destination,
                                            std::vector<unsigned int> const& list, char const* origin) {
  checkTypes(source, destination, origin);
  // An empty list copies nothing and never asks getPointer(1).
  if (list.empty()) return;
  if (sameFixedBlocks(source, destination, origin)) {
    size_t const from = static_cast<size_t>(source.getNBytes());
    size_t const to = static_cast<size_t>(destination.getNBytes());
    unsigned char const* in = static_cast<unsigned char const*>(source.getPointer(1));
    unsigned char* out = static_cast<unsigned char*>(destination.getPointer(1));
    for (unsigned int d : list) {
      // Source instances are taken in order, and each goes to the 1-based destination instance
      // list[k]. For example, with 8-byte instances and the list {4, 2}: source 1 lands at byte
      // 24, source 2 at byte 8. Only the source size is copied, so a larger destination instance
      // keeps the rest of its bytes.
      std::memcpy(out + (d - 1) * to, in, from);
      in += from;
    }
    return;
  }
  // Every room check runs before any copy, so a refusal leaves the destination unchanged.
  for (unsigned int k = 0; k < list.size(); ++k) checkRoom(source, k + 1, destination, list[k], origin);
  for (unsigned int k = 0; k < list.size(); ++k) copyInstance(source, k + 1, destination, list[k]);
}

// Source instance k+1 to destination instance list[k] of a variable-length
// destination: the listed instances take their source's length, the others
// keep theirs and their values. The destination is rebuilt once.
void copyVariableToIList(Attribute const& source, Attribute& destination, std::vector<unsigned int> const& list,
                         char const* origin) {
  checkTypes(source, destination, origin);
  unsigned int const n = destination.getNInstances();
  // The source instance that ends in each destination instance (0: none);
  // of two entries naming one instance the later one wins, as copying in
  // order would leave it.
  std::vector<unsigned int> from(n + 1, 0);
  // Entries must lie within 1..n; write checks this beforehand. For example, the list {2, 5, 2}
  // gives from[2] = 3 and from[5] = 2.
  for (unsigned int k = 0; k < list.size(); ++k) from[list[k]] = k + 1;
  int* lengths = new int[n > 0 ? n : 1];
  // Listed instances take their source's length and the rest keep their current one, so the
  // rebuilt attribute has its final shape before any value goes in.
  for (unsigned int i = 1; i <= n; ++i) lengths[i - 1] = from[i] != 0 ? source.getLength(from[i]) : destination.getLength(i);
  // rebuilt starts as a copy of destination and is resized. The unchanged instances are then
  // copied from the untouched destination in the loop below.
  Attribute rebuilt(destination);
  rebuilt.resize(n, nullptr, lengths, nullptr);
  for (unsigned int i = 1; i <= n; ++i) {
    if (from[i] != 0) {
      copyInstance(source, from[i], rebuilt, i);
    } else {
      copyInstance(destination, i, rebuilt, i);
    }
  }
  // The per-instance copies all went to rebuilt, and its data is handed to destination in this one
  // call.
  destination.transferData(rebuilt);
}

// The largest entry of a non-empty list.
unsigned int findBiggestInstance(std::vector<unsigned int> const& list) {
  // std::max_element on an empty list would give the end iterator, so every caller returns on an
  // empty list before this.
  return *std::max_element(list.begin(), list.end());
}

}  // namespace local_TamStoreQVD

using namespace local_TamStoreQVD;


}  // namespace

// A separate static from TamStore's value of the same name; myMakeAdapter reads this one.
Capi::eDataConversion TamStoreQVD::myDataConversion = Capi::eDataConversion(1);

Capi::eDataConversion TamStoreQVD::getDataConversion() { return myDataConversion; }

// Answers the value being replaced, so a caller can put it back afterwards.
Capi::eDataConversion TamStoreQVD::setDataConversion(Capi::eDataConversion value) {
  Capi::eDataConversion const previous = myDataConversion;
  myDataConversion = value;
  return previous;
}

// Starts closed, with no adapter; open, update or create makes one.
TamStoreQVD::TamStoreQVD(hHandle<TamProject> const& project)
    : Store(hHandle<Project>().assign(project)),
      myProject(project),
      myIsOpen(false),
      myIsModifiable(false),
      myDataLoaded(false),
      myPropertiesDirty(false) {}

TamStoreQVD::~TamStoreQVD() {}

// --- properties -------------------------------------------------------------------------------

void TamStoreQVD::myPropertiesChanged() {
  if (myIsOpen) myPropertiesDirty = true;
}

void TamStoreQVD::addProperty(Property const& property) {
  PropertyI::addProperty(property);
  myPropertiesChanged();
}

void TamStoreQVD::addProperties(PropertyI const& other) {
  PropertyI::addProperties(other);
  myPropertiesChanged();
}

void TamStoreQVD::removeProperty(hUCString const& name) {
  PropertyI::removeProperty(name);
  myPropertiesChanged();
}

void TamStoreQVD::removeProperty(iterator position) {
  PropertyI::removeProperty(position);
  myPropertiesChanged();
}

void TamStoreQVD::clearProperties() {
  PropertyI::clearProperties();
  myPropertiesChanged();
}

void TamStoreQVD::setPropertyList(PropertyI const& other) {
  PropertyI::setPropertyList(other);
  myPropertiesChanged();
}

// --- life cycle -------------------------------------------------------------------------------

bool TamStoreQVD::isOpen() const { return myIsOpen; }

// Chooses by type code. A data-conversion value of 2 turns off the VI, MU and 3D FD adapters, and
// those types then fall through to the plain one. HZ, SGD and SEIS always get their own adapters.
// For example, FD with domain 2D, or any unknown type, gets TamPlainAdapter.
std::unique_ptr<TamAdapterBase> TamStoreQVD::myMakeAdapter(hHandle<NameDetails> const& details) const {
  TamProject& project = *myProject;
  hUCString const type(details->type);
  std::unique_ptr<TamAdapterBase> adapter;
  if (myDataConversion != 2 && type == "VI") {
    adapter.reset(new TamVelocityAdapter(project));
  } else if (myDataConversion != 2 && type == "MU") {
    adapter.reset(new TamMuteAdapter(project));
  } else if (type == "HZ") {
    adapter.reset(new TamHorizonAdapter(project));
  } else if (type == "SGD") {
    adapter.reset(new TamGridAdapter(project));
  } else if (type == "SEIS") {
    adapter.reset(new TamSeismicAdapter(project));
  } else if (myDataConversion != 2 && type == "FD" && hUCString(details->domain) == "3D") {
    adapter.reset(new TamWDepthAdapter(project));
  } else {
    adapter.reset(new TamPlainAdapter(project));
  }
  // The adapter's set info shares the very NameDetails handle made by the caller.
  adapter->getAttributeSetInfo()->setNameDetails(details);
  return adapter;
}

void TamStoreQVD::myOpen(hLCString const& name, bool forUpdate) {
  char const* const where = forUpdate ? "TamStoreQVD::update" : "TamStoreQVD::open";
  // Only a read-only open prints timers and sets the project session; update does neither.
  if (!forUpdate) CapiTam::printTimer(where, 1);
  if (myIsOpen) Message::fatal(where, 0, "%s", alreadyOpen);
  hHandle<NameDetails> details(new NameDetails(*myProject, name, !forUpdate));
  // Properties of any previous store go before init adds the new ones. The store is not open yet,
  // so nothing is marked dirty.
  PropertyI::clearProperties();
  if (!forUpdate) myProject->setSession();
  // Nothing is kept until the adapter has read the structure: a failure
  // leaves the store closed.
  std::unique_ptr<TamAdapterBase> adapter = myMakeAdapter(details);
  adapter->open(name);
  // init fills the adapter's key and attribute lists and adds properties to this store; no values
  // are loaded yet.
  adapter->init(adapter->getKeyList(), adapter->getAttributeList(), *this);
  myAdapter = std::move(adapter);
  // The group tables and the indexing table belong to the previous dataset and are dropped.
  myGroupSizes.clear();
  myIndexingTable = nullptr;
  myDataLoaded = false;
  myIsOpen = true;
  // Only update allows group and key writes, and only then do flush and close write the dataset
  // back.
  myIsModifiable = forUpdate;
  // The properties added by init are not changes, so the store starts clean.
  myPropertiesDirty = false;
  if (!forUpdate) CapiTam::printTimer(where, 2);
}

// Version, class, subclass and options are ignored; getVersion always answers 1.
void TamStoreQVD::open(hLCString const& name, int, hLCString const&, hLCString const&, StoreOpenOptions const*) {
  myOpen(name, false);
}

void TamStoreQVD::open(FullStoreName const& name, hLCString const& className, hLCString const& subClass,
                       StoreOpenOptions const* options) {
  open(name.getStoreName(), 0, className, subClass, options);
}

void TamStoreQVD::update(hLCString const& name, int, hLCString const&, hLCString const&, StoreOpenOptions const*) {
  myOpen(name, true);
}

void TamStoreQVD::update(FullStoreName const& name, hLCString const& className, hLCString const& subClass,
                         StoreOpenOptions const* options) {
  update(name.getStoreName(), 0, className, subClass, options);
}

void TamStoreQVD::create(hLCString const& name, hLCString const&, hLCString const&, KeyList const& keys,
                         StoreCreationOptions const*) {
  if (myIsOpen) Message::fatal("TamStoreQVD::create", 0, "%s", alreadyOpen);
  hHandle<NameDetails> details(new NameDetails(*myProject, name, true));
  PropertyI::clearProperties();
  myProject->setSession();
  std::unique_ptr<TamAdapterBase> adapter = myMakeAdapter(details);
  // create reads no dataset: the given keys become the key list and also the first attributes.
  adapter->getKeyList() = keys;
  std::list<Attribute>& attributes = adapter->getAttributeList();
  for (KeyList::const_iterator key = keys.beginKey(); key != keys.endKey(); ++key) attributes.push_back(Attribute(*key));
  myAdapter = std::move(adapter);
  myGroupSizes.clear();
  myIndexingTable = nullptr;
  myIsOpen = true;
  // A new dataset has nothing to load, so myLoadData never calls the adapter's load for it.
  myDataLoaded = true;
  myIsModifiable = true;
  myPropertiesDirty = false;
}

void TamStoreQVD::create(FullStoreName const& name, hLCString const& className, hLCString const& subClass,
                         KeyList const& keys, StoreCreationOptions const* options) {
  create(name.getStoreName(), className, subClass, keys, options);
}

// Const because the reads call it. It casts away const so that the adapter's load can add
// properties to this store, then puts the dirty flag back, so loading never counts as a property
// change.
void TamStoreQVD::myLoadData() const {
  if (myDataLoaded) return;
  // Loading fills the store from the dataset; it changes no property.
  bool const dirty = myPropertiesDirty;
  TamStoreQVD& self = const_cast<TamStoreQVD&>(*this);
  myAdapter->load(myAdapter->getKeyList(), myAdapter->getAttributeList(), self);
  self.myPropertiesDirty = dirty;
  myDataLoaded = true;
}

// Recreates the dataset under the NameDetails name with the current keys. Attributes and
// properties are written only when values were loaded, so a store never loaded and with unchanged
// properties is recreated without a writeAll.
void TamStoreQVD::myWriteData() {
  myProject->setSession();
  // A store whose properties changed is written whole, so its values are
  // read first; they reach no property.
  if (!myDataLoaded && myPropertiesDirty) {
    // The load goes into a scratch list, so the dataset's stored properties do not overwrite the
    // changed ones this store holds.
    PropertyI scratch;
    myAdapter->load(myAdapter->getKeyList(), myAdapter->getAttributeList(), scratch);
    myDataLoaded = true;
  }
  hString name;
  myAdapter->getNameDetails().getName(name);
  myAdapter->create(name, myAdapter->getKeyList());
  // writeAll is given this store as the property list, so the current properties are written.
  if (myDataLoaded) myAdapter->writeAll(myAdapter->getAttributeList(), *this);
}

void TamStoreQVD::flush() {
  // A read-only store flushes nothing.
  if (myIsOpen && myIsModifiable) myWriteData();
}

void TamStoreQVD::close() {
  if (!myIsOpen) return;
  if (myIsModifiable) {
    myWriteData();
    // Emptied after the write-back, so cached dataset entries from before it are not used
    // afterwards.
    myProject->emptyDatasetCache();
  }
  myIsOpen = false;
  myIsModifiable = false;
  // Destroying the adapter drops the keys, attributes and values held in memory.
  myAdapter.reset();
  myDataLoaded = false;
  myPropertiesDirty = false;
}

// --- description ------------------------------------------------------------------------------

void TamStoreQVD::myMustBeOpen(char const* where) const {
  if (!myIsOpen) Message::fatal(where, 0, "%s", notOpen);
}

// The count needs the values, so this call triggers a load; getName and getKeyList do not.
unsigned int TamStoreQVD::getNInstances() const {
  myMustBeOpen("TamStoreQVD::getNInstances");
  myLoadData();
  return myAdapter->getNInstances();
}

hLCString TamStoreQVD::getClass() const {
  myMustBeOpen("TamStoreQVD::getClass");
  return myAdapter->getClass();
}

hLCString TamStoreQVD::getSubClass() const {
  myMustBeOpen("TamStoreQVD::getSubClass");
  return myAdapter->getSubClass();
}

hLCString TamStoreQVD::getName() const {
  myMustBeOpen("TamStoreQVD::getName");
  return myAdapter->getAttributeSetName();
}

int TamStoreQVD::getVersion() const {
  myMustBeOpen("TamStoreQVD::getVersion");
  // Every open store reports version 1, whatever version was asked for.
  return 1;
}

KeyList TamStoreQVD::getKeyList() const {
  myMustBeOpen("TamStoreQVD::getKeyList");
  return myAdapter->getKeyList();
}

void TamStoreQVD::getKeyList(KeyList& keys) const {
  myMustBeOpen("TamStoreQVD::getKeyList");
  keys = myAdapter->getKeyList();
}

std::list<Attribute> TamStoreQVD::getAttributeList() const {
  myMustBeOpen("TamStoreQVD::getAttributeList");
  std::list<Attribute> const& attributes = myAdapter->getAttributeList();
  // Returns a new list, so adding to or removing from it does not change which attributes the
  // store holds.
  return std::list<Attribute>(attributes.begin(), attributes.end());
}

void TamStoreQVD::getAttributeList(std::list<Attribute>& list) const {
  myMustBeOpen("TamStoreQVD::getAttributeList");
  std::list<Attribute> const& attributes = myAdapter->getAttributeList();
  list.assign(attributes.begin(), attributes.end());
}

std::list<Attribute> TamStoreQVD::getAttributeList(hUCString const& className,
                                                   AttributeMatch::AttributeMatchType mode) const {
  myMustBeOpen("TamStoreQVD::getAttributeList(match)");
  hUCString wanted(className);
  // The class name is stripped before matching. Any mode other than CLASS_OR_BLANK is treated as
  // EXACT_CLASS.
  wanted.strip();
  return AttributeMatch::select(myAdapter->getAttributeList(), wanted,
                                mode == AttributeMatch::CLASS_OR_BLANK ? mode : AttributeMatch::EXACT_CLASS);
}

unsigned int TamStoreQVD::getNAttributes() const {
  myMustBeOpen("TamStoreQVD::getNAttributes");
  return static_cast<unsigned int>(myAdapter->getAttributeList().size());
}

std::list<hLCString> TamStoreQVD::getAttributeSetList() const {
  myMustBeOpen("TamStoreQVD::getAttributeSetList");
  return myAdapter->getAttributeSetList();
}

void TamStoreQVD::getAttributeSetList(std::list<hLCString>& names) const {
  myMustBeOpen("TamStoreQVD::getAttributeSetList");
  myAdapter->getAttributeSetList(names);
}

hLCString TamStoreQVD::getAttributeSetName() const {
  myMustBeOpen("TamStoreQVD::getAttributeSetName");
  return myAdapter->getAttributeSetName();
}

hLCString TamStoreQVD::getPrimaryAttributeSetName() const {
  myMustBeOpen("TamStoreQVD::getPrimaryAttributeSetName");
  return myAdapter->getPrimaryAttributeSetName();
}

void TamStoreQVD::openAttributeSet(hLCString const& name) {
  myMustBeOpen("TamStoreQVD::openAttributeSet");
  myAdapter->openAttributeSet(name);
}

void TamStoreQVD::updateAttributeSet(hLCString const& name) {
  myMustBeOpen("TamStoreQVD::updateAttributeSet");
  myAdapter->updateAttributeSet(name);
}

bool TamStoreQVD::hasAttribute(hUCString const& name) const {
  myMustBeOpen("TamStoreQVD::hasAttribute");
  // Checks names only and triggers no load.
  return Capi::has(myAdapter->getAttributeList(), name);
}

Attribute TamStoreQVD::getAttribute(hUCString const& name) const {
  myMustBeOpen("TamStoreQVD::getAttribute");
  std::list<Attribute> const& attributes = myAdapter->getAttributeList();
  std::list<Attribute>::const_iterator found = Capi::find(attributes, name);
  if (found == attributes.end())
    Message::fatal("TamStoreQVD::getAttribute", 0, "Store %s does not have Attribute %s.", getName().c_str(),
                   name.c_str());
  // No load is triggered here, so before any read the copy may carry no values.
  return Attribute(*found);
}

void TamStoreQVD::addAttribute(Attribute const& description) {
  myMustBeOpen("TamStoreQVD::addAttribute");
  std::list<Attribute>& attributes = myAdapter->getAttributeList();
  if (Capi::has(attributes, description.getName()))
    Message::fatal("TamStoreQVD::addAttribute", 0, "Attribute %s is already added to the Store %s.",
                   description.getName().c_str(), getName().c_str());
  // The new attribute keeps the instances of its description; a later write grows it to the
  // store's count.
  attributes.push_back(Attribute(description));
}

void TamStoreQVD::addInstances(unsigned int n) {
  myMustBeOpen("TamStoreQVD::addInstances");
  std::list<Attribute>& attributes = myAdapter->getAttributeList();
  // Grows every attribute to the adapter's present count plus n. No load is triggered first.
  AttributeHelper::reallocate(attributes.begin(), attributes.end(), myAdapter->getNInstances() + n);
  // New instances change every attribute's groups, so all cached group tables are dropped.
  myGroupSizes.clear();
}

void TamStoreQVD::setAttributeClass(hUCString const&, hUCString const&) {
  Message::fatal("TamStoreQVD::setAttributeClass", 0, "Should not do this on a TamStoreQVD.");
}

hHandle<Project> TamStoreQVD::getProject() const { return hHandle<Project>().assign(myProject); }

bool TamStoreQVD::prepareBuffer(AttributeSetBuffer&) const { return false; }

void TamStoreQVD::readBufferRange(AttributeSetBuffer&, unsigned int, unsigned int) const {
  Message::fatal("TamStoreQVD::readBufferRange", 0, "Not yet implemented.");
}

void TamStoreQVD::createAttributeSet(hLCString const&, KeyList const&) {
  Message::fatal("TamStoreQVD::createAttributeSet", 0, "Need code.");
}

// No store compares equal to this one, itself included, so != always answers true.
bool TamStoreQVD::operator==(Store const&) const { return false; }

bool TamStoreQVD::operator!=(Store const& other) const { return !(*this == other); }

Store& TamStoreQVD::operator=(PropertyI const&) { return *this; }

// --- checks -----------------------------------------------------------------------------------

Attribute& TamStoreQVD::myStoreAttribute(hUCString const& name, char const* where) const {
  myMustBeOpen(where);
  std::list<Attribute>& attributes = myAdapter->getAttributeList();
  std::list<Attribute>::iterator found = Capi::find(attributes, name);
  if (found == attributes.end())
    Message::fatal(where, 0, "Attribute %s is not in the Store '%s'.", name.c_str(), getName().c_str());
  return *found;
}

void TamStoreQVD::myMustHaveAttribute(char const* where, hUCString const& name) const {
  myMustBeOpen(where);
  if (!hasAttribute(name))
    Message::fatal(where, 0, "Attribute %s is not in the Store '%s'.", name.c_str(), getName().c_str());
}

void TamStoreQVD::myMustBeModifiable(char const* where) const {
  myMustBeOpen(where);
  if (!myIsModifiable)
    Message::fatal(where, 0, "The store '%s' has not been opened for modification!", getName().c_str());
}

// Answers the instance count shared by all key attributes, taken from the keys passed in. For
// example, keys of 4, 4 and 3 instances are fatal at the third; an empty first key is fatal at
// once.
unsigned int TamStoreQVD::myKeysCheck(KeyList const& keys) const {
  char const* const where = "TamStoreQVD::myKeysCheck()";
  if (keys.getNKeys() < 1) Message::fatal(where, 0, "KeyList must have at lease one key Attribute.");
  unsigned int count = 0;
  for (KeyList::const_iterator key = keys.beginKey(); key != keys.endKey(); ++key) {
    if (!hasAttribute(key->getName()))
      Message::fatal(where, 0, "Attribute %s of the KeyList is not a memeber of the AttributeSet %s.",
                     key->getName().c_str(), getName().c_str());
    if (key == keys.beginKey()) {
      count = key->getNInstances();
      if (count == 0)
        Message::fatal(where, 0, "Attribute %s of the KeyList does not have any values with it.",
                       key->getName().c_str());
    } else if (key->getNInstances() != count) {
      Message::fatal(where, 0, "Attribute %s of the KeyList does not have %u values.", key->getName().c_str(),
                     count);
    }
  }
  return count;
}

void TamStoreQVD::myCheckList(Attribute const& values, std::vector<unsigned int> const& instances) const {
  unsigned int const n = myAdapter->getNInstances();
  unsigned int const largest = findBiggestInstance(instances);
  // Only the upper bound is checked here; entries of 0 pass on to the read.
  if (largest > n)
    Message::fatal("TamStoreQVD::myCheckList", 0, "Instance numbers must be < %u, list for '%s' contained %u.",
                   n, values.getName().c_str(), largest);
}

void TamStoreQVD::myCheckAndReadList(Attribute& values, std::vector<unsigned int> const& instances) const {
  // An empty list yields an empty attribute; findBiggestInstance must not see an empty list.
  if (instances.empty()) {
    values.resize(0, nullptr, nullptr, nullptr);
    return;
  }
  myCheckList(values, instances);
  read(values, instances);
}

void TamStoreQVD::myCheckAndWriteList(Attribute const& values, std::vector<unsigned int> const& instances) {
  if (instances.empty()) return;
  myCheckList(values, instances);
  write(values, instances);
}

AttributeSetIndexingTable& TamStoreQVD::myGetASIT() const {
  // Each call makes a new indexing table over this store and keeps the latest one in
  // myIndexingTable.
  myIndexingTable = new AttributeSetIndexingTable(const_cast<TamStoreQVD&>(*this));
  return *myIndexingTable;
}

// Drops the cached group table of one attribute after its values change; the tables of the others
// stay valid.
void TamStoreQVD::myForgetGroups(hUCString const& name) { myGroupSizes.erase(name); }

// --- reads ------------------------------------------------------------------------------------

void TamStoreQVD::read(Attribute& values, unsigned int first, unsigned int last) const {
  char const* const where = "TamStoreQVD::read";
  myMustBeOpen(where);
  myLoadData();
  Attribute& stored = myStoreAttribute(values.getName(), where);
  unsigned int const n = myAdapter->getNInstances();
  // Instances count from 1. For example, first 0, or first 3 with last 2, or a last beyond n, is
  // fatal.
  if (first < 1 || last < first || last > n)
    Message::fatal(where, 0, "Reading instances %u-%u is outside the instances 1-%u of the store '%s'.",
                   first, last, n,
                   getName().c_str());
  // Data types are checked up front only for variable-length attributes; fixed-length copies are
  // left to copyRange.
  if (stored.isVariableLength()) checkTypes(stored, values, where);
  // Fixed length: new storage of the range's size; a variable length gets
  // the lengths from the copy itself.
  values.resize(last - first + 1, nullptr, nullptr, nullptr);
  // The stored range first..last goes to the values' instances 1..last - first + 1.
  AttributeHelper::copyRange(stored, first, last, values, 1);
}

void TamStoreQVD::read(Attribute& values, std::vector<unsigned int> const& instances) const {
  char const* const where = "TamStoreQVD::read";
  myMustBeOpen(where);
  myLoadData();
  Attribute& stored = myStoreAttribute(values.getName(), where);
  // Checked before the empty-list case, so a type mismatch is fatal even for an empty list.
  checkTypes(stored, values, where);
  unsigned int const m = static_cast<unsigned int>(instances.size());
  if (m == 0) {
    values.resize(0, nullptr, nullptr, nullptr);
    return;
  }
  unsigned int const n = stored.getNInstances();
  unsigned int const largest = findBiggestInstance(instances);
  if (largest > n)
    Message::fatal(where, 0, "Instance numbers must be < %u, list for '%s' contained %u.",
                   n, values.getName().c_str(), largest);
  if (stored.isVariableLength()) {
    // Each instance takes the length of its stored instance, in the order
    // of the non-zero entries; the instances for 0 entries come last, empty.
    int* lengths = new int[m];
    unsigned int d = 0;
    for (unsigned int s : instances) {
      if (s != 0) lengths[d++] = stored.getLength(s);
    }
    while (d < m) lengths[d++] = 0;
    values.resize(m, nullptr, lengths, nullptr);
  } else {
    values.resize(m, nullptr, nullptr, nullptr);
  }
  AttributeHelper_copyToSequential(stored, instances, values, where);
}

void TamStoreQVD::read(Attribute& values, Attribute const& groups, unsigned int first, unsigned int last) const {
  char const* const where = "TamStoreQVD::read(byGroups)";
  myMustBeOpen(where);
  // The lookup reads groups while values is resized, so the two must be distinct objects.
  if (&values == &groups)
    Message::fatal(where, 0,
                   "The address of the Attrbiute '%s' being read, cannot be the same as the groups Attribute.",
                   values.getName().c_str());
  myLoadData();
  std::vector<unsigned int> list;
  // The indexing table fills list with store instance numbers, which are then read like any
  // instance list.
  myGetASIT().locateByGroups(groups, first, last, list);
  myCheckAndReadList(values, list);
}

void TamStoreQVD::read(Attribute& values, KeyList const& keys) const {
  char const* const where = "TamStoreQVD::read(byKeys)";
  myMustBeOpen(where);
  myLoadData();
  unsigned int const count = myKeysCheck(keys);
  std::vector<unsigned int> list;
  // found is compared with the key count, so a key value that is missing or matches twice is
  // fatal.
  unsigned int const found = myGetASIT().locateByKeys(keys, list, true);
  if (found != count)
    Message::fatal(where, 0,
                   "Key list has duplicate or missing values in AttributeSet '%s'. Wanted %u value(s) but found "
                   "%u.",
                   getName().c_str(), count, found);
  myCheckAndReadList(values, list);
}

// --- writes -----------------------------------------------------------------------------------

void TamStoreQVD::write(Attribute const& values, unsigned int first, unsigned int last) {
  char const* const where = "TamStoreQVD::write";
  myMustBeOpen(where);
  myLoadData();
  unsigned int const n = myAdapter->getNInstances();
  if (first < 1 || last < first || last > n)
    Message::fatal(where, 0, "Writing instances %u-%u go beyond the number of instances %u in the store '%s'.",
                   first, last, n,
                   getName().c_str());
  Attribute& stored = myStoreAttribute(values.getName(), where);
  if (values.getNInstances() == 0) return;
  // The values' instances are what is copied: they too must end within the store.
  unsigned long long const end = static_cast<unsigned long long>(first) + values.getNInstances() - 1;
  if (end > n)
    Message::fatal(where, 0, "Writing instances %u-%s go beyond the number of instances %u in the store '%s'.",
                   first, std::to_string(end).c_str(), n,
                   getName().c_str());
  // An attribute added since the values were loaded grows to the store's
  // instances; every other instance keeps its value.
  if (stored.getNInstances() < n) AttributeHelper::reallocate(stored, n);
  myForgetGroups(stored.getName());
  // Exactly the values' own count is written, starting at first; last serves only the range check
  // above.
  AttributeHelper::copyRange(values, 1, values.getNInstances(), stored, first);
}

void TamStoreQVD::write(Attribute const& values, std::vector<unsigned int> const& instances) {
  char const* const where = "TamStoreQVD::write";
  myMustBeOpen(where);
  myLoadData();
  Attribute& stored = myStoreAttribute(values.getName(), where);
  if (instances.empty()) return;
  unsigned int const n = myAdapter->getNInstances();
  unsigned int const m = static_cast<unsigned int>(instances.size());
  unsigned int const smallest = *std::min_element(instances.begin(), instances.end());
  unsigned int const largest = findBiggestInstance(instances);
  // Entries must lie within 1..n; unlike the list read, 0 is refused here.
  if (smallest < 1 || largest > n)
    Message::fatal(where, 0, "Instance numbers must be from 1 to %u, list for '%s' contained %u.",
                   n, values.getName().c_str(),
                   smallest < 1 ? smallest : largest);
  // More values than entries is allowed: entry k takes value k+1, and the extra values are not
  // written.
  if (values.getNInstances() < m)
    Message::fatal(where, 0, "The list for '%s' has %u entries, the attribute holds %u instances only.",
                   values.getName().c_str(), m,
                   values.getNInstances());
  checkTypes(values, stored, where);
  // Grown before copying, so that every entry up to n has room.
  if (stored.getNInstances() < n) AttributeHelper::reallocate(stored, n);
  myForgetGroups(stored.getName());
  // A variable-length attribute is rebuilt with its new lengths; a fixed one is overwritten in
  // place.
  if (stored.isVariableLength()) {
    copyVariableToIList(values, stored, instances, where);
  } else {
    AttributeHelper_copy_SequentialToIList(values, stored, instances, where);
  }
}

void TamStoreQVD::write(Attribute const& values, Attribute const& groups, unsigned int first, unsigned int last) {
  char const* const where = "TamStoreQVD::write(byGroups)";
  // Group and key writes need a store opened by update or create; the range and list writes need
  // only an open store.
  myMustBeModifiable(where);
  if (&values == &groups)
    Message::fatal(where, 0,
                   "The address of the Attrbiute '%s' being read, cannot be the same as the groups Attribute.",
                   values.getName().c_str());
  myLoadData();
  std::vector<unsigned int> list;
  myGetASIT().locateByGroups(groups, first, last, list);
  // The number of matched instances must equal the values' count, since value k goes to listed
  // instance k.
  if (list.size() != values.getNInstances())
    Message::fatal("TamStoreQVD::doWriteGroups", 0,
                   "The number of instances (%s) with groups %s does not match the number of instances (%u) for "
                   "Attribute %s being written.",
                   std::to_string(list.size()).c_str(), groups.getName().c_str(),
                   values.getNInstances(), values.getName().c_str());
  // When nothing matched, with no values given, nothing is written.
  if (!list.empty()) write(values, list);
}

void TamStoreQVD::write(Attribute const& values, KeyList const& keys) {
  char const* const where = "TamStoreQVD::write(byKeys)";
  myMustBeModifiable(where);
  myLoadData();
  myKeysCheck(keys);
  std::vector<unsigned int> list;
  // found must equal both the values' count and the first key's count, so each key value matches
  // exactly one instance.
  unsigned int const found = myGetASIT().locateByKeys(keys, list, false);
  char const* const doWhere = "TamStoreQVD::doWriteKeys";
  if (found != values.getNInstances())
    Message::fatal(doWhere, 0,
                   "The number of instances (%u) with keys does not match the number of instances (%u) for "
                   "Attribute %s being written.",
                   found, values.getNInstances(),
                   values.getName().c_str());
  unsigned int const wanted = keys.beginKey()->getNInstances();
  if (wanted != found)
    Message::fatal(doWhere, 0,
                   "Key list has duplicate or missing values in AttributeSet %s. Wanted %u value(s) but found %u.",
                   getName().c_str(), wanted, found);
  myCheckAndWriteList(values, list);
}

// --- distinct values --------------------------------------------------------------------------

GroupSize const& TamStoreQVD::myBuildAndGetGroupSize(Attribute const& values, char const* origin) const {
  // Cached under the attribute's name until a write to that attribute, or a change in the instance
  // count, drops it.
  std::map<hUCString, GroupSize>::iterator held = myGroupSizes.find(values.getName());
  if (held != myGroupSizes.end()) return held->second;
  // Only attributes with one fixed value per instance can be grouped, because each instance is fed
  // to the table as a single 32-bit integer.
  if (values.isVariableLength() || values.getLength() != 1)
    Message::fatal(origin, 0, "Groups need one value per instance, which attribute %s does not hold.", values.getName().c_str());
  // Fed straight from the values in memory, in blocks, numbered 1..n in
  // store order; one 32-bit integer per instance.
  GroupSize table;
  unsigned int const n = getNInstances();
  for (unsigned int first = 1; first <= n; first += groupBlock) {
    // For example, n = 120 gives the blocks 1-50, 51-100 and 101-120.
    unsigned int const last = first + groupBlock - 1 >= n ? n : first + groupBlock - 1;
    table.addData(values.getInt32Pointer(first), last - first + 1);
  }
  // The table is stored under the name and the map's copy is answered, so the reference stays
  // valid until that entry is erased.
  return myGroupSizes[values.getName()] = table;
}

void TamStoreQVD::getUnique(Attribute& values, hUtlSort::SortOrder::SortOrderType order) const {
  char const* const where = "TamStoreQVD::getUnique";
  myMustHaveAttribute(where, values.getName());
  myLoadData();
  // The groups come from the stored attribute; the caller's attribute supplies only the name and
  // receives the result.
  GroupSize const& table = myBuildAndGetGroupSize(myStoreAttribute(values.getName(), where), where);
  unsigned int const n = table.getNGroups();
  values.resize(n, nullptr, nullptr, nullptr);
  int* groups = values.getInt32Pointer(1);
  table.getGroups(groups);
  // The groups come out in the table's own order; any order other than NONE or ASCENDING reverses
  // that order.
  if (order != hUtlSort::SortOrder::NONE && order != hUtlSort::SortOrder::ASCENDING) std::reverse(groups, groups + n);
}

void TamStoreQVD::getGroupsAndSizes(Attribute& values, std::vector<unsigned int>& sizes,
                                    hUtlSort::SortOrder::SortOrderType order) const {
  char const* const where = "TamStoreQVD::getGroupsAndSizes()";
  myMustHaveAttribute(where, values.getName());
  myLoadData();
  GroupSize const& table = myBuildAndGetGroupSize(myStoreAttribute(values.getName(), where), where);
  unsigned int const n = table.getNGroups();
  values.resize(n, nullptr, nullptr, nullptr);
  sizes.resize(n);
  int* groups = values.getInt32Pointer(1);
  table.getGroupsAndSizes(groups, sizes.data());
  if (order == hUtlSort::SortOrder::NONE) return;
  // The sizes move with their groups while sorting. For example, groups {7, 2, 5} with sizes {1,
  // 3, 2} become {2, 5, 7} with {3, 2, 1}, and for DESCENDING {7, 5, 2} with {1, 2, 3}.
  hUtl::heapSort<int>(static_cast<int>(n), groups, sizes.data());
  if (order == hUtlSort::SortOrder::DESCENDING) {
    std::reverse(groups, groups + n);
    std::reverse(sizes.begin(), sizes.end());
  }
}
