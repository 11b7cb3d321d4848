#ifndef UTILITY_NOVALUE_H
#define UTILITY_NOVALUE_H

// The no-value marker of the numeric element types: the value whose bytes
// are all 0xFE (Int32 -16843010, Float32 -1.69473953e+38, ...). The float
// markers are ordinary finite numbers and compare as numbers, so a NaN is
// never a marker. Because every marker is one byte value repeated, an array
// is set to no-value by filling its bytes with 0xFE.
//
// The array forms take at least one element; an empty array is fatal.
// The 64-bit forms exist for both long and long long, so that the fixed-width
// types of this platform (std::int64_t is long) take them too.
namespace hUtl {

namespace noValue {
constexpr signed char int8 = -2;
constexpr unsigned char uint8 = 0xFE;
constexpr short int16 = -258;
constexpr unsigned short uint16 = 0xFEFE;
constexpr int int32 = -16843010;
constexpr unsigned int uint32 = 0xFEFEFEFEu;
constexpr long long int64 = -72340172838076674LL;
constexpr unsigned long long uint64 = 0xFEFEFEFEFEFEFEFEull;
constexpr float float32 = -0x1.fdfdfcp+126f;
constexpr double float64 = -0x1.efefefefefefep+1008;
}  // namespace noValue

#define UTILITY_NOVALUE_SCALAR(T, marker)                     \
  inline void setNoValue(T& value) { value = static_cast<T>(marker); }    \
  inline bool isNoValue(T const& value) { return value == static_cast<T>(marker); } \
  inline unsigned int replaceNoValue(T& value, T newValue) { \
    if (value != static_cast<T>(marker)) return 0;                         \
    value = newValue;                                         \
    return 1;                                                 \
  }                                                           \
  void setNoValue(T* values, unsigned int n);                 \
  bool isNoValue(T const* values, unsigned int n);            \
  unsigned int replaceNoValue(T* values, unsigned int n, T newValue);

UTILITY_NOVALUE_SCALAR(signed char, noValue::int8)
UTILITY_NOVALUE_SCALAR(unsigned char, noValue::uint8)
UTILITY_NOVALUE_SCALAR(short, noValue::int16)
UTILITY_NOVALUE_SCALAR(unsigned short, noValue::uint16)
UTILITY_NOVALUE_SCALAR(int, noValue::int32)
UTILITY_NOVALUE_SCALAR(unsigned int, noValue::uint32)
UTILITY_NOVALUE_SCALAR(long, noValue::int64)
UTILITY_NOVALUE_SCALAR(unsigned long, noValue::uint64)
UTILITY_NOVALUE_SCALAR(long long, noValue::int64)
UTILITY_NOVALUE_SCALAR(unsigned long long, noValue::uint64)
UTILITY_NOVALUE_SCALAR(float, noValue::float32)
UTILITY_NOVALUE_SCALAR(double, noValue::float64)

#undef UTILITY_NOVALUE_SCALAR

}  // namespace hUtl

#endif
