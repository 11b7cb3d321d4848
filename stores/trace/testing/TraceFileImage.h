#ifndef STORES_TRACE_TESTING_TRACEFILEIMAGE_H
#define STORES_TRACE_TESTING_TRACEFILEIMAGE_H

// Test support for the blocked trace files (included by tests only): the
// engine's units closed between tests, and the bytes of trace files built from the file layout alone, not by the engine,
// in either byte order: plain blocks with or without a text header, and
// control-word blocks with label blocks and a short last block. Samples are
// given as coded units (32-bit words, 16-bit units or bytes by the data
// format), so the tests state the floats they must decode to.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "stores/trace/Ystgio.h"

namespace tracetest {

// Closes every unit in use, keeping its file, and restores the default
// blocking factor: the engine's table is process-wide.
inline void closeEveryUnit() {
  for (int32_t unit = 0; unit < Ystg::UNITS; ++unit)
    if (Ystg::unitInUse(unit) != nullptr) Ystgclose(unit, 1);
  Ystgsetdefbf(256);
}

// One record: 64 header words and the coded sample units.
struct Record {
  std::vector<int32_t> header = std::vector<int32_t>(64, 0);
  std::vector<uint32_t> units;
};

// A header with sample interval si, trace length tl and word 10.
inline Record record(int32_t si, int32_t tl, int32_t word10, std::vector<uint32_t> units) {
  Record r;
  r.header[8] = si;
  r.header[9] = tl;
  r.header[10] = word10;
  r.units = std::move(units);
  return r;
}

// Bytes a sample unit of the data format takes.
inline int unitBytes(int df) {
  if (df == 1 || df == 2) return 2;
  if (df == 17 || df == 18 || df == 19) return 1;
  return 4;
}

class Writer {
 public:
  // otherOrder: the file's words are in the byte order opposite to this processor's.
  explicit Writer(bool otherOrder) : myOther(otherOrder) {}

  void word(int32_t w) {
    uint32_t v = static_cast<uint32_t>(w);
    if (myOther) v = __builtin_bswap32(v);
    bytes.append(reinterpret_cast<char const*>(&v), 4);
  }
  void half(uint32_t u) {
    uint16_t v = static_cast<uint16_t>(u);
    if (myOther) v = __builtin_bswap16(v);
    bytes.append(reinterpret_cast<char const*>(&v), 2);
  }
  void pad(size_t to) {
    if (bytes.size() < to) bytes.append(to - bytes.size(), '\0');
  }

  // The record: header words, samples by the data format, zeros to rl bytes.
  void trace(Record const& r, int df, size_t rl) {
    size_t const start = bytes.size();
    for (int32_t w : r.header) word(w);
    int const width = unitBytes(df);
    if (width == 4) {
      for (uint32_t u : r.units) word(static_cast<int32_t>(u));
    } else if (width == 2) {
      for (uint32_t u : r.units) half(u);
    } else if (df == 19) {
      for (uint32_t u : r.units) bytes += static_cast<char>(u);  // plain bytes in sample order
    } else {
      // Four samples to a word, the first in its most significant byte.
      for (size_t k = 0; k < r.units.size(); k += 4) {
        uint32_t w = 0;
        for (size_t j = 0; j < 4; ++j) w |= (k + j < r.units.size() ? r.units[k + j] & 0xFF : 0) << (24 - 8 * j);
        word(static_cast<int32_t>(w));
      }
    }
    pad(start + rl);
  }

  std::string bytes;

 private:
  bool myOther;
};

// A plain-block file: the text header (fields as given, padded with blanks
// to its length field, then zeros to the next 512 bytes) when one is given,
// then the records of rl bytes each.
inline std::string plainFile(int df, std::vector<Record> const& records, size_t rl, bool otherOrder,
                             std::string const& textHeader = "") {
  Writer w(otherOrder);
  if (!textHeader.empty()) {
    w.bytes = textHeader;
    w.pad((textHeader.size() + 511) / 512 * 512);
  }
  for (Record const& r : records) w.trace(r, df, rl);
  return w.bytes;
}

// Text header fields: field k at bytes 8k to 8k + 7, each padded with blanks.
inline std::string textFields(std::vector<std::pair<int, std::string>> const& fields, size_t length) {
  std::string text(length, ' ');
  for (auto const& f : fields) text.replace(static_cast<size_t>(8 * f.first), f.second.size(), f.second);
  return text;
}

// A control-word file: the 38-byte file header, optionally a label block of
// each kind (block-header word 3 of 15; control word 2256 with word 15 at
// byte 44), then blocks of nrpb records of rl bytes (the last one short).
inline std::string controlWordFile(int df, std::vector<Record> const& records, size_t rl, int nrpb, bool otherOrder,
                                   bool labels) {
  Writer w(otherOrder);
  w.word(30);
  for (int k = 0; k < 15; ++k) w.half(k == 2 || k == 3 ? 1 : 0xFFFF);
  w.word(30);
  if (labels) {
    w.word(120);
    for (int k = 0; k < 30; ++k) w.word(k == 3 ? 15 : 0x20202020);
    w.word(120);
    size_t const start = w.bytes.size();
    w.word(2256);
    for (int k = 0; k < 10; ++k) w.word(k == 3 ? 1 : 0);
    w.word(15);
    w.pad(start + 4 + 2256);
    w.word(2256);
  }
  int32_t block = 0;
  for (size_t first = 0; first < records.size(); first += static_cast<size_t>(nrpb)) {
    size_t const count = std::min(records.size() - first, static_cast<size_t>(nrpb));
    int32_t const content = static_cast<int32_t>(40 + count * rl);
    w.word(content);
    for (int32_t h : {10, static_cast<int32_t>(count), ++block, 7, static_cast<int32_t>(rl), 0, 0, 0, 0, 0}) w.word(h);
    for (size_t k = 0; k < count; ++k) w.trace(records[first + k], df, rl);
    w.word(content);
  }
  return w.bytes;
}

}  // namespace tracetest

#endif
