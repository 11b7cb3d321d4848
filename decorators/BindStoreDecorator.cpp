/*
 * Presents bound stores as one read-only view numbered from 1. Spans are rebuilt from each store's
 * current count on every call and map a view instance to its store and local number. The reads
 * hand each store's piece to a StoreGather, while STORE.ID is written from the store's place
 * without reading any store. Descriptions are gathered once: the first store's attributes and set
 * names at construction, STORE.ID after them, then each later store's new names once addStore's
 * checks pass. Writes, new attributes or instances and set updates are refused, and reads by
 * groups or keys fail.
 */
#include "decorators/BindStoreDecorator.h"

#include <algorithm>

#include "decorators/StoreGather.h"
#include "model/KeyList.h"
#include "utility/Message.h"

namespace {

// The no-value byte of the instances of a store that lacks the attribute.
unsigned char const noValueByte = 0xFE;

// The text of the operations this decorator refuses.
char const* const refused = "Has not been written yet.";

// The store number into every value of count instances from position pos.
void writeStoreNumber(Attribute& values, unsigned int pos, unsigned int count, int number) {
  if (count == 0) return;
  // A length below 1 gives no fixed number of ints per instance to fill, so it is fatal.
  if (values.getLength() < 1) {
    Message::fatal("BindStoreDecorator::read", 0, "Attribute '%s' must have a fixed length to be read.",
                   values.getName().c_str());
  }
  int* to = values.getInt32Pointer(pos);
  // Fills count times length ints from pos, with the product taken in long long. STORE.ID has
  // length 1, so a piece of 3 instances takes 3 ints.
  std::fill(to, to + static_cast<long long>(count) * values.getLength(), number);
}

}  // namespace

BindStoreDecorator::BindStoreDecorator(hHandle<Store> const& store) : StoreDecorator(store), myStoreIdNameID(nullptr) {
  // The first store is the first span. Its attributes and set names are copied here once and are
  // not refreshed.
  myStores.push_back(store);
  Store const& first = *store;
  first.getAttributeList(myAttributes);
  first.getAttributeSetList(myAttributeSetNames);
  Attribute storeId("STORE.ID", "", hINT32, 1, 0.0, 0.0);
  // Kept so the reads can tell STORE.ID apart by name ID alone.
  myStoreIdNameID = storeId.getNameID();
  myAttributes.push_back(storeId);
}

BindStoreDecorator::~BindStoreDecorator() {
  myAttributeSetNames.clear();
  myAttributes.clear();
  myStores.clear();
}

// --- binding -------------------------------------------------------------------

void BindStoreDecorator::addStore(hHandle<Store> const& handle) {
  Store& store = *handle;
  // A blank name opens the store's primary set before any check, so a store that is later refused
  // stays switched.
  store.openAttributeSet(hLCString());
  myCheckClassOK(store);

  char const* origin = "BindStoreDecorator::addStore";
  KeyList mine = getKeyList();
  KeyList theirs = store.getKeyList();
  // Key differences are only reported; the store is still bound once the loop ends.
  if (theirs.getNKeys() != mine.getNKeys()) {
    Message::info(origin, 0, "Store %s has %d keys while existing Store(s) in binding have %d keys.",
                  store.getName().c_str(), static_cast<int>(theirs.getNKeys()), static_cast<int>(mine.getNKeys()));
  }
  // The loop follows the first store's keys, so a store with more keys is compared on the first
  // ones only.
  for (unsigned int i = 1; i <= mine.getNKeys(); ++i) {
    KeyList::const_iterator key = mine.findKey(i, nullptr);
    // A store with fewer keys ends here, in the key list's own refusal.
    KeyList::const_iterator their = static_cast<KeyList const&>(theirs).findKey(i, nullptr);
    if (their->getName() != key->getName()) {
      Message::info(origin, 0, "Store %s does not have matching key %s.", store.getName().c_str(),
                    key->getName().c_str());
    }
  }

  std::list<Attribute> attributes = store.getAttributeList();
  myCheckAttributesOK(store, attributes);
  for (Attribute const& a : attributes) {
    // A name already held keeps its first description; only new names are appended, in the store's
    // order.
    if (myFind(a.getNameID()) == nullptr) myAttributes.push_back(a);
  }
  // Bound only after every check, so a refused store adds neither instances nor attributes.
  myStores.push_back(handle);
}

void BindStoreDecorator::myCheckClassOK(Store const& store) const {
  char const* origin = "BindStoreDecorator::myCheckClassOK";
  hLCString mine = getClass();
  hLCString theirs = store.getClass();
  if (mine != theirs) {
    Message::fatal(origin, 0, "Store %s(class:%s) does not match on class %s(class:%s).", store.getName().c_str(),
                   theirs.c_str(), getName().c_str(), mine.c_str());
  }
  mine = getSubClass();
  theirs = store.getSubClass();
  if (mine != theirs) {
    Message::fatal(origin, 0, "Store %s(subclass:%s) does not match on subclass %s(subclass:%s).",
                   store.getName().c_str(), theirs.c_str(), getName().c_str(), mine.c_str());
  }
}

void BindStoreDecorator::myCheckAttributesOK(Store const& store, std::list<Attribute> const& attributes) const {
  char const* origin = "BindStoreDecorator::myCheckAttributesOK";
  hLCString name = store.getName();
  // The classes of all common attributes are checked before any time axis, so a class mismatch is
  // what gets reported.
  for (Attribute const& a : attributes) {
    Attribute const* held = myFind(a.getNameID());
    if (held != nullptr && a.getClass() != held->getClass()) {
      Message::fatal(origin, 0,
                     "The class (%s) of Attribute %s in Store %s does not match the class (%s) of the Attribute of "
                     "the same name in a bound Store.",
                     a.getClass().c_str(), a.getName().c_str(), name.c_str(), held->getClass().c_str());
    }
  }
  for (Attribute const& a : attributes) {
    Attribute const* held = myFind(a.getNameID());
    // New names, and attributes of length 1 or less, skip the time-axis checks, so a scalar with
    // another rate or first time still binds.
    if (held == nullptr || a.getLength() <= 1) continue;
    // Each test exact; an unordered rate or time differs.
    if (!(a.getSampleRate() == held->getSampleRate())) {
      Message::fatal(origin, 0,
                     "The sample rate (%f) of attribute '%s' in store '%s' does not match the sample rate (%f) of the "
                     "same attribute in the first store of this bound set.",
                     a.getSampleRate(), a.getName().c_str(), name.c_str(), held->getSampleRate());
    }
    if (!(a.getFirstTime() == held->getFirstTime())) {
      Message::fatal(origin, 0,
                     "The time of the first sample (%f) of attribute '%s' in store '%s' does not match the time of "
                     "the first sample (%f) of the same attribute in the first store of this bound set.",
                     a.getFirstTime(), a.getName().c_str(), name.c_str(), held->getFirstTime());
    }
    if (a.getLength() != held->getLength()) {
      Message::fatal(origin, 0,
                     "The length (%d) of attribute '%s' in store '%s' does not match the length (%d) of the same "
                     "attribute in the first store of this bound set.",
                     a.getLength(), a.getName().c_str(), name.c_str(), held->getLength());
    }
  }
}

// --- descriptions ----------------------------------------------------------------

std::vector<BindStoreDecorator::Span> BindStoreDecorator::mySpans(unsigned int& total) const {
  std::vector<Span> spans;
  spans.reserve(myStores.size());
  // base is the view number of each store's first instance. It is kept in 64 bits so the sum
  // cannot wrap before the check. Counts 3 and 4 give spans at 1 and 4, a final base of 8 and a
  // total of 7.
  unsigned long long base = 1;
  for (hHandle<Store> const& handle : myStores) {
    Store const& store = *handle;
    // Asked at every call, so instances added to a bound store show at once.
    unsigned int count = store.getNInstances();
    spans.push_back(Span{&store, base, count});
    base += count;
  }
  // A total beyond 32 bits cannot be returned as an unsigned int and is fatal.
  if (base - 1 > 0xFFFFFFFFull) {
    Message::fatal("BindStoreDecorator::getNInstances", 0,
                   "The bound stores hold %llu instances together: a store can present at most %u.", base - 1,
                   0xFFFFFFFFu);
  }
  total = static_cast<unsigned int>(base - 1);
  return spans;
}

unsigned int BindStoreDecorator::getNInstances() const {
  unsigned int total = 0;
  mySpans(total);
  return total;
}

Attribute const* BindStoreDecorator::myFind(hUCStringTable::ID name) const {
  for (Attribute const& a : myAttributes) {
    if (a.getNameID() == name) return &a;
  }
  return nullptr;
}

std::list<Attribute> BindStoreDecorator::getAttributeList() const { return myAttributes; }

void BindStoreDecorator::getAttributeList(std::list<Attribute>& list) const { list = myAttributes; }

std::list<Attribute> BindStoreDecorator::getAttributeList(hUCString const& className,
                                                          AttributeMatch::AttributeMatchType mode) const {
  return AttributeMatch::select(myAttributes, className, mode);
}

Attribute BindStoreDecorator::getAttribute(hUCString const& name) const {
  Attribute const* found = myFind(Attribute::getNameID(name));
  if (found == nullptr) {
    Message::fatal("BindStoreDecorator::getAttribute()", 0, "Attribute '%s' is not in store.", name.c_str());
  }
  return *found;
}

bool BindStoreDecorator::hasAttribute(hUCString const& name) const {
  return myFind(Attribute::getNameID(name)) != nullptr;
}

unsigned int BindStoreDecorator::getNAttributes() const { return static_cast<unsigned int>(myAttributes.size()); }

void BindStoreDecorator::myCheckSetName(char const* origin, hLCString const& name) const {
  if (name.isBlank()) return;
  // Besides a blank name, only the first name of the first store's set list passes; its other set
  // names fail.
  if (!myAttributeSetNames.empty() && name == myAttributeSetNames.front()) return;
  Message::fatal(origin, 0, "Attribute set '%s' does not exist!", name.c_str());
}

void BindStoreDecorator::openAttributeSet(hLCString const& name) {
  myCheckSetName("BindStoreDecorator::openAttributeSet", name);
}

void BindStoreDecorator::updateAttributeSet(hLCString const& name) {
  // Checked first, so an unknown name reports as missing before the refusal.
  myCheckSetName("BindStoreDecorator::updateAttributeSet", name);
  refuse("BindStoreDecorator::updateAttributeSet", refused);
}

std::list<hLCString> BindStoreDecorator::getAttributeSetList() const { return myAttributeSetNames; }

void BindStoreDecorator::getAttributeSetList(std::list<hLCString>& names) const { names = myAttributeSetNames; }

Store& BindStoreDecorator::operator=(PropertyI const& properties) { return StoreDecorator::operator=(properties); }

// --- refusals ------------------------------------------------------------------

void BindStoreDecorator::addInstances(unsigned int) { refuse("BindStoreDecorator::addInstances", refused); }

void BindStoreDecorator::write(Attribute const&, unsigned int, unsigned int) {
  refuse("BindStoreDecorator::write(range)", refused);
}

void BindStoreDecorator::write(Attribute const&, std::vector<unsigned int> const&) {
  refuse("BindStoreDecorator::write(list)", refused);
}

void BindStoreDecorator::write(Attribute const&, Attribute const&, unsigned int, unsigned int) {
  refuse("BindStoreDecorator::write(groups)", refused);
}

void BindStoreDecorator::write(Attribute const&, KeyList const&) { refuse("BindStoreDecorator::write(keys)", refused); }

void BindStoreDecorator::addAttribute(Attribute const&) { refuse("BindStoreDecorator::addAttribute", refused); }

void BindStoreDecorator::read(Attribute&, Attribute const&, unsigned int, unsigned int) const {
  Message::fatal("BindStoreDecorator::read", 0, "Not implemented yet.");
}

void BindStoreDecorator::read(Attribute&, KeyList const&) const {
  Message::fatal("BindStoreDecorator::read", 0, "Not implemented yet.");
}

// --- reads ---------------------------------------------------------------------

void BindStoreDecorator::read(Attribute& values, unsigned int first, unsigned int last) const {
  char const* origin = "BindStoreDecorator::read(range)";
  unsigned int total = 0;
  std::vector<Span> spans = mySpans(total);
  // Fatal when first is 0, when the range is reversed or when it passes the total. A last equal to
  // total is the view's last instance.
  if (first == 0 || first > last || last > total) {
    Message::fatal(origin, 0, "Could not find instances %d-%d, bound Store has %d instances.", first, last, total);
  }
  values.resize(last - first + 1, nullptr, nullptr, nullptr);
  bool storeId = values.getNameID() == myStoreIdNameID;
  StoreGather gather(values, origin, noValueByte);
  for (std::size_t k = 0; k < spans.size(); ++k) {
    Span const& span = spans[k];
    // Spans run in view order, so once one starts after last, no later one can overlap.
    if (last < span.base) break;
    unsigned long long end = span.base + span.count - 1;
    if (span.count == 0 || first > end) continue;
    unsigned int from = static_cast<unsigned int>(std::max<unsigned long long>(first, span.base));
    unsigned int to = static_cast<unsigned int>(std::min<unsigned long long>(last, end));
    // from and to are view numbers clipped to this span, and pos is their place in values. Range 2
    // to 6 over counts 3 and 4 takes local 2-3 of store 1 to pos 1 and local 1-3 of store 2 to pos
    // 3.
    unsigned int pos = from - first + 1;
    if (storeId) {
      // STORE.ID comes from k, never from the store, so numbers count from 1 in binding order.
      writeStoreNumber(values, pos, to - from + 1, static_cast<int>(k + 1));
    } else {
      // A store lacking the attribute is still a source; the tests expect its piece as no-value
      // with no read of that store.
      std::size_t source = gather.addSource(*span.store, span.store->hasAttribute(values.getName()));
      gather.add(source, static_cast<unsigned int>(from - span.base + 1), to - from + 1, pos);
    }
  }
  gather.flush();
}

void BindStoreDecorator::read(Attribute& values, std::vector<unsigned int> const& instances) const {
  char const* origin = "BindStoreDecorator::read(list)";
  unsigned int size = static_cast<unsigned int>(instances.size());
  // Sized before any check, so an empty list returns an empty attribute.
  values.resize(size, nullptr, nullptr, nullptr);
  if (instances.empty()) return;
  unsigned int total = 0;
  std::vector<Span> spans = mySpans(total);
  auto limits = std::minmax_element(instances.begin(), instances.end());
  unsigned int smallest = *limits.first;
  unsigned int largest = *limits.second;
  // Only the extremes need testing: 0 is below every instance, and anything above total is past
  // the view.
  if (smallest == 0 || largest > total) {
    long long inView =
        std::count_if(instances.begin(), instances.end(), [total](unsigned int i) { return i >= 1 && i <= total; });
    Message::fatal(origin, 0,
                   "Range of list was %lld-%lld, bound Store has %lld instances, found %lld instance in list of %d.",
                   smallest, largest, total, static_cast<int>(inView), size);
  }
  // The store of a view instance: the last whose first instance is not
  // beyond it (an empty store shares its base with the next one).
  std::vector<unsigned long long> bases;
  bases.reserve(spans.size());
  for (Span const& span : spans) bases.push_back(span.base);
  // upper_bound finds the first base beyond i, and the store before it holds i. Bases 1 and 4 put
  // 3 in index 0 and 4 in index 1. With counts 3, 0, 4 the bases are 1, 4, 4, which put 4 in index
  // 2.
  auto storeOf = [&bases](unsigned int i) {
    return static_cast<std::size_t>(std::upper_bound(bases.begin(), bases.end(), i) - bases.begin()) - 1;
  };

  // Written entry by entry from storeOf, with no store read; duplicates are written each time.
  if (values.getNameID() == myStoreIdNameID) {
    for (unsigned int k = 0; k < size; ++k)
      writeStoreNumber(values, k + 1, 1, static_cast<int>(storeOf(instances[k]) + 1));
    return;
  }
  std::size_t low = storeOf(smallest);
  // storeOf never decreases as i grows, so when the smallest and largest entries share a store,
  // every entry does.
  if (low == storeOf(largest)) {
    // All in one store: one list read straight into the caller's attribute.
    Span const& span = spans[low];
    if (!span.store->hasAttribute(values.getName())) {
      // A store lacking the attribute gives no-value at every position, with no read.
      StoreGather::fill(values, 1, size, noValueByte, origin);
      return;
    }
    std::vector<unsigned int> local(instances);
    // View numbers become local ones in list order: 5, 7, 5 in a span based at 4 become 2, 4, 2.
    for (unsigned int& i : local) i = static_cast<unsigned int>(i - span.base + 1);
    // The description as asked is kept so checkRead can compare the store's answer with it.
    Attribute asked(values);
    span.store->read(values, local);
    StoreGather::checkRead(*span.store, values, size, asked, origin);
    return;
  }
  StoreGather gather(values, origin, noValueByte);
  // spans.size() marks a store with no source yet, so each store becomes a source once, on its
  // first entry.
  std::vector<std::size_t> sourceOf(spans.size(), spans.size());
  for (unsigned int k = 0; k < size; ++k) {
    std::size_t s = storeOf(instances[k]);
    Span const& span = spans[s];
    if (sourceOf[s] == spans.size()) {
      sourceOf[s] = gather.addSource(*span.store, span.store->hasAttribute(values.getName()));
    }
    // Each entry is one instance put at its list position k + 1, which keeps list order and
    // duplicates.
    gather.add(sourceOf[s], static_cast<unsigned int>(instances[k] - span.base + 1), 1, k + 1);
  }
  gather.flush();
}
