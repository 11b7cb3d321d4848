/*
 * Tests the precedence of SystemPropertyManager. An environment variable replaces the whole table
 * property, description included, without changing the table, and the table is needed only when no
 * variable is set.
 */
#include "utility/SystemPropertyManager.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "utility/SystemPropertyTable.h"
#include "utility/testing/TestSupport.h"
#include "utility/testing/UtilityTables.h"

namespace {

// A release whose base table holds one block, UTL PING with the values "hping %s" and "two". The
// block is written on one line because the reader goes by words.
void makeRelease(TestDirectory const& dir) {
  useTestRelease(dir, "missing.ini");
  dir.write("rel/SystemFiles/SystemPropertyTable2.txt",
            "<SystemProperty package= UTL name= PING description= \"ping\" value= \"hping %s\" value= two "
            "SystemProperty>\n");
  dir.enter("work");
}

class SystemPropertyManagerTest : public UtilityTablesTest {};

TEST_F(SystemPropertyManagerTest, EnvironmentWinsOverTheTable) {
  TestDirectory dir;
  makeRelease(dir);
  ::unsetenv("SP_UTL_PING");
  EXPECT_TRUE(SystemPropertyManager::hasSystemProperty("utl", "ping"));
  SystemProperty fromTable = SystemPropertyManager::getSystemProperty("UTL", "PING");
  EXPECT_EQ(propertyValues(fromTable), (std::vector<std::string>{"hping %s", "two"}));
  EXPECT_EQ(testText(fromTable.getDescription()), "ping");

  // Variables are read at every look-up.
  ASSERT_EQ(::setenv("SP_UTL_PING", "myping %s&-c 1", 1), 0);
  // The '&' in the variable splits it into two values, and the property carries no description.
  SystemProperty fromEnvironment;
  SystemPropertyManager::getSystemProperty("Utl", "Ping", fromEnvironment);
  EXPECT_EQ(propertyValues(fromEnvironment), (std::vector<std::string>{"myping %s", "-c 1"}));
  EXPECT_EQ(testText(fromEnvironment.getDescription()), "");
  // The table itself is unchanged.
  EXPECT_EQ(propertyValues(SystemPropertyTable::instance().getSystemProperty("UTL", "PING")),
            (std::vector<std::string>{"hping %s", "two"}));

  // A key that is only in the environment is found, and its empty text gives one empty value.
  ASSERT_EQ(::setenv("SP_ONLY_ENV", "", 1), 0);
  EXPECT_TRUE(SystemPropertyManager::hasSystemProperty("only", "env"));
  EXPECT_EQ(propertyValues(SystemPropertyManager::getSystemProperty("only", "env")), std::vector<std::string>{""});
}

TEST_F(SystemPropertyManagerTest, MissingPropertyIsFatal) {
  TestDirectory dir;
  makeRelease(dir);
  EXPECT_FALSE(SystemPropertyManager::hasSystemProperty("NO", "SUCH"));
  // When the key is in neither place, the report comes from the table's look-up and names the
  // joined key.
  UtlExcept e = catchUtlExcept([] { SystemPropertyManager::getSystemProperty("no", "such"); });
  EXPECT_EQ(testText(e.getMethod()), "SystemPropertyTable::getSystemProperty");
  EXPECT_EQ(testText(e.getReason()), "SystemProperty 'NO_SUCH' does not exist");
}

TEST_F(SystemPropertyManagerTest, EnvironmentAloneNeedsNoTable) {
  // No table anywhere: a property set in the environment is still found.
  TestDirectory dir;
  ::unsetenv("HREL");
  dir.enter("work");
  // Without HREL or any table file the look-up still succeeds: the environment is checked first,
  // so the table is never built.
  ASSERT_EQ(::setenv("SP_A_B", "v", 1), 0);
  EXPECT_TRUE(SystemPropertyManager::hasSystemProperty("a", "b"));
  EXPECT_EQ(propertyValues(SystemPropertyManager::getSystemProperty("a", "b")), std::vector<std::string>{"v"});
}

}  // namespace
