/*
 * Copies a 512-byte header into a zeroed buffer and decides from word 1 alone whether it is valid
 * and in which byte order. A header that is valid only after reversal keeps its words reversed,
 * which puts it in host order. The extension marker is looked up only in a valid copy. Values are
 * read from the copy by memcpy, so the alignment of the caller's bytes does not matter.
 */
#include "stores/text/FdmBinaryHeader.h"

#include <climits>
#include <cmath>
#include <cstring>

namespace {

// Word 1 as a count: a whole number of at least 1.
bool isCount(float w) {
  if (std::isnan(w)) return false;
  float integral = 0.0f;
  float const fraction = std::modf(w, &integral);
  // modf splits 3.0 into 3 and 0, which counts, and 0.5 into 0 and 0.5, which does not.
  return integral >= 1.0f && fraction == 0.0f;
}

}  // namespace

FdmBinaryHeader::FdmBinaryHeader(unsigned char const* bytes, std::size_t available)
    : myHeaderLength(LENGTH), myWords(new unsigned char[LENGTH]), myValid(false), myExtended(false),
      myEndianChanged(false) {
  std::size_t const length = static_cast<std::size_t>(myHeaderLength);
  std::memset(myWords, 0, length);
  std::size_t const n = available < length ? available : length;
  if (bytes != nullptr && n > 0) std::memcpy(myWords, bytes, n);
  if (bytes == nullptr || n < length) return;  // a short header is never valid
  myValid = myDecideValidity();
  if (myValid) myExtended = myHasMarker();
}

FdmBinaryHeader::~FdmBinaryHeader() { delete[] myWords; }

bool FdmBinaryHeader::myDecideValidity() {
  float const host = myFloat(1);
  // Host order is tried first, with an upper bound of 100000. Failing that, the whole copy is
  // reversed and word 1 is retried without a bound, so a header that fails both tries is left
  // reversed.
  if (isCount(host) && host <= 100000.0f) return true;
  reverseWords(myWords, LENGTH / 4);
  if (isCount(myFloat(1))) {
    myEndianChanged = true;
    return true;
  }
  return false;
}

bool FdmBinaryHeader::myHasMarker() const {
  unsigned char const* m = myWords + 72;
  if (std::memcmp(m, "VFDM", 4) == 0) return true;
  // Reversing word 18 turns "VFDM" into "MDFV" and back, so a reversed copy accepts either
  // spelling; in host order only "VFDM" is accepted.
  return myEndianChanged && std::memcmp(m, "MDFV", 4) == 0;
}

float FdmBinaryHeader::myFloat(int word) const {
  float value;
  std::memcpy(&value, myWords + 4 * word, 4);
  return value;
}

int FdmBinaryHeader::myExtendedInt(int word) const {
  if (!myExtended) return -1;
  int32_t value;
  std::memcpy(&value, myWords + 4 * word, 4);
  return value;
}

int FdmBinaryHeader::truncate(double value) {
  if (std::isnan(value)) return 0;
  // For example, 3e9 gives INT_MAX, and -3.5 gives -3 because the cast truncates toward zero.
  if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(value);
}

void FdmBinaryHeader::reverseWords(void* words, std::size_t n) {
  unsigned char* p = static_cast<unsigned char*>(words);
  for (std::size_t i = 0; i < n; ++i, p += 4) {
    unsigned char t = p[0];
    p[0] = p[3];
    p[3] = t;
    t = p[1];
    p[1] = p[2];
    p[2] = t;
  }
}
