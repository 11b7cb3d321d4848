/*
 * Tests of ParserInfo. Helpers compile a read-mapping expression over a store of nine instances
 * and fill a result attribute by range or by list. The tests then check operator binding and
 * literals, conversion to each output type, the no-value marker, how names bind to store
 * attributes, how many store reads a fill makes (through a recording store), the refusal of a
 * backward range and of unknown names, a write mapping over an in-memory source, and the text of a
 * fatal parser report.
 */
#include "decorators/ParserInfo.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "framework/InMemoryStore.h"
#include "framework/testing/InMemoryStoreBuilder.h"
#include "framework/testing/RecordingStore.h"
#include "framework/testing/StoreValues.h"
#include "model/testing/AttributeTestSupport.h"
#include "utility/NoValue.h"
#include "utility/testing/TestSupport.h"

namespace {

// Result values, compared exactly as doubles.
typedef std::vector<double> Values;
// The call texts that RecordingStore::takeReads returns, in call order.
typedef std::vector<std::string> Calls;

// A store of 9 instances with inputs of each type.
hHandle<Store> inputs() {
  // 3DLINE begins with a digit, so expressions must name it \3dline. TRID's first value differs
  // from the rest in its upper bits, so masks give different results per instance. SHORTY is
  // Int16, a type that VariablesReadTheirStoreAttributes shows is not read.
  return InMemoryStoreBuilder("inputs")
      .key("CDP", hINT32, {101, 102, 103, 104, 105, 106, 107, 108, 109})
      .attribute("OFFSET", hFLOAT32, {0.5, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5})
      .attribute("3DLINE", hINT64, {31, 32, 33, 34, 35, 36, 37, 38, 39})
      .attribute("SHORTY", hINT16, {1, 2, 3, 4, 5, 6, 7, 8, 9})
      .attribute("TRID", hINT32, {0x1234, 1, 2, 3, 4, 5, 6, 7, 8})
      .build();
}

// A read-mapping expression computing name over store.
hHandle<ParserInfo> compiled(hHandle<Store> const& store, char const* expression, DataType type = hFLOAT64,
                             char const* name = "X") {
  // The line text is kept only for messages. The output attribute is set before setExpression, and
  // forRead is true, so every name in the expression must be an attribute of store.
  hHandle<ParserInfo> info(new ParserInfo(store, hString("x = ") + expression, true));
  info->setAttribute(new Attribute(name, "", type, 1, 0.0, 0.0));
  info->setExpression(expression);
  return info;
}

// An expression compiled over a recording store that answers as inputs()
// does; recording is set to that store, its record emptied.
hHandle<ParserInfo> compiledOverRecording(char const* expression, DataType type, RecordingStore*& recording) {
  // info keeps the store handle, so the raw recording pointer stays valid as long as info lives.
  recording = new RecordingStore;
  recording->answeredBy(inputs());
  hHandle<ParserInfo> info = compiled(hHandle<Store>(recording), expression, type);
  // Empties the record, so the name lookups made by setExpression do not appear in the reads a
  // test expects.
  recording->take();
  return info;
}

// The expression's value for instance 1, as a Float64.
double valueOf(char const* expression) {
  // A Float64 output keeps fractional and very large results exact, with no truncation.
  hHandle<ParserInfo> info = compiled(inputs(), expression);
  Attribute values("X", "", hFLOAT64, 1, 0.0, 0.0);
  info->fill(values, 1, 1);
  return values.getFloat64(1);
}

// The values an expression gives for instances first to last in an output
// of that type.
Values filled(char const* expression, DataType type, unsigned int first, unsigned int last) {
  hHandle<ParserInfo> info = compiled(inputs(), expression, type);
  Attribute values("X", "", type, 1, 0.0, 0.0);
  info->fill(values, first, last);
  return attributeValues(values);
}

// The message of the parser error that compiling the expression raises.
std::string parserError(char const* expression) {
  // Only mu::ParserError is caught. An expression that compiles falls through to the sentinel
  // text.
  try {
    compiled(inputs(), expression);
  } catch (mu::ParserError const& e) {
    return e.GetMsg();
  }
  return "<no parser error>";
}

class ParserInfoTest : public QuietTest {};

struct Case {
  char const* expression;
  double value;
};

// Each case is evaluated at instance 1 of inputs(). "2 * 3 >> 1" gives 2 because 3 >> 1 = 1 binds
// first; a looser ">>" would give 6 >> 1 = 3. "(-7) >> 1" is -4 because the shift is arithmetic.
// "1 << 63" reaches the lowest 64-bit value. "$1FFFFFFFF" is held at 4294967295.
TEST_F(ParserInfoTest, OperatorsAndLiteralsGiveTheirValues) {
  // Thirty-one ones make 2147483647, the longest binary literal the reader accepts.
  std::string ones31(31, '1');
  std::string literal31 = "#" + ones31;
  Case const cases[] = {
      {"2 * 3 >> 1", 2},   // ">>" binds as tightly as "^"
      {"1 + 2 & 3", 3},    // "&" binds as loosely as the logical operators
      {"(-7) >> 1", -4},   // arithmetic shift
      {"7 >> 1", 3},
      {"-7.9 >> 0", -7},   // truncation toward zero
      {"1 >> 64", 1},      // shift counts modulo 64
      {"1 << 64", 1},
      {"1 << 63", -9223372036854775808.0},
      {"5.9 & 3", 1},
      {"6 & 3", 2},
      {"(-1) & 255", 255},
      {"6 | 3", 7},
      {"4 | 2 & 3", 2},    // equal levels, left to right: (4 | 2) & 3
      {"$1F", 31},
      {"$1f", 31},
      {"$ff + 1", 256},
      {"$FFFFFFFF", 4294967295.0},
      {"$1FFFFFFFF", 4294967295.0},   // beyond 32 bits saturates
      {"$0x10", 16},
      {"#1", 1},
      {"#101", 5},
      {"#0000101", 5},
      {literal31.c_str(), 2147483647},
      {"#101 + $10", 21},
      {"log(100)", 2},    // base 10, as stored maps expect
      {"ln(1)", 0},
      {"2 > 1 && 3 > 2", 1},
      {"0 || 1", 1},
  };
  // Exact equality holds because every expected value is an integer or exactly representable.
  for (Case const& c : cases) EXPECT_EQ(valueOf(c.expression), c.value) << c.expression;
}

// "&&" and "||" take every non-zero operand as true, whether it is a
// constant (which the parser could fold) or an attribute's value.
TEST_F(ParserInfoTest, LogicalOperatorsGiveOneValueForConstantsAndAttributes) {
  // Each pair must agree, so the parser cannot treat a folded constant differently from a run-time
  // value. In the last pair, internal.instance / 2 is 0.5 at instance 1, and "+" binds tighter
  // than "&&".
  struct Pair {
    char const* constant;
    char const* variable;  // the same operands, one an attribute (OFFSET is 0.5 at instance 1)
    double value;
  } const cases[] = {
      {"0.5 && 1", "offset && 1", 1},
      {"0.5 || 0", "offset || 0", 1},
      {"-0.5 && 1", "-offset && 1", 1},
      {"0.5 && 0", "offset && 0", 0},
      {"(1 - 0.5) && 2.5", "(1 - offset) && 2.5", 1},
      {"0 || 0.25", "(offset - 0.5) || 0.25", 1},
      {"0.5 && 1 + 0", "internal.instance / 2 && 1", 1},
  };
  for (Pair const& c : cases) {
    EXPECT_EQ(valueOf(c.constant), c.value) << c.constant;
    EXPECT_EQ(valueOf(c.variable), c.value) << c.variable;
  }
}

// "#2" and "#" have no binary digit, and "$g" and "$" no hex digit. The overflow limit counts
// digits, not value: forty zeros are refused just as thirty-two ones are.
TEST_F(ParserInfoTest, MalformedLiteralsAreRefusedByTheParser) {
  for (char const* expression : {"$g", "1 + $", "#2", "#"}) {
    EXPECT_NE(parserError(expression), "<no parser error>") << expression;
  }
  EXPECT_EQ(parserError(("#" + std::string(32, '1')).c_str()), "Binary to integer conversion error (overflow).");
  EXPECT_EQ(parserError(("#" + std::string(40, '0')).c_str()), "Binary to integer conversion error (overflow).");
}

// The readers add the consumed length to position rather than setting it. "$ff" is 3 characters,
// so 4 becomes 7; "#0000101" is 8, so 0 becomes 8. A failed read leaves position unchanged at 8,
// and "1f" without "$" is not a hex literal.
TEST_F(ParserInfoTest, LiteralReadersReportWhatTheyConsumed) {
  int position = 4;
  double value = 0;
  EXPECT_EQ(ParserInfo::IsHexVal("$ff)", &position, &value), 1);
  EXPECT_EQ(position, 7);
  EXPECT_EQ(value, 255);
  position = 0;
  EXPECT_EQ(ParserInfo::IsBinVal("#0000101+1", &position, &value), 1);
  EXPECT_EQ(position, 8);
  EXPECT_EQ(value, 5);
  EXPECT_EQ(ParserInfo::IsHexVal("$", &position, &value), 0);
  EXPECT_EQ(ParserInfo::IsHexVal("1f", &position, &value), 0);
  EXPECT_EQ(ParserInfo::IsBinVal("#x", &position, &value), 0);
  EXPECT_EQ(position, 8);
}

// Integer outputs truncate toward zero, so -2.7 becomes -2. Float32 rounds to 0.1f. 1e39 exceeds
// the single-precision range and becomes infinity, not a marker, because only integer outputs use
// the no-value marker.
TEST_F(ParserInfoTest, IntegerOutputsTruncateAndFloatOutputsRound) {
  EXPECT_EQ(filled("9.99", hINT32, 1, 1), (Values{9}));
  EXPECT_EQ(filled("-2.7", hINT32, 1, 1), (Values{-2}));
  EXPECT_EQ(filled("2.7", hINT64, 1, 1), (Values{2}));
  EXPECT_EQ(filled("-2.7", hINT64, 1, 1), (Values{-2}));
  EXPECT_EQ(filled("0.1", hFLOAT32, 1, 1), (Values{static_cast<double>(0.1f)}));
  EXPECT_EQ(filled("0.1", hFLOAT64, 1, 1), (Values{0.1}));
  EXPECT_EQ(filled("1e39", hFLOAT32, 1, 1), (Values{HUGE_VAL}));
}

// "-2147483649" is one below the Int32 minimum, and 3e10 and 1e19 exceed their types, so each
// stores the marker. 2147483647.5 truncates into range, and -2147483648 is the exact minimum, so
// both store values.
TEST_F(ParserInfoTest, IntegerOutputsWithoutAValueInTheTypeStoreTheNoValueMarker) {
  double const int32Marker = hUtl::noValue::int32;
  double const int64Marker = static_cast<double>(hUtl::noValue::int64);
  for (char const* expression : {"1/0", "-1/0", "sqrt(-1)", "3e10", "-2147483649"})
    EXPECT_EQ(filled(expression, hINT32, 1, 1), (Values{int32Marker})) << expression;
  for (char const* expression : {"1/0", "sqrt(-1)", "1e19"})
    EXPECT_EQ(filled(expression, hINT64, 1, 1), (Values{int64Marker})) << expression;
  EXPECT_EQ(filled("2147483647.5", hINT32, 1, 1), (Values{2147483647}));
  EXPECT_EQ(filled("-2147483648", hINT32, 1, 1), (Values{-2147483648.0}));
}

// Instances 5..7 give 10, 12, 14. INTERNAL.INSTANCE is bound to an internal variable, so
// getVariables stays empty. A list fill follows list order: 9 and 3 give 18 and 6.
TEST_F(ParserInfoTest, TheInstanceVariableIsTheInstanceNumber) {
  EXPECT_EQ(filled("internal.instance * 2", hINT32, 5, 7), (Values{10, 12, 14}));
  hHandle<ParserInfo> info = compiled(inputs(), "internal.instance * 2", hINT32);
  EXPECT_TRUE(info->getVariables().empty());
  Attribute values("X", "", hINT32, 1, 0.0, 0.0);
  info->fill(values, std::vector<unsigned int>{9, 3});
  EXPECT_EQ(attributeValues(values), (Values{18, 6}));
}

// At instance 1, 0x1234 & 0xff = 0x34, and | 0x100 gives 0x134. At instance 2, 1 | 0x100 gives
// 0x101. Names keep their written spelling, and a backslash sorts before lowercase letters, so
// \3dline comes first.
TEST_F(ParserInfoTest, VariablesReadTheirStoreAttributes) {
  EXPECT_EQ(filled("cdp + offset", hFLOAT64, 2, 3), (Values{103.5, 105.5}));
  EXPECT_EQ(filled("\\3dline + 1", hINT32, 1, 2), (Values{32, 33}));
  EXPECT_EQ(filled("(trid & $ff) | (#1 << 8)", hINT32, 1, 2), (Values{0x134, 0x101}));
  // An Int16 input is not read: its value stays 0.0.
  EXPECT_EQ(filled("shorty + 1", hINT32, 1, 3), (Values{1, 1, 1}));
  hHandle<ParserInfo> info = compiled(inputs(), "offset + cdp * \\3dline");
  std::vector<std::string> names;
  for (hHandle<Variable> const& v : info->getVariables()) names.push_back(testText(v->myName));
  EXPECT_EQ(names, (std::vector<std::string>{"\\3dline", "cdp", "offset"}));
}

// At instance 4, 104 * 2 + 3.5 = 211.5. Each fill makes one read per variable, in variable order
// (CDP before OFFSET), carrying the whole range or the whole list.
TEST_F(ParserInfoTest, EachInputIsReadOnceForTheWholeRangeOrList) {
  RecordingStore* recording = nullptr;
  hHandle<ParserInfo> info = compiledOverRecording("cdp * 2 + offset", hFLOAT64, recording);
  Attribute values("X", "", hFLOAT64, 1, 0.0, 0.0);
  info->fill(values, 4, 6);
  EXPECT_EQ(attributeValues(values), (Values{211.5, 214.5, 217.5}));
  EXPECT_EQ(recording->takeReads(), (Calls{"read(range) CDP 4 6", "read(range) OFFSET 4 6"}));
  info->fill(values, std::vector<unsigned int>{9, 3});
  EXPECT_EQ(attributeValues(values), (Values{226.5, 208.5}));
  EXPECT_EQ(recording->takeReads(), (Calls{"read(list) CDP [9,3]", "read(list) OFFSET [9,3]"}));
}

// 9:7 is backward by two, so fill raises before touching the store and the record stays empty.
TEST_F(ParserInfoTest, ARangeBackwardsByMoreThanOneIsRefusedBeforeAnyRead) {
  RecordingStore* recording = nullptr;
  hHandle<ParserInfo> info = compiledOverRecording("cdp", hINT32, recording);
  Attribute values("X", "", hINT32, 1, 0.0, 0.0);
  expectUtlExcept([&] { info->fill(values, 9, 7); }, "Invalid instance range 9:7!",
                  "AttributeMappingDecorator::ParserInfo::fill(range)");
  EXPECT_EQ(recording->takeReads(), Calls{});
}

// The message shows the name upper-cased, as it was looked up, with the expression as written and
// the output attribute's name.
TEST_F(ParserInfoTest, AReadMappingRefusesANameTheStoreLacks) {
  expectUtlExcept([] { compiled(inputs(), "nope + cdp", hINT32, "NEWATTR"); },
                  "The underlying store does not contain the attribute 'NOPE' to satisfy the expression 'nope + cdp' "
                  "for the new attribute 'NEWATTR'",
                  "AttributeMappingDecorator::ParserInfo::setExpression");
}

// forRead is false, so names are bound without a store check and the variables stay untyped
// (hNOTYPE). INTERNAL.INSTANCE takes the target instance, not the source position. Position 2 to
// instance 3 gives 8 * 10 + 3 + 2000 = 2083; position 1 to instance 1 gives 70 + 1 + 1000 = 1071.
// Instances 2 and 4 keep their 0.
TEST_F(ParserInfoTest, AWriteMappingBindsAnyNameAndReadsTheInMemoryStore) {
  hHandle<Store> target = InMemoryStoreBuilder("target").attribute("OUT", hINT32, {0, 0, 0, 0}).build();
  hHandle<Store> sourceStore = InMemoryStoreBuilder("source")
                                   .attribute("FLDR", hINT32, {7, 8})
                                   .attribute("2DLINE", hFLOAT32, {1000, 2000})
                                   .build();
  InMemoryStore const& source = dynamic_cast<InMemoryStore const&>(*sourceStore);
  hHandle<ParserInfo> info(new ParserInfo(target, hString("out = ..."), false));
  info->setAttribute(new Attribute("OUT", "", hINT32, 1, 0.0, 0.0));
  info->setExpression("fldr * 10 + internal.instance + \\2dline");
  ASSERT_EQ(info->getVariables().size(), 2u);
  EXPECT_EQ(info->getVariables().front()->myAttribute.getDataType(), hNOTYPE);
  info->write(source, 2, 3);  // position 2 of the source, instance 3 of the target
  info->write(source, 1, 1);
  EXPECT_EQ(valuesRead(*target, "OUT", 1, 4), (Values{1071, 0, 2083, 0}));
}

// First a plain write of a single input, then the layout of fatalExpression's report.
TEST_F(ParserInfoTest, ParserErrorsWhileWritingAreReportedWithTheExpression) {
  hHandle<Store> target = InMemoryStoreBuilder("target").attribute("OUT", hINT32, {0}).build();
  hHandle<Store> sourceStore = InMemoryStoreBuilder("source").attribute("FLDR", hINT32, {7}).build();
  hHandle<ParserInfo> info(new ParserInfo(target, hString("out = fldr"), false));
  info->setAttribute(new Attribute("OUT", "", hINT32, 1, 0.0, 0.0));
  info->setExpression("fldr");
  info->write(dynamic_cast<InMemoryStore const&>(*sourceStore), 1, 1);
  EXPECT_EQ(valuesRead(*target, "OUT", 1, 1), (Values{7}));
  // The report names the origin and the expression; the rest is the library's text.
  Raised r = raisedBy([] { ParserInfo::fatalExpression("Origin::op", hString("x = 1 +"), mu::ParserError("bad", 3, "+")); });
  EXPECT_EQ(r.method, "Origin::op");
  EXPECT_EQ(r.reason.rfind("Error while parsing the expression 'x = 1 +':\n\nMessage    - bad\n", 0), 0u) << r.reason;
  EXPECT_NE(r.reason.find("Token      - '+'\nPosition   - 3\n"), std::string::npos) << r.reason;
}

}  // namespace
