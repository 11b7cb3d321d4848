/*
 * Exercises createConverter from end to end: parsing, error reporting, sharing of chains through
 * the process-wide table, order of segments, and the values the built converters produce. Inputs
 * are DataPtr objects wrapped around test arrays. Casting an argument to const selects the
 * read-only convertData overload, and the plain call takes the writable path. The chain table
 * outlives each test, so a test may get chains that earlier tests built; several tests check that
 * results do not depend on that order.
 */
#include "model/BuildConverter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "model/DataPtr.h"
#include "model/NullDataConverter.h"
#include "utility/MessageHandling.h"
#include "utility/UtlExcept.h"
#include "utility/testing/TestSupport.h"

namespace {

template <class T>
std::vector<T> valuesOf(DataPtr const& p) {
  // Reads getTotalLength() elements of T, summed over all rows, so the caller must name the type
  // the data really holds.
  std::vector<T> out(p.getTotalLength());
  if (!out.empty()) std::memcpy(out.data(), p.getData(), out.size() * sizeof(T));
  return out;
}

// A writable buffer that owns a copy of values.
template <class T>
DataPtr owning(DataType type, std::vector<T> const& values) {
  // The array goes to DataPtr with Use and is never freed here, so the buffer is writable and a
  // converter may work on it in place.
  T* data = new T[values.size()];
  std::memcpy(data, values.data(), values.size() * sizeof(T));
  return DataPtr(type, static_cast<unsigned int>(values.size()), data, nullptr, DataPtr::Use);
}

hHandle<DataConverterI> build(char const* specification) {
  return BuildConverter::createConverter(specification);
}

class BuildConverterTest : public QuietTest {};

TEST_F(BuildConverterTest, TextsNamingNoConverterGiveAnEmptyHandle) {
  // A leading '(' ends the text before any name is read, so "(x)int32()" names nothing even though
  // a valid segment follows.
  for (char const* text : {"", "(int32)", "  \t", "(x)int32()"}) {
    EXPECT_TRUE(build(text).isEmpty()) << text;
  }
}

// Where null sits on top ("int32()null()", "float32()null()"), the expected output is the type of
// the chain beneath it, while null() alone reports hNOTYPE.
TEST_F(BuildConverterTest, OutputTypesOfChains) {
  struct Case {
    char const* specification;
    DataType output;
  } const cases[] = {
      {"float32()", hFLOAT32},
      {"null()", hNOTYPE},
      {"int32()null()", hINT32},
      {"INT64 ( 1 , 2 )", hINT64},
      {"Int32( ) Float64(a,b)", hFLOAT64},
      {"float32()null()", hFLOAT32},
      {"int64() ", hINT64},
  };
  for (Case const& c : cases) {
    hHandle<DataConverterI> chain = build(c.specification);
    ASSERT_FALSE(chain.isEmpty()) << c.specification;
    EXPECT_EQ(chain->getOutputDT(), c.output) << c.specification;
  }
}

TEST_F(BuildConverterTest, EverySegmentIsBuiltAndAppliedLeftToRight) {
  hHandle<DataConverterI> chain = build("float32()null()");
  // The outermost converter is the last segment, null here. It holds the float32 step as its inner
  // converter.
  EXPECT_NE(dynamic_cast<NullDataConverter*>(chain.get()), nullptr);
  int const values[2] = {3, -4};
  DataPtr in(hINT32, values, nullptr, 2, DataPtr::Use);
  DataPtr out = chain->convertData(in);
  EXPECT_EQ(out.getDataType(), hFLOAT32);
  EXPECT_EQ(valuesOf<float>(out), (std::vector<float>{3, -4}));

  // int32 first, then float64: the fraction is gone.
  double const d[2] = {2.6, -2.6};
  DataPtr in2(hFLOAT64, d, nullptr, 2, DataPtr::Use);
  // int32 runs first and rounds 2.6 to 3 and -2.6 to -3, then float64 widens them to 3.0 and -3.0.
  DataPtr out2 = build("int32()float64()")->convertData(in2);
  EXPECT_EQ(valuesOf<double>(out2), (std::vector<double>{3, -3}));
}

TEST_F(BuildConverterTest, MalformedSpecificationsAreRefused) {
  // The fatal message reaches the test as a UtlExcept whose method is the origin text.
  expectRaised(catchUtlExcept([] { build("int32("); }), "Missing ')' on conversion string 'int32('.",
               "BuildConverter::createConverter()");
  expectRaised(catchUtlExcept([] { build("float32()int32(1,2"); }), "Missing ')' on conversion string 'int32(1,2'.",
               "BuildConverter::createConverter()");
  // A text with no '(' at all, and a trailing name after a complete segment, fail the same way.
  UtlExcept noParen = catchUtlExcept([] { build("int32"); });
  EXPECT_STREQ(noParen.getMethod().c_str(), "BuildConverter::createConverter()");
  UtlExcept trailing = catchUtlExcept([] { build("int32()float32"); });
  EXPECT_STREQ(trailing.getMethod().c_str(), "BuildConverter::createConverter()");
}

TEST_F(BuildConverterTest, UnknownNameIsRaisedDirectlyAndEarlierSegmentsStay) {
  // "int32()" is built and stored before "Double" fails. The reason shows the lowercased name, and
  // the exception carries no method, file or line.
  UtlExcept e = catchUtlExcept([] { build("int32() Double ()"); });
  EXPECT_STREQ(e.getReason().c_str(), "BuildConverter::createConverter(): unknown converter double");
  EXPECT_TRUE(e.getMethod().isEmpty());
  EXPECT_EQ(e.getLineNumber(), -1);
  EXPECT_TRUE(e.getFileName().isEmpty());
  EXPECT_FALSE(build("int32()").isEmpty());
}

TEST_F(BuildConverterTest, ChainsAreSharedPerSpecificationOnly) {
  hHandle<DataConverterI> a = build("int32()");
  // Blanks and case fold away, so both texts produce the key "int32()" and the same handle.
  EXPECT_TRUE(a == build(" INT32 ( ) "));
  hHandle<DataConverterI> b = build("float64()int32()");
  EXPECT_FALSE(a == b);
  double const d[1] = {2.6};
  // b converts through Float64 then Int32; a is not changed by building b.
  DataPtr in(hFLOAT64, d, nullptr, 1, DataPtr::Use);
  // 2.6 stays 2.6 through float64, then int32 rounds it to 3.
  DataPtr out = b->convertData(in);
  EXPECT_EQ(valuesOf<int>(out), (std::vector<int>{3}));
}

// Results do not depend on which specification was built first.
TEST_F(BuildConverterTest, LongerChainBuiltFirstDoesNotChangeTheShorterOne) {
  // Building this stores "int32()" and "int32()float32()". "float32()" has a different key, so it
  // gets its own float32 converter with an empty inner chain and no rounding.
  hHandle<DataConverterI> longer = build("int32()float32()");
  hHandle<DataConverterI> shorter = build("float32()");
  double const d[1] = {2.6};
  DataPtr in1(hFLOAT64, d, nullptr, 1, DataPtr::Use);
  EXPECT_EQ(valuesOf<float>(shorter->convertData(in1)), (std::vector<float>{2.6f}));
  DataPtr in2(hFLOAT64, d, nullptr, 1, DataPtr::Use);
  EXPECT_EQ(valuesOf<float>(longer->convertData(in2)), (std::vector<float>{3.0f}));
}

TEST_F(BuildConverterTest, ShorterChainBuiltFirstDoesNotChangeTheLongerOne) {
  hHandle<DataConverterI> shorter = build("float32()");
  hHandle<DataConverterI> longer = build("int32()float32()");
  double const d[1] = {2.6};
  DataPtr in1(hFLOAT64, d, nullptr, 1, DataPtr::Use);
  EXPECT_EQ(valuesOf<float>(longer->convertData(in1)), (std::vector<float>{3.0f}));
  DataPtr in2(hFLOAT64, d, nullptr, 1, DataPtr::Use);
  EXPECT_EQ(valuesOf<float>(shorter->convertData(in2)), (std::vector<float>{2.6f}));
}

TEST_F(BuildConverterTest, ReadOnlyConversionRoundsHalvesAwayFromZeroAndKeepsTheInput) {
  // The last value is the largest double below one half and must give 0. Adding 0.5 and truncating
  // would give 1, because that sum rounds up to 1.0.
  double const d[4] = {2.5, -2.5, -0.4, 0.49999999999999994};
  DataPtr in(hFLOAT64, d, nullptr, 4, DataPtr::Use);
  DataPtr out = build("int32()")->convertData(static_cast<DataPtr const&>(in));
  EXPECT_EQ(out.getDataType(), hINT32);
  EXPECT_EQ(valuesOf<int>(out), (std::vector<int>{3, -3, 0, 0}));
  EXPECT_EQ(in.getNElements(), 4u);
  EXPECT_EQ(in.getData(), d);
  EXPECT_EQ(d[0], 2.5);
}

TEST_F(BuildConverterTest, WritableConversionOfEqualSizeRunsInPlace) {
  // int and float are both four bytes wide, so a writable buffer can be reused, and the result
  // points at the same array.
  DataPtr in = owning<int>(hINT32, {1, 2});
  void* array = in.getData();
  DataPtr out = build("float32()")->convertData(in);
  EXPECT_EQ(out.getData(), array);
  EXPECT_EQ(valuesOf<float>(out), (std::vector<float>{1.0f, 2.0f}));
  // The result owns the array: releasing it hands over that very array.
  delete[] out.releaseLengths();
  void* released = out.releaseData();
  EXPECT_EQ(released, array);
  delete[] static_cast<float*>(released);
}

TEST_F(BuildConverterTest, ReadOnlyChainCopiesOnlyWhereNeeded) {
  // A two-step read-only chain: the first step allocates, the second converts
  // that buffer in place; the input is never touched.
  long long const values[3] = {1, -2, 3};
  unsigned int const lengths[2] = {2, 1};
  DataPtr in(hINT64, values, lengths, 2, DataPtr::Use);
  DataPtr out = build("float64()int64()float32()")->convertData(static_cast<DataPtr const&>(in));
  EXPECT_EQ(out.getDataType(), hFLOAT32);
  EXPECT_EQ(valuesOf<float>(out), (std::vector<float>{1, -2, 3}));
  ASSERT_NE(out.getLengths(), nullptr);
  EXPECT_NE(out.getLengths(), lengths);
  EXPECT_EQ(out.getLengths()[0], 2u);
  EXPECT_EQ(in.getData(), values);
  EXPECT_EQ(values[1], -2);
}

TEST_F(BuildConverterTest, EqualTypeMovesTheInputEvenWhenReadOnly) {
  float const values[2] = {1, 2};
  DataPtr in(hFLOAT32, values, nullptr, 2, DataPtr::Use);
  DataPtr out = build("float32()")->convertData(static_cast<DataPtr const&>(in));
  // When the input already has the output type, the data moves into the result and the input is
  // left empty, even through the read-only overload.
  EXPECT_EQ(out.getData(), values);
  EXPECT_EQ(in.getNElements(), 0u);
  EXPECT_EQ(in.getData(), nullptr);
}

TEST_F(BuildConverterTest, UnacceptedInputTypesAreFatal) {
  struct Case {
    char const* specification;
    DataType input;
    char const* text;
    char const* writableOrigin;
    char const* readOnlyOrigin;
  } const cases[] = {
      {"float32()", hINT16, "Unexpected type 'hINT16'.", "Float32DataConverter::doConvertData",
       "Float32DataConverter::doConvertData(const)"},
      {"int32()", hUINT8, "Unexpected type 'hUINT8'.", "Int32DataConverter::doConvertData",
       "Int32DataConverter::doConvertData(const)"},
      {"int64()", hINT16, "Unexpected type 'hINT16'.", "Int64DataConverter::doConvertData",
       "Int64DataConverter::doConvertData(const)"},
      {"float64()", hINT16, "Unexpected type 'hINT16'.", "Float64DataConverter::doConvertData",
       "Float64DataConverter::doConvertData"},
  };
  for (Case const& c : cases) {
    hHandle<DataConverterI> chain = build(c.specification);
    // The data pointer is null with two elements, so the type check must fail before any value is
    // read. For float64 the read-only origin has no "(const)" suffix.
    DataPtr writable(c.input, static_cast<void const*>(nullptr), nullptr, 2, DataPtr::Copy);
    expectRaised(catchUtlExcept([&] { chain->convertData(writable); }), c.text, c.writableOrigin);
    DataPtr readOnly(c.input, static_cast<void const*>(nullptr), nullptr, 2, DataPtr::Copy);
    expectRaised(catchUtlExcept([&] { chain->convertData(static_cast<DataPtr const&>(readOnly)); }), c.text,
                 c.readOnlyOrigin);
  }
}

// A one-element buffer of type holding the value 3.
DataPtr three(DataType type) {
  // Eight bytes fit the widest type. Any type not listed, hFLOAT64 here, is filled as a double.
  unsigned char bytes[8] = {};
  auto put = [&](auto v) { std::memcpy(bytes, &v, sizeof v); };
  switch (type) {
    case hINT8:
      put(static_cast<signed char>(3));
      break;
    case hINT16:
      put(static_cast<short>(3));
      break;
    case hINT32:
      put(3);
      break;
    case hINT64:
      put(3LL);
      break;
    case hFLOAT32:
      put(3.0f);
      break;
    default:
      put(3.0);
      break;
  }
  return DataPtr(type, static_cast<void const*>(bytes), nullptr, 1, DataPtr::Copy);
}

TEST_F(BuildConverterTest, EachConverterAcceptsExactlyItsInputTypes) {
  DataType const inputs[] = {hINT8, hINT16, hINT32, hINT64, hFLOAT32, hFLOAT64};
  struct Case {
    char const* specification;
    DataType output;
    bool accepts[6];  // in the order of inputs
  } const cases[] = {
      {"int32()", hINT32, {false, true, true, true, true, true}},
      {"int64()", hINT64, {false, false, true, true, true, true}},
      {"float32()", hFLOAT32, {false, false, true, true, true, true}},
      {"float64()", hFLOAT64, {false, false, true, true, true, true}},
  };
  for (Case const& c : cases) {
    for (int i = 0; i < 6; ++i) {
      // std::to_string prints the DataType as its integer value.
      SCOPED_TRACE(std::string(c.specification) + " from " + std::to_string(inputs[i]));
      for (bool readOnly : {false, true}) {
        DataPtr in = three(inputs[i]);
        // Built on every pass, but the table returns the same shared chain each time.
        hHandle<DataConverterI> chain = build(c.specification);
        if (!c.accepts[i]) {
          EXPECT_THROW(readOnly ? chain->convertData(static_cast<DataPtr const&>(in)) : chain->convertData(in),
                       UtlExcept);
          continue;
        }
        DataPtr out = readOnly ? chain->convertData(static_cast<DataPtr const&>(in)) : chain->convertData(in);
        ASSERT_EQ(out.getDataType(), c.output);
        ASSERT_EQ(out.getTotalLength(), 1u);
        DataPtr expected = three(c.output);
        // Only these four output types occur, so only two widths are needed.
        size_t size = (c.output == hINT32 || c.output == hFLOAT32) ? 4 : 8;
        EXPECT_EQ(std::memcmp(out.getData(), expected.getData(), size), 0);
      }
    }
  }
}

TEST_F(BuildConverterTest, ValueRules) {
  // The int32 results keep the low 32 bits: 2^32 + 5 gives 5, and 2^31 gives the most negative
  // int.
  long long const big[3] = {(1LL << 32) + 5, 1LL << 31, -7};
  DataPtr in64(hINT64, big, nullptr, 3, DataPtr::Use);
  EXPECT_EQ(valuesOf<int>(build("int32()")->convertData(in64)),
            (std::vector<int>{5, std::numeric_limits<int>::min(), -7}));

  short const small[2] = {-3, 32767};
  DataPtr in16(hINT16, small, nullptr, 2, DataPtr::Use);
  EXPECT_EQ(valuesOf<int>(build("int32()")->convertData(in16)), (std::vector<int>{-3, 32767}));

  int const ints[2] = {-5, 16777217};
  DataPtr in32(hINT32, ints, nullptr, 2, DataPtr::Use);
  EXPECT_EQ(valuesOf<long long>(build("int64()")->convertData(in32)), (std::vector<long long>{-5, 16777217}));
  DataPtr in32b(hINT32, ints, nullptr, 2, DataPtr::Use);
  // 16777217 is 2^24 + 1, which float cannot hold, so it becomes 16777216. int64 keeps it exactly.
  EXPECT_EQ(valuesOf<float>(build("float32()")->convertData(in32b)), (std::vector<float>{-5, 16777216}));

  // 2^53 + 1 is beyond exact double range and becomes 2^53.
  long long const wide[1] = {(1LL << 53) + 1};
  DataPtr inWide(hINT64, wide, nullptr, 1, DataPtr::Use);
  EXPECT_EQ(valuesOf<double>(build("float64()")->convertData(inWide)),
            (std::vector<double>{9007199254740992.0}));

  // 1e39 exceeds the largest float, so it becomes an infinity of the same sign, while 0.1 matches
  // the float literal 0.1f.
  double const d[3] = {1e39, -1e39, 0.1};
  DataPtr inD(hFLOAT64, d, nullptr, 3, DataPtr::Use);
  std::vector<float> f = valuesOf<float>(build("float32()")->convertData(inD));
  EXPECT_TRUE(std::isinf(f[0]) && f[0] > 0);
  EXPECT_TRUE(std::isinf(f[1]) && f[1] < 0);
  EXPECT_EQ(f[2], 0.1f);

  // Halves round away from zero, and 1e10 fits in int64 without wrapping.
  float const halves[3] = {2.5f, -2.5f, 1e10f};
  DataPtr inF(hFLOAT32, halves, nullptr, 3, DataPtr::Use);
  EXPECT_EQ(valuesOf<long long>(build("int64()")->convertData(inF)),
            (std::vector<long long>{3, -3, 10000000000LL}));
}

TEST_F(BuildConverterTest, NoValueMarkersAreConvertedLikeAnyValue) {
  // A marker value gets no special treatment and comes out as the same number in double.
  int const marker[1] = {-16843010};
  DataPtr in(hINT32, marker, nullptr, 1, DataPtr::Use);
  EXPECT_EQ(valuesOf<double>(build("float64()")->convertData(in)), (std::vector<double>{-16843010.0}));
}

}  // namespace
