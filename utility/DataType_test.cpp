/*
 * Tests the hUtl DataType helpers: the names, sizes and class names of every code, both plain and
 * with the array bit (128) and the by-address bit (64); the fatal reasons given for unknown codes;
 * the parsing of type names; and copyConvert across the six numeric types. The conversion test
 * takes a table of rows and groups them by type pair. It fills a source buffer by cycling through
 * each pair's rows, converts once unclipped and once clipped, and checks every element, the clip
 * count and the guard bytes. Error cases compare the reason that raisedReason reports for a call
 * against the expected text.
 */
#include "utility/DataType.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "utility/UtlExcept.h"

#include "utility/hDate.h"
#include "utility/testing/TestSupport.h"

namespace {

// Builds the std::string from the hString's length rather than stopping at a null, so each
// comparison sees the whole text.
std::string str(hString const& s) { return std::string(s.c_str(), std::size_t(s.length())); }

// --- names, sizes, classes -----------------------------------------------------

struct TypeRow {
  int code;
  char const* name;
  // Expected dataTypeSize; a negative value skips the size checks in the loop (hDATE is checked
  // against sizeof(hDate) in its own test).
  int size;
  char const* className;  // null: no class name (dataTypeClass is fatal)
};

// Base codes only, with bit 128 clear; the loop derives each array and by-address form from these
// rows. Codes 25 and 125 are tested as unknown below.
TypeRow const typeRows[] = {
    {0, "hNOTYPE", 0, nullptr},
    {1, "hINT8", 1, "Int8"},
    {2, "hUINT8", 1, "UInt8"},
    {3, "hINT16", 2, "Int16"},
    {4, "hUINT16", 2, "UInt16"},
    {5, "hINT32", 4, "Int32"},
    {6, "hUINT32", 4, "UInt32"},
    {7, "hINT64", 8, "Int64"},
    {8, "hUINT64", 8, "UInt64"},
    {9, "hINT128", 16, "Int128"},
    {10, "hUINT128", 16, "UInt128"},
    {11, "hFLOAT32", 4, "Float32"},
    {12, "hFLOAT64", 8, "Float64"},
    {13, "hFLOAT128", 16, "Float128"},
    {14, "hCHAR8", 1, "Char8"},
    {15, "hUCHAR8", 1, "UChar8"},
    {16, "hBOOL8", 1, "Bool8"},
    {17, "hSTRING", int(sizeof(hString)), "hString"},
    {18, "hDATE", -1, "hDate"},  // size checked separately
    {19, "hLOB", 1, nullptr},
    {20, "hCLOB", 1, nullptr},
    {21, "hCOMPLEX32", 8, "Complex32"},
    {22, "hCOMPLEX64", 16, "Complex64"},
    {23, "hFLOAT16", 2, "Float16"},
    {24, "hIBMFLOAT32", 4, "IBMFloat32"},
    {126, "hENDFRAME", 0, nullptr},
    {127, "hPACKFRAME", 2, nullptr},
};

TEST(DataType, EveryCodeHasItsNameSizeAndClass) {
  for (TypeRow const& r : typeRows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(str(hUtl::dataTypeName(r.code)), r.name);
    // Setting bit 128 adds an ArrayOf prefix and leaves the size alone, e.g. 5 gives hINT32 and
    // 133 gives ArrayOfhINT32, both of size 4.
    EXPECT_EQ(str(hUtl::dataTypeName(r.code | 128)), std::string("ArrayOf") + r.name);
    if (r.size >= 0) {
      EXPECT_EQ(hUtl::dataTypeSize(DataType(r.code)), r.size);
      EXPECT_EQ(hUtl::dataTypeSize(DataType(r.code | 128)), r.size);
    }
    if (r.className) {
      EXPECT_EQ(str(hUtl::dataTypeClass(r.code)), r.className);
      EXPECT_EQ(str(hUtl::dataTypeClass(r.code | 128)), std::string(r.className) + "[]");
    } else {
      // Codes without a class name raise with the plain code in the reason, e.g. 19 gives "Unknown
      // DataType 19.".
      EXPECT_EQ(raisedReason([&] { hUtl::dataTypeClass(r.code); }), "Unknown DataType " + std::to_string(r.code) + ".");
    }
    // Where the by-address flag is recognised, it changes only the name.
    if ((r.code & 96) != 96) {
      int const byAddress = r.code | 64;
      EXPECT_TRUE(hUtl::dataTypeIsAddressOf(DataType(byAddress)));
      EXPECT_EQ(str(hUtl::dataTypeName(byAddress | 128)), std::string("AddressOfArrayOf") + r.name);
      if (r.size >= 0) {
        EXPECT_EQ(hUtl::dataTypeSize(DataType(byAddress | 128)), r.size);
      }
      if (r.className) {
        // The by-address class name equals the plain one and gets no brackets.
        EXPECT_EQ(str(hUtl::dataTypeClass(byAddress)), r.className);
      }
    }
  }
}

TEST(DataType, DateSizeIsThatOfTheDateObject) {
  EXPECT_EQ(hUtl::dataTypeSize(hDATE), int(sizeof(hDate)));
  EXPECT_EQ(hUtl::dataTypeSize(DataType(hDATE | hARRAYOF)), hUtl::dataTypeSize(hDATE));
}

TEST(DataType, FlagsCombineWithCodes) {
  // 133 is 128|5, 197 is 128|64|5 and 69 is 64|5; 254 and 255 are 128 plus the two frame codes, so
  // their bit 64 stays part of the code.
  EXPECT_EQ(str(hUtl::dataTypeName(133)), "ArrayOfhINT32");
  EXPECT_EQ(str(hUtl::dataTypeName(197)), "AddressOfArrayOfhINT32");
  EXPECT_EQ(str(hUtl::dataTypeName(69)), "AddressOfhINT32");
  EXPECT_EQ(str(hUtl::dataTypeName(254)), "ArrayOfhENDFRAME");
  EXPECT_EQ(str(hUtl::dataTypeName(255)), "ArrayOfhPACKFRAME");

  // 64 on its own counts as by-address; the frame codes, 101 (bit 32 also set), 96, and codes
  // without bit 64 do not.
  EXPECT_TRUE(hUtl::dataTypeIsAddressOf(DataType(69)));
  EXPECT_TRUE(hUtl::dataTypeIsAddressOf(DataType(197)));
  EXPECT_TRUE(hUtl::dataTypeIsAddressOf(DataType(64)));
  for (int t : {126, 127, 254, 255, 101, 5, 133, 96})
    EXPECT_FALSE(hUtl::dataTypeIsAddressOf(DataType(t))) << t;

  // Size ignores both flags: an array or address of hINT32 still reports the element size 4.
  EXPECT_EQ(hUtl::dataTypeSize(DataType(133)), 4);
  EXPECT_EQ(hUtl::dataTypeSize(DataType(69)), 4);
  EXPECT_EQ(hUtl::dataTypeSize(DataType(197)), 4);
  EXPECT_EQ(hUtl::dataTypeSize(DataType(254)), 0);
  EXPECT_EQ(hUtl::dataTypeSize(DataType(255)), 2);

  // 145 is 128|17, an array of hString.
  EXPECT_EQ(str(hUtl::dataTypeClass(145)), "hString[]");
  EXPECT_EQ(str(hUtl::dataTypeClass(69)), "Int32");
  EXPECT_EQ(str(hUtl::dataTypeClass(197)), "Int32[]");
}

TEST(DataType, UnknownCodesAreFatal) {
  struct Case {
    std::function<void()> call;
    char const* reason;
  };
  // Name and size reject the same codes but report them differently: size drops the by-address bit
  // before reporting (64|25 shows 25, 192|25 shows 153), while name and class report the full
  // code. Class also rejects codes that have a name but no class, such as 0, 19 and 254.
  Case const cases[] = {
      {[] { hUtl::dataTypeName(25); }, "Unknown DataType 25."},
      {[] { hUtl::dataTypeName(125); }, "Unknown DataType 125."},
      {[] { hUtl::dataTypeName(25 | 128); }, "Unknown DataType 153."},
      {[] { hUtl::dataTypeName(101); }, "Unknown DataType 101."},  // bit 32 set: 64 is not a flag
      {[] { hUtl::dataTypeName(256 + 5); }, "Unknown DataType 261."},
      {[] { hUtl::dataTypeName(-1); }, "Unknown DataType -1."},
      {[] { hUtl::dataTypeSize(DataType(25)); }, "Unknown DataType 25."},
      {[] { hUtl::dataTypeSize(DataType(64 | 25)); }, "Unknown DataType 25."},  // shown without its flag
      {[] { hUtl::dataTypeSize(DataType(192 | 25)); }, "Unknown DataType 153."},
      {[] { hUtl::dataTypeSize(DataType(101)); }, "Unknown DataType 101."},
      {[] { hUtl::dataTypeSize(DataType(256 + 5)); }, "Unknown DataType 261."},
      {[] { hUtl::dataTypeSize(DataType(-1)); }, "Unknown DataType -1."},
      {[] { hUtl::dataTypeClass(19); }, "Unknown DataType 19."},
      {[] { hUtl::dataTypeClass(0); }, "Unknown DataType 0."},
      {[] { hUtl::dataTypeClass(64 | 19); }, "Unknown DataType 83."},
      {[] { hUtl::dataTypeClass(254); }, "Unknown DataType 254."},
      {[] { hUtl::dataTypeClass(25); }, "Unknown DataType 25."},
      {[] { hUtl::dataTypeClass(256 + 5); }, "Unknown DataType 261."},
  };
  for (Case const& c : cases) EXPECT_EQ(raisedReason(c.call), c.reason);
}

TEST(DataType, NamesParseCaseInsensitivelyWithoutBlanks) {
  struct Case {
    char const* text;
    int type;
  };
  // Case is ignored and leading or trailing spaces and tabs are dropped, but a newline is not;
  // inner blanks and extra letters fail. Some aliases give array codes (HNUMBERARRAY is 128|12).
  // Prefixed names, hNOTYPE and every failure all give 0, so a 0 result does not tell a miss from
  // hNOTYPE.
  Case const cases[] = {
      {"HINT32", 5},          {"hINT32", 5},           {"hint32", 5},
      {" \thInT32\t ", 5},    {"hfloat64", 12},        {" HNUMBERARRAY", 140},
      {"HSTRINGARRAY", 145},  {"hBooleanArray", 144},  {"HARRAYOF", 128},
      {"HFLOAT16", 23},       {"HFLOAT32", 11},        {"HIBMFLOAT32", 24},
      {"HINT16", 3},          {"HINT8", 1},            {"HINT64", 7},
      {"HUINT32", 6},         {"HUINT16", 4},          {"HUINT8", 2},
      {"HUINT64", 8},         {"HINT128", 9},          {"HUINT128", 10},
      {"HFLOAT128", 13},      {"HCHAR8", 14},          {"HUCHAR8", 15},
      {"HBOOL8", 16},         {"HSTRING", 17},         {"HDATE", 18},
      {"HLOB", 19},           {"HCLOB", 20},           {"HCOMPLEX32", 21},
      {"HCOMPLEX64", 22},     {"HENDFRAME", 126},      {"HPACKFRAME", 127},
      {"hNOTYPE", 0},         {"ArrayOfhINT32", 0},    {"AddressOfhINT32", 0},
      {"", 0},                {"   ", 0},              {"INT32", 0},
      {"HINT 32", 0},         {"HINT32X", 0},          {"\nHINT32", 0},
  };
  for (Case const& c : cases) EXPECT_EQ(int(hUtl::dataTypeFromName(c.text)), c.type) << '"' << c.text << '"';
}

// --- bulk conversion ---------------------------------------------------------------

// A value of any of the six types: integers as long long, floats as double.
struct V {
  // isFloat says which member holds the value: i for the four integer types, f for the two float
  // types.
  bool isFloat;
  long long i;
  double f;
};
constexpr V I(long long x) { return {false, x, 0.0}; }
constexpr V F(double x) { return {true, 0, x}; }

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr long long i64min = std::numeric_limits<long long>::min();
constexpr long long i64max = std::numeric_limits<long long>::max();

bool isFloatType(DataType t) { return t == hFLOAT32 || t == hFLOAT64; }

// memcpy lets the tests write and read elements at addresses that are not aligned to the element
// size.
template <class T>
void putAs(unsigned char* p, T v) {
  std::memcpy(p, &v, sizeof v);
}
template <class T>
T getAs(unsigned char const* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

void put(DataType t, unsigned char* p, V v) {
  // A value of the wrong kind, or an integer outside the type's range, fails the test here; the
  // ASSERT only returns from put, so the caller's later checks still run.
  ASSERT_EQ(v.isFloat, isFloatType(t));
  switch (t) {
    case hINT8: ASSERT_TRUE(v.i >= -128 && v.i <= 127); putAs(p, std::int8_t(v.i)); break;
    case hINT16: ASSERT_TRUE(v.i >= -32768 && v.i <= 32767); putAs(p, std::int16_t(v.i)); break;
    case hINT32: ASSERT_TRUE(v.i >= INT32_MIN && v.i <= INT32_MAX); putAs(p, std::int32_t(v.i)); break;
    case hINT64: putAs(p, std::int64_t(v.i)); break;
    case hFLOAT32: putAs(p, float(v.f)); break;
    case hFLOAT64: putAs(p, v.f); break;
    default: FAIL() << "not a conversion type";
  }
}

V get(DataType t, unsigned char const* p) {
  switch (t) {
    case hINT8: return I(getAs<std::int8_t>(p));
    case hINT16: return I(getAs<std::int16_t>(p));
    case hINT32: return I(getAs<std::int32_t>(p));
    case hINT64: return I(getAs<std::int64_t>(p));
    case hFLOAT32: return F(getAs<float>(p));
    // Every type not listed is read as a double; the tests only reach this case with hFLOAT64.
    default: return F(getAs<double>(p));
  }
}

std::string show(V v) {
  if (!v.isFloat) return std::to_string(v.i);
  char buf[64];
  // %.17g prints enough digits to tell any two doubles apart in failure messages.
  std::snprintf(buf, sizeof buf, "%.17g", v.f);
  return buf;
}

// Floats compare by value and sign (so -0 differs from 0); NaN matches NaN.
bool same(V a, V b) {
  if (a.isFloat != b.isFloat) return false;
  if (!a.isFloat) return a.i == b.i;
  if (std::isnan(a.f) || std::isnan(b.f)) return std::isnan(a.f) && std::isnan(b.f);
  return a.f == b.f && std::signbit(a.f) == std::signbit(b.f);
}

// One input and its expected output for a pair of types, both without and with clipping.
struct ConvertRow {
  DataType from;
  DataType to;
  V in;
  V plain;       // without clipping
  V clipped;     // with clipping
  bool counted;  // whether clipping counts the value
};

// Shorthand for a row whose result is the same with and without clipping.
ConvertRow same2(DataType from, DataType to, V in, V out) { return {from, to, in, out, out, false}; }

// Clipping turns a double that is too large for float, or infinite, into plus or minus f32max;
// without clipping those become infinity. two63 is 2^63, one above the largest int64, and a double
// holds it exactly.
constexpr double f32max = 3.4028234663852886e+38;
constexpr double two63 = 9223372036854775808.0;

std::vector<ConvertRow> const& convertRows() {
  // Rows record the rules: unclipped integer narrowing keeps the low bits (300 to 44, 100000 to
  // -96 in 8 bits), while clipping saturates and counts the value. Integer to float rounds to
  // nearest, ties to even. Float to integer truncates toward zero; unclipped, it saturates for
  // 16-, 32- and 64-bit targets, and 8-bit targets saturate to 16 bits and then keep the low byte
  // (200.7 to 200 to -56). NaN becomes 0 and is not counted. A float outside the target range is
  // counted even when truncation would fit (127.5 into int8).
  static std::vector<ConvertRow> const rows = {
      // Int8 to every type: copies and exact widenings.
      same2(hINT8, hINT8, I(-128), I(-128)),
      same2(hINT8, hINT8, I(127), I(127)),
      same2(hINT8, hINT16, I(-128), I(-128)),
      same2(hINT8, hINT16, I(127), I(127)),
      same2(hINT8, hINT32, I(-1), I(-1)),
      same2(hINT8, hINT64, I(-128), I(-128)),
      same2(hINT8, hFLOAT32, I(-128), F(-128.0)),
      same2(hINT8, hFLOAT64, I(127), F(127.0)),
      // Int16.
      {hINT16, hINT8, I(300), I(44), I(127), true},
      {hINT16, hINT8, I(-300), I(-44), I(-128), true},
      {hINT16, hINT8, I(128), I(-128), I(127), true},
      {hINT16, hINT8, I(-129), I(127), I(-128), true},
      same2(hINT16, hINT8, I(5), I(5)),
      same2(hINT16, hINT8, I(127), I(127)),
      same2(hINT16, hINT8, I(-128), I(-128)),
      same2(hINT16, hINT16, I(-32768), I(-32768)),
      same2(hINT16, hINT32, I(-32768), I(-32768)),
      same2(hINT16, hINT64, I(-1), I(-1)),
      same2(hINT16, hFLOAT32, I(-32768), F(-32768.0)),
      same2(hINT16, hFLOAT64, I(32767), F(32767.0)),
      // Int32.
      {hINT32, hINT8, I(100000), I(-96), I(127), true},
      {hINT32, hINT8, I(-129), I(127), I(-128), true},
      {hINT32, hINT16, I(100000), I(-31072), I(32767), true},
      {hINT32, hINT16, I(-32769), I(32767), I(-32768), true},
      same2(hINT32, hINT16, I(32767), I(32767)),
      same2(hINT32, hINT16, I(-32768), I(-32768)),
      same2(hINT32, hINT32, I(INT32_MIN), I(INT32_MIN)),
      same2(hINT32, hINT64, I(INT32_MIN), I(INT32_MIN)),
      same2(hINT32, hFLOAT32, I(16777217), F(16777216.0)),  // ties to even
      same2(hINT32, hFLOAT32, I(16777219), F(16777220.0)),
      same2(hINT32, hFLOAT32, I(INT32_MAX), F(2147483648.0)),
      same2(hINT32, hFLOAT32, I(-7), F(-7.0)),
      same2(hINT32, hFLOAT64, I(INT32_MAX), F(2147483647.0)),
      same2(hINT32, hFLOAT64, I(INT32_MIN), F(-2147483648.0)),
      // Int64.
      {hINT64, hINT8, I(0x100000005LL), I(5), I(127), true},
      {hINT64, hINT8, I(i64min), I(0), I(-128), true},
      {hINT64, hINT16, I(65543), I(7), I(32767), true},
      {hINT64, hINT32, I(0x100000003LL), I(3), I(INT32_MAX), true},
      {hINT64, hINT32, I(-2147483649LL), I(INT32_MAX), I(INT32_MIN), true},
      same2(hINT64, hINT32, I(INT32_MIN), I(INT32_MIN)),
      same2(hINT64, hINT64, I(i64min), I(i64min)),
      same2(hINT64, hFLOAT32, I(i64max), F(two63)),
      same2(hINT64, hFLOAT32, I(16777217), F(16777216.0)),
      same2(hINT64, hFLOAT64, I(9007199254740993LL), F(9007199254740992.0)),  // ties to even
      same2(hINT64, hFLOAT64, I(9007199254740995LL), F(9007199254740996.0)),
      same2(hINT64, hFLOAT64, I(i64min), F(-two63)),
      // Float32 to integers: truncation toward zero, bounds on the source value.
      same2(hFLOAT32, hINT8, F(1.9), I(1)),
      same2(hFLOAT32, hINT8, F(-1.9), I(-1)),
      same2(hFLOAT32, hINT8, F(127.0), I(127)),
      same2(hFLOAT32, hINT8, F(-128.0), I(-128)),
      {hFLOAT32, hINT8, F(200.7), I(-56), I(127), true},
      {hFLOAT32, hINT8, F(127.5), I(127), I(127), true},
      {hFLOAT32, hINT8, F(-128.5), I(-128), I(-128), true},
      {hFLOAT32, hINT8, F(inf), I(-1), I(127), true},  // through the 16-bit maximum 32767
      same2(hFLOAT32, hINT8, F(nan), I(0)),
      same2(hFLOAT32, hINT16, F(2.5), I(2)),
      same2(hFLOAT32, hINT16, F(-2.5), I(-2)),
      {hFLOAT32, hINT16, F(40000.0), I(32767), I(32767), true},
      {hFLOAT32, hINT16, F(-40000.0), I(-32768), I(-32768), true},
      same2(hFLOAT32, hINT16, F(nan), I(0)),
      {hFLOAT32, hINT32, F(3.0e9), I(INT32_MAX), I(INT32_MAX), true},
      {hFLOAT32, hINT32, F(2147483648.0), I(INT32_MAX), I(INT32_MAX), true},
      {hFLOAT32, hINT32, F(-3.0e9), I(INT32_MIN), I(INT32_MIN), true},
      same2(hFLOAT32, hINT32, F(2147483520.0), I(2147483520)),
      same2(hFLOAT32, hINT32, F(-2147483648.0), I(INT32_MIN)),
      same2(hFLOAT32, hINT32, F(-nan), I(0)),
      {hFLOAT32, hINT64, F(1.0e19), I(i64max), I(i64max), true},
      {hFLOAT32, hINT64, F(-inf), I(i64min), I(i64min), true},
      same2(hFLOAT32, hINT64, F(-two63), I(i64min)),
      same2(hFLOAT32, hINT64, F(-2.75), I(-2)),
      same2(hFLOAT32, hINT64, F(nan), I(0)),
      same2(hFLOAT32, hFLOAT32, F(-0.0), F(-0.0)),
      same2(hFLOAT32, hFLOAT32, F(nan), F(nan)),
      same2(hFLOAT32, hFLOAT64, F(double(0.1f)), F(double(0.1f))),
      same2(hFLOAT32, hFLOAT64, F(-inf), F(-inf)),
      same2(hFLOAT32, hFLOAT64, F(nan), F(nan)),
      // Float64.
      {hFLOAT64, hINT8, F(127.5), I(127), I(127), true},
      {hFLOAT64, hINT8, F(300.0), I(44), I(127), true},
      {hFLOAT64, hINT8, F(-128.99), I(-128), I(-128), true},
      same2(hFLOAT64, hINT8, F(127.0), I(127)),
      same2(hFLOAT64, hINT8, F(-0.5), I(0)),
      same2(hFLOAT64, hINT8, F(nan), I(0)),
      {hFLOAT64, hINT16, F(32767.9), I(32767), I(32767), true},
      {hFLOAT64, hINT16, F(-1.0e300), I(-32768), I(-32768), true},
      same2(hFLOAT64, hINT16, F(-32768.0), I(-32768)),
      {hFLOAT64, hINT32, F(2147483647.5), I(INT32_MAX), I(INT32_MAX), true},
      {hFLOAT64, hINT32, F(-2147483648.5), I(INT32_MIN), I(INT32_MIN), true},
      same2(hFLOAT64, hINT32, F(2147483647.0), I(INT32_MAX)),
      same2(hFLOAT64, hINT32, F(-1.9), I(-1)),
      same2(hFLOAT64, hINT32, F(nan), I(0)),
      {hFLOAT64, hINT64, F(1.0e20), I(i64max), I(i64max), true},
      {hFLOAT64, hINT64, F(-1.0e20), I(i64min), I(i64min), true},
      {hFLOAT64, hINT64, F(two63), I(i64max), I(i64max), true},
      {hFLOAT64, hINT64, F(inf), I(i64max), I(i64max), true},
      same2(hFLOAT64, hINT64, F(9223372036854774784.0), I(9223372036854774784LL)),
      same2(hFLOAT64, hINT64, F(-two63), I(i64min)),
      same2(hFLOAT64, hINT64, F(nan), I(0)),
      {hFLOAT64, hFLOAT32, F(1.0e39), F(inf), F(f32max), true},
      {hFLOAT64, hFLOAT32, F(-1.0e39), F(-inf), F(-f32max), true},
      {hFLOAT64, hFLOAT32, F(inf), F(inf), F(f32max), true},
      {hFLOAT64, hFLOAT32, F(-inf), F(-inf), F(-f32max), true},
      same2(hFLOAT64, hFLOAT32, F(f32max), F(f32max)),
      same2(hFLOAT64, hFLOAT32, F(0.1), F(double(0.1f))),
      same2(hFLOAT64, hFLOAT32, F(1.0 + 0x1p-24), F(1.0)),  // ties to even
      same2(hFLOAT64, hFLOAT32, F(1.0 + 3 * 0x1p-24), F(1.0 + 0x1p-22)),
      same2(hFLOAT64, hFLOAT32, F(1.0e-50), F(0.0)),
      same2(hFLOAT64, hFLOAT32, F(nan), F(nan)),
      same2(hFLOAT64, hFLOAT64, F(-0.0), F(-0.0)),
      same2(hFLOAT64, hFLOAT64, F(nan), F(nan)),
  };
  return rows;
}

// Runs every pair's cases as one array, repeated to a length that takes the
// loops through their vector bodies and their scalar tails, from and to buffers
// that are not aligned to the element size.
TEST(DataType, CopyConvertEveryPairWithAndWithoutClipping) {
  DataType const types[] = {hINT8, hINT16, hINT32, hINT64, hFLOAT32, hFLOAT64};
  std::map<std::pair<int, int>, std::vector<ConvertRow>> byPair;
  // Groups rows by pair; the assert below makes sure every pair has at least one row, so the
  // modulo by cases.size() never divides by zero.
  for (ConvertRow const& r : convertRows()) byPair[{r.from, r.to}].push_back(r);
  ASSERT_EQ(byPair.size(), 36u);  // every pair of the six types

  for (DataType from : types) {
    for (DataType to : types) {
      std::vector<ConvertRow> const& cases = byPair[{from, to}];
      SCOPED_TRACE(str(hUtl::dataTypeName(from)) + " -> " + str(hUtl::dataTypeName(to)));
      int const n = 71;  // a prime: no vector width divides it
      int const srcSize = hUtl::dataTypeSize(from);
      int const dstSize = hUtl::dataTypeSize(to);
      std::vector<unsigned char> src(std::size_t(n * srcSize) + 1);
      // Element i takes row i modulo the row count, so a pair with 3 rows cycles 0, 1, 2, 0 and so
      // on through all 71 elements.
      for (int i = 0; i < n; ++i) put(from, &src[1 + std::size_t(i * srcSize)], cases[std::size_t(i) % cases.size()].in);
      int expectedCount = 0;
      // The expected clip count sums the counted flag over all 71 elements, not over the distinct
      // rows.
      for (int i = 0; i < n; ++i) expectedCount += cases[std::size_t(i) % cases.size()].counted ? 1 : 0;

      for (bool clip : {false, true}) {
        // Filled with 0xAB: byte 0 before the data and the last two bytes after it are guards, and
        // the converted elements start at dst[1].
        std::vector<unsigned char> dst(std::size_t(n * dstSize) + 3, 0xAB);
        // The preset value shows that copyConvert writes the count even without clipping, where it
        // must be 0.
        int nClipped = -5;
        hUtl::copyConvert(from, &src[1], to, &dst[1], n, clip, nClipped);
        EXPECT_EQ(nClipped, clip ? expectedCount : 0) << "clip " << clip;
        for (int i = 0; i < n; ++i) {
          ConvertRow const& r = cases[std::size_t(i) % cases.size()];
          V const want = clip ? r.clipped : r.plain;
          V const got = get(to, &dst[1 + std::size_t(i * dstSize)]);
          EXPECT_TRUE(same(got, want)) << "clip " << clip << " element " << i << " from " << show(r.in) << ": got "
                                       << show(got) << ", want " << show(want);
        }
        // Nothing around the destination is touched.
        EXPECT_EQ(dst[0], 0xAB);
        EXPECT_EQ(dst[dst.size() - 2], 0xAB);
        EXPECT_EQ(dst[dst.size() - 1], 0xAB);
      }
      // The short form is the unclipped conversion.
      std::vector<unsigned char> dst(std::size_t(n * dstSize));
      hUtl::copyConvert(from, &src[1], to, dst.data(), n);
      for (int i = 0; i < n; ++i)
        EXPECT_TRUE(same(get(to, &dst[std::size_t(i * dstSize)]), cases[std::size_t(i) % cases.size()].plain));
    }
  }
}

TEST(DataType, CopyConvertOfTheSameTypeCopiesTheBytes) {
  // A NaN with a payload and a negative zero survive a same-type copy.
  unsigned char const src[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x7F,
                                 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80};
  unsigned char dst[16] = {};
  // Preset to 3 with clipping on, the count must come back 0, since a same-type copy counts
  // nothing.
  int nClipped = 3;
  hUtl::copyConvert(hFLOAT64, src, hFLOAT64, dst, 2, true, nClipped);
  // Compared byte by byte, because a value comparison would not notice a changed NaN payload or
  // sign of zero.
  EXPECT_EQ(std::memcmp(src, dst, sizeof src), 0);
  EXPECT_EQ(nClipped, 0);
}

TEST(DataType, CopyConvertOfNothingConvertsNothing) {
  std::int16_t dst[2] = {11, 12};
  std::int32_t const src[2] = {1, 2};
  int nClipped = 9;
  // With n of 0 the count is zeroed and nothing is written.
  hUtl::copyConvert(hINT32, src, hINT16, dst, 0, true, nClipped);
  EXPECT_EQ(nClipped, 0);
  EXPECT_EQ(dst[0], 11);
  EXPECT_EQ(dst[1], 12);
}

TEST(DataType, CopyConvertRejectsOtherTypesAndNegativeCounts) {
  struct Case {
    DataType from;
    DataType to;
    int n;
    char const* reason;
  };
  // Only the six conversion types are accepted, and a flagged code is rejected too. The source is
  // reported before the destination, and the type check comes before the count check (hUINT64 with
  // 0 elements still raises). A negative count has its own reason.
  Case const cases[] = {
      {hUINT8, hINT32, 2, "Unknown DataType 2."},
      {hUINT8, hUINT16, 2, "Unknown DataType 2."},  // the source is checked first
      {hINT32, hUINT16, 2, "Unknown DataType 4."},
      {hSTRING, hINT32, 2, "Unknown DataType 17."},
      {hINT32, hIBMFLOAT32, 2, "Unknown DataType 24."},
      {hFLOAT64, hFLOAT16, 2, "Unknown DataType 23."},
      {hNOTYPE, hINT8, 2, "Unknown DataType 0."},
      {hINT64, DataType(hINT32 | hARRAYOF), 2, "Unknown DataType 133."},
      {hUINT64, hINT8, 0, "Unknown DataType 8."},
      {hINT32, hINT16, -1, "Negative number of elements -1."},
  };
  for (Case const& c : cases) {
    std::int64_t src[2] = {1, 2};
    std::int64_t dst[2] = {7, 7};
    // Preset to 4: even when the call raises, the count must end as 0 and the destination must
    // stay untouched.
    int nClipped = 4;
    EXPECT_EQ(raisedReason([&] { hUtl::copyConvert(c.from, src, c.to, dst, c.n, true, nClipped); }), c.reason);
    EXPECT_EQ(nClipped, 0) << c.reason;
    EXPECT_EQ(dst[0], 7) << c.reason;
    EXPECT_EQ(dst[1], 7) << c.reason;
    // The short form raises with the same reason.
    EXPECT_EQ(raisedReason([&] { hUtl::copyConvert(c.from, src, c.to, dst, c.n); }), c.reason);
  }
}

}  // namespace
