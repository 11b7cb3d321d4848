#ifndef STORES_TRACE_TESTING_ZOVTESTSUPPORT_H
#define STORES_TRACE_TESTING_ZOVTESTSUPPORT_H

// Test support for the Zov store (included by tests only): the attribute
// definitions the store looks up, and tape-image files and tape-set streams
// built from their layout alone, in either byte order: a 30- or 42-byte
// prefix, an optional label, a special trace or history traces, blocks of
// other types to be skipped, then blocks of seismic traces whose samples are
// given as coded units (16-bit for data formats 1 and 2, else 32-bit).

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "model/Attribute.h"
#include "naming/AttributeDefinitionTable.h"

namespace zovtest {

// Defines the store's named attributes with their data types; one of them
// may be given another type.
inline void defineAttributes(char const* changed = nullptr, DataType changedType = hINT32) {
  struct Definition {
    char const* name;
    DataType type;
  };
  Definition const definitions[] = {{"CMP", hINT32},       {"SHOT.UNIQUE.ID", hINT64}, {"CHANNEL", hINT32},
                                    {"INLINE", hINT32},    {"CROSSLINE", hINT32},      {"CMP.X", hFLOAT64},
                                    {"CMP.Y", hFLOAT64},   {"OFFSET", hFLOAT64},       {"TRACE", hFLOAT32}};
  for (Definition const& d : definitions) {
    DataType const type = changed != nullptr && std::strcmp(changed, d.name) == 0 ? changedType : d.type;
    int const length = std::strcmp(d.name, "TRACE") == 0 ? 0 : 1;  // TRACE is a vector
    AttributeDefinitionTable::instance().addDefinition(Attribute(d.name, d.name, type, length, 0.0, 0.0));
  }
}

// One trace: 64 header words and its coded sample units.
struct Trace {
  std::vector<int32_t> header = std::vector<int32_t>(64, 0);
  std::vector<uint32_t> units;
};

// Bytes of a stored sample of the data format.
inline int sampleBytes(int df) { return df == 1 || df == 2 ? 2 : 4; }

// Bytes in either byte order.
class Writer {
 public:
  explicit Writer(bool otherOrder) : myOther(otherOrder) {}
  void word(uint32_t v) {
    if (myOther) v = __builtin_bswap32(v);
    bytes.append(reinterpret_cast<char const*>(&v), 4);
  }
  void half(uint32_t u) {
    uint16_t v = static_cast<uint16_t>(u);
    if (myOther) v = __builtin_bswap16(v);
    bytes.append(reinterpret_cast<char const*>(&v), 2);
  }
  void zeros(size_t n) { bytes.append(n, '\0'); }
  // A block header: marker 10, traces, samples, type, bytes per trace.
  void blockHeader(uint32_t traces, uint32_t samples, uint32_t type, uint32_t bytesPerTrace) {
    for (uint32_t w : {10u, traces, samples, type, bytesPerTrace, 0u, 0u, 0u, 0u, 0u}) word(w);
  }
  void trace(Trace const& t, int df) {
    for (int32_t w : t.header) word(static_cast<uint32_t>(w));
    for (uint32_t u : t.units) sampleBytes(df) == 2 ? half(u) : word(u);
  }
  std::string bytes;

 private:
  bool myOther;
};

// The layout of a tape image or a tape-set stream.
struct Layout {
  bool otherOrder = false;
  bool longPrefix = false;      // images: the 42-byte prefix, 8 more bytes behind every block
  bool label = false;           // images: a 160-byte "HDR1" label
  int historyTraces = 1;        // tape sets: special history traces before the blocks
  int skippedBlocks = 0;        // blocks of type 15 before the seismic ones, two traces each
  int dataFormat = 5;           // WORD16 & 7 of every trace
  int tracesPerBlock = 1;
  std::vector<Trace> traces;    // every seismic trace, its samples as coded units
  size_t cutLastBlock = 0;      // images: bytes cut from the end of the file
};

// The bytes per trace of the layout (samples taken from the first trace).
inline uint32_t bytesPerTrace(Layout const& l) {
  return static_cast<uint32_t>(256 + l.traces.front().units.size() * static_cast<size_t>(sampleBytes(l.dataFormat)));
}

// The blocks of the layout: skipped blocks, then the seismic traces in
// blocks of tracesPerBlock (word 1 says tracesPerBlock for every block),
// each followed by additional bytes.
inline void blocks(Writer& w, Layout const& l, size_t additional) {
  uint32_t const samples = static_cast<uint32_t>(l.traces.front().units.size());
  uint32_t const bpt = bytesPerTrace(l);
  for (int b = 0; b < l.skippedBlocks; ++b) {
    w.blockHeader(2, samples, 15, bpt);
    w.zeros(2 * bpt + additional);
  }
  for (size_t first = 0; first < l.traces.size(); first += static_cast<size_t>(l.tracesPerBlock)) {
    w.blockHeader(static_cast<uint32_t>(l.tracesPerBlock), samples, 7, bpt);
    for (size_t k = first; k < first + static_cast<size_t>(l.tracesPerBlock) && k < l.traces.size(); ++k)
      w.trace(l.traces[k], l.dataFormat);
    w.zeros(additional);
  }
}

// A tape-image file.
inline std::string tapeImage(Layout const& l) {
  Writer w(l.otherOrder);
  size_t const additional = l.longPrefix ? 8 : 0;
  if (l.longPrefix) {
    w.word(30);
    w.zeros(38);
  } else {
    w.word(1);
    w.zeros(26);
  }
  if (l.label) {
    w.bytes += "HDR1";
    w.bytes.append(156, ' ');
  }
  w.zeros(2256 + additional);
  blocks(w, l, additional);
  w.bytes.resize(w.bytes.size() - l.cutLastBlock);
  return w.bytes;
}

// A tape-set stream: 30 bytes the reader drops, the history traces (first
// word 1), then the blocks.
inline std::string tapeStream(Layout const& l) {
  Writer w(l.otherOrder);
  w.zeros(30);
  for (int h = 0; h < l.historyTraces; ++h) {
    w.word(1);
    w.zeros(2252);
  }
  blocks(w, l, 0);
  return w.bytes;
}

// n traces of the data format with samples per trace units each: WORD01 the
// trace number, WORD16 the data format, WORD19 and WORD04 a line and cross
// line, and unit j of trace t = unit(t, j).
template <class Unit>
std::vector<Trace> traces(int n, int samples, int df, Unit unit) {
  std::vector<Trace> result(static_cast<size_t>(n));
  for (int t = 0; t < n; ++t) {
    Trace& trace = result[static_cast<size_t>(t)];
    trace.header[0] = t + 1;
    trace.header[15] = df;
    trace.header[18] = 1 + t / 5;
    trace.header[3] = 100 + t;
    for (int j = 0; j < samples; ++j) trace.units.push_back(unit(t, j));
  }
  return result;
}

inline uint32_t floatBits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

}  // namespace zovtest

#endif
