/*
 * Tests the horizon adapter against a test server holding a 2-D dataset "top" with tables B then A
 * and a 3-D dataset "deep" with one table. The fixture's helpers build attribute lists as a store
 * hands them to writeAll and read back the tables the server stored. The cases cover instances
 * ordered by name, 3-D location packing and round trip, listed names that match no table, refused
 * writes and reads, and repeated names and empty horizons.
 */
#include "tamsu/TamHorizonAdapter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "client/Capi.h"
#include "model/Property.h"
#include "naming/AttributeDefinition.h"
#include "qvd/QvdFormat.h"
#include "qvd/Qvd.h"
#include "qvd/testing/QvdDatasetBuilder.h"
#include "tamsu/testing/TamAdapterTest.h"
#include "utility/testing/TestSupport.h"

namespace {

using Row = QvdDatasetBuilder::Row;

class TamHorizonAdapterTest : public TamAdapterTest {
 protected:
  void SetUp() override {
    TamAdapterTest::SetUp();
    defineAttributes();
    // Tables "B" of three picks, then "A" of two.
    server.put("line12", QvdDatasetBuilder::horizons(dictionary(), "v1", "top", "2D",
                                                     {{"B", {{101, 0, 1000, 0}, {102, 0, 1010, 0}, {103, 0, 1020, 0}}},
                                                      {"A", {{201, 0, 500, 0}, {202, 0, 510, 0}}}}));
    // Its rows give inline 1234 with crossline 567 and inline 1 with crossline 0, which load packs
    // to 12340567 and 10000.
    server.put("line12", QvdDatasetBuilder::horizons(dictionary(), "v1", "deep", "3D",
                                                     {{"Z", {{1234, 567, 2000.5, 0}, {1, 0, 2001, 0}}}}));
  }

  // Throws when the name is absent, so a failed lookup ends the test instead of yielding a bad
  // reference.
  static Attribute const& named(std::list<Attribute> const& list, char const* name) {
    for (Attribute const& a : list)
      if (a.getName() == name) return a;
    throw std::runtime_error(std::string("no attribute ") + name);
  }
  // Reads instance k's samples 1 to its length, all as doubles.
  static std::vector<double> instance(Attribute const& a, unsigned int k) {
    std::vector<double> out;
    for (int j = 1; j <= a.getLength(k); ++j) out.push_back(a.getValue(k, j));
    return out;
  }
  // A variable-length 32-bit attribute of definition name with one instance per list of values.
  static void addPicks(std::list<Attribute>& list, char const* name, std::vector<std::vector<int>> const& picks) {
    list.push_back(AttributeDefinition::getDefinition(hUCString(name), 0, 0.0, 0.0));
    // The attribute adopts lengths on resize, as doInit's arrays are adopted, so it is not freed
    // here.
    int* lengths = new int[picks.size()];
    for (std::size_t i = 0; i < picks.size(); ++i) lengths[i] = static_cast<int>(picks[i].size());
    list.back().resize(static_cast<unsigned int>(picks.size()), nullptr, lengths, nullptr);
    for (std::size_t i = 0; i < picks.size(); ++i)
      if (!picks[i].empty())
        std::copy(picks[i].begin(), picks[i].end(), list.back().getInt32Pointer(static_cast<unsigned int>(i + 1)));
  }
  // A 2-D store's list of horizons: HORIZONINDEX as given, the picks' CDPs and times.
  static std::list<Attribute> horizonList(std::vector<double> const& index, std::vector<std::vector<int>> const& cdps,
                                          std::vector<std::vector<int>> const& times) {
    std::list<Attribute> list;
    add(list, "HORIZONINDEX", hINT32, index);
    add(list, "RECUMBENCY", hINT32, std::vector<double>(index.size(), 0));
    addPicks(list, "DATAINDEX", cdps);
    addPicks(list, "HTIME", times);
    // CMP is 0 for every horizon, as load sets it.
    add(list, "CMP", hINT32, std::vector<double>(index.size(), 0));
    return list;
  }
  static void setNames(PropertyI& p, std::vector<hString> names) {
    p.addProperty(Property(hUCString("HORIZONNAMES"), static_cast<unsigned int>(names.size()), names.data()));
  }
  // The stored tables of a version of "top" as "name:records:cdp,cdp,...".
  std::vector<std::string> storedTables(char const* version) const {
    std::vector<std::string> out;
    // The stored dataset's tables come in their stored order, which is the order writeAll made
    // them.
    for (QvdStoredTable const& t : server.get("line12", "HZ", version, "top").tables) {
      std::string text = t.name + ":" + std::to_string(t.records) + ":";
      for (QvdStoredAttribute const& a : t.attributes)
        if (a.code == qvd::packCode("CDP")) {
          std::vector<double> cdps(t.records);
          std::string why;
          // Each CDP column is converted from its stored format to doubles, whatever format the
          // adapter wrote it in.
          QvdFormat::load(QvdFormat(a.format, a.width), a.data.data(), QvdFormat::number(qvd::formatDBL), cdps.data(),
                          t.records, why);
          for (double c : cdps) text += std::to_string(int(c)) + ",";
        }
      out.push_back(text);
    }
    return out;
  }

  std::vector<std::string> horizonNames(PropertyI const& p) const {
    std::vector<std::string> out;
    Property const& names = *p.findProperty(hUCString("HORIZONNAMES"));
    for (unsigned int i = 1; i <= names.getNElements(); ++i) out.push_back(names.getString(i).c_str());
    return out;
  }
};

// Init alone already orders A before B: A becomes instance 1 with two picks and B instance 2 with
// three, before any pick is read.
TEST_F(TamHorizonAdapterTest, HorizonsAreInstancesInNameOrder) {
  auto adapter = opened<TamHorizonAdapter>("hz,v1,top,2d");
  std::list<Attribute> const& a = adapter->getAttributeList();
  EXPECT_EQ(std::string(adapter->getClass().c_str()), "horizon");
  EXPECT_EQ(names(a), (std::vector<std::string>{"HORIZONINDEX", "RECUMBENCY", "DATAINDEX", "HTIME", "CMP"}));
  EXPECT_EQ(values(named(a, "HORIZONINDEX")), (std::vector<double>{1, 2}));
  EXPECT_EQ(values(named(a, "RECUMBENCY")), (std::vector<double>{0, 0}));
  EXPECT_EQ(horizonNames(properties), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(named(a, "DATAINDEX").getLength(1), 2);
  EXPECT_EQ(named(a, "HTIME").getLength(2), 3);
  // Load fills each instance from its own table, so B's CDPs 101 to 103 land in instance 2.
  loadInto(*adapter);
  EXPECT_EQ(instance(named(a, "DATAINDEX"), 1), (std::vector<double>{201, 202}));
  EXPECT_EQ(instance(named(a, "DATAINDEX"), 2), (std::vector<double>{101, 102, 103}));
  EXPECT_EQ(instance(named(a, "HTIME"), 2), (std::vector<double>{1000, 1010, 1020}));
  EXPECT_EQ(values(named(a, "CMP")), (std::vector<double>{0, 0}));
}

TEST_F(TamHorizonAdapterTest, ThreeDLocationsCombineInlineAndCrosslineAndRoundTrip) {
  // With the time type set to 32-bit float before the adapter is made, the time attribute is
  // HORIZONFLOATVALUES.
  Capi::setHorizonTimesType(hFLOAT32);
  auto adapter = opened<TamHorizonAdapter>("hz,v1,deep,3d");
  std::list<Attribute> const& a = adapter->getAttributeList();
  EXPECT_EQ(names(a), (std::vector<std::string>{"HORIZONINDEX", "RECUMBENCY", "DATAINDEX", "HORIZONFLOATVALUES",
                                                "INLINE", "CROSSLINE"}));
  loadInto(*adapter);
  EXPECT_EQ(instance(named(a, "DATAINDEX"), 1), (std::vector<double>{12340567, 10000}));
  EXPECT_EQ(instance(named(a, "HORIZONFLOATVALUES"), 1), (std::vector<double>{2000.5, 2001}));
  // Writing splits DATAINDEX back into INL and CRL, and the reread in a reopened project packs
  // them into the same values.
  writeAs(*adapter, "hz,v2,deep,3d", a);
  reopenProject();
  PropertyI again;
  auto reread = openedInto<TamHorizonAdapter>("hz,v2,deep,3d", again, true);
  EXPECT_EQ(horizonNames(again), (std::vector<std::string>{"Z"}));
  EXPECT_EQ(instance(named(reread->getAttributeList(), "DATAINDEX"), 1), (std::vector<double>{12340567, 10000}));
  EXPECT_EQ(instance(named(reread->getAttributeList(), "HORIZONFLOATVALUES"), 1),
            (std::vector<double>{2000.5, 2001}));
}

TEST_F(TamHorizonAdapterTest, NamesThatCannotBeMatchedStopTheLoad) {
  struct Case {
    char const* version;
    char const* table;
    char const* listed;  // as HORIZONNAMES lists it
  };
  // A 21-character name is listed by its first 20 characters and "MY TOP" as "MY"; neither listed
  // name equals the table's name, so load finds no instance for that table.
  for (Case const& c : {Case{"v3", "ABCDEFGHIJKLMNOPQRSTU", "ABCDEFGHIJKLMNOPQRST"}, Case{"v4", "MY TOP", "MY"}}) {
    server.put("line12", QvdDatasetBuilder::horizons(dictionary(), c.version, "top", "2D", {{c.table, {{1, 0, 10, 0}}}}));
    reopenProject();
    PropertyI own;
    auto adapter = openedInto<TamHorizonAdapter>((std::string("hz,") + c.version + ",top,2d").c_str(), own);
    EXPECT_EQ(horizonNames(own), (std::vector<std::string>{c.listed})) << c.table;
    Raised const r = quietlyRaisedBy([&] { adapter->load(adapter->getKeyList(), adapter->getAttributeList(), own); });
    // The reason gives the table's full name, not the listed one.
    EXPECT_EQ(r.method, "TamHorizonAdapter2::load") << c.table;
    EXPECT_EQ(r.reason, std::string("Failed to find the attribute '") + c.table + "'!");
  }
}

TEST_F(TamHorizonAdapterTest, WritingRenamesTheFirstTableAndCopiesItForTheOthers) {
  auto adapter = opened<TamHorizonAdapter>("hz,v1,top,2d");
  PropertyI written;
  setNames(written, {"X", "Y", "Z"});
  // HORIZONINDEX 2, 1, 3 over X, Y, Z makes instance 1 table Y, instance 2 table X and instance 3
  // table Z; each is stored as name, record count and CDPs.
  std::list<Attribute> const list = horizonList({2, 1, 3}, {{11}, {21, 22}, {31}}, {{100}, {200, 210}, {300}});
  adapter->create("hz,v5,top,2d", adapter->getKeyList());
  adapter->writeAll(list, written);
  EXPECT_EQ(storedTables("v5"), (std::vector<std::string>{"Y:1:11,", "X:2:21,22,", "Z:1:31,"}));
  // Every table carries the store's ident, the first from the dataset and the others from QvdDup.
  for (QvdStoredTable const& t : server.get("line12", "HZ", "v5", "top").tables) EXPECT_EQ(t.ident, "top");

  // A first attribute without instances writes no table, HORIZONNAMES or not.
  std::list<Attribute> empty = horizonList({}, {}, {});
  adapter->create("hz,v6,top,2d", adapter->getKeyList());
  adapter->writeAll(empty, written);
  EXPECT_FALSE(server.has("line12", "HZ", "v6", "top"));
}

TEST_F(TamHorizonAdapterTest, WriteRefusals) {
  PropertyI named;
  setNames(named, {"X", "Y"});
  PropertyI unnamed;
  // Attributes copy only their descriptions: each case makes its list when it runs.
  using Make = std::function<std::list<Attribute>()>;
  // without(name) builds the full two-horizon list and drops the attribute of that name; the empty
  // name drops nothing.
  auto without = [](char const* name) -> Make {
    return [name] {
      std::list<Attribute> list = horizonList({1, 2}, {{11}, {21, 22}}, {{100}, {200, 210}});
      list.remove_if([name](Attribute const& a) { return a.getName() == name; });
      return list;
    };
  };
  auto make = [](std::vector<double> index, std::vector<std::vector<int>> cdps,
                 std::vector<std::vector<int>> times) -> Make {
    return [=] { return horizonList(index, cdps, times); };
  };
  // Writes the list as v9 after doing to the new dataset what change does.
  auto write = [this](Make list, PropertyI const& p, std::function<void(QvdObject)> change = nullptr) {
    return [this, list, &p, change] {
      PropertyI own;
      // Each attempt opens v1 into its own holder, so the fixture's properties stay untouched.
      auto adapter = openedInto<TamHorizonAdapter>("hz,v1,top,2d", own);
      adapter->create("hz,v9,top,2d", adapter->getKeyList());
      if (change) {
        adapter->myOpenForWrite();
        change(adapter->myDataset);
      }
      adapter->writeAll(list(), p);
    };
  };
  char const* const all = "TamHorizonAdapter::doWriteAll";
  // An index of 3 over two names fails in Property's range check; duplicating a table under the
  // name it already has yields no table; DATAINDEX of two against one time is refused for Y;
  // removing the first table leaves none of the store's domain; an extra VEL array in the first
  // table is refused while binding.
  expectRefusals({
      {"no names", write(without(""), unnamed), all, "Required Property HORIZONNAME is missing from HZ,v9,top,2D."},
      {"no times", write(without("HTIME"), named), all,
       "Error finding HTIME or HORIZONFLOATVALUES Attribute HTIME in HZ,v9,top,2D."},
      {"no locations", write(without("DATAINDEX"), named), "TamHorizonAdapter::myFindAttr",
       "Error finding Attribute DATAINDEX in HZ,v9,top,2D."},
      {"no index", write(without("HORIZONINDEX"), named), "TamHorizonAdapter::myFindAttr",
       "Error finding Attribute HORIZONINDEX in HZ,v9,top,2D."},
      {"index beyond the names", write(make({1, 3}, {{1}, {2}}, {{1}, {2}}), named), "Property::myGetOffset()",
       "Requesting element 3 in property HORIZONNAMES ... valid range is 1..2"},
      {"a name twice in a row", write(make({2, 2}, {{1}, {2}}, {{1}, {2}}), named), all,
       "Error duplicting table for HZ,v9,top,2D:"},
      {"locations and times of other lengths", write(make({1, 2}, {{1}, {2, 3}}, {{1}, {2}}), named), all,
       "Horizon Y has 2 locations for 1 times."},
      {"no table of the store's domain",
       write(without(""), named, [](QvdObject dataset) { QvdRemove(QvdFirst(dataset)); }), all,
       "Error finding table for HZ,v9,top,2D:"},
      {"an array of another kind",
       write(without(""), named,
             [](QvdObject dataset) { QvdCreate(QvdFirst(dataset), QvdNtype, QvdDtAtt("VEL"), 0); }),
       all, "Unknown Attribute for store HZ,v9,top,2D"},
  });
  // No refused write left a v9 dataset on the server.
  EXPECT_FALSE(server.has("line12", "HZ", "v9", "top"));
}

TEST_F(TamHorizonAdapterTest, ReadRefusals) {
  // v7 has crossline 10000 and v8 inline 300000, each just past what a packed DATAINDEX can hold.
  server.put("line12", QvdDatasetBuilder::horizons(dictionary(), "v7", "far", "3D", {{"Q", {{1, 10000, 1, 0}}}}));
  server.put("line12", QvdDatasetBuilder::horizons(dictionary(), "v8", "far", "3D", {{"Q", {{300000, 1, 1, 0}}}}));
  reopenProject();
  // Opens the store, does to the adapter what change does, and loads.
  auto load = [this](char const* name, std::function<void(Exposed<TamHorizonAdapter>&)> change = nullptr) {
    return [this, name, change] {
      PropertyI own;
      auto a = openedInto<TamHorizonAdapter>(name, own);
      if (change) change(*a);
      a->load(a->getKeyList(), a->getAttributeList(), own);
    };
  };
  char const* const origin = "TamHorizonAdapter2::load";
  expectRefusals({
      {"unknown domain",
       [this] {
         auto a = exposed<TamHorizonAdapter>();
         a->open("hz,v1,top,2d");
         // The domain is changed after open, so init meets one that is neither 2D nor 3D; the
         // store's name in the reason follows the change.
         a->getNameDetails().domain = "4D";
         PropertyI own;
         a->init(a->getKeyList(), a->getAttributeList(), own);
       },
       "TamHorizonAdapter2::doInit", "Unknown domain 4D for store HZ,v1,top,4D"},
      {"short read",
       load("hz,v1,top,2d",
            [](Exposed<TamHorizonAdapter>& a) {
              a.myOpenForRead();
              QvdRead(QvdFirst(a.myDataset), 1);  // "B": two of its three picks are left
            }),
       origin, "Error reading table (2!=3). "},
      {"picks added since the store was opened",
       load("hz,v1,top,2d",
            [](Exposed<TamHorizonAdapter>& a) {
              // Setting every variable-length instance 1 to one pick makes A's two stored picks
              // disagree with the count init recorded.
              for (Attribute& x : a.getAttributeList())
                if (x.isVariableLength()) x.setInstanceLength(1, 1);
            }),
       origin, "Horizon A holds 2 picks, not the 1 it had when the store was opened."},
      {"crossline beyond 9999", load("hz,v7,far,3d"), origin, "Crossline 10000 of horizon Q lies outside 0 to 9999."},
      {"inline beyond 32 bits", load("hz,v8,far,3d"), origin, "Inline 300000 of horizon Q does not fit in DATAINDEX."},
  });
}

// Two tables named A around an empty E sort by name, then position text, as A (position 0), A
// (position 2), E, so the second A is instance 2 and E is instance 3.
TEST_F(TamHorizonAdapterTest, TablesOfOneNameAndEmptyHorizonsKeepTheirOwnInstances) {
  server.put("line12", QvdDatasetBuilder::horizons(dictionary(), "v2", "top", "2D",
                                                   {{"A", {{1, 0, 10, 0}, {2, 0, 20, 0}, {3, 0, 30, 0}}},
                                                    {"E", {}},
                                                    {"A", {{4, 0, 40, 0}}}}));
  reopenProject();
  auto adapter = opened<TamHorizonAdapter>("hz,v2,top,2d");
  // The time type changes after the store was opened: the adapter keeps the name it started with.
  Capi::setHorizonTimesType(hFLOAT32);
  loadInto(*adapter);
  Capi::setHorizonTimesType(hINT32);
  std::list<Attribute> const& a = adapter->getAttributeList();
  EXPECT_EQ(horizonNames(properties), (std::vector<std::string>{"A", "A", "E"}));
  EXPECT_EQ(instance(named(a, "DATAINDEX"), 1), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(instance(named(a, "HTIME"), 2), (std::vector<double>{40}));
  // E has no picks, so load skips its read and its instance stays empty.
  EXPECT_EQ(named(a, "HTIME").getLength(3), 0);

  // Written, a horizon without picks keeps its empty table.
  PropertyI written;
  setNames(written, {"E", "F"});
  adapter->create("hz,v3,top,2d", adapter->getKeyList());
  // The first horizon, E, has no picks: its table is renamed and kept with zero records, and F is
  // duplicated from it and given one record.
  adapter->writeAll(horizonList({1, 2}, {{}, {5}}, {{}, {50}}), written);
  EXPECT_EQ(storedTables("v3"), (std::vector<std::string>{"E:0:", "F:1:5,"}));
}

}  // namespace
