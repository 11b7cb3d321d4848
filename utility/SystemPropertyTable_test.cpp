/*
 * Tests how SystemPropertyTable loads and looks up properties in a scratch release. The base,
 * site-domain and host tables are layered, and a later table replaces whole properties. Faulty
 * blocks are skipped. The domain comes from the database configuration or else from the host's
 * domain. Table names are worked out again after clear(), and a failed base load leaves an empty
 * singleton.
 */
#include "utility/SystemPropertyTable.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "utility/hDatabases.h"
#include "utility/hUtl.h"
#include "utility/testing/TestSupport.h"
#include "utility/testing/UtilityTables.h"

namespace {

// Builds one well-formed block with a fixed description and each value quoted on its own line, for
// layering tables in the tests.
std::string block(char const* package, char const* name, std::vector<char const*> const& vals) {
  std::string text = std::string("<SystemProperty\npackage= ") + package + "\nname= " + name +
                     "\ndescription= \"A test property\"\n";
  for (char const* v : vals) text += std::string("value= \"") + v + "\"\n";
  return text + "SystemProperty>\n";
}

// A base table that mixes good and faulty blocks. BAD ONE has the unknown key colour=, BAD TWO
// lacks a description, and the Db block's quoted description spans two lines. The blocks after
// each fault must still load.
char const* const kBaseTable =
    "<SystemProperty\n"
    "package= UTL\n"
    "name= PING\n"
    "description= \"The ping command\"\n"
    "value= \"hping %s\"\n"
    "SystemProperty>\n"
    "\n"
    "<SystemProperty\n"
    "package= BAD\n"
    "name= ONE\n"
    "colour= \"red value\"\n"
    "value= \"x\"\n"
    "SystemProperty>\n"
    "<SystemProperty package= BAD name= TWO value= \"no description\" SystemProperty>\n"
    "<SystemProperty\n"
    "package= Db\n"
    "name= NoOracleOnDomains\n"
    "description= \"Domains without\n"
    "the database\"\n"
    "value= \"other\"\n"
    "SystemProperty>\n";

// A release with the base table, a database configuration naming the site
// "site" for the domain example.org, and the current directory "work".
void makeRelease(TestDirectory const& dir) {
  useTestRelease(dir, "DatabaseConfig.ini");
  dir.write("DatabaseConfig.ini", "[Site]\nProductionDatabase=proddb\n[aliases]\nexample.org=Site\n");
  // The base table also holds TEST SHARED with two values, plus DOMAINONLY and BASEONLY, which the
  // later tables override or leave alone.
  dir.write("rel/SystemFiles/SystemPropertyTable2.txt",
            kBaseTable + block("TEST", "SHARED", {"b1", "b2"}) + block("TEST", "DOMAINONLY", {"b"}) +
                block("TEST", "BASEONLY", {"b"}));
  dir.enter("work");
}

class SystemPropertyTableTest : public UtilityTablesTest {};

TEST_F(SystemPropertyTableTest, LoadsBaseThenDomainThenHostTable) {
  TestDirectory dir;
  makeRelease(dir);
  std::string host = testText(hUtl::gethostname());
  // The domain table lies in the current directory and the host table in the release's
  // system-files directory, so both search places are used. The lower-case keys of the domain
  // table still match.
  dir.write("work/siteSystemPropertyTable2.txt", block("TEST", "SHARED", {"d1"}) + block("test", "domainonly", {"d"}));
  dir.write("rel/SystemFiles/" + host + "SystemPropertyTable2.txt", block("Test", "Shared", {"h1"}));

  SystemPropertyTable& table = SystemPropertyTable::instance();
  // instance() hands back the same object on each call instead of loading again.
  EXPECT_EQ(&table, &SystemPropertyTable::instance());
  EXPECT_EQ(testText(SystemPropertyTable::getTableName()), "SystemPropertyTable2.txt");
  EXPECT_EQ(testText(SystemPropertyTable::getDomainTableName()), "siteSystemPropertyTable2.txt");
  EXPECT_EQ(testText(SystemPropertyTable::getLocalTableName()), host + "SystemPropertyTable2.txt");

  // A later table replaces the whole property.
  EXPECT_EQ(propertyValues(table.getSystemProperty("test", "shared")), std::vector<std::string>{"h1"});
  // DOMAINONLY comes from the domain table because no host block overrides it, and BASEONLY keeps
  // its base value.
  EXPECT_EQ(propertyValues(table.getSystemProperty("TEST", "DOMAINONLY")), std::vector<std::string>{"d"});
  EXPECT_EQ(propertyValues(table.getSystemProperty("TEST", "BASEONLY")), std::vector<std::string>{"b"});

  // Faulty blocks are skipped quietly, the blocks after them load.
  EXPECT_FALSE(table.hasSystemProperty("BAD", "ONE"));
  // BAD ONE and BAD TWO are dropped, while the good blocks around them load.
  EXPECT_FALSE(table.hasSystemProperty("BAD", "TWO"));
  EXPECT_EQ(propertyValues(table.getSystemProperty("utl", "ping")), std::vector<std::string>{"hping %s"});
  SystemProperty db;
  table.getSystemProperty("DB", "NOORACLEONDOMAINS", db);
  // The line break inside the quoted description comes back as a single space.
  EXPECT_EQ(testText(db.getDescription()), "Domains without the database");
  EXPECT_EQ(propertyValues(db), std::vector<std::string>{"other"});
}

TEST_F(SystemPropertyTableTest, DomainFallsBackToTheHostDomainWithoutADatabaseConfiguration) {
  TestDirectory dir;
  ASSERT_EQ(::setenv("HESK_DOMAIN", "example.org", 1), 0);
  // The configuration points at a file that does not exist, so siteDomain() falls back to the
  // host's domain, which is expected to be the example.org set in HESK_DOMAIN.
  ASSERT_EQ(::setenv("HDATABASES_DATABASECONFIG", dir.file("missing.ini").c_str(), 1), 0);
  // No release directory: the tables are found in the current directory only.
  ::unsetenv("HREL");
  ::unsetenv("KLITE");
  ::unsetenv("alt_root");
  dir.write("work/SystemPropertyTable2.txt", block("A", "B", {"base"}) + block("A", "C", {"base"}));
  dir.write("work/example.orgSystemPropertyTable2.txt", block("A", "B", {"domain"}));
  dir.enter("work");

  SystemPropertyTable& table = SystemPropertyTable::instance();
  EXPECT_EQ(testText(SystemPropertyTable::getDomainTableName()), "example.orgSystemPropertyTable2.txt");
  // The domain table replaces A B, while A C, present only in the base table, keeps its base
  // value.
  EXPECT_EQ(propertyValues(table.getSystemProperty("A", "B")), std::vector<std::string>{"domain"});
  EXPECT_EQ(propertyValues(table.getSystemProperty("A", "C")), std::vector<std::string>{"base"});
}

// A table read again after clear() is the one of the site then configured,
// not the one of the site of the first load.
TEST_F(SystemPropertyTableTest, ClearedTableIsReadForTheSiteThenInForce) {
  TestDirectory dir;
  makeRelease(dir);
  dir.write("work/siteSystemPropertyTable2.txt", block("A", "B", {"site"}));
  dir.write("work/otherSystemPropertyTable2.txt", block("A", "B", {"other"}));
  // The first load uses the site named by DatabaseConfig.ini, whose domain table gives "site".
  EXPECT_EQ(propertyValues(SystemPropertyTable::instance().getSystemProperty("A", "B")),
            std::vector<std::string>{"site"});

  std::string other = dir.write("Other.ini", "[Other]\nProductionDatabase=otherdb\n[aliases]\nexample.org=Other\n");
  // Points the configuration at the site Other and clears both caches, so the domain and the table
  // are worked out again.
  ASSERT_EQ(::setenv("HDATABASES_DATABASECONFIG", other.c_str(), 1), 0);
  hDatabases::clear();
  SystemPropertyTable::clear();
  // While no table is loaded, the name is computed on the call and is already the new site's.
  EXPECT_EQ(testText(SystemPropertyTable::getDomainTableName()), "otherSystemPropertyTable2.txt");
  EXPECT_EQ(propertyValues(SystemPropertyTable::instance().getSystemProperty("A", "B")),
            std::vector<std::string>{"other"});
  EXPECT_EQ(testText(SystemPropertyTable::getDomainTableName()), "otherSystemPropertyTable2.txt");
}

TEST_F(SystemPropertyTableTest, MissingBaseTableLeavesAnEmptyTable) {
  TestDirectory dir;
  makeRelease(dir);
  std::remove(dir.file("rel/SystemFiles/SystemPropertyTable2.txt").c_str());
  // The table is installed before the files are read. So the failed open of the base table is
  // reported from the loader, and an empty table stays behind.
  UtlExcept e = catchUtlExcept([] { SystemPropertyTable::instance(); });
  EXPECT_EQ(testText(e.getMethod()), "SystemFileLoader::myOpen()");
  EXPECT_EQ(testText(e.getReason()),
            "File SystemPropertyTable2.txt was not found in ./ or " + dir.file("rel") + "/SystemFiles/.");

  // The empty table stays for the rest of the process.
  dir.write("rel/SystemFiles/SystemPropertyTable2.txt", block("A", "B", {"late"}));
  // A later instance() returns that empty table without reading the file that now exists.
  EXPECT_FALSE(SystemPropertyTable::instance().hasSystemProperty("A", "B"));
}

TEST_F(SystemPropertyTableTest, AddReplaceMissingAndClear) {
  TestDirectory dir;
  makeRelease(dir);
  SystemPropertyTable& table = SystemPropertyTable::instance();
  table.addSystemProperty(SystemProperty("new", "one", "1", "d"));
  // The same key in another case replaces the whole property, values and all.
  table.addSystemProperty(SystemProperty("NEW", "ONE", std::deque<hString>{"2", "3"}, "d"));
  EXPECT_EQ(propertyValues(table.getSystemProperty("New", "One")), (std::vector<std::string>{"2", "3"}));

  UtlExcept e = catchUtlExcept([&] { table.getSystemProperty("no", "such"); });
  EXPECT_EQ(testText(e.getMethod()), "SystemPropertyTable::getSystemProperty");
  EXPECT_EQ(testText(e.getReason()), "SystemProperty 'NO_SUCH' does not exist");

  // clear() makes the next instance() read the files again.
  dir.write("rel/SystemFiles/SystemPropertyTable2.txt", block("TEST", "BASEONLY", {"changed"}));
  // clear() discards NEW ONE, which was added only in memory, and the next instance() reads the
  // rewritten base table.
  SystemPropertyTable::clear();
  SystemPropertyTable& again = SystemPropertyTable::instance();
  EXPECT_FALSE(again.hasSystemProperty("NEW", "ONE"));
  EXPECT_EQ(propertyValues(again.getSystemProperty("TEST", "BASEONLY")), std::vector<std::string>{"changed"});
}

}  // namespace
