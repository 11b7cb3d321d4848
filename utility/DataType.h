#ifndef UTILITY_DATATYPE_H
#define UTILITY_DATATYPE_H

#include "utility/hString.h"

// The element type of every value of the data model. The code sits in the
// low seven bits; two flags may be added to it:
//   hARRAYOF (128)   the value is an array of elements of the code;
//   hADDRESSOF (64)  the entry stands for data held elsewhere. The flag is
//                    recognised only while bit 32 is clear, so the frame
//                    markers (126, 127) and their arrays are never by-address.
// The enumeration is a 32-bit int; combined codes (hINT32 | hARRAYOF) are
// valid values of it.
enum DataType : int {
  hNOTYPE = 0,
  hINT8 = 1,
  hUINT8 = 2,
  hINT16 = 3,
  hUINT16 = 4,
  hINT32 = 5,
  hUINT32 = 6,
  hINT64 = 7,
  hUINT64 = 8,
  hINT128 = 9,
  hUINT128 = 10,
  hFLOAT32 = 11,
  hFLOAT64 = 12,
  hFLOAT128 = 13,
  hCHAR8 = 14,
  hUCHAR8 = 15,
  hBOOL8 = 16,
  hSTRING = 17,
  hDATE = 18,
  hLOB = 19,
  hCLOB = 20,
  hCOMPLEX32 = 21,
  hCOMPLEX64 = 22,
  hFLOAT16 = 23,
  hIBMFLOAT32 = 24,
  hENDFRAME = 126,
  hPACKFRAME = 127,
  hADDRESSOF = 64,
  hARRAYOF = 128
};

namespace hUtl {

// True when the by-address flag is set and recognised: (type & 96) == 64.
bool dataTypeIsAddressOf(DataType type);

// Bytes of one element, the flags dropped. An unknown code is fatal.
int dataTypeSize(DataType type);

// The display name: "AddressOf" and "ArrayOf" for the flags, then the
// enumerator's name ("ArrayOfhINT32"). An unknown code is fatal.
hString dataTypeName(int type);

// The type named by text, compared upper case without surrounding blanks and
// tabs ("float64", " HINT32 "); hNOTYPE for a name it does not know.
DataType dataTypeFromName(hString const& name);

// The class name ("Int32", "hString"), followed by "[]" for an array.
// Types without a class name and unknown codes are fatal.
hString dataTypeClass(int type);

// Converts n elements from src to dst. Only hINT8, hINT16, hINT32, hINT64,
// hFLOAT32 and hFLOAT64 take part; floats go to integers truncated toward
// zero. With clip, every conversion to a narrower type clamps the values
// that lie outside the target's range to its bounds and counts them in
// nClipped; NaNs are neither clamped nor counted. Without clip, integers
// narrowed keep their low-order bytes, a float goes to hINT8 through a 16-bit
// integer whose low byte is stored, and a Float64 beyond the Float32 range
// becomes an infinity.
//
// A float outside the range of an integer target (or of the 16-bit step for
// hINT8) gives the nearest bound also without clip, and a NaN gives 0 for
// every integer target, so that every input has a defined result.
// The buffers need no particular alignment.
void copyConvert(DataType srcType, void const* src, DataType dstType, void* dst, int n, bool clip, int& nClipped);
void copyConvert(DataType srcType, void const* src, DataType dstType, void* dst, int n);

}  // namespace hUtl

#endif
