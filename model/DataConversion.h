#ifndef MODEL_DATACONVERSION_H
#define MODEL_DATACONVERSION_H

#include <cstring>
#include <limits>

#include "model/DataPtr.h"

// Element loops shared by the data converters.
namespace DataConversion {

// Converts n values of type Src at in into values of type Dst at out with f.
// Each element is read whole before its converted value is written, so in
// and out may be the same array when both types have the same size.
template <class Src, class Dst, class F>
void convert(void const* in, void* out, unsigned long long n, F f) {
  unsigned char const* from = static_cast<unsigned char const*>(in);
  unsigned char* to = static_cast<unsigned char*>(out);
  for (unsigned long long i = 0; i < n; ++i) {
    Src value;
    std::memcpy(&value, from + i * sizeof(Src), sizeof(Src));
    Dst result = f(value);
    std::memcpy(to + i * sizeof(Dst), &result, sizeof(Dst));
  }
}

// Truncation of a floating-point value toward zero into the integer type I;
// a NaN or a value outside the range of I gives I's smallest value.
template <class I, class F>
I truncated(F v) {
  // -min() is a power of two, exact in F, and the first value above the range.
  F const low = static_cast<F>(std::numeric_limits<I>::min());
  F const high = -low;
  if (!(v > low - 1 && v < high)) return std::numeric_limits<I>::min();
  return static_cast<I>(v);
}

// A new buffer of the given type shaped like in: as many elements, a copy of
// its lengths, a values array of its own.
inline DataPtr newShapedLike(DataPtr const& in, DataType type) {
  unsigned int n = in.getNElements();
  return DataPtr(type, static_cast<void const*>(nullptr), n != 0 ? in.getLengths() : nullptr, n,
                 DataPtr::Copy);
}

}  // namespace DataConversion

#endif
