/*
 * Tests Property, a named, typed array of elements numbered from 1. It covers the constructors,
 * the blank-name and type refusals, deep copying and redefine, element access with range checks,
 * and the getters and setters that convert between the eight stored types and text. It also covers
 * ordering and equality by name beside full comparison, resize, stream output and the packed
 * frame. Conversion results sit in tables of one row per stored value or per setter and target
 * type, so a change to any conversion shows as one failing row. The frame tests fix the bytes on
 * little-endian hosts, round-trip every type and list each unpack refusal with its message.
 */
#include "model/Property.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "model/Packer.h"
#include "model/testing/PackerTestSupport.h"
#include "utility/MessageHandling.h"
#include "utility/UtlExcept.h"
#include "utility/testing/TestSupport.h"

namespace {

using Bytes = std::vector<unsigned char>;

// A one-element text property named TEXT; refusals in the parsing tests name that property.
Property stringProperty(char const* text) { return Property("TEXT", hString(text)); }

// --- construction ---------------------------------------------------------------

TEST(Property, DefaultIsUnset) {
  Property p;
  // A default property has no name and no data, and counts as uninitialised.
  EXPECT_FALSE(p.isInitialized());
  EXPECT_EQ(p.getDataType(), hNOTYPE);
  EXPECT_EQ(p.getNElements(), 0u);
  EXPECT_EQ(p.getData(), nullptr);
  EXPECT_TRUE(p.getName().isEmpty());
}

TEST(Property, OneElementConstructors) {
  struct Case {
    Property p;
    DataType type;
    double value;
  };
  std::vector<Case> cases;
  cases.push_back({Property("a", 2.5), hFLOAT64, 2.5});
  cases.push_back({Property("a", 2.5f), hFLOAT32, 2.5});
  cases.push_back({Property("a", -3), hINT32, -3});
  cases.push_back({Property("a", 3u), hUINT32, 3});
  cases.push_back({Property("a", static_cast<short>(-4)), hINT16, -4});
  cases.push_back({Property("a", static_cast<unsigned short>(4)), hUINT16, 4});
  cases.push_back({Property("a", static_cast<unsigned char>(7)), hBOOL8, 7});  // the byte unchanged
  for (Case const& c : cases) {
    EXPECT_STREQ(c.p.getName().c_str(), "A");
    EXPECT_EQ(c.p.getDataType(), c.type);
    EXPECT_EQ(c.p.getNElements(), 1u);
    // getFloat64 reads every numeric and flag type as a double, so one expected column serves all
    // rows.
    EXPECT_EQ(c.p.getFloat64(1), c.value) << c.type;
    EXPECT_TRUE(c.p.isInitialized());
  }
  Property text("name", hString("value"));
  EXPECT_EQ(text.getDataType(), hSTRING);
  EXPECT_STREQ(text.getString(1).c_str(), "value");
}

TEST(Property, ArrayConstructorsCopyTheValues) {
  hString texts[] = {hString("x"), hString("yz")};
  double d[] = {1.5, -2};
  float f[] = {0.5f, 3};
  int i[] = {-1, 2};
  // 4000000000 is above the largest int but fits an unsigned 32-bit value, so it round-trips only
  // as hUINT32.
  unsigned int u[] = {4000000000u, 1};
  short s[] = {-7, 8};
  unsigned short us[] = {65535, 9};
  unsigned char b[] = {0, 3};
  Property pt("t", 2, texts), pd("d", 2, d), pf("f", 2, f), pi("i", 2, i), pu("u", 2, u), ps("s", 2, s),
      pus("us", 2, us), pb("b", 2, b);
  // The sources change after construction, yet the properties keep the old values: the
  // constructors copy them.
  texts[0] = "changed";
  d[0] = 0;
  EXPECT_STREQ(pt.getString(1).c_str(), "x");
  EXPECT_STREQ(pt.getString(2).c_str(), "yz");
  EXPECT_EQ(pd.getFloat64(1), 1.5);
  EXPECT_EQ(pf.getFloat32(2), 3.0f);
  EXPECT_EQ(pi.getInt32(1), -1);
  EXPECT_EQ(pu.getUInt32(1), 4000000000u);
  EXPECT_EQ(ps.getInt16(1), -7);
  EXPECT_EQ(pus.getUInt16(1), 65535);
  // The flag element given 3 reads back as 3.0; the byte is stored as given.
  EXPECT_EQ(pb.getFloat64(2), 3.0);
  EXPECT_EQ(pt.getDataType(), hSTRING);
  EXPECT_EQ(pd.getDataType(), hFLOAT64);
  EXPECT_EQ(pf.getDataType(), hFLOAT32);
  EXPECT_EQ(pi.getDataType(), hINT32);
  EXPECT_EQ(pu.getDataType(), hUINT32);
  EXPECT_EQ(ps.getDataType(), hINT16);
  EXPECT_EQ(pus.getDataType(), hUINT16);
  EXPECT_EQ(pb.getDataType(), hBOOL8);
}

TEST(Property, TypeAndCountGiveZeros) {
  // Each of the eight types, made with a count, starts with zero numbers or empty texts.
  for (DataType t : {hINT16, hUINT16, hINT32, hUINT32, hFLOAT32, hFLOAT64, hBOOL8, hSTRING}) {
    Property p("z", t, 3);
    EXPECT_EQ(p.getNElements(), 3u);
    for (unsigned int n = 1; n <= 3; ++n) {
      if (t == hSTRING)
        EXPECT_TRUE(p.getString(n).isEmpty());
      else
        EXPECT_EQ(p.getFloat64(n), 0.0) << t;
    }
  }
}

TEST(Property, TypeOutsideTheEight) {
  // A type outside the eight is refused once elements are asked for, but with a count of 0 the
  // property is built with that type and no elements.
  Raised r = quietlyRaisedBy([] { Property p("x", hINT64, 2); });
  EXPECT_EQ(r.method, "Property::resize()");
  EXPECT_EQ(r.reason, "Invalid datatype");
  Property empty("x", hINT64, 0);
  EXPECT_EQ(empty.getNElements(), 0u);
  EXPECT_EQ(empty.getDataType(), hINT64);
  // Element 1 is out of the empty range, so the range check fails before the type matters.
  r = quietlyRaisedBy([&] { empty.getInt32(1); });
  EXPECT_EQ(r.method, "Property::myGetOffset()");
  EXPECT_EQ(r.reason, "Requesting element 1 in property X ... valid range is 1..0");
}

TEST(Property, BlankNamesAreRefused) {
  // Whitespace alone counts as blank; the text constructor reports it from the strings form of
  // redefine, the numeric one from the generic form.
  Raised r = quietlyRaisedBy([] { Property p(" \t", hString("v")); });
  EXPECT_EQ(r.method, "Property::redefine(strings)");
  EXPECT_EQ(r.reason, "Can't redefine with a blank name.");
  r = quietlyRaisedBy([] { Property p("", 1.0); });
  EXPECT_EQ(r.method, "Property::redefine(generic)");
  EXPECT_EQ(r.reason, "Can't redefine with a blank name.");
  // Copying or assigning an unset property.
  r = quietlyRaisedBy([] {
    Property unset;
    // Copying an unset property is refused because the copy redefines itself with the empty name.
    Property copy(unset);
  });
  EXPECT_EQ(r.method, "Property::redefine(generic)");
  EXPECT_EQ(r.reason, "Can't redefine with a blank name.");
  Property p("keep", 5);
  r = quietlyRaisedBy([&] { p = Property(); });
  EXPECT_EQ(r.reason, "Can't redefine with a blank name.");
  // The refused assignment left the old name and value in place.
  EXPECT_EQ(p.getInt32(1), 5);  // unchanged
}

TEST(Property, CopiesAreDeep) {
  hString texts[] = {hString("a"), hString("b")};
  Property p("t", 2, texts);
  Property copy(p);
  Property assigned("other", 1.0);
  assigned = p;
  // Changing the original after copying and assigning leaves both copies with the old text: copies
  // are deep.
  p.setString("changed", 1);
  EXPECT_STREQ(copy.getString(1).c_str(), "a");
  EXPECT_STREQ(assigned.getString(1).c_str(), "a");
  EXPECT_EQ(assigned.getDataType(), hSTRING);
  EXPECT_STREQ(assigned.getName().c_str(), "T");
  // Self-assignment keeps the data rather than losing it.
  assigned = assigned;
  EXPECT_STREQ(assigned.getString(2).c_str(), "b");
}

TEST(Property, RedefineReplacesEverything) {
  Property p("a", 1.0);
  int values[] = {4, 5, 6};
  // redefine replaces the name, type, count and values together.
  p.redefine("b", hINT32, 3, values);
  EXPECT_STREQ(p.getName().c_str(), "B");
  EXPECT_EQ(p.getNElements(), 3u);
  EXPECT_EQ(p.getInt32(3), 6);
  p.redefine("c", hString("text"));
  EXPECT_EQ(p.getDataType(), hSTRING);
  EXPECT_STREQ(p.getString(1).c_str(), "text");
  // With no values given, the two new elements start at zero.
  p.redefine("d", hFLOAT32, 2, nullptr);
  EXPECT_EQ(p.getFloat32(2), 0.0f);
}

// --- element access --------------------------------------------------------------

TEST(Property, ElementNumbersAreChecked) {
  Property p("depth", 12.5);
  // Elements are numbered from 1, so for one element both 0 and 2 are out of range, and the
  // message gives the valid range 1..1.
  for (unsigned int n : {0u, 2u}) {
    Raised r = quietlyRaisedBy([&] { p.getString(n); });
    EXPECT_EQ(r.method, "Property::myGetOffset()");
    EXPECT_EQ(r.reason, "Requesting element " + std::to_string(n) + " in property DEPTH ... valid range is 1..1");
    // The value comes first and the element number second, so this writes 1 into the out-of-range
    // element n.
    r = quietlyRaisedBy([&] { p.setInt32(1, n); });
    EXPECT_EQ(r.method, "Property::myGetOffset()");
  }
  // The refused set left the stored value unchanged.
  EXPECT_EQ(p.getFloat64(1), 12.5);
}

// Every getter on one stored value.
struct GetRow {
  // The row label shown when an expectation fails.
  char const* name;
  Property p;
  // What getString returns for element 1.
  char const* text;
  // Then the expected result of each numeric and flag getter for the same element.
  double f64;
  float f32;
  int i32;
  unsigned int u32;
  short i16;
  unsigned short u16;
  bool b;
};

TEST(Property, GettersConvertFromEveryStoredType) {
  double nan = std::numeric_limits<double>::quiet_NaN();
  // Example rows: Int32 65537 reads as 1 through both 16-bit getters, since 65537 is 65536 + 1.
  // UInt32 3000000000 reads as -1294967296 as an int, that is 3000000000 - 4294967296. Int32
  // 16777217 reads as 16777216 as a float, because 2^24 + 1 has no float of its own. Int16 256
  // reads false as a flag while Int32 65537 reads true, and Float64 40000 reads -32768 as Int16
  // but 40000 as UInt16.
  std::vector<GetRow> rows = {
      {"Int16 -2", Property("p", short(-2)), "-2", -2, -2, -2, 4294967294u, -2, 65534, true},
      {"Int16 256", Property("p", short(256)), "256", 256, 256, 256, 256, 256, 256, false},
      {"UInt16 65535", Property("p", static_cast<unsigned short>(65535)), "65535", 65535, 65535, 65535, 65535, -1,
       65535, true},
      {"Int32 65537", Property("p", 65537), "65537", 65537, 65537, 65537, 65537, 1, 1, true},
      {"Int32 256", Property("p", 256), "256", 256, 256, 256, 256, 256, 256, false},
      {"Int32 -1", Property("p", -1), "-1", -1, -1, -1, 4294967295u, -1, 65535, true},
      {"Int32 16777217", Property("p", 16777217), "16777217", 16777217, 16777216.0f, 16777217, 16777217, 1, 1, true},
      {"UInt32 3000000000", Property("p", 3000000000u), "3000000000", 3e9, 3e9f, -1294967296, 3000000000u, 24064, 24064,
       false},
      {"Float32 1.5", Property("p", 1.5f), "1.500000", 1.5, 1.5f, 1, 1, 1, 1, true},
      {"Float32 -1", Property("p", -1.0f), "-1.000000", -1, -1, -1, 4294967295u, -1, 65535, true},
      {"Float64 12.5", Property("p", 12.5), "12.500000", 12.5, 12.5f, 12, 12, 12, 12, true},
      {"Float64 -1.9", Property("p", -1.9), "-1.900000", -1.9, -1.9f, -1, 4294967295u, -1, 65535, true},
      {"Float64 0.5", Property("p", 0.5), "0.500000", 0.5, 0.5f, 0, 0, 0, 0, false},
      {"Float64 256", Property("p", 256.0), "256.000000", 256, 256, 256, 256, 256, 256, false},
      {"Float64 40000", Property("p", 40000.0), "40000.000000", 40000, 40000, 40000, 40000, -32768, 40000, false},
      {"Float64 3e9", Property("p", 3e9), "3000000000.000000", 3e9, 3e9f, INT_MIN, 3000000000u, -32768, 0, false},
      {"Float64 -1e20", Property("p", -1e20), "-100000000000000000000.000000", -1e20, -1e20f, INT_MIN, 0, -32768, 0,
       false},
      {"Float64 NaN", Property("p", std::numeric_limits<double>::quiet_NaN()), "nan", nan, 0, INT_MIN, 0, -32768, 0,
       false},
      {"Bool8 5", Property("p", static_cast<unsigned char>(5)), "true", 5, 5, 5, 5, 5, 5, true},
      {"Bool8 0", Property("p", static_cast<unsigned char>(0)), "false", 0, 0, 0, 0, 0, 0, false},
  };
  for (GetRow const& r : rows) {
    EXPECT_STREQ(r.p.getString(1).c_str(), r.text) << r.name;
    // For a NaN row both float getters must give NaN, so the row's float columns are not compared.
    if (std::isnan(r.f64)) {
      EXPECT_TRUE(std::isnan(r.p.getFloat64(1))) << r.name;
      EXPECT_TRUE(std::isnan(r.p.getFloat32(1))) << r.name;
    } else {
      EXPECT_EQ(r.p.getFloat64(1), r.f64) << r.name;
      EXPECT_EQ(r.p.getFloat32(1), r.f32) << r.name;
    }
    EXPECT_EQ(r.p.getInt32(1), r.i32) << r.name;
    EXPECT_EQ(r.p.getUInt32(1), r.u32) << r.name;
    EXPECT_EQ(r.p.getInt16(1), r.i16) << r.name;
    EXPECT_EQ(r.p.getUInt16(1), r.u16) << r.name;
    EXPECT_EQ(r.p.getBool8(1), r.b) << r.name;
  }
}

TEST(Property, GettersParseText) {
  Property p = stringProperty(" 42xyz");
  // Leading space is skipped and trailing text ignored, so " 42xyz" reads as 42 through every
  // numeric getter.
  EXPECT_EQ(p.getInt32(1), 42);
  EXPECT_EQ(p.getUInt32(1), 42u);
  EXPECT_EQ(p.getInt16(1), 42);
  EXPECT_EQ(p.getUInt16(1), 42);
  EXPECT_EQ(p.getFloat32(1), 42.0f);
  EXPECT_EQ(p.getFloat64(1), 42.0);
  EXPECT_STREQ(p.getString(1).c_str(), " 42xyz");

  Property q = stringProperty("3.7");
  // Text with a fraction truncates toward zero for the integer getters.
  EXPECT_EQ(q.getInt32(1), 3);
  EXPECT_EQ(q.getFloat64(1), 3.7);
  EXPECT_EQ(q.getFloat32(1), 3.7f);

  // Only the exact words "true" and "false" read as flags.
  EXPECT_TRUE(stringProperty("true").getBool8(1));
  EXPECT_FALSE(stringProperty("false").getBool8(1));
}

TEST(Property, UnparsableTextIsRefused) {
  struct Case {
    char const* text;
    std::function<void(Property const&)> get;
    char const* method;
    char const* type;
  };
  // Text that is empty, has no leading number, or is a lone sign or exponent is refused, and so
  // are flag words in another case or with trailing space.
  std::vector<Case> cases = {
      {"abc", [](Property const& p) { p.getInt32(1); }, "Property::getInt32()", "Int32"},
      {"abc", [](Property const& p) { p.getUInt32(1); }, "Property::getUInt32()", "UInt32"},
      {"", [](Property const& p) { p.getInt16(1); }, "Property::getInt16()", "Int16"},
      {"x1", [](Property const& p) { p.getUInt16(1); }, "Property::getUInt16()", "UInt16"},
      {"-", [](Property const& p) { p.getFloat32(1); }, "Property::getFloat32()", "Float32"},
      {"e5", [](Property const& p) { p.getFloat64(1); }, "Property::getFloat64()", "Float64"},
      {"TRUE", [](Property const& p) { p.getBool8(1); }, "Property::getBool8()", "Bool8"},
      {"true ", [](Property const& p) { p.getBool8(1); }, "Property::getBool8()", "Bool8"},
  };
  for (Case const& c : cases) {
    Property p = stringProperty(c.text);
    Raised r = quietlyRaisedBy([&] { c.get(p); });
    EXPECT_EQ(r.method, c.method) << c.text;
    EXPECT_EQ(r.reason,
              std::string("Unable to convert string value (") + c.text + ") to " + c.type + " in property TEXT")
        << c.text;
  }
}

// Every setter into every stored type: the stored value read back.
struct SetRow {
  // The row label, the type of the two-element property built for the row, and the setter applied
  // to its element 1.
  char const* name;
  DataType type;
  std::function<void(Property&)> set;
  double stored;     // the stored value, as getFloat64 reads it
  char const* text;  // for a String property: the stored text
};

TEST(Property, SettersConvertIntoEveryStoredType) {
  double nan = std::numeric_limits<double>::quiet_NaN();
  // Example rows: Float32 70000 into UInt16 stores 4464, that is 70000 - 65536. Float64 3e9 into
  // Int32 stores INT_MIN. Float64 0.1 into Float32 keeps only float precision. A flag property
  // keeps the byte 7 when set as a flag, but a nonzero value set through any other setter is
  // stored as 1, for instance Int32 256 and Float32 0.5. A flag set into another type stores 1 or
  // 0.
  std::vector<SetRow> rows = {
      {"Float64 40000 into Int16", hINT16, [](Property& p) { p.setFloat64(40000.0, 1); }, -32768, nullptr},
      {"Float64 40000 into UInt16", hUINT16, [](Property& p) { p.setFloat64(40000.0, 1); }, 40000, nullptr},
      {"Float64 3e9 into UInt16", hUINT16, [](Property& p) { p.setFloat64(3e9, 1); }, 0, nullptr},
      {"Float64 -1.9 into Int16", hINT16, [](Property& p) { p.setFloat64(-1.9, 1); }, -1, nullptr},
      {"Float64 3e9 into Int32", hINT32, [](Property& p) { p.setFloat64(3e9, 1); }, INT_MIN, nullptr},
      {"Float64 -1 into UInt32", hUINT32, [](Property& p) { p.setFloat64(-1.0, 1); }, 4294967295.0, nullptr},
      {"Float64 1e30 into UInt32", hUINT32, [](Property& p) { p.setFloat64(1e30, 1); }, 0, nullptr},
      {"Float64 0.1 into Float32", hFLOAT32, [](Property& p) { p.setFloat64(0.1, 1); }, double(0.1f), nullptr},
      {"Float64 0.1 into Float64", hFLOAT64, [](Property& p) { p.setFloat64(0.1, 1); }, 0.1, nullptr},
      {"Float64 NaN into Bool8", hBOOL8, [nan](Property& p) { p.setFloat64(nan, 1); }, 1, nullptr},
      {"Float64 0 into Bool8", hBOOL8, [](Property& p) { p.setFloat64(0.0, 1); }, 0, nullptr},
      {"Float64 1.5 into String", hSTRING, [](Property& p) { p.setFloat64(1.5, 1); }, 0, "1.500000"},
      {"Float32 70000 into UInt16", hUINT16, [](Property& p) { p.setFloat32(70000.0f, 1); }, 4464, nullptr},
      {"Float32 -2.5 into Int32", hINT32, [](Property& p) { p.setFloat32(-2.5f, 1); }, -2, nullptr},
      {"Float32 0.5 into Bool8", hBOOL8, [](Property& p) { p.setFloat32(0.5f, 1); }, 1, nullptr},
      {"Float32 2.25 into String", hSTRING, [](Property& p) { p.setFloat32(2.25f, 1); }, 0, "2.250000"},
      {"Int32 65537 into Int16", hINT16, [](Property& p) { p.setInt32(65537, 1); }, 1, nullptr},
      {"Int32 -1 into UInt16", hUINT16, [](Property& p) { p.setInt32(-1, 1); }, 65535, nullptr},
      {"Int32 -1 into UInt32", hUINT32, [](Property& p) { p.setInt32(-1, 1); }, 4294967295.0, nullptr},
      {"Int32 16777217 into Float32", hFLOAT32, [](Property& p) { p.setInt32(16777217, 1); }, 16777216, nullptr},
      {"Int32 2 into Bool8", hBOOL8, [](Property& p) { p.setInt32(2, 1); }, 1, nullptr},
      {"Int32 256 into Bool8", hBOOL8, [](Property& p) { p.setInt32(256, 1); }, 1, nullptr},
      {"Int32 -5 into String", hSTRING, [](Property& p) { p.setInt32(-5, 1); }, 0, "-5"},
      {"UInt32 max into Int16", hINT16, [](Property& p) { p.setUInt32(4294967295u, 1); }, -1, nullptr},
      {"UInt32 max into Int32", hINT32, [](Property& p) { p.setUInt32(4294967295u, 1); }, -1, nullptr},
      {"UInt32 max into Float64", hFLOAT64, [](Property& p) { p.setUInt32(4294967295u, 1); }, 4294967295.0, nullptr},
      {"UInt32 max into String", hSTRING, [](Property& p) { p.setUInt32(4294967295u, 1); }, 0, "4294967295"},
      {"Int16 -1 into UInt32", hUINT32, [](Property& p) { p.setInt16(-1, 1); }, 4294967295.0, nullptr},
      {"Int16 -1 into Int32", hINT32, [](Property& p) { p.setInt16(-1, 1); }, -1, nullptr},
      {"Int16 -1 into UInt16", hUINT16, [](Property& p) { p.setInt16(-1, 1); }, 65535, nullptr},
      {"Int16 -3 into Float32", hFLOAT32, [](Property& p) { p.setInt16(-3, 1); }, -3, nullptr},
      {"Int16 -1 into String", hSTRING, [](Property& p) { p.setInt16(-1, 1); }, 0, "-1"},
      {"UInt16 65535 into Int32", hINT32, [](Property& p) { p.setUInt16(65535, 1); }, 65535, nullptr},
      {"UInt16 65535 into UInt32", hUINT32, [](Property& p) { p.setUInt16(65535, 1); }, 65535, nullptr},
      {"UInt16 65535 into Int16", hINT16, [](Property& p) { p.setUInt16(65535, 1); }, -1, nullptr},
      {"UInt16 65535 into String", hSTRING, [](Property& p) { p.setUInt16(65535, 1); }, 0, "65535"},
      {"Bool8 7 into Int32", hINT32, [](Property& p) { p.setBool8(7, 1); }, 1, nullptr},
      {"Bool8 7 into UInt16", hUINT16, [](Property& p) { p.setBool8(7, 1); }, 1, nullptr},
      {"Bool8 7 into Float64", hFLOAT64, [](Property& p) { p.setBool8(7, 1); }, 1, nullptr},
      {"Bool8 0 into Float32", hFLOAT32, [](Property& p) { p.setBool8(0, 1); }, 0, nullptr},
      {"Bool8 7 into Bool8", hBOOL8, [](Property& p) { p.setBool8(7, 1); }, 7, nullptr},
      {"Bool8 7 into String", hSTRING, [](Property& p) { p.setBool8(7, 1); }, 0, "true"},
      {"Bool8 0 into String", hSTRING, [](Property& p) { p.setBool8(0, 1); }, 0, "false"},
      {"text into Int16", hINT16, [](Property& p) { p.setString("12abc", 1); }, 12, nullptr},
      {"text into UInt16", hUINT16, [](Property& p) { p.setString("65535", 1); }, 65535, nullptr},
      {"text into Int32", hINT32, [](Property& p) { p.setString("3.7", 1); }, 3, nullptr},
      {"text into UInt32", hUINT32, [](Property& p) { p.setString(" 7", 1); }, 7, nullptr},
      {"text into Float32", hFLOAT32, [](Property& p) { p.setString("2.5", 1); }, 2.5, nullptr},
      {"text into Float64", hFLOAT64, [](Property& p) { p.setString("1e3", 1); }, 1000, nullptr},
      {"true into Bool8", hBOOL8, [](Property& p) { p.setString("true", 1); }, 1, nullptr},
      {"false into Bool8", hBOOL8, [](Property& p) { p.setString("false", 1); }, 0, nullptr},
      {"text into String", hSTRING, [](Property& p) { p.setString("Abc", 1); }, 0, "Abc"},
  };
  // Each row uses a fresh two-element property, so element 2 stays to show that only element 1 was
  // written.
  for (SetRow const& r : rows) {
    Property p("p", r.type, 2);
    r.set(p);
    EXPECT_EQ(p.getDataType(), r.type) << r.name;  // a setter never changes the type
    EXPECT_EQ(p.getNElements(), 2u) << r.name;
    // Text rows compare the text itself, because reading text with getFloat64 would parse it.
    if (r.text)
      EXPECT_STREQ(p.getString(1).c_str(), r.text) << r.name;
    else
      EXPECT_EQ(p.getFloat64(1), r.stored) << r.name;
    if (r.type == hSTRING)
      EXPECT_TRUE(p.getString(2).isEmpty()) << r.name;
    else
      EXPECT_EQ(p.getFloat64(2), 0.0) << r.name;  // the other element untouched
  }
}

TEST(Property, SetStringRefusesTextThatDoesNotParse) {
  struct Case {
    DataType type;
    char const* text;
    char const* typeName;
  };
  std::vector<Case> cases = {
      {hBOOL8, "TRUE", "Bool8"}, {hBOOL8, "1", "Bool8"},   {hINT32, "abc", "Int32"},    {hINT16, "", "Int16"},
      {hUINT16, "-", "UInt16"},  {hUINT32, "x", "UInt32"}, {hFLOAT32, "pi", "Float32"}, {hFLOAT64, ".", "Float64"},
  };
  for (Case const& c : cases) {
    Property p("flag", c.type, 1);
    Raised r = quietlyRaisedBy([&] { p.setString(c.text, 1); });
    EXPECT_EQ(r.method, "Property::setString()") << c.text;
    EXPECT_EQ(r.reason,
              std::string("Unable to convert string value (") + c.text + ") to " + c.typeName + " in property FLAG")
        << c.text;
    // The refused text left the element at zero.
    EXPECT_EQ(p.getFloat64(1), 0.0);
  }
}

// --- comparison ------------------------------------------------------------------

TEST(Property, OrderAndEqualityAreByName) {
  // The order is by name without case and a prefix sorts first; == and != compare names only,
  // whatever the type or value.
  EXPECT_TRUE(Property("abc", 1) < Property("ABD", 0));
  EXPECT_TRUE(Property("AB", 1) < Property("ABC", 1));
  EXPECT_FALSE(Property("ABC", 1) < Property("AB", 1));
  EXPECT_TRUE(Property("depth", 1) == Property("DEPTH", 2.0));
  EXPECT_TRUE(Property("depth", 1) != Property("DEPTHS", 1));
}

TEST(Property, CompareIsFullEquality) {
  double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(Property("Depth", 12.5).compare(Property("DEPTH", 12.5)));
  // compare sees 0.0 and -0.0 as different and a NaN as equal to a NaN, so it does not use plain
  // floating equality.
  EXPECT_FALSE(Property("d", 0.0).compare(Property("d", -0.0)));
  EXPECT_TRUE(Property("d", nan).compare(Property("d", nan)));
  // The same value as double and as float differ because the types differ.
  EXPECT_FALSE(Property("d", 1.0).compare(Property("d", 1.0f)));
  EXPECT_FALSE(Property("d", 1).compare(Property("e", 1)));
  int two[] = {1, 2};
  EXPECT_FALSE(Property("d", 2, two).compare(Property("d", 1, two)));
  EXPECT_TRUE(Property("d", 2, two).compare(Property("d", 2, two)));
  // Names are compared without case, but text values are compared with case.
  EXPECT_FALSE(Property("t", hString("a")).compare(Property("t", hString("A"))));
  EXPECT_TRUE(Property("t", hString("a")).compare(Property("t", hString("a"))));
  // Empty properties of hINT64 and hDATE compare equal, while hNOTYPE and hLOB are refused below
  // even when empty.
  EXPECT_TRUE(Property("x", hINT64, 0).compare(Property("x", hINT64, 0)));
  EXPECT_TRUE(Property("x", hDATE, 0).compare(Property("x", hDATE, 0)));

  Raised r = quietlyRaisedBy([] { Property().compare(Property()); });
  EXPECT_EQ(r.method, "Property::compare");
  EXPECT_EQ(r.reason, "Don't know how to compare type hNOTYPE");
  r = quietlyRaisedBy([] { Property("x", hLOB, 0).compare(Property("x", hLOB, 0)); });
  EXPECT_EQ(r.reason, "Don't know how to compare type hLOB");
}

// --- resize ----------------------------------------------------------------------

TEST(Property, ResizeKeepsThePrefix) {
  int values[] = {1, 2, 3};
  Property p("p", 3, values);
  // Growing keeps the first elements and fills the new ones with zeros.
  p.resize(5);
  EXPECT_EQ(p.getNElements(), 5u);
  EXPECT_EQ(p.getInt32(3), 3);
  EXPECT_EQ(p.getInt32(5), 0);
  p.resize(2);
  EXPECT_EQ(p.getInt32(2), 2);
  EXPECT_EQ(quietlyRaisedBy([&] { p.getInt32(3); }).method, "Property::myGetOffset()");
  p.resize(2);
  EXPECT_EQ(p.getInt32(1), 1);
  // Shrinking to zero leaves no data at all, and growing again starts from zero.
  p.resize(0);
  EXPECT_EQ(p.getNElements(), 0u);
  EXPECT_EQ(p.getData(), nullptr);
  p.resize(1);
  EXPECT_EQ(p.getInt32(1), 0);

  hString texts[] = {hString("a"), hString("b")};
  Property t("t", 2, texts);
  // Texts grow with empty entries and shrink keeping the first.
  t.resize(3);
  EXPECT_STREQ(t.getString(2).c_str(), "b");
  EXPECT_TRUE(t.getString(3).isEmpty());
  t.resize(1);
  EXPECT_STREQ(t.getString(1).c_str(), "a");
}

TEST(Property, ResizeRefusals) {
  Raised r = quietlyRaisedBy([] { Property().resize(2); });
  EXPECT_EQ(r.method, "Property::resize()");
  EXPECT_EQ(r.reason, "Trying to resize an uninitialized Property.");
  // A type outside the eight can exist with no elements, but resizing it is refused and the count
  // stays 0.
  Property odd("x", hINT64, 0);
  r = quietlyRaisedBy([&] { odd.resize(2); });
  EXPECT_EQ(r.method, "Property::resize()");
  EXPECT_EQ(r.reason, "Invalid datatype");
  EXPECT_EQ(odd.getNElements(), 0u);
}

// --- output ----------------------------------------------------------------------

TEST(Property, StreamOutput) {
  struct Case {
    Property p;
    char const* text;
  };
  int ints[] = {1, -2};
  unsigned char flags[] = {0, 9};
  hString texts[] = {hString("a b"), hString("")};
  // The format is name, type and count, then the values joined by a comma and space. A flag prints
  // as true or false, an empty text prints nothing after its comma, and a property with no
  // elements prints <UNSET> and a newline.
  std::vector<Case> cases = {
      {Property("n", 2, ints), "N (Type= hINT32, NElem= 2) = 1, -2"},
      {Property("f", 1.5), "F (Type= hFLOAT64, NElem= 1) = 1.5"},
      {Property("f", 0.25f), "F (Type= hFLOAT32, NElem= 1) = 0.25"},
      {Property("s", short(-3)), "S (Type= hINT16, NElem= 1) = -3"},
      {Property("u", static_cast<unsigned short>(3)), "U (Type= hUINT16, NElem= 1) = 3"},
      {Property("u", 4000000000u), "U (Type= hUINT32, NElem= 1) = 4000000000"},
      {Property("b", 2, flags), "B (Type= hBOOL8, NElem= 2) = false, true"},
      {Property("t", 2, texts), "T (Type= hSTRING, NElem= 2) = a b, "},
      {Property("e", hINT32, 0), "E (Type= hINT32, NElem= 0) = <UNSET>\n"},
  };
  for (Case const& c : cases) {
    std::ostringstream out;
    out << c.p;
    EXPECT_EQ(out.str(), c.text);
  }
  std::ostringstream out;
  out << Property();
  // An unset property prints with an empty name before the bracket.
  EXPECT_EQ(out.str(), " (Type= hNOTYPE, NElem= 0) = <UNSET>\n");
}

// --- frame -----------------------------------------------------------------------

Bytes packed(Property const& p) {
  // The bytes a single property packs on its own, without a message around them.
  Packer packer(0);
  p.pack(packer);
  return payloadBytes(packer);
}

std::unique_ptr<Packer> reader(Bytes const& payload) {
  // A header of this process's order around the payload.
  Bytes message = PeerWriter::inHostOrder(false).raw(payload).message(0);
  // A reading packer over the whole message, header included.
  return std::make_unique<Packer>(int(message.size()), static_cast<unsigned char const*>(message.data()));
}

TEST(Property, FrameBytes) {
  if (!littleEndianHost()) GTEST_SKIP() << "golden bytes of a little-endian host";
  // The expected bytes are fixed for each input, so any change to the packed layout of a property
  // fails here.
  int values[] = {7, -1};
  EXPECT_EQ(packed(Property("ab", 2, values)),
            (Bytes{0x7F, 0x15, 0x05, 0x01, 0x00,                                                  // frame 1301, 1
                   0x8E, 0x03, 0x00, 0x00, 0x00, 0x41, 0x42, 0x00,                                // name
                   0x06, 0x05, 0x00, 0x00, 0x00,                                                  // type hINT32
                   0x06, 0x02, 0x00, 0x00, 0x00,                                                  // count
                   0x85, 0x02, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF,  // values
                   0x7E}));
  // An empty property packs no value entry.
  EXPECT_EQ(packed(Property("e", hFLOAT32, 0)),
            (Bytes{0x7F, 0x15, 0x05, 0x01, 0x00, 0x8E, 0x02, 0x00, 0x00, 0x00, 0x45, 0x00,
                   0x06, 0x0B, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x00, 0x7E}));
  // Texts are one entry each.
  hString texts[] = {hString("x"), hString("")};
  EXPECT_EQ(
      packed(Property("t", 2, texts)),
      (Bytes{0x7F, 0x15, 0x05, 0x01, 0x00, 0x8E, 0x02, 0x00, 0x00, 0x00, 0x54, 0x00, 0x06, 0x11, 0x00, 0x00, 0x00, 0x06,
             0x02, 0x00, 0x00, 0x00, 0x8E, 0x02, 0x00, 0x00, 0x00, 0x78, 0x00, 0x8E, 0x00, 0x00, 0x00, 0x00, 0x7E}));
}

TEST(Property, FrameRoundTripsEveryType) {
  hString texts[] = {hString("one"), hString(""), hString("three")};
  // -0.0 is included because compare tells it apart from 0.0, so the round trip must keep the
  // sign.
  double d[] = {1.5, -0.0};
  float f[] = {0.25f};
  int i[] = {-1, 2, 3};
  unsigned int u[] = {4000000000u};
  short s[] = {-7};
  unsigned short us[] = {65535, 0};
  unsigned char b[] = {0, 1, 9};
  std::vector<Property> properties = {
      Property("t", 3, texts),  Property("d", 2, d),           Property("f", 1, f),   Property("i", 3, i),
      Property("u", 1, u),      Property("s", 1, s),           Property("us", 2, us), Property("e", hINT16, 0),
      Property("x", hINT64, 0), Property("one", hString("v")),
  };
  Packer packer(0);
  for (Property const& p : properties) packer.pack(p);
  // The flag property is packed apart from the list because 9 does not come back as 9, so compare
  // would fail; its elements are checked one by one below.
  packer.pack(Property("b", 3, b));
  packer.send(nullptr, 0);
  // After send, the same packer reads the properties back in the order they were packed.
  for (Property const& p : properties) {
    Property back;
    packer.unpack(back);
    EXPECT_TRUE(back.compare(p)) << p;
  }
  Property flags;
  packer.unpack(flags);
  EXPECT_EQ(flags.getDataType(), hBOOL8);
  EXPECT_EQ(flags.getFloat64(1), 0.0);
  EXPECT_EQ(flags.getFloat64(2), 1.0);
  EXPECT_TRUE(flags.getBool8(3));  // true travels as 1
}

// A frame written by hand: name, type and count, then the given entries.
Bytes frame(char const* name, unsigned int type, unsigned int count, std::function<void(Packer&)> values,
            short magic = 1301, short version = 1) {
  Packer p(0);
  // By default the header carries the values Property accepts, so only the rows that pass other
  // values fail on it.
  p.packFrame(magic, version);
  p.pack(hString(name));
  p.pack(type);
  p.pack(count);
  values(p);
  p.endFrame();
  return payloadBytes(p);
}

TEST(Property, UnpackRefusals) {
  // Static storage lets the captureless lambdas below use the array without capturing it.
  static int three[] = {1, 2, 3};
  auto none = [](Packer&) {};
  struct Case {
    char const* name;
    Bytes payload;
    char const* reason;
  };
  // The rows cover a bad header, values Property cannot take, counts that disagree with the value
  // entry or exceed the message, and values of the wrong type or too short for the declared count.
  std::vector<Case> cases = {
      {"magic", frame("a", hINT32, 0, none, 1302), "Bad magic value, not a Property."},
      {"version", frame("a", hINT32, 0, none, 1301, 2), "Bad Property Version, not supported."},
      {"blank name", frame(" ", hINT32, 0, none), "Unable to redefine Property during unpack."},
      {"type outside the eight", frame("a", hINT64, 2, [](Packer& p) { p.pack(three, 2); }),
       "Unable to redefine Property during unpack."},
      {"fewer values than declared", frame("a", hINT32, 5, [](Packer& p) { p.pack(three, 3); }),
       "Property A declares 5 values but its value entry holds 3."},
      {"more values than declared", frame("a", hINT32, 2, [](Packer& p) { p.pack(three, 3); }),
       "Property A declares 2 values but its value entry holds 3."},
      {"count beyond any message", frame("a", hFLOAT64, 4000000000u, [](Packer& p) { p.pack(three, 3); }),
       "Property A declares 4000000000 values but its value entry holds 3."},
      {"texts beyond the message", frame("a", hSTRING, 1000000, [](Packer& p) { p.pack(hString("x")); }),
       "Property A declares 1000000 texts, more than its message holds."},
      {"values of another type", frame("a", hFLOAT32, 3, [](Packer& p) { p.pack(three, 3); }),
       "Mismatched data type. Data is ArrayOfhINT32, asked for ArrayOfhFLOAT32."},
      {"values narrower than the type", frame("a", hFLOAT64, 16, [](Packer& p) { p.pack(std::string(16, 'x').c_str(), 16); }),
       "Property A: the frame is truncated: 128 bytes declared, 22 left."},
      // A peer's array of a type without size claims any count in 5 bytes.
      {"values of a type without size",
       PeerWriter::inHostOrder(false).u8(0x7F).n16(1301).n16(1).u8(0x8E).n32(2).text("a").u8(0x06).n32(hFLOAT64)
           .u8(0x06).n32(200000000).u8(0x80).n32(200000000).u8(0x7E).payload(),
       "Bad message: array of 200000000 elements of a type without size at byte 38."},
      {"too few texts", frame("a", hSTRING, 2, [](Packer& p) { p.pack(hString("x")); }),
       "Property A declares 2 texts, more than its message holds."},
      {"a text of another type",
       frame("a", hSTRING, 2,
             [](Packer& p) {
               p.pack(hString("x"));
               p.pack(7);
             }),
       "Mismatched data type. Data is 5, should be hARRAYOF|hCHAR8."},
  };
  for (Case const& c : cases) {
    auto packer = reader(c.payload);
    Property p;
    // The cause of a redefine failure reaches only stderr, so it is captured and checked below.
    testing::internal::CaptureStderr();
    Raised r = quietlyRaisedBy([&] { p.unpack(*packer); });
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.reason, c.reason) << c.name;
    // For the two redefine failures the raised reason is the same, so the cause on stderr tells
    // the blank name from the invalid type.
    if (std::string(c.reason) == "Unable to redefine Property during unpack.") {
      EXPECT_EQ(r.method, "Property::unpack()") << c.name;
      EXPECT_NE(
          err.find(c.name == std::string("blank name") ? "Can't redefine with a blank name." : "Invalid datatype"),
          std::string::npos)
          << err;
    }
  }
}

}  // namespace
