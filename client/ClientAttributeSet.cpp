/*
 * Implements an attribute set whose every operation is a numbered request sent through
 * ClientExchange to the project's data server, with the reply unpacked from the same Packer and
 * ended by ClientExchange::finish. Create, open and update send their request and then reset and
 * refill a cache of name, class, subclass, version, keys, attribute list and instance count, each
 * item guarded by a bit in myCacheFlags, so a getter asks the server only while its bit is clear.
 * Property edits stay in the local list and are sent only when a writeable set closes. Reads go
 * through myReadAttribute, which may let the reply land directly in the caller's buffer and then
 * checks the reply against the request. After a lost connection doCommsReinitialize replays the
 * open or update from the cached state.
 */
#include "client/ClientAttributeSet.h"

#include <cstdint>
#include <cstdio>
#include <iterator>

#include "client/ClientExchange.h"
#include "client/ClientProject.h"
#include "framework/StoreOpenOptions.h"
#include "model/AttributeHelper.h"
#include "model/Packer.h"
#include "model/Property.h"
#include "naming/FullStoreName.h"
#include "naming/StoreCreationOptions.h"
#include "utility/Message.h"
#include "utility/DataType.h"
#include "utility/LargePages.h"
#include "utility/UtlExcept.h"

namespace {

// Converts the client project handle into the base Project handle that AttributeSet and getProject
// take, by assigning into an empty one.
hHandle<Project> asProject(hHandle<ClientProject> const& project) {
  hHandle<Project> base;
  base.assign(project);
  return base;
}

// Packs the instance numbers as one sequence for the list forms of read and write.
void packUnsignedList(Packer& message, std::vector<unsigned int> const& values) {
  pack(message, values.begin(), values.end());
}

// Puts the values of a read's reply straight into the caller's attribute
// when they have the layout it describes: its buffer (kept when it already
// holds that many instances) receives them from the channel.
class IntoAttribute : public Packer::ArrayTarget {
 public:
  // Holds a reference, so the attribute must outlive the exchange; instances 0 means the count is
  // not known and turns the direct placement off.
  IntoAttribute(Attribute& values, unsigned int instances) : myValues(values), myInstances(instances) {}

  // Given the reply array's element type and total value count, returns the caller's buffer only
  // when all conditions hold: a known count, a fixed-length, non-string attribute with no data
  // handler, the same type, and a count of exactly instances times length. Otherwise nullptr
  // declines the placement. Example: 2 instances of a length-3 TRACE accept only count 6.
  void* place(int type, std::int64_t count) override {
    if (myInstances == 0 || myValues.hasDataHandler() || myValues.isVariableLength() || myValues.getLength() <= 0 ||
        myValues.getDataType() == hSTRING || type != int(myValues.getDataType()) ||
        count != std::int64_t(myInstances) * myValues.getLength())
      return nullptr;
    // Instances are numbered from 1, so after sizing to the asked count getPointer(1) is the start
    // of the buffer the channel fills.
    myValues.resize(myInstances, nullptr, nullptr, nullptr);
    void* into = myValues.getPointer(1);
    // The hint covers the whole incoming block: count values times the byte size of one value.
    LargePages::advise(into, static_cast<std::size_t>(count) *
                                 static_cast<std::size_t>(hUtl::dataTypeSize(myValues.getDataType())));
    return into;
  }

 private:
  Attribute& myValues;
  unsigned int myInstances;
};

// Why a read's reply does not answer the request for description (and
// instances, when not 0); empty when it does.
hString mismatch(Attribute const& description, unsigned int instances, Attribute const& reply) {
  // Checks instance count, then type, then length, and reports only the first difference; snprintf
  // cuts a long text to the 512-byte buffer, and the text stays empty when everything matches,
  // which the caller reads as success.
  char text[512];
  text[0] = '\0';
  hString const name = description.getName();
  // instances 0 skips the count check, as for reads whose count only the server knows.
  if (instances != 0 && reply.getNInstances() != instances) {
    std::snprintf(text, sizeof text, "The data server sent %u instances of attribute %s where %u were asked for.",
                  reply.getNInstances(), name.c_str(), instances);
  } else if (description.getDataType() != hNOTYPE && reply.getDataType() != description.getDataType()) {
    // A requested type of hNOTYPE accepts any reply type.
    std::snprintf(text, sizeof text, "The data server sent attribute %s as %s where %s was asked for.", name.c_str(),
                  hUtl::dataTypeName(reply.getDataType()).c_str(),
                  hUtl::dataTypeName(description.getDataType()).c_str());
  } else if (description.getLength() != Attribute::VECTOR_LENGTH && reply.getLength() != description.getLength()) {
    // A requested length of VECTOR_LENGTH accepts any reply length.
    std::snprintf(text, sizeof text,
                  "The data server sent attribute %s with %d values an instance where %d were asked for.",
                  name.c_str(), reply.getLength(), description.getLength());
  }
  return hString(text);
}

}  // namespace

// Registers as a child client object named AttributeSet under the project; starts closed and
// read-only, with version -1 and nothing cached.
ClientAttributeSet::ClientAttributeSet(hHandle<ClientProject> const& project)
    : AttributeSet(asProject(project)),
      COB(hString("AttributeSet"), static_cast<COB*>(project.get())),
      myProject(project),
      myIsOpen(false),
      myIsWriteable(false),
      myCacheFlags(0),
      myVersion(-1),
      myNInstances(0) {
  // Puts the cache in the same empty state that close and every opening leave it in.
  myResetCache();
}

ClientAttributeSet::~ClientAttributeSet() {
  // Only an open set sends a close. If the property send fails the set stays marked open; if the
  // final request fails it is already marked closed. Either way the exception is logged through
  // Message::error and does not leave the destructor.
  if (!myIsOpen) return;
  try {
    close();
  } catch (UtlExcept const& e) {
    Message::error("ClientAttributeSet::~ClientAttributeSet", 0, "Closing the attribute set failed: %s",
                   e.getReason().c_str());
  } catch (std::exception const& e) {
    Message::error("ClientAttributeSet::~ClientAttributeSet", 0, "Closing the attribute set failed: %s", e.what());
  } catch (...) {
    Message::error("ClientAttributeSet::~ClientAttributeSet", 0, "Closing the attribute set failed.");
  }
}

// --- exchanges ----------------------------------------------------------------

void ClientAttributeSet::myGetOK(Packer& message, char const* origin, int expected) const {
  // Sends the packed request and checks that the reply carries the expected code, passing the
  // project's type and host for the error text; on return the reply is ready to unpack from the
  // same message, and each caller ends with ClientExchange::finish.
  ClientExchange::exchange(*this, message, origin, expected, myProject->getProjectType(),
                           myProject->getProjectHost(), ClientExchange::Wording::AttributeSet);
}

void ClientAttributeSet::myReadAttribute(Packer& message, char const* origin, int code, Attribute& values,
                                         unsigned int instances, bool checked) const {
  // The copy keeps the caller's name, type and length for the checks and for restoring values
  // after a failure.
  Attribute const description(values);
  // Lets the reply's array go straight into values when its layout matches what values describes.
  IntoAttribute into(values, instances);
  try {
    ClientExchange::exchange(*this, message, origin, code, myProject->getProjectType(), myProject->getProjectHost(),
                             ClientExchange::Wording::AttributeSet, &into);
    message.unpack(values);
    ClientExchange::finish(message);
  } catch (...) {
    // Values half received are not the caller's.
    values = description;
    throw;
  }
  // Unchecked reads, as in getAttribute and getUnique, take whatever the server describes.
  if (!checked) return;
  hString const wrong = mismatch(description, instances, values);
  if (wrong.length() == 0) return;
  // The description is restored before the fatal message, so the caller never keeps a mismatched
  // reply.
  values = description;
  Message::fatal(origin, 0, "%s", wrong.c_str());
}

// Request 201 returns the server's instance count; myDoOpen is its only caller, and afterwards
// getNInstances answers from myNInstances.
unsigned int ClientAttributeSet::myGetNInstances() const {
  Packer message(50);
  message.pack(201);
  myGetOK(message, "ClientAttributeSet::myGetNInstances", 201);
  unsigned int count = 0;
  message.unpack(count);
  ClientExchange::finish(message);
  return count;
}

// Request 228 fills the local property list from the reply; myDoOpen calls it before resetting the
// cache, which does not touch properties.
void ClientAttributeSet::myGetProperties() {
  Packer message(1008);
  message.pack(228);
  myGetOK(message, "ClientAttributeSet::myGetProperties", 228);
  unpackProperties(message);
  ClientExchange::finish(message);
}

// Request 229 sends the whole local property list; close calls it only for a writeable set.
void ClientAttributeSet::mySendProperties() const {
  Packer message(1008);
  message.pack(229);
  packProperties(message);
  myGetOK(message, "ClientAttributeSet::mySendProperties", 229);
  ClientExchange::finish(message);
}

// Clears every cached item and its flag and forgets the open options, so the next getter asks the
// server; the version goes back to -1 as in the constructor.
void ClientAttributeSet::myResetCache() {
  myNInstances = 0;
  myCacheFlags = 0;
  myVersion = -1;
  myName = hLCString();
  myClass = hLCString();
  mySubClass = hLCString();
  myAttributes.clear();
  myKeys.clear();
  myOpenOptions.reset();
}

// --- properties -----------------------------------------------------------------

void ClientAttributeSet::myCheckWriteable(char const* operation) const {
  // Builds the origin from the operation text, e.g.
  // "ClientAttributeSet::addProperty():AttributeSet lines is not open for writing."; getName may
  // cost request 204 when the name is not cached.
  if (myIsWriteable) return;
  hString const origin = hString("ClientAttributeSet::") + hString(operation);
  Message::fatal(origin.c_str(), 0, "AttributeSet %s is not open for writing.", getName().c_str());
}

void ClientAttributeSet::myAddProperty(Property const& property) {
  // Removing the same name first makes adding replace rather than duplicate: UNITS ms then UNITS s
  // leaves one UNITS with s. The removal goes through the overridden removeProperty, whose
  // writeable check already holds here.
  if (hasProperty(property)) removeProperty(property.getName());
  PropertyI::addProperty(property);
}

void ClientAttributeSet::addProperty(Property const& property) {
  myCheckWriteable("addProperty()");
  myAddProperty(property);
}

void ClientAttributeSet::addProperties(PropertyI const& other) {
  // The operation text given is addProperty(pi), so the fatal message names that form.
  myCheckWriteable("addProperty(pi)");
  PropertyI::addProperties(other);
}

void ClientAttributeSet::removeProperty(hUCString const& name) {
  myCheckWriteable("removeProperty(name)");
  PropertyI::removeProperty(name);
}

void ClientAttributeSet::removeProperty(PropertyI::iterator position) {
  myCheckWriteable("removeProperty(iterator)");
  PropertyI::removeProperty(position);
}

void ClientAttributeSet::clearProperties() {
  myCheckWriteable("clearProperties()");
  PropertyI::clearProperties();
}

void ClientAttributeSet::setPropertyList(PropertyI const&) { Message::fatal("setproplist", 0, "Needcode"); }

ClientAttributeSet& ClientAttributeSet::operator=(PropertyI const&) { Message::fatal("op=", 0, "Needcode"); }

// --- opening and closing ----------------------------------------------------------

bool ClientAttributeSet::isOpen() const { return myIsOpen; }

// Request 202 carries name, class, subclass, keys and a flag telling whether creation options
// follow. On success the set is open and writeable, and no properties are fetched.
void ClientAttributeSet::create(hLCString const& name, hLCString const& className, hLCString const& subClass,
                                KeyList const& keys, StoreCreationOptions const* options) {
  Packer message(100);
  message.pack(202);
  message.pack(name);
  message.pack(className);
  message.pack(subClass);
  message.pack(keys);
  message.packBool(options != nullptr);
  if (options != nullptr) message.pack(*options);
  myGetOK(message, "ClientAttributeSet::create", 202);
  ClientExchange::finish(message);
  myIsOpen = true;
  myIsWriteable = true;
  // Reset runs after the server accepted and before the arguments are stored, so a failed create
  // keeps the old state and the new items are not wiped.
  myResetCache();
  myName = name;
  myClass = className;
  mySubClass = subClass;
  myKeys = keys;
  // The arguments are cached as given, so their getters send no request.
  myCacheFlags |= NAME | CLASS | SUBCLASS | KEYS;
  // The version is the one item not known from the arguments; this sends request 205.
  getVersion();
}

void ClientAttributeSet::create(FullStoreName const& name, hLCString const& className, hLCString const& subClass,
                                KeyList const& keys, StoreCreationOptions const* options) {
  // Only the store name is used; the full name's version is not sent.
  create(name.getStoreName(), className, subClass, keys, options);
}

// Shared by open (212) and update (213). The fetch order after acceptance is properties 228, count
// 201, version 205, class 206, subclass 207. Class and subclass are read back from the server,
// while the name is cached from the argument.
void ClientAttributeSet::myDoOpen(hLCString const& name, int version, hLCString const& className,
                                  hLCString const& subClass, int code, StoreOpenOptions const* options) {
  static char const* const origin = "ClientAttributeSet::myDoOpen";
  Packer message(100);
  message.pack(code);
  message.pack(name);
  message.pack(version);
  message.pack(className);
  message.pack(subClass);
  message.packBool(options != nullptr);
  if (options != nullptr) message.pack(*options);
  // A failure throws here, before myIsOpen is set, so a set that fails to open stays closed.
  myGetOK(message, origin, code);
  ClientExchange::finish(message);
  myGetProperties();
  myIsOpen = true;
  // The old cache and options are dropped only once the server has accepted the new opening.
  myResetCache();
  myName = name;
  myCacheFlags |= NAME;
  // A copy of the options is kept for doCommsReinitialize; without options none is kept, since the
  // reset cleared them.
  if (options != nullptr) myOpenOptions.reset(new StoreOpenOptions(*options));
  myNInstances = myGetNInstances();
  getVersion();
  getClass();
  getSubClass();
}

void ClientAttributeSet::open(hLCString const& name, int version, hLCString const& className,
                              hLCString const& subClass, StoreOpenOptions const* options) {
  myDoOpen(name, version, className, subClass, 212, options);
  // The writeable flag changes only after a successful opening; a failed one leaves it as it was.
  myIsWriteable = false;
}

void ClientAttributeSet::open(FullStoreName const& name, hLCString const& className, hLCString const& subClass,
                              StoreOpenOptions const* options) {
  // Unlike create, this form passes the full name's version.
  open(name.getStoreName(), name.getVersion(), className, subClass, options);
}

void ClientAttributeSet::update(hLCString const& name, int version, hLCString const& className,
                                hLCString const& subClass, StoreOpenOptions const* options) {
  myDoOpen(name, version, className, subClass, 213, options);
  myIsWriteable = true;
}

void ClientAttributeSet::update(FullStoreName const& name, hLCString const& className, hLCString const& subClass,
                                StoreOpenOptions const* options) {
  update(name.getStoreName(), name.getVersion(), className, subClass, options);
}

void ClientAttributeSet::close() {
  // There is no open check: closing a closed set sends 209 again, and a read-only set sends no
  // 229. The cache is cleared before the request, so its outcome does not affect the local state.
  if (myIsWriteable) mySendProperties();
  myIsOpen = false;
  myIsWriteable = false;
  myResetCache();
  Packer message(20);
  message.pack(209);
  myGetOK(message, "ClientAttributeSet::close", 209);
  ClientExchange::finish(message);
}

// --- cached descriptions ------------------------------------------------------------

unsigned int ClientAttributeSet::getNInstances() const { return myNInstances; }

hLCString const& ClientAttributeSet::myCachedText(std::uint32_t flag, hLCString& value, int code,
                                                  char const* origin) const {
  // Shared by getName, getClass and getSubClass, with value being the cache member of flag. The
  // member and flag are written only after the whole reply is unpacked and finished, so a failure
  // leaves the flag clear and the next call asks again. The returned reference is to the member.
  if ((myCacheFlags & flag) == 0) {
    Packer message(50);
    message.pack(code);
    myGetOK(message, origin, code);
    hLCString text;
    message.unpack(text);
    ClientExchange::finish(message);
    value = text;
    myCacheFlags |= flag;
  }
  return value;
}

hLCString ClientAttributeSet::getName() const {
  return myCachedText(NAME, myName, 204, "ClientAttributeSet::getName");
}

int ClientAttributeSet::getVersion() const {
  // Same pattern as myCachedText for an int; myVersion is -1 until the first reply.
  if ((myCacheFlags & VERSION) == 0) {
    Packer message(20);
    message.pack(205);
    myGetOK(message, "ClientAttributeSet::getVersion", 205);
    int version = 0;
    message.unpack(version);
    ClientExchange::finish(message);
    myVersion = version;
    myCacheFlags |= VERSION;
  }
  return myVersion;
}

hLCString ClientAttributeSet::getClass() const {
  return myCachedText(CLASS, myClass, 206, "ClientAttributeSet::getClass");
}

hLCString ClientAttributeSet::getSubClass() const {
  return myCachedText(SUBCLASS, mySubClass, 207, "ClientAttributeSet::getSubClass");
}

KeyList ClientAttributeSet::getKeyList() const {
  // Request 208; the KeyList is built from the reply, cached, and returned as a copy.
  if ((myCacheFlags & KEYS) == 0) {
    Packer message(20);
    message.pack(208);
    myGetOK(message, "ClientAttributeSet::getKeyList", 208);
    KeyList keys(message);
    ClientExchange::finish(message);
    myKeys = keys;
    myCacheFlags |= KEYS;
  }
  return myKeys;
}

void ClientAttributeSet::getKeyList(KeyList& keys) const {
  // Copies the cache when it is set; otherwise goes through getKeyList, which fills it.
  if ((myCacheFlags & KEYS) != 0)
    keys = myKeys;
  else
    keys = getKeyList();
}

std::list<Attribute> ClientAttributeSet::getAttributeList() const {
  // The cached list is cleared before unpacking into it, but the flag is set only after finish. A
  // failed reply therefore leaves the flag clear, and the next call clears the list again.
  if ((myCacheFlags & ATTRIBUTES) == 0) {
    Packer message(20);
    message.pack(210);
    myGetOK(message, "ClientAttributeSet::getAttributeList(all)", 210);
    myAttributes.clear();
    Attribute scratch;
    unpack(message, std::back_inserter(myAttributes), scratch);
    ClientExchange::finish(message);
    myCacheFlags |= ATTRIBUTES;
  }
  return myAttributes;
}

void ClientAttributeSet::getAttributeList(std::list<Attribute>& list) const {
  if ((myCacheFlags & ATTRIBUTES) != 0)
    list = myAttributes;
  else
    list = getAttributeList();
}

unsigned int ClientAttributeSet::getNAttributes() const {
  // Counting needs the list, so a cold cache costs request 210.
  if ((myCacheFlags & ATTRIBUTES) == 0) getAttributeList();
  return static_cast<unsigned int>(myAttributes.size());
}

std::list<Attribute> ClientAttributeSet::getAttributeList(hUCString const& className,
                                                          AttributeMatch::AttributeMatchType mode) const {
  // Request 220 sends the class name and the match mode as an int; the result is never cached, so
  // every call asks.
  Packer message(100);
  message.pack(220);
  message.pack(className);
  message.pack(static_cast<int>(mode));
  myGetOK(message, "ClientAttributeSet::getAttributeList(class)", 220);
  std::list<Attribute> list;
  Attribute scratch;
  unpack(message, std::back_inserter(list), scratch);
  ClientExchange::finish(message);
  return list;
}

Attribute ClientAttributeSet::getAttribute(hUCString const& name) const {
  // A cached list answers hits. On a miss the list and its flag are dropped, so the next list
  // query asks 210 afresh, and then request 221 asks the server. Example: NOPE after a cached list
  // costs 221, and the next getNAttributes costs 210.
  if ((myCacheFlags & ATTRIBUTES) != 0) {
    auto found = Capi::find(myAttributes, name);
    if (found != myAttributes.end()) return *found;
    myAttributes.clear();
    myCacheFlags &= ~std::uint32_t(ATTRIBUTES);
  }
  Packer message(50);
  message.pack(221);
  message.pack(name);
  Attribute attribute;
  // Unchecked and with instances 0: the server's description is taken as it is, and the direct
  // placement is off.
  myReadAttribute(message, "ClientAttributeSet::getAttribute", 221, attribute, 0, false);
  return attribute;
}

bool ClientAttributeSet::hasAttribute(hUCString const& name) const {
  // A cached list answers without a request, including false for absent names; otherwise request
  // 222 returns a bool, and nothing is cached.
  if ((myCacheFlags & ATTRIBUTES) != 0) return Capi::has(myAttributes, name);
  Packer message(50);
  message.pack(222);
  message.pack(name);
  myGetOK(message, "ClientAttributeSet::hasAttribute", 222);
  bool has = false;
  message.unpackBool(has);
  ClientExchange::finish(message);
  return has;
}

// --- changes ------------------------------------------------------------------------

void ClientAttributeSet::addInstances(unsigned int n) {
  Packer message(30);
  message.pack(214);
  message.pack(n);
  myGetOK(message, "ClientAttributeSet::addInstances", 214);
  ClientExchange::finish(message);
  // The cached count grows only after the server accepted; doCommsReinitialize relies on it
  // holding instances not yet saved.
  myNInstances += n;
}

void ClientAttributeSet::addAttribute(Attribute const& description) {
  Packer message(200);
  message.pack(211);
  message.pack(description);
  myGetOK(message, "ClientAttributeSet::addAttribute", 211);
  ClientExchange::finish(message);
  // The new description is appended only to a list already cached; an uncached list will be
  // fetched whole later, with the new attribute in it.
  if ((myCacheFlags & ATTRIBUTES) != 0) myAttributes.push_back(description);
}

void ClientAttributeSet::setAttributeClass(hUCString const& name, hUCString const& className) {
  Packer message(50);
  message.pack(223);
  message.pack(name);
  message.pack(className);
  myGetOK(message, "ClientAttributeSet::SetAttributeClass", 223);
  ClientExchange::finish(message);
  // The server changed an attribute's class, so the cached list and its flag are dropped, and the
  // next list query sends 210.
  myAttributes.clear();
  myCacheFlags &= ~std::uint32_t(ATTRIBUTES);
}

void ClientAttributeSet::write(Attribute const& values, unsigned int first, unsigned int last) {
  // The four writes differ only in code and argument order: 215 packs range then values, 216 the
  // instance list then values, 217 values, groups and range, and 218 values then keys. None of
  // them touches the cache.
  Packer message(1008);
  message.pack(215);
  message.pack(first);
  message.pack(last);
  message.pack(values);
  myGetOK(message, "ClientAttributeSet::write(range)", 215);
  ClientExchange::finish(message);
}

void ClientAttributeSet::write(Attribute const& values, std::vector<unsigned int> const& instances) {
  Packer message(1008);
  message.pack(216);
  packUnsignedList(message, instances);
  message.pack(values);
  myGetOK(message, "ClientAttributeSet::write(list)", 216);
  ClientExchange::finish(message);
}

void ClientAttributeSet::write(Attribute const& values, Attribute const& groups, unsigned int first,
                               unsigned int last) {
  Packer message(1008);
  message.pack(217);
  message.pack(values);
  message.pack(groups);
  message.pack(first);
  message.pack(last);
  myGetOK(message, "ClientAttributeSet::write(groups)", 217);
  ClientExchange::finish(message);
}

// The key values select the instances, one instance of values for each key row.
void ClientAttributeSet::write(Attribute const& values, KeyList const& keys) {
  Packer message(1008);
  message.pack(218);
  message.pack(values);
  message.pack(keys);
  myGetOK(message, "ClientAttributeSet::write(keys)", 218);
  ClientExchange::finish(message);
}

// --- reads ----------------------------------------------------------------------------

void ClientAttributeSet::getUnique(Attribute& values, hUtlSort::SortOrder::SortOrderType order) const {
  // Request 219 sends only the name and the sort order as an int; the unchecked reply replaces
  // values with as many instances as the server returns.
  Packer message(200);
  message.pack(219);
  message.pack(values.getName());
  message.pack(static_cast<int>(order));
  myReadAttribute(message, "ClientAttributeSet::getUnique", 219, values, 0, false);
}

void ClientAttributeSet::read(Attribute& values, unsigned int first, unsigned int last) const {
  Packer message(30);
  message.pack(224);
  message.pack(values.getName());
  message.pack(first);
  message.pack(last);
  // The last instance 0 reads to the end, whose number the server knows.
  unsigned int const instances = last != 0 && first <= last ? last - first + 1 : 0;
  myReadAttribute(message, "ClientAttributeSet::read(range)", 224, values, instances, true);
}

void ClientAttributeSet::read(Attribute& values, std::vector<unsigned int> const& instances) const {
  Packer message(200);
  message.pack(225);
  message.pack(values.getName());
  packUnsignedList(message, instances);
  // The expected count is the list's length, duplicates included, and a reply of any other count
  // is fatal.
  myReadAttribute(message, "ClientAttributeSet::read(list)", 225, values, static_cast<unsigned int>(instances.size()),
                  true);
}

void ClientAttributeSet::read(Attribute& values, Attribute const& groups, unsigned int first,
                              unsigned int last) const {
  Packer message(200);
  message.pack(226);
  message.pack(values.getName());
  message.pack(groups);
  message.pack(first);
  message.pack(last);
  // Group reads pass 0 since the count is the server's; type and length are still checked.
  myReadAttribute(message, "ClientAttributeSet::read(group)", 226, values, 0, true);
}

void ClientAttributeSet::read(Attribute& values, KeyList const& keys) const {
  Packer message(200);
  message.pack(227);
  message.pack(values.getName());
  message.pack(keys);
  // Key reads also pass 0, because the number of matches is the server's to know.
  myReadAttribute(message, "ClientAttributeSet::read(keys)", 227, values, 0, true);
}

void ClientAttributeSet::getGroupsAndSizes(Attribute& groups, std::vector<unsigned int>& sizes,
                                           hUtlSort::SortOrder::SortOrderType order) const {
  // Cleared first, so earlier contents never survive, e.g. {99} becomes {3, 3}. The reply fills
  // groups with the group values and sizes with one count per group. This path skips the checks of
  // myReadAttribute.
  sizes.clear();
  Packer message(100);
  message.pack(230);
  message.pack(groups.getName());
  message.pack(static_cast<int>(order));
  myGetOK(message, "ClientAttributeSet::getGroupsAndSizes", 230);
  message.unpack(groups);
  unsigned int scratch = 0;
  unpack(message, std::back_inserter(sizes), scratch);
  ClientExchange::finish(message);
}

// Builds a new base handle from myProject on each call.
hHandle<Project> ClientAttributeSet::getProject() const { return asProject(myProject); }

// --- comparison and replay ----------------------------------------------------------

bool ClientAttributeSet::operator==(AttributeSet const& other) const {
  // Two closed sets are equal, and an open set never equals a closed one.
  if (!isOpen()) return !other.isOpen();
  if (!other.isOpen()) return false;
  // Counts, which come from caches or cost request 210 for the attribute lists, are compared
  // before the lists themselves.
  if (getNInstances() != other.getNInstances() || getNAttributes() != other.getNAttributes() ||
      getNProperties() != other.getNProperties())
    return false;
  std::list<Attribute> const mine = getAttributeList();
  std::list<Attribute> const theirs = other.getAttributeList();
  auto there = theirs.begin();
  // Attributes compare pairwise in list order, so the same attributes in another order are
  // unequal.
  for (auto here = mine.begin(); here != mine.end(); ++here, ++there)
    if (there == theirs.end() || *here != *there) return false;
  // Equal counts: every property of this set has an equal one in the other.
  for (auto property = beginProperty(); property != endProperty(); ++property) {
    auto match = other.findProperty(property->getName());
    // Properties are looked up by name, so their order does not matter.
    if (match == other.endProperty() || !(*match == *property)) return false;
  }
  return true;
}

bool ClientAttributeSet::operator!=(AttributeSet const& other) const { return !(*this == other); }

void ClientAttributeSet::doCommsReinitialize() {
  // A closed set replays nothing. The state is copied out first because open and update reset the
  // cache, including myOpenOptions, which is why the options are cloned into a local pointer.
  if (!myIsOpen) return;
  hLCString const name = myName;
  int const version = myVersion;
  hLCString const className = myClass;
  hLCString const subClass = mySubClass;
  std::unique_ptr<StoreOpenOptions> options;
  if (myOpenOptions) options.reset(new StoreOpenOptions(*myOpenOptions));
  // The count before the loss includes instances added but not saved.
  unsigned int const count = myNInstances;
  if (myIsWriteable) {
    update(name, version, className, subClass, options.get());
    // Example: 6 saved plus 2 added gives a count of 8; the reopened server reports 6, so request
    // 214 adds the missing 2.
    if (myNInstances < count) addInstances(count - myNInstances);
  } else {
    // A read-only set just reopens with 212, and its count becomes whatever the server now
    // reports.
    open(name, version, className, subClass, options.get());
  }
}
