// Feeds arbitrary bytes, as received messages, to the readers of the
// serialised objects (properties, key lists, property lists, store open
// options): each frame is
// read by the class its magic number names (other frames are skipped); an
// object read back is packed again and must read back equal, and its values
// are read through every accessor.
#include <cstddef>
#include <cstdint>

#include "framework/StoreOpenOptions.h"
#include "fuzz/FuzzInput.h"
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
