/*
 * A read-only view of a store. Vector attributes with a positive sample rate and a last time
 * beyond their first time are presented as starting at time 0, lengthened to reach their last
 * time. The adjusted key and attribute lists are built lazily on the first query after the store
 * is open, and each such attribute's stored description is recorded by name ID in
 * myMutedAttributes. A read of a recorded attribute fetches data under the stored description,
 * then copies each instance right-aligned into the longer one, zero-filling the leading samples.
 * Every create, update, write and addAttribute is refused.
 */
#include "decorators/RestoreMuteDecorator.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "utility/DataType.h"
#include "utility/Message.h"

namespace {

// The text of the operations this decorator refuses.
char const* const refused = "Not Supported.";

}  // namespace

// Keeps the handle for ownership and a raw pointer for calls.
RestoreMuteDecorator::RestoreMuteDecorator(hHandle<Store> const& store)
    : StoreDecoratorImp(store), myStoreHandle(store), myStore(myStoreHandle.get()) {}

RestoreMuteDecorator::~RestoreMuteDecorator() {}

// Each mutating entry point is refused with its own origin and the shared text.
void RestoreMuteDecorator::create(hLCString const&, hLCString const&, hLCString const&, KeyList const&,
                                  StoreCreationOptions const*) {
  refuse("RestoreMuteDecorator::create(storename)", refused);
}

void RestoreMuteDecorator::create(FullStoreName const&, hLCString const&, hLCString const&, KeyList const&,
                                  StoreCreationOptions const*) {
  refuse("RestoreMuteDecorator::create(fsn)", refused);
}

void RestoreMuteDecorator::update(hLCString const&, int, hLCString const&, hLCString const&,
                                  StoreOpenOptions const*) {
  refuse("RestoreMuteDecorator::update(storename)", refused);
}

void RestoreMuteDecorator::update(FullStoreName const&, hLCString const&, hLCString const&, StoreOpenOptions const*) {
  refuse("RestoreMuteDecorator::update(fsn)", refused);
}

void RestoreMuteDecorator::write(Attribute const&, unsigned int, unsigned int) {
  refuse("RestoreMuteDecorator::write(range)", refused);
}

void RestoreMuteDecorator::write(Attribute const&, std::vector<unsigned int> const&) {
  refuse("RestoreMuteDecorator::write(list)", refused);
}

void RestoreMuteDecorator::write(Attribute const&, Attribute const&, unsigned int, unsigned int) {
  refuse("RestoreMuteDecorator::write(groups)", refused);
}

void RestoreMuteDecorator::write(Attribute const&, KeyList const&) {
  refuse("RestoreMuteDecorator::write(keys)", refused);
}

void RestoreMuteDecorator::addAttribute(Attribute const&) { refuse("RestoreMuteDecorator::addAttribute", refused); }

// Properties pass to the base decorator unchanged.
Store& RestoreMuteDecorator::operator=(PropertyI const& properties) {
  return StoreDecoratorImp::operator=(properties);
}

// The cache holds keys already adjusted to time 0.
KeyList RestoreMuteDecorator::getKeyList() const {
  myRefreshKeyList();
  return myKeyList;
}

void RestoreMuteDecorator::getKeyList(KeyList& keys) const {
  myRefreshKeyList();
  keys = myKeyList;
}

// A copy of the cached, adjusted list.
std::list<Attribute> RestoreMuteDecorator::getAttributeList() const {
  myRefreshAttributeList();
  return std::list<Attribute>(myAttributeList.begin(), myAttributeList.end());
}

void RestoreMuteDecorator::getAttributeList(std::list<Attribute>& list) const {
  myRefreshAttributeList();
  list = myAttributeList;
}

// The filtered list comes fresh from the store on each call. Refreshing first fills
// myMutedAttributes, so only recorded attributes are adjusted.
std::list<Attribute> RestoreMuteDecorator::getAttributeList(hUCString const& className,
                                                            AttributeMatch::AttributeMatchType mode) const {
  myRefreshAttributeList();
  std::list<Attribute> list = myStore->getAttributeList(className, mode);
  for (Attribute& attribute : list) {
    if (myMutedAttributes.count(attribute.getNameID()) != 0) myAdjustAttribute(attribute);
  }
  return list;
}

Attribute RestoreMuteDecorator::getAttribute(hUCString const& name) const {
  myRefreshAttributeList();
  Attribute attribute = myStore->getAttribute(name);
  if (myMutedAttributes.count(attribute.getNameID()) != 0) myAdjustAttribute(attribute);
  return attribute;
}

// An unrecorded attribute is read directly. A recorded one is read into a copy of its stored
// description, because the store holds only the shorter length; it is then widened into values.
void RestoreMuteDecorator::doReadRange(Attribute& values, unsigned int first, unsigned int last) const {
  myRefreshAttributeList();
  Attribute const* stored = myMutedDescription(values);
  if (stored == nullptr) {
    myStore->read(values, first, last);
    return;
  }
  Attribute source(*stored);
  myStore->read(source, first, last);
  myTransferData(values, source);
}

void RestoreMuteDecorator::doReadList(Attribute& values, std::vector<unsigned int> const& instances) const {
  myRefreshAttributeList();
  Attribute const* stored = myMutedDescription(values);
  if (stored == nullptr) {
    myStore->read(values, instances);
    return;
  }
  Attribute source(*stored);
  myStore->read(source, instances);
  myTransferData(values, source);
}

// Null for an attribute not recorded. Pointers into a std::map stay valid when later entries are
// inserted.
Attribute const* RestoreMuteDecorator::myMutedDescription(Attribute const& attribute) const {
  std::map<hUCStringTable::ID, Attribute>::const_iterator found = myMutedAttributes.find(attribute.getNameID());
  return found == myMutedAttributes.end() ? nullptr : &found->second;
}

// For example, a vector with rate 4, first time 200 and last time 1000 counts as muted. One with
// first time equal to last time does not.
bool RestoreMuteDecorator::myIsMuted(Attribute const& attribute) const {
  return attribute.isVector() && attribute.getSampleRate() > 0 && attribute.getLastTime() > attribute.getFirstTime();
}

// With last time 1000 and rate 4 there are 250 intervals, so the length becomes 251 samples at 0,
// 4, …, 1000.
void RestoreMuteDecorator::myAdjustAttribute(Attribute& attribute) const {
  double const samples = attribute.getLastTime() / attribute.getSampleRate();
  // Times are sums of sample intervals: a quotient a rounding error below a
  // whole number counts as that number, so that no sample is lost.
  double const whole = std::round(samples);
  double const intervals =
      std::fabs(samples - whole) <= 1e-9 * std::fmax(1.0, std::fabs(whole)) ? whole : std::trunc(samples);
  // Written as a negated comparison, so a quotient that is not a number also fails.
  if (!(intervals < static_cast<double>(INT_MAX) && intervals > static_cast<double>(INT_MIN))) {
    Message::fatal("RestoreMuteDecorator::myAdjustAttribute", 0,
                   "Attribute %s cannot be described from time 0: its last time %g is %g samples away.",
                   attribute.getName().c_str(), attribute.getLastTime(), samples);
  }
  // One sample more than intervals, since both time 0 and the last time hold a sample.
  attribute.setLength(static_cast<int>(intervals) + 1);
  attribute.setFirstTime(0.0);
}

// The stored description is recorded before adjusting. emplace keeps the first entry, so a key and
// an attribute sharing a name ID are recorded once.
void RestoreMuteDecorator::myRestore(Attribute& attribute) const {
  if (!myIsMuted(attribute)) return;
  myMutedAttributes.emplace(attribute.getNameID(), attribute);
  myAdjustAttribute(attribute);
}

// A closed store leaves the cache empty, so a later call after opening fills it. An open store
// with no keys is asked again on every call.
void RestoreMuteDecorator::myRefreshKeyList() const {
  if (myKeyList.getNKeys() != 0 || !myStore->isOpen()) return;
  myStore->getKeyList(myKeyList);
  for (Attribute& key : myKeyList) myRestore(key);
}

// Same rule as the key list: refreshed only while empty and the store is open.
void RestoreMuteDecorator::myRefreshAttributeList() const {
  if (!myAttributeList.empty() || !myStore->isOpen()) return;
  myStore->getAttributeList(myAttributeList);
  for (Attribute& attribute : myAttributeList) myRestore(attribute);
}

// Stored samples end at the last time, so they belong at the end of each widened instance. For
// example, with 3 stored Float32 samples (12 bytes) described as 5 (20 bytes), 8 zero bytes come
// first, then the 12 stored bytes.
void RestoreMuteDecorator::myTransferData(Attribute& destination, Attribute const& source) const {
  char const* origin = "RestoreMuteDecorator::myTransferData";
  if (source.isVariableLength() || destination.isVariableLength()) {
    Message::fatal(origin, 0, "The source or dest is a variable length Attribute, this is not supported!");
  }
  if (source.getDataType() == hSTRING || destination.getDataType() == hSTRING) {
    Message::fatal(origin, 0, "Attribute %s holds texts: only numbers can be restored to time 0.",
                   source.getName().c_str());
  }
  if (source.getDataType() != destination.getDataType()) {
    Message::fatal(origin, 0, "Attribute %s is described as %s, but the store holds %s.", destination.getName().c_str(),
                   hUtl::dataTypeName(destination.getDataType()).c_str(),
                   hUtl::dataTypeName(source.getDataType()).c_str());
  }
  // Byte counts of one instance. The destination must be at least as wide as the source, or pad
  // would be negative.
  long long const s = source.getNBytes();
  long long const d = destination.getNBytes();
  if (d < s) {
    Message::fatal(origin, 0,
                   "Attribute %s is described with %d bytes an instance, fewer than the %d bytes the store holds.",
                   destination.getName().c_str(), static_cast<int>(d), static_cast<int>(s));
  }
  unsigned int const n = source.getNInstances();
  // The destination takes the source's instance count. The early return for zero avoids asking for
  // pointer 1 of an empty attribute.
  destination.resize(n, nullptr, nullptr, nullptr);
  if (n == 0) return;
  long long const pad = d - s;
  // Instances are numbered from 1, and the loop walks them as one block, d bytes apart in the
  // destination and s bytes apart in the source.
  unsigned char* to = static_cast<unsigned char*>(destination.getPointer(1));
  unsigned char const* from = static_cast<unsigned char const*>(source.getPointer(1));
  for (unsigned int i = 0; i < n; ++i) {
    std::memset(to, 0, static_cast<size_t>(pad));
    std::memcpy(to + pad, from, static_cast<size_t>(s));
    to += d;
    from += s;
  }
}
