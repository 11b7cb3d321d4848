/*
 * Tests the text block form of SystemProperty and its typed value getters. It covers writing a
 * block and reading it back, how leniently the reader handles case, quotes and variables, each
 * reader fault and its reason, the bool, integer and double readings of values, index checks and
 * equality.
 */
#include "utility/SystemProperty.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "utility/UtlExcept.h"
#include "utility/testing/TestSupport.h"
#include "utility/testing/UtilityTables.h"

namespace {

class SystemPropertyTest : public UtilityTablesTest {};

TEST_F(SystemPropertyTest, WritesTheBlockLayout) {
  // Package and name are given in mixed case to show that the writer prints them upper-cased.
  SystemProperty p("utl", "Ping", std::deque<hString>{"hping %s", "b c"}, "The ping command");
  std::ostringstream out;
  out << p;
  EXPECT_EQ(out.str(),
            "<SystemProperty\n"
            "package= UTL\n"
            "name= PING\n"
            "description= \"The ping command\"\n"
            "value= \"hping %s\"\n"
            "value= \"b c\"\n"
            "SystemProperty>\n");

  // What is written reads back equal.
  std::istringstream in(out.str());
  SystemProperty back;
  in >> back;
  // Equality after the round trip covers package, name, description and every value.
  EXPECT_TRUE(back == p);
  EXPECT_FALSE(back != p);
}

TEST_F(SystemPropertyTest, ReadsWordsAndQuotedTexts) {
  ASSERT_EQ(::setenv("KELVO_SP_DIR", "/opt/x", 1), 0);
  ::unsetenv("KELVO_SP_UNSET");
  // One block exercises the reader: key words in any case and order, a tab after "=", a
  // description over two lines, single-quoted text, ${VAR} replaced when set but left alone when
  // unset or written without braces, and an empty quoted value. A second block follows on one line
  // with no line end.
  std::istringstream in(
      "  <SYSTEMPROPERTY NAME= lower   Package=\tpkg\n"
      "DESCRIPTION= \"  first line\n second line\t \"\n"
      "VALUE= one  value= 'two words'\n"
      "value= \"${KELVO_SP_DIR}/bin\" value= \"a$b ${KELVO_SP_UNSET}\" value= \"$KELVO_SP_DIR\"\n"
      "value= \"\"\n"
      "systemproperty>\n\n"
      "<SystemProperty package= P2 name= N2 description= d value= v SystemProperty>");
  SystemProperty p;
  in >> p;
  EXPECT_EQ(testText(p.getPackage()), "PKG");
  EXPECT_EQ(testText(p.getName()), "LOWER");
  // The expected description has its outer blanks trimmed, and the line break is read as a space
  // next to the space already there.
  EXPECT_EQ(testText(p.getDescription()), "first line  second line");
  EXPECT_EQ(propertyValues(p),
            (std::vector<std::string>{"one", "two words", "/opt/x/bin", "a$b ${KELVO_SP_UNSET}", "$KELVO_SP_DIR", ""}));

  // A block ending with the input (no line end) is still read.
  SystemProperty second;
  in >> second;
  EXPECT_EQ(testText(second.getName()), "N2");
  EXPECT_EQ(propertyValues(second), std::vector<std::string>{"v"});
  // Reaching the end right after SystemProperty> does not fail the stream.
  EXPECT_FALSE(in.fail());

  // Then nothing more: no report, empty property, failed stream.
  SystemProperty none("X", "Y", "v", "d");
  in >> none;
  // With the input used up, the property read into is emptied and the stream fails, with no
  // report.
  EXPECT_TRUE(in.fail());
  EXPECT_TRUE(testText(none.getName()).empty());
  EXPECT_EQ(none.getNValues(), 0);
}

TEST_F(SystemPropertyTest, ALastStrayWordIsNotABlock) {
  std::istringstream in("trailing");
  SystemProperty p;
  in >> p;
  // A word that is not a block start, followed by the end of input, leaves the property empty
  // instead of raising a fault.
  EXPECT_TRUE(testText(p.getName()).empty());
}

TEST_F(SystemPropertyTest, ReaderFaults) {
  struct Case {
    char const* input;
    char const* reason;
  };
  // Each input stops at its first fault. The package-only and name-only cases show the order of
  // the end checks: package, then name, then description, then values. An input that ends without
  // SystemProperty> is checked the same way.
  Case const cases[] = {
      {"junk <SystemProperty", "Expected '<SystemProperty' in input, but found=junk."},
      {"<SystemProperty package= A package= B", "Property with package A has got two package= keys"},
      {"<SystemProperty name= A name= B", "Property A has already got the name"},
      {"<SystemProperty description= \"one\" description= two",
       "Property with description 'one' has got two description= keys"},
      {"<SystemProperty package= p name= n description= \" \n\t \"", "SystemProperty P N does not have a description"},
      {"<SystemProperty package= p colour= red", "Unknown key=colour=."},
      {"<SystemProperty name= n description= d value= v SystemProperty>",
       "SystemProperty with name 'N' did not get a package"},
      {"<SystemProperty package= p description= d value= v SystemProperty>",
       "SystemProperty for package 'P' did not get a name"},
      {"<SystemProperty package= p name= n value= v SystemProperty>",
       "SystemProperty with name 'N' did not get a description"},
      {"<SystemProperty package= p name= n description= d SystemProperty>",
       "SystemProperty with name 'N' did not get any values"},
      {"<SystemProperty package= p name= n description= d", "SystemProperty with name 'N' did not get any values"},
  };
  for (Case const& c : cases) {
    std::istringstream in(c.input);
    UtlExcept e = catchUtlExcept([&] {
      SystemProperty p;
      in >> p;
    });
    EXPECT_EQ(testText(e.getReason()), c.reason) << c.input;
    // Every fault is reported under the one origin of the stream operator.
    EXPECT_EQ(testText(e.getMethod()), "SystemProperty::istream operator") << c.input;
  }
}

TEST_F(SystemPropertyTest, BoolValues) {
  struct Case {
    char const* value;
    bool expected;
  };
  // Named words give true in any case. A leading number counts when it is above 0, even with
  // trailing text, a leading blank or a plus sign. Everything else, including "off", "-1", "+" and
  // "", is false.
  Case const cases[] = {
      {"On", true},   {"off", false}, {"2", true},    {"0", false},  {"-1", false}, {"5x", true},
      {"y", true},    {"YES", true},  {"t", true},    {"True", true}, {"e", true},  {"Enabled", true},
      {"no", false},  {"n", false},   {"false", false}, {"", false}, {"+", false},  {" 3", true},
      {"+7", true},   {"disabled", false},
  };
  for (Case const& c : cases) {
    SystemProperty p("A", "B", c.value, "d");
    EXPECT_EQ(p.getBoolValue(0), c.expected) << '"' << c.value << '"';
  }
}

TEST_F(SystemPropertyTest, NumberValues) {
  SystemProperty p("A", "B", std::deque<hString>{"42", "-7", "x1", " 5", "99999999999", "2.5", "1e400", "abc"}, "d");
  EXPECT_EQ(p.getInt32Value(0), 42);
  EXPECT_EQ(p.getInt32Value(1), -7);
  // A value too large for int is held at the int maximum instead of failing.
  EXPECT_EQ(p.getInt32Value(4), 2147483647);
  // Text before the digits, a leading blank or a fraction makes getInt32Value fatal, and the
  // reason carries the value and the package.
  for (int i : {2, 3, 5}) {
    UtlExcept e = catchUtlExcept([&] { p.getInt32Value(i); });
    EXPECT_EQ(testText(e.getMethod()), "SystemProperty::getInt32Value");
    EXPECT_NE(testText(e.getReason()).find(testText(p.getValue(i))), std::string::npos) << testText(e.getReason());
    EXPECT_NE(testText(e.getReason()).find("A"), std::string::npos);
  }
  EXPECT_EQ(p.getFloat64Value(5), 2.5);
  EXPECT_EQ(p.getFloat64Value(0), 42.0);
  // Text that is no number reads as 0 as a double instead of failing.
  EXPECT_EQ(p.getFloat64Value(7), 0.0);
  // Read as a double: no float rounding.
  SystemProperty precise("A", "B", "0.1", "d");
  EXPECT_EQ(precise.getFloat64Value(0), 0.1);
}

TEST_F(SystemPropertyTest, IndexOutOfRange) {
  SystemProperty p("A", "B", std::deque<hString>{"1", "2"}, "d");
  hString out;
  struct Case {
    char const* origin;
    std::function<void(int)> call;
  };
  std::vector<Case> const cases = {
      {"SystemProperty::getValue(idx)", [&](int i) { p.getValue(i); }},
      {"SystemProperty::getValue(idx,str)", [&](int i) { p.getValue(i, out); }},
      {"SystemProperty::getInt32Value", [&](int i) { p.getInt32Value(i); }},
      {"SystemProperty::getFloat64Value", [&](int i) { p.getFloat64Value(i); }},
      {"SystemProperty::getBoolValue", [&](int i) { p.getBoolValue(i); }},
  };
  for (Case const& c : cases) {
    // Both -1 and the count itself fail, each under the origin of its getter.
    for (int i : {-1, 2}) {
      UtlExcept e = catchUtlExcept([&] { c.call(i); });
      EXPECT_EQ(testText(e.getMethod()), c.origin);
      EXPECT_EQ(testText(e.getReason()), "The value at index " + std::to_string(i) + " does not exists! ");
    }
  }
  // The last valid index reads normally.
  p.getValue(1, out);
  EXPECT_EQ(testText(out), "2");
}

TEST_F(SystemPropertyTest, EqualityAndComponents) {
  SystemProperty a("A", "B", std::deque<hString>{"1", "2"}, "d");
  // A default property has no values and differs from a filled one.
  SystemProperty b;
  EXPECT_EQ(b.getNValues(), 0);
  EXPECT_TRUE(b != a);
  // The lower-case package and name compare equal to "A" and "B". Changing the number of values,
  // one value or the description breaks equality.
  b.setComponents("a", "b", std::deque<hString>{"1", "2"}, "d");
  EXPECT_TRUE(b == a);
  b.setComponents("a", "b", std::deque<hString>{"1"}, "d");
  EXPECT_TRUE(b != a);
  b.setComponents("a", "b", std::deque<hString>{"1", "3"}, "d");
  EXPECT_TRUE(b != a);
  b.setComponents("a", "b", std::deque<hString>{"1", "2"}, "D");
  EXPECT_TRUE(b != a);
  // The single-value form replaces the whole list with one value.
  b.setComponents("a", "c", "1", "d");
  EXPECT_EQ(testText(b.getName()), "C");
  EXPECT_EQ(b.getNValues(), 1);
  // Copy construction and assignment both give equal properties.
  SystemProperty c(a);
  EXPECT_TRUE(c == a);
  c = b;
  EXPECT_TRUE(c == b);
}

}  // namespace
