/*
 * Tests the depth adapter against a test server that the fixture seeds with a three-row "FD"
 * dataset at version v1. The tests cover reading rows into attributes, writing a mixed attribute
 * list then checking the stored table and a fresh reload, and loading a table without rows. A last
 * test drives each fatal path and compares each report's origin and the start of its text.
 * storedRows decodes what the server holds, so writes are checked without going through the
 * adapter.
 */
#include "tamsu/TamWDepthAdapter.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "qvd/Qvd.h"
#include "qvd/QvdFormat.h"
#include "qvd/testing/QvdDatasetBuilder.h"
#include "tamsu/testing/TamAdapterTest.h"
#include "utility/testing/TestSupport.h"

namespace {

class TamWDepthAdapterTest : public TamAdapterTest {
 protected:
  void SetUp() override {
    TamAdapterTest::SetUp();
    // Rows: inline, crossline, depth.
    server.put("line12", QvdDatasetBuilder::waterDepth(dictionary(), "v1", "alice",
                                                       {{10, 100, 55.5, 0}, {10, 101, 56.5, 0}, {11, 100, 57.25, 0}}));
  }

  // The rows of the stored "FD"/"3D" table as "inline crossline depth".
  std::vector<std::string> storedRows(char const* version) const {
    // Reads the dataset straight from the server by project, type, version and owner, independent
    // of the adapter under test.
    QvdStoredDataset const d = server.get("line12", "FD", version, "alice");
    std::vector<std::string> rows;
    for (QvdStoredTable const& t : d.tables) {
      // Tables of other domains are skipped; each "3D" table adds its records in order.
      if (t.domain != qvd::packCode("3D")) continue;
      std::vector<std::vector<double>> columns;
      for (char const* code : {"INL", "CRL", "FD"}) {
        // A column whose array is absent stays zero-filled, since values starts as zeros and no
        // load runs for it.
        std::vector<double> values(t.records);
        for (QvdStoredAttribute const& a : t.attributes)
          if (a.code == qvd::packCode(code)) {
            std::string why;
            // Converts each stored array from its own format and width into doubles; the reason
            // text is not checked.
            QvdFormat::load(QvdFormat(a.format, a.width), a.data.data(), QvdFormat::number(qvd::formatDBL),
                            values.data(), t.records, why);
          }
        columns.push_back(values);
      }
      for (std::size_t i = 0; i < t.records; ++i) {
        std::ostringstream row;
        // Columns are printed in INL, CRL, FD order, so "20 200 1.5" reads as inline 20, crossline
        // 200, depth 1.5.
        row << columns[0][i] << " " << columns[1][i] << " " << columns[2][i];
        rows.push_back(row.str());
      }
    }
    return rows;
  }
};

TEST_F(TamWDepthAdapterTest, RowsLoadAsCrosslineInlineAndValue) {
  // After opening, the keys and attributes exist but hold no instances until loadInto.
  auto adapter = opened<TamWDepthAdapter>("fd,v1,alice,3d");
  EXPECT_EQ(std::string(adapter->getClass().c_str()), "mapdata");
  EXPECT_EQ(std::string(adapter->getSubClass().c_str()), "normal");
  EXPECT_EQ(names(adapter->getAttributeList()), (std::vector<std::string>{"XVAL", "YVAL", "ATVAL"}));
  KeyList const& keys = adapter->getKeyList();
  ASSERT_EQ(keys.getNKeys(), 2u);
  EXPECT_EQ(std::string(keys.beginKey()->getName().c_str()), "XVAL");
  EXPECT_EQ(std::string((keys.beginKey() + 1)->getName().c_str()), "YVAL");
  for (Attribute const& a : adapter->getAttributeList()) EXPECT_EQ(a.getDataType(), hFLOAT32);
  EXPECT_EQ(adapter->getNInstances(), 0u);
  loadInto(*adapter);
  std::list<Attribute> const& a = adapter->getAttributeList();
  // Fixture rows are (inline, crossline, depth), so XVAL takes the crosslines 100, 101, 100 and
  // YVAL the inlines 10, 10, 11.
  EXPECT_EQ(values(a.front()), (std::vector<double>{100, 101, 100}));
  EXPECT_EQ(values(*std::next(a.begin())), (std::vector<double>{10, 10, 11}));
  EXPECT_EQ(values(a.back()), (std::vector<double>{55.5, 56.5, 57.25}));
  EXPECT_EQ(adapter->getNInstances(), 3u);
}

TEST_F(TamWDepthAdapterTest, WritingTakesTheFirstFurtherFloatAttributeAsTheValue) {
  auto adapter = opened<TamWDepthAdapter>("fd,v1,alice,3d");
  std::list<Attribute> written;
  add(written, "XVAL", hFLOAT32, {200, 201});
  add(written, "NAME", hINT32, {7, 8});  // not a float: skipped
  add(written, "YVAL", hFLOAT32, {20, 21});
  add(written, "DEPTH", hFLOAT32, {1.5, 2.5});
  add(written, "OTHER", hFLOAT32, {9, 9});  // only the first further float is written
  // Expected binding: XVAL 200, 201 to CRL, YVAL 20, 21 to INL, DEPTH 1.5, 2.5 to FD; NAME and
  // OTHER never reach the table.
  writeAs(*adapter, "fd,v2,alice,3d", written);
  EXPECT_EQ(storedRows("v2"), (std::vector<std::string>{"20 200 1.5", "21 201 2.5"}));
  // One replace request means the whole table went to the server in a single write.
  EXPECT_EQ(requestCount("replace line12 FD v2 alice"), 1);

  // A fresh activation reads what was written.
  reopenProject();
  auto again = opened<TamWDepthAdapter>("fd,v2,alice,3d");
  loadInto(*again);
  // The depth written from DEPTH comes back under ATVAL, the last attribute doInit declares.
  EXPECT_EQ(values(again->getAttributeList().back()), (std::vector<double>{1.5, 2.5}));
}

TEST_F(TamWDepthAdapterTest, ATableWithoutRowsLoadsAsAnEmptyMap) {
  // An empty row list gives a zero-length table, which takes doLoad's early return.
  server.put("line12", QvdDatasetBuilder::waterDepth(dictionary(), "v3", "alice", {}));
  auto adapter = opened<TamWDepthAdapter>("fd,v3,alice,3d");
  loadInto(*adapter);
  EXPECT_EQ(adapter->getNInstances(), 0u);
  // All three attributes remain, each resized to zero instances.
  EXPECT_EQ(adapter->getAttributeList().size(), 3u);
}

TEST_F(TamWDepthAdapterTest, FatalCases) {
  // Version v5 holds only a "2D" table, which the domain case below opens.
  server.put("line12", QvdDatasetBuilder(dictionary(), "FD", "v5", "alice").table("FD", "2D").column("CDP", {1}));
  struct Case {
    char const* what;
    std::function<void()> run;
    char const* method;
    std::string reason;
  };
  std::vector<Case> const cases = {
      {"no table of the domain",
       [this] {
         auto a = exposed<TamWDepthAdapter>();
         a->open("fd,v1,alice,3d");
         // The table is removed after opening but before init, so doInit's myTable is the check
         // that finds none.
         QvdRemove(QvdFirst(a->myDataset));
         a->init(a->getKeyList(), a->getAttributeList(), properties);
       },
       "TamWDepthAdapter::doInit", "The 3D domain table doesn't exist for FD,v1,alice,3D.\n"},
      {"a domain other than 3D", [this] { opened<TamWDepthAdapter>("fd,v5,alice,2d"); }, "TamWDepthAdapter::doInit",
       "Unknown domain 2D."},
      {"no table when loading",
       [this] {
         auto a = opened<TamWDepthAdapter>("fd,v1,alice,3d");
         a->myOpenForRead();
         // Removed after the read is opened, so doLoad's own myTable is what reports the missing
         // table.
         QvdRemove(QvdFirst(a->myDataset));
         loadInto(*a);
       },
       "TamWDepthAdapter::doLoad", "The 3D domain table doesn't exist for FD,v1,alice,3D.\n"},
      {"short read",
       [this] {
         auto a = opened<TamWDepthAdapter>("fd,v1,alice,3d");
         a->myOpenForRead();
         std::vector<float> scratch(3);
         QvdObject table = QvdFirst(a->myDataset);
         // Binds three scratch floats to the first array, so the one-row read has storage to fill.
         QvdSet(QvdFirst(table), QvdNfmt, qvd::formatFLT, QvdNvalues, scratch.data(), 0);
         QvdRead(table, 1);  // the table's position moves on: a load reads 2 of 3 rows
         loadInto(*a);
       },
       "TamWDepthAdaptor::load", "Error reading table for FD,v1,alice,3D. "},
      {"no table when writing",
       [this] {
         auto a = opened<TamWDepthAdapter>("fd,v1,alice,3d");
         // A new version is created so that writeAll targets a table that is then removed.
         a->create("fd,v6,alice,3d", KeyList());
         a->myOpenForWrite();
         QvdRemove(QvdFirst(a->myDataset));
         std::list<Attribute> values;
         add(values, "XVAL", hFLOAT32, {1});
         a->writeAll(values, properties);
       },
       "TamWDepthAdapter::doWriteAll", "Error finding table for FD,v6,alice,3D:"},
      {"no crossline array in a 2-D table",
       [this] {
         auto a = opened<TamWDepthAdapter>("fd,v1,alice,3d");
         std::list<Attribute> values;
         add(values, "XVAL", hFLOAT32, {1});
         // The 2-D table has no CRL array, so binding XVAL is where this write fails.
         writeAs(*a, "fd,v6,alice,2d", values);
       },
       "TamWDepthAdapter::doWriteAll", "no Qvd array for attribute CRL"},
      {"no instances",
       [this] {
         auto a = opened<TamWDepthAdapter>("fd,v1,alice,3d");
         // The freshly opened attributes hold no instances, so getFloat32Pointer(1) raises the
         // fatal itself, under the attribute's origin.
         writeAs(*a, "fd,v7,alice,3d", a->getAttributeList());
       },
       "Attribute::getPointer(atInstance) const", "Attribute XVAL has no data"},
      {"a value attribute shorter than the rows",
       [this] {
         auto a = opened<TamWDepthAdapter>("fd,v1,alice,3d");
         std::list<Attribute> values;
         add(values, "XVAL", hFLOAT32, {1, 2, 3});
         add(values, "YVAL", hFLOAT32, {1, 2, 3});
         add(values, "ATVAL", hFLOAT32, {1});
         // ATVAL is the first non-key float, so it is length-checked and fails with 1 instance
         // against 3 rows before any write.
         writeAs(*a, "fd,v8,alice,3d", values);
       },
       "TamWDepthAdapter::doWriteAll", "Attribute ATVAL holds 1 instances, fewer than the 3 rows written."},
  };
  for (Case const& c : cases) {
    // Only the start of each text is compared, since some texts end with the client's error
    // string.
    Raised const r = quietlyRaisedBy(c.run);
    EXPECT_EQ(r.method, c.method) << c.what;
    EXPECT_EQ(r.reason.substr(0, c.reason.size()), c.reason) << c.what;
  }
  // None of the failed writes left a stored version.
  EXPECT_FALSE(server.has("line12", "FD", "v6", "alice"));
  EXPECT_FALSE(server.has("line12", "FD", "v7", "alice"));
  EXPECT_FALSE(server.has("line12", "FD", "v8", "alice"));
}

}  // namespace
