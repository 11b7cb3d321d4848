/*
 * Tests Attribute, a named, typed column of values stored as instances. Each instance has the
 * attribute's fixed length or, for variable-length attributes, its own entry in a separate lengths
 * array. The tests first cover construction and the checks on name, type and length. They go on to
 * sizing with resize and setInstanceLength, typed value access and its refusals, and the time axis
 * built from sample rate and first time. Data moves between attributes by copy, transfer, release
 * or a shared data handler. The last group packs attributes into Packer frames and reads them
 * back, including hand-built older and newer versions and bad or truncated frames, which must
 * leave the target attribute unchanged.
 */
#include "model/Attribute.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "client/testing/MemoryCommChan.h"
#include "model/Packer.h"
#include "model/testing/PackerTestSupport.h"
#include "utility/Message.h"
#include "utility/MessageHandling.h"
#include "utility/UtlExcept.h"
#include "utility/testing/TestSupport.h"

namespace {

// Only the first strlen(prefix) characters are compared, so a reason with more detail after the
// prefix still matches.
bool startsWith(hString const& text, char const* prefix) {
  return std::strncmp(text.c_str(), prefix, std::strlen(prefix)) == 0;
}

class AttributeTest : public QuietTest {};

// Gives an Int32 attribute of length 1 (named name) the values.
void makeInt32Scalars(Attribute& a, char const* name, std::vector<int> const& values) {
  // Assigning a fresh Attribute first replaces any earlier name and type and drops earlier values,
  // so the helper also works on an attribute that already holds data.
  a = Attribute(name, "", hINT32, 1, 0.0, 0.0);
  // A null lengths pointer is the fixed-length form of copyData, and values.size() scalars give
  // that many instances.
  a.copyData(static_cast<unsigned int>(values.size()), values.data(), nullptr);
}

std::vector<int> int32Values(Attribute const& a) {
  std::vector<int> out;
  // Checked first because getInt32Pointer raises on an attribute with no data.
  if (a.getNInstances() == 0) return out;
  int const* p = a.getInt32Pointer(1);
  // getTotalLength counts values across all instances, so for a scalar attribute it equals the
  // instance count.
  return std::vector<int>(p, p + a.getTotalLength());
}

// The bytes of a packed message, read back by a Packer of their own.
struct Frame {
  Packer writer{64};
  std::vector<unsigned char> bytes;
  // finish must run after all packing. reader then gives a Packer over the copied bytes, and can
  // be called more than once on the same frame.
  void finish() { bytes = messageBytes(writer); }
  Packer reader() const { return readerOf(bytes); }
};

// --- construction -------------------------------------------------------------------

TEST_F(AttributeTest, DefaultAttribute) {
  Attribute a;
  EXPECT_STREQ(a.getName().c_str(), "");
  EXPECT_STREQ(a.getClass().c_str(), "");
  EXPECT_EQ(a.getDataType(), hNOTYPE);
  EXPECT_EQ(a.getOriginalDataType(), hNOTYPE);
  EXPECT_EQ(a.getLength(), 0);
  // A default attribute has length 0, and length 0 always makes a vector, as the next test's cases
  // show.
  EXPECT_TRUE(a.isVector());
  EXPECT_EQ(a.getNInstances(), 0u);
  // The static getNameID maps a name to its ID, and the empty name maps to the ID the default
  // attribute holds.
  EXPECT_EQ(a.getNameID(), Attribute::getNameID(hUCString("")));
  // The reason has two spaces because the empty name sits between them.
  expectRaised(catchUtlExcept([&] { a.getPointer(1); }), "Attribute  has no data", "Attribute::getPointer(atInstance)");
  Attribute const& c = a;
  // The const overload raises the same reason but adds " const" to the method name.
  expectRaised(catchUtlExcept([&] { c.getPointer(1); }), "Attribute  has no data",
               "Attribute::getPointer(atInstance) const");
}

TEST_F(AttributeTest, VectorFlagFromLengthAndRate) {
  struct Case {
    int length;
    double rate;
    bool vector;
  } const cases[] = {
      {1, 0.0, false},
      {1, 4.0, true},
      {0, 0.0, true},
      {3, 0.0, true},
      {3, 4.0, true},
      {Attribute::VARIABLE_LENGTH, 0.0, false},
      {Attribute::VARIABLE_LENGTH, 2.0, true},
  };
  // An attribute is a vector when its length is not 1 or its rate is non-zero, except that
  // variable length with rate 0 is not. So length 1 with rate 4.0 is a vector, and length 1 with
  // rate 0.0 is not.
  for (Case const& c : cases) {
    Attribute a("TR", "", hINT32, c.length, c.rate, 0.0);
    EXPECT_EQ(a.isVector(), c.vector) << c.length << " " << c.rate;
    // Only single-value instances are sortable, whatever the rate.
    EXPECT_EQ(a.isSortable(), c.length == 1);
    EXPECT_EQ(a.isVariableLength(), c.length == Attribute::VARIABLE_LENGTH);
    EXPECT_EQ(a.getNInstances(), 0u);
  }
}

TEST_F(AttributeTest, ConstructionChecks) {
  // A negative length other than VARIABLE_LENGTH is refused during construction.
  expectRaised(catchUtlExcept([] { Attribute a("TR", "", hINT32, -5, 0.0, 0.0); }),
               "Attribute (TR) length was -5, it must be >=0 or Attribute::VARIABLE_LENGTH.",
               "Attribute::myContructorInitialize");
  // Each of these types is refused by mySetDataType, with a reason built from hUtl::dataTypeName
  // of the type.
  for (DataType type : {hUINT32, hBOOL8, hNOTYPE, hDATE}) {
    UtlExcept e = catchUtlExcept([&] { Attribute a("TR", "", type, 1, 0.0, 0.0); });
    std::string expected = std::string("Data Type ") + hUtl::dataTypeName(type).c_str() +
                           " is unsupported at this time for Attribute:TR.";
    EXPECT_EQ(std::string(e.getReason().c_str()), expected);
    EXPECT_STREQ(e.getMethod().c_str(), "Attribute::mySetDataType");
  }
  // A null name gives the empty name. The class is stored upper-cased, and each string element
  // takes sizeof(hString) bytes.
  Attribute s(nullptr, "seismic", hSTRING, 2, 0.0, 0.0);
  EXPECT_STREQ(s.getName().c_str(), "");
  EXPECT_STREQ(s.getClass().c_str(), "SEISMIC");
  EXPECT_EQ(s.getElementNBytes(), static_cast<int>(sizeof(hString)));
}

TEST_F(AttributeTest, NamesAreInternedStrippedUpperCase) {
  // Blanks are stripped and the name upper-cased, so ' tr' and 'TR ' become the same name.
  Attribute a(" tr", "", hINT32, 1, 0.0, 0.0);
  Attribute b(hUCString("TR "), "class", hFLOAT64, 3, 0.0, 0.0);
  EXPECT_STREQ(a.getName().c_str(), "TR");
  // == and != look at the name only, so these two are equal although class, type and length
  // differ. compare also checks those fields, so it fails.
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a != b);
  // Equal names share one interned string object, so their addresses match.
  EXPECT_EQ(&a.getName(), &b.getName());
  EXPECT_FALSE(a.compare(b));
  Attribute c(hUCString("tr"), hUCString(" CLASS "), hFLOAT64, 3, 0.0, 0.0);
  EXPECT_TRUE(b.compare(c));
  c.setOriginalDataType(hINT32);
  EXPECT_TRUE(b.compare(c));  // only one side records an original type
  // Once both sides record an original type, compare requires them to match, and hINT16 against
  // hINT32 fails.
  b.setOriginalDataType(hINT16);
  EXPECT_FALSE(b.compare(c));
  b.setName("Shot");
  EXPECT_STREQ(b.getName().c_str(), "SHOT");
  Attribute ab("AB", "", hINT32, 1, 0.0, 0.0);
  Attribute bb("B", "", hINT32, 1, 0.0, 0.0);
  Attribute aa("AA", "", hINT32, 1, 0.0, 0.0);  // added later, sorts first
  // < orders by name text, not by the order names were first seen. So AA, created after AB and B,
  // still comes before AB.
  EXPECT_TRUE(ab < bb);
  EXPECT_TRUE(aa < ab);
  EXPECT_FALSE(bb < ab);
}

TEST_F(AttributeTest, CopyAndAssignmentCopyTheDescriptionOnly) {
  Attribute a;
  makeInt32Scalars(a, "TR", {1, 2, 3});
  a.setOriginalDataType(hINT16);
  double mn = -1, mx = 5;
  long long n = 7;
  a.setStatisticValues(mn, mx, n);
  a.setSampleRate(2.0);
  // Copy construction carries over the whole description, including original type, statistics and
  // sample rate, but not the three values, so the copy has no instances.
  Attribute copy(a);
  EXPECT_EQ(copy.getNInstances(), 0u);
  EXPECT_TRUE(copy.compare(a));
  EXPECT_EQ(copy.getOriginalDataType(), hINT16);
  EXPECT_EQ(copy.getSampleRate(), 2.0);
  double cmn, cmx;
  long long cn;
  copy.getStatisticValues(cmn, cmx, cn);
  EXPECT_EQ(cmn, -1);
  EXPECT_EQ(cmx, 5);
  EXPECT_EQ(cn, 7);
  Attribute target;
  makeInt32Scalars(target, "OTHER", {4, 5});
  // Assignment likewise takes name and description from a and drops the target's two existing
  // values.
  target = a;
  EXPECT_EQ(target.getNInstances(), 0u);
  EXPECT_STREQ(target.getName().c_str(), "TR");
}

TEST_F(AttributeTest, SetLengthRules) {
  // Length 0 makes this a vector, which is what allows setLength. It may then take any positive
  // length or VARIABLE_LENGTH.
  Attribute vector("V", "", hFLOAT32, 0, 0.0, 0.0);
  vector.setLength(4);
  EXPECT_EQ(vector.getLength(), 4);
  vector.setLength(Attribute::VARIABLE_LENGTH);
  EXPECT_TRUE(vector.isVariableLength());
  expectRaised(catchUtlExcept([&] { vector.setLength(-3); }),
               "Length must be a positive, non-zero number or Attribute::VARIABLE_LENGTH - not -3, for Attribute V.",
               "Attribute::setLength");
  Attribute scalar("S", "", hFLOAT32, 1, 0.0, 0.0);
  // A scalar cannot take another length, though setting its present length 1 again is accepted
  // below.
  expectRaised(catchUtlExcept([&] { scalar.setLength(2); }),
               "Cannot setLength of non vector Attributes, S is not a vector type.", "Attribute::setLength");
  scalar.setLength(1);
  Attribute held("H", "", hFLOAT32, 2, 0.0, 0.0);
  // A single instance is enough to block any later length change.
  held.resize(1, nullptr, nullptr, nullptr);
  expectRaised(catchUtlExcept([&] { held.setLength(3); }),
               "Not allowed to change the length os an Attribute 'H' with existing instances.", "Attribute::setLength");
}

// --- sizing ---------------------------------------------------------------------------

TEST_F(AttributeTest, FixedLengthResize) {
  // Two Int64 values per instance means 5 instances give 10 values and 80 bytes, with 16 bytes per
  // instance from getNBytes.
  Attribute a("A", "", hINT64, 2, 0.0, 0.0);
  a.resize(5, nullptr, nullptr, nullptr);
  EXPECT_EQ(a.getNInstances(), 5u);
  EXPECT_EQ(a.getTotalLength(), 10);
  EXPECT_EQ(a.getTotalNBytes(), 80);
  EXPECT_EQ(a.getNBytes(), 16);
  long long* p = a.getInt64Pointer(1);
  p[9] = 42;
  // Instance n starts at (n-1) times the length, so instance 5 is at p + 8 and its second value is
  // p[9].
  EXPECT_EQ(a.getInt64Pointer(5), p + 8);
  a.resize(5, nullptr, nullptr, nullptr);  // same count: values kept
  // The buffer address is unchanged too, so pointers taken before a same-count resize stay valid.
  EXPECT_EQ(a.getInt64Pointer(1), p);
  EXPECT_EQ(a.getInt64Pointer(5)[1], 42);
  // Growing to 6 instances gives 6 × 2 = 12 values.
  a.resize(6, nullptr, nullptr, nullptr);
  EXPECT_EQ(a.getTotalLength(), 12);
  a.resize(0, nullptr, nullptr, nullptr);
  EXPECT_EQ(a.getNInstances(), 0u);
  // Adopted values are owned (and freed) by the attribute.
  a.resize(1, new long long[2]{7, 8}, nullptr, nullptr);
  EXPECT_EQ(a.getInt64Pointer(1)[1], 8);

  int lengths[1] = {2};
  // A lengths array is only for variable-length attributes, and giving one here is refused.
  expectRaised(catchUtlExcept([&] { a.resize(1, nullptr, lengths, nullptr); }),
               "You must not supply a list of lengths for fixed length attribute:'A'.", "Attribute::resize");
  Attribute::DataHandler handler(new AttributeDataHandler);
  // A handler with a null data pointer is refused, since there are no values for it to own.
  expectRaised(catchUtlExcept([&] { a.resize(1, nullptr, nullptr, &handler); }),
               "Cannot specify an attribute data handler without data on a resize!", "Attribute::resize");
  EXPECT_EQ(a.getInt64Pointer(1)[1], 8);  // refused resizes changed nothing
}

// Counts that come from data may ask for more memory than there is: the
// resize fails through the message facility and the attribute is unchanged.
TEST_F(AttributeTest, AResizeBeyondMemoryIsRefusedNotThrownAsBadAlloc) {
  // Values per instance and instance count are both near their type limits. 0x7fffffff ×
  // 0xffffffff is 9223372030412324865 values, the figure in the reason.
  Attribute a("HUGE", "", hFLOAT64, 0x7fffffff, 0.0, 0.0);
  expectRaised(catchUtlExcept([&] { a.resize(0xffffffffU, nullptr, nullptr, nullptr); }),
               "Attribute 'HUGE(Class:)': no memory for 9223372030412324865 values of hFLOAT64.",
               "Attribute::myAllocateMemory");
  // The failed allocation leaves the attribute with no instances.
  EXPECT_EQ(a.getNInstances(), 0u);
}

TEST_F(AttributeTest, VariableLengthResize) {
  Attribute a("V", "", hFLOAT64, Attribute::VARIABLE_LENGTH, 0.0, 0.0);
  // Lengths {2, 0, 4} give 6 doubles and 48 bytes. getNBytes without an instance returns
  // VARIABLE_LENGTH, as no single size applies.
  a.resize(3, nullptr, new int[3]{2, 0, 4}, nullptr);
  EXPECT_EQ(a.getTotalLength(), 6);
  EXPECT_EQ(a.getTotalNBytes(), 48);
  EXPECT_EQ(a.getNBytes(), Attribute::VARIABLE_LENGTH);
  char const* base = static_cast<char const*>(a.getPointer(1));
  // Offsets are the running sum of earlier lengths. Instance 2 starts after 2 doubles (16 bytes),
  // and instance 3 also starts at 16 because instance 2 holds nothing.
  EXPECT_EQ(static_cast<char const*>(a.getPointer(2)) - base, 16);
  EXPECT_EQ(static_cast<char const*>(a.getPointer(3)) - base, 16);
  EXPECT_EQ(a.getLength(3u), 4);
  EXPECT_EQ(a.getNBytes(3u), 32);
  EXPECT_EQ(a.getLengthsPointer()[2], 4);

  // Unlike the fixed-length case, a same-count resize without lengths resets every instance length
  // to 0, leaving no values and a null data pointer.
  a.resize(3, nullptr, nullptr, nullptr);
  EXPECT_EQ(a.getLengthsPointer()[0], 0);
  EXPECT_EQ(a.getLengthsPointer()[2], 0);
  EXPECT_EQ(a.getTotalLength(), 0);
  EXPECT_EQ(a.getPointer(1), nullptr);

  Attribute::DataHandler handler(new AttributeDataHandler);
  double scratch[1];
  expectRaised(catchUtlExcept([&] { a.resize(1, scratch, nullptr, &handler); }),
               "Cannot resize a variable length attribute with a lengths parameter!", "Attribute::resize");
}

TEST_F(AttributeTest, SetInstanceLengthMovesTheValuesBehind) {
  Attribute a("V", "", hINT32, Attribute::VARIABLE_LENGTH, 0.0, 0.0);
  int const lengths[3] = {2, 1, 2};
  int const values[5] = {1, 2, 3, 4, 5};  // a b | c | d e
  // Instances start at offsets 0, 2 and 3 of the five copied values.
  a.copyData(3, values, lengths);
  // Growing instance 2 from 1 to 3 values makes room after its existing value and shifts instance
  // 3 from offset 3 to 5. The total goes from 5 to 7.
  a.setInstanceLength(2, 3);
  EXPECT_EQ(a.getLength(2u), 3);
  EXPECT_EQ(a.getTotalLength(), 7);
  int const* p = a.getInt32Pointer(1);
  EXPECT_EQ(p[0], 1);
  EXPECT_EQ(p[1], 2);
  EXPECT_EQ(p[2], 3);
  EXPECT_EQ(a.getInt32Pointer(3), p + 5);
  EXPECT_EQ(p[5], 4);
  EXPECT_EQ(p[6], 5);
  a.setInstanceLength(1, 1);  // a | c ? ? | d e
  // Shrinking instance 1 from 2 to 1 drops its last value and moves everything behind it back one
  // place. Instance 2 now starts at 1 and instance 3 at 4, for a total of 6.
  p = a.getInt32Pointer(1);
  EXPECT_EQ(p[0], 1);
  EXPECT_EQ(a.getInt32Pointer(2), p + 1);
  EXPECT_EQ(p[1], 3);
  EXPECT_EQ(a.getInt32Pointer(3), p + 4);
  EXPECT_EQ(p[4], 4);
  EXPECT_EQ(p[5], 5);
  EXPECT_EQ(a.getTotalLength(), 6);
}

TEST_F(AttributeTest, SetInstanceLengthOfStrings) {
  Attribute a("S", "", hSTRING, Attribute::VARIABLE_LENGTH, 0.0, 0.0);
  int const lengths[3] = {2, 1, 2};
  hString const values[5] = {"a", "b", "c", "d", "e"};
  a.copyData(3, values, lengths);
  // For strings, the slots added when instance 2 grows hold empty strings, so the whole layout can
  // be checked exactly.
  a.setInstanceLength(2, 3);
  hString const* p = a.getStringPointer(1);
  std::vector<std::string> got;
  for (int i = 0; i < 7; ++i) got.push_back(p[i].c_str());
  EXPECT_EQ(got, (std::vector<std::string>{"a", "b", "c", "", "", "d", "e"}));
  // Shrinking instance 1 drops 'b', the value past its new length, and the rest move back one
  // place.
  a.setInstanceLength(1, 1);
  p = a.getStringPointer(1);
  got.clear();
  for (int i = 0; i < 6; ++i) got.push_back(p[i].c_str());
  EXPECT_EQ(got, (std::vector<std::string>{"a", "c", "", "", "d", "e"}));
}

TEST_F(AttributeTest, SetInstanceLengthRefusals) {
  Attribute fixed;
  makeInt32Scalars(fixed, "F", {1});
  // setInstanceLength is only for variable-length attributes.
  expectRaised(catchUtlExcept([&] { fixed.setInstanceLength(1, 2); }),
               "Attribute 'F' must be variable length to use this function.", "Attribute::setInstanceLength");
  Attribute a("V", "", hINT32, Attribute::VARIABLE_LENGTH, 0.0, 0.0);
  a.resize(1, nullptr, nullptr, nullptr);
  UtlExcept e = catchUtlExcept([&] { a.setInstanceLength(2, 1); });
  // With one instance the valid range in the reason is 1:1.
  EXPECT_TRUE(startsWith(e.getReason(), "Instance 2 is out of range 1:1 for V (")) << e.getReason();
  EXPECT_STREQ(e.getMethod().c_str(), "Attribute::setInstanceLength");
  // A negative length is refused as well, and the instance keeps its length of 0.
  UtlExcept negative = catchUtlExcept([&] { a.setInstanceLength(1, -1); });
  EXPECT_STREQ(negative.getMethod().c_str(), "Attribute::setInstanceLength");
  EXPECT_EQ(a.getLength(1u), 0);
}

// --- values -----------------------------------------------------------------------------

TEST_F(AttributeTest, TypedScalarAccess) {
  Attribute i16("I16", "", hINT16, 1, 0.0, 0.0);
  Attribute i64("I64", "", hINT64, 1, 0.0, 0.0);
  Attribute f32("F32", "", hFLOAT32, 1, 0.0, 0.0);
  Attribute f64("F64", "", hFLOAT64, 1, 0.0, 0.0);
  Attribute str("STR", "", hSTRING, 1, 0.0, 0.0);
  // Two instances let instance 2 be set while instance 1 keeps its initial value, which for STR is
  // the empty string.
  for (Attribute* a : {&i16, &i64, &f32, &f64, &str}) a->resize(2, nullptr, nullptr, nullptr);
  i16.setInt16(2, -7);
  i64.setInt64(2, 1LL << 40);
  f32.setFloat32(2, 1.5f);
  f64.setFloat64(2, -2.25);
  str.setString(2, "hello");
  EXPECT_EQ(i16.getInt16(2), -7);
  EXPECT_EQ(i64.getInt64(2), 1LL << 40);
  EXPECT_EQ(f32.getFloat32(2), 1.5f);
  EXPECT_EQ(f64.getFloat64(2), -2.25);
  EXPECT_STREQ(str.getString(2).c_str(), "hello");
  EXPECT_STREQ(str.getString(1).c_str(), "");
  EXPECT_EQ(i16.getValue(2), -7.0);
  // getValue converts to double, so 1 << 40 reads as 1099511627776.
  EXPECT_EQ(i64.getValue(2), 1099511627776.0);
  EXPECT_EQ(f32.getValue(2), 1.5);
  struct Case {
    double value;
    double stored;
  } const cases[] = {{2.9, 2}, {-2.9, -2}, {0.5, 0}, {-0.5, 0}};
  // setValue on an integer attribute truncates toward zero: 2.9 stores 2, -2.9 stores -2, and both
  // 0.5 and -0.5 store 0.
  for (Case const& c : cases) {
    i16.setValue(1, c.value);
    i64.setValue(1, c.value);
    EXPECT_EQ(i16.getInt16(1), c.stored) << c.value;
    EXPECT_EQ(i64.getInt64(1), c.stored) << c.value;
  }
  // For hFLOAT64, setValue keeps the double as given, so even 0.1 compares exactly equal.
  f64.setValue(1, 0.1);
  EXPECT_EQ(f64.getFloat64(1), 0.1);
  // Only the hString overload of setValue accepts a string attribute.
  str.setValue(1, hString("x"));
  EXPECT_STREQ(str.getString(1).c_str(), "x");
}

TEST_F(AttributeTest, TypedAccessRefusals) {
  Attribute a;
  makeInt32Scalars(a, "TR", {1, 2, 3});
  // Typed accessors refuse an attribute of another type, naming both types in the reason.
  expectRaised(catchUtlExcept([&] { a.getFloat32(1); }),
               "Data type of Attribute TR is not hFLOAT32, it's hINT32. Not allowed to call this method",
               "Attribute::getFloat32");
  expectRaised(catchUtlExcept([&] { a.setInt16(1, 1); }),
               "Data type of Attribute TR is not hINT16, it's hINT32. Not allowed to call this method",
               "Attribute::setInt16");
  expectRaised(catchUtlExcept([&] { a.getFloat64Pointer(1); }),
               "Data type of Attribute TR is not hFLOAT64, it's hINT32. Not allowed to call this method",
               "Attribute::getFloat64Pointer()");
  Attribute const& c = a;
  // The const overload gives the same reason under a method name with "const" attached without a
  // space.
  expectRaised(catchUtlExcept([&] { c.getFloat64Pointer(1); }),
               "Data type of Attribute TR is not hFLOAT64, it's hINT32. Not allowed to call this method",
               "Attribute::getFloat64Pointer()const");
  // The hString overload of setValue in turn refuses numeric attributes.
  expectRaised(catchUtlExcept([&] { a.setValue(1, hString("x")); }),
               "Unsupported data type hINT32 - This is the overloaded String version! Attribute:TR.",
               "Attribute::setValue");
  Attribute vec("VEC", "", hINT32, 3, 0.0, 0.0);
  vec.resize(1, nullptr, nullptr, nullptr);
  // Scalar accessors refuse an attribute of length 3 even though it has one instance.
  expectRaised(catchUtlExcept([&] { vec.getInt32(1); }), "Can't use this method on vector type attribute: VEC.",
               "Attribute::getInt32");
  expectRaised(catchUtlExcept([&] { vec.getValue(1); }), "Can't use this method on vector type attribute: VEC.",
               "Attribute::getValue");
  Attribute var("VAR", "", hINT32, Attribute::VARIABLE_LENGTH, 0.0, 0.0);
  var.resize(1, nullptr, nullptr, nullptr);
  // The same holds for a variable-length attribute, whatever its instance lengths.
  expectRaised(catchUtlExcept([&] { var.setInt32(1, 1); }), "Can't call this method on variable length attribute: VAR.",
               "Attribute::setInt32");
  Attribute str("STR", "", hSTRING, 1, 0.0, 0.0);
  str.resize(1, nullptr, nullptr, nullptr);
  // getValue, its position form, setValue and getValues all refuse strings, as they convert to and
  // from double.
  expectRaised(catchUtlExcept([&] { str.getValue(1); }), "Unsupported data type hSTRING for STR.",
               "Attribute::getValue");
  expectRaised(catchUtlExcept([&] { str.getValue(1, 1); }), "Unsupported data type hSTRING for STR.",
               "Attribute::getValue(inst,pos)");
  expectRaised(catchUtlExcept([&] { str.setValue(1, 1.0); }), "Unsupported data type hSTRING for STR.",
               "Attribute::setValue");
  std::vector<double> values;
  expectRaised(catchUtlExcept([&] { str.getValues(values); }), "Unexpected DataType hSTRING for Attribute STR.",
               "Attribute::getValues");
}

// The two styles of instance check: thrown directly (not counted as a fatal
// report) or reported through the message facility.
TEST_F(AttributeTest, InstanceChecksInBothStyles) {
  Attribute a;
  makeInt32Scalars(a, "TR", {1, 2, 3});
  // Each entry pairs the method name expected in the exception with the call that should raise it.
  struct Raised {
    char const* method;
    std::function<void()> call;
  };
  Attribute const& c = a;
  // Instance numbers are 1-based, so 0 and anything above 3 fall outside 1:3. These calls raise
  // directly.
  std::vector<Raised> const raisedCases = {
      {"Attribute::getPointer(atInstance)", [&] { a.getPointer(4); }},
      {"Attribute::getPointer(atInstance) const", [&] { c.getPointer(0); }},
      {"Attribute::getLength(atInstance)", [&] { a.getLength(4u); }},
      {"Attribute::getNBytes(byInstanceNumber)", [&] { a.getNBytes(0u); }},
      {"Attribute::getPointer(atInstance)", [&] { a.getInt32Pointer(9); }},
  };
  for (Raised const& r : raisedCases) {
    // Reading the fatal count before and after shows that the direct style leaves it unchanged.
    int fatals = Message::getNFatals();
    UtlExcept e = catchUtlExcept(r.call);
    EXPECT_EQ(Message::getNFatals(), fatals) << r.method;
    EXPECT_STREQ(e.getMethod().c_str(), r.method);
    EXPECT_TRUE(startsWith(e.getReason(), "Instance ")) << e.getReason();
    EXPECT_NE(std::string(e.getReason().c_str()).find("is out of range 1:3 for TR ("), std::string::npos);
    // The reason carries the source file and line of the check, and the exception also records
    // them separately.
    EXPECT_NE(std::string(e.getReason().c_str()).find("Attribute.cpp - line "), std::string::npos);
    EXPECT_GT(e.getLineNumber(), 0);
    EXPECT_NE(std::string(e.getFileName().c_str()).find("Attribute.cpp"), std::string::npos);
  }
  // These calls go through the message facility, so each adds exactly one to the fatal count.
  std::vector<Raised> const reportedCases = {
      {"Attribute::getPointer()", [&] { a.getInt32(4); }},
      {"Attribute::getPointer()", [&] { a.setValue(0, 1.0); }},
      {"Attribute::getPointer()", [&] { a.getValue(4); }},
      {"Attribute::myGetChecks2()", [&] { a.getValue(4, 1); }},
  };
  for (Raised const& r : reportedCases) {
    int fatals = Message::getNFatals();
    UtlExcept e = catchUtlExcept(r.call);
    EXPECT_EQ(Message::getNFatals(), fatals + 1) << r.method;
    EXPECT_STREQ(e.getMethod().c_str(), r.method);
    EXPECT_TRUE(startsWith(e.getReason(), "Instance ")) << e.getReason();
  }
}

TEST_F(AttributeTest, ValuesAtPositionsAndAllValues) {
  Attribute a("V", "", hINT16, Attribute::VARIABLE_LENGTH, 0.0, 0.0);
  int const lengths[2] = {2, 3};
  short const values[5] = {1, 2, 3, 4, 5};
  a.copyData(2, values, lengths);
  // Positions are 1-based within an instance. Instance 2 holds 3, 4 and 5, so position 1 is 3 and
  // position 3 is 5.
  EXPECT_EQ(a.getValue(2, 1), 3.0);
  EXPECT_EQ(a.getValue(2, 3), 5.0);
  // Instance 1 has 2 values, so position 3 is refused with the range 1 - 2.
  expectRaised(catchUtlExcept([&] { a.getValue(1, 3); }), "Position 3 is out of range 1 - 2 for Attribute V.",
               "Attribute::getValue(inst,pos)");
  std::vector<double> all{9, 9, 9, 9, 9, 9, 9};
  // getValues replaces the vector's contents with the five values in instance order; none of the
  // seven 9s remain.
  a.getValues(all);
  EXPECT_EQ(all, (std::vector<double>{1, 2, 3, 4, 5}));
}

// --- time axis ----------------------------------------------------------------------------

TEST_F(AttributeTest, TimeAxis) {
  // Ten samples at rate 4 from time 100 span 100 to 136.
  Attribute a("T", "", hFLOAT32, 10, 4.0, 100.0);
  struct Case {
    double time;
    int sample;
  } const cases[] = {{101.9, 1}, {102.0, 2}, {98.5, 1}, {137.0, 10}, {100.0, 1}};
  // getSampleAtTime rounds (time - 100) / 4 to the nearest step, with halves going up. 101.9 is
  // 0.475 steps, giving sample 1; 102.0 is 0.5, giving sample 2; 98.5 still gives sample 1; 137.0
  // is 9.25, giving sample 10.
  for (Case const& c : cases) EXPECT_EQ(a.getSampleAtTime(c.time), c.sample) << c.time;
  // 139 is 9.75 steps and rounds to sample 11, and 94 is 1.5 steps before the first sample. Both
  // fall outside 1 - 10.
  for (double outside : {139.0, 94.0}) {
    UtlExcept e = catchUtlExcept([&] { a.getSampleAtTime(outside); });
    EXPECT_STREQ(e.getMethod().c_str(), "Attribute::getSampleAtTime");
  }
  expectRaised(catchUtlExcept([&] { a.getSampleAtTime(139.0); }),
               "Time 139 is outside the range 100 - 136 for Attribute T.", "Attribute::getSampleAtTime");
  EXPECT_EQ(a.getTimeAtSample(1), 100.0);
  EXPECT_EQ(a.getTimeAtSample(10), 136.0);
  expectRaised(catchUtlExcept([&] { a.getTimeAtSample(11); }), "Sample 11 outside the range 1 - 10 for Attribute T.",
               "Attribute::getTimeAtSample");
  expectRaised(catchUtlExcept([&] { a.getTimeAtSample(0); }), "Sample 0 outside the range 1 - 10 for Attribute T.",
               "Attribute::getTimeAtSample");
  EXPECT_EQ(a.getLastTime(), 136.0);
  // A gate of 10.0 is 2.5 intervals and rounds up to 3 samples, while 9.9 is 2.475 and gives 2.
  // The reverse direction gives 3 samples × 4 = 12.0.
  EXPECT_EQ(a.getSamplesInGate(10.0), 3);
  EXPECT_EQ(a.getSamplesInGate(9.9), 2);
  EXPECT_EQ(a.getTimeLengthOfGate(3), 12.0);

  Attribute v("V", "", hFLOAT32, Attribute::VARIABLE_LENGTH, 2.0, 10.0);
  int const lengths[2] = {3, 4};
  // copyData with null values sizes the instances from the lengths alone.
  v.copyData(2, nullptr, lengths);
  // For variable length, the last time uses the total of the lengths, 7, not the longest instance.
  EXPECT_EQ(v.getLastTime(), 10.0 + 2.0 * 6);
}

// --- moving data ------------------------------------------------------------------------------

TEST_F(AttributeTest, CopyDataIsDeep) {
  Attribute a("S", "cls", hSTRING, Attribute::VARIABLE_LENGTH, 0.0, 0.0);
  int const lengths[2] = {1, 2};
  hString const values[3] = {"x", "y", "z"};
  a.copyData(2, values, lengths);
  Attribute b;
  // copyData from another attribute takes its description along with copies of its lengths and
  // values.
  b.copyData(a);
  // Changes to a after the copy must not show in b, because strings and lengths were copied, not
  // shared.
  a.getStringPointer(2)[0] = "changed";
  a.getLengthsPointer()[0] = 1;
  EXPECT_TRUE(b.compare(a));
  EXPECT_EQ(b.getNInstances(), 2u);
  EXPECT_NE(b.getLengthsPointer(), a.getLengthsPointer());
  EXPECT_STREQ(b.getStringPointer(2)[0].c_str(), "y");
  EXPECT_STREQ(b.getStringPointer(2)[1].c_str(), "z");

  Attribute fixed("F", "", hINT32, 1, 0.0, 0.0);
  // copyData checks lengths against the kind of attribute both ways. A lengths array for a
  // fixed-length attribute is refused, and so is a missing array for a variable-length one.
  expectRaised(catchUtlExcept([&] { fixed.copyData(2, nullptr, lengths); }),
               "Can only give lengths array with a variable length Attribute (F).", "Attribute::copyData");
  expectRaised(catchUtlExcept([&] { a.copyData(2, values, nullptr); }),
               "Cannot copy variable length Attribute 'S' without lengths array.", "Attribute::copyData");
}

TEST_F(AttributeTest, TransferDataMovesWithoutCopying) {
  Attribute a;
  makeInt32Scalars(a, "A", {4, 5, 6});
  int const* values = a.getInt32Pointer(1);
  Attribute b;
  makeInt32Scalars(b, "B", {1});
  // transferData hands a's buffer itself to b, replacing b's description and values. a keeps its
  // name and type but has no instances.
  b.transferData(a);
  EXPECT_STREQ(b.getName().c_str(), "A");
  EXPECT_EQ(b.getInt32Pointer(1), values);
  EXPECT_EQ(int32Values(b), (std::vector<int>{4, 5, 6}));
  EXPECT_EQ(a.getNInstances(), 0u);
  EXPECT_STREQ(a.getName().c_str(), "A");
  EXPECT_EQ(a.getDataType(), hINT32);

  Attribute v("V", "", hFLOAT64, Attribute::VARIABLE_LENGTH, 0.0, 0.0);
  int const lengths[2] = {2, 1};
  double const d[3] = {1, 2, 3};
  v.copyData(2, d, lengths);
  Attribute w;
  // For a variable-length attribute the lengths move along with the values.
  w.transferData(v);
  EXPECT_EQ(w.getFloat64Pointer(2)[0], 3.0);
  EXPECT_EQ(w.getLength(1u), 2);
  EXPECT_EQ(v.getNInstances(), 0u);
}

TEST_F(AttributeTest, ReleasesHandBuffersToTheCaller) {
  Attribute a;
  makeInt32Scalars(a, "A", {4, 5});
  // A typed release checks the data type the same way the typed accessors do.
  expectRaised(catchUtlExcept([&] { a.releaseFloat32Data(); }),
               "Data type of Attribute A is not hFLOAT32, it's hINT32. Not allowed to call this method",
               "Attribute::releaseFloat32Data");
  // The released buffer belongs to the caller, who frees it with delete[]. The attribute is left
  // with no instances.
  int* values = a.releaseInt32Data();
  EXPECT_EQ(values[1], 5);
  EXPECT_EQ(a.getNInstances(), 0u);
  delete[] values;

  Attribute v("V", "", hINT16, Attribute::VARIABLE_LENGTH, 0.0, 0.0);
  int const lengths[2] = {1, 1};
  short const s[2] = {7, 8};
  v.copyData(2, s, lengths);
  // releaseLengths empties the instance count and the lengths pointer, yet releaseData still hands
  // back the values afterwards, so both buffers can be taken in this order.
  int* released = v.releaseLengths();
  EXPECT_EQ(v.getNInstances(), 0u);
  EXPECT_EQ(v.getLengthsPointer(), nullptr);
  short* data = static_cast<short*>(v.releaseData());
  EXPECT_EQ(data[1], 8);
  delete[] released;
  delete[] data;
}

// Values owned by the object behind a data handler.
struct OwnedValues : AttributeDataHandler {
  // Owns a three-float buffer and counts its own destruction in deleted, so the test can see when
  // the last handler reference goes.
  explicit OwnedValues(int* deleted) : values(new float[3]{1, 2, 3}), deleted(deleted) {}
  ~OwnedValues() override {
    delete[] values;
    ++*deleted;
  }
  float* values;
  int* deleted;
};

TEST_F(AttributeTest, DataHandlerOwnsTheValues) {
  int deleted = 0;
  {
    // handler holds the first reference. The attribute takes the handler's values together with a
    // reference to it.
    Attribute::DataHandler handler(new OwnedValues(&deleted));
    float* values = static_cast<OwnedValues*>(handler.get())->values;
    Attribute a("H", "", hFLOAT32, 1, 0.0, 0.0);
    a.resize(3, values, nullptr, &handler);
    // resize with a handler adds a reference, so the master count becomes 2.
    EXPECT_EQ(handler.getMasterReferenceCount(), 2);
    EXPECT_EQ(a.getFloat32(3), 3.0f);
    // Both plain and typed release are refused while a handler owns the values.
    expectRaised(catchUtlExcept([&] { a.releaseData(); }),
                 "Attribute has a data handler, use releaseDataHandler instead!", "Attribute::myCheckCanReleaseData");
    expectRaised(catchUtlExcept([&] { a.releaseFloat32Data(); }),
                 "Attribute has a data handler, use releaseDataHandler instead!", "Attribute::myCheckCanReleaseData");

    // A transfer moves the handler; a copy of the values does not share it.
    Attribute b;
    b.transferData(a);
    // The reference moved from a to b, so the count stays 2.
    EXPECT_EQ(handler.getMasterReferenceCount(), 2);
    Attribute c;
    c.copyData(b);
    // c gets its own buffer, not the handler's values, and takes no reference.
    EXPECT_NE(c.getFloat32Pointer(1), values);
    EXPECT_EQ(handler.getMasterReferenceCount(), 2);

    // releaseDataHandler returns a new DataHandler holding b's reference, and deleting it brings
    // the count back to 1.
    Attribute::DataHandler* out = b.releaseDataHandler();
    EXPECT_EQ(b.getNInstances(), 0u);
    EXPECT_EQ(out->get(), handler.get());
    delete out;
    EXPECT_EQ(handler.getMasterReferenceCount(), 1);
    // Once the handler is gone, a second release is refused.
    expectRaised(catchUtlExcept([&] { b.releaseDataHandler(); }), "Attribute does not have a data handler!",
                 "Attribute::releaseDataHandler");

    // The attribute's destruction gives up its reference only.
    {
      Attribute d("D", "", hFLOAT32, 1, 0.0, 0.0);
      // d raises the count to 2 here, and its destruction at the end of the block brings it back
      // to 1.
      d.resize(3, values, nullptr, &handler);
    }
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(handler.getMasterReferenceCount(), 1);
  }
  // OwnedValues is destroyed only when handler, the last reference, goes out of scope.
  EXPECT_EQ(deleted, 1);
}

// --- frame ---------------------------------------------------------------------------------------

void expectSameAttribute(Attribute const& a, Attribute const& b) {
  EXPECT_TRUE(a.compare(b));
  EXPECT_EQ(a.getOriginalDataType(), b.getOriginalDataType());
  EXPECT_EQ(a.getSampleRate(), b.getSampleRate());
  EXPECT_EQ(a.getFirstTime(), b.getFirstTime());
  EXPECT_EQ(a.isVector(), b.isVector());
  double amn, amx, bmn, bmx;
  long long an, bn;
  a.getStatisticValues(amn, amx, an);
  b.getStatisticValues(bmn, bmx, bn);
  EXPECT_EQ(amn, bmn);
  EXPECT_EQ(amx, bmx);
  EXPECT_EQ(an, bn);
  ASSERT_EQ(a.getNInstances(), b.getNInstances());
  ASSERT_EQ(a.getTotalLength(), b.getTotalLength());
  // Instance lengths are compared only when there are instances, because getLength(i) raises for
  // an instance out of range.
  if (a.isVariableLength() && a.getNInstances() != 0) {
    for (unsigned int i = 1; i <= a.getNInstances(); ++i) EXPECT_EQ(a.getLength(i), b.getLength(i));
  }
  // Nothing further to compare here, and getPointer would raise on an attribute with no data.
  if (a.getNInstances() == 0 || a.getTotalLength() == 0) return;
  // Strings are compared by text, and the other types byte for byte over getTotalNBytes.
  if (a.getDataType() == hSTRING) {
    for (long long i = 0; i < a.getTotalLength(); ++i) {
      EXPECT_STREQ(a.getStringPointer(1)[i].c_str(), b.getStringPointer(1)[i].c_str());
    }
  } else {
    EXPECT_EQ(std::memcmp(a.getPointer(1), b.getPointer(1), static_cast<size_t>(a.getTotalNBytes())), 0);
  }
}

// The cases cover every supported type, fixed and variable lengths, an attribute with no instances
// and one whose instances hold no values. They also carry a class, a sample rate, a first time, an
// original type and statistics.
TEST_F(AttributeTest, FrameRoundTrip) {
  Attribute i16("I16", "seismic", hINT16, 2, 4.0, 12.5);
  short const s[4] = {1, -2, 3, -4};
  i16.copyData(2, s, nullptr);
  Attribute i64("I64", "", hINT64, 1, 0.0, 0.0);
  long long const l[2] = {1LL << 40, -5};
  i64.copyData(2, l, nullptr);
  Attribute f32("F32", "", hFLOAT32, Attribute::VARIABLE_LENGTH, 0.0, 0.0);
  int const lengths[3] = {2, 0, 1};
  float const f[3] = {1.5f, -2.5f, 3.25f};
  f32.copyData(3, f, lengths);
  f32.setOriginalDataType(hINT32);
  double mn = -2.5, mx = 3.25;
  long long count = 3;
  f32.setStatisticValues(mn, mx, count);
  Attribute f64("F64", "", hFLOAT64, 3, 0.0, 0.0);
  double const d[3] = {0.1, 0.2, 0.3};
  f64.copyData(1, d, nullptr);
  Attribute str("STR", "", hSTRING, Attribute::VARIABLE_LENGTH, 0.0, 0.0);
  hString const t[3] = {"alpha", "", "gamma"};
  int const tl[2] = {1, 2};
  str.copyData(2, t, tl);
  Attribute i32;
  makeInt32Scalars(i32, "I32", {7, 8, 9});
  Attribute empty("EMPTY", "", hINT32, 4, 0.0, 0.0);
  Attribute zeroLength("ZERO", "", hINT32, 0, 0.0, 0.0);
  zeroLength.resize(2, nullptr, nullptr, nullptr);

  for (Attribute const* a : {&i16, &i64, &f32, &f64, &str, &i32, &empty, &zeroLength}) {
    SCOPED_TRACE(a->getName().c_str());
    Frame frame;
    frame.writer.pack(*a);
    frame.finish();
    Packer reader = frame.reader();
    // The Packer constructor of Attribute reads one frame written by pack.
    Attribute back(reader);
    expectSameAttribute(*a, back);
    // Unpacking into an attribute that holds other values replaces them.
    Packer again = frame.reader();
    Attribute other;
    makeInt32Scalars(other, "OTHER", {1, 2, 3, 4, 5});
    // Unpacking into an attribute that holds five other values must give the same result as a
    // fresh one.
    other.unpack(again);
    expectSameAttribute(*a, other);
  }
}

TEST_F(AttributeTest, PackRangeWritesTheFrameOfTheRangeWithTheValuesByReference) {
  Attribute trace("TRACE", "seismic", hFLOAT32, 3, 4.0, 0.0);
  std::vector<float> values;
  for (int v = 1; v <= 15; ++v) values.push_back(float(v));
  trace.copyData(5, values.data(), nullptr);
  Frame range;
  // packRange writes instances 2 to 4 as the frame of a three-instance attribute, the same bytes
  // as packing sub below.
  trace.packRange(range.writer, 2, 4);
  // The values go in by reference: a change before the message is made
  // goes with it.
  trace.getFloat32Pointer(3)[0] = 70;
  range.finish();
  // sub takes trace's description, then the nine values starting at instance 2.
  Attribute sub(trace);
  sub.copyData(3, trace.getPointer(2), nullptr);
  Frame whole;
  whole.writer.pack(sub);
  whole.finish();
  EXPECT_EQ(range.bytes, whole.bytes);
  Packer reader = range.reader();
  Attribute back(reader);
  ASSERT_EQ(back.getNInstances(), 3u);
  // Instance 1 read back is trace's instance 2, whose first value is (2-1) × 3 + 1 = 4.
  EXPECT_EQ(back.getFloat32Pointer(1)[0], 4.0f);
  EXPECT_EQ(back.getFloat32Pointer(2)[0], 70.0f);

  struct Refusal {
    Attribute attribute;
    unsigned int first;
    unsigned int last;
    char const* reason;
  } const refusals[] = {
      {trace, 0, 2, "Instances 0 to 2 are outside the 5 instances of attribute TRACE."},
      {trace, 4, 6, "Instances 4 to 6 are outside the 5 instances of attribute TRACE."},
      {trace, 3, 2, "Instances 3 to 2 are outside the 5 instances of attribute TRACE."},
      {Attribute("TEXT", "", hSTRING, 1, 0.0, 0.0), 1, 1,
       "Attribute TEXT is not of a fixed length and a numeric type."},
  };
  // Each refusal starts from a copy, which has no instances. The float attribute gets its five
  // instances back from trace, while the string one stays empty.
  for (Refusal const& r : refusals) {
    Attribute a(r.attribute);
    if (a.getDataType() == hFLOAT32) a.copyData(trace);
    Packer p(64);
    // The expected message is the method name, ": " and the reason.
    EXPECT_EQ(failure([&] { a.packRange(p, r.first, r.last); }), std::string("Attribute::packRange: ") + r.reason);
  }
}

// A target that places a received array in the attribute's own buffer.
class IntoBuffer : public Packer::ArrayTarget {
 public:
  explicit IntoBuffer(Attribute& a) : myAttribute(a) {}
  // Every array goes to the attribute's first value whatever the type and count arguments say.
  // That fits only when the incoming values match the buffer's size.
  void* place(int, std::int64_t) override { return myAttribute.getPointer(1); }

 private:
  Attribute& myAttribute;
};

TEST_F(AttributeTest, ValuesReceivedIntoTheAttributesOwnBufferStayThere) {
  Attribute trace("TRACE", "seismic", hFLOAT32, 1000, 4.0, 0.0);
  // 20 instances of 1000 floats give 20000 values, numbered 0 to 19999.
  trace.resize(20, nullptr, nullptr, nullptr);
  for (int i = 0; i < 20000; ++i) trace.getFloat32Pointer(1)[i] = float(i);
  Frame frame;
  frame.writer.pack(trace);
  frame.finish();
  MemoryCommChan channel;
  channel.feed(frame.bytes);
  // An attribute of the same layout, with a buffer of its own.
  Attribute into("TRACE", "", hFLOAT32, 1000, 0.0, 0.0);
  into.resize(20, nullptr, nullptr, nullptr);
  // The address is kept to show that unpack leaves the values where place put them.
  float const* buffer = into.getFloat32Pointer(1);
  IntoBuffer target(into);
  Packer received(0);
  // receive reads the message from the channel and calls target.place for the array, so the values
  // land in into's buffer.
  ASSERT_EQ(received.receive(channel, &target), CommChan::OK);
  into.unpack(received);
  EXPECT_EQ(into.getFloat32Pointer(1), buffer);
  EXPECT_EQ(into.getFloat32Pointer(20)[999], 19999.0f);
  // Class and sample rate come from the frame, replacing the empty class and the rate of 0.0 that
  // into was built with.
  EXPECT_EQ(into.getClass(), hUCString("SEISMIC"));
  EXPECT_EQ(into.getSampleRate(), 4.0);
}

// Writes the description entries shared by the hand-built frames.
void packDescription(Packer& p, short version, char const* name, DataType type, int length) {
  // The header holds the magic value and the version the reader dispatches on. Then come name,
  // class, type and length as UInt32, and sample rate and first time as doubles.
  p.packFrame(Attribute::Magic, version);
  p.pack(hString(name));
  p.pack(hString("CLS"));
  p.pack(static_cast<unsigned int>(type));
  p.pack(static_cast<unsigned int>(length));
  p.pack(2.0);   // sample rate
  p.pack(50.0);  // first time
}

TEST_F(AttributeTest, VersionOneFrame) {
  struct Case {
    int length;
    bool vector;
  } const cases[] = {{1, false}, {3, true}, {Attribute::VARIABLE_LENGTH, false}};
  // A version-1 frame carries no vector flag. With rate 2.0 these lengths read as a vector only
  // for length 3, though the constructor would make all three vectors.
  for (Case const& c : cases) {
    Frame frame;
    packDescription(frame.writer, 1, "old", hINT32, c.length);
    frame.writer.pack(2u);  // UInt32 instance count
    int n = 2;
    // For variable length, a lengths array {1, 2} precedes the values, giving 3 values. Otherwise
    // there are 2 instances of c.length values.
    if (c.length == Attribute::VARIABLE_LENGTH) {
      int const lengths[2] = {1, 2};
      frame.writer.pack(lengths, 2);
      n = 3;
    } else {
      n = 2 * c.length;
    }
    std::vector<int> values(n);
    for (int i = 0; i < n; ++i) values[i] = 10 + i;
    frame.writer.pack(values.data(), static_cast<unsigned int>(n));
    frame.writer.endFrame();
    frame.finish();
    Packer reader = frame.reader();
    Attribute a(reader);
    EXPECT_STREQ(a.getName().c_str(), "OLD");
    EXPECT_STREQ(a.getClass().c_str(), "CLS");
    EXPECT_EQ(a.getLength(), c.length);
    EXPECT_EQ(a.isVector(), c.vector) << c.length;
    EXPECT_EQ(a.getSampleRate(), 2.0);
    EXPECT_EQ(a.getFirstTime(), 50.0);
    EXPECT_EQ(a.getOriginalDataType(), hNOTYPE);
    // The statistics are preset to non-zero values so the check shows the reader zeroed them,
    // since a version-1 frame carries none.
    double mn = 1, mx = 1;
    long long cnt = 1;
    a.getStatisticValues(mn, mx, cnt);
    EXPECT_EQ(mn, 0.0);
    EXPECT_EQ(mx, 0.0);
    EXPECT_EQ(cnt, 0);
    EXPECT_EQ(a.getNInstances(), 2u);
    EXPECT_EQ(int32Values(a), values);
  }
}

TEST_F(AttributeTest, VersionThreeFrameCarriesStatisticsBeforeTheValues) {
  Frame frame;
  packDescription(frame.writer, 3, "v3", hFLOAT64, Attribute::VARIABLE_LENGTH);
  // Version 3 order is the vector flag, an Int64 count, then minimum, maximum and statistics
  // count, then lengths and values. No original type follows.
  frame.writer.packBool(true);
  frame.writer.pack(2LL);  // Int64 instance count
  frame.writer.pack(-1.0);
  frame.writer.pack(9.0);
  frame.writer.pack(4LL);
  int const lengths[2] = {2, 1};
  frame.writer.pack(lengths, 2);
  double const values[3] = {1, 2, 3};
  frame.writer.pack(values, 3);
  frame.writer.endFrame();
  frame.finish();
  Packer reader = frame.reader();
  Attribute a(reader);
  double mn, mx;
  long long cnt;
  a.getStatisticValues(mn, mx, cnt);
  EXPECT_EQ(mn, -1.0);
  EXPECT_EQ(mx, 9.0);
  EXPECT_EQ(cnt, 4);
  EXPECT_TRUE(a.isVector());
  EXPECT_EQ(a.getLength(1u), 2);
  EXPECT_EQ(a.getFloat64Pointer(2)[0], 3.0);
  EXPECT_EQ(a.getOriginalDataType(), hNOTYPE);
}

TEST_F(AttributeTest, NewerFrameIsReadAsVersionFiveAndItsExtraEntriesSkipped) {
  Frame frame;
  packDescription(frame.writer, 6, "new", hINT32, 1);
  // The first part follows the version-5 order: vector flag, count, values, then minimum, maximum,
  // statistics count and original type.
  frame.writer.packBool(false);
  frame.writer.pack(1LL);
  int const values[1] = {77};
  frame.writer.pack(values, 1);
  frame.writer.pack(1.0);
  frame.writer.pack(2.0);
  frame.writer.pack(3LL);
  frame.writer.pack(static_cast<unsigned int>(hINT16));
  // What a newer writer adds: a number, a text and a nested frame.
  frame.writer.pack(12345);
  frame.writer.pack(hString("later"));
  frame.writer.packFrame(999, 1);
  frame.writer.pack(1.5);
  frame.writer.endFrame();
  frame.writer.endFrame();
  frame.writer.pack(2024);  // the entry after the attribute's frame
  frame.finish();
  Packer reader = frame.reader();
  Attribute a(reader);
  EXPECT_EQ(a.getInt32(1), 77);
  EXPECT_EQ(a.getOriginalDataType(), hINT16);
  double mn, mx;
  long long cnt;
  a.getStatisticValues(mn, mx, cnt);
  EXPECT_EQ(cnt, 3);
  int after = 0;
  // The reader stands just after the attribute's frame, so the unknown entries and the nested
  // frame were skipped in full.
  reader.unpack(after);
  EXPECT_EQ(after, 2024);
}

// A frame that cannot be read is refused with a clear error and leaves the
// attribute unchanged.
TEST_F(AttributeTest, BadFramesAreRefused) {
  struct Case {
    char const* what;
    std::function<void(Packer&)> write;
    char const* reason;  // exact text, or null to check the origin only
  };
  // Each case writes a frame that must fail, and the KEEP attribute set up before unpacking must
  // come through unchanged.
  std::vector<Case> const cases = {
      {"bad magic",
       [](Packer& p) {
         p.packFrame(99, 5);
         p.endFrame();
       },
       "Bad magic value 99, expected 1241."},
      {"count beyond 32 bits",
       [](Packer& p) {
         packDescription(p, 5, "big", hINT32, 1);
         p.packBool(false);
         // 4294967296 is one more than a UInt32 can hold, so the count is refused.
         p.pack(4294967296LL);
         p.endFrame();
       },
       "Number of instances is too large for this attribute (4294967296)."},
      {"negative length",
       [](Packer& p) {
         packDescription(p, 5, "neg", hINT32, -5);
         p.packBool(true);
         p.pack(0LL);
         p.endFrame();
       },
       "Attribute (NEG) length was -5, it must be >=0 or Attribute::VARIABLE_LENGTH."},
      {"unsupported type",
       [](Packer& p) {
         packDescription(p, 5, "u", hUINT32, 1);
         p.endFrame();
       },
       "Data Type hUINT32 is unsupported at this time for Attribute:U."},
      {"fewer values than declared",
       [](Packer& p) {
         packDescription(p, 5, "short", hINT32, 2);
         p.packBool(true);
         p.pack(3LL);
         int const values[2] = {1, 2};
         p.pack(values, 2);
         p.endFrame();
       },
       nullptr},
      {"more values than declared",
       [](Packer& p) {
         packDescription(p, 5, "long", hINT16, 1);
         p.packBool(false);
         p.pack(1LL);
         short const values[4] = {1, 2, 3, 4};
         p.pack(values, 4);
         p.endFrame();
       },
       nullptr},
      {"lengths array of another size",
       [](Packer& p) {
         packDescription(p, 5, "lens", hINT32, Attribute::VARIABLE_LENGTH);
         p.packBool(false);
         p.pack(3LL);
         int const lengths[2] = {1, 1};
         p.pack(lengths, 2);
         p.endFrame();
       },
       nullptr},
      {"negative instance length",
       [](Packer& p) {
         packDescription(p, 5, "lens", hINT32, Attribute::VARIABLE_LENGTH);
         p.packBool(false);
         p.pack(2LL);
         int const lengths[2] = {3, -2};
         p.pack(lengths, 2);
         int const values[1] = {1};
         p.pack(values, 1);
         p.endFrame();
       },
       "Attribute LENS: instance 2 has the negative length -2."},
      {"huge declared count",
       [](Packer& p) {
         packDescription(p, 5, "huge", hFLOAT64, 1000);
         p.packBool(true);
         // 4000000000 instances of 1000 values each are declared, with no values after them.
         p.pack(4000000000LL);
         p.endFrame();
       },
       nullptr},
      {"values of another type",
       [](Packer& p) {
         packDescription(p, 5, "t", hINT32, 1);
         p.packBool(false);
         p.pack(2LL);
         float const values[2] = {1, 2};
         // Floats are packed where the type says Int32.
         p.pack(values, 2);
         p.endFrame();
       },
       nullptr},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    Frame frame;
    c.write(frame.writer);
    frame.finish();
    Attribute a;
    // KEEP is set before every unpack so that any partial change would show in the checks below.
    makeInt32Scalars(a, "KEEP", {5, 6});
    Packer reader = frame.reader();
    UtlExcept e = catchUtlExcept([&] { a.unpack(reader); });
    // A null reason skips the text check, but the unchanged name and values are checked either
    // way.
    if (c.reason != nullptr) {
      EXPECT_STREQ(e.getReason().c_str(), c.reason);
    }
    EXPECT_STREQ(a.getName().c_str(), "KEEP");
    EXPECT_EQ(int32Values(a), (std::vector<int>{5, 6}));
  }
}

// Every prefix of a valid frame is a truncated message: each is refused
// without reading past its end.
TEST_F(AttributeTest, TruncatedFramesAreFatalNeverOverread) {
  Attribute a("CUT", "", hFLOAT64, Attribute::VARIABLE_LENGTH, 1.0, 0.0);
  int const lengths[2] = {2, 3};
  double const values[5] = {1, 2, 3, 4, 5};
  a.copyData(2, values, lengths);
  Frame frame;
  frame.writer.pack(a);
  frame.finish();
  std::vector<unsigned char> const whole = frame.bytes;
  // The first 16 bytes are the header, so cutting from 17 keeps at least one payload byte, and
  // every cut is shorter than the whole message.
  for (size_t cut = 17; cut < whole.size(); ++cut) {
    std::vector<unsigned char> bytes(whole.begin(), whole.begin() + cut);
    // The header states the length of what is really there.
    int payload = static_cast<int>(cut) - 16;
    // The payload length is a 4-byte value at offset 8. Setting it to cut - 16 makes the header
    // agree with the shortened bytes, so the refusal must come from reading the frame itself.
    std::memcpy(bytes.data() + 8, &payload, 4);
    Attribute b;
    UtlExcept e = catchUtlExcept([&] {
      // Building the reader inside the lambda means a refusal raised while building it is caught
      // too.
      Packer reader = readerOf(bytes);
      b.unpack(reader);
    });
    // Every cut must raise with some reason and leave b with no instances.
    EXPECT_FALSE(e.getReason().isEmpty()) << cut;
    EXPECT_EQ(b.getNInstances(), 0u) << cut;
  }
}

TEST_F(AttributeTest, PackRefusesNothingItCanHold) {
  Attribute var("V", "", hINT32, Attribute::VARIABLE_LENGTH, 0.0, 0.0);
  var.resize(2, nullptr, nullptr, nullptr);  // lengths {0, 0}: no values at all
  Frame frame;
  frame.writer.pack(var);
  frame.finish();
  Packer reader = frame.reader();
  Attribute back(reader);
  // Two instances with no values make a valid frame, and both lengths come back as 0.
  EXPECT_EQ(back.getNInstances(), 2u);
  EXPECT_EQ(back.getTotalLength(), 0);
  EXPECT_EQ(back.getLength(2u), 0);
}

}  // namespace
