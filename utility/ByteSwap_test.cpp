#include "utility/ByteSwap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "utility/UtlExcept.h"
#include "utility/testing/TestSupport.h"
#include "utility/testing/VectorExtensions.h"

namespace {

using Bytes = std::vector<unsigned char>;

// n bytes counting up from 1 (wrapping past 255).
Bytes counting(std::size_t n) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(i + 1);
  return b;
}

// b with each of its size-byte elements reversed.
Bytes reversedElements(Bytes b, std::size_t size) {
  for (std::size_t i = 0; i + size <= b.size(); i += size)
    for (std::size_t j = 0; j < size / 2; ++j) std::swap(b[i + j], b[i + size - 1 - j]);
  return b;
}

// Runs the typed in-place form on n elements built from counting bytes and
// compares with the element-wise reversal; n = 0 and n < 0 change nothing.
template <class T>
void checkTypedArray() {
  SCOPED_TRACE(sizeof(T));
  for (int n : {1, 2, 37, 0, -3}) {
    std::size_t const count = n > 0 ? std::size_t(n) : 4;
    Bytes const in = counting(count * sizeof(T));
    std::vector<T> values(count);
    std::memcpy(values.data(), in.data(), in.size());
    hUtl::swapBytes(values.data(), n);
    Bytes out(in.size());
    std::memcpy(out.data(), values.data(), out.size());
    EXPECT_EQ(out, n > 0 ? reversedElements(in, sizeof(T)) : in) << "n " << n;
  }
}

// The reversals of arrays have copies of their loops for AVX2: the cases
// over arrays run with each copy the processor has, against the same values.
class ByteSwapCopies : public WithVectorExtension<> {};
KELVO_FOR_EACH_VECTOR_EXTENSION(ByteSwapCopies);

TEST_P(ByteSwapCopies, TypedArraysOfEveryWidth) {
  checkTypedArray<short>();
  checkTypedArray<unsigned short>();
  checkTypedArray<int>();
  checkTypedArray<unsigned int>();
  checkTypedArray<float>();
  checkTypedArray<long>();
  checkTypedArray<unsigned long>();
  checkTypedArray<long long>();
  checkTypedArray<unsigned long long>();
  checkTypedArray<double>();
}

TEST(ByteSwap, ExamplesOfTheByteOrder) {
  unsigned char b4[4] = {1, 2, 3, 4};
  int v;
  std::memcpy(&v, b4, 4);
  hUtl::swapBytes(v);
  std::memcpy(b4, &v, 4);
  EXPECT_EQ(Bytes(b4, b4 + 4), (Bytes{4, 3, 2, 1}));

  short s[2];
  unsigned char const b2[4] = {1, 2, 3, 4};
  std::memcpy(s, b2, 4);
  hUtl::swapBytes(s, 2);
  unsigned char out[4];
  std::memcpy(out, s, 4);
  EXPECT_EQ(Bytes(out, out + 4), (Bytes{2, 1, 4, 3}));

  long long ll = 0x0102030405060708LL;
  hUtl::swapBytes(ll);
  EXPECT_EQ(ll, 0x0807060504030201LL);
  std::int64_t i64 = 0x0102030405060708LL;
  hUtl::swapBytes(i64);
  EXPECT_EQ(i64, 0x0807060504030201LL);
}

TEST_P(ByteSwapCopies, GenericInPlaceOnUnalignedData) {
  for (int size : {2, 4, 8}) {
    for (int n : {1, 3, 41}) {
      Bytes buf = counting(std::size_t(n * size) + 2);
      Bytes want = buf;
      Bytes middle(want.begin() + 1, want.end() - 1);
      middle = reversedElements(middle, std::size_t(size));
      std::copy(middle.begin(), middle.end(), want.begin() + 1);
      hUtl::swapBytes(buf.data() + 1, n, size);
      EXPECT_EQ(buf, want) << "size " << size << " n " << n;
    }
  }
}

TEST(ByteSwap, GenericFormsRejectOtherSizes) {
  Bytes buf = counting(24);
  Bytes const before = buf;
  for (int size : {3, 1, 0, 16, -4}) {
    std::string const reason = "Invalid datatype, datasize =" + std::to_string(size) + ".";
    EXPECT_EQ(raisedReason([&] { hUtl::swapBytes(buf.data(), 2, size); }), reason);
    EXPECT_EQ(raisedReason([&] { hUtl::swapBytes(buf.data(), 1, 8, 1u, size, buf.data() + 12, 8); }), reason);
  }
  EXPECT_EQ(buf, before);
  // Without elements there is no element to fail at.
  hUtl::swapBytes(buf.data(), 0, 3);
  hUtl::swapBytes(buf.data(), 0, 8, 2u, 3, buf.data() + 12, 8);
  hUtl::swapBytes(buf.data(), 1, 8, 0u, 3, buf.data() + 12, 8);
  EXPECT_EQ(buf, before);
}

TEST(ByteSwap, StridedCopyOfRecordFields) {
  // Two 4-byte fields at the start of each of three 16-byte records, into
  // three packed 8-byte slots.
  Bytes const src = counting(48);
  Bytes dst(24, 0);
  hUtl::swapBytes(src.data(), 2, 16, 3u, 4, dst.data(), 8);
  EXPECT_EQ(dst, (Bytes{4,  3,  2,  1,  8,  7,  6,  5,  20, 19, 18, 17,
                        24, 23, 22, 21, 36, 35, 34, 33, 40, 39, 38, 37}));
}

// A model of the strided copy, byte by byte.
Bytes modelStrided(Bytes const& src, int nPerGroup, int srcStride, unsigned nGroups, int size, Bytes dst,
                   int dstStride) {
  for (unsigned g = 0; g < nGroups; ++g)
    for (int e = 0; e < nPerGroup; ++e)
      for (int b = 0; b < size; ++b)
        dst[std::size_t(int(g) * dstStride + e * size + b)] = src[std::size_t(int(g) * srcStride + e * size + size - 1 - b)];
  return dst;
}

TEST_P(ByteSwapCopies, StridedCopyLayouts) {
  struct Case {
    int nPerGroup, srcStride;
    unsigned nGroups;
    int size, dstStride;
  };
  Case const cases[] = {
      {2, 16, 3, 4, 8},    // fields of records into packed slots
      {1, 8, 5, 2, 6},     // into slots with gaps, left untouched
      {3, 24, 4, 8, 24},   // contiguous on both sides
      {5, 10, 7, 2, 10},   // contiguous, 2-byte
      {33, 132, 2, 4, 140},
      {1, 12, 9, 8, 8},
      {2, 8, 0, 4, 8},     // no groups
      {0, 8, 3, 4, 8},     // no elements
      {-1, 8, 3, 4, 8},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(testing::Message() << c.nPerGroup << " per group, strides " << c.srcStride << "/" << c.dstStride
                                    << ", " << c.nGroups << " groups of size " << c.size);
    std::size_t const groups = c.nGroups ? c.nGroups : 1;
    Bytes const src = counting(groups * std::size_t(c.srcStride) + 1);
    Bytes dst(groups * std::size_t(c.dstStride) + 1, 0xEE);
    Bytes const want = modelStrided(Bytes(src.begin() + 1, src.end()), c.nPerGroup, c.srcStride, c.nGroups, c.size,
                                    Bytes(dst.begin() + 1, dst.end()), c.dstStride);
    hUtl::swapBytes(src.data() + 1, c.nPerGroup, c.srcStride, c.nGroups, c.size, dst.data() + 1, c.dstStride);
    EXPECT_EQ(dst[0], 0xEE);
    EXPECT_EQ(Bytes(dst.begin() + 1, dst.end()), want);
  }
}

TEST_P(ByteSwapCopies, StridedCopyInPlace) {
  // The same buffer and strides: the fields are swapped where they stand.
  for (int recordBytes : {16, 8}) {
    Bytes buf = counting(5 * std::size_t(recordBytes));
    Bytes const want = modelStrided(buf, 2, recordBytes, 5u, 4, buf, recordBytes);
    hUtl::swapBytes(buf.data(), 2, recordBytes, 5u, 4, buf.data(), recordBytes);
    EXPECT_EQ(buf, want) << recordBytes;
  }
}

}  // namespace
