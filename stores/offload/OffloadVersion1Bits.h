#ifndef STORES_OFFLOAD_OFFLOADVERSION1BITS_H
#define STORES_OFFLOAD_OFFLOADVERSION1BITS_H

#include "stores/offload/OffloadVersionBits.h"

// Offsets as 32-bit integers: the offsets record "%d %d %d" (first offset
// and increment truncated toward zero), the header words as int32. A value
// that truncates to no 32-bit integer (or is not a number) is refused with
// a fatal report rather than written as an arbitrary word.
class OffloadVersion1Bits : public OffloadVersionBits {
 public:
  int getVersion() const override;
  int getOffsets(char const* text, double& first, double& increment, int& count) const override;
  void writeOffsets(hString& text, double first, double increment, int count) const override;
  double getFileOffset(int32_t const* words) const override;
  void setFileOffset(int32_t* words, double offset) const override;
  void getFileOffsets(int32_t const* words, double& first, double& increment, double& last) const override;
  void setFileOffsets(int32_t* words, double first, double increment, double last) const override;
};

#endif
