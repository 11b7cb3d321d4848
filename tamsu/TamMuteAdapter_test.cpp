/*
 * Exercises the mute adapter against a fake server: the defined attributes and keys, loading
 * grouped rows into functions, round trips through written datasets in 3-D and 2-D, an empty
 * table, and the refusals each failure raises. The fixture holds a 3-D dataset whose four rows
 * form three functions.
 */
#include "tamsu/TamMuteAdapter.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "naming/AttributeDefinition.h"
#include "qvd/Qvd.h"
#include "qvd/testing/QvdDatasetBuilder.h"
#include "tamsu/testing/TamAdapterTest.h"
#include "utility/MessageHandling.h"
#include "utility/testing/MessageRecorder.h"
#include "utility/testing/TestSupport.h"

namespace {

class TamMuteAdapterTest : public TamAdapterTest {
 protected:
  void SetUp() override {
    TamAdapterTest::SetUp();
    defineAttributes();
    // (inline, crossline) = (5, 7), (5, 7), (5, 8), (6, 8): three functions of 2, 1 and 1 rows.
    server.put("line12", QvdDatasetBuilder::mute(dictionary(), "v1", "alice", "3D",
                                                 {{5, 7, 100.125, 40}, {5, 7, 2000.0625, 80}, {5, 8, 300, 50},
                                                  {6, 8, 400, 60}}));
  }
  static Attribute const& nth(std::list<Attribute> const& list, std::size_t n) { return *std::next(list.begin(), n); }
  // Returns the values of instance k, counted from 1; for MUTEOFFSETS and MUTETIMES these are one
  // function's offsets or times.
  static std::vector<double> instance(Attribute const& a, unsigned int k) {
    std::vector<double> out;
    for (int j = 1; j <= a.getLength(k); ++j) out.push_back(a.getValue(k, j));
    return out;
  }
};

TEST_F(TamMuteAdapterTest, FunctionsKeepTheirRowsAndOffsetsTheirPrecision) {
  auto adapter = opened<TamMuteAdapter>("mu,v1,alice,3d");
  EXPECT_EQ(std::string(adapter->getClass().c_str()), "mute");
  EXPECT_EQ(std::string(adapter->getSubClass().c_str()), "offset");
  std::list<Attribute> const& a = adapter->getAttributeList();
  EXPECT_EQ(names(a), (std::vector<std::string>{"INLINE", "CROSSLINE", "MUTEOFFSETS", "MUTETIMES"}));
  EXPECT_EQ(adapter->getKeyList().getNKeys(), 2u);
  loadInto(*adapter);
  // There is one key value per function, not per row: rows (5,7) and (5,7) form the first
  // function, so three values come back from four rows.
  EXPECT_EQ(values(nth(a, 0)), (std::vector<double>{5, 5, 6}));
  EXPECT_EQ(values(nth(a, 1)), (std::vector<double>{7, 8, 8}));
  EXPECT_EQ(instance(nth(a, 2), 1), (std::vector<double>{100.125, 2000.0625}));
  EXPECT_EQ(instance(nth(a, 3), 1), (std::vector<double>{40, 80}));
  EXPECT_EQ(instance(nth(a, 3), 3), (std::vector<double>{60}));

  // The data is written under another version and read back after a reopen, so the second load
  // starts from a fresh project.
  writeAs(*adapter, "mu,v2,alice,3d", a);
  reopenProject();
  auto again = opened<TamMuteAdapter>("mu,v2,alice,3d");
  loadInto(*again);
  EXPECT_EQ(values(nth(again->getAttributeList(), 1)), (std::vector<double>{7, 8, 8}));
  EXPECT_EQ(instance(nth(again->getAttributeList(), 2), 1), (std::vector<double>{100.125, 2000.0625}));
}

TEST_F(TamMuteAdapterTest, OneKeyWritesTheTwoDimensionalTable) {
  // A 2-D dataset opens with the single key CMP, so writing takes the 2-D path.
  server.put("line12", QvdDatasetBuilder::mute(dictionary(), "v3", "alice", "2D", {{11, 0, 10, 20}}));
  reopenProject();
  auto adapter = opened<TamMuteAdapter>("mu,v3,alice,2d");
  std::list<Attribute> written;
  add(written, "CMP", hINT32, {21, 22});
  written.push_back(AttributeDefinition::getDefinition(hUCString("MUTEOFFSETS"), 0, 0.0, 0.0));
  // These are two functions of 2 and 1 offsets. The three values lie one after another from
  // instance 1: offsets[0] and offsets[1] belong to the first function and offsets[2] to the
  // second, as the reload checks.
  written.back().resize(2, nullptr, new int[2]{2, 1}, nullptr);
  double* offsets = written.back().getFloat64Pointer(1);
  offsets[0] = 1.5;
  offsets[1] = 2.5;
  offsets[2] = 3.5;
  written.push_back(AttributeDefinition::getDefinition(hUCString("MUTETIMES"), 0, 0.0, 0.0));
  written.back().resize(2, nullptr, new int[2]{2, 1}, nullptr);
  // MUTETIMES is filled through a 32-bit pointer, while MUTEOFFSETS uses 64 bits.
  float* times = written.back().getFloat32Pointer(1);
  times[0] = 10;
  times[1] = 20;
  times[2] = 30;
  writeAs(*adapter, "mu,v4,alice,2d", written);
  reopenProject();
  auto again = opened<TamMuteAdapter>("mu,v4,alice,2d");
  loadInto(*again);
  std::list<Attribute> const& a = again->getAttributeList();
  EXPECT_EQ(values(nth(a, 0)), (std::vector<double>{21, 22}));
  EXPECT_EQ(instance(nth(a, 1), 1), (std::vector<double>{1.5, 2.5}));
  // times[2] = 30 comes back as the second function's only time.
  EXPECT_EQ(instance(nth(a, 2), 2), (std::vector<double>{30}));
}

TEST_F(TamMuteAdapterTest, ATableWithoutRowsLeavesTheStoreEmpty) {
  server.put("line12", QvdDatasetBuilder::mute(dictionary(), "v7", "alice", "2D", {}));
  reopenProject();
  auto adapter = opened<TamMuteAdapter>("mu,v7,alice,2d");
  loadInto(*adapter);
  EXPECT_EQ(names(adapter->getAttributeList()), (std::vector<std::string>{"CMP", "MUTEOFFSETS", "MUTETIMES"}));
  // The attributes are still defined with no rows, each without instances.
  for (Attribute const& a : adapter->getAttributeList()) EXPECT_EQ(a.getNInstances(), 0u) << a.getName().c_str();

  // A store without instances cannot be written.
  Raised const r = quietlyRaisedBy([&] { writeAs(*adapter, "mu,v8,alice,2d", adapter->getAttributeList()); });
  EXPECT_EQ(r.reason.substr(0, 10), "Attribute ");
  EXPECT_EQ(r.reason.substr(r.reason.size() - 12), " has no data");
  EXPECT_FALSE(server.has("line12", "MU", "v8", "alice"));

  // A key list of another length is an error, and nothing is written.
  adapter->getKeyList().addKey(nth(adapter->getAttributeList(), 1));
  adapter->getKeyList().addKey(nth(adapter->getAttributeList(), 2));
  std::vector<std::string> log;
  {
    // The handler records messages into log only while this block lives.
    MessageHandling recording(MessageHandling::optionException, new MessageRecorder(log));
    adapter->writeAll(adapter->getAttributeList(), properties);
  }
  EXPECT_EQ(log, (std::vector<std::string>{"ERROR:TamMuteAdapter::doWriteAll:Wrong number of Attributes <3> in "
                                           "AttributeList for MU,v8,alice,2D"}));
  EXPECT_FALSE(server.has("line12", "MU", "v8", "alice"));
}

// Each refusal is checked by its origin and its message, and no case leaves a v5 dataset.
TEST_F(TamMuteAdapterTest, FatalCases) {
  server.put("line12", QvdDatasetBuilder::mute(dictionary(), "v3", "alice", "2D", {{11, 0, 10, 20}}));
  server.put("line12", QvdDatasetBuilder::mute(dictionary(), "v6", "alice", "TIME", {{5, 7, 10, 20}}));
  reopenProject();
  auto writeWithout = [this](char const* name, char const* target, char const* domain) {
    return writtenWithoutTable<TamMuteAdapter>(name, target, "MU", domain);
  };
  expectRefusals({
      {"no table",
       [this] {
         auto a = exposed<TamMuteAdapter>();
         a->open("mu,v1,alice,3d");
         // Removing the dataset's first object takes the table away before init looks for it.
         QvdRemove(QvdFirst(a->myDataset));
         a->init(a->getKeyList(), a->getAttributeList(), properties);
       },
       "TamMuteAdaptor::doInit", "The 3D domain table doesn't exist for MU,v1,alice,3D.\n"},
      {"no table when loaded",
       [this] {
         auto a = opened<TamMuteAdapter>("mu,v3,alice,2d");
         a->myOpenForRead();
         // The first object is removed after opening for read, so only the load finds the table
         // missing.
         QvdRemove(QvdFirst(a->myDataset));
         loadInto(*a);
       },
       "TamMuteAdaptor::doLoad", "The 2D domain table doesn't exist for MU,v3,alice,2D.\n"},
      {"another domain",
       [this] {
         PropertyI own;
         // The TIME domain is refused while the adapter initialises on open.
         openedInto<TamMuteAdapter>("mu,v6,alice,time", own);
       },
       "TamMuteAdaptor::doInit", "Unknown domain TIME."},
      {"no 2-D table to write", writeWithout("mu,v3,alice,2d", "mu,v5,alice,2d", "2D"),
       "TamMuteAdapter::myWrite2dQVDStore", "Error finding table for MU,v5,alice,2D:"},
      {"no 3-D table to write", writeWithout("mu,v1,alice,3d", "mu,v5,alice,3d", "3D"),
       "TamMuteAdapter::myWrite3dQvdStore", "Error finding table for MU,v5,alice,3D:"},
      {"short read",
       [this] {
         auto a = opened<TamMuteAdapter>("mu,v1,alice,3d");
         a->myOpenForRead();
         // Three of the four rows are read ahead, so the load's read comes up short.
         QvdRead(QvdFirst(a->myDataset), 3);
         loadInto(*a);
       },
       "TamMuteAdaptor::doLoad", "Error reading table for MU,v1,alice,3D. "},
      {"uneven pairs",
       [this] {
         auto a = opened<TamMuteAdapter>("mu,v1,alice,3d");
         loadInto(*a);
         std::list<Attribute> uneven;
         for (Attribute const& x : a->getAttributeList()) {
           uneven.push_back(x);
           uneven.back().copyData(x);
         }
         // The first function keeps two offsets but now has only one time.
         std::next(uneven.begin(), 3)->setInstanceLength(1, 1);
         writeAs(*a, "mu,v5,alice,3d", uneven);
       },
       "TamMuteAdapter::myWrite3dQvdStore",
       "Function 1 of MU,v5,alice,3D has 2 values of MUTEOFFSETS and 1 of MUTETIMES."},
  });
  EXPECT_FALSE(server.has("line12", "MU", "v5", "alice"));
}

}  // namespace
