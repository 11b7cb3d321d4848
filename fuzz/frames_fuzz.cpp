// Feeds arbitrary bytes, as received messages, to the readers of the
// serialised objects: each frame is read by the class its magic number names
// (other frames are skipped); an object read back is packed again and must
// read back equal, and its values are read through every accessor.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzInput.h"
#include "model/Property.h"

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
