// Feeds arbitrary bytes, as received messages, to the readers of the
// serialised objects (properties, key lists, property lists, store open
// options, in-memory attribute sets and stores): each frame is
// read by the class its magic number names (other frames are skipped); an
// object read back is packed again and must read back equal, and its values
// are read through every accessor. A refused set or store frame must leave
// the object as it was.
#include <cstddef>
#include <cstdint>
#include <list>
#include <string>

#include "framework/InMemoryAttributeSet.h"
#include "framework/InMemoryStore.h"
#include "framework/Project.h"
#include "framework/StoreOpenOptions.h"
#include "fuzz/FuzzInput.h"
#include "model/AttributeHelper.h"
#include "model/KeyList.h"
#include "model/Property.h"
#include "model/PropertyList.h"

namespace {

void exerciseProperty(Property const& p) {
  for (unsigned int n = 1; n <= p.getNElements() && n <= 64; ++n) {
    try {
      p.getString(n);
      p.getFloat64(n);
      p.getFloat32(n);
      p.getInt32(n);
      p.getUInt32(n);
      p.getInt16(n);
      p.getUInt16(n);
      p.getBool8(n);
    } catch (UtlExcept const&) {
    }
  }
  Packer again(0);
  again.pack(p);
  again.send(nullptr, 0);
  Property back;
  back.unpack(again);
  try {
    if (!back.compare(p) && p.getDataType() != hBOOL8) __builtin_trap();
  } catch (UtlExcept const&) {
  }
}

// A key list read back: its keys are named, distinct, and pack into a frame
// that reads back as the same list, values included.
void exerciseKeyList(KeyList const& keys) {
  for (Attribute const& key : keys) {
    if (key.getName().isBlank() || keys.findKey(keys.determineKeyNumber(key), nullptr) != keys.findKey(key))
      __builtin_trap();
  }
  Packer again(0);
  again.pack(keys);
  again.send(nullptr, 0);
  KeyList back(again);
  if (!(back == keys)) __builtin_trap();
  for (KeyList::const_iterator a = keys.begin(), b = back.begin(); a != keys.end(); ++a, ++b) {
    if (a->getNInstances() != b->getNInstances() || a->getTotalLength() != b->getTotalLength()) __builtin_trap();
  }
}

// A property list read back: names strictly ascending, and a frame that
// reads back as the same list.
void exercisePropertyList(PropertyList const& list) {
  Property const* previous = nullptr;
  for (auto it = list.beginProperty(); it != list.endProperty(); ++it) {
    if (previous != nullptr && !(*previous < *it)) __builtin_trap();
    previous = &*it;
    exerciseProperty(*it);
  }
  Packer again(0);
  again.pack(list);
  again.send(nullptr, 0);
  PropertyList back;
  back.unpack(again);
  if (back.getNProperties() != list.getNProperties()) __builtin_trap();
  for (auto a = list.beginProperty(), b = back.beginProperty(); a != list.endProperty(); ++a, ++b) {
    if (!(*a == *b)) __builtin_trap();
  }
}

// Open options read back: they pack into a frame that reads back as the same
// six flags.
void exerciseStoreOpenOptions(StoreOpenOptions const& options) {
  Packer again(0);
  again.pack(options);
  again.send(nullptr, 0);
  StoreOpenOptions back;
  back.setRulmCrossDomainAttributes();
  back.setAutoDecompress(!options.getAutoDecompress());
  back.unpack(again);
  if (back.hasRulmCrossDomainAttributes() != options.hasRulmCrossDomainAttributes() ||
      back.hasHeskOnlyDealWithOneAttributeSet() != options.hasHeskOnlyDealWithOneAttributeSet() ||
      back.getSparseReadOfAttributes() != options.getSparseReadOfAttributes() ||
      back.getAutoDecompress() != options.getAutoDecompress() || back.getRestoreMute() != options.getRestoreMute() ||
      back.getAutoSpecifyCSTFiles() != options.getAutoSpecifyCSTFiles())
    __builtin_trap();
}

// The content of an open attribute set or store as text: description, keys,
// count, and each attribute's description with a CRC of its values (read
// through the interface when there are not too many instances).
std::string contentOf(AttributeSet const& set) {
  std::string s = std::string(set.getName().c_str()) + "|" + set.getClass().c_str() + "|" + set.getSubClass().c_str();
  s += "|" + std::to_string(set.getNInstances()) + "|" + std::to_string(set.getNProperties());
  for (Attribute const& key : set.getKeyList()) s += std::string("|key ") + key.getName().c_str();
  for (Attribute const& a : set.getAttributeList()) {
    s += std::string("|") + a.getName().c_str() + " " + std::to_string(a.getDataType()) + " " +
         std::to_string(a.getLength());
    unsigned int n = set.getNInstances();
    if (n == 0 || n > (1u << 16)) continue;
    Attribute values = a;
    try {
      set.read(values, 1, 0);
      s += " " + std::to_string(AttributeHelper::calculateCRC(values));
    } catch (UtlExcept const&) {
      s += " refused";
    }
  }
  return s;
}

// A set read back: its values are read by range, list and distinct values,
// and it packs into a frame that reads back as the same set.
void exerciseInMemoryAttributeSet(InMemoryAttributeSet& set) {
  std::string const content = contentOf(set);
  unsigned int n = set.getNInstances();
  for (Attribute const& a : set.getAttributeList()) {
    if (n == 0 || n > (1u << 16)) break;
    try {
      Attribute values = a;
      set.read(values, std::vector<unsigned int>{n, 1, n});
      if (a.isSortable()) set.getUnique(values, hUtlSort::SortOrder::ASCENDING);
    } catch (UtlExcept const&) {
    }
  }
  Packer again(0);
  again.pack(set);
  again.send(nullptr, 0);
  InMemoryAttributeSet back{hHandle<Project>()};
  back.unpack(again);
  if (contentOf(back) != content) __builtin_trap();
}

// A store read back: every set it lists is opened, and it packs into a frame
// that reads back as the same store.
void exerciseInMemoryStore(InMemoryStore& store) {
  std::string const content = contentOf(store);
  std::list<hLCString> names = store.getAttributeSetList();
  for (hLCString const& name : names) {
    try {
      store.openAttributeSet(name);
      contentOf(store);
    } catch (UtlExcept const&) {
    }
  }
  store.openAttributeSet(hLCString());
  Packer again(0);
  again.pack(store);
  again.send(nullptr, 0);
  InMemoryStore back{hHandle<Project>()};
  back.unpack(again);
  if (contentOf(back) != content || back.getAttributeSetList().size() != names.size()) __builtin_trap();
}

// The object a refused frame must leave unchanged: a created set with one
// instance of one key.
template <class T>
void prefill(T& object) {
  KeyList keys;
  keys.addKey(Attribute("KEY", "", hINT32, 1, 0.0, 0.0));
  object.create(hLCString("before"), hLCString("c"), hLCString("d"), keys, nullptr);
  object.addInstances(1);
}

// A store is read into a closed one (an open store refuses to be read into),
// and opened again to be compared.
template <class T, class Exercise>
void readObject(Packer& p, bool closeFirst, Exercise exercise) {
  T object{hHandle<Project>()};
  prefill(object);
  std::string const before = contentOf(object);
  if (closeFirst) object.close();
  try {
    object.unpack(p);
  } catch (UtlExcept const&) {
    if (object.isOpen() == closeFirst) __builtin_trap();
    if (closeFirst) object.update(hLCString("before"), 0, hLCString(), hLCString(), nullptr);
    if (contentOf(object) != before) __builtin_trap();
    throw;
  }
  exercise(object);
}

void readFrames(Packer& p) {
  for (int guard = 0; guard < 10000 && p.getNextDataType() != 0; ++guard) {
    if (p.getNextDataType() != hPACKFRAME) {
      p.next();
      continue;
    }
    short magic = 0, version = 0;
    {
      Packer peek(p);
      peek.unpackFrame(magic, version);
    }
    switch (magic) {
      case 1301: {
        Property property;
        property.unpack(p);
        exerciseProperty(property);
        break;
      }
      case 1501: {
        KeyList keys;
        keys.unpack(p);
        exerciseKeyList(keys);
        break;
      }
      case 5629: {
        PropertyList list;
        list.unpack(p);
        exercisePropertyList(list);
        break;
      }
      case 6673: {
        StoreOpenOptions options;
        options.unpack(p);
        exerciseStoreOpenOptions(options);
        break;
      }
      case 3064:
        readObject<InMemoryAttributeSet>(p, false, exerciseInMemoryAttributeSet);
        break;
      case 3063:
        readObject<InMemoryStore>(p, true, exerciseInMemoryStore);
        break;
      default:
        p.unpackFrame(magic, version);
        p.skipFrame();
        break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  fuzzMessages(data, size, readFrames);
  return 0;
}
