/*
 * Tests SegyValueConversion by filling an attribute's storage with raw file values as the store's
 * extraction leaves them, then calling convert or check. Header words are tried for every accepted
 * pair of file type and attribute type, and with no values at all. Refusals must name both types
 * and leave stored values unchanged. TRACE samples are tried in IBM format in both byte orders,
 * and in IEEE formats, which must stay byte for byte as they were.
 */
#include "stores/trace/SegyValueConversion.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "stores/trace/testing/SegyTestSupport.h"
#include "utility/testing/TestSupport.h"

namespace {

// Every refusal is expected under this origin, the same one the conversion code reports with.
char const* const origin = "SegyDiskFile::local_doConversion";

// A binary header of the given byte order and sample format code, its byte
// order detected as a store's open does.
struct Header {
  Header(bool bigEndian, int code)
      : header(segytest::BinaryHeaderBytes(bigEndian).set(24, 2, code).data()) {
    header.isByteSwapped();
  }
  SegyBinaryHeader header;
};

// An attribute of type t and length 1 over raw.size() instances whose
// storage holds the raw values of the file type packed from its start, as
// the store's extraction leaves them.
template <typename Raw>
Attribute rawAttribute(char const* name, DataType t, std::vector<Raw> const& raw) {
  // Each instance holds one value of type t; when Raw is narrower than t, the packed raw values
  // fill only the front of the storage, as they do after an extraction.
  Attribute a(name, "", t, 1, 0.0, 0.0);
  a.resize(static_cast<unsigned int>(raw.size()), nullptr, nullptr, nullptr);
  // Skipped for an empty vector, so an attribute with no instances gets no copy.
  if (!raw.empty()) std::memcpy(a.getPointer(1), raw.data(), raw.size() * sizeof(Raw));
  return a;
}

std::vector<double> valuesOf(Attribute const& a) {
  std::vector<double> values;
  // Instances are numbered from 1.
  for (unsigned int i = 1; i <= a.getNInstances(); ++i) values.push_back(a.getValue(i));
  return values;
}

struct HeaderCase {
  DataType from;
  DataType to;
  std::vector<double> raw;
  std::vector<double> expected;
};

template <typename Raw>
std::vector<Raw> as(std::vector<double> const& values) {
  // Each double is converted to Raw, so -2.7 stored as float becomes r0 rather than -2.7.
  return std::vector<Raw>(values.begin(), values.end());
}

// Any source type other than hINT16 and hINT32 is packed as float.
Attribute rawOfType(DataType from, DataType to, std::vector<double> const& raw) {
  if (from == hINT16) return rawAttribute("WORD", to, as<short>(raw));
  if (from == hINT32) return rawAttribute("WORD", to, as<int>(raw));
  return rawAttribute("WORD", to, as<float>(raw));
}

TEST(SegyValueConversion, HeaderWordsBecomeTheAttributesType) {
  std::vector<double> const small = {-2, 1, 3, 32767, -32768};
  // 2147483647 and 16777217 (2^24 + 1) have no exact float, so in hFLOAT32 they become 2147483648
  // and 16777216.
  std::vector<double> const large = {-2, 2147483647, -2147483648.0, 16777217};
  // Float into integer truncates toward zero: -2.7 gives -2 and -0.5 gives 0.
  std::vector<double> const reals = {-2.7, 2.7, -0.5, 1e6};
  float const r0 = -2.7f, r1 = 2.7f;
  const HeaderCase cases[] = {
      {hINT16, hINT16, small, small},
      {hINT16, hINT32, small, small},
      {hINT16, hINT64, small, small},
      {hINT16, hFLOAT32, small, small},
      {hINT16, hFLOAT64, small, small},
      {hINT32, hINT32, large, large},
      {hINT32, hINT64, large, large},
      {hINT32, hFLOAT32, large, {-2, 2147483648.0, -2147483648.0, 16777216}},
      {hINT32, hFLOAT64, large, large},
      {hFLOAT32, hFLOAT32, reals, {r0, r1, -0.5, 1e6}},
      {hFLOAT32, hINT32, reals, {-2, 2, 0, 1e6}},
      {hFLOAT32, hINT64, reals, {-2, 2, 0, 1e6}},
      {hFLOAT32, hFLOAT64, reals, {r0, r1, -0.5, 1e6}},
  };
  // Header words do not depend on the sample format code or byte order; only TRACE reads them.
  Header h(true, 1);
  for (HeaderCase const& c : cases) {
    SCOPED_TRACE(std::string(hUtl::dataTypeName(c.from).c_str()) + " to " + hUtl::dataTypeName(c.to).c_str());
    Attribute a = rawOfType(c.from, c.to, c.raw);
    SegyValueConversion::convert(a, c.from, h.header);
    EXPECT_EQ(valuesOf(a), c.expected);
    // No values: nothing to convert, nothing touched.
    Attribute empty = rawOfType(c.from, c.to, {});
    SegyValueConversion::convert(empty, c.from, h.header);
    EXPECT_EQ(empty.getNInstances(), 0u);
  }
}

TEST(SegyValueConversion, NarrowingAndOtherTypesAreRefusedBeforeAnyValueChanges) {
  struct Refusal {
    DataType from;
    DataType to;
    char const* reason;
  };
  // A source type that has no conversion at all is named by dataTypeName, so it reads hINT64,
  // while the known sources read Int16, Int32 or Float32.
  const Refusal refusals[] = {
      {hINT32, hINT16, "Cannot convert from Int32 to hINT16 for Attribute WORD."},
      {hFLOAT32, hINT16, "Cannot convert from Float32 to hINT16 for Attribute WORD."},
      {hINT16, hSTRING, "Cannot convert from Int16 to hSTRING for Attribute WORD."},
      {hINT64, hFLOAT64, "Cannot convert from hINT64 to hFLOAT64 for Attribute WORD."},
  };
  Header h(true, 5);
  for (Refusal const& r : refusals) {
    SCOPED_TRACE(r.reason);
    // An hSTRING attribute is left without instances; the others hold 7 and -7 as shorts, which in
    // an hINT16 attribute read back as themselves.
    Attribute a(r.to == hSTRING ? Attribute("WORD", "", hSTRING, 1, 0.0, 0.0)
                                : rawAttribute("WORD", r.to, std::vector<short>{7, -7}));
    expectUtlExcept([&] { SegyValueConversion::convert(a, r.from, h.header); }, r.reason, origin);
    // Only hINT16 attributes can show that the refused call left the values as they were.
    if (r.to == hINT16) {
      EXPECT_EQ(valuesOf(a), (std::vector<double>{7, -7}));
    }
  }
}

TEST(SegyValueConversion, CheckRefusesWhatConvertRefusesAndConvertsNothing) {
  struct Case {
    char const* name;
    DataType from;
    DataType to;
    char const* reason;  // null: accepted
  };
  const Case cases[] = {
      {"WORD", hINT16, hINT16, nullptr},
      {"WORD", hINT16, hFLOAT64, nullptr},
      {"WORD", hFLOAT32, hINT32, nullptr},
      {"WORD", hINT32, hINT16, "Cannot convert from Int32 to hINT16 for Attribute WORD."},
      {"WORD", hINT16, hSTRING, "Cannot convert from Int16 to hSTRING for Attribute WORD."},
      {"WORD", hINT64, hFLOAT64, "Cannot convert from hINT64 to hFLOAT64 for Attribute WORD."},
      {"TRACE", hFLOAT32, hFLOAT32, nullptr},
      {"TRACE", hFLOAT32, hFLOAT64, "Cannot convert from Float32 to hFLOAT64 for Attribute TRACE."},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + hUtl::dataTypeName(c.from).c_str() + " to " +
                 hUtl::dataTypeName(c.to).c_str());
    // No instances are made, so the count staying 0 shows that check only inspects the types.
    Attribute a(c.name, "", c.to, 1, 0.0, 0.0);
    if (c.reason == nullptr) {
      SegyValueConversion::check(a, c.from);
    } else {
      expectUtlExcept([&] { SegyValueConversion::check(a, c.from); }, c.reason, origin);
    }
    EXPECT_EQ(a.getNInstances(), 0u);
  }
}

// "TRACE" of 4 samples whose words are given as file bytes.
Attribute traceOf(std::vector<unsigned char> const& bytes) {
  // Four bytes for each sample, all in a single instance.
  Attribute a("TRACE", "", hFLOAT32, static_cast<int>(bytes.size() / 4), 0.0, 0.0);
  a.resize(1, nullptr, nullptr, nullptr);
  std::memcpy(a.getPointer(1), bytes.data(), bytes.size());
  return a;
}

// IBM words in the byte order asked: 1.0, -100.0, 0.1 (rounded down to
// the IBM fraction), 0.
std::vector<unsigned char> ibmBytes(bool bigEndian) {
  std::vector<unsigned char> bytes(16);
  long long const words[] = {0x41100000, 0xC2640000, 0x40199999, 0};
  // For a little-endian file the words are stored reversed, and convert must turn them back before
  // the IBM conversion.
  for (int i = 0; i < 4; ++i) segytest::putInt(bytes.data() + 4 * i, 4, words[i], bigEndian);
  return bytes;
}

TEST(SegyValueConversion, IbmSamplesBecomeIeeeInEitherByteOrderOfTheFile) {
  // The third value is the truncated IBM fraction, not the nearest float to 0.1.
  float const expected[] = {1.0f, -100.0f, 0x0.199999p0f, 0.0f};
  for (bool bigEndian : {true, false}) {
    SCOPED_TRACE(bigEndian ? "big-endian file" : "little-endian file");
    Header h(bigEndian, 1);
    Attribute trace = traceOf(ibmBytes(bigEndian));
    SegyValueConversion::convert(trace, hFLOAT32, h.header);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(trace.getFloat32Pointer(1)[k], expected[k]) << k;
  }
}

TEST(SegyValueConversion, IeeeSamplesStayAsTheyAreAndOtherCodesAreRefused) {
  // Whatever the bits stand for, codes 5 and 6 must leave them unchanged.
  std::vector<unsigned char> const bytes = ibmBytes(true);
  for (int code : {5, 6}) {
    Header h(true, code);
    Attribute trace = traceOf(bytes);
    SegyValueConversion::convert(trace, hFLOAT32, h.header);
    EXPECT_EQ(std::memcmp(trace.getPointer(1), bytes.data(), bytes.size()), 0) << code;
  }
  // Refused codes must fail before any sample byte changes.
  for (int code : {2, 3, 8}) {
    Header h(true, code);
    Attribute trace = traceOf(bytes);
    expectUtlExcept([&] { SegyValueConversion::convert(trace, hFLOAT32, h.header); },
                    "Cannot convert traces of type " + std::to_string(code) + ".", origin);
    EXPECT_EQ(std::memcmp(trace.getPointer(1), bytes.data(), bytes.size()), 0) << code;
  }
}

}  // namespace
