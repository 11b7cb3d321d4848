/*
 * Holds the name and instance count of one attribute set and reads and writes them as a framed
 * entry of a Packer. pack always writes version 1 with a 32-bit count. unpack also accepts other
 * versions with a 64-bit count, skips what newer writers append, and stores the values only after
 * the whole frame has been read.
 */
#include "naming/AttributeSetDetails.h"

#include <cstdint>

#include "model/Packer.h"
#include "utility/Message.h"

const short AttributeSetDetails::Magic = 8765;
const short AttributeSetDetails::Version = 1;

AttributeSetDetails::AttributeSetDetails() : myName(), myNInstances(0) {}

AttributeSetDetails::AttributeSetDetails(hLCString const& name, unsigned int nInstances)
    : myName(name), myNInstances(nInstances) {}

// The Packable base is built fresh rather than copied; only the name and count pass to the copy.
AttributeSetDetails::AttributeSetDetails(AttributeSetDetails const& other)
    : Packable(), myName(other.myName), myNInstances(other.myNInstances) {}

AttributeSetDetails& AttributeSetDetails::operator=(AttributeSetDetails const& other) {
  if (this != &other) {
    myName = other.myName;
    myNInstances = other.myNInstances;
  }
  return *this;
}

AttributeSetDetails::~AttributeSetDetails() = default;

hLCString AttributeSetDetails::getName() const { return myName; }

unsigned int AttributeSetDetails::getNInstances() const { return myNInstances; }

void AttributeSetDetails::pack(Packer& packer) const {
  packer.packFrame(Magic, Version);
  // Packed through the hString overload, so the frame holds a plain string; unpack reads it back
  // into an hLCString.
  packer.pack(static_cast<hString const&>(myName));
  packer.pack(myNInstances);
  packer.endFrame();
}

void AttributeSetDetails::unpack(Packer& packer) {
  short magic = 0;
  short version = 0;
  packer.unpackFrame(magic, version);
  // Checked before any entry is read, so a foreign frame stops at its header.
  if (magic != Magic)
    Message::fatal("AttributeSetDetails::unpack", 0, "Wrong magic number %d, expected %d.", int(magic), int(Magic));
  // Read into locals so that a frame that fails part way leaves the object as it was.
  hLCString name;
  packer.unpack(name);
  unsigned int count = 0;
  // Example: a version 2 frame holding the Int64 0x100000005 gives a count of 5, its low 32 bits.
  if (version == 1) {
    packer.unpack(count);
  } else {
    long long wide = 0;
    packer.unpack(wide);
    count = static_cast<unsigned int>(static_cast<std::uint64_t>(wide) & 0xFFFFFFFFu);
  }
  // Versions 0 and 1 must end right after the count, or endFrame raises; newer versions may carry
  // more entries, which skipFrame passes over.
  if (version > 1)
    packer.skipFrame();
  else
    packer.endFrame();
  myName = name;
  myNInstances = count;
}
