/*
 * Tests the no-value helpers of NoValue.h over all twelve numeric element types with a typed
 * suite. Marker<T> supplies the expected marker literal and the class name that appears in fatal
 * messages, and allFE checks the raw bytes of values. Together they confirm that the marker is
 * exactly the all-0xFE bit pattern and that the scalar and array forms set, test and replace only
 * that value. They also check that a zero-length array raises a fatal report, and that the float
 * markers are finite numbers that a NaN never matches.
 */
#include "utility/NoValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "utility/UtlExcept.h"
#include "utility/testing/TestSupport.h"

namespace {

// Each element type with its marker value and the class name of messages.
template <class T>
struct Marker;
// Specialises Marker<T> once per element type; long and long long share the class name "Int64",
// and their unsigned forms share "UInt64", matching the header's use of the same 64-bit marker for
// both.
#define MARKER(T, value, name)                        \
  template <>                                         \
  struct Marker<T> {                                  \
    static T marker() { return value; }               \
    static constexpr char const* className = name;    \
  };
MARKER(signed char, -2, "Int8")
MARKER(unsigned char, 254, "UInt8")
MARKER(short, -258, "Int16")
MARKER(unsigned short, 65278, "UInt16")
MARKER(int, -16843010, "Int32")
MARKER(unsigned int, 4278124286u, "UInt32")
MARKER(long, -72340172838076674L, "Int64")
MARKER(unsigned long, 18374403900871474942ul, "UInt64")
MARKER(long long, -72340172838076674LL, "Int64")
MARKER(unsigned long long, 18374403900871474942ull, "UInt64")
MARKER(float, -1.69473953e+38f, "Float32")
MARKER(double, -5.3140103725178076e+303, "Float64")
#undef MARKER

template <class T>
bool allFE(T const* values, std::size_t n) {
  // Copies the objects into a byte buffer with memcpy, so their representation is inspected byte
  // by byte instead of compared as numbers.
  std::vector<unsigned char> bytes(n * sizeof(T));
  std::memcpy(bytes.data(), values, bytes.size());
  for (unsigned char b : bytes)
    if (b != 0xFE) return false;
  return true;
}

template <class T>
class NoValueOf : public ::testing::Test {};
using ElementTypes = ::testing::Types<signed char, unsigned char, short, unsigned short, int, unsigned int, long,
                                      unsigned long, long long, unsigned long long, float, double>;
TYPED_TEST_SUITE(NoValueOf, ElementTypes);

TYPED_TEST(NoValueOf, MarkerIsTheValueOfAllFEBytes) {
  using T = TypeParam;
  T v = T(1);
  // Starts from 1 so that setNoValue must actually overwrite the value; the marker is then checked
  // both as a number and as bytes.
  hUtl::setNoValue(v);
  EXPECT_EQ(v, Marker<T>::marker());
  EXPECT_TRUE(allFE(&v, 1));

  T fromBytes;
  // Builds a value from raw 0xFE bytes, which isNoValue must accept, showing that the marker and
  // the byte fill agree.
  std::memset(&fromBytes, 0xFE, sizeof fromBytes);
  EXPECT_TRUE(hUtl::isNoValue(fromBytes));
  EXPECT_FALSE(hUtl::isNoValue(T(0)));
  // Takes the nearest neighbour of the marker: for floats the next representable value toward
  // zero, for integers marker plus one (Int32 -16843010 becomes -16843009). isNoValue must reject
  // it, so the match is exact, not a range.
  T near = Marker<T>::marker();
  if constexpr (std::is_floating_point_v<T>)
    near = std::nextafter(near, T(0));
  else
    near = T(near + 1);
  EXPECT_FALSE(hUtl::isNoValue(near));
  // Neither extreme of the type is the marker, including lowest() for floats, which is far below
  // the float markers.
  EXPECT_FALSE(hUtl::isNoValue(std::numeric_limits<T>::max()));
  EXPECT_FALSE(hUtl::isNoValue(std::numeric_limits<T>::lowest()));
}

// A replacement happens once; after it the value is 7, no longer a marker, so the second call
// returns 0 and keeps 7.
TYPED_TEST(NoValueOf, ReplaceChangesOnlyTheMarker) {
  using T = TypeParam;
  T v = Marker<T>::marker();
  EXPECT_EQ(hUtl::replaceNoValue(v, T(7)), 1u);
  EXPECT_EQ(v, T(7));
  EXPECT_EQ(hUtl::replaceNoValue(v, T(9)), 0u);
  EXPECT_EQ(v, T(7));
}

TYPED_TEST(NoValueOf, ArraysAreSetTestedAndReplaced) {
  using T = TypeParam;
  // Long enough for the vector bodies of the loops, with a tail.
  std::vector<T> a(37, T(3));
  hUtl::setNoValue(a.data(), unsigned(a.size()));
  EXPECT_TRUE(allFE(a.data(), a.size()));
  EXPECT_TRUE(hUtl::isNoValue(a.data(), unsigned(a.size())));
  // One non-marker in the middle is enough to make the whole-array test false.
  a[18] = T(5);
  EXPECT_FALSE(hUtl::isNoValue(a.data(), unsigned(a.size())));
  EXPECT_TRUE(hUtl::isNoValue(a.data(), 18u));  // the elements before it
  a[36] = T(6);
  // 37 elements minus the non-markers at 18 and 36 leaves 35 replacements; putting 36, the last
  // element, in the tail checks that the tail is handled apart from the vector body.
  EXPECT_EQ(hUtl::replaceNoValue(a.data(), unsigned(a.size()), T(1)), 35u);
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i], i == 18 ? T(5) : i == 36 ? T(6) : T(1)) << i;
  // Once no markers remain, a second replacement changes nothing and counts 0.
  EXPECT_EQ(hUtl::replaceNoValue(a.data(), unsigned(a.size()), T(2)), 0u);
  EXPECT_FALSE(hUtl::isNoValue(a.data(), 1u));
}

// Each array form gets a count of zero and must raise with its own verb and the class name, for
// example "Can't set NoValue for an Int32 array of ZERO elements"; v[0] staying 4 shows nothing
// was written.
TYPED_TEST(NoValueOf, EmptyArraysAreFatal) {
  using T = TypeParam;
  T v[1] = {T(4)};
  std::string const name = Marker<T>::className;
  EXPECT_EQ(raisedReason([&] { hUtl::setNoValue(v, 0u); }),
            "Can't set NoValue for an " + name + " array of ZERO elements");
  // The cast picks the const-pointer overload that isNoValue's array form declares.
  EXPECT_EQ(raisedReason([&] { hUtl::isNoValue(static_cast<T const*>(v), 0u); }),
            "Can't test NoValue for an " + name + " array of ZERO elements");
  EXPECT_EQ(raisedReason([&] { hUtl::replaceNoValue(v, 0u, T(1)); }),
            "Can't replace NoValue for an " + name + " array of ZERO elements");
  EXPECT_EQ(v[0], T(4));
}

// Four 0xFE bytes read as a float give the finite number -1.69473953e+38, and since a NaN equals
// nothing, a NaN of either width is never taken for a marker.
TEST(NoValue, FloatMarkersAreFiniteNumbersNotNaNs) {
  unsigned char const fe4[4] = {0xFE, 0xFE, 0xFE, 0xFE};
  float f;
  std::memcpy(&f, fe4, sizeof f);
  EXPECT_TRUE(std::isfinite(f));
  EXPECT_FLOAT_EQ(f, -1.69473953e+38f);
  EXPECT_TRUE(hUtl::isNoValue(f));
  EXPECT_FALSE(hUtl::isNoValue(std::numeric_limits<float>::quiet_NaN()));
  EXPECT_FALSE(hUtl::isNoValue(std::numeric_limits<double>::quiet_NaN()));

  // A NaN in an array makes the all-marker test false, and replacement counts only the real marker
  // (1), leaving the NaN untouched.
  float withNaN[2] = {f, std::numeric_limits<float>::quiet_NaN()};
  EXPECT_FALSE(hUtl::isNoValue(withNaN, 2u));
  EXPECT_EQ(hUtl::replaceNoValue(withNaN, 2u, 0.5f), 1u);
  EXPECT_EQ(withNaN[0], 0.5f);
  EXPECT_TRUE(std::isnan(withNaN[1]));
}

TEST(NoValue, ExamplesOfTheMarkers) {
  double d[3] = {1.0, 2.0, 3.0};
  hUtl::setNoValue(d, 3u);
  EXPECT_TRUE(allFE(d, 3));
  EXPECT_TRUE(hUtl::isNoValue(d, 3u));
  d[1] = 0.0;
  EXPECT_FALSE(hUtl::isNoValue(d, 3u));

  // -258 is the Int16 marker, so the first and last elements are replaced and 7 is kept, giving a
  // count of 2.
  short s[3] = {-258, 7, -258};
  EXPECT_EQ(hUtl::replaceNoValue(s, 3u, short(0)), 2u);
  EXPECT_EQ(s[0], 0);
  EXPECT_EQ(s[1], 7);
  EXPECT_EQ(s[2], 0);

  int five = 5;
  // A scalar that is not the marker is left alone, and the call returns 0.
  EXPECT_EQ(hUtl::replaceNoValue(five, 1), 0u);
  EXPECT_EQ(five, 5);

  unsigned char uc = 0;
  hUtl::setNoValue(uc);
  EXPECT_EQ(uc, 254);
  // The signed char marker is -2, while the unsigned char one set above is 254.
  EXPECT_TRUE(hUtl::isNoValue(static_cast<signed char>(-2)));

  std::int64_t i64 = 0;  // the fixed-width types take the same markers
  // On this platform std::int64_t is long, so this resolves to the long overload, which uses the
  // same 64-bit marker as long long.
  hUtl::setNoValue(i64);
  EXPECT_EQ(i64, -72340172838076674LL);
}

}  // namespace
