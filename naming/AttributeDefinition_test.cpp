/*
 * Tests the static helpers of AttributeDefinition against a definition table written into a system
 * file for each case. getDefinition hands out a shaped copy or refuses with a fixed reason, the
 * name translations of a project type come back sorted, and the equivalence list lines up the
 * Kelvo and Rulm translation tables by Hesk name. The fixture gives every case fresh naming tables
 * before any file is written, so tables read in one case are not seen by another.
 */
#include "naming/AttributeDefinition.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "naming/AttributeDefinitionTable.h"
#include "naming/testing/NamingTables.h"
#include "naming/testing/TestSystemFiles.h"
#include "utility/MessageHandling.h"
#include "utility/testing/TestSupport.h"

namespace {

// Builds the std::string from the pointer and the stated length, so a comparison covers exactly
// length() characters and gtest prints readable values.
std::string str(hString const& s) { return std::string(s.c_str(), static_cast<std::size_t>(s.length())); }

// Each line gives a name, a data type and a length, which is a count, "vector" or "variable"; the
// cases below rely on CDP being scalar, TRACE a vector and SEQ of variable length.
char const* const definitions =
    "CDP HINT32 1\nOFFSET HFLOAT32 1\nTRACE HFLOAT32 vector\nSEQ HINT32 variable\nAMP HFLOAT32 1\n";

typedef std::vector<std::pair<std::string, std::string>> Pairs;
// (Hesk name, Kelvo name, Rulm name)
typedef std::vector<std::vector<std::string>> Rows;

// Flattens each entry into (Hesk, Kelvo, Rulm) so a whole list compares with one EXPECT_EQ; a
// table with no name for the Hesk name shows as an empty string.
Rows rowsOf(AttributeDefinition::EquivalenceList const& list) {
  Rows rows;
  for (auto const& e : list) rows.push_back({str(e.first), str(e.second.first), str(e.second.second)});
  return rows;
}

class AttributeDefinitionTest : public QuietTest {
  // First made and last gone: the naming tables are fresh for the case.
  NamingTablesScope myNamingTables;

 protected:
  // The body runs after both members are built, so the table file is written under the fresh
  // naming tables.
  AttributeDefinitionTest() { files.system("AttributeDefTable4.txt", definitions); }
  TestSystemFiles files;
};

TEST_F(AttributeDefinitionTest, GetDefinitionGivesACopyWithTheGivenShape) {
  struct Case {
    char const* name;
    int length;
    double sampleRate;
    double firstTime;
    int expectedLength;
    DataType type;
  } const cases[] = {
      {"TRACE", 0, 4.0, 100.0, 0, hFLOAT32},
      {"trace", 500, 2.0, 0.0, 500, hFLOAT32},
      {"TRACE", Attribute::VARIABLE_LENGTH, 0.0, 0.0, Attribute::VARIABLE_LENGTH, hFLOAT32},
      {"CDP", 0, 0.0, 0.0, 1, hINT32},
      {"CDP", 1, 0.0, 0.0, 1, hINT32},
      {"SEQ", 0, 0.0, 0.0, Attribute::VARIABLE_LENGTH, hINT32},
  };
  // Traced for "CDP" with 0: CDP is declared with length 1 and a requested 0 keeps it, giving 1.
  // TRACE with 0 stays 0, and SEQ with 0 gives VARIABLE_LENGTH. The lower-case "trace" finds the
  // same definition and comes back with the upper-case name.
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name + std::string(" ") + std::to_string(c.length));
    Attribute a = AttributeDefinition::getDefinition(c.name, c.length, c.sampleRate, c.firstTime);
    EXPECT_EQ(str(a.getName()), str(hUCString(c.name)));
    EXPECT_EQ(str(a.getClass()), str(hUCString(c.name)));
    EXPECT_EQ(a.getDataType(), c.type);
    EXPECT_EQ(a.getLength(), c.expectedLength);
    EXPECT_EQ(a.getSampleRate(), c.sampleRate);
    EXPECT_EQ(a.getFirstTime(), c.firstTime);
    EXPECT_EQ(a.getNInstances(), 0u);
  }
  // The table keeps its own definitions.
  Attribute const& trace = AttributeDefinitionTable::instance().getDefinition("TRACE");
  // The copies above were given length 500 and sample rate 4.0, yet the table entry still holds
  // its own values, so those settings went to copies only.
  EXPECT_EQ(trace.getLength(), 0);
  EXPECT_EQ(trace.getSampleRate(), 0.0);
  EXPECT_TRUE(AttributeDefinition::hasDefinition("SEQ"));
  EXPECT_FALSE(AttributeDefinition::hasDefinition("NOSUCH"));
}

TEST_F(AttributeDefinitionTest, GetDefinitionRefusals) {
  struct Case {
    char const* name;
    int length;
    char const* reason;
  } const cases[] = {
      {"CDP", 5, "Cannot setLength of non vector Attributes, CDP is not a vector type."},
      {"TRACE", -3,
       "Length must be a positive, non-zero number or Attribute::VARIABLE_LENGTH - not -3, for Attribute TRACE."},
      {"NOSUCH", 0, "AttributeDefinitionTable::getDefinition() Attribute definition for 'NOSUCH' not found."},
  };
  for (Case const& c : cases) {
    // Each refusal raises a UtlExcept; the reason is compared whole, so any change of wording in a
    // refusal breaks this test.
    UtlExcept e = catchUtlExcept([&] { AttributeDefinition::getDefinition(c.name, c.length, 0.0, 0.0); });
    EXPECT_EQ(str(e.getReason()), c.reason);
  }
}

TEST_F(AttributeDefinitionTest, NamePairsOfAProjectType) {
  files.system("KelvoAttributeTranslations3.txt",
               "OFFSET Hesk(null()) Local(null()) OFFS HFLOAT32 1\nCDP Hesk(null()) Local(null()) CDP_NO HINT32 1\n");
  // The pair already in the list is gone afterwards: the call replaces the contents rather than
  // appending, and orders the pairs by Hesk name (CDP before OFFSET, unlike the file).
  AttributeDefinition::NamePairs pairs{{"OLD", "CONTENT"}};
  AttributeDefinition::getAttributeNamesTranslations("Kelvo", pairs);
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(str(pairs[0].first), "CDP");
  EXPECT_EQ(str(pairs[0].second), "CDP_NO");
  EXPECT_EQ(str(pairs[1].first), "OFFSET");
  EXPECT_EQ(str(pairs[1].second), "OFFS");
}

TEST_F(AttributeDefinitionTest, EquivalencesSetBothTablesSideBySide) {
  files.system("KelvoAttributeTranslations3.txt",
               "OFFSET Hesk(null()) Local(null()) OFFS HFLOAT32 1\n"
               "CDP Hesk(null()) Local(null()) CDP_NO HINT32 1\n"
               "CDP Hesk(null()) Local(null()) CDP2 HINT32 1\n");
  files.system("RulmAttributeTranslations3.txt",
               "TRACE Hesk(null()) Local(null()) R_SAMPLES HFLOAT32 vector\n"
               "CDP Hesk(null()) Local(null()) R_CDP HINT32 1\n"
               "TRACE Hesk(null()) Local(null()) A_SAMPLES HFLOAT32 vector\n");
  // false asks for the list without reading the tables again; OFFSET has no Rulm name and TRACE no
  // Kelvo name, so those cells are empty.
  hHandle<AttributeDefinition::EquivalenceList> list = AttributeDefinition::getAttributeNamesEquivalence(false);
  // Where a table has several names for a Hesk name, the first in name order.
  Rows const first = {{"CDP", "CDP2", "R_CDP"}, {"OFFSET", "OFFS", ""}, {"TRACE", "", "A_SAMPLES"}};
  EXPECT_EQ(rowsOf(*list), first);

  // Built once: changed files are not looked at without reload.
  files.system("KelvoAttributeTranslations3.txt", "AMP Hesk(null()) Local(null()) AMPL HFLOAT32 1\n");
  hHandle<AttributeDefinition::EquivalenceList> again = AttributeDefinition::getAttributeNamesEquivalence(false);
  EXPECT_EQ(again.get(), list.get());
  EXPECT_EQ(rowsOf(*again), first);

  // A reload reads both tables again and builds the list anew (no entries twice).
  AttributeDefinition::getAttributeNamesEquivalence(true);
  hHandle<AttributeDefinition::EquivalenceList> reloaded = AttributeDefinition::getAttributeNamesEquivalence(true);
  EXPECT_EQ(reloaded.get(), list.get());
  // OFFSET has dropped out because neither table names it any more, and CDP keeps only its Rulm
  // name.
  Rows const second = {{"AMP", "AMPL", ""}, {"CDP", "", "R_CDP"}, {"TRACE", "", "A_SAMPLES"}};
  EXPECT_EQ(rowsOf(*list), second);

  // A reload that fails leaves the list as it was.
  files.removeSystem("RulmAttributeTranslations3.txt");
  // The missing Rulm file makes the reload raise; the exception is caught here so the old rows can
  // be checked.
  catchUtlExcept([] { AttributeDefinition::getAttributeNamesEquivalence(true); });
  EXPECT_EQ(rowsOf(*list), second);
}

}  // namespace
