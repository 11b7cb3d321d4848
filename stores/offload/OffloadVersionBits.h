#ifndef STORES_OFFLOAD_OFFLOADVERSIONBITS_H
#define STORES_OFFLOAD_OFFLOADVERSIONBITS_H

#include <cstdint>

#include "utility/hString.h"

// How an offload data set writes its offsets: version 1 as 32-bit integers,
// version 2 as 32-bit floats. One encoding serves both the offsets record of
// the header file (record 3: first offset, increment, number of offsets) and
// the offset words of a data file's header (word 22: the file's own offset;
// words 61 to 63: the set's first offset, increment and last offset; words
// counted from 0, held in this machine's order).
//
//   OffloadVersion1Bits bits;
//   bits.setFileOffset(words, 150.0);            // word 22 = 150
//   double offset = bits.getFileOffset(words);
class OffloadVersionBits {
 public:
  virtual ~OffloadVersionBits();
  // 1 or 2.
  virtual int getVersion() const = 0;
  // Reads first offset, increment and count from the start of the text
  // (white space before each); the number of values read, 0 to 3, the values
  // not read left unchanged. Reading stops at a text that is no number of
  // the value's type, at an integer outside the 32-bit range and at a float
  // that is not finite in float32.
  virtual int getOffsets(char const* text, double& first, double& increment, int& count) const = 0;
  // Replaces text by the offsets record.
  virtual void writeOffsets(hString& text, double first, double increment, int count) const = 0;
  // Header word 22.
  virtual double getFileOffset(int32_t const* words) const = 0;
  virtual void setFileOffset(int32_t* words, double offset) const = 0;
  // Header words 61, 62 and 63.
  virtual void getFileOffsets(int32_t const* words, double& first, double& increment, double& last) const = 0;
  virtual void setFileOffsets(int32_t* words, double first, double increment, double last) const = 0;

 protected:
  // The three values of an offsets record, the two offsets as integers
  // ("%d") or as float32 ("%f"), the count as an integer: getOffsets.
  static int scanOffsets(char const* text, bool floats, double& first, double& increment, int& count);
  // Word numbers of the offsets in a data file's header.
  static constexpr int fileOffsetWord = 22;
  static constexpr int firstOffsetWord = 61;
};

#endif
