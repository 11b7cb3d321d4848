/*
 * Implements the version 1 offset encoding: offsets are stored as 32-bit integers truncated toward
 * zero, both in the offsets record text ("%d %d %d") and in word arrays at fileOffsetWord and the
 * three words from firstOffsetWord. A value that no 32-bit integer holds is fatal, and the error
 * names the calling method. Reading back widens the integers to double.
 */
#include "stores/offload/OffloadVersion1Bits.h"

#include <cmath>
#include <cstdint>

#include "utility/Message.h"

namespace {

// The value truncated toward zero; fatal when that is no 32-bit integer.
int32_t truncated(double value, char const* origin) {
  // The range test is negated so that NaN, which fails both comparisons, is fatal too. For
  // example, 12.5 becomes 12 and -2.7 becomes -2.
  double const t = std::trunc(value);
  if (!(t >= INT32_MIN && t <= INT32_MAX))
    Message::fatal(origin, 0, "Offset %.2f cannot be stored as a 32-bit integer.", value);
  return static_cast<int32_t>(t);
}

}  // namespace

int OffloadVersion1Bits::getVersion() const { return 1; }

int OffloadVersion1Bits::getOffsets(char const* text, double& first, double& increment, int& count) const {
  return scanOffsets(text, false, first, increment, count);
}

void OffloadVersion1Bits::writeOffsets(hString& text, double first, double increment, int count) const {
  char const* origin = "OffloadVersion1Bits::writeOffsets";
  text.printf("%d %d %d", truncated(first, origin), truncated(increment, origin), count);
}

double OffloadVersion1Bits::getFileOffset(int32_t const* words) const { return words[fileOffsetWord]; }

void OffloadVersion1Bits::setFileOffset(int32_t* words, double offset) const {
  words[fileOffsetWord] = truncated(offset, "OffloadVersion1Bits::setFileOffset");
}

void OffloadVersion1Bits::getFileOffsets(int32_t const* words, double& first, double& increment, double& last) const {
  first = words[firstOffsetWord];
  increment = words[firstOffsetWord + 1];
  last = words[firstOffsetWord + 2];
}

void OffloadVersion1Bits::setFileOffsets(int32_t* words, double first, double increment, double last) const {
  char const* origin = "OffloadVersion1Bits::setFileOffsets";
  // All three values are checked and truncated before the first word is stored.
  int32_t const values[] = {truncated(first, origin), truncated(increment, origin), truncated(last, origin)};
  for (int k = 0; k < 3; ++k) words[firstOffsetWord + k] = values[k];
}
