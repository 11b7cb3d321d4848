#ifndef STORES_OFFLOAD_KELVOCONVERSION_H
#define STORES_OFFLOAD_KELVOCONVERSION_H

#include "utility/DataType.h"

// The Kelvo type codes that an offload attribute file stores for each
// attribute of its table, and the data types they stand for. One table
// serves both directions:
//
//   code  1 hINT32   2 hFLOAT32   3 hFLOAT64   4 hSTRING   69 hINT64
//
// hCHAR8 is also written as 4 (and so reads back as hSTRING). No other code
// is read and no other type written: hINT16 in particular has no code.
class KelvoConversion {
 public:
  // The data type of a code; any other code is fatal "Unexpected FT format:%d".
  static DataType FTToHesk(int code);
  // The code of a data type; any other type is fatal "Unexpected DataType :%s".
  static int heskToFT(DataType type);
};

#endif
