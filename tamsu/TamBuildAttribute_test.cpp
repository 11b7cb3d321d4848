/*
 * Tests TamBuildAttribute against a small dataset served to a plain adapter. The fixture puts one
 * table of three numeric and five text columns on the server, opens it and keeps the table for
 * array look-ups by dictionary code. The cases cover the type and name of every array, the naming
 * modes in both directions, an array the dictionary cannot name, and the fatal paths. Because the
 * mode is process-wide, TearDown puts it back to DottedName after every case.
 */
#include "tamsu/TamBuildAttribute.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "qvd/Qvd.h"
#include "qvd/QvdFormat.h"
#include "qvd/testing/QvdDatasetBuilder.h"
#include "tamsu/TamPlainAdapter.h"
#include "tamsu/testing/TamAdapterTest.h"
#include "utility/MessageHandling.h"
#include "utility/testing/TestSupport.h"

namespace {

class TamBuildAttributeTest : public TamAdapterTest {
 protected:
  void SetUp() override {
    TamAdapterTest::SetUp();
    // One row per column; the format the builder stores for each column gives the types asserted
    // below.
    server.put("line12", QvdDatasetBuilder(dictionary(), "TST", "v1", "alice")
                             .table("TST", "2D")
                             .column("SP", {1})
                             .column("ELEV", {2})
                             .column("DEPT", {3})
                             .texts("NAME", {"a"})
                             .texts("LBL", {"b"})
                             .texts("NOTE", {"c"})
                             .texts("DESC", {"d"})
                             .texts("COMM", {"e"})
                             .dataset());
    adapter = exposed<TamPlainAdapter>();
    adapter->open("tst,v1,alice,2d");
    table = QvdFirst(adapter->myDataset);
  }
  void TearDown() override {
    // Restored here rather than in each case, so a failed assertion cannot leave another mode for
    // the next test.
    TamBuildAttribute::setAttributeConversion(Capi::DottedName);
    adapter.reset();
    TamAdapterTest::TearDown();
  }

  QvdObject array(char const* code) const { return QvdFind(table, QvdNtype, QvdDtAtt(code), 0); }

  std::unique_ptr<Exposed<TamPlainAdapter>> adapter;
  QvdObject table = nullptr;
};

TEST_F(TamBuildAttributeTest, FieldsOfEveryFormatBecomeAttributesOfTheirType) {
  struct Case {
    char const* code;
    char const* name;  // mode 2
    DataType type;
  };
  // Mode 2 names are the dictionary names upper-cased with points for blanks: SP comes out as
  // "SHOT POINT" in raw mode and as "SHOT.POINT" here.
  for (Case const& c : {Case{"SP", "SHOT.POINT", hINT32}, Case{"ELEV", "ELEVATION", hFLOAT32},
                        Case{"DEPT", "DEPTH.BELOW.DATUM", hFLOAT64}, Case{"NAME", "STATION.NAME", hSTRING},
                        Case{"LBL", "LABEL", hSTRING}, Case{"NOTE", "NOTE.TEXT", hSTRING},
                        Case{"DESC", "DESCRIPTION", hSTRING}, Case{"COMM", "COMMENT", hSTRING}}) {
    ASSERT_NE(array(c.code), nullptr) << c.code;
    Attribute const a = TamBuildAttribute::buildHeskAttribute(array(c.code));
    EXPECT_EQ(std::string(a.getName().c_str()), c.name) << c.code;
    EXPECT_EQ(a.getDataType(), c.type) << c.code;
    EXPECT_EQ(a.getLength(), 1) << c.code;
    EXPECT_EQ(a.getNInstances(), 0u) << c.code;
    EXPECT_EQ(std::string(a.getClass().c_str()), "") << c.code;
  }
  // Codes outside the table have no type.
  EXPECT_EQ(TamBuildAttribute::getDataType(qvd::formatPAR), hNOTYPE);
  // Zero, like any other unlisted code, falls through the whole table.
  EXPECT_EQ(TamBuildAttribute::getDataType(0), hNOTYPE);
}

TEST_F(TamBuildAttributeTest, TheModeDecidesHowNamesCorrespond) {
  // The setter answers the mode in force, which is DottedName at the start of every case.
  EXPECT_EQ(TamBuildAttribute::setAttributeConversion(Capi::RawName), Capi::DottedName);
  EXPECT_EQ(std::string(TamBuildAttribute::buildHeskAttribute(array("SP")).getName().c_str()), "SHOT POINT");
  // Raw mode still capitalises each word before the look-up, so the case of the name does not
  // matter.
  EXPECT_EQ(TamBuildAttribute::getCode("shot point"), QvdDtAtt("SP"));
  EXPECT_EQ(TamBuildAttribute::getCode("SHOT POINT"), QvdDtAtt("SP"));
  // Without the dotted conversion the point stays, and no dictionary name matches.
  EXPECT_EQ(TamBuildAttribute::getCode("SHOT.POINT"), 0);

  EXPECT_EQ(TamBuildAttribute::setAttributeConversion(Capi::DottedName), Capi::RawName);
  EXPECT_EQ(TamBuildAttribute::getCode("SHOT.POINT"), QvdDtAtt("SP"));
  EXPECT_EQ(TamBuildAttribute::getCode("shot.point"), QvdDtAtt("SP"));
  EXPECT_EQ(TamBuildAttribute::getCode("NOTE.TEXT"), QvdDtAtt("NOTE"));
  // A dictionary code is not a name in dotted mode.
  EXPECT_EQ(TamBuildAttribute::getCode("NOTE"), 0);

  EXPECT_EQ(TamBuildAttribute::setAttributeConversion(Capi::CodedName), Capi::DottedName);
  EXPECT_EQ(std::string(TamBuildAttribute::buildHeskAttribute(array("SP")).getName().c_str()), "SP");
  EXPECT_EQ(std::string(TamBuildAttribute::buildHeskAttribute(array("DEPT")).getName().c_str()), "DEPT");
  EXPECT_EQ(TamBuildAttribute::getCode("SP"), QvdDtAtt("SP"));
  // In coded mode the name is taken as the code itself, so a dotted name finds nothing.
  EXPECT_EQ(TamBuildAttribute::getCode("SHOT.POINT"), 0);
  EXPECT_EQ(TamBuildAttribute::getAttributeConversion(), Capi::CodedName);

  // Names the dictionary does not know have no code in any mode.
  for (Capi::eAttributeConversion mode : {Capi::RawName, Capi::DottedName, Capi::CodedName}) {
    TamBuildAttribute::setAttributeConversion(mode);
    EXPECT_EQ(TamBuildAttribute::getCode("NO.SUCH.THING"), 0) << mode;
  }
}

TEST_F(TamBuildAttributeTest, AFieldTheDictionaryDoesNotNameHasABlankNameInMode3) {
  QvdObject sp = array("SP");
  // Renames the array to a name the dictionary does not hold.
  ASSERT_EQ(QvdSet(sp, QvdNname, "Unknown Field", 0), 0) << qvdErrorString;
  TamBuildAttribute::setAttributeConversion(Capi::CodedName);
  EXPECT_EQ(std::string(TamBuildAttribute::buildHeskAttribute(sp).getName().c_str()), "");
  TamBuildAttribute::setAttributeConversion(Capi::DottedName);
  // Dotted mode keeps any name, upper-cased and with points for blanks.
  EXPECT_EQ(std::string(TamBuildAttribute::buildHeskAttribute(sp).getName().c_str()), "UNKNOWN.FIELD");
}

TEST_F(TamBuildAttributeTest, FormatsOfDataTypesAndTheFatalCases) {
  EXPECT_EQ(TamBuildAttribute::getFormat(hINT32), qvd::formatINT);
  EXPECT_EQ(TamBuildAttribute::getFormat(hFLOAT32), qvd::formatFLT);
  EXPECT_EQ(TamBuildAttribute::getFormat(hFLOAT64), qvd::formatDBL);
  struct Case {
    std::function<void()> run;
    char const* expected;
  };
  std::vector<Case> const cases = {
      {[] { TamBuildAttribute::getFormat(hSTRING); }, "TamBuildAttribute::getFormat: Unexpected DataType hSTRING"},
      {[] { TamBuildAttribute::getFormat(hINT16); }, "TamBuildAttribute::getFormat: Unexpected DataType hINT16"},
      {[this] {
         // The int member accepts a mode out of range; TearDown restores a valid one.
         TamBuildAttribute::setAttributeConversion(static_cast<Capi::eAttributeConversion>(7));
         TamBuildAttribute::buildHeskAttribute(array("SP"));
       },
       "TamBuildAttribute::buildHeskAttribute: Unknown myConstruct code 7."},
      {[] {
         // Zero is not among the modes either.
         TamBuildAttribute::setAttributeConversion(static_cast<Capi::eAttributeConversion>(0));
         TamBuildAttribute::getCode("SHOT.POINT");
       },
       "TamBuildAttribute::getCode: Unknown myConstruct code 0."},
  };
  for (Case const& c : cases) {
    // Fatal messages become exceptions within this scope, so failure can return their text, with
    // the origin before the reason.
    MessageHandling quiet(MessageHandling::optionException, nullptr);
    EXPECT_EQ(failure(c.run), c.expected);
  }
}

}  // namespace
