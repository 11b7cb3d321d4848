/*
 * Checks the translation tables that are read from a system file named after each table. It covers
 * one table per name, the sorted list of name pairs, how translators are found by name, class and
 * shape, the questions about changed data and names, and conversions both ways, including the
 * prefix that untranslated names get. The fixture's constructor writes the attribute definitions
 * and the Kelvo translations inside a fresh NamingTablesScope. Each case then reaches its table
 * through instance, and a file rewritten later only counts after reload or after a failed load.
 */
#include "naming/AttributeTranslationTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/Attribute.h"
#include "model/testing/AttributeTestSupport.h"
#include "naming/testing/NamingTables.h"
#include "naming/testing/TestSystemFiles.h"
#include "utility/MessageHandling.h"
#include "utility/testing/TestSupport.h"

namespace {

// Copies exactly length() characters instead of stopping at the first null character, so
// comparisons see the whole string.
std::string str(hString const& s) { return std::string(s.c_str(), static_cast<std::size_t>(s.length())); }

// The attribute definitions the tables are read against. CDP is defined here, while KELVOX and
// NOTHING are not, and the prefix cases below depend on that difference.
char const* const definitions =
    "CDP HINT32 1\nOFFSET HFLOAT32 1\nTRACE HFLOAT32 vector\nAMP HFLOAT32 1\nILINE HINT32 1\nSHORTS HINT16 1\n";

// CDP_NO is the Capi name of two entries and CDP the class of two.
char const* const kelvoTranslations =
    "CDP Hesk(int32()) Local(float64()) CDP_NO HFLOAT64 1\n"
    "OFFSET Hesk(float32()) Local(int32()) OFFS HINT32 1\n"
    "AMP Hesk(float32()) Local(float64()original()) AMPL HFLOAT64 1\n"
    "ILINE Hesk(int32()) Local(int32()) CDP_NO HINT32 1\n"
    "CDP Hesk(null()) Local(null()) CDP2 HINT32 1\n"
    "TRACE Hesk(float32()) Local(float32()) SAMPLES HFLOAT32 vector\n";

// Hesk-side name first, Capi-side name second, as plain strings so that whole lists compare with
// EXPECT_EQ.
typedef std::vector<std::pair<std::string, std::string>> Pairs;

// Keeps the order the table gives, so the sorted-list case can compare against a literal list.
Pairs pairsOf(AttributeTranslationTable* table) {
  std::vector<AttributeTranslationTable::NamePair> pairs;
  table->getAttributeNamesTranslations(pairs);
  Pairs out;
  for (auto const& p : pairs) out.emplace_back(str(p.first), str(p.second));
  return out;
}

// Every case starts with no tables loaded and with both files already written.
class AttributeTranslationTableTest : public QuietTest {
  // First made and last gone: the naming tables are fresh for the case.
  NamingTablesScope myNamingTables;

 protected:
  // The files must exist before a case calls instance, because a table reads its file when it is
  // first asked for. Later rewrites are ignored until reload.
  AttributeTranslationTableTest() {
    files.system("AttributeDefTable4.txt", definitions);
    files.system("KelvoAttributeTranslations3.txt", kelvoTranslations);
  }

  // Gives the same pointer for every call with this name, so all helpers look things up in one
  // shared table.
  static AttributeTranslationTable* kelvo() { return AttributeTranslationTable::instance("Kelvo"); }

  // The Capi name of the to-Capi, the Hesk class of the to-Hesk translator; "" for none.
  static std::string toCapi(Attribute const& a) {
    hHandle<DataTranslator> t;
    // The table fills the handle that is passed in. An empty handle afterwards means that no entry
    // applies.
    kelvo()->getToCapiTranslator(a, t);
    return t.isEmpty() ? "" : str(t->getCapiName());
  }
  static std::string toHesk(Attribute const& a) {
    hHandle<DataTranslator> t;
    kelvo()->getToHeskTranslator(a, t);
    return t.isEmpty() ? "" : str(t->getAttributeClass());
  }

  TestSystemFiles files;
};

// Rewriting the Kelvo file after the first instance call changes nothing. The same pointer comes
// back, and the table still lists the six entries of kelvoTranslations instead of the single
// CHANGED one.
TEST_F(AttributeTranslationTableTest, OneTablePerNameReadOnce) {
  // The file name is the table name followed by AttributeTranslations3.txt, with the case of the
  // name kept.
  EXPECT_EQ(str(AttributeTranslationTable::buildFileName("Rulm")), "RulmAttributeTranslations3.txt");
  AttributeTranslationTable* table = kelvo();
  EXPECT_EQ(str(table->getName()), "Kelvo");
  files.system("KelvoAttributeTranslations3.txt", "OFFSET Hesk(null()) Local(null()) CHANGED HFLOAT32 1\n");
  EXPECT_EQ(kelvo(), table);
  EXPECT_EQ(pairsOf(table).size(), 6u);

  // Names are exact: another table, another file.
  files.system("kelvoAttributeTranslations3.txt", "OFFSET Hesk(null()) Local(null()) LOWER HFLOAT32 1\n");
  AttributeTranslationTable* lower = AttributeTranslationTable::instance("kelvo");
  EXPECT_NE(lower, table);
  // The lower-case name reads only its own one-line file.
  EXPECT_EQ(pairsOf(lower), (Pairs{{"OFFSET", "LOWER"}}));

  files.system("RulmAttributeTranslations3.txt", "OFFSET Hesk(null()) Local(null()) R_OFFSET HFLOAT32 1\n");
  EXPECT_EQ(pairsOf(AttributeTranslationTable::instance("Rulm")), (Pairs{{"OFFSET", "R_OFFSET"}}));
}

// Entries are ordered by Hesk class and then by Capi name, so CDP2 comes before CDP_NO although
// the file lists CDP_NO first. Nothing is merged: CDP appears twice on the left and CDP_NO twice
// on the right.
TEST_F(AttributeTranslationTableTest, NameListIsSortedAndKeepsEveryEntry) {
  EXPECT_EQ(pairsOf(kelvo()), (Pairs{{"AMP", "AMPL"},
                                     {"CDP", "CDP2"},
                                     {"CDP", "CDP_NO"},
                                     {"ILINE", "CDP_NO"},
                                     {"OFFSET", "OFFS"},
                                     {"TRACE", "SAMPLES"}}));
}

// Each attribute is looked up in both directions. A name matching several entries gets the first
// one in file order. An attribute with a class goes by that class, so OFFS with class CDP finds
// CDP_NO and CDP, not the OFFSET entry. To-Hesk also needs the shape of the Hesk side: SAMPLES of
// length 1 is a scalar and misses the TRACE vector entry, while length 250 matches it.
TEST_F(AttributeTranslationTableTest, LookUps) {
  struct Case {
    char const* what;
    Attribute attribute;
    char const* toCapi;  // Capi name of the translator found, "" for none
    char const* toHesk;  // Hesk class of the translator found
  } const cases[] = {
      {"Hesk class: the first entry of the class", Attribute("CDP", "", hINT32, 1, 0.0, 0.0), "CDP_NO", ""},
      {"Capi name: the first entry of the name", Attribute("CDP_NO", "", hFLOAT64, 1, 0.0, 0.0), "", "CDP"},
      {"a class is looked up among the Hesk classes", Attribute("OFFS", "CDP", hINT32, 1, 0.0, 0.0), "CDP_NO",
       "CDP"},
      {"any name of a class", Attribute("ANYNAME", "OFFSET", hINT32, 1, 0.0, 0.0), "OFFS", "OFFSET"},
      {"a Capi name of another shape than the Hesk side", Attribute("SAMPLES", "", hFLOAT32, 1, 0.0, 0.0), "",
       ""},
      {"a Capi name of the Hesk side's shape", Attribute("SAMPLES", "", hFLOAT64, 250, 0.0, 0.0), "", "TRACE"},
      {"untranslated", Attribute("NOTHING", "", hINT32, 1, 0.0, 0.0), "", ""},
  };
  // The case description is printed with any failing expectation.
  for (Case const& c : cases) {
    EXPECT_EQ(toCapi(c.attribute), c.toCapi) << c.what;
    EXPECT_EQ(toHesk(c.attribute), c.toHesk) << c.what;
  }
  // The handle is emptied when nothing applies.
  hHandle<DataTranslator> t;
  kelvo()->getToCapiTranslator(Attribute("CDP", "", hINT32, 1, 0.0, 0.0), t);
  ASSERT_FALSE(t.isEmpty());
  // The handle still holds the CDP translator from the previous lookup when it goes in here.
  kelvo()->getToCapiTranslator(Attribute("NOTHING", "", hINT32, 1, 0.0, 0.0), t);
  EXPECT_TRUE(t.isEmpty());
}

// Data counts as changed when the attribute's type differs from the other side's type. Hesk CDP as
// Int32 changes on the way to Float64, but CDP that is already Float64 does not. The same holds
// the other way for CDP_NO. NOTHING has no entry and reports no change in either direction.
TEST_F(AttributeTranslationTableTest, Questions) {
  AttributeTranslationTable* table = kelvo();
  Attribute heskCdp("CDP", "", hINT32, 1, 0.0, 0.0);
  Attribute capiCdp("CDP_NO", "", hFLOAT64, 1, 0.0, 0.0);
  EXPECT_TRUE(table->isCapiDataChanged(heskCdp));
  EXPECT_FALSE(table->isCapiDataChanged(Attribute("CDP", "", hFLOAT64, 1, 0.0, 0.0)));
  EXPECT_TRUE(table->isHeskDataChanged(capiCdp));
  EXPECT_FALSE(table->isHeskDataChanged(Attribute("CDP_NO", "", hINT32, 1, 0.0, 0.0)));
  EXPECT_FALSE(table->isCapiDataChanged(Attribute("NOTHING", "", hINT16, 1, 0.0, 0.0)));
  EXPECT_FALSE(table->isHeskDataChanged(Attribute("NOTHING", "", hINT16, 1, 0.0, 0.0)));

  EXPECT_TRUE(table->isCapiNameDifferent(heskCdp));
  // CDP_NO with class CDP is reached through its class and keeps its name, so its name does not
  // change on the way to Capi.
  EXPECT_FALSE(table->isCapiNameDifferent(Attribute("CDP_NO", "CDP", hINT32, 1, 0.0, 0.0)));
  EXPECT_TRUE(table->isHeskNameDifferent(capiCdp));
  // Reached through its class, an attribute keeps its name.
  EXPECT_FALSE(table->isHeskNameDifferent(Attribute("MYNAME", "OFFSET", hINT32, 1, 0.0, 0.0)));
  // Untranslated: a defined Hesk name gets the table's prefix on the way to
  // the Hesk side; a name that begins with the table's name changes on the way back.
  EXPECT_TRUE(table->isHeskNameDifferent(Attribute("CDP", "", hINT32, 1, 0.0, 0.0)));
  // KELVOX starts with the table's name but has no dot after it. It is not defined, so it goes to
  // the Hesk side unchanged, yet it still counts as changing its name on the way back.
  EXPECT_FALSE(table->isHeskNameDifferent(Attribute("KELVOX", "", hINT32, 1, 0.0, 0.0)));
  EXPECT_TRUE(table->isCapiNameDifferent(Attribute("KELVOX", "", hINT32, 1, 0.0, 0.0)));
  // KELVO.CDP loses its KELVO. prefix on the way to Capi, while NOTHING keeps its name.
  EXPECT_TRUE(table->isCapiNameDifferent(Attribute("KELVO.CDP", "", hINT32, 1, 0.0, 0.0)));
  EXPECT_FALSE(table->isCapiNameDifferent(Attribute("NOTHING", "", hINT32, 1, 0.0, 0.0)));
}

// The AMP entry's to-Capi chain ends in original(). convertToHesk records the Capi type Int32 as
// the original data type, so convertToCapi gives Int32 back and not the Float64 that the entry
// declares.
TEST_F(AttributeTranslationTableTest, TranslatedAttributesRecordTheirTypeOnTheWayToHesk) {
  AttributeTranslationTable* table = kelvo();
  // Capi AMPL held as integers goes to the Hesk side as floats and comes
  // back as integers through the original-data converter.
  Attribute capi = scalars("AMPL", "", hINT32, {3, -4});
  // The one-argument form returns the new attribute and leaves capi without instances.
  hHandle<Attribute> hesk = table->convertToHesk(capi);
  EXPECT_EQ(capi.getNInstances(), 0u);
  EXPECT_EQ(str(hesk->getName()), "AMP");
  EXPECT_EQ(hesk->getDataType(), hFLOAT32);
  EXPECT_EQ(hesk->getOriginalDataType(), hINT32);
  hHandle<Attribute> back;
  // The two-argument form fills back and returns a reference to that same handle.
  hHandle<Attribute>& same = table->convertToCapi(static_cast<Attribute const&>(*hesk), back);
  EXPECT_EQ(&same, &back);
  EXPECT_EQ(str(back->getName()), "AMPL");
  EXPECT_EQ(back->getDataType(), hINT32);
  EXPECT_EQ(attributeValues(*back), (std::vector<double>{3, -4}));
  // The const form copies the values, so the Hesk attribute keeps both of its instances.
  EXPECT_EQ(hesk->getNInstances(), 2u);

  // The CDP entry turns Int32 into Float64 and back with plain chains, and the value 7 survives
  // the round trip.
  Attribute cdp = scalars("CDP", "", hINT32, {7});
  hHandle<Attribute> capiCdp;
  table->convertToCapi(cdp, capiCdp);
  EXPECT_EQ(str(capiCdp->getName()), "CDP_NO");
  EXPECT_EQ(capiCdp->getDataType(), hFLOAT64);
  EXPECT_EQ(cdp.getNInstances(), 0u);
  hHandle<Attribute> heskCdp;
  table->convertToHesk(*capiCdp, heskCdp);
  EXPECT_EQ(str(heskCdp->getName()), "CDP");
  EXPECT_EQ(attributeValues(*heskCdp), std::vector<double>{7});
}

// Each name goes to the Hesk side and comes back through both forms of convertToCapi. The const
// form leaves both instances in hesk, the converting form empties it, and the values stay 1 and 2
// as Int32 throughout.
TEST_F(AttributeTranslationTableTest, UntranslatedAttributesPassThroughWithAReversiblePrefix) {
  AttributeTranslationTable* table = kelvo();
  struct Case {
    char const* name;
    char const* heskName;  // after convertToHesk
    char const* capiName;  // after convertToCapi of the Hesk result
  } const cases[] = {
      {"CDP", "KELVO.CDP", "CDP"},         // CDP_NO is the Capi name; CDP is a defined Hesk name
      {"KELVOX", "KELVOX", "KELVOX"},      // not defined, no dot after the table name
      {"NOTHING", "NOTHING", "NOTHING"},   // not defined
      {"KELVO.X", "KELVO.X", "X"},         // carries the prefix already
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Attribute capi = scalars(c.name, "", hINT32, {1, 2});
    hHandle<Attribute> hesk = table->convertToHesk(capi);
    EXPECT_EQ(str(hesk->getName()), c.heskName);
    EXPECT_EQ(capi.getNInstances(), 0u);
    EXPECT_EQ(attributeValues(*hesk), (std::vector<double>{1, 2}));

    hHandle<Attribute> copied = table->convertToCapi(static_cast<Attribute const&>(*hesk));
    EXPECT_EQ(str(copied->getName()), c.capiName);
    EXPECT_EQ(attributeValues(*copied), (std::vector<double>{1, 2}));
    EXPECT_EQ(hesk->getNInstances(), 2u);
    hHandle<Attribute> moved = table->convertToCapi(*hesk);
    EXPECT_EQ(str(moved->getName()), c.capiName);
    EXPECT_EQ(moved->getDataType(), hINT32);
    EXPECT_EQ(attributeValues(*moved), (std::vector<double>{1, 2}));
    EXPECT_EQ(hesk->getNInstances(), 0u);
  }
}

// An untranslated Int16 attribute stays Int16 through the const form but comes back as Int32 from
// the converting form. The extremes -32768 and 32767 keep their values in the wider type. In this
// case the source still holds its values after the converting form.
TEST_F(AttributeTranslationTableTest, UntranslatedInt16BecomesInt32InTheConvertingForm) {
  AttributeTranslationTable* table = kelvo();
  Attribute shorts = scalars("KELVO.WORDS", "", hINT16, {1, -2, 32767, -32768});
  hHandle<Attribute> copied = table->convertToCapi(static_cast<Attribute const&>(shorts));
  EXPECT_EQ(copied->getDataType(), hINT16);
  EXPECT_EQ(str(copied->getName()), "WORDS");

  hHandle<Attribute> wide = table->convertToCapi(shorts);
  EXPECT_EQ(wide->getDataType(), hINT32);
  EXPECT_EQ(str(wide->getName()), "WORDS");
  EXPECT_EQ(wide->getLength(), 1);
  EXPECT_EQ(attributeValues(*wide), (std::vector<double>{1, -2, 32767, -32768}));
  EXPECT_EQ(attributeValues(shorts), (std::vector<double>{1, -2, 32767, -32768}));

  // A variable length keeps the length of every instance.
  Attribute variable("SEQ16", "", hINT16, Attribute::VARIABLE_LENGTH, 0.0, 0.0);
  int const lengths[] = {2, 0, 3};
  short const values[] = {-1, 5, 7, -32768, 32767};
  variable.copyData(3, values, lengths);
  hHandle<Attribute> wideVariable = table->convertToCapi(variable);
  EXPECT_EQ(wideVariable->getDataType(), hINT32);
  EXPECT_TRUE(wideVariable->isVariableLength());
  EXPECT_EQ(attributeLengths(*wideVariable), (std::vector<int>{2, 0, 3}));
  EXPECT_EQ(attributeValues(*wideVariable), (std::vector<double>{-1, 5, 7, -32768, 32767}));

  // An attribute without instances still gets the wider type, and still has no instances.
  Attribute empty("EMPTY16", "", hINT16, 1, 0.0, 0.0);
  hHandle<Attribute> wideEmpty = table->convertToCapi(empty);
  EXPECT_EQ(wideEmpty->getDataType(), hINT32);
  EXPECT_EQ(wideEmpty->getNInstances(), 0u);
}

// The OFFSET translator is fetched before the reload so the case can show that it outlives the
// table's old entries.
TEST_F(AttributeTranslationTableTest, ReloadReadsTheFileAgain) {
  AttributeTranslationTable* table = kelvo();
  hHandle<DataTranslator> offset;
  table->getToCapiTranslator(Attribute("OFFSET", "", hFLOAT32, 1, 0.0, 0.0), offset);
  ASSERT_FALSE(offset.isEmpty());

  files.system("KelvoAttributeTranslations3.txt", "CDP Hesk(int32()) Local(float64()) CDP_NO HFLOAT64 1\n");
  // After the reload, the table holds only the single CDP entry from the new file.
  table->reload();
  EXPECT_EQ(toCapi(Attribute("OFFSET", "", hFLOAT32, 1, 0.0, 0.0)), "");
  EXPECT_EQ(pairsOf(table), (Pairs{{"CDP", "CDP_NO"}}));
  // A translator handed out before still converts.
  Attribute source = scalars("OFFSET", "", hFLOAT32, {2.0});
  // The old handle still converts OFFSET to OFFS, because it keeps its translator and that
  // translator's converters.
  hHandle<Attribute> result = offset->convertToCapi(source);
  EXPECT_EQ(str(result->getName()), "OFFS");
  EXPECT_EQ(attributeValues(*result), std::vector<double>{2});
}

TEST_F(AttributeTranslationTableTest, ATableWhoseLoadFailedIsReadAgain) {
  // A missing file.
  UtlExcept missing = catchUtlExcept([] { AttributeTranslationTable::instance("Rulm"); });
  EXPECT_EQ(str(missing.getReason()),
            "File RulmAttributeTranslations3.txt was not found in ./ or " + files.systemFilesDirectory() + ".");
  // The next instance call reads the new file, so a failed first load is not remembered.
  files.system("RulmAttributeTranslations3.txt", "OFFSET Hesk(null()) Local(null()) R_OFFSET HFLOAT32 1\n");
  EXPECT_EQ(pairsOf(AttributeTranslationTable::instance("Rulm")), (Pairs{{"OFFSET", "R_OFFSET"}}));

  // A bad entry after good ones: nothing of the file is kept.
  files.system("RulmAttributeTranslations3.txt",
               "OFFSET Hesk(null()) Local(null()) R_OFFSET HFLOAT32 1\nCDP Hesk(null()) Local(null()) R HINT32 x\n");
  AttributeTranslationTable* rulm = AttributeTranslationTable::instance("Rulm");
  UtlExcept bad = catchUtlExcept([&] { rulm->reload(); });
  EXPECT_EQ(str(bad.getReason()), "Bad length x for Attribute class CDP.");
  // Every use of the table reads the file again and fails again while it is bad.
  Attribute offset = scalars("OFFSET", "", hFLOAT32, {1.5});
  // Using the table again reads the file again and fails with the same reason.
  UtlExcept again = catchUtlExcept([&] { rulm->convertToCapi(offset); });
  EXPECT_EQ(str(again.getReason()), "Bad length x for Attribute class CDP.");
  // The failed conversion leaves offset with its one instance.
  EXPECT_EQ(offset.getNInstances(), 1u);
  catchUtlExcept([&] { rulm->isCapiDataChanged(offset); });
  catchUtlExcept([] { AttributeTranslationTable::instance("Rulm"); });

  files.system("RulmAttributeTranslations3.txt",
               "OFFSET Hesk(null()) Local(null()) R_OFFSET HFLOAT32 1\nCDP Hesk(null()) Local(null()) R HINT32 1\n");
  // Once the file is good again, the same table object comes back with both entries.
  EXPECT_EQ(AttributeTranslationTable::instance("Rulm"), rulm);
  EXPECT_EQ(pairsOf(rulm), (Pairs{{"CDP", "R"}, {"OFFSET", "R_OFFSET"}}));
  hHandle<Attribute> result = rulm->convertToCapi(offset);
  EXPECT_EQ(str(result->getName()), "R_OFFSET");
  // Untranslated names take this table's prefix.
  Attribute cdp = scalars("ILINE", "", hINT32, {1});
  // The prefix is the table's name in capitals followed by a dot, so Rulm gives RULM. in front of
  // ILINE.
  EXPECT_EQ(str(rulm->convertToHesk(cdp)->getName()), "RULM.ILINE");
}

}  // namespace
