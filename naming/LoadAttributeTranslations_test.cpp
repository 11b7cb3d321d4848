/*
 * Checks LoadAttributeTranslations by writing KelvoAttributeTranslations3.txt and reading it into
 * the Kelvo translation table. The fixture first writes the attribute definitions that the Hesk
 * sides are taken from. Layout cases check that six words make an entry however the lines fall.
 * Field cases check names, types, lengths and both converters. Failure cases check the exact
 * report, and where it came from, for short converter fields, bad lengths and refused attributes;
 * they get the table through instance, whose first load raises the report.
 */
#include "naming/LoadAttributeTranslations.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/Attribute.h"
#include "naming/AttributeTranslationTable.h"
#include "naming/testing/NamingTables.h"
#include "naming/testing/TestSystemFiles.h"
#include "utility/MessageHandling.h"
#include "utility/testing/TestSupport.h"

namespace {

std::string str(hString const& s) { return std::string(s.c_str(), static_cast<std::size_t>(s.length())); }

// These definitions supply the Hesk types and lengths the cases expect: CDP hINT32, OFFSET
// hFLOAT32 length 1, TRACE vector, SEQ variable.
char const* const definitions = "CDP HINT32 1\nOFFSET HFLOAT32 1\nTRACE HFLOAT32 vector\nSEQ HINT16 variable\n";

typedef std::vector<std::pair<std::string, std::string>> Pairs;

// Returns (Hesk name, Capi name) pairs in the order the table gives them.
Pairs pairsOf(AttributeTranslationTable* table) {
  std::vector<AttributeTranslationTable::NamePair> pairs;
  table->getAttributeNamesTranslations(pairs);
  Pairs out;
  for (auto const& p : pairs) out.emplace_back(str(p.first), str(p.second));
  return out;
}

class LoadAttributeTranslationsTest : public QuietTest {
  // First made and last gone: the naming tables are fresh for the case.
  NamingTablesScope myNamingTables;

 protected:
  // Writes the definitions before any case loads translations, since each entry takes its Hesk
  // attribute from them.
  LoadAttributeTranslationsTest() { files.system("AttributeDefTable4.txt", definitions); }

  // Writes the Kelvo translations file and reads it into the Kelvo table.
  AttributeTranslationTable* load(std::string const& content) {
    files.system("KelvoAttributeTranslations3.txt", content);
    AttributeTranslationTable* table = AttributeTranslationTable::instance("Kelvo");
    table->reload();
    return table;
  }

  // Only the name has to match a Hesk class: OFFSET, defined as hFLOAT32, is also found with this
  // hINT32 attribute.
  hHandle<DataTranslator> toCapi(AttributeTranslationTable* table, char const* heskName) {
    hHandle<DataTranslator> translator;
    table->getToCapiTranslator(Attribute(heskName, "", hINT32, 1, 0.0, 0.0), translator);
    return translator;
  }

  // Declared after myNamingTables, so it is built after that scope and destroyed before it.
  TestSystemFiles files;
};

TEST_F(LoadAttributeTranslationsTest, EntriesAreSixWordsWhateverTheLineLayout) {
  struct Case {
    char const* what;
    char const* content;
  } const cases[] = {
      {"one entry a line", "CDP Hesk(int32()) Local(float64()) CDP_NO HFLOAT64 1\n"
                           "OFFSET Hesk(float32()) Local(int32()) OFFS HINT32 1\n"},
      {"an entry across lines", "CDP Hesk(int32())\n Local(float64())\nCDP_NO\nHFLOAT64 1\n"
                                "OFFSET\tHesk(float32())\tLocal(int32())\n\n\tOFFS\tHINT32\t1\n"},
      {"two entries on a line", "CDP Hesk(int32()) Local(float64()) CDP_NO HFLOAT64 1 "
                                "OFFSET Hesk(float32()) Local(int32()) OFFS HINT32 1\n"},
      {"no line end at the end", "CDP Hesk(int32()) Local(float64()) CDP_NO HFLOAT64 1\n"
                                 "OFFSET Hesk(float32()) Local(int32()) OFFS HINT32 1"},
      {"blank lines around", "\n\n  CDP Hesk(int32()) Local(float64()) cdp_no hfloat64 1\n\n"
                             "offset Hesk(float32()) Local(int32()) OFFS HINT32 +1\n\n  \n"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    AttributeTranslationTable* table = load(c.content);
    // The pairs keep file order, and Capi names are upper-cased ("cdp_no" becomes "CDP_NO").
    EXPECT_EQ(pairsOf(table), (Pairs{{"CDP", "CDP_NO"}, {"OFFSET", "OFFS"}}));
    hHandle<DataTranslator> cdp = toCapi(table, "CDP");
    ASSERT_FALSE(cdp.isEmpty());
    EXPECT_EQ(cdp->getCapiType(), hFLOAT64);
    EXPECT_EQ(cdp->getHeskType(), hINT32);
    hHandle<DataTranslator> offset = toCapi(table, "OFFSET");
    ASSERT_FALSE(offset.isEmpty());
    EXPECT_EQ(offset->getCapiType(), hINT32);
    EXPECT_EQ(offset->getCapiAttribute(nullptr)->getLength(), 1);
  }
}

TEST_F(LoadAttributeTranslationsTest, EmptyFilesGiveEmptyTables) {
  for (char const* content : {"", " \n\t\n  \n"}) {
    EXPECT_TRUE(pairsOf(load(content)).empty()) << '"' << content << '"';
  }
}

TEST_F(LoadAttributeTranslationsTest, TheFieldsOfAnEntry) {
  AttributeTranslationTable* table = load(
      "cdp Hesk(int32()) Local(float64()) cdp_number hfloat64 1\n"
      "SEQ Hesk(null()) Local(int32()) SEQ_C HINT32 variable\n"
      "TRACE Hesk(float32()) Local(float64()) SAMPLES HFLOAT64 vector\n"
      "OFFSET Hesk(float32()) Local(float64()) OFFS HFLOAT64 +3\n");
  struct Case {
    char const* hesk;
    char const* capiName;
    DataType capiType;
    int capiLength;
    DataType heskType;
    int heskLength;
  } const cases[] = {
      {"CDP", "CDP_NUMBER", hFLOAT64, 1, hINT32, 1},
      {"SEQ", "SEQ_C", hINT32, Attribute::VARIABLE_LENGTH, hINT16, Attribute::VARIABLE_LENGTH},
      {"TRACE", "SAMPLES", hFLOAT64, 0, hFLOAT32, 0},
      {"OFFSET", "OFFS", hFLOAT64, 3, hFLOAT32, 1},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.hesk);
    hHandle<DataTranslator> t = toCapi(table, c.hesk);
    ASSERT_FALSE(t.isEmpty());
    hHandle<Attribute> capi = t->getCapiAttribute(nullptr);
    EXPECT_EQ(str(capi->getName()), c.capiName);
    EXPECT_EQ(str(capi->getClass()), c.hesk);
    EXPECT_EQ(capi->getDataType(), c.capiType);
    EXPECT_EQ(capi->getLength(), c.capiLength);
    EXPECT_EQ(capi->getSampleRate(), 0.0);
    EXPECT_EQ(capi->getFirstTime(), 0.0);
    hHandle<Attribute> hesk = t->getHeskAttribute(nullptr);
    EXPECT_EQ(str(hesk->getName()), c.hesk);
    EXPECT_EQ(str(hesk->getClass()), c.hesk);
    EXPECT_EQ(hesk->getDataType(), c.heskType);
    EXPECT_EQ(hesk->getLength(), c.heskLength);
  }

  // The converters are those of the fields: Local(...) towards the Capi
  // side, Hesk(...) towards the Hesk side.
  hHandle<DataTranslator> cdp = toCapi(table, "CDP");
  // One int32 instance holding 12 should become 12.0 through Local(float64()) and return to 12
  // through Hesk(int32()).
  Attribute source("CDP", "CDP", hINT32, 1, 0.0, 0.0);
  source.resize(1, nullptr, nullptr, nullptr);
  source.setInt32(1, 12);
  hHandle<Attribute> capi = cdp->convertToCapi(source);
  EXPECT_EQ(capi->getFloat64(1), 12.0);
  hHandle<Attribute> back = cdp->convertToHesk(*capi);
  EXPECT_EQ(back->getInt32(1), 12);
}

// The field text between the prefix and the last character goes to the builder. "Hesk(x)" hands on
// "x", which the builder refuses; "Hesk()" asks for get(5, 4). "Hesk(int32()" hands on "int32(",
// which the builder reports as unclosed.
TEST_F(LoadAttributeTranslationsTest, ConverterFieldsHaveExactWidths) {
  struct Case {
    char const* what;
    char const* content;
    char const* reason;
    char const* origin;
  } const cases[] = {
      {"to-Hesk field of 7 characters hands one character on", "CDP Hesk(x) Local(int32()) C HINT32 1\n",
       "No '(' after the converter name on conversion string 'x'.", "BuildConverter::createConverter()"},
      {"to-Hesk field of 6 characters", "CDP Hesk() Local(int32()) C HINT32 1\n",
       "startIndex 5 greater than endIndex 4 for string Hesk()", "hString::get"},
      {"to-Capi field of 8 characters hands one character on", "CDP Hesk(int32()) Local(x) C HINT32 1\n",
       "No '(' after the converter name on conversion string 'x'.", "BuildConverter::createConverter()"},
      {"to-Capi field of 7 characters", "CDP Hesk(int32()) Local() C HINT32 1\n",
       "startIndex 6 greater than endIndex 5 for string Local()", "hString::get"},
      {"to-Hesk field missing at the end of the file", "CDP\n",
       "startIndex 5 greater than endIndex -2 for string ", "hString::get"},
      {"to-Capi field missing at the end of the file", "CDP Hesk(int32())",
       "startIndex 6 greater than endIndex -2 for string ", "hString::get"},
      {"unclosed converter segment", "CDP Hesk(int32() Local(int32()) C HINT32 1\n",
       "Missing ')' on conversion string 'int32('.", "BuildConverter::createConverter()"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    files.system("KelvoAttributeTranslations3.txt", c.content);
    // instance loads the file on first use, so the load's report surfaces from this call.
    UtlExcept e = catchUtlExcept([] { AttributeTranslationTable::instance("Kelvo"); });
    EXPECT_EQ(str(e.getReason()), c.reason);
    EXPECT_EQ(str(e.getMethod()), c.origin);
  }
}

// The length word is matched exactly and "1\r" is no number. In the last case the lone "x" field
// asks for get(6, -1), even though an entry was read before it.
TEST_F(LoadAttributeTranslationsTest, BadEntriesEndTheLoadWithTheirReport) {
  struct Case {
    char const* what;
    char const* content;
    char const* reason;
  } const cases[] = {
      {"length word in capitals", "CDP Hesk(int32()) Local(int32()) C HINT32 VARIABLE\n",
       "Bad length VARIABLE for Attribute class CDP."},
      {"length word that is no number", "cdp Hesk(int32()) Local(int32()) C HINT32 many\n",
       "Bad length many for Attribute class cdp."},
      {"length beyond the int range", "CDP Hesk(int32()) Local(int32()) C HINT32 99999999999\n",
       "Bad length 99999999999 for Attribute class CDP."},
      {"length missing at the end of the file", "CDP Hesk(int32()) Local(int32()) C HINT32",
       "Bad length  for Attribute class CDP."},
      {"carriage-return line ends", "CDP Hesk(int32()) Local(int32()) C HINT32 1\r\n",
       "Bad length 1\r for Attribute class CDP."},
      {"a good entry first", "OFFSET Hesk(null()) Local(null()) OFFS HFLOAT32 1\nCDP Hesk(int32()) x C HINT32 1\n",
       "startIndex 6 greater than endIndex -1 for string x"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    files.system("KelvoAttributeTranslations3.txt", c.content);
    UtlExcept e = catchUtlExcept([] { AttributeTranslationTable::instance("Kelvo"); });
    EXPECT_EQ(str(e.getReason()), c.reason);
  }
}

// These reports come from Attribute and from the definition table, not from the loader; the
// unknown type name reaches Attribute as hNOTYPE.
TEST_F(LoadAttributeTranslationsTest, EntriesTheAttributesRefuse) {
  struct Case {
    char const* what;
    char const* content;
    char const* reason;
  } const cases[] = {
      {"class without a definition", "NOSUCH Hesk(int32()) Local(int32()) C HINT32 1\n",
       "AttributeDefinitionTable::getDefinition() Attribute definition for 'NOSUCH' not found."},
      {"data type attributes cannot hold", "CDP Hesk(int32()) Local(int32()) C HBOOL8 1\n",
       "Data Type hBOOL8 is unsupported at this time for Attribute:C."},
      {"unknown data type", "CDP Hesk(int32()) Local(int32()) C NOSUCHTYPE 1\n",
       "Data Type hNOTYPE is unsupported at this time for Attribute:C."},
      {"negative length", "CDP Hesk(int32()) Local(int32()) C HINT32 -5\n",
       "Attribute (C) length was -5, it must be >=0 or Attribute::VARIABLE_LENGTH."},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    files.system("KelvoAttributeTranslations3.txt", c.content);
    UtlExcept e = catchUtlExcept([] { AttributeTranslationTable::instance("Kelvo"); });
    EXPECT_EQ(str(e.getReason()), c.reason);
  }
}

TEST_F(LoadAttributeTranslationsTest, ASpecificationWithoutSegmentsFailsAtFirstUse) {
  // "Hesk((x)" hands "(x" to the builder, which yields no converter here; the load still succeeds.
  AttributeTranslationTable* table = load("CDP Hesk((x) Local(int32()) C HINT32 1\n");
  hHandle<DataTranslator> t = toCapi(table, "CDP");
  ASSERT_FALSE(t.isEmpty());
  Attribute capi("C", "", hINT32, 1, 0.0, 0.0);
  capi.resize(1, nullptr, nullptr, nullptr);
  // The empty to-Hesk converter fails only now, with the handle's null report, and leaves the
  // source attribute with its one instance.
  UtlExcept e = catchUtlExcept([&] { t->convertToHesk(capi); });
  EXPECT_EQ(str(e.getReason()), "Trying to get a NULL pointer");
  EXPECT_EQ(str(e.getMethod()), "hHandle::get()");
  EXPECT_EQ(capi.getNInstances(), 1u);
}

}  // namespace
