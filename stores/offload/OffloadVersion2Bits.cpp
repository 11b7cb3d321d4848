/*
 * Implements the version-2 encoding of offload offsets, in which every offset is stored as a
 * float32. The header-word accessors move each float's bit pattern into or out of an int32 word
 * with memcpy. Record parsing goes to the shared scanner in float mode. Record writing rounds both
 * offsets to float32 before printing them with two decimals.
 */
#include "stores/offload/OffloadVersion2Bits.h"

#include <cstring>

namespace {

// memcpy reads the word's 32 bits as a float without breaking aliasing rules, and k counts words
// from 0.
float wordAsFloat(int32_t const* words, int k) {
  float value;
  std::memcpy(&value, words + k, sizeof value);
  return value;
}

void setWordAsFloat(int32_t* words, int k, double value) {
  // The double is first narrowed to float32, and only then are its bits copied into the word.
  float const f = static_cast<float>(value);
  std::memcpy(words + k, &f, sizeof f);
}

}  // namespace

int OffloadVersion2Bits::getVersion() const { return 2; }

int OffloadVersion2Bits::getOffsets(char const* text, double& first, double& increment, int& count) const {
  // Passing true makes the scanner read both offsets as float32 and stop at any value that is not
  // finite in float32.
  return scanOffsets(text, true, first, increment, count);
}

void OffloadVersion2Bits::writeOffsets(hString& text, double first, double increment, int count) const {
  // Rounding to float32 before printing makes the record carry the same value the header words
  // would hold.
  text.printf("%.2f %.2f %d", static_cast<double>(static_cast<float>(first)),
              static_cast<double>(static_cast<float>(increment)), count);
}

double OffloadVersion2Bits::getFileOffset(int32_t const* words) const { return wordAsFloat(words, fileOffsetWord); }

void OffloadVersion2Bits::setFileOffset(int32_t* words, double offset) const {
  setWordAsFloat(words, fileOffsetWord, offset);
}

void OffloadVersion2Bits::getFileOffsets(int32_t const* words, double& first, double& increment, double& last) const {
  first = wordAsFloat(words, firstOffsetWord);
  // The three offsets sit in consecutive words: first at 61, increment at 62, last at 63.
  increment = wordAsFloat(words, firstOffsetWord + 1);
  last = wordAsFloat(words, firstOffsetWord + 2);
}

void OffloadVersion2Bits::setFileOffsets(int32_t* words, double first, double increment, double last) const {
  double const values[] = {first, increment, last};
  for (int k = 0; k < 3; ++k) setWordAsFloat(words, firstOffsetWord + k, values[k]);
}
