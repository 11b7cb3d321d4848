/*
 * Tests TamVelocityAdapter against the fixture's Qvd server. SetUp stores a 2-D velocity dataset
 * of five rows. SetUp and TearDown both clear the end-velocity environment variable and Capi's
 * switch, since each outlives a single test. The cases cover cutting rows into functions where the
 * location changes, and hiding and restoring end samples with the function's own, the first-found,
 * the property or the default velocity. They also cover 3-D round trips and refusals, reading
 * across block boundaries, tables without rows, and fatal cases. storedRows turns a written
 * dataset back into text rows for comparison.
 */
#include "tamsu/TamVelocityAdapter.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "client/Capi.h"
#include "naming/AttributeDefinition.h"
#include "qvd/Qvd.h"
#include "qvd/QvdFormat.h"
#include "qvd/testing/QvdDatasetBuilder.h"
#include "tamsu/testing/TamAdapterTest.h"
#include "utility/MessageHandling.h"
#include "utility/testing/MessageRecorder.h"
#include "utility/testing/TestSupport.h"

namespace {

using Row = QvdDatasetBuilder::Row;

class TamVelocityAdapterTest : public TamAdapterTest {
 public:
  // As a friend, the free helper can reach the fixture's protected opened, writeAs and storedRows.
  friend std::vector<std::string> writeUnloaded(TamVelocityAdapterTest& t);

 protected:
  void SetUp() override {
    TamAdapterTest::SetUp();
    defineAttributes();
    // This variable feeds the ("CAPITAM", "QVDENDVELOCITY") system property, as
    // OrWithTheVelocityOfItsProperty shows; clearing it lets the default case get 5000.
    unsetenv("SP_CAPITAM_QVDENDVELOCITY");
    // The switch is process-wide, so every test starts with it off.
    Capi::hideCapiTam9999(false);
    // CDPs 10, 10, 20, 10: three functions.
    server.put("line12", QvdDatasetBuilder::velocity(dictionary(), "v1", "alice", "2D",
                                                     {{10, 0, 0, 1500},
                                                      {10, 0, 99999, 4000},
                                                      {20, 0, 100, 1600},
                                                      {10, 0, 200, 1700},
                                                      {10, 0, 99999, 4500}}));
  }
  void TearDown() override {
    unsetenv("SP_CAPITAM_QVDENDVELOCITY");
    Capi::hideCapiTam9999(false);
    TamAdapterTest::TearDown();
  }

  // One function: CMP 7, one sample at 50 ms of 2000 m/s.
  static std::list<Attribute> oneFunction();
  // n counts from zero: nth(list, 1) is the second attribute.
  static Attribute const& nth(std::list<Attribute> const& list, std::size_t n) { return *std::next(list.begin(), n); }
  // Instances and samples both count from 1, as in Attribute's getLength and getValue.
  static std::vector<double> instance(Attribute const& a, unsigned int k) {
    std::vector<double> out;
    for (int j = 1; j <= a.getLength(k); ++j) out.push_back(a.getValue(k, j));
    return out;
  }
  // The stored TV/2D rows as "cdp time velocity".
  std::vector<std::string> storedRows(char const* version) const {
    QvdStoredDataset const d = server.get("line12", "VI", version, "alice");
    std::vector<std::string> rows;
    for (QvdStoredTable const& t : d.tables) {
      std::vector<std::vector<double>> columns;
      for (char const* code : {"CDP", "TIME", "VEL"}) {
        std::vector<double> values(t.records);
        for (QvdStoredAttribute const& a : t.attributes)
          if (a.code == qvd::packCode(code)) {
            std::string why;
            QvdFormat::load(QvdFormat(a.format, a.width), a.data.data(), QvdFormat::number(qvd::formatDBL),
                            values.data(), t.records, why);
          }
        columns.push_back(values);
      }
      for (std::size_t i = 0; i < t.records; ++i)
        rows.push_back(std::to_string(int(columns[0][i])) + " " + std::to_string(int(columns[1][i])) + " " +
                       std::to_string(int(columns[2][i])));
    }
    return rows;
  }
};

TEST_F(TamVelocityAdapterTest, RowsAreCutIntoFunctionsWhereTheLocationChanges) {
  auto adapter = opened<TamVelocityAdapter>("vi,v1,alice,2d");
  EXPECT_EQ(std::string(adapter->getClass().c_str()), "velocity");
  EXPECT_EQ(std::string(adapter->getSubClass().c_str()), "time_rms");
  std::list<Attribute> const& a = adapter->getAttributeList();
  EXPECT_EQ(names(a), (std::vector<std::string>{"CMP", "TIMES.RMSVELS", "VELOCITIES.RMS"}));
  loadInto(*adapter);
  // A location that returns (CDP 10 after 20) starts a new function, giving three functions from
  // five rows.
  EXPECT_EQ(values(nth(a, 0)), (std::vector<double>{10, 20, 10}));
  // With the switch off, the end sample 99999 is kept as an ordinary time.
  EXPECT_EQ(instance(nth(a, 1), 1), (std::vector<double>{0, 99999}));
  EXPECT_EQ(instance(nth(a, 2), 3), (std::vector<double>{1700, 4500}));
  // Switch off: written exactly as read.
  writeAs(*adapter, "vi,v2,alice,2d", a);
  // A write with the switch off reproduces the original rows one for one.
  EXPECT_EQ(storedRows("v2"), storedRows("v1"));
}

TEST_F(TamVelocityAdapterTest, HiddenEndSamplesKeepTheirOwnVelocities) {
  Capi::hideCapiTam9999(true);
  auto adapter = opened<TamVelocityAdapter>("vi,v1,alice,2d");
  loadInto(*adapter);
  std::list<Attribute> const& a = adapter->getAttributeList();
  EXPECT_EQ(instance(nth(a, 1), 1), (std::vector<double>{0}));
  EXPECT_EQ(instance(nth(a, 1), 2), (std::vector<double>{100}));  // no end sample: nothing removed
  EXPECT_EQ(instance(nth(a, 1), 3), (std::vector<double>{200}));
  writeAs(*adapter, "vi,v2,alice,2d", a);
  // Each function gets its own end velocity back; the one without takes the first function's.
  EXPECT_EQ(storedRows("v2"), (std::vector<std::string>{"10 0 1500", "10 99999 4000", "20 100 1600",
                                                        "20 99999 4000", "10 200 1700", "10 99999 4500"}));
}

// Writes one function (CMP 7, one sample at 50 ms, 2000 m/s) of a store never loaded; its stored rows.
std::vector<std::string> writeUnloaded(TamVelocityAdapterTest& t);

TEST_F(TamVelocityAdapterTest, AStoreNeverLoadedEndsWithTheDefaultVelocity) {
  Capi::hideCapiTam9999(true);
  // Nothing was loaded and no property is set, so the end velocity is 5000.
  EXPECT_EQ(writeUnloaded(*this), (std::vector<std::string>{"7 50 2000", "7 99999 5000"}));
}

TEST_F(TamVelocityAdapterTest, OrWithTheVelocityOfItsProperty) {
  Capi::hideCapiTam9999(true);
  // The overwrite flag 1 replaces any value already in the environment.
  setenv("SP_CAPITAM_QVDENDVELOCITY", "6000", 1);
  EXPECT_EQ(writeUnloaded(*this), (std::vector<std::string>{"7 50 2000", "7 99999 6000"}));
}

TEST_F(TamVelocityAdapterTest, ThreeDFunctionsAndRefusals) {
  // Rows (5,7) and (5,8) make two functions; the second function holds two samples.
  server.put("line12", QvdDatasetBuilder::velocity(dictionary(), "v5", "alice", "3D",
                                                   {{5, 7, 0, 1500}, {5, 8, 0, 1600}, {5, 8, 10, 1700}}));
  reopenProject();
  auto adapter = opened<TamVelocityAdapter>("vi,v5,alice,3d");
  loadInto(*adapter);
  std::list<Attribute> const& a = adapter->getAttributeList();
  EXPECT_EQ(names(a), (std::vector<std::string>{"INLINE", "CROSSLINE", "TIMES.RMSVELS", "VELOCITIES.RMS"}));
  EXPECT_EQ(values(nth(a, 1)), (std::vector<double>{7, 8}));
  EXPECT_EQ(instance(nth(a, 3), 2), (std::vector<double>{1600, 1700}));
  // The 3-D writer gives every row its function's inline and crossline.
  writeAs(*adapter, "vi,v7,alice,3d", a);
  reopenProject();
  {
    PropertyI own;
    auto again = openedInto<TamVelocityAdapter>("vi,v7,alice,3d", own, true);
    std::list<Attribute> const& b = again->getAttributeList();
    EXPECT_EQ(values(nth(b, 0)), (std::vector<double>{5, 5}));
    EXPECT_EQ(values(nth(b, 1)), (std::vector<double>{7, 8}));
    EXPECT_EQ(instance(nth(b, 2), 2), (std::vector<double>{0, 10}));
    EXPECT_EQ(instance(nth(b, 3), 2), (std::vector<double>{1600, 1700}));
  }

  // Paired lengths must agree before anything is bound.
  std::list<Attribute> uneven;
  // Each attribute is copied together with its data, so shortening one below leaves a unchanged.
  for (Attribute const& x : a) {
    uneven.push_back(x);
    uneven.back().copyData(x);
  }
  // Function 2's velocities are cut to one sample while its times keep two.
  std::next(uneven.begin(), 3)->setInstanceLength(2, 1);
  Raised const r = quietlyRaisedBy([&] { writeAs(*adapter, "vi,v6,alice,3d", uneven); });
  EXPECT_EQ(r.method, "TamVelocityAdapter::myWrite3dQvdStore");
  EXPECT_EQ(r.reason, "Function 2 of VI,v6,alice,3D has 2 values of TIMES.RMSVELS and 1 of VELOCITIES.RMS.");
  // After the refusal, no v6 dataset exists on the server.
  EXPECT_FALSE(server.has("line12", "VI", "v6", "alice"));

  // A key list of another length is an error, and nothing is written.
  adapter->getKeyList().addKey(nth(a, 2));
  std::vector<std::string> log;
  {
    // The recorder gathers the error into log as "ERROR:origin:text".
    MessageHandling recording(MessageHandling::optionException, new MessageRecorder(log));
    adapter->writeAll(a, properties);
  }
  EXPECT_EQ(log, (std::vector<std::string>{"ERROR:TamVelocityAdapter::doWriteAll:Wrong number of Attributes <3> in "
                                           "AttributeList for VI,v6,alice,3D"}));
}

// Tables longer than the rows read at a time (16384): functions that start
// on a block's first row, run across a block's end or hold one row, the
// location changing in either key or both; halves of times round away from zero.
TEST_F(TamVelocityAdapterTest, LongTablesAreCutAcrossTheirReadBlocks) {
  for (char const* domain : {"2D", "3D"}) {
    bool const threeD = std::string(domain) == "3D";
    // 16381 + 3 = 16384, so the second function ends on the first block's last row, and the
    // one-row third function starts the next block.
    std::vector<int> lengths = {16381, 3, 1};  // the second ends on the block's last row
    std::mt19937 random(7);
    // Functions of 1 to 40 rows are added until the total reaches 40000, seeded so that each run
    // builds the same table.
    for (std::size_t rows = 16385; rows < 40000;) lengths.push_back(1 + int(random() % 40)), rows += lengths.back();
    lengths.push_back(1);
    std::vector<Row> rows;
    std::vector<std::vector<double>> locations(2);
    std::vector<std::vector<double>> times;
    std::vector<std::vector<double>> velocities;
    int first = 100;
    int crossline = 1;
    for (std::size_t f = 0; f < lengths.size(); ++f) {
      // step 0 changes only the inline, step 1 only the crossline, and step 2 both; in 2-D the CDP
      // changes every time.
      unsigned const step = random() % 3;  // the inline (CDP) changes, the crossline, or both
      // Alternating +3 and -1 never gives two neighbouring functions the same CDP.
      if (step != 1 || !threeD) first += f % 2 == 0 ? 3 : -1;
      if (step != 0 && threeD) ++crossline;
      locations[0].push_back(first);
      locations[1].push_back(crossline);
      times.emplace_back();
      velocities.emplace_back();
      for (int j = 0; j < lengths[f]; ++j) {
        // Times run from -2.5 to 2.5 in halves; row 0 stores -2.5, which is expected back as -3.
        double const time = 0.5 * double(int(rows.size() % 11) - 5);
        // A quarter fraction is exact in float32 for these sizes, so velocities compare equal
        // after the round trip.
        double const velocity = 1500.25 + double(rows.size() % 1000);
        rows.push_back({first, crossline, time, velocity});
        times.back().push_back(std::round(time));
        velocities.back().push_back(velocity);
      }
    }
    // Each domain uses its own version, so the 2-D and 3-D datasets do not collide.
    std::string const version = threeD ? "v13" : "v12";
    server.put("line12", QvdDatasetBuilder::velocity(dictionary(), version, "alice", domain, rows));
    reopenProject();
    auto adapter = opened<TamVelocityAdapter>(("vi," + version + ",alice," + domain).c_str());
    loadInto(*adapter);
    std::list<Attribute> const& a = adapter->getAttributeList();
    std::size_t const keys = threeD ? 2 : 1;
    // An ASSERT here ends the test, because a wrong function count would make the indexing below
    // run past the end.
    ASSERT_EQ(nth(a, 0).getNInstances(), lengths.size()) << domain;
    for (std::size_t k = 0; k < keys; ++k) EXPECT_EQ(values(nth(a, k)), locations[k]) << domain;
    for (unsigned int f = 1; f <= lengths.size(); ++f) {
      ASSERT_EQ(instance(nth(a, keys), f), times[f - 1]) << domain << " function " << f;
      ASSERT_EQ(instance(nth(a, keys + 1), f), velocities[f - 1]) << domain << " function " << f;
    }
  }
}

std::list<Attribute> TamVelocityAdapterTest::oneFunction() {
  std::list<Attribute> written;
  add(written, "CMP", hINT32, {7});
  written.push_back(AttributeDefinition::getDefinition(hUCString("TIMES.RMSVELS"), 0, 0.0, 0.0));
  // The resize gives one instance holding one sample.
  written.back().resize(1, nullptr, new int[1]{1}, nullptr);
  written.back().getInt32Pointer(1)[0] = 50;
  written.push_back(AttributeDefinition::getDefinition(hUCString("VELOCITIES.RMS"), 0, 0.0, 0.0));
  written.back().resize(1, nullptr, new int[1]{1}, nullptr);
  written.back().getFloat32Pointer(1)[0] = 2000;
  return written;
}

std::vector<std::string> writeUnloaded(TamVelocityAdapterTest& t) {
  // The adapter is opened on v1 but never loaded, so myEndVelocity stays unset for the write to
  // v3.
  auto adapter = t.opened<TamVelocityAdapter>("vi,v1,alice,2d");
  t.writeAs(*adapter, "vi,v3,alice,2d", TamVelocityAdapterTest::oneFunction());
  return t.storedRows("v3");
}

TEST_F(TamVelocityAdapterTest, ATableWithoutRowsLeavesTheStoreEmptyAndTheEndVelocityUnset) {
  // This dataset has a velocity table that holds no rows.
  server.put("line12", QvdDatasetBuilder::velocity(dictionary(), "v7", "alice", "2D", {}));
  reopenProject();
  Capi::hideCapiTam9999(true);
  auto adapter = opened<TamVelocityAdapter>("vi,v7,alice,2d");
  loadInto(*adapter);
  for (Attribute const& a : adapter->getAttributeList()) EXPECT_EQ(a.getNInstances(), 0u) << a.getName().c_str();
  // No end velocity was found: a write ends with the default.
  writeAs(*adapter, "vi,v3,alice,2d", oneFunction());
  EXPECT_EQ(storedRows("v3"), (std::vector<std::string>{"7 50 2000", "7 99999 5000"}));

  // A store without instances cannot be written.
  Raised const r = quietlyRaisedBy([&] { writeAs(*adapter, "vi,v4,alice,2d", adapter->getAttributeList()); });
  EXPECT_EQ(r.reason.substr(0, 10), "Attribute ");
  EXPECT_EQ(r.reason.substr(r.reason.size() - 12), " has no data");
  EXPECT_FALSE(server.has("line12", "VI", "v4", "alice"));
}

TEST_F(TamVelocityAdapterTest, FatalCases) {
  server.put("line12", QvdDatasetBuilder::velocity(dictionary(), "v5", "alice", "3D", {{5, 7, 0, 1500}}));
  // The domain TIME is refused when the store is opened, as "another domain" expects.
  server.put("line12", QvdDatasetBuilder::velocity(dictionary(), "v8", "alice", "TIME", {{5, 7, 0, 1500}}));
  reopenProject();
  // Opens the store and loads it, its table of domain removed before init or after it.
  auto readWithout = [this](char const* name, char const* domain, bool afterInit) {
    return [=] {
      auto a = exposed<TamVelocityAdapter>();
      a->open(name);
      // This removes the "TV" table of the given domain from the open dataset.
      auto remove = [&] { QvdRemove(QvdFind(a->myDataset, QvdNdomain, QvdDtDom(domain), QvdNtype, QvdDtTyp("TV"), 0)); };
      if (!afterInit) remove();
      PropertyI own;
      a->init(a->getKeyList(), a->getAttributeList(), own);
      // The dataset is opened for reading before load, after init has run.
      a->myOpenForRead();
      if (afterInit) remove();
      a->load(a->getKeyList(), a->getAttributeList(), own);
    };
  };
  auto writeWithout = [this](char const* name, char const* target, char const* domain) {
    return writtenWithoutTable<TamVelocityAdapter>(name, target, "TV", domain);
  };
  expectRefusals({
      {"no table when opened", readWithout("vi,v1,alice,2d", "2D", false), "TamVelocityAdapter::doInit",
       "The 2D domain table doesn't exist for VI,v1,alice,2D.\n"},
      {"no table when loaded", readWithout("vi,v5,alice,3d", "3D", true), "TamVelocityAdapter::doLoad",
       "The 3D domain table doesn't exist for VI,v5,alice,3D.\n"},
      {"another domain",
       [this] {
         PropertyI own;
         openedInto<TamVelocityAdapter>("vi,v8,alice,time", own);
       },
       "TamVelocityAdapter::doInit", "Unknown domain TIME."},
      {"short read",
       [this] {
         auto a = opened<TamVelocityAdapter>("vi,v1,alice,2d");
         a->myOpenForRead();
         // Reading 3 records ahead of the load makes the load's own read come up short.
         QvdRead(QvdFirst(a->myDataset), 3);
         loadInto(*a);
       },
       "TamVelocityAdapter::doLoad", "Error reading table for VI,v1,alice,2D. "},
      {"no 2-D table to write", writeWithout("vi,v1,alice,2d", "vi,v9,alice,2d", "2D"),
       "TamVelocityAdapter::myWrite2dQVDStore", "Error finding table for VI,v9,alice,2D:"},
      {"no 3-D table to write", writeWithout("vi,v5,alice,3d", "vi,v9,alice,3d", "3D"),
       "TamVelocityAdapter::myWrite3dQvdStore", "Error finding table for VI,v9,alice,3D:"},
  });
  // Neither write without a table left a v9 dataset on the server.
  EXPECT_FALSE(server.has("line12", "VI", "v9", "alice"));
}

}  // namespace
