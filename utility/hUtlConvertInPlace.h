#ifndef UTILITY_HUTLCONVERTINPLACE_H
#define UTILITY_HUTLCONVERTINPLACE_H

#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

// Widening or same-width conversion of a packed array of numbers within its
// own storage: n values of type From, held from the first byte of the
// storage, become n values of type To over the same bytes. The storage must
// hold n values of the wider of the two types. Used where raw values read
// from a file have to become the values of an attribute without a second
// buffer.
//
//   // storage holds 3 shorts, sized for 3 ints
//   hUtl::convertInPlace(intStorage, 3, short());
//
// Integers widen with their sign; integers become the nearest float or
// double; floats become integers truncated toward zero, saturated at the
// target's limits, NaN giving 0.
namespace hUtl {

namespace convertInPlaceDetail {

template <typename To, typename From>
To convertOne(From value) {
  if constexpr (std::is_integral<To>::value && std::is_floating_point<From>::value) {
    if (std::isnan(value)) return 0;
    // The limits of To as From: the largest is rounded up to a power of two
    // and so is excluded; the smallest is a power of two and exact.
    From const low = static_cast<From>(std::numeric_limits<To>::min());
    From const high = -low;
    if (value <= low) return std::numeric_limits<To>::min();
    if (value >= high) return std::numeric_limits<To>::max();
    return static_cast<To>(value);
  } else {
    return static_cast<To>(value);
  }
}

}  // namespace convertInPlaceDetail

// Converts n values of type From packed at the start of data into n values
// of type To over the same storage; the third argument selects From only.
// A wider To is converted from the last value to the first, so that no raw
// value is overwritten before it is read. n of 0 or less does nothing.
template <typename To, typename From>
void convertInPlace(To* data, int n, From) {
  static_assert(std::is_arithmetic<To>::value && std::is_arithmetic<From>::value, "numbers only");
  static_assert(sizeof(To) >= sizeof(From), "narrowing in place is not supported");
  unsigned char* bytes = reinterpret_cast<unsigned char*>(data);
  auto one = [bytes](int i) {
    From raw;
    std::memcpy(&raw, bytes + static_cast<std::size_t>(i) * sizeof(From), sizeof(From));
    To converted = convertInPlaceDetail::convertOne<To>(raw);
    std::memcpy(bytes + static_cast<std::size_t>(i) * sizeof(To), &converted, sizeof(To));
  };
  if (sizeof(To) > sizeof(From)) {
    for (int i = n - 1; i >= 0; --i) one(i);
  } else {
    for (int i = 0; i < n; ++i) one(i);
  }
}

}  // namespace hUtl

#endif
