/*
 * Checks OriginalDataConverter on every pairing of a Float32 or Float64 input with an Int32,
 * Int64, Float32 or Float64 target, once with a writable input and once with a read-only input.
 * For each pairing it also checks whether the result reuses the input's array. Further cases cover
 * a read-only input keeping its values, variable-length elements keeping their lengths,
 * out-of-range and NaN values, the fatal reports for refused types, and converters built by
 * BuildConverter. valuesOf reads any result back as doubles, and owning builds the inputs.
 */
#include "naming/OriginalDataConverter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "model/BuildConverter.h"
#include "model/DataPtr.h"
#include "utility/MessageHandling.h"
#include "utility/UtlExcept.h"
#include "utility/testing/TestSupport.h"

namespace {

// The values of p as doubles, read as p's type.
std::vector<double> valuesOf(DataPtr const& p) {
  std::vector<double> out;
  unsigned char const* data = static_cast<unsigned char const*>(p.getData());
  // Reads getTotalLength values. The stride is fixed by the type, 4 or 8 bytes, and memcpy avoids
  // reading through a misaligned pointer.
  for (unsigned long long i = 0; i < p.getTotalLength(); ++i) {
    switch (p.getDataType()) {
      case hINT32: {
        int v;
        std::memcpy(&v, data + 4 * i, 4);
        out.push_back(v);
        break;
      }
      case hINT64: {
        long long v;
        std::memcpy(&v, data + 8 * i, 8);
        out.push_back(static_cast<double>(v));
        break;
      }
      case hFLOAT32: {
        float v;
        std::memcpy(&v, data + 4 * i, 4);
        out.push_back(v);
        break;
      }
      case hFLOAT64: {
        double v;
        std::memcpy(&v, data + 8 * i, 8);
        out.push_back(v);
        break;
      }
      default:
        ADD_FAILURE() << "unexpected type " << p.getDataType();
    }
  }
  return out;
}

// A writable buffer of type that owns the values (Float32 or Float64).
DataPtr owning(DataType type, std::vector<double> const& values, unsigned int* lengths = nullptr,
               unsigned int nElements = 0) {
  // With lengths, nElements counts elements and values holds all of them flattened: lengths {2, 3}
  // with nElements 2 takes five values.
  unsigned int n = lengths ? nElements : static_cast<unsigned int>(values.size());
  // The Copy mode with no source values gives p arrays of its own, which the loop below fills.
  DataPtr p(type, static_cast<void const*>(nullptr), lengths, n, DataPtr::Copy);
  unsigned char* data = static_cast<unsigned char*>(p.getData());
  for (size_t i = 0; i < values.size(); ++i) {
    if (type == hFLOAT32) {
      // A Float32 input stores 2.9 as 2.9f, which is why Float32 inputs expect 2.9f even when
      // converted to Float64.
      float v = static_cast<float>(values[i]);
      std::memcpy(data + 4 * i, &v, 4);
    } else {
      std::memcpy(data + 8 * i, &values[i], 8);
    }
  }
  return p;
}

class OriginalDataConverterTest : public QuietTest {
 protected:
  // No inner converter and empty arguments; each test sets the target with setOutputDT.
  OriginalDataConverter converter{"", hHandle<DataConverterI>()};
};

TEST_F(OriginalDataConverterTest, TypeTable) {
  // The input is always {2.9, -2.9, 0.1}. Integer targets expect the truncated values, and a
  // Float64 to Float32 conversion expects the float-rounded values.
  struct Case {
    DataType input;
    DataType target;
    std::vector<double> expected;
  } const cases[] = {
      {hFLOAT32, hINT32, {2, -2, 0}},
      {hFLOAT32, hINT64, {2, -2, 0}},
      {hFLOAT32, hFLOAT64, {2.9f, -2.9f, 0.1f}},
      {hFLOAT32, hFLOAT32, {2.9f, -2.9f, 0.1f}},
      {hFLOAT64, hINT32, {2, -2, 0}},
      {hFLOAT64, hINT64, {2, -2, 0}},
      {hFLOAT64, hFLOAT32, {2.9f, -2.9f, 0.1f}},
      {hFLOAT64, hFLOAT64, {2.9, -2.9, 0.1}},
  };
  for (Case const& c : cases) {
    // readOnly picks the const overload, which must leave the input's array alone.
    for (bool readOnly : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.input << " to " << c.target << (readOnly ? " read-only" : ""));
      converter.setOutputDT(c.target);
      DataPtr in = owning(c.input, {2.9, -2.9, 0.1});
      // Kept so the checks below can tell whether the result reuses the input's storage.
      void* array = in.getData();
      DataPtr out =
          readOnly ? converter.convertData(static_cast<DataPtr const&>(in)) : converter.convertData(in);
      EXPECT_EQ(out.getDataType(), c.target);
      EXPECT_EQ(valuesOf(out), c.expected);
      if (c.input == c.target) {
        // Handed over without conversion: the input no longer holds the values.
        EXPECT_EQ(out.getData(), array);
        EXPECT_EQ(in.getNElements(), 0u);
        EXPECT_EQ(in.getData(), nullptr);
      } else if (!readOnly && hUtl::dataTypeSize(c.input) == hUtl::dataTypeSize(c.target)) {
        EXPECT_EQ(out.getData(), array);  // converted in place
      } else {
        // The input is read-only or the element size changes (Float32 to Int64, Float64 to Int32,
        // Float32 to Float64, Float64 to Float32): the result has a new array and the input keeps
        // its three elements.
        EXPECT_NE(out.getData(), array);
        EXPECT_EQ(in.getNElements(), 3u);
      }
    }
  }
}

TEST_F(OriginalDataConverterTest, ReadOnlyInputKeepsItsValues) {
  converter.setOutputDT(hINT32);
  // 1.5 truncates to 1 and -1.5 to -1; the input must still read 1.5 and -1.5 afterwards.
  DataPtr in = owning(hFLOAT32, {1.5, -1.5});
  DataPtr out = converter.convertData(static_cast<DataPtr const&>(in));
  EXPECT_EQ(valuesOf(out), (std::vector<double>{1, -1}));
  EXPECT_EQ(valuesOf(in), (std::vector<double>{1.5, -1.5}));
}

TEST_F(OriginalDataConverterTest, VariableLengthKeepsItsLengths) {
  converter.setOutputDT(hFLOAT32);
  unsigned int lengths[2] = {2, 3};
  // Two elements of lengths 2 and 3 hold the five values flattened.
  DataPtr in = owning(hFLOAT64, {1, 2, 3, 4, 5}, lengths, 2);
  DataPtr out = converter.convertData(in);
  EXPECT_EQ(out.getNElements(), 2u);
  ASSERT_NE(out.getLengths(), nullptr);
  EXPECT_EQ(out.getLengths()[0], 2u);
  EXPECT_EQ(out.getLengths()[1], 3u);
  EXPECT_EQ(valuesOf(out), (std::vector<double>{1, 2, 3, 4, 5}));
}

TEST_F(OriginalDataConverterTest, ValuesOutsideTheIntegerRangeAndNaN) {
  converter.setOutputDT(hINT32);
  // 3e9, -3e9 and NaN fall outside Int32 and give the smallest int. -2147483648.0 is that smallest
  // int exactly. 2147483647.9 truncates to the largest int.
  DataPtr in = owning(hFLOAT64, {3e9, -3e9, std::nan(""), -2147483648.0, 2147483647.9});
  DataPtr out = converter.convertData(in);
  double low = std::numeric_limits<int>::min();
  EXPECT_EQ(valuesOf(out), (std::vector<double>{low, low, low, low, 2147483647}));
  converter.setOutputDT(hINT64);
  // 1e19 exceeds the largest long long (about 9.22e18), so it gives the smallest value. 12345678.0
  // is below 2^24, so Float32 holds it exactly.
  DataPtr in64 = owning(hFLOAT32, {1e19, -1e30, 12345678.0});
  DataPtr out64 = converter.convertData(in64);
  std::vector<double> v = valuesOf(out64);
  EXPECT_EQ(v[0], static_cast<double>(std::numeric_limits<long long>::min()));
  EXPECT_EQ(v[1], static_cast<double>(std::numeric_limits<long long>::min()));
  EXPECT_EQ(v[2], 12345678.0);
}

TEST_F(OriginalDataConverterTest, BadTypesAreFatal) {
  int const ints[1] = {1};
  // An Int32 input is refused even though the target is valid.
  DataPtr in(hINT32, ints, nullptr, 1, DataPtr::Use);
  converter.setOutputDT(hFLOAT64);
  expectRaised(catchUtlExcept([&] { converter.convertData(in); }),
               "Unexpected attribute input data type 'hINT32'.  Output data type is 'hFLOAT64'.",
               "OriginalDataConverter::doConvertData");

  // A converter whose target was never set reports the type hNOTYPE.
  OriginalDataConverter fresh("", hHandle<DataConverterI>());
  DataPtr floats = owning(hFLOAT32, {1});
  expectRaised(catchUtlExcept([&] { fresh.convertData(floats); }), "Unexpected output type 'hNOTYPE'.",
               "OriginalDataConverter::doConvertData");
  fresh.setOutputDT(hINT16);
  expectRaised(catchUtlExcept([&] { fresh.convertData(static_cast<DataPtr const&>(floats)); }),
               "Unexpected output type 'hINT16'.", "OriginalDataConverter::doConvertData");
  EXPECT_EQ(floats.getNElements(), 1u);  // a refused conversion leaves the input as it was
}

TEST_F(OriginalDataConverterTest, OutputTypeCannotBeAskedFor) {
  expectRaised(catchUtlExcept([&] { converter.getOutputDT(); }), "Need code", "OriginalDataConverter::doGetOutputDT");
  // The outermost converter of this chain is the original one, so asking the chain for its output
  // type reaches doGetOutputDT.
  hHandle<DataConverterI> chain = BuildConverter::createConverter("float64()original()");
  expectRaised(catchUtlExcept([&] { chain->getOutputDT(); }), "Need code", "OriginalDataConverter::doGetOutputDT");
}

TEST_F(OriginalDataConverterTest, BuiltForTheNameOriginalOverTheChainBeforeIt) {
  // A capital O and arbitrary argument text still build an OriginalDataConverter.
  hHandle<DataConverterI> alone = BuildConverter::createConverter("Original(any, text)");
  EXPECT_NE(dynamic_cast<OriginalDataConverter*>(alone.get()), nullptr);
  // Int32 values go through Float64 and come back as Int32.
  hHandle<DataConverterI> chain = BuildConverter::createConverter("float64()original()");
  ASSERT_NE(dynamic_cast<OriginalDataConverter*>(chain.get()), nullptr);
  chain->setOutputDT(hINT32);
  alone->setOutputDT(hFLOAT32);  // another chain: its target stays its own
  int const ints[2] = {7, -3};
  // 7 and -3 go through Float64 and are truncated back to Int32 unchanged.
  DataPtr in(hINT32, ints, nullptr, 2, DataPtr::Use);
  DataPtr out = chain->convertData(in);
  EXPECT_EQ(out.getDataType(), hINT32);
  EXPECT_EQ(valuesOf(out), (std::vector<double>{7, -3}));
}

}  // namespace
