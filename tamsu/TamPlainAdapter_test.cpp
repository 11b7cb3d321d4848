/*
 * Checks the generic adapter on a fake server: one attribute per array with the table's marked
 * keys, class names from the translation table, loading numbers and character fields, writing by
 * dotted or coded names and reading back, an empty table, and the fatal refusals. The fixture
 * holds a 2-D TST table of three numeric and two text columns.
 */
#include "tamsu/TamPlainAdapter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "qvd/Qvd.h"
#include "qvd/QvdFormat.h"
#include "qvd/testing/QvdDatasetBuilder.h"
#include "tamsu/TamBuildAttribute.h"
#include "tamsu/TamClassNamesTranslator.h"
#include "tamsu/testing/TamAdapterTest.h"
#include "utility/testing/TestSupport.h"

namespace {

class TamPlainAdapterTest : public TamAdapterTest {
 protected:
  void SetUp() override {
    TamAdapterTest::SetUp();
    // Under the default conversion, the short codes become the dotted names the adapter reports,
    // e.g. SP as SHOT.POINT.
    server.put("line12", QvdDatasetBuilder(dictionary(), "TST", "v1", "alice")
                             .table("TST", "2D")
                             .column("SP", {101, 102, 103})
                             .column("ELEV", {1.5, 2.5, 3.5})
                             .column("DEPT", {1e-3, 12345.678, -7})
                             .texts("NAME", {"a b", "", "12345678"})
                             .texts("COMM", {"first  comment", "x", "last"})
                             .dataset());
  }
  void TearDown() override {
    // One test switches the global conversion to coded names; restoring it here keeps later tests
    // on dotted names.
    TamBuildAttribute::setAttributeConversion(Capi::DottedName);
    TamAdapterTest::TearDown();
  }

  static std::vector<std::string> texts(Attribute const& a) {
    std::vector<std::string> out;
    // Instances are counted from 1.
    for (unsigned int i = 1; i <= a.getNInstances(); ++i) out.push_back(a.getString(i).c_str());
    return out;
  }
  static Attribute const& nth(std::list<Attribute> const& list, std::size_t n) { return *std::next(list.begin(), n); }
};

TEST_F(TamPlainAdapterTest, OneAttributePerArrayWithTheKeyArraysAsKeys) {
  auto adapter = opened<TamPlainAdapter>("tst,v1,alice,2d");
  std::list<Attribute> const& a = adapter->getAttributeList();
  // Names and types come from each array's dictionary entry: SP is a 32-bit integer, ELEV a 32-bit
  // float and DEPT a 64-bit float.
  EXPECT_EQ(names(a), (std::vector<std::string>{"SHOT.POINT", "ELEVATION", "DEPTH.BELOW.DATUM", "STATION.NAME",
                                                "COMMENT"}));
  std::vector<DataType> types;
  for (Attribute const& x : a) types.push_back(x.getDataType());
  EXPECT_EQ(types, (std::vector<DataType>{hINT32, hFLOAT32, hFLOAT64, hSTRING, hSTRING}));
  // Sized to the table's rows before any value is read.
  EXPECT_EQ(adapter->getNInstances(), 3u);
  ASSERT_EQ(adapter->getKeyList().getNKeys(), 1u);
  EXPECT_EQ(std::string(adapter->getKeyList().beginKey()->getName().c_str()), "SHOT.POINT");
  // The class table has no entry for the type and domain.
  EXPECT_EQ(std::string(adapter->getClass().c_str()), "generic");
  EXPECT_EQ(std::string(adapter->getSubClass().c_str()), "generic");

  loadInto(*adapter);
  EXPECT_EQ(values(nth(a, 0)), (std::vector<double>{101, 102, 103}));
  EXPECT_EQ(values(nth(a, 1)), (std::vector<double>{1.5, 2.5, 3.5}));
  EXPECT_EQ(values(nth(a, 2)), (std::vector<double>{1e-3, 12345.678, -7}));
  // Character fields become texts: inner blanks kept, a full field whole.
  EXPECT_EQ(texts(nth(a, 3)), (std::vector<std::string>{"a b", "", "12345678"}));
  EXPECT_EQ(texts(nth(a, 4)), (std::vector<std::string>{"first  comment", "x", "last"}));
}

TEST_F(TamPlainAdapterTest, KeysAreTheArraysTheTableMarksInTheirOrder) {
  // Only the markings set to true make keys: SHOT.POINT and DEPTH.BELOW.DATUM become keys,
  // ELEVATION does not.
  server.put("line12", QvdDatasetBuilder(dictionary(), "TST", "v2", "alice")
                           .table("TST", "2D")
                           .column("ELEV", {1})
                           .column("SP", {2})
                           .column("DEPT", {3})
                           .key("SP", false)
                           .key("SP", true)
                           .key("ELEV", false)
                           .key("DEPT", true)
                           .dataset());
  // A translation line for type TST and domain 2D gives class plain and subclass table; dropping
  // the loaded table makes the next open read the new file.
  std::ofstream(tree.release() + "SystemFiles/TamClassTranslations.txt") << "plain table TST 2D\n";
  TamClassNamesTranslator::dropTable();
  reopenProject();
  auto adapter = opened<TamPlainAdapter>("tst,v2,alice,2d");
  // The attributes follow the table's array order, with ELEV first here.
  EXPECT_EQ(names(adapter->getAttributeList()),
            (std::vector<std::string>{"ELEVATION", "SHOT.POINT", "DEPTH.BELOW.DATUM"}));
  std::vector<std::string> keys;
  for (auto k = adapter->getKeyList().beginKey(); k != adapter->getKeyList().endKey(); ++k)
    keys.push_back(k->getName().c_str());
  EXPECT_EQ(keys, (std::vector<std::string>{"SHOT.POINT", "DEPTH.BELOW.DATUM"}));
  EXPECT_EQ(std::string(adapter->getClass().c_str()), "plain");
  EXPECT_EQ(std::string(adapter->getSubClass().c_str()), "table");
}

TEST_F(TamPlainAdapterTest, WritesByCodeAndFormatAndReadsBackAfterAFreshActivation) {
  // Each mode writes its own version, v2 dotted and v3 coded, so the two rounds do not meet.
  for (Capi::eAttributeConversion mode : {Capi::DottedName, Capi::CodedName}) {
    TamBuildAttribute::setAttributeConversion(mode);
    bool const coded = mode == Capi::CodedName;
    auto adapter = opened<TamPlainAdapter>("tst,v1,alice,2d");
    std::list<Attribute> written;
    add(written, coded ? "SP" : "SHOT.POINT", hINT32, {7, 8});
    add(written, coded ? "DEPT" : "DEPTH.BELOW.DATUM", hFLOAT64, {0.125, -1e10});
    add(written, coded ? "ELEV" : "ELEVATION", hFLOAT32, {9.5, 10.5});
    char const* const name = coded ? "tst,v3,alice,2d" : "tst,v2,alice,2d";
    // The attributes are written in the order SP, DEPT, ELEV, but the reload follows the table's
    // arrays, so values are checked as SP, ELEV, DEPT.
    writeAs(*adapter, name, written);
    reopenProject();
    auto again = opened<TamPlainAdapter>(name);
    loadInto(*again);
    std::list<Attribute> const& a = again->getAttributeList();
    // Every array of the written table comes back, and the text arrays left unwritten read as
    // empty texts.
    EXPECT_EQ(names(a), coded ? (std::vector<std::string>{"SP", "ELEV", "DEPT", "NAME", "LBL", "NOTE", "DESC", "COMM"})
                              : (std::vector<std::string>{"SHOT.POINT", "ELEVATION", "DEPTH.BELOW.DATUM",
                                                          "STATION.NAME", "LABEL", "NOTE.TEXT", "DESCRIPTION",
                                                          "COMMENT"}))
        << mode;
    EXPECT_EQ(values(nth(a, 0)), (std::vector<double>{7, 8})) << mode;
    // ELEV was written as a 32-bit float; 9.5 and 10.5 are held exactly in that format.
    EXPECT_EQ(values(nth(a, 1)), (std::vector<double>{9.5, 10.5})) << mode;
    EXPECT_EQ(values(nth(a, 2)), (std::vector<double>{0.125, -1e10})) << mode;
    EXPECT_EQ(texts(nth(a, 3)), (std::vector<std::string>{"", ""})) << mode;
  }
}

TEST_F(TamPlainAdapterTest, ATableWithoutRowsLoadsAsEmpty) {
  // The table has no columns and no rows, so the load returns before any read.
  server.put("line12", QvdDatasetBuilder(dictionary(), "TST", "v4", "alice").table("TST", "2D").dataset());
  reopenProject();
  auto adapter = opened<TamPlainAdapter>("tst,v4,alice,2d");
  loadInto(*adapter);
  EXPECT_EQ(adapter->getNInstances(), 0u);
}

TEST_F(TamPlainAdapterTest, FatalCases) {
  // Each case names the step, the method expected to raise and the start of the reason; only the
  // start is compared because a Qvd error string may follow.
  struct Case {
    char const* what;
    std::function<void()> run;
    char const* method;
    std::string reason;
  };
  // Opens the dataset, removes its first object so the table is gone, and runs the step on the
  // same adapter.
  auto withoutTable = [this](auto&& then) {
    auto a = exposed<TamPlainAdapter>();
    a->open("tst,v1,alice,2d");
    QvdRemove(QvdFirst(a->myDataset));
    then(*a);
  };
  std::vector<Case> const cases = {
      {"no table at init",
       [&] { withoutTable([this](auto& a) { a.init(a.getKeyList(), a.getAttributeList(), properties); }); },
       "TamPlainAdaptor::doInit", "The table doesn't exist for TST,v1,alice,2D.\n"},
      {"no table at load", [&] { withoutTable([this](auto& a) { loadInto(a); }); }, "TamPlainAdaptor::doLoad",
       "The table doesn't exist for TST,v1,alice,2D.\n"},
      {"no table when writing",
       [&] {
         withoutTable([this](auto& a) {
           std::list<Attribute> values;
           add(values, "SHOT.POINT", hINT32, {1});
           // writeAll is called directly, so the missing table is refused by the lookup in
           // doWriteAll.
           a.writeAll(values, properties);
         });
       },
       "TamPlainAdapter::writeAll", "Error finding table for TST,v1,alice,2D:"},
      {"short read",
       [this] {
         auto a = opened<TamPlainAdapter>("tst,v1,alice,2d");
         a->myOpenForRead();
         QvdRead(QvdFirst(a->myDataset), 2);  // a load now reads 1 of 3 rows
         loadInto(*a);
       },
       "TamPlainAdaptor::doLoad", "Error reading table. "},
      {"a text attribute",
       [this] {
         auto a = opened<TamPlainAdapter>("tst,v1,alice,2d");
         std::list<Attribute> values;
         add(values, "SHOT.POINT", hINT32, {1});
         // A text attribute reaches getFormat, which refuses hSTRING before anything is written.
         values.push_back(Attribute("COMMENT", "", hSTRING, 1, 0.0, 0.0));
         values.back().resize(1, nullptr, nullptr, nullptr);
         writeAs(*a, "tst,v5,alice,2d", values);
       },
       "TamBuildAttribute::getFormat", "Unexpected DataType hSTRING"},
      {"an attribute without an array",
       [this] {
         auto a = opened<TamPlainAdapter>("tst,v1,alice,2d");
         std::list<Attribute> values;
         add(values, "SHOT.POINT", hINT32, {1});
         // NO.SUCH has no array in the table under its dictionary code.
         add(values, "NO.SUCH", hINT32, {1});
         writeAs(*a, "tst,v5,alice,2d", values);
       },
       "TamPlainAdapter::writeAll", "no Qvd array for attribute NO.SUCH"},
      {"an attribute shorter than the rows",
       [this] {
         auto a = opened<TamPlainAdapter>("tst,v1,alice,2d");
         std::list<Attribute> values;
         add(values, "SHOT.POINT", hINT32, {1, 2});
         // SHOT.POINT sets two rows, but ELEVATION has only one.
         add(values, "ELEVATION", hFLOAT32, {1});
         writeAs(*a, "tst,v5,alice,2d", values);
       },
       "TamPlainAdapter::writeAll", "Attribute ELEVATION holds 1 instances, fewer than the 2 rows written."},
      {"no instances",
       [this] {
         auto a = opened<TamPlainAdapter>("tst,v1,alice,2d");
         std::list<Attribute> values;
         // With no instances, n is 0 and passes the count check; the refusal comes from
         // getPointer(1) during binding.
         add(values, "SHOT.POINT", hINT32, {});
         writeAs(*a, "tst,v5,alice,2d", values);
       },
       "Attribute::getPointer(atInstance) const", "Attribute SHOT.POINT has no data"},
  };
  for (Case const& c : cases) {
    Raised const r = quietlyRaisedBy(c.run);
    EXPECT_EQ(r.method, c.method) << c.what;
    EXPECT_EQ(r.reason.substr(0, c.reason.size()), c.reason) << c.what;
  }
  // No case, whichever step it fails at, leaves a v5 dataset.
  EXPECT_FALSE(server.has("line12", "TST", "v5", "alice"));
}

}  // namespace
