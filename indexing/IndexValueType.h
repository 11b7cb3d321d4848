#ifndef INDEXING_INDEXVALUETYPE_H
#define INDEXING_INDEXVALUETYPE_H

#include <type_traits>

#include "model/TypedDataConversion.h"
#include "utility/DataType.h"

// The four value types that the indexing tables can index, hINT32, hINT64,
// hFLOAT32 and hFLOAT64, as the C++ types int, long long, float and double,
// numbered 0 to 3 in that order (the infill table numbers its sixteen type
// pairs by them). withIndexValueType turns a data type known only at run time
// into a call of a generic function with a value of the matching C++ type:
//   withIndexValueType(attribute.getDataType(), [&](auto value) {
//     using T = decltype(value); ... });

template <class T>
struct IndexValueType;
template <>
struct IndexValueType<int> {
  static constexpr DataType dataType = hINT32;
  static constexpr int index = 0;
};
template <>
struct IndexValueType<long long> {
  static constexpr DataType dataType = hINT64;
  static constexpr int index = 1;
};
template <>
struct IndexValueType<float> {
  static constexpr DataType dataType = hFLOAT32;
  static constexpr int index = 2;
};
template <>
struct IndexValueType<double> {
  static constexpr DataType dataType = hFLOAT64;
  static constexpr int index = 3;
};

// The C++ type of index i (0 to 3).
template <int I>
struct IndexValueTypeAt;
template <>
struct IndexValueTypeAt<0> {
  typedef int type;
};
template <>
struct IndexValueTypeAt<1> {
  typedef long long type;
};
template <>
struct IndexValueTypeAt<2> {
  typedef float type;
};
template <>
struct IndexValueTypeAt<3> {
  typedef double type;
};

// Calls f with a zero of the C++ type of type and answers true; answers false,
// without calling f, for any other data type.
template <class F>
bool withIndexValueType(DataType type, F&& f) {
  return type != hINT16 && DataConversion::withElementType(type, [&](auto value) {
    if constexpr (!std::is_same<decltype(value), short>::value) f(value);
  });
}

#endif
