/*
 * The tests check hUtl::convertInPlace by packing raw values at the start of a buffer sized for
 * the wider type, converting them in place and reading the results back. They cover widening with
 * sign, the nearest float for integers, truncation toward zero, saturation at the target's limits,
 * NaN giving 0, and counts of 0 or below.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "utility/hUtlConvertInPlace.h"

namespace {

// Storage sized for the wider type, the raw values packed at its start, then
// converted in place; returns the converted values.
template <typename To, typename From>
std::vector<To> convert(std::vector<From> const& raw) {
  // Sized for n values of the wider type, as convertInPlace requires.
  std::size_t const bytes = raw.size() * std::max(sizeof(To), sizeof(From));
  // One spare element keeps the buffer non-empty for an empty input. The 99 marks slots no raw
  // value wrote.
  std::vector<To> storage(bytes / sizeof(To) + 1, To(99));
  std::memcpy(storage.data(), raw.data(), raw.size() * sizeof(From));
  // From() only selects the source type, and its value is unused.
  hUtl::convertInPlace(storage.data(), static_cast<int>(raw.size()), From());
  return std::vector<To>(storage.begin(), storage.begin() + raw.size());
}

TEST(ConvertInPlace, WideningKeepsEveryValueAndItsSign) {
  EXPECT_EQ(convert<int>(std::vector<short>{1, 2, 3}), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(convert<int>(std::vector<short>{-2, 32767, -32768}), (std::vector<int>{-2, 32767, -32768}));
  EXPECT_EQ(convert<long long>(std::vector<short>{-2, 7}), (std::vector<long long>{-2, 7}));
  // The minimum int is written as -2147483647 - 1 because 2147483648 does not fit in int.
  EXPECT_EQ(convert<long long>(std::vector<int>{-2147483647 - 1, 5}), (std::vector<long long>{-2147483648LL, 5}));
  EXPECT_EQ(convert<double>(std::vector<short>{-2, 4}), (std::vector<double>{-2.0, 4.0}));
  EXPECT_EQ(convert<float>(std::vector<short>{-32768, 1}), (std::vector<float>{-32768.0f, 1.0f}));
  EXPECT_EQ(convert<double>(std::vector<int>{2147483647, -9}), (std::vector<double>{2147483647.0, -9.0}));
  EXPECT_EQ(convert<double>(std::vector<float>{-2.7f, 0.1f}),
            (std::vector<double>{static_cast<double>(-2.7f), static_cast<double>(0.1f)}));
}

TEST(ConvertInPlace, IntegerToFloatTakesTheNearestFloat) {
  // 16777217 lies between two floats; the nearest (ties to even) is 16777216.
  EXPECT_EQ(convert<float>(std::vector<int>{16777217, 16777219, -3}),
            (std::vector<float>{16777216.0f, 16777220.0f, -3.0f}));
}

TEST(ConvertInPlace, FloatToIntegerTruncatesTowardZero) {
  // -2.7 and -0.5 truncate toward zero, to -2 and 0.
  EXPECT_EQ(convert<int>(std::vector<float>{-2.7f, 2.7f, -0.5f, 1e6f}), (std::vector<int>{-2, 2, 0, 1000000}));
  EXPECT_EQ(convert<long long>(std::vector<float>{-2.7f, 2.7f, 4294967296.0f}),
            (std::vector<long long>{-2, 2, 4294967296LL}));
}

TEST(ConvertInPlace, FloatsBeyondTheIntegerRangeSaturateAndNanGivesZero) {
  float const nan = std::numeric_limits<float>::quiet_NaN();
  float const inf = std::numeric_limits<float>::infinity();
  // 3e9 lies beyond the int range and saturates. -2147483648 sits exactly on the lower limit and
  // gives the minimum, while infinity gives the maximum.
  EXPECT_EQ(convert<int>(std::vector<float>{3e9f, -3e9f, -2147483648.0f, nan, inf}),
            (std::vector<int>{2147483647, -2147483647 - 1, -2147483647 - 1, 0, 2147483647}));
  EXPECT_EQ(convert<long long>(std::vector<float>{1e30f, -1e30f, nan}),
            (std::vector<long long>{std::numeric_limits<long long>::max(), std::numeric_limits<long long>::min(), 0}));
}

TEST(ConvertInPlace, NoValuesLeavesTheStorageAlone) {
  // Distinct byte patterns show that neither count touches the storage.
  int storage[2] = {0x11223344, 0x55667788};
  hUtl::convertInPlace(storage, 0, short());
  hUtl::convertInPlace(storage, -1, short());
  EXPECT_EQ(storage[0], 0x11223344);
  EXPECT_EQ(storage[1], 0x55667788);
}

}  // namespace
