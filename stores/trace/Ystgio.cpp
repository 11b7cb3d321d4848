#include "stores/trace/Ystgio.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/base/UtBits.h"
#include "stores/trace/Yconvert.h"
#include "stores/trace/Yfswrapper.h"

using Ystg::Unit;

namespace {

constexpr bool littleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
// Blocks beyond 1 GiB are refused: no layout needs them, and a corrupt
// header must not make the engine allocate gigabytes.
constexpr int64_t largestBlock = int64_t(1) << 30;

Unit theUnits[Ystg::UNITS];
bool theTableReady = false;
unsigned char theScratch[Ystg::SCRATCH];
int32_t theDefaultBf = 256;

void prepareTable() {
  if (theTableReady) return;
  for (Unit& u : theUnits) u.stgfree = 0;
  theTableReady = true;
}

Unit* unitAt(int32_t unit) {
  prepareTable();
  return unit >= 0 && unit < Ystg::UNITS ? &theUnits[unit] : nullptr;
}

int32_t load(void const* at) {
  int32_t w;
  std::memcpy(&w, at, 4);
  return w;
}

void store(void* at, int32_t w) { std::memcpy(at, &w, 4); }

int32_t reversed(int32_t w) { return static_cast<int32_t>(__builtin_bswap32(static_cast<uint32_t>(w))); }

// n times 1000 in 32-bit wrap-around arithmetic.
int32_t thousandfold(int32_t n) { return static_cast<int32_t>(static_cast<uint32_t>(n) * 1000u); }

// Samples per 32-bit word of a data format.
int32_t packing(int32_t df) {
  if (df == 1 || df == 2) return 2;
  if (df == 17 || df == 18 || df == 19) return 4;
  return 1;
}

int64_t roundedUp512(int64_t n) { return (n + 511) / 512 * 512; }

// Record length of a layout (Part of the file format): the header and
// floor(nos / pck) sample words, rounded up to 512 bytes in file format 2.
int64_t recordLength(int32_t ff, int32_t df, int32_t nos) {
  int64_t const rl = 256 + 4 * int64_t(nos / packing(df));
  return ff == 1 ? rl : roundedUp512(rl);
}

// Whether word 10 shows the processor's byte order: marker 7 or 15 in bits
// 0-15, or 0 there with a code 1 to 8 in bits 20-31.
bool nativeMarker(int32_t w) {
  int32_t const low = w & 0xFFFF;
  int32_t const code = w >> 20;
  return low == 7 || low == 15 || (low == 0 && code >= 1 && code <= 8);
}

// stgswap from a word 10 as loaded: 0 in the processor's order, else the
// other order (assumed, with the message, when neither test passes).
int32_t swapOf(int32_t word10, char const* name) {
  int32_t const other = littleEndian ? 2 : 1;
  if (nativeMarker(word10)) return 0;
  if (nativeMarker(reversed(word10))) return other;
  std::fprintf(stderr, "For file %s, byte order is not available - assumed to be as CPU byte order \n", name);
  return other;
}

bool radionavigation(int32_t word6) { return word6 == 99999 || word6 == 9; }

void radionavigationBanner() {
  std::fputs("\n\n", stderr);
  std::fputs("------------------------------------------------------\n", stderr);
  std::fputs("|                RADIONAVIGATION TAPES ?             |\n", stderr);
  std::fputs("------------------------------------------------------\n\n", stderr);
}

void badRecordLengthBox() {
  std::fputs("\n\n", stderr);
  std::fputs("---------------------------------------------------------\n", stderr);
  std::fputs("|  RADIONAVIGATION TAPES : record length badly defined  |\n", stderr);
  std::fputs("---------------------------------------------------------\n\n", stderr);
}

bool seekTo(Unit const& u, int64_t offset) { return ZOVFSlseek(u.stgfd, offset, 0) == 0; }

// The file's size in bytes, -1 when unknown.
int64_t fileSize(Unit const& u) {
  struct stat record;
  return ZOVFSfstat(u.stgfd, &record) == 0 ? static_cast<int64_t>(record.st_size) : -1;
}

// Offset of the block of record n (n <= 0: the first block).
int64_t blockOffset(Unit const& u, int32_t n) {
  int32_t const nrpb = Ystg::recordsPerBlock(u);
  if (n <= 0 || nrpb <= 0) return u.stgfhl;
  return u.stgfhl + int64_t(u.stgbl) * ((n - 1) / nrpb);
}

// First record of the block of record n.
int32_t firstOfBlock(Unit const& u, int32_t n) {
  int32_t const nrpb = Ystg::recordsPerBlock(u);
  return (n - 1) / nrpb * nrpb + 1;
}

bool inBuffer(Unit const& u, int32_t n) {
  if (u.stglra < 1 || u.stgbp.empty()) return false;
  int32_t const f = firstOfBlock(u, u.stglra);
  return n >= f && n <= f + Ystg::recordsPerBlock(u) - 1;
}

unsigned char* bufferBytes(Unit& u) { return reinterpret_cast<unsigned char*>(u.stgbp.data()); }

// Byte offset of record n in the buffer of its block.
int64_t offsetInBuffer(Unit const& u, int32_t n) {
  return u.stgfcwl + u.stgbhl + int64_t(u.stgrl) * (n - firstOfBlock(u, n));
}

void newBuffer(Unit& u) {
  u.stgbp.assign(static_cast<size_t>((u.stgbl + 3) / 4), 0);
  u.stgcbhrw = 0;
}

// Records that a block of file format 1 holds by its control word C.
int32_t recordsByControlWord(Unit const& u, int32_t c) {
  int32_t const nrpb = Ystg::recordsPerBlock(u);
  if (c < u.stgbhl || u.stgrl <= 0) return 0;
  int64_t const k = (int64_t(c) - u.stgbhl) / u.stgrl;
  return k < nrpb ? static_cast<int32_t>(k) : nrpb;
}

// Reverses one record of the data format (bytes of it available: length).
void reverseRecord(unsigned char* record, int64_t length, int32_t df) {
  int32_t const words = static_cast<int32_t>(length / 4);
  switch (df) {
    case 3: case 5: case 7: case 17: case 18: case 21:
      UT_byteswapi(record, words);
      return;
    case 1: case 2:
      UT_byteswapi(record, words < 64 ? words : 64);
      if (length > 256) UT_byteswapi16(record + 256, static_cast<int32_t>((length - 256) / 2));
      return;
    case 19:
      UT_byteswapi(record, words < 64 ? words : 64);
      return;
    default:
      return;
  }
}

// Puts length bytes of the buffer between the file's byte order and the
// processor's: records by the data format's rules, control words and the
// block header of file format 1 as 32-bit words. controlWord is the block's
// leading control word in the processor's order.
void reverseBlock(Unit& u, int64_t length, int32_t controlWord) {
  unsigned char* block = bufferBytes(u);
  int64_t at = 0;
  int32_t records = 0;
  if (u.stgff == 1) {
    int64_t const head = 4 + int64_t(u.stgbhl) < length ? 4 + int64_t(u.stgbhl) : length;
    UT_byteswapi(block, static_cast<int32_t>(head / 4));
    at = head;
    records = recordsByControlWord(u, controlWord);
  } else {
    records = Ystg::recordsPerBlock(u);
  }
  for (int32_t r = 0; r < records && at < length; ++r, at += u.stgrl) {
    int64_t const available = length - at < u.stgrl ? length - at : u.stgrl;
    reverseRecord(block + at, available, u.stgdf);
  }
  if (u.stgff == 1 && at < length) UT_byteswapi(block + at, static_cast<int32_t>((length - at) / 4));
}

// Offset bytes on a little-endian processor: the sample words of each
// record of the block turned around, so that sample order and the
// most-significant-first order of the decoder change places.
void turnOffsetBytes(Unit& u, int32_t records) {
  if (!littleEndian || u.stgdf != 19) return;
  unsigned char* block = bufferBytes(u) + u.stgfcwl + u.stgbhl;
  for (int32_t r = 0; r < records; ++r)
    UT_byteswapi(block + int64_t(r) * u.stgrl + 256, (u.stgrl - 256) / 4);
}

// Records of the block in the buffer that lie in its first length bytes.
int32_t recordsIn(Unit const& u, int64_t length, int32_t controlWord) {
  if (u.stgff == 1) return recordsByControlWord(u, controlWord);
  int64_t const k = length / u.stgrl;
  int32_t const nrpb = Ystg::recordsPerBlock(u);
  return k < nrpb ? static_cast<int32_t>(k) : nrpb;
}

// Reads the block at the offset into the buffer, in the processor's order:
// 1 read; 0 no bytes there (the buffer cleared); -1 an error.
int32_t readBlock(Unit& u, int64_t offset) {
  if (u.stgbp.empty()) newBuffer(u);
  for (int attempt = 0;; ++attempt) {
    if (!seekTo(u, offset)) return -1;
    int32_t const got = Ystg::readFully(u.stgfd, u.stgbp.data(), u.stgbl);
    if (got < 0) return -1;
    std::memset(bufferBytes(u) + got, 0, static_cast<size_t>(u.stgbp.size() * 4 - static_cast<size_t>(got)));
    if (got == 0) return 0;
    int32_t control = load(bufferBytes(u));
    if (u.stgff == 1 && u.stgswap != 0) control = reversed(control);
    if (u.stgff == 1 && attempt == 0 && control >= 0 && int64_t(control) + 8 > u.stgbl) {
      // A longer block than those met so far: the block length grows to it.
      // A control word beyond the file's end is no block of it.
      int64_t const size = fileSize(u);
      if (size < 0 || offset + control + 8 > size) return -1;
      u.stgbl = control + 8;
      newBuffer(u);
      continue;
    }
    if (u.stgswap != 0) reverseBlock(u, got, control);
    turnOffsetBytes(u, recordsIn(u, got, control));
    return 1;
  }
}

// Writes the buffer out at the file's position (the start of the block of
// stglra), up to the highest record written into it, and clears it: 0, or
// -1 when the file took fewer bytes.
int32_t writeOut(Unit& u) {
  unsigned char* block = bufferBytes(u);
  int32_t const nrpb = Ystg::recordsPerBlock(u);
  int64_t length = offsetInBuffer(u, u.stgcbhrw) + u.stgrl + u.stglcwl;
  int32_t control = 0;
  if (u.stgff == 1) {
    int32_t count = nrpb;
    int64_t content = int64_t(u.stgbl) - 8;
    if ((u.stghrn - 1) / nrpb == (u.stgcbhrw - 1) / nrpb) {
      count = (u.stghrn - 1) % nrpb + 1;
      content = length - 8;
    } else {
      length = u.stgbl;  // a block inside the file goes out whole, trailing control word included
    }
    if (load(block) <= content) {
      store(block, static_cast<int32_t>(content));
      store(block + content + 4, static_cast<int32_t>(content));
    }
    control = load(block);
    int32_t const words[5] = {u.stgbhl / 4, count, (u.stglra - 1) / nrpb + 1, 7, u.stgrl};
    for (int32_t k = 0; k < 5 && k < u.stgbhl / 4; ++k) store(block + 4 + 4 * k, words[k]);
  }
  int32_t const records = recordsIn(u, length, control);
  turnOffsetBytes(u, records);
  if (u.stgswap != 0) reverseBlock(u, length, control);
  int32_t const written = ZOVFSwrite(u.stgfd, block, static_cast<int32_t>(length));
  std::memset(block, 0, static_cast<size_t>(length));
  u.stgcbhrw = 0;
  return written == length ? 0 : -1;
}

// Writes out a buffer holding written records, at the block of stglra.
int32_t writeOutIfDirty(Unit& u) {
  if (u.stgcbhrw <= 0 || u.stgbp.empty()) return 0;
  if (!seekTo(u, blockOffset(u, u.stglra))) return -1;
  return writeOut(u);
}

// Bytes a sample of the data format takes.
int32_t sampleBytes(int32_t df) { return 4 / packing(df); }

// The codings of 16-bit and packed samples work on whole 16- or 32-bit words.
bool needsWords(int32_t df) { return df == 1 || df == 2 || df == 3 || df == 17 || df == 18 || df == 19; }

bool wordAligned(void const* p) { return reinterpret_cast<uintptr_t>(p) % alignof(int32_t) == 0; }

// Bytes that count coded samples occupy; the packed codings use whole words.
size_t codedBytes(int32_t df, int32_t count) {
  size_t const bytes = size_t(count) * size_t(sampleBytes(df));
  return packing(df) == 4 ? (bytes + 3) / 4 * 4 : bytes;
}

// A damaged layout can put a record at any byte of the buffer: its samples
// are then coded in an aligned copy.
std::vector<int32_t> alignedCopy(int32_t df, unsigned char const* samples, int32_t count) {
  size_t const bytes = codedBytes(df, count);
  std::vector<int32_t> words((bytes + 3) / 4);
  std::memcpy(words.data(), samples, bytes);
  return words;
}

// Decodes count samples of the record into floats: 0, or -1 for a data
// format without a coding.
int32_t decode(int32_t df, unsigned char const* samples, float* out, int32_t count, int32_t word12) {
  if (needsWords(df) && !wordAligned(samples)) {
    std::vector<int32_t> words = alignedCopy(df, samples, count);
    return decode(df, reinterpret_cast<unsigned char const*>(words.data()), out, count, word12);
  }
  int32_t status = 0;
  int32_t const e = static_cast<int32_t>(0u - static_cast<uint32_t>(word12));
  switch (df) {
    case 1: yi162flt_(&status, reinterpret_cast<int16_t const*>(samples), out, &count, &e); return 0;
    case 2: ybgn2flt_(&status, reinterpret_cast<int16_t const*>(samples), out, &count, &e); return 0;
    case 3: yibm2i3e_(reinterpret_cast<int32_t const*>(samples), out, &count); return 0;
    case 5: case 7: case 21: std::memcpy(out, samples, size_t(count) * 4); return 0;
    case 17: yq82fltu_(&count, reinterpret_cast<int32_t const*>(samples), out, &e); return 0;
    case 18: yh82fltu_(&count, reinterpret_cast<int32_t const*>(samples), out, &e); return 0;
    case 19: yi82fltu_(&count, reinterpret_cast<int32_t const*>(samples), out); return 0;
    default: return -1;
  }
}

// Encodes count floats into the record's samples: 0, or -1 for a data
// format without a coding.
int32_t encode(int32_t df, float const* in, unsigned char* samples, int32_t count, int32_t e) {
  if (needsWords(df) && !wordAligned(samples)) {
    std::vector<int32_t> words = alignedCopy(df, samples, count);
    int32_t const result = encode(df, in, reinterpret_cast<unsigned char*>(words.data()), count, e);
    std::memcpy(samples, words.data(), codedBytes(df, count));
    return result;
  }
  int32_t status = 0, start = 0, stride = 1;
  switch (df) {
    case 1: yflt2i16_(&status, in, reinterpret_cast<int16_t*>(samples), &count, &e); return 0;
    case 2: yflt2bgn_(in, reinterpret_cast<int16_t*>(samples), &stride, &count, &e); return 0;
    case 3: yi3e2ibm_(in, reinterpret_cast<int32_t*>(samples), &count); return 0;
    case 5: case 7: case 21: std::memcpy(samples, in, size_t(count) * 4); return 0;
    case 17: yflt2q8u_(&count, in, &start, reinterpret_cast<int32_t*>(samples), &e); return 0;
    case 18: yflt2h8u_(&count, in, &start, reinterpret_cast<int32_t*>(samples), &e); return 0;
    case 19: {
      // The buffer keeps offset bytes most significant first; they are
      // coded in sample order between two turns of the words they touch.
      int32_t const words = (count + 3) / 4;
      if (littleEndian) UT_byteswapi(samples, words);
      yflt2i8u_(&count, in, &start, samples);
      if (littleEndian) UT_byteswapi(samples, words);
      return 0;
    }
    default: return -1;
  }
}

// The words of a record of nos samples: its header and the samples (at
// most the largest count).
int32_t wordsOf(int32_t nos) { return nos < 0 ? 64 : (nos > INT32_MAX - 64 ? INT32_MAX : nos + 64); }

// Samples the record's bytes have room for.
int32_t sampleRoom(Unit const& u) { return (u.stgrl - 256) / sampleBytes(u.stgdf); }

// Converts record n of the buffer into destination, n words of it.
int32_t convertOnRead(Unit& u, unsigned char const* record, int32_t words, int32_t* destination) {
  int32_t const header = words < 64 ? words : 64;
  std::memcpy(destination, record, size_t(header) * 4);
  if (words > 8 && destination[8] <= 63) destination[8] = thousandfold(destination[8]);
  if (words > 10) destination[10] = load(record + 40) & 0xFFFFF;
  if (words > 15) destination[15] = load(record + 60) | 7;
  if (words <= 64) return 0;
  int32_t const wanted = words - 64;
  int32_t const room = sampleRoom(u);
  int32_t const count = wanted < room ? wanted : room;
  float* out = reinterpret_cast<float*>(destination + 64);
  if (count < wanted) std::memset(out + count, 0, size_t(wanted - count) * 4);
  return count > 0 ? decode(u.stgdf, record + 256, out, count, load(record + 48)) : 0;
}

// The code of the data format in bits 20-31 of word 10 (file format 2).
int32_t formatCode(int32_t df) {
  if (df == 7) return 3;
  if (df > 21) return df - 16;
  if (df == 17) return 4;
  if (df == 18) return 5;
  if (df == 19) return 6;
  if (df == 21) return 8;
  return df;
}

int32_t convertOnWrite(Unit& u, int32_t const* source, int32_t words, unsigned char* record) {
  int32_t const header = words < 64 ? words : 64;
  std::memcpy(record, source, size_t(header) * 4);
  if (words > 8 && source[8] <= 63) store(record + 32, thousandfold(source[8]));
  if (words > 10) {
    int32_t w = source[10] & 0xFFFFF;
    if (u.stgff == 2) w |= static_cast<int32_t>(static_cast<uint32_t>(formatCode(u.stgdf)) << 20);
    store(record + 40, w);
  }
  if (words > 15 && u.stgff == 1) store(record + 60, (source[15] & ~7) | u.stgdf);
  if (words <= 64) return 0;
  int32_t const room = sampleRoom(u);
  int32_t const count = words - 64 < room ? words - 64 : room;
  return count > 0 ? encode(u.stgdf, reinterpret_cast<float const*>(source + 64), record + 256, count, source[12]) : 0;
}

// --- recognition ----------------------------------------------------------------------

// The 32-bit word at the offset, in the processor's order; false when the
// file does not hold it.
bool wordAt(Unit const& u, int64_t offset, int32_t& w) {
  unsigned char bytes[4];
  if (!seekTo(u, offset) || Ystg::readFully(u.stgfd, bytes, 4) != 4) return false;
  w = load(bytes);
  if (u.stgswap != 0) w = reversed(w);
  return true;
}

// File format 1: the label blocks join the file header; the first data
// block gives the layout. Each block is found by its own control word.
int32_t recogniseControlWordFile(Unit& u) {
  u.stgfcwl = u.stglcwl = 4;
  u.stgfhl = 38;
  int64_t at = 38;
  for (;;) {
    int32_t control = 0, type = 0;
    if (!wordAt(u, at, control) || control < 0 || int64_t(control) + 8 > largestBlock) return -1;
    int64_t const length = int64_t(control) + 8;
    bool label = control >= 16 && wordAt(u, at + 16, type) && type == 15;
    int32_t behind = 0;
    if (!label && control == 2256 && wordAt(u, at + 44, behind) && behind == 15) label = true;
    if (label) {
      if (u.stgfhl + length > INT32_MAX) return -1;
      u.stgfhl += static_cast<int32_t>(length);
      at += length;
      continue;
    }
    int32_t headerWords = 0, records = 0, word15 = 0;
    if (!wordAt(u, at + 4, headerWords) || !wordAt(u, at + 8, records)) return -1;
    if (headerWords < 0 || records < 1 || int64_t(4) * headerWords > control || at + length > fileSize(u)) return -1;
    u.stgbl = static_cast<int32_t>(length);
    u.stgbhl = 4 * headerWords;
    u.stgrl = (u.stgbl - 8 - u.stgbhl) / records;
    if (u.stgrl < 256 || !wordAt(u, at + 4 + u.stgbhl + 60, word15)) return -1;
    u.stgdf = (word15 & 7) == 0 ? 7 : (word15 & 7);
    return 1;
  }
}

// The blocking factor for a layout being fixed: the pending or default one.
int32_t blockingFactorFor(int32_t unit) {
  int32_t const bf = Ystggetbf(unit);
  return bf >= 1 ? bf : theDefaultBf;
}

// Fixes rl and bl of a file-format-2 layout from a first trace header; -1
// when it gives no usable sample count.
int32_t fixPlainLayout(Unit& u, int32_t unit, int32_t const* header) {
  int32_t const nos = Ystggetnos(header);
  if (nos < 0 && radionavigation(header[6])) {
    std::fprintf(stderr, "\nstggettype : NUMBER OF SAMPLES = %d \n", nos);
    badRecordLengthBox();
    return -1;
  }
  if (nos < 0) return -1;
  // The first record's header and samples lie in the file (its padding need not).
  if (u.stgfhl + recordLength(1, u.stgdf, nos) > fileSize(u)) return -1;
  int64_t const rl = recordLength(2, u.stgdf, nos);
  int64_t const bl = rl * blockingFactorFor(unit);
  if (bl > largestBlock) return -1;
  u.stgrl = static_cast<int32_t>(rl);
  u.stgbl = static_cast<int32_t>(bl);
  return 2;
}

// The data format a text header names in field 1.
int32_t textHeaderFormat(unsigned char const* image) {
  struct Name {
    char const* text;
    int32_t df;
  };
  static Name const names[] = {{"F1", 1},        {"F2", 2},        {"F3", 3},    {"F7", 7},
                               {"SEG8022", 17},  {"SEG8042", 18},  {"INT8", 19}, {"IEEE", 21}};
  for (Name const& n : names)
    if (std::memcmp(image + 8, n.text, std::strlen(n.text)) == 0) return n.df;
  return 0;
}

bool beginsTextHeader(unsigned char const* image) {
  return std::memcmp(image, "HEADER", 6) == 0 || std::memcmp(image, "ERROR", 5) == 0;
}

// Recognises the layout of the unit's file: the file format, or 0 or -1.
int32_t recognise(Unit& u, int32_t unit) {
  u.stgff = 0;
  unsigned char* image = theScratch;
  if (!seekTo(u, 0)) return -1;
  int32_t const got = Ystg::readFully(u.stgfd, image, Ystg::SCRATCH);
  if (got < 1) return -1;
  std::memset(image + got, 0, size_t(Ystg::SCRATCH - got));
  if (!seekTo(u, 0)) return -1;
  int32_t const first = load(image);
  bool const text = beginsTextHeader(image);
  if (first == 30 || reversed(first) == 30) {
    u.stgswap = first == 30 ? 0 : (littleEndian ? 2 : 1);
  } else if (!text) {
    u.stgswap = swapOf(load(image + 40), u.stgfn);
  }
  if (u.stgswap != 0 && !text) UT_byteswapi(image, Ystg::SCRATCH / 4);
  if (radionavigation(load(image + 24))) radionavigationBanner();

  if (first == 30 || reversed(first) == 30) {
    u.stgff = recogniseControlWordFile(u);
    if (!seekTo(u, 0)) return -1;
    return u.stgff;
  }

  int32_t header[64];
  if (text) {
    u.stgdf = textHeaderFormat(image);
    char field[9] = {};
    std::memcpy(field, image + 24, 8);
    long const length = std::strtol(field, nullptr, 10);
    if (length < 0 || length > largestBlock) return -1;
    u.stgfhl = static_cast<int32_t>(roundedUp512(length));
    unsigned char bytes[256];
    if (!seekTo(u, u.stgfhl) || Ystg::readFully(u.stgfd, bytes, 256) != 256 || !seekTo(u, 0)) return -1;
    std::memcpy(header, bytes, 256);
    u.stgswap = swapOf(header[10], u.stgfn);
    if (u.stgswap != 0) UT_byteswapi(header, 64);
  } else {
    uint16_t marker;
    std::memcpy(&marker, image + 40, 2);
    if (marker != 7 && marker != 0) return 0;
    std::memcpy(header, image, 256);
    u.stgdf = Ystggetdf(2, header);
  }
  u.stgff = 2;
  u.stgfcwl = u.stglcwl = u.stgbhl = 0;
  if (fixPlainLayout(u, unit, header) < 0) u.stgff = 0;
  return u.stgff != 0 ? 2 : -1;
}

// The free unit with the highest number, its fields cleared; -1 when all are in use.
int32_t takeUnit(char const* name, int32_t handle, int32_t rw) {
  prepareTable();
  for (int32_t unit = Ystg::UNITS - 1; unit >= 0; --unit) {
    Unit& u = theUnits[unit];
    if (u.stgfree != 0) continue;
    u = Unit();
    std::strcpy(u.stgfn, name);
    u.stgfree = 1;
    u.stgfd = handle;
    u.stgrw = rw;
    return unit;
  }
  return -1;
}

// Names that fit the table (below 256 characters).
bool fits(char const* name) { return std::strlen(name) < sizeof(Unit().stgfn); }

void freeUnit(Unit& u) {
  u.stgbp = std::vector<int32_t>();
  u.stgfree = 0;
}

// Bytes of whole blocks that one read of a run of records takes at most
// (always one block at least).
constexpr int64_t runReadBytes = int64_t(1) << 20;

// The blocks a run of records reads ahead of the unit's own buffer; one
// thread at a time, like the table.
std::vector<int32_t>& runBuffer() {
  static std::vector<int32_t> blocks;
  return blocks;
}

// Delivers a record in the processor's order: its 64 header words, as
// Ystgread gives them, to header, and nSamples samples to samples (when
// not null): those of the record's sample count that it has room for,
// zeros after them.
int32_t deliverSplit(Unit& u, unsigned char const* record, int32_t* header, float* samples, int32_t nSamples) {
  if (convertOnRead(u, record, 64, header) != 0) return -1;
  if (samples == nullptr) return 0;
  int32_t const nos = Ystggetnos(reinterpret_cast<int32_t const*>(record));
  int32_t const wanted = nos < 0 ? 0 : (nos < nSamples ? nos : nSamples);
  int32_t const room = sampleRoom(u);
  int32_t const count = wanted < room ? wanted : room;
  if (count > 0 && decode(u.stgdf, record + 256, samples, count, load(record + 48)) != 0) return -1;
  if (count < nSamples) std::memset(samples + (count > 0 ? count : 0), 0, size_t(nSamples - (count > 0 ? count : 0)) * 4);
  return 0;
}

int32_t readRecord(int32_t unit, int32_t record, int32_t words, int32_t* destination, bool storedWord10) {
  Unit* u = Ystg::unitInUse(unit);
  if (u == nullptr) return -1;
  int32_t const n = record == 0 ? u->stglra + 1 : record;
  if (n > u->stghrn) return 0;
  if (n < 1 || u->stgrl <= 0) return -1;
  if (!inBuffer(*u, n)) {
    if (writeOutIfDirty(*u) != 0) return -1;
    int32_t const r = readBlock(*u, blockOffset(*u, n));
    if (r <= 0) {
      u->stglra = 0;  // the buffer stands for no block
      return r;
    }
    u->stglra = n;
  }
  unsigned char const* at = bufferBytes(*u) + offsetInBuffer(*u, n);
  int32_t header[64];
  std::memcpy(header, at, 256);
  int32_t const nos = Ystggetnos(header);
  int32_t const all = wordsOf(nos);
  int32_t const wanted = words <= 0 || words > all ? all : words;
  int32_t const converted = convertOnRead(*u, at, wanted, destination);
  if (storedWord10 && wanted > 10) destination[10] = header[10];
  u->stglra = n;
  return converted == 0 ? 1 : -1;
}

}  // namespace

namespace Ystg {

Unit* unitInUse(int32_t unit) {
  Unit* u = unitAt(unit);
  return u != nullptr && u->stgfree == 1 ? u : nullptr;
}

int32_t recordsPerBlock(Unit const& u) {
  if (u.stgrl <= 0) return 0;
  return (u.stgbl - u.stgbhl - u.stgfcwl - u.stglcwl) / u.stgrl;
}

unsigned char* scratchImage() { return theScratch; }

int32_t readFully(int32_t handle, void* buffer, int32_t count) {
  int32_t got = 0;
  while (got < count) {
    int32_t const r = ZOVFSread(handle, static_cast<unsigned char*>(buffer) + got, count - got);
    if (r < 0) return -1;
    if (r == 0) break;
    got += r;
  }
  return got;
}

}  // namespace Ystg

extern "C" {

int32_t Ystgcreate(char const* name, int32_t fileFormat, int32_t dataFormat, int32_t blockingFactor) {
  int32_t const held = Ystgfntounit(name);
  if (held >= 0) return held;
  if (!fits(name)) return -1;
  int32_t const handle = ZOVFSopen3(name, O_RDWR | O_CREAT | O_TRUNC, 0777);
  if (handle < 0) return -1;
  int32_t const unit = takeUnit(name, handle, 2);
  if (unit < 0) {
    ZOVFSclose(handle);
    return -1;
  }
  Unit& u = theUnits[unit];
  u.stgff = fileFormat == 1 ? 1 : 2;
  if (u.stgff == 1) {
    u.stgfhl = 38;
    u.stgbhl = 40;
    u.stgfcwl = u.stglcwl = 4;
    unsigned char header[38];
    uint16_t const units[15] = {0xFFFF, 0xFFFF, 1, 1, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
                                0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    store(header, 30);
    std::memcpy(header + 4, units, 30);
    store(header + 34, 30);
    if (!seekTo(u, 0) || ZOVFSwrite(handle, header, 38) != 38) {
      ZOVFSclose(handle);
      freeUnit(u);
      return -1;
    }
  }
  u.stgdf = dataFormat < 1 ? 7 : (dataFormat == 5 ? 21 : dataFormat);
  Ystgsetbf(unit, blockingFactor);
  return unit;
}

int32_t Ystgopen(char const* name, int32_t blockingFactor) {
  int32_t const held = Ystgfntounit(name);
  if (held >= 0) return held;
  if (!fits(name)) return -2;
  int32_t rw = 2;
  int32_t handle = ZOVFSopen2(name, O_RDWR);
  if (handle < 0) {
    rw = 1;
    handle = ZOVFSopen2(name, O_RDONLY);
  }
  if (handle < 0) {
    std::fprintf(stderr, "Ystgopen: File %s open failure on unit %d.\n", name, -1);
    return -2;
  }
  int32_t const unit = takeUnit(name, handle, rw);
  if (unit < 0) {
    ZOVFSclose(handle);
    return -2;
  }
  Unit& u = theUnits[unit];
  Ystgsetbf(unit, blockingFactor);
  if (recognise(u, unit) <= 0) {
    std::fprintf(stderr, "Ystgopen: File %s read failure on unit %d.\n", name, unit);
    Ystgclose(unit, 1);
    return -3;
  }
  u.stghrn = Ystggetnor(unit);
  return unit;
}

int32_t Ystggetfil(int32_t* unit, char const* name, int32_t* header, int32_t* words, int32_t blockingFactor) {
  *unit = Ystgopen(name, blockingFactor);
  if (*unit < 0) return -1;
  int32_t const wanted = *words == 0 ? 64 : *words;
  if (Ystgread(*unit, 1, wanted, header) <= 0) return -1;
  *words = wordsOf(Ystggetnos(header));
  Unit& u = theUnits[*unit];
  u.stglra = 0;
  seekTo(u, u.stgfhl);
  return 0;
}

int32_t Ystgclose(int32_t unit, int32_t keep) {
  Unit* at = unitAt(unit);
  if (at == nullptr) return 3;
  if (at->stgfree != 1) return 1;
  Unit& u = *at;
  int32_t const written = writeOutIfDirty(u);
  ZOVFSclose(u.stgfd);
  std::string const name = u.stgfn;
  freeUnit(u);
  int32_t result = 0;
  if (keep == 0) result = std::remove(name.c_str()) == 0 ? 0 : -1;
  return written == 0 ? result : -1;
}

int32_t Ystgread(int32_t unit, int32_t record, int32_t words, int32_t* destination) {
  return readRecord(unit, record, words, destination, false);
}

int32_t Ystgread_wrnet(int32_t unit, int32_t record, int32_t words, int32_t* destination) {
  return readRecord(unit, record, words, destination, true);
}

int32_t Ystgreadrun(int32_t unit, int32_t first, int32_t count, unsigned char* headers, int64_t headerStride,
                    unsigned char* samples, int64_t sampleStride, int32_t nSamples) {
  Unit* at = Ystg::unitInUse(unit);
  if (at == nullptr || first < 1 || count < 0 || nSamples < 0) return -1;
  Unit& u = *at;
  if (u.stgrl <= 0) return -1;
  int32_t const last = count == 0 ? first - 1 : (first - 1 > u.stghrn - count ? u.stghrn : first + count - 1);
  int32_t const nrpb = Ystg::recordsPerBlock(u);
  // Plain blocks lie one after another: several are read at once, all but
  // the run's last, which the unit's buffer takes as Ystgread would.
  bool const plain = u.stgff == 2 && u.stgcbhrw <= 0 && nrpb > 0;
  int64_t const perRead = u.stgbl >= runReadBytes ? 1 : runReadBytes / u.stgbl;
  std::vector<int32_t> single;
  std::vector<int32_t> ordered;
  int32_t n = first;
  auto destination = [&](int32_t r) { return reinterpret_cast<int32_t*>(headers + (r - first) * headerStride); };
  auto samplesOf = [&](int32_t r) {
    return samples == nullptr ? nullptr : reinterpret_cast<float*>(samples + int64_t(r - first) * sampleStride);
  };
  while (n <= last) {
    int32_t const block = (n - 1) / (nrpb > 0 ? nrpb : 1);
    int32_t const lastBlock = (last - 1) / (nrpb > 0 ? nrpb : 1);
    if (plain && !inBuffer(u, n) && block < lastBlock) {
      int32_t const blocks = static_cast<int32_t>(std::min<int64_t>(perRead, lastBlock - block));
      int64_t const bytes = int64_t(blocks) * u.stgbl;
      std::vector<int32_t>& run = runBuffer();
      if (run.size() * 4 < static_cast<size_t>(bytes)) run.resize(static_cast<size_t>((bytes + 3) / 4));
      if (!seekTo(u, blockOffset(u, n))) return n > first ? n - first : -1;
      int32_t const got = Ystg::readFully(u.stgfd, run.data(), static_cast<int32_t>(bytes));
      if (got < 0) return n > first ? n - first : -1;
      unsigned char const* bytesRead = reinterpret_cast<unsigned char const*>(run.data());
      int32_t const end = (block + blocks) * nrpb;
      bool whole = true;
      for (; n <= end; ++n) {
        int64_t const offset = int64_t((n - 1) / nrpb - block) * u.stgbl + offsetInBuffer(u, n);
        if (offset + u.stgrl > got) {
          whole = false;
          break;
        }
        unsigned char const* record = bytesRead + offset;
        if (u.stgswap != 0 || (littleEndian && u.stgdf == 19)) {
          // Put in the processor's order as the unit's buffer would be.
          ordered.resize(static_cast<size_t>((u.stgrl + 3) / 4));
          std::memcpy(ordered.data(), record, static_cast<size_t>(u.stgrl));
          unsigned char* copy = reinterpret_cast<unsigned char*>(ordered.data());
          if (u.stgswap != 0) reverseRecord(copy, u.stgrl, u.stgdf);
          if (littleEndian && u.stgdf == 19) UT_byteswapi(copy + 256, (u.stgrl - 256) / 4);
          record = copy;
        }
        if (deliverSplit(u, record, destination(n), samplesOf(n), nSamples) != 0) return -1;
      }
      if (whole) continue;
    }
    // One record as Ystgread reads it.
    if (!plain || inBuffer(u, n) || block == lastBlock) {
      if (!inBuffer(u, n)) {
        if (writeOutIfDirty(u) != 0) return n > first ? n - first : -1;
        int32_t const r = readBlock(u, blockOffset(u, n));
        if (r <= 0) {
          u.stglra = 0;
          return n > first ? n - first : r;
        }
      }
      u.stglra = n;
      if (deliverSplit(u, bufferBytes(u) + offsetInBuffer(u, n), destination(n), samplesOf(n), nSamples) != 0)
        return -1;
    } else {
      single.resize(size_t(64) + size_t(nSamples));
      int32_t const r = readRecord(unit, n, 64 + nSamples, single.data(), false);
      if (r <= 0) return n > first ? n - first : r;
      std::memcpy(destination(n), single.data(), 256);
      int32_t const nos = Ystggetnos(single.data());
      int32_t const got = nos < 0 ? 0 : (nos < nSamples ? nos : nSamples);
      if (samples != nullptr) {
        std::memcpy(samplesOf(n), single.data() + 64, size_t(got) * 4);
        std::memset(samplesOf(n) + got, 0, size_t(nSamples - got) * 4);
      }
    }
    ++n;
  }
  if (last < first) return 0;
  u.stglra = last;
  return last - first + 1;
}

int32_t Ystgwrite(int32_t unit, int32_t record, int32_t words, int32_t const* source) {
  Unit* at = Ystg::unitInUse(unit);
  if (at == nullptr || at->stgrw != 2) return -1;
  Unit& u = *at;
  int32_t const nos = Ystggetnos(source);
  if (nos < 0) {
    if (radionavigation(source[6])) badRecordLengthBox();
    return -1;
  }
  if (u.stgbl == 0) {
    int64_t const rl = recordLength(u.stgff, u.stgdf, nos);
    int64_t const bl = rl * blockingFactorFor(unit) + (u.stgff == 1 ? 48 : 0);
    if (bl > largestBlock) return -1;
    u.stgrl = static_cast<int32_t>(rl);
    u.stgbl = static_cast<int32_t>(bl);
  }
  if (u.stgbp.empty()) newBuffer(u);
  int32_t const n = record == 0 ? u.stglra + 1 : record;
  if (n < 1) return -1;
  int64_t const lastBlock = blockOffset(u, u.stghrn);
  if (n > u.stghrn) u.stghrn = n;
  int32_t const all = wordsOf(nos);
  int32_t const given = words <= 0 || words > all ? all : words;
  if (!inBuffer(u, n)) {
    if (writeOutIfDirty(u) != 0) return -1;
    int64_t const offset = blockOffset(u, n);
    int32_t r = 0;
    if (offset <= lastBlock && Ystg::recordsPerBlock(u) > 1) {
      r = readBlock(u, offset);
      if (r < 0) return -1;
    }
    if (r == 0) std::fill(u.stgbp.begin(), u.stgbp.end(), 0);
    u.stglra = n;
  }
  int32_t const converted = convertOnWrite(u, source, given, bufferBytes(u) + offsetInBuffer(u, n));
  if (n > u.stgcbhrw) u.stgcbhrw = n;
  u.stglra = n;
  return converted;
}

int32_t Ystggetnor(int32_t unit) {
  Unit* u = Ystg::unitInUse(unit);
  if (u == nullptr) return -1;
  int32_t const nrpb = Ystg::recordsPerBlock(*u);
  if (nrpb <= 0) return 0;
  struct stat record;
  if (ZOVFSfstat(u->stgfd, &record) != 0) return -1;
  int64_t const data = static_cast<int64_t>(record.st_size) - u->stgfhl;
  if (data <= 0) return 0;
  int64_t const blocks = data / u->stgbl;
  int64_t const rest = data - int64_t(u->stgbl) * blocks;
  int64_t const count = nrpb * blocks + static_cast<int64_t>(static_cast<float>(rest) / static_cast<float>(u->stgrl) + 0.5f);
  return count > INT32_MAX ? INT32_MAX : static_cast<int32_t>(count);
}

int32_t Ystggethrn(int32_t unit) {
  Unit* u = Ystg::unitInUse(unit);
  return u != nullptr ? u->stghrn : -1;
}

void Ystggetunitinfo(int32_t unit, int32_t* fileFormat, int32_t* dataFormat) {
  Unit* u = Ystg::unitInUse(unit);
  *fileFormat = u != nullptr ? u->stgff : -1;
  *dataFormat = u != nullptr ? u->stgdf : -1;
}

int32_t Ystggetbf(int32_t unit) {
  Unit* u = unitAt(unit);
  if (u == nullptr) return -1;
  if (u->stgbf >= 1) {
    int32_t const pending = u->stgbf;
    u->stgbf = 0;
    return pending;
  }
  int32_t const nrpb = u->stgbl > 0 ? Ystg::recordsPerBlock(*u) : 0;
  return nrpb > 0 ? nrpb : -1;
}

int32_t Ystgsetbf(int32_t unit, int32_t blockingFactor) {
  Unit* u = unitAt(unit);
  if (u == nullptr) return -1;
  u->stgbf = blockingFactor < 1 ? theDefaultBf : blockingFactor;
  return u->stgbf;
}

int32_t Ystgsetdefbf(int32_t blockingFactor) {
  int32_t const previous = theDefaultBf;
  theDefaultBf = blockingFactor < 1 ? 256 : blockingFactor;
  return previous;
}

int32_t Ystgnewbf(int32_t unit, int32_t blockingFactor) {
  Unit* at = unitAt(unit);
  if (at == nullptr) return -1;
  Unit& u = *at;
  int32_t const bf = blockingFactor < 1 ? theDefaultBf : blockingFactor;
  int32_t const old = Ystggetbf(unit);
  if (old == bf || u.stgff == 1) return old;
  if (u.stgfree != 1) return -1;
  if (u.stgrl <= 0) {
    // No layout yet: the value waits for it.
    u.stgbf = bf;
    return old;
  }
  if (writeOutIfDirty(u) != 0) return -1;
  u.stgbp = std::vector<int32_t>();
  u.stgbf = 0;
  int64_t const bl = int64_t(u.stgrl) * bf;
  if (bl > largestBlock) return -1;
  u.stgbl = static_cast<int32_t>(bl);
  return readBlock(u, blockOffset(u, u.stglra)) > 0 ? old : -1;
}

int32_t Ystggetnos(int32_t const* header) {
  int32_t const si = header[8], tl = header[9];
  if (si < 1) return -1;
  int64_t const nos = si < 65 ? int64_t(tl) / si : 1000 * int64_t(tl) / si;
  if (nos < INT32_MIN) return INT32_MIN;
  return nos > INT32_MAX ? INT32_MAX : static_cast<int32_t>(nos);
}

int32_t Ystggetdf(int32_t fileFormat, int32_t const* header) {
  if (fileFormat == 1) return (header[15] & 7) == 0 ? 7 : header[15] & 7;
  int32_t c = header[10] >> 20;
  if (c != 0) {
    if (c == 4) c = 17;
    else if (c == 5) c = 18;
    else if (c == 6) c = 19;
    else if (c == 8) c = 21;
    if (c >= 5 && c <= 16) c += 16;
    if (c == 3) c = 7;
  } else {
    c = header[2] >> 20;
    if (c == 3) c = 7;
    else if (c == 4) c = 17;
    else if (c == 5) c = 18;
    else if (c == 6) c = 19;
    else if (c == 8) c = 21;
  }
  return c == 0 ? 7 : c;
}

int32_t Ystgfntounit(char const* name) {
  prepareTable();
  for (int32_t unit = 0; unit < Ystg::UNITS; ++unit)
    if (theUnits[unit].stgfree == 1 && std::strcmp(theUnits[unit].stgfn, name) == 0) return unit;
  return -1;
}
}
