/*
 * Answers the layout queries: getAttributeList, getAttributeOffset and getSegyType each forward to
 * a virtual hook that a subclass may override. The base hooks describe a three-attribute layout at
 * fixed offsets. The setters hold the store class and subclass, the key names and a shared binary
 * header. getAttributeList needs that header before it runs, because the TRACE attribute is sized
 * from it.
 */
#include "stores/trace/SegyFormatBase.h"

#include "naming/AttributeDefinition.h"
#include "utility/Message.h"

SegyFormatBase::SegyFormatBase() = default;

SegyFormatBase::~SegyFormatBase() = default;

std::list<Attribute> SegyFormatBase::getAttributeList() const {
  // The header is checked here rather than in the hook, so every override of doGetAttributeList is
  // guarded the same way.
  if (myBinaryHeader.isEmpty()) {
    Message::fatal("SegyFormatBase::getAttributeList", 0, "A SegyBinaryHeader is required.");
  }
  return doGetAttributeList();
}

int SegyFormatBase::getAttributeOffset(hUCString const& name) const { return doGetAttributeOffset(name); }

DataType SegyFormatBase::getSegyType(hUCString const& name) const { return doGetSegyType(name); }

SegyFormatBase::KeyNames& SegyFormatBase::getKeyNames() { return myKeyNames; }

void SegyFormatBase::addKey(hUCString const& name) { myKeyNames.push_back(name); }

// The upper-case text is stored as an hLCString, so getStoreClass returns the lower-case form.
void SegyFormatBase::setStoreClass(hUCString const& storeClass) { myStoreClass = storeClass.c_str(); }

void SegyFormatBase::setStoreSubClass(hUCString const& storeSubClass) { myStoreSubClass = storeSubClass.c_str(); }

hLCString const& SegyFormatBase::getStoreClass() const { return myStoreClass; }

hLCString const& SegyFormatBase::getStoreSubClass() const { return myStoreSubClass; }

void SegyFormatBase::setBinaryHeader(hHandle<SegyBinaryHeader> header) { myBinaryHeader = header; }

hHandle<SegyBinaryHeader> SegyFormatBase::getHeader() const { return myBinaryHeader; }

SegyBinaryHeader& SegyFormatBase::getBinaryHeader() const { return *myBinaryHeader; }

// Dividing the interval by 1000 turns it into the rate, so an interval of 4000 gives 4.0 and 2000
// gives 2.0.
Attribute SegyFormatBase::makeTraceAttribute(SegyBinaryHeader const& header) {
  // The 16-bit field is taken unsigned: counts above 32767 are what they say.
  return AttributeDefinition::getDefinition("TRACE", static_cast<unsigned short>(header.getNumberSamplePerTrace()),
                                            header.getSampleInterval() / 1000.0, 0.0);
}

Attribute SegyFormatBase::makeDefinition(char const* name) {
  return AttributeDefinition::getDefinition(name, 0, 0.0, 0.0);
}

Attribute SegyFormatBase::makePlain(hUCString const& name, DataType type) {
  return Attribute(name, "", type, 1, 0.0, 0.0);
}

// The minimal layout: the samples, the CMP number and the trace's sequence
// number in the file.
std::list<Attribute> SegyFormatBase::doGetAttributeList() const {
  std::list<Attribute> attributes;
  attributes.push_back(makeTraceAttribute(getBinaryHeader()));
  attributes.push_back(makeDefinition("CMP"));
  attributes.push_back(makeDefinition("SEGY.REEL.COUNT"));
  return attributes;
}

// These are byte offsets from the start of the trace record. The two integers sit inside the
// 240-byte trace header, and the samples start at 240, right after it.
int SegyFormatBase::doGetAttributeOffset(hUCString const& name) const {
  if (name == "SEGY.REEL.COUNT") return 4;
  if (name == "CMP") return 20;
  if (name == "TRACE") return 240;
  Message::fatal("SegyFormatBase::doGetAttributeOffset", 0, "Attribute %s is not in this file.", name.c_str());
}

// Each type matches the field at its offset in doGetAttributeOffset: 4-byte integers for the
// counters, 4-byte floats for the samples.
DataType SegyFormatBase::doGetSegyType(hUCString const& name) const {
  if (name == "SEGY.REEL.COUNT" || name == "CMP") return hINT32;
  if (name == "TRACE") return hFLOAT32;
  Message::fatal("SegyFormatBase::doGetSegyType", 0, "Attribute %s is not in this file.", name.c_str());
}
