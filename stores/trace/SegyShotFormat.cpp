/*
 * Answers the fixed shot layout from a single table. The attribute list is built from the table in
 * its order, and offsets and storage types are looked up in it by name.
 */
#include "stores/trace/SegyShotFormat.h"

#include "utility/Message.h"

namespace {

struct Field {
  char const* name;
  int offset;
};

// The layout in attribute-list order; every field but TRACE is a 4-byte integer.
const Field fields[] = {
    {"TRACE", 240},          {"CMP", 20},        {"FFID", 8},          {"CHANNEL", 12},
    {"SHOT.UNIQUE.ID", 16},  {"SHOT.RW.X", 72},  {"SHOT.RW.Y", 76},    {"RCVR.RW.X", 80},
    {"RCVR.RW.Y", 84},       {"RCVR.LINE", 197}, {"RCVR.BIN", 201},    {"RCVR.UNIQUE.ID", 201},
    {"SEGY.REEL.COUNT", 4},  {"CMP_NUMBER", 24},
};

// A linear search of the table; names outside it give null, which both lookups turn into a fatal
// report.
Field const* findField(hUCString const& name) {
  for (Field const& f : fields) {
    if (name == f.name) return &f;
  }
  return nullptr;
}

}  // namespace

SegyShotFormat::SegyShotFormat() = default;

SegyShotFormat::~SegyShotFormat() = default;

std::list<Attribute> SegyShotFormat::doGetAttributeList() const {
  std::list<Attribute> attributes;
  for (Field const& f : fields) {
    hUCString const name(f.name);
    // TRACE is built from the binary header, which supplies its length and sample rate. CMP_NUMBER
    // is a plain 4-byte integer with no class; every other name takes its registered definition.
    if (name == "TRACE") {
      attributes.push_back(makeTraceAttribute(getBinaryHeader()));
    } else if (name == "CMP_NUMBER") {
      attributes.push_back(makePlain(name, hINT32));
    } else {
      attributes.push_back(makeDefinition(f.name));
    }
  }
  return attributes;
}

int SegyShotFormat::doGetAttributeOffset(hUCString const& name) const {
  Field const* f = findField(name);
  if (!f) Message::fatal("SegyShotFormat::getAttrbiteOffset", 0, "Attribute %s is not in this file.", name.c_str());
  return f->offset;
}

DataType SegyShotFormat::doGetSegyType(hUCString const& name) const {
  Field const* f = findField(name);
  if (!f) Message::fatal("SegyShotFormat::getSegyType", 0, "Attribute %s is not in this file.", name.c_str());
  // Only TRACE is stored as hFLOAT32; every other table entry is a 4-byte integer.
  return name == "TRACE" ? hFLOAT32 : hINT32;
}
