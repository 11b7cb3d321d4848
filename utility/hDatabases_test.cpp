/*
 * Exercises hDatabases and hDatabase with gtest against a shared ini text, files written into a
 * TestDirectory, and environment variables that choose the config file, the release and the
 * domain. Cases cover entry building and aliases, key lookup, database-name checks, the file-name
 * rule of loadFromMemory, the per-process file cache and clear(), the choice of the default file,
 * and the remembered oracle answer. Fatal and throwing paths are checked by catching UtlExcept
 * with catchUtlExcept and comparing its method and reason.
 */
#include "utility/hDatabases.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "utility/testing/TestDirectory.h"
#include "utility/testing/UtilityTables.h"

namespace {

// Built with the explicit length so comparisons see the whole hString.
std::string str(hString const& s) { return std::string(s.c_str(), static_cast<std::size_t>(s.length())); }

// Alpha has two production items, four development items and two keys differing only by case;
// Plain has none of the named keys; the aliases map mixed-case names onto both sections.
char const* const kConfig =
    "; site configuration\n"
    "[Alpha]\n"
    "description=The alpha site\n"
    "ProductionDatabase=db1,x\n"
    "DevelopmentDatabase=dev1,dev2,dev3,dev4\n"
    "taoNameServiceAddress=tao:1\n"
    "micoNameServiceAddress=mico:2\n"
    "Server=MixedCase\n"
    "server=second\n"
    "[Plain]\n"
    "other=value\n"
    "[aliases]\n"
    "Beta=ALPHA\n"
    "delta=plain\n";

class hDatabasesTest : public UtilityTablesTest {};

TEST_F(hDatabasesTest, EntriesAliasesAndLookUp) {
  TestDirectory dir;
  std::string file = dir.write("DatabaseConfig.ini", kConfig);
  hDatabases table;
  table.loadFromFile(file.c_str());
  EXPECT_EQ(str(table.getFileName()), file);
  // Two, because the alias section is not an entry.
  ASSERT_EQ(table.getEntries().size(), 2u);

  hDatabase const& alpha = table.get("beta");
  // The alias and the entry's own name in another case reach the very same object.
  EXPECT_EQ(&alpha, &table.get("ALPHA"));
  // Section names come out lower-case.
  EXPECT_EQ(str(alpha.getName()), "alpha");
  EXPECT_EQ(str(alpha.getDescription()), "The alpha site");
  EXPECT_EQ(str(alpha.getProductionDatabase()), "db1");
  EXPECT_EQ(str(alpha.getProductionDatabase2()), "x");
  // Empty because only two production items are given.
  EXPECT_EQ(str(alpha.getProductionDatabase3()), "");
  EXPECT_EQ(str(alpha.getDevelopmentDatabase()), "dev1");
  EXPECT_EQ(str(alpha.getDevelopmentDatabase2()), "dev2");
  // The fourth development item is dropped.
  EXPECT_EQ(str(alpha.getDevelopmentDatabase3()), "dev3");
  EXPECT_EQ(str(alpha.getTaoNameServiceAddress()), "tao:1");
  EXPECT_EQ(str(alpha.getMicoNameServiceAddress()), "mico:2");

  hDatabase const& plain = table.get("Delta");
  EXPECT_EQ(str(plain.getName()), "plain");
  EXPECT_EQ(str(plain.getProductionDatabase()), "");
  EXPECT_EQ(str(plain.getDevelopmentDatabase()), "");
  EXPECT_EQ(str(plain.getDescription()), "");

  EXPECT_EQ(str(table.getTrueDomain("BETA")), "alpha");
  // An unknown domain comes back as given, lower-cased.
  EXPECT_EQ(str(table.getTrueDomain("Gamma")), "gamma");
  EXPECT_TRUE(table.exists("beta"));
  EXPECT_FALSE(table.exists("gamma"));
  EXPECT_FALSE(table.exists("aliases"));

  UtlExcept e = catchUtlExcept([&] { table.get("Gamma"); });
  EXPECT_EQ(str(e.getMethod()), "hDatabases::get");
  // The reason shows the domain lower-cased and the full path of the file read.
  EXPECT_EQ(str(e.getReason()), "Domain 'gamma' not found in the database configuration file '" + file + "'!");
}

TEST_F(hDatabasesTest, KeyValues) {
  hDatabases table;
  table.loadFromMemory(kConfig);
  hDatabase const& alpha = table.get("alpha");
  // Keys upper case; the first of two equal keys wins; the named keys are kept too.
  EXPECT_TRUE(alpha.hasKey("server"));
  EXPECT_EQ(str(alpha.getKeyValue("Server")), "MixedCase");
  hString value;
  alpha.getKeyValue("PRODUCTIONDATABASE", value);
  EXPECT_EQ(str(value), "db1,x");
  // Five named keys plus SERVER, counted once.
  EXPECT_EQ(alpha.getKeyValues().size(), 6u);
  // OTHER belongs to the Plain section, not to Alpha.
  EXPECT_FALSE(alpha.hasKey("other"));

  UtlExcept e = catchUtlExcept([&] { alpha.getKeyValue("other"); });
  EXPECT_EQ(str(e.getMethod()), "hDatabase::getKeyValue");
  EXPECT_EQ(str(e.getReason()), "The key 'OTHER' does not exist in the database config for the domain alpha!");
}

TEST_F(hDatabasesTest, ValidDatabaseNames) {
  hDatabases table;
  table.loadFromMemory(kConfig);
  EXPECT_TRUE(table.isValidProductionDatabase("DB1"));
  // Only the first production item counts; "x" is the second.
  EXPECT_FALSE(table.isValidProductionDatabase("x"));
  EXPECT_FALSE(table.isValidProductionDatabase("dev1"));
  EXPECT_TRUE(table.isValidDevelopmentDatabase(hString("Dev1")));
  EXPECT_FALSE(table.isValidDevelopmentDatabase("db1"));
  EXPECT_TRUE(table.isValidDatabase("DB1"));
  EXPECT_TRUE(table.isValidDatabase(hString("DEV1")));
  // Other keys' values match only with their case.
  EXPECT_TRUE(table.isValidDatabase("MixedCase"));
  EXPECT_FALSE(table.isValidDatabase("mixedcase"));
  // Matched through the Plain section's other=value key.
  EXPECT_TRUE(table.isValidDatabase("value"));
  EXPECT_FALSE(table.isValidDatabase("nothing"));
}

TEST_F(hDatabasesTest, LoadFromMemoryKeepsTheFileName) {
  TestDirectory dir;
  std::string file = dir.write("one.ini", "[One]\nProductionDatabase=p1\n");
  hDatabases table;
  table.loadFromFile(file.c_str());
  table.loadFromMemory("[Two]\nProductionDatabase=p2\n");
  EXPECT_EQ(str(table.getFileName()), file);
  // The entries of the file are replaced by those of the text.
  EXPECT_FALSE(table.exists("one"));
  EXPECT_TRUE(table.exists("two"));
}

TEST_F(hDatabasesTest, TheLastFileReadIsCached) {
  TestDirectory dir;
  std::string one = dir.write("one.ini", "[One]\nProductionDatabase=p1\n");
  std::string two = dir.write("two.ini", "[Two]\nProductionDatabase=p2\n");
  hDatabases first;
  // Reads the file and stores the process-wide cached copy.
  first.loadFromFile(one.c_str());
  // Changed on disk: the same name gives the cached copy.
  dir.write("one.ini", "[Changed]\n");
  hDatabases second;
  second.loadFromFile(hString(one.c_str()));
  // Still the old contents, taken from the cached copy.
  EXPECT_TRUE(second.exists("one"));
  EXPECT_FALSE(second.exists("changed"));
  EXPECT_EQ(str(second.getFileName()), one);

  // Another name replaces the cached copy; coming back reads the file again.
  second.loadFromFile(two.c_str());
  EXPECT_TRUE(second.exists("two"));
  EXPECT_FALSE(second.exists("one"));
  second.loadFromFile(one.c_str());
  // The name changed in between, so the file is read again.
  EXPECT_TRUE(second.exists("changed"));

  // clear() drops the cached copy too.
  dir.write("one.ini", "[Third]\n");
  // Also deletes the default table, not only the cached copy.
  hDatabases::clear();
  second.loadFromFile(one.c_str());
  EXPECT_TRUE(second.exists("third"));
}

TEST_F(hDatabasesTest, DefaultTableFromTheEnvironmentVariable) {
  TestDirectory dir;
  std::string file = dir.write("conf/site.ini", kConfig);
  ASSERT_EQ(::setenv("HDATABASES_DATABASECONFIG", file.c_str(), 1), 0);
  ASSERT_EQ(::setenv("HESK_DOMAIN", "beta", 1), 0);
  hDatabases& table = hDatabases::getDefault();
  // Repeated calls give the same object.
  EXPECT_EQ(&table, &hDatabases::getDefault());
  EXPECT_EQ(str(table.getFileName()), file);
  // HESK_DOMAIN is beta, and the alias takes it to alpha.
  EXPECT_EQ(str(hDatabases::getDefaultDatabaseEntry().getName()), "alpha");
  EXPECT_EQ(str(table.get().getName()), "alpha");
  EXPECT_TRUE(hDatabases::haveDefaultProductionDB());
  EXPECT_TRUE(hDatabases::haveDefaultDevelopmentDB());

  ASSERT_EQ(::setenv("HESK_DOMAIN", "delta", 1), 0);
  // The default entry is looked up again per call, so changing the domain switches entries.
  EXPECT_EQ(str(hDatabases::getDefaultDatabaseEntry().getName()), "plain");
  EXPECT_FALSE(hDatabases::haveDefaultProductionDB());
  EXPECT_FALSE(hDatabases::haveDefaultDevelopmentDB());
}

TEST_F(hDatabasesTest, DefaultTableFromTheRelease) {
  TestDirectory dir;
  ::unsetenv("HDATABASES_DATABASECONFIG");
  ASSERT_EQ(::setenv("HREL", dir.file("rel").c_str(), 1), 0);
  ASSERT_EQ(::setenv("HESK_DOMAIN", "alpha", 1), 0);
  std::string file = dir.write("rel/SystemFiles/DatabaseConfig.ini", kConfig);
  hDatabases table;
  table.load();
  EXPECT_EQ(str(table.getFileName()), file);
  EXPECT_EQ(str(table.get().getName()), "alpha");
}

TEST_F(hDatabasesTest, MissingFileNamedByTheEnvironmentIsFatal) {
  TestDirectory dir;
  ASSERT_EQ(::setenv("HREL", dir.file("rel").c_str(), 1), 0);
  dir.write("rel/SystemFiles/DatabaseConfig.ini", kConfig);
  std::string missing = dir.file("missing.ini");
  // The named file is missing while a release file exists, so no fallback happens.
  ASSERT_EQ(::setenv("HDATABASES_DATABASECONFIG", missing.c_str(), 1), 0);
  ASSERT_EQ(::setenv("HESK_DOMAIN", "alpha", 1), 0);

  UtlExcept e = catchUtlExcept([] { hDatabases::getDefault(); });
  EXPECT_EQ(str(e.getMethod()), "hDatabases::load");
  EXPECT_EQ(str(e.getReason()), "The database config file '" + missing + "' cannot be found!");

  // The empty table stays the default; the file is not looked for again.
  dir.write("missing.ini", kConfig);
  // Still empty although the file now exists.
  EXPECT_TRUE(hDatabases::getDefault().getEntries().empty());
  UtlExcept lookUp = catchUtlExcept([] { hDatabases::getDefaultDatabaseEntry(); });
  // The file name is empty because the failed load never set it.
  EXPECT_EQ(str(lookUp.getReason()), "Domain 'alpha' not found in the database configuration file ''!");

  // clear() lets the next call read the file.
  hDatabases::clear();
  EXPECT_EQ(str(hDatabases::getDefaultDatabaseEntry().getName()), "alpha");
}

// The oracle answer is kept per process: each of these cases runs in a
// process of its own (utility/CMakeLists.txt).
void useConfig(TestDirectory const& dir) {
  // Points the config file, domain and release at this test's directory, with an empty property
  // table file in the release's system files.
  ASSERT_EQ(::setenv("HDATABASES_DATABASECONFIG", dir.write("site.ini", kConfig).c_str(), 1), 0);
  ASSERT_EQ(::setenv("HESK_DOMAIN", "beta", 1), 0);
  ASSERT_EQ(::setenv("HREL", dir.file("rel").c_str(), 1), 0);
  dir.write("rel/SystemFiles/SystemPropertyTable2.txt", "");
  dir.enter();
}

TEST_F(hDatabasesTest, OracleUnavailableWithoutTheProperty) {
  TestDirectory dir;
  useConfig(dir);
  ::unsetenv("SP_DATABASE_NOORACLEONDOMAINS");
  // No property means false.
  EXPECT_FALSE(hDatabases::isOracleAvailable());
  ASSERT_EQ(::setenv("SP_DATABASE_NOORACLEONDOMAINS", "other", 1), 0);
  // The first answer is kept, so a new value changes nothing.
  EXPECT_FALSE(hDatabases::isOracleAvailable());
}

TEST_F(hDatabasesTest, OracleUnavailableOnAListedDomain) {
  TestDirectory dir;
  useConfig(dir);
  // The listed ALPHA is compared without case against the entry name alpha reached through the
  // alias beta.
  ASSERT_EQ(::setenv("SP_DATABASE_NOORACLEONDOMAINS", "other&ALPHA", 1), 0);
  EXPECT_FALSE(hDatabases::isOracleAvailable());
}

TEST_F(hDatabasesTest, OracleAvailableOnOtherDomains) {
  TestDirectory dir;
  useConfig(dir);
  ASSERT_EQ(::setenv("SP_DATABASE_NOORACLEONDOMAINS", "other&more", 1), 0);
  EXPECT_TRUE(hDatabases::isOracleAvailable());
  ASSERT_EQ(::setenv("SP_DATABASE_NOORACLEONDOMAINS", "alpha", 1), 0);
  // Still true: the answer was kept from the first call.
  EXPECT_TRUE(hDatabases::isOracleAvailable());
}

}  // namespace
