#ifndef STORES_OFFLOAD_OFFLOADVERSION2BITS_H
#define STORES_OFFLOAD_OFFLOADVERSION2BITS_H

#include "stores/offload/OffloadVersionBits.h"

// Offsets as 32-bit floats: the offsets record "%.2f %.2f %d" (first offset
// and increment rounded to float32 first), the header words as float32. A
// value beyond the float32 range becomes an infinity of its sign.
class OffloadVersion2Bits : public OffloadVersionBits {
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
