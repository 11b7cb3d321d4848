/*
 * Checks that environment look-ups upper-case the key, treat an empty variable as set, split '&'
 * lists into the documented values, and raise a UtlExcept naming the method and the key when the
 * variable is unset.
 */
#include "utility/SystemPropertyEnvironment.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "utility/testing/TestDirectory.h"
#include "utility/testing/UtilityTables.h"

namespace {

// Copies by length rather than up to the first NUL.
std::string str(hString const& s) { return std::string(s.c_str(), static_cast<std::size_t>(s.length())); }

class SystemPropertyEnvironmentTest : public UtilityTablesTest {};

TEST_F(SystemPropertyEnvironmentTest, VariableNameAndPresence) {
  EXPECT_EQ(str(SystemPropertyEnvironment::variableName("utl", "Traceback")), "SP_UTL_TRACEBACK");
  ::unsetenv("SP_KELVO_FLAG");
  EXPECT_FALSE(SystemPropertyEnvironment::hasSystemProperty("KELVO", "FLAG"));
  // An empty variable still counts as set, and reading it gives exactly one empty value with no
  // description.
  ASSERT_EQ(::setenv("SP_KELVO_FLAG", "", 1), 0);
  EXPECT_TRUE(SystemPropertyEnvironment::hasSystemProperty("kelvo", "flag"));
  EXPECT_TRUE(SystemPropertyEnvironment::hasSystemProperty("Kelvo", "Flag"));
  SystemProperty p = SystemPropertyEnvironment::getSystemProperty("kelvo", "flag");
  EXPECT_EQ(str(p.getPackage()), "KELVO");
  EXPECT_EQ(str(p.getName()), "FLAG");
  EXPECT_EQ(str(p.getDescription()), "");
  ASSERT_EQ(p.getNValues(), 1);
  EXPECT_EQ(str(p.getValue(0)), "");
}

TEST_F(SystemPropertyEnvironmentTest, ValuesAreSplitAtAmpersands) {
  struct Case {
    char const* value;
    std::vector<std::string> values;
  };
  // Each case pairs a variable's text with the values expected. "&" gives none because both pieces
  // are empty. Tabs are trimmed only at the end of a piece, so "\ty" keeps its leading tab.
  Case const cases[] = {
      {"a& b &&c ", {"a", " b", "c"}},
      {"  plain value  ", {"  plain value  "}},
      {"&", {}},
      {"x\t&\ty\t", {"x", "\ty"}},
      {"&&last", {"last"}},
  };
  for (Case const& c : cases) {
    ASSERT_EQ(::setenv("SP_PKG_LIST", c.value, 1), 0);
    SystemProperty p;
    SystemPropertyEnvironment::getSystemProperty("PKG", "LIST", p);
    std::vector<std::string> got;
    for (int i = 0; i < p.getNValues(); ++i) got.push_back(str(p.getValue(i)));
    EXPECT_EQ(got, c.values) << '"' << c.value << '"';
  }
}

TEST_F(SystemPropertyEnvironmentTest, UnsetVariableIsFatal) {
  ::unsetenv("SP_PKG_MISSING");
  // The fatal report surfaces here as a UtlExcept whose reason carries the upper-cased package and
  // name.
  UtlExcept e = catchUtlExcept([] { SystemPropertyEnvironment::getSystemProperty("pkg", "missing"); });
  EXPECT_EQ(str(e.getMethod()), "SystemPropertyEnvironment::getSystemProperty");
  EXPECT_EQ(str(e.getReason()), "The SystemProperty PKG:MISSING was not found in the environment.");
}

}  // namespace
