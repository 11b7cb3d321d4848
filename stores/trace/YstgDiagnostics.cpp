/*
 * Interprets a trace file's text header, prints a unit's layout and the version history to
 * standard error, and fills synthetic test traces. Ystggethd reads the start of the unit's file
 * into the engine's shared scratch image and copies the header text unchanged into the caller's
 * buffer. It then scans chosen 8-character fields into ints and reals by field index, and which
 * fields it scans depends on the survey kind it decodes from field 47. Every helper here addresses
 * field k as bytes 8k to 8k + 7 of that image. Ystgcreatrace keeps a process-wide count of the
 * traces it has made.
 */
#include "stores/trace/YstgDiagnostics.h"

#include <cstdio>
#include <cstring>

#include "stores/trace/Ystgio.h"
#include "stores/trace/Yfswrapper.h"

namespace {

// Never reset, so words 1 and 2 of the generated traces keep rising across all callers in the
// process.
int32_t theTestTraces = 0;

// Field k of the image as a zero-terminated text, from its character `from` on.
struct Field {
  // Copies 8 - from bytes starting at byte 8k + from into nine zeroed bytes, so the text stays
  // terminated even when the field is full; from 3 on "ABC1234" leaves "1234".
  Field(unsigned char const* image, int32_t k, int32_t from = 0) {
    std::memcpy(text, image + 8 * k + from, size_t(8 - from));
  }
  char text[9] = {};
};

// When the field holds no leading integer, ints[k] is left as it was, so callers can preset
// sentinels.
void scanInt(unsigned char const* image, int32_t k, int32_t* ints, int32_t from = 0) {
  int value;
  if (std::sscanf(Field(image, k, from).text, "%d", &value) == 1) ints[k] = value;
}

void scanFloat(unsigned char const* image, int32_t k, float* reals) {
  float value;
  if (std::sscanf(Field(image, k).text, "%f", &value) == 1) reals[k] = value;
}

// Compares only strlen(text) bytes at the start of the field, so "3D LAND" begins with "3D".
bool beginsWith(unsigned char const* image, int32_t k, char const* text) {
  return std::strncmp(reinterpret_cast<char const*>(image) + 8 * k, text, std::strlen(text)) == 0;
}

}  // namespace

extern "C" {

int32_t Ystggethd(int32_t unit, char* text, int32_t capacity, int32_t* ints, float* reals) {
  Ystg::Unit* u = Ystg::unitInUse(unit);
  // Returns 1 both for a unit not in use and for a failed seek to the file's start.
  if (u == nullptr || ZOVFSlseek(u->stgfd, 0, 0) != 0) return 1;
  unsigned char* image = Ystg::scratchImage();
  int32_t const got = Ystg::readFully(u->stgfd, image, Ystg::SCRATCH);
  if (got <= 0) return -1;
  // Zeroes the rest of the image so that a short file leaves no bytes from an earlier read in the
  // fields that are scanned.
  std::memset(image + got, 0, size_t(Ystg::SCRATCH - got));
  if (std::memcmp(image, "HEADER", 6) != 0 && std::memcmp(image, "ERROR", 5) != 0) return 4;
  int32_t length = -1;
  // Field 3 (bytes 24-31) gives the header length; length stays -1 when the field does not scan,
  // and the next line refuses that.
  std::sscanf(Field(image, 3).text, "%d", &length);
  // Rewinds again because reading the image moved the position, so text receives the file's first
  // length bytes.
  if (length < 0 || length > capacity || ZOVFSlseek(u->stgfd, 0, 0) != 0) return 4;
  if (Ystg::readFully(u->stgfd, text, length) != length) return 4;

  scanInt(image, 3, ints);
  scanInt(image, 42, ints);
  // Survey kind: a field starting "3D" gives 1, one starting "2D SEQ" gives 2, and anything else
  // gives 3, a bare "2D" included.
  ints[47] = beginsWith(image, 47, "3D") ? 1 : beginsWith(image, 47, "2D SEQ") ? 2 : 3;
  for (int32_t k : {52, 54, 56, 58}) scanFloat(image, k, reals);
  scanInt(image, 70, ints);
  scanInt(image, 71, ints);
  // Visits fields 73, 78, ..., 388, sixty-four in all, and skips any field that begins with '*'.
  for (int32_t k = 73; k <= 388; k += 5)
    if (!beginsWith(image, k, "*")) scanInt(image, k, ints);
  // Kind 3 reads only 394-397, each from its fourth character. Kind 2 reads 394 and 396 that way,
  // plus 398-404. Other kinds read 394 that way, 395-404 whole, and 405 as well.
  switch (ints[47]) {
    case 2:
      scanInt(image, 394, ints, 3);
      scanInt(image, 396, ints, 3);
      for (int32_t k : {398, 399, 400, 402, 403, 404}) scanInt(image, k, ints);
      scanFloat(image, 401, reals);
      break;
    case 3:
      for (int32_t k = 394; k <= 397; ++k) scanInt(image, k, ints, 3);
      break;
    default:
      scanInt(image, 394, ints, 3);
      for (int32_t k : {395, 396, 397, 398, 399, 400, 402, 403, 404}) scanInt(image, k, ints);
      scanFloat(image, 401, reals);
      scanFloat(image, 405, reals);
      break;
  }
  return 0;
}

int32_t Ystgdumptbl(int32_t unit, int32_t option) {
  Ystg::Unit const* u = Ystg::unitInUse(unit);
  if (u == nullptr) return -1;
  // Prints nine lines, and option above 1 adds six more; any stgff other than 1 is labelled VASKO.
  std::fprintf(stderr, "|  Filename        = %s\n", u->stgfn);
  std::fprintf(stderr, "|  File Descriteur = %d Access Mode = %d\n", u->stgfd, u->stgrw);
  std::fprintf(stderr, "|  File Format     = %d (%s) Data Format = %d\n", u->stgff, u->stgff == 1 ? "TRENN" : "VASKO",
               u->stgdf);
  std::fprintf(stderr, "|  File Header Length  = %d bytes \n", u->stgfhl);
  std::fprintf(stderr, "|  Block length        = %d bytes \n", u->stgbl);
  std::fprintf(stderr, "|  Block Header Length = %d bytes \n", u->stgbhl);
  std::fprintf(stderr, "|  Record Length       = %d bytes [trace + padding]\n", u->stgrl);
  std::fprintf(stderr, "|  Number Of Record Per Block = %d [Blocking Factor]\n", Ystg::recordsPerBlock(*u));
  std::fprintf(stderr, "|  Total Number Of Record     = %d\n", Ystggetnor(unit));
  if (option > 1) {
    std::fprintf(stderr, "|  First Control Word Length = %d bytes\n", u->stgfcwl);
    std::fprintf(stderr, "|  Last Control Word Length = %d bytes\n", u->stglcwl);
    std::fprintf(stderr, "|  Highest Record Number      = %d\n", u->stghrn);
    std::fprintf(stderr, "|  Last Record Accessed       = %d\n", u->stglra);
    std::fprintf(stderr, "|  Current Buffer Highest Record Written = %d\n", u->stgcbhrw);
    // An unallocated buffer prints as a null pointer rather than the data() of an empty vector.
    std::fprintf(stderr, "|  Buffer Pointer = %p\n", u->stgbp.empty() ? nullptr : static_cast<void const*>(u->stgbp.data()));
  }
  std::fflush(stderr);
  return 0;
}

int32_t Ystgversion(int32_t option) {
  // Lines printed by option: none below 0, one for 0 or 1, two for 2, ten for 3 or more.
  int32_t const version = 9;
  if (option >= 0) std::fprintf(stderr, "KORSAB main version number %d\n", version);
  if (option > 1) std::fputs("V9: Byte swap fully implemented.Using LARGEFILE options\n", stderr);
  if (option >= 3) {
    std::fputs("V8: Int8, SegDxxxx fully supported.\n", stderr);
    std::fputs("V7: Int8, SegDxxxx supported.\n", stderr);
    std::fputs("V6: Ystgnewbf, rec=nb.of words#nb.of samples.\n", stderr);
    std::fputs("V5: ANSI-C, bitwise vs logical AND, +64 word df=7, bf\n", stderr);
    std::fputs("V4: Includes Interpret Header\n", stderr);
    std::fputs("V3: Interfaces of the trace stores.\n", stderr);
    std::fputs("V2: Interfaces of the tape readers.\n", stderr);
    std::fputs("V1: Initial Version (Auto-test)\n", stderr);
  }
  return version;
}

int32_t Ystgcreatrace(int32_t traceLength, int32_t sampleInterval, int32_t cmp, int32_t* destination) {
  // Gives zero samples unless the interval is at least 1 and the length is positive; 4000 and 4
  // give 1000.
  int32_t const samples = sampleInterval >= 1 && traceLength > 0 ? traceLength / sampleInterval : 0;
  ++theTestTraces;
  // Subtracts in unsigned arithmetic, so extreme inputs wrap instead of overflowing; 4000 and 4
  // give 3996.
  destination[0] = static_cast<int32_t>(static_cast<uint32_t>(traceLength) - static_cast<uint32_t>(sampleInterval));
  destination[1] = theTestTraces;
  destination[2] = theTestTraces;
  destination[3] = cmp;
  destination[8] = sampleInterval;
  destination[9] = traceLength;
  destination[10] = 0x300007;
  destination[12] = 0;
  for (int32_t i = 0; i < samples; ++i) {
    // Widens to 64 bits before multiplying, so a large CMP cannot overflow int; CMP 12 with 1000
    // samples gives 120001 to 121000.
    float const value = static_cast<float>(int64_t(cmp) * 10000 + i + 1);
    // Samples start at word 64 as float bit patterns, so destination needs 64 + samples words.
    std::memcpy(destination + 64 + i, &value, 4);
  }
  return 0;
}
}
