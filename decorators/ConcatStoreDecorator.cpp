/*
 * Presents every attribute set of a wrapped store as one read-only store, whose instances run on
 * from one set into the next in the order the store lists them. On first use, myValidateStore
 * walks the sets: it takes keys and attributes from the first set, requires the same keys and
 * attribute names in every other set, and caches the layout; every query calls it first. A read
 * splits its instance range into per-set pieces, switches the wrapped store's open set to each
 * piece in turn, and copies what comes back into the caller's attribute. Writes, key reads and
 * group reads are refused. An int attribute holding each instance's 1-based set number may be
 * added to the view.
 */
#include "decorators/ConcatStoreDecorator.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "naming/AttributeDefinition.h"
#include "utility/DataType.h"
#include "utility/Message.h"
#include "utility/hString.h"

// The name that myAddKeys looks for among the keys and the primary set's attributes.
const hUCString ConcatStoreDecorator::myOffsetBinName("offset.bin");

namespace {

char const* const validateOrigin = "ConcatStoreDecorator::myValidateStore";

// The text of the operations this decorator refuses.
char const* const refused = "Has not been written yet!";

// Text attributes hold hString objects, which myCopyValues assigns one by one instead of copying
// bytes.
bool holdsTexts(Attribute const& a) { return a.getDataType() == hSTRING; }

}  // namespace

ConcatStoreDecorator::ConcatStoreDecorator(hHandle<Store> const& store)
    : StoreDecorator(store), myIsValidated(false), myNInstances(0), myHasGeneratedAttribute(false) {}

ConcatStoreDecorator::~ConcatStoreDecorator() {}

// --- the view -------------------------------------------------------------------------

unsigned int ConcatStoreDecorator::getNInstances() const {
  myValidateStore();
  return myNInstances;
}

KeyList ConcatStoreDecorator::getKeyList() const {
  myValidateStore();
  return myKeyList;
}

void ConcatStoreDecorator::getKeyList(KeyList& keys) const {
  myValidateStore();
  keys = myKeyList;
}

std::list<Attribute> ConcatStoreDecorator::getAttributeList() const {
  myValidateStore();
  return myAttributes;
}

void ConcatStoreDecorator::getAttributeList(std::list<Attribute>& list) const {
  myValidateStore();
  list = myAttributes;
}

std::list<Attribute> ConcatStoreDecorator::getAttributeList(hUCString const& className,
                                                            AttributeMatch::AttributeMatchType mode) const {
  myValidateStore();
  std::list<Attribute> matching;
  for (Attribute const& a : myAttributes) {
    // An attribute matches by its class; mode value 1 also takes attributes with a blank class.
    if (a.getClass() == className || (mode == AttributeMatch::AttributeMatchType(1) && a.getClass().isBlank())) {
      matching.push_back(a);
    }
  }
  return matching;
}

Attribute ConcatStoreDecorator::getAttribute(hUCString const& name) const {
  myValidateStore();
  if (myHasGeneratedAttribute && name == myGeneratedAttribute.getName()) return myGeneratedAttribute;
  // The view's own description, which its reads accept, whichever set the
  // store stands switched to.
  Attribute const* primary = myPrimaryAttribute(name);
  if (primary != nullptr) return *primary;
  // A name the primary set does not hold is passed to the wrapped store, whichever set that store
  // has open.
  return StoreDecorator::getAttribute(name);
}

bool ConcatStoreDecorator::hasAttribute(hUCString const& name) const {
  myValidateStore();
  if (myHasGeneratedAttribute && name == myGeneratedAttribute.getName()) return true;
  if (myPrimaryAttribute(name) != nullptr) return true;
  return StoreDecorator::hasAttribute(name);
}

// Checks the attribute string table with exists rather than adding the name; a name never entered
// there cannot belong to the primary set.
Attribute const* ConcatStoreDecorator::myPrimaryAttribute(hUCString const& name) const {
  hUCStringTable::ID id = hUCStringTable::invalidID;
  if (!Attribute::getStringTable().exists(name, &id)) return nullptr;
  std::map<hUCStringTable::ID, Attribute>::const_iterator found = myAttributeMap.find(id);
  return found == myAttributeMap.end() ? nullptr : &found->second;
}

void ConcatStoreDecorator::openAttributeSet(hLCString const& name) {
  myValidateStore();
  // The view has one set name, the primary's. Opening that name or a blank one changes nothing;
  // any other name is fatal.
  if (name.isBlank() || (!myAttributeSetNames.empty() && name == myAttributeSetNames.front())) return;
  Message::fatal("ConcatStoreDecorator::openAttributeSet", 0, "Invalid attribute set name!");
}

std::list<hLCString> ConcatStoreDecorator::getAttributeSetList() const {
  myValidateStore();
  return myAttributeSetNames;
}

void ConcatStoreDecorator::getAttributeSetList(std::list<hLCString>& names) const {
  myValidateStore();
  names = myAttributeSetNames;
}

hLCString ConcatStoreDecorator::getAttributeSetName() const {
  myValidateStore();
  // Blank when the wrapped store listed no sets.
  return myAttributeSetNames.empty() ? hLCString() : myAttributeSetNames.front();
}

Store& ConcatStoreDecorator::operator=(PropertyI const& properties) { return StoreDecorator::operator=(properties); }

// --- refused --------------------------------------------------------------------------

void ConcatStoreDecorator::addInstances(unsigned int) { refuse("ConcatStoreDecorator::addInstances", refused); }

void ConcatStoreDecorator::write(Attribute const&, unsigned int, unsigned int) {
  refuse("ConcatStoreDecorator::write(range)", refused);
}

void ConcatStoreDecorator::write(Attribute const&, std::vector<unsigned int> const&) {
  refuse("ConcatStoreDecorator::write(list)", refused);
}

void ConcatStoreDecorator::write(Attribute const&, Attribute const&, unsigned int, unsigned int) {
  refuse("ConcatStoreDecorator::write(groups)", refused);
}

void ConcatStoreDecorator::write(Attribute const&, KeyList const&) {
  refuse("ConcatStoreDecorator::write(keys)", refused);
}

void ConcatStoreDecorator::addAttribute(Attribute const&) { refuse("ConcatStoreDecorator::addAttribute", refused); }

void ConcatStoreDecorator::read(Attribute&, Attribute const&, unsigned int, unsigned int) const {
  refuse("ConcatStoreDecorator::read(groups)", refused);
}

void ConcatStoreDecorator::read(Attribute&, KeyList const&) const {
  refuse("ConcatStoreDecorator::read(keys)", refused);
}

// --- reads ----------------------------------------------------------------------------

void ConcatStoreDecorator::read(Attribute& values, unsigned int first, unsigned int last) const {
  myValidateStore();
  myValidateAttribute(values);
  if (myNInstances == 0) {
    Message::fatal("ConcatStoreDecorator::read(range)", 0, "There are no instances within this store!");
  }
  myValidateRange(first, last);
  Locations locations;
  myConvertRangeToLocations(first, last, locations);
  myAppend(values, locations);
}

void ConcatStoreDecorator::read(Attribute& values, std::vector<unsigned int> const& instances) const {
  myValidateStore();
  myValidateAttribute(values);
  if (myNInstances == 0) {
    Message::fatal("ConcatStoreDecorator::read(list)", 0, "There are no instances within this store!");
  }
  // Every run is checked while its pieces are found, so a bad entry is
  // refused before anything is read.
  Locations locations;
  // Runs keep the list's order: 3, 4, 5, 9 gives 3..5 and 9..9. An unsorted or repeated list gives
  // one run per break, so values come back in the order asked for.
  for (std::pair<unsigned int, unsigned int> const& run : myRuns(instances)) {
    myConvertRangeToLocations(run.first, run.second, locations);
  }
  myAppend(values, locations);
}

std::vector<std::pair<unsigned int, unsigned int> > ConcatStoreDecorator::myRuns(
    std::vector<unsigned int> const& instances) {
  std::vector<std::pair<unsigned int, unsigned int> > runs;
  for (unsigned int instance : instances) {
    // The UINT_MAX check stops second + 1 from wrapping to 0, which would otherwise join instance
    // 0 onto a run ending at UINT_MAX.
    if (!runs.empty() && runs.back().second != UINT_MAX && instance == runs.back().second + 1) {
      runs.back().second = instance;
    } else {
      runs.emplace_back(instance, instance);
    }
  }
  return runs;
}

void ConcatStoreDecorator::myValidateRange(unsigned int first, unsigned int last) const {
  char const* const origin = "ConcatStoreDecorator::myValidateRange";
  // Instances are numbered 1 to myNInstances, both ends included.
  int const n = static_cast<int>(myNInstances);
  if (first == 0 || first > myNInstances) {
    Message::fatal(origin, 0, "The first instance (%d) is out of range!   Valid values are 1 thru %d.",
                   static_cast<int>(first), n);
  }
  if (last == 0 || last > myNInstances) {
    Message::fatal(origin, 0, "The last instance (%d) is out of range!   Valid values are 1 thru %d.",
                   static_cast<int>(last), n);
  }
  if (last < first) {
    Message::fatal(origin, 0, "The last instance (%d) must be greater than or equal to the first (%d)!",
                   static_cast<int>(last), static_cast<int>(first));
  }
}

void ConcatStoreDecorator::myValidateAttribute(Attribute const& values) const {
  // Names the primary set does not hold pass unchecked. A known name must match the primary
  // description or the generated one.
  std::map<hUCStringTable::ID, Attribute>::const_iterator found = myAttributeMap.find(values.getNameID());
  if (found == myAttributeMap.end()) return;
  if (values.compare(found->second) || myIsGenerated(values)) return;
  Message::fatal("ConcatStoreDecorator::myValidateAttribute", 0, "The attribute '%s' was not found!",
                 values.getName().c_str());
}

bool ConcatStoreDecorator::myIsGenerated(Attribute const& values) const {
  return myHasGeneratedAttribute && values.compare(myGeneratedAttribute);
}

void ConcatStoreDecorator::myConvertRangeToLocations(unsigned int first, unsigned int last,
                                                     Locations& locations) const {
  // Checked here as well, so read(list) refuses a bad run while the pieces are found, before
  // myAppend reads anything.
  myValidateRange(first, last);
  unsigned int current = first;
  unsigned int remaining = last - first + 1;
  for (ConcatStoreDecoratorData const& set : myData) {
    if (remaining == 0) break;
    // Sets are stored in instance order, so the next set holding current continues the range. An
    // empty set holds no instance number and is passed over.
    if (set.count == 0 || current < set.first || current > set.last) continue;
    ConcatStoreDecoratorLocation piece;
    piece.data = &set;
    piece.first = current - set.first + 1;
    // With sets A at 1..3 and B at 4..8, the range 2..5 gives local 2..3 of A (count 2). current
    // is then 4, giving local 1..2 of B (count 2), and remaining reaches 0.
    piece.count = std::min(set.count - piece.first + 1, remaining);
    piece.last = piece.first + piece.count - 1;
    locations.push_back(piece);
    current += piece.count;
    remaining -= piece.count;
  }
}

void ConcatStoreDecorator::myAppend(Attribute& values, Locations const& locations) const {
  char const* const origin = "ConcatStoreDecorator::myAppend";
  // Summed in 64 bits, because pieces from many runs may add up past unsigned int.
  unsigned long long total = 0;
  for (ConcatStoreDecoratorLocation const& piece : locations) total += piece.count;
  if (total > UINT_MAX) {
    Message::fatal(origin, 0, "A read of %ld instances is more than an attribute can hold!",
                   static_cast<long>(total));
  }
  if (values.isVariableLength()) {
    Message::fatal(origin, 0, "The attribute '%s' is variable length ... not supported!", values.getName().c_str());
  }
  values.resize(static_cast<unsigned int>(total), nullptr, nullptr, nullptr);
  bool const generated = myIsGenerated(values);
  long long const bytesPerInstance = values.getNBytes();
  unsigned int pos = 1;
  for (ConcatStoreDecoratorLocation const& piece : locations) {
    if (generated) {
      // The sequence attribute has no stored values: each instance is given its set's 1-based
      // sequence number.
      for (unsigned int k = 0; k < piece.count; ++k) values.setInt32(pos + k, piece.data->sequence);
      pos += piece.count;
      continue;
    }
    // This switches the wrapped store's open set, which stays switched after the read.
    mySwitchTo(piece.data->name);
    // A local attribute built from values receives this piece, read with set-local instance
    // numbers.
    Attribute read(values);
    StoreDecorator::read(read, piece.first, piece.last);
    // The sets' descriptions are not compared, so a set may answer with more
    // than the piece's place holds: that is refused, never copied.
    long long const bytes = read.getTotalNBytes();
    // The bytes still free in values from pos on; pos is 1-based, so pos - 1 instances are already
    // filled.
    long long const left = (static_cast<long long>(total) - (pos - 1)) * bytesPerInstance;
    if (bytes > left) {
      Message::fatal(origin, 0,
                     "Attribute %s of attribute set %s gives %ld bytes for instances %d thru %d, more than the %ld "
                     "bytes left!",
                     values.getName().c_str(), piece.data->name.c_str(), static_cast<long>(bytes),
                     static_cast<int>(piece.first), static_cast<int>(piece.last), static_cast<long>(left));
    }
    // Text and non-text values are copied in different ways, so both sides must agree.
    if (holdsTexts(read) != holdsTexts(values)) {
      Message::fatal(origin, 0, "Attribute %s of attribute set %s is read as %s, not as %s!", values.getName().c_str(),
                     piece.data->name.c_str(), hUtl::dataTypeName(read.getDataType()).c_str(),
                     hUtl::dataTypeName(values.getDataType()).c_str());
    }
    // pos advances by the piece's instance count even when fewer bytes came back.
    if (bytes > 0) myCopyValues(values.getPointer(pos), read.getPointer(1), bytes, holdsTexts(values));
    pos += piece.count;
  }
}

// Plain values are copied as bytes. hString values are assigned element by element, bytes /
// sizeof(hString) of them.
void ConcatStoreDecorator::myCopyValues(void* to, void const* from, long long bytes, bool texts) {
  if (!texts) {
    std::memcpy(to, from, static_cast<size_t>(bytes));
    return;
  }
  hString* toText = static_cast<hString*>(to);
  hString const* fromText = static_cast<hString const*>(from);
  long long const n = bytes / static_cast<long long>(sizeof(hString));
  for (long long k = 0; k < n; ++k) toText[k] = fromText[k];
}

// --- the walk -------------------------------------------------------------------------

void ConcatStoreDecorator::mySwitchTo(hLCString const& setName) const {
  // The const_cast lets const reads switch the wrapped store's open set; the view's cached layout
  // is not touched.
  const_cast<ConcatStoreDecorator*>(this)->StoreDecorator::openAttributeSet(setName);
}

void ConcatStoreDecorator::myCheckSets(std::vector<ConcatStoreDecoratorData> const&) const {}

void ConcatStoreDecorator::myValidateStore() const {
  if (myIsValidated) return;
  if (!StoreDecorator::isOpen()) Message::fatal(validateOrigin, 0, "The store is not open!");
  Attribute generated = AttributeDefinition::getDefinition(hUCString("attributeset.sequence"), 0, 0.0, 0.0);

  // Everything is found aside and kept only when the whole walk succeeds.
  std::list<hLCString> names;
  StoreDecorator::getAttributeSetList(names);
  std::vector<ConcatStoreDecoratorData> sets;
  KeyList keys;
  std::list<Attribute> attributes;
  std::map<hUCStringTable::ID, Attribute> byName;
  std::list<hLCString> viewNames;
  // The 1-based number of the next set's first instance, kept in 64 bits so the overflow check
  // below can see sums past UINT_MAX.
  unsigned long long first = 1;
  for (hLCString const& name : names) {
    mySwitchTo(name);
    ConcatStoreDecoratorData set;
    set.name = StoreDecorator::getAttributeSetName();
    set.count = StoreDecorator::getNInstances();
    set.first = static_cast<unsigned int>(first);
    // An empty set gets last = first - 1; its zero count makes myConvertRangeToLocations pass over
    // it.
    set.last = static_cast<unsigned int>(first + set.count - 1);
    // The first set listed is the primary: its keys and attributes define the view, and it is the
    // only set whose attributes are checked for variable length.
    if (sets.empty()) {
      StoreDecorator::getKeyList(keys);
      StoreDecorator::getAttributeList(attributes);
      for (Attribute const& a : attributes) {
        if (a.isVariableLength()) {
          Message::fatal(validateOrigin, 0, "The attribute '%s' is variable length ... not supported!",
                         a.getName().c_str());
        }
        byName.emplace(a.getNameID(), a);
      }
      // Only the primary's name is offered as the view's set name.
      viewNames.push_back(set.name);
    } else {
      KeyList setKeys;
      StoreDecorator::getKeyList(setKeys);
      if (!(setKeys == keys)) {
        Message::fatal(validateOrigin, 0, "The keys within attribute set %s are different than the primary set's ones!",
                       set.name.c_str());
      }
      std::list<Attribute> setAttributes;
      StoreDecorator::getAttributeList(setAttributes);
      // Only names and their order are compared, not types or sizes, which is why myAppend checks
      // the bytes each set returns.
      bool same = setAttributes.size() == attributes.size();
      for (std::list<Attribute>::const_iterator a = setAttributes.begin(), p = attributes.begin();
           same && a != setAttributes.end(); ++a, ++p) {
        same = a->getNameID() == p->getNameID();
      }
      if (!same) {
        Message::fatal(validateOrigin, 0,
                       "The attributes within attribute set %s are different than the primary set's ones!",
                       set.name.c_str());
      }
    }
    // Sequence numbers count from 1 in walk order, empty sets included.
    set.sequence = static_cast<int>(sets.size()) + 1;
    sets.push_back(set);
    first += set.count;
    if (first - 1 > UINT_MAX) {
      Message::fatal(validateOrigin, 0, "The attribute sets hold more than %u instances together!", UINT_MAX);
    }
  }
  myCheckSets(sets);

  myGeneratedAttribute = generated;
  // Cleared so that myAddKeys decides afresh whether this layout includes the generated attribute.
  myHasGeneratedAttribute = false;
  myAddKeys(attributes, keys);

  // Nothing is stored until the walk is done; the swaps move the new lists in without copying
  // them.
  myKeyList = keys;
  myAttributes.swap(attributes);
  myAttributeSetNames.swap(viewNames);
  myAttributeMap.swap(byName);
  myData.swap(sets);
  myNInstances = static_cast<unsigned int>(first - 1);
  myIsValidated = true;
}

// Three outcomes are possible. If the keys already hold offset.bin, they stay as they are. If the
// primary set has an offset.bin attribute, it becomes the first key. Otherwise the generated
// sequence attribute is added to the attributes and also put first among the keys, unless the
// subclass is one of the two header kinds.
void ConcatStoreDecorator::myAddKeys(std::list<Attribute>& attributes, KeyList& keys) const {
  static const hLCString offloadSubClass("offloadheader");
  static const hLCString moffldSubClass("moffldheader");
  Attribute const offsetBin(myOffsetBinName, "", hINT32, 1, 0.0, 0.0);
  if (keys.findKey(offsetBin) != keys.end()) return;

  KeyList reordered;
  for (Attribute const& a : attributes) {
    if (a.getNameID() == offsetBin.getNameID()) {
      reordered.addKey(a);
      for (Attribute const& key : keys) reordered.addKey(key);
      keys = reordered;
      return;
    }
  }
  hLCString const subClass = StoreDecorator::getSubClass();
  if (subClass != offloadSubClass && subClass != moffldSubClass) {
    reordered.addKey(myGeneratedAttribute);
    for (Attribute const& key : keys) reordered.addKey(key);
    keys = reordered;
  }
  // Both subclass branches reach this line, so in this case the generated attribute is always
  // listed and flagged, even when it is not a key.
  attributes.push_back(myGeneratedAttribute);
  myHasGeneratedAttribute = true;
}
