#ifndef STORES_TRACE_SEGYVALUECONVERSION_H
#define STORES_TRACE_SEGYVALUECONVERSION_H

#include "model/Attribute.h"
#include "stores/trace/SegyBinaryHeader.h"
#include "utility/DataType.h"

// Brings the values a SEG-Y store has just extracted into an attribute to
// the attribute's own data type, in the attribute's storage. After the
// extraction the storage holds the attribute's total number of values packed
// from its first byte, in the type the field has in the file (hINT16, hINT32
// or hFLOAT32) and in host byte order, except the samples of "TRACE" in IBM
// format (code 1), which are in the file's byte order.
//
//   recordBuffer->extractRange(...);                       // raw values
//   SegyValueConversion::convert(attribute, layout.getSegyType(name), *header);
//
// Samples: IBM floats (code 1) become IEEE singles, the words of a
// little-endian file reversed first so that the conversion sees big-endian
// words; codes 5 and 6 are used as they are. Header words widen or turn into
// the attribute's type (hINT16 into hINT32, hINT64, hFLOAT32, hFLOAT64;
// hINT32 into hINT64, hFLOAT32, hFLOAT64; hFLOAT32 into hINT32, hINT64,
// hFLOAT64, truncated toward zero); narrowing and other types are refused.
// Every refusal is a fatal report with origin
// "SegyDiskFile::local_doConversion" and comes before any value changes.
class SegyValueConversion {
 public:
  // Converts attribute in place from fileType, the field's type in the file;
  // header gives the sample format code and the file's byte order.
  static void convert(Attribute& attribute, DataType fileType, SegyBinaryHeader& header);
  // Refuses, as convert would and before any value is extracted, a field of
  // fileType that convert does not turn into the attribute's type; samples
  // ("TRACE") must be read as hFLOAT32. Converts nothing.
  static void check(Attribute const& attribute, DataType fileType);
};

#endif
