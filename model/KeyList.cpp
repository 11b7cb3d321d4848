/*
 * Holds the keys in one vector of Attribute and writes and reads them as a Packer frame. addKey
 * and unpack are the only ways in. Both refuse blank or present names through addKey. Since
 * copying an Attribute leaves its values behind, every step that would copy keys holding values
 * goes through transferData instead. This covers myReserve for growth, removeKey for the shift and
 * unpack for the keys it reads. The capacity is kept ahead of push_back, so the vector never
 * reallocates on its own.
 */
#include "model/KeyList.h"

#include <algorithm>
#include <ostream>

#include "model/AttributeHelper.h"
#include "model/Packer.h"
#include "utility/Message.h"
#include "utility/UtlExcept.h"

const short KeyList::Magic = 1501;
const short KeyList::Version = 1;

namespace {

// The smallest frame a key can take in a message: the frame opening (tag,
// magic and version) and the frame end.
const int minimumKeyFrameBytes = 6;

// The first %d is the requested number, the second the key count.
char const* const rangeText = "Requested key number '%d' outside valid range (1-%d)";

}  // namespace

KeyList::KeyList() {}

// Each Attribute copy takes the description only, so the new list holds no values.
KeyList::KeyList(KeyList const& other) : Packable(other), myKeys(other.myKeys) {}

// A refused key or a foreign frame throws out of the constructor.
KeyList::KeyList(Packer& packer) { unpack(packer); }

KeyList& KeyList::operator=(KeyList const& other) {
  if (this != &other) myKeys = other.myKeys;
  return *this;
}

KeyList::~KeyList() {}

unsigned int KeyList::getNKeys() const { return static_cast<unsigned int>(myKeys.size()); }

KeyList::iterator KeyList::begin() { return myKeys.begin(); }
KeyList::const_iterator KeyList::begin() const { return myKeys.begin(); }
KeyList::iterator KeyList::end() { return myKeys.end(); }
KeyList::const_iterator KeyList::end() const { return myKeys.end(); }
KeyList::iterator KeyList::beginKey() { return myKeys.begin(); }
KeyList::const_iterator KeyList::beginKey() const { return myKeys.begin(); }
KeyList::iterator KeyList::endKey() { return myKeys.end(); }
KeyList::const_iterator KeyList::endKey() const { return myKeys.end(); }
KeyList::reverse_iterator KeyList::rbegin() { return myKeys.rbegin(); }
KeyList::const_reverse_iterator KeyList::rbegin() const { return myKeys.rbegin(); }
KeyList::reverse_iterator KeyList::rend() { return myKeys.rend(); }
KeyList::const_reverse_iterator KeyList::rend() const { return myKeys.rend(); }

// An Attribute copy carries the description only, so the vector's own
// reallocation would drop the values of keys read by unpack: the keys are
// copied into the larger vector and their values moved after them.
void KeyList::myReserve(Keys::size_type n) {
  // Enough room already: push_back will not reallocate, so no values are at risk.
  if (n <= myKeys.capacity()) return;
  Keys grown;
  grown.reserve(n);
  for (Attribute const& key : myKeys) grown.push_back(key);
  // The copies above took only descriptions; each old key's values are moved onto its copy here,
  // by index.
  for (Keys::size_type i = 0; i < myKeys.size(); ++i) grown[i].transferData(myKeys[i]);
  // The old vector, now without values, goes out of scope with grown.
  myKeys.swap(grown);
}

void KeyList::addKey(Attribute const& key) {
  if (key.getName().isBlank()) {
    throw UtlExcept("Not allowed to add an empty Attribute to the KeyList", "KeyList::addKey()", __LINE__,
                    __FILE__);
  }
  // Matching uses Attribute equality, which goes by name alone.
  if (findKey(key) != myKeys.end()) {
    hString reason(key.getName());
    reason += " already exists in this KeyList.";
    throw UtlExcept(reason, hString("KeyList::addKey()"), __LINE__, __FILE__);
  }
  // Growth is made here rather than by push_back, which would copy without values. Capacities run
  // 4, 8, 16: with four keys in room for four, room for eight is made.
  if (myKeys.size() == myKeys.capacity()) myReserve(std::max<Keys::size_type>(4, myKeys.size() * 2));
  myKeys.push_back(key);
}

bool KeyList::removeKey(hUCString const& name) {
  for (Keys::size_type i = 0; i < myKeys.size(); ++i) {
    if (myKeys[i].getName() == name) {
      // The keys behind move up one by one with their values.
      for (Keys::size_type j = i; j + 1 < myKeys.size(); ++j) myKeys[j].transferData(myKeys[j + 1]);
      // After the shift the last slot holds what is left of the final key and is dropped.
      myKeys.pop_back();
      return true;
    }
  }
  return false;
}

void KeyList::clear() { myKeys.clear(); }

KeyList::iterator KeyList::findKey(Attribute const& key) { return std::find(myKeys.begin(), myKeys.end(), key); }

KeyList::const_iterator KeyList::findKey(Attribute const& key) const {
  return std::find(myKeys.begin(), myKeys.end(), key);
}

KeyList::iterator KeyList::findKey(unsigned int n, hString* error) {
  // Delegates to the const lookup and turns its const_iterator back into an iterator by offset. An
  // end() result stays end().
  const_iterator found = static_cast<KeyList const&>(*this).findKey(n, error);
  return myKeys.begin() + (found - myKeys.cbegin());
}

KeyList::const_iterator KeyList::findKey(unsigned int n, hString* error) const {
  // Numbers start at 1: with two keys, 2 gives begin()+1, while 0 and 3 are out of range.
  if (n >= 1 && n <= myKeys.size()) return myKeys.begin() + (n - 1);
  if (error == nullptr) Message::fatal("KeyList::findKey(int)", 0, rangeText, int(n), int(myKeys.size()));
  error->printf(rangeText, int(n), int(myKeys.size()));
  return myKeys.end();
}

hUCString KeyList::findName(unsigned int n, hString* error) const {
  const_iterator found = findKey(n, error);
  if (found == myKeys.end()) return hUCString();
  return found->getName();
}

unsigned int KeyList::determineKeyNumber(Attribute const& key) const {
  const_iterator found = findKey(key);
  if (found == myKeys.end()) return 0;
  // The offset from the start plus one: the second key gives 2.
  return static_cast<unsigned int>(found - myKeys.begin()) + 1;
}

bool KeyList::operator==(KeyList const& other) const {
  // The sizes are compared first so that std::equal never reads past the end of the other list.
  return myKeys.size() == other.myKeys.size() && std::equal(myKeys.begin(), myKeys.end(), other.myKeys.begin());
}

void KeyList::pack(Packer& packer) const {
  packer.packFrame(Magic, Version);
  // The count is written as an unsigned int; unpack reads it back the same way.
  packer.pack(static_cast<unsigned int>(myKeys.size()));
  for (Attribute const& key : myKeys) packer.pack(key);
  packer.endFrame();
}

void KeyList::unpack(Packer& packer) {
  short magic = 0;
  short version = 0;
  packer.unpackFrame(magic, version);
  if (magic != Magic) throw UtlExcept("Bad magic value, not a KeyList.", "KeyList::unpack()", __LINE__, __FILE__);
  if (version != Version) {
    throw UtlExcept("Bad KeyList Version, not supported.", "KeyList::unpack()", __LINE__, __FILE__);
  }
  unsigned int n = 0;
  packer.unpack(n);
  // The count comes from a peer: room is reserved only for as many keys as
  // the rest of the message can hold; a larger count fails on reading.
  unsigned int fit = static_cast<unsigned int>(packer.getNRemainingBytes() / minimumKeyFrameBytes);
  myReserve(myKeys.size() + std::min(n, fit));
  Attribute scratch;
  for (unsigned int i = 0; i < n; ++i) {
    scratch.unpack(packer);
    // addKey copies the description only and throws on a blank or present name; keys read before
    // that stay in the list.
    addKey(scratch);
    // The values just read are moved onto the appended key, which the copy left without them.
    myKeys.back().transferData(scratch);
  }
  // Closed only after all n keys have been read.
  packer.endFrame();
}

std::ostream& operator<<(std::ostream& out, KeyList const& keys) {
  if (keys.getNKeys() == 0) return out << "<UNSET>" << std::endl;
  for (Attribute const& key : keys) out << key << std::endl;
  return out;
}
