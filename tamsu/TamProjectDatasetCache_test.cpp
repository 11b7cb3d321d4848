/*
 * Tests the dataset cache through a TamProject opened on the test server, where the fixture stores
 * two table datasets and one grid in project "line12". Each test opens the project, queries it
 * through the project's methods and counts the server's "info line12" and "list line12 SGD"
 * requests to show when the cache reads the database and when it answers from memory. Faults come
 * from QvdFaults, fatal errors are caught by quietlyRaisedBy, reported errors go to a
 * MessageRecorder, and timing checkpoints are read from captured stdout.
 */
#include "tamsu/TamProjectDatasetCache.h"

#include <gtest/gtest.h>

#include <fstream>
#include <list>
#include <sstream>
#include <string>
#include <vector>

#include "naming/AttributeSetDetails.h"
#include "naming/StoreDetails.h"
#include "qvd/Qvd.h"
#include "qvd/QvdDictionary.h"
#include "qvd/testing/QvdDatasetBuilder.h"
#include "qvd/testing/QvdTestHooks.h"
#include "tamsu/CapiTam.h"
#include "tamsu/TamProject.h"
#include "tamsu/testing/TamProjectTest.h"
#include "utility/MessageHandling.h"
#include "utility/hUtl.h"
#include "utility/testing/MessageRecorder.h"
#include "utility/testing/TestSupport.h"

namespace {

// Details are compared through their printed form, so a failing expectation shows every field as
// text.
std::string shown(StoreDetails const& d) {
  std::ostringstream out;
  out << d;
  return out.str();
}

// Keeps the list's order, which the tests check along with the content.
std::vector<std::string> shown(std::list<StoreDetails> const& list) {
  std::vector<std::string> out;
  for (StoreDetails const& d : list) out.push_back(shown(d));
  return out;
}

// The project "line12" with two datasets of tables and one grid:
//   SEIS Rev2 Line12: SEIS tables of domains 3D (100 records x 5 arrays) and 2D
//   HZ   REV2 top:    an HZ table of domain TIME (7 records x 2 arrays)
//   SGD  Rev3 Grid5:  a grid
class DatasetCacheTest : public TamProjectTest {
 protected:
  // The 3D table has five columns of 100 values, giving 100 instances, and the 2D table has no
  // columns, giving 0 instances and size 0. The sizes expected below, 2000 and 56, are records
  // times arrays times 4 for the 3D and HZ tables (100×5×4, 7×2×4).
  void SetUp() override {
    TamProjectTest::SetUp();
    std::vector<double> hundred(100, 1.0);
    server.put("line12", QvdDatasetBuilder(tree.dictionary(), "SEIS", "Rev2", "Line12")
                             .table("TST", "3D", "", "t3d", 1700000000)
                             .column("SP", hundred)
                             .column("ELEV", hundred)
                             .column("DEPT", hundred)
                             .column("CDP", hundred)
                             .column("INL", hundred)
                             .table("TST", "2D", "", "t2d", 1600000000));
    server.put("line12", QvdDatasetBuilder(tree.dictionary(), "HZ", "REV2", "top")
                             .table("HZ", "TIME", "", "", 1500000000)
                             .column("CDP", {1, 2, 3, 4, 5, 6, 7})
                             .column("TIME", {1, 2, 3, 4, 5, 6, 7}));
    server.put("line12", QvdDatasetBuilder::grid(tree.dictionary(), "Rev3", "Grid5",
                                                 {0, 0, 0, 1.5707963, 25, 25, 1, 10, 1, 20}));
  }

  // A population sends exactly one of each request, so these counts show how many times the cache
  // read the database.
  long infoRequests() const { return requestCount("info line12"); }
  long gridListings() const { return requestCount("list line12 SGD"); }

  // Tables are expected with this machine's host name and with fixed values for the other fields
  // (0, "D", 1, TAM). Only the name, class, subclass, instances, text, time and size vary.
  static StoreDetails tableDetails(char const* name, char const* storeClass, char const* subClass,
                                   unsigned int nInstances, char const* text, long seconds, long long size) {
    return StoreDetails(name, 0, storeClass, subClass, nInstances, hUtl::gethostname(), text, hDate(seconds, true), "D",
                        size, 1, ProjectType::TAM);
  }
  // Whether d are the details of the grid "sgd,rev3,grid5", dated between before and now.
  static bool isGrid(StoreDetails const& d, hDate const& before) {
    // The grid is dated when it is read, so its expected date is either the moment taken before
    // the query or the moment after it, and both are accepted.
    auto grid = [](hDate const& date) {
      return StoreDetails("sgd,rev3,grid5", 0, "grid", "cmp", 0, "", "unknown", date, "D", 0, 1, ProjectType::TAM);
    };
    return d == grid(before) || d == grid(hDate(hDate::stateNOW));
  }
};

// Byte order of the names: "hz" sorts before "seis", and "2d" before "3d".
std::vector<std::string> const tables = {"hz,rev2,top,time", "seis,rev2,line12,2d", "seis,rev2,line12,3d"};

TEST_F(DatasetCacheTest, ListsStoresByClassInNameOrder) {
  TamProject project(catalog());
  project.open("line12");
  std::vector<std::string> all = tables;
  all.push_back("sgd,rev3,grid5");
  struct Case {
    char const* storeClass;
    std::vector<std::string> names;
  };
  // A blank or all-space class lists tables then the grid, "grid" lists only the grid, and any
  // other class lists the tables. The filter only separates grids from tables, and the subclass
  // "anything" changes nothing.
  for (Case const& c : {Case{"", all}, Case{"  ", all}, Case{"grid", {"sgd,rev3,grid5"}}, Case{"horizon", tables},
                        Case{"velocity", tables}}) {
    EXPECT_EQ(texts(*project.getStoreList(c.storeClass, "anything")), c.names) << c.storeClass;
    EXPECT_EQ(project.getStoreDetailsList(c.storeClass, "")->size(), c.names.size()) << c.storeClass;
  }
  // Every call gives a list of its own.
  hHandle<std::list<hLCString> > first = project.getStoreList("", "");
  first->clear();
  EXPECT_EQ(project.getStoreList("", "")->size(), all.size());
  // One population: one base-information request and one grid listing.
  EXPECT_EQ(infoRequests(), 1);
  EXPECT_EQ(gridListings(), 1);
}

TEST_F(DatasetCacheTest, DetailsOfTablesAndGrids) {
  TamProject project(catalog());
  project.open("line12");
  hDate const before(hDate::stateNOW);
  // The 3D table's 100 instances come from its 100-value columns.
  EXPECT_EQ(shown(project.getStoreDetails("seis,rev2,line12,3d", 0)),
            shown(tableDetails("seis,rev2,line12,3d", "seismic", "3d", 100, "t3d", 1700000000, 2000)));
  EXPECT_EQ(shown(project.getStoreDetails("seis,rev2,line12,2d", 0)),
            shown(tableDetails("seis,rev2,line12,2d", "seismic", "2d", 0, "t2d", 1600000000, 0)));
  // The HZ table was built with an empty text and is expected with "top", the ident of its
  // dataset.
  EXPECT_EQ(shown(project.getStoreDetails("hz,rev2,top,time", 0)),
            shown(tableDetails("hz,rev2,top,time", "horizon", "time", 7, "top", 1500000000, 56)));
  EXPECT_TRUE(isGrid(project.getStoreDetails("sgd,rev3,grid5", 0), before));
  // The list form gives a horizon store 1 instance.
  std::list<StoreDetails> const listed = *project.getStoreDetailsList("", "");
  std::vector<std::string> expected = {
      shown(tableDetails("hz,rev2,top,time", "horizon", "time", 1, "top", 1500000000, 56)),
      shown(tableDetails("seis,rev2,line12,2d", "seismic", "2d", 0, "t2d", 1600000000, 0)),
      shown(tableDetails("seis,rev2,line12,3d", "seismic", "3d", 100, "t3d", 1700000000, 2000))};
  ASSERT_EQ(listed.size(), 4u);
  std::vector<std::string> const listedTexts = shown(listed);
  EXPECT_EQ(std::vector<std::string>(listedTexts.begin(), listedTexts.begin() + 3), expected);
  // Grids follow all tables in the list, so the grid comes last.
  EXPECT_TRUE(isGrid(listed.back(), before));
  // The attribute set of a store: its name as given and its instances.
  std::list<AttributeSetDetails> const sets = project.getAttributeSetDetails("seis,rev2,line12,3d", 4);
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(std::string(sets.front().getName().c_str()), "seis,rev2,line12,3d");
  EXPECT_EQ(sets.front().getNInstances(), 100u);
  // The horizon store's attribute set keeps its real 7 instances, unlike the list form.
  EXPECT_EQ(project.getAttributeSetDetails("hz,rev2,top,time", 0).front().getNInstances(), 7u);
  // The details, the list and the attribute sets were all answered from one read.
  EXPECT_EQ(infoRequests(), 1);
}

TEST_F(DatasetCacheTest, AnUnknownStoreIsFatalWithoutANewRead) {
  TamProject project(catalog());
  project.open("line12");
  // Populates first, so that an info count still at 1 afterwards proves the unknown name caused no
  // new read.
  project.getStoreList("", "");
  Raised const r = quietlyRaisedBy([&] { project.getStoreDetails("seis,rev2,line99,3d", 0); });
  EXPECT_EQ(r.method, "TamProject::DatasetCache::getStoreDetails");
  EXPECT_EQ(r.reason, "The store 'seis,rev2,line99,3d' does not exist!");
  EXPECT_EQ(infoRequests(), 1);
}

TEST_F(DatasetCacheTest, HasStoreReadsOnceMoreOnAMiss) {
  TamProject project(catalog());
  project.open("line12");
  // Both a table and a grid are found in the first population.
  EXPECT_TRUE(project.hasStore("seis,rev2,line12,3d", 0));
  EXPECT_TRUE(project.hasStore("sgd,rev3,grid5", 0));
  EXPECT_EQ(infoRequests(), 1);
  // A miss reads the database once more before answering false.
  EXPECT_FALSE(project.hasStore("seis,rev2,line99,3d", 0));
  EXPECT_EQ(infoRequests(), 2);
  // A store made since the last read is found by that second read.
  server.put("line12", QvdDatasetBuilder(tree.dictionary(), "HZ", "v5", "new").table("HZ", "TIME"));
  EXPECT_TRUE(project.hasStore("hz,v5,new,time", 0));
  EXPECT_EQ(infoRequests(), 3);
  // An emptied cache reads once, and a miss then reads no more.
  project.emptyDatasetCache();
  EXPECT_FALSE(project.hasStore("hz,v6,none,time", 0));
  EXPECT_EQ(infoRequests(), 4);
  EXPECT_EQ(gridListings(), 4);
}

TEST_F(DatasetCacheTest, LocateNameComponentsGivesTheStoredCapitals) {
  TamProject project(catalog());
  project.open("line12");
  // Lower-case type and domain and upper-case version and ident all match "SEIS Rev2 Line12" of
  // domain 3D ignoring case, and all four take the stored capitals.
  hString type("seis"), version("REV2"), ident("LINE12"), domain("3d");
  EXPECT_TRUE(project.locateNameComponents(type, version, ident, domain));
  EXPECT_EQ(std::string(type.c_str()) + "|" + version.c_str() + "|" + ident.c_str() + "|" + domain.c_str(),
            "SEIS|Rev2|Line12|3D");
  // A grid matches by version and ident only; type and domain stay.
  hString gtype("sgd"), gversion("REV3"), gident("grid5"), gdomain("x");
  EXPECT_TRUE(project.locateNameComponents(gtype, gversion, gident, gdomain));
  EXPECT_EQ(std::string(gtype.c_str()) + "|" + gversion.c_str() + "|" + gident.c_str() + "|" + gdomain.c_str(),
            "sgd|Rev3|Grid5|x");
  // No SEIS table has domain TIME, so the call fails and leaves the parts exactly as given.
  hString utype("SEIS"), uversion("rev2"), uident("line12"), udomain("TIME");
  EXPECT_FALSE(project.locateNameComponents(utype, uversion, uident, udomain));
  EXPECT_EQ(std::string(uversion.c_str()) + "|" + udomain.c_str(), "rev2|TIME");
}

TEST_F(DatasetCacheTest, FindBestMatchPrefersTheExactFormThenTheFirstInNameOrder) {
  TamProject project(catalog());
  project.open("line12");
  struct Case {
    char const* version;
    char const* ident;
    char const* bestVersion;
    char const* bestIdent;
  };
  // "hz,rev2,top,time" (REV2, top) comes before "seis,rev2,line12,*" (Rev2, Line12).
  for (Case const& c : {Case{"REV2", "line12", "REV2", "Line12"}, Case{"Rev2", "TOP", "Rev2", "top"},
                        Case{"rev2", "line12", "REV2", "Line12"}, Case{"", "grid5", "", "Grid5"},
                        Case{"rev9", "nothing", "rev9", "nothing"}, Case{"REV3", "", "Rev3", ""}}) {
    hString version(c.version), ident(c.ident);
    project.findBestMatch("SEIS", version, ident);
    EXPECT_EQ(std::string(version.c_str()), c.bestVersion) << c.version << "," << c.ident;
    EXPECT_EQ(std::string(ident.c_str()), c.bestIdent) << c.version << "," << c.ident;
  }
  // Matching reads only memory after the first population.
  EXPECT_EQ(infoRequests(), 1);
}

TEST_F(DatasetCacheTest, DeleteStoreDeletesTheTableOnTheServer) {
  TamProject project(catalog());
  project.open("line12");
  // The delete request names type, domain, version and ident with their stored capitals, taken
  // from the lower-case store name.
  EXPECT_TRUE(project.deleteStore("seis,rev2,line12,3d", 7, "any", "thing"));
  EXPECT_EQ(requestCount("delete line12 SEIS 3D Rev2 Line12"), 1);
  // Only the deleted table disappears, and its sibling 2D table remains.
  EXPECT_EQ(texts(*project.getStoreList("", "")),
            (std::vector<std::string>{"hz,rev2,top,time", "seis,rev2,line12,2d", "sgd,rev3,grid5"}));
  // The removed name is read again once when asked for.
  EXPECT_EQ(infoRequests(), 1);
  // The removed entry is gone from memory, so asking for it is a miss and reads once more.
  EXPECT_FALSE(project.hasStore("seis,rev2,line12,3d", 0));
  EXPECT_EQ(infoRequests(), 2);
  // A grid.
  EXPECT_TRUE(project.purgeStore(0, "sgd,rev3,grid5", "", ""));
  EXPECT_FALSE(server.has("line12", "SGD", "Rev3", "Grid5"));
  EXPECT_TRUE(server.has("line12", "SEIS", "Rev2", "Line12"));
}

TEST_F(DatasetCacheTest, DeleteStoreRefusesWithoutAskingTheServer) {
  TamProject project(catalog());
  project.open("line12");
  // Purging with 1 as the first argument, or deleting a store the cache does not hold, returns
  // false without any delete request, and the cache keeps its entries without a re-read.
  EXPECT_FALSE(project.purgeStore(1, "hz,rev2,top,time", "", ""));
  EXPECT_FALSE(project.deleteStore("hz,rev2,bottom,time", 0, "", ""));
  EXPECT_EQ(requestCount("delete"), 0);
  EXPECT_TRUE(project.hasStore("hz,rev2,top,time", 0));
  EXPECT_TRUE(server.has("line12", "HZ", "REV2", "top"));
  EXPECT_EQ(infoRequests(), 1);
  // A three-part name for a table store is rejected while parsing the name, before the cache is
  // consulted.
  EXPECT_EQ(quietlyRaisedBy([&] { project.deleteStore("hz,rev2,top", 0, "", ""); }).method, "NameDetails::load");
}

TEST_F(DatasetCacheTest, AFailedDeletionEmptiesTheCache) {
  TamProject project(catalog());
  project.open("line12");
  // Populates first, so the later count of 2 shows the cache was emptied by the failure and then
  // read again.
  project.getStoreList("", "");
  QvdFaults faults;
  // Only the sending of the delete request fails, and other requests still succeed.
  faults.fail(QvdFaultPoint::send, "delete");
  EXPECT_FALSE(project.deleteStore("hz,rev2,top,time", 0, "", ""));
  EXPECT_TRUE(server.has("line12", "HZ", "REV2", "top"));
  // The store still exists, and the next query reads the database again.
  EXPECT_EQ(texts(*project.getStoreList("horizon", "")), tables);
  EXPECT_EQ(infoRequests(), 2);
}

TEST_F(DatasetCacheTest, AFailedBaseInformationRequestIsFatal) {
  TamProject project(catalog());
  project.open("line12");
  QvdFaults faults;
  // Failing the reply to the base-information request makes the population fatal.
  faults.fail(QvdFaultPoint::receive, "info");
  Raised const r = quietlyRaisedBy([&] { project.getStoreList("", ""); });
  EXPECT_EQ(r.method, "TamProject::DatasetCache::myPopulateCache");
  // The reason names the project with its server host and ends with the client's error text.
  EXPECT_EQ(r.reason, "Error getting general info for project line12@main:" + std::string(qvdErrorString));
  // The text must not be blank, or the expectation above would pass without any error text at all.
  EXPECT_NE(std::string(qvdErrorString), "");
}

TEST_F(DatasetCacheTest, ADatasetWithoutTablesGivesNoStore) {
  // A dataset with no tables contributes no store, so the listing still holds just the fixture's
  // three tables.
  server.put("line12", QvdDatasetBuilder(tree.dictionary(), "MU", "v1", "empty"));
  TamProject project(catalog());
  project.open("line12");
  EXPECT_EQ(project.getStoreList("velocity", "")->size(), tables.size());
}

// A damaged file and a dataset whose ident the listing cannot hold (both
// written by another client) are reported by name; the other stores of the
// project list and open.
TEST_F(DatasetCacheTest, ADamagedOrUnlistableFileHidesNothingElse) {
  // Writing only four bytes to the dataset's file makes its header end early.
  std::string const damaged = server.file("line12", "HZ", "REV3", "top");
  std::ofstream(damaged) << "QVDS";
  // The ident is longer than the 15 characters the listing can hold.
  server.put("line12", QvdDatasetBuilder(tree.dictionary(), "HZ", "REV2", "alice_has_a_long_ident")
                           .table("HZ", "TIME")
                           .column("CDP", {1})
                           .column("TIME", {1}));
  TamProject project(catalog());
  project.open("line12");
  std::vector<std::string> log;
  // Errors are recorded instead of printed, so the test can check both reports.
  MessageHandling handling(MessageHandling::optionException, new MessageRecorder(log));
  std::vector<std::string> all = tables;
  all.push_back("sgd,rev3,grid5");
  // The damaged and unlistable datasets are left out, and every other store is still listed.
  EXPECT_EQ(texts(*project.getStoreList("", "")), all);
  EXPECT_EQ(log, (std::vector<std::string>{
                     "ERROR:CapiTam:QVD  The dataset HZ REV2 alice_has_a_long_ident is left out: its version or "
                     "ident is longer than 15 characters\n",
                     "ERROR:CapiTam:QVD  The dataset file " + damaged + " is left out: " + damaged +
                         ": the dataset header ends early\n"}));
  // The horizon store sharing the damaged dataset's type and ident still gives its 7 instances.
  EXPECT_EQ(project.getAttributeSetDetails("hz,rev2,top,time", 0).front().getNInstances(), 7u);
}

using DatasetCacheNoGrids = TamProjectTest;

// A dictionary without grid datasets: the grid listing cannot be made.
TEST_F(DatasetCacheNoGrids, AGridListingThatCannotBeMadeIsSkippedWithAnError) {
  // The dictionary has no grid type, so the grid listing fails while the HZ table can still be
  // stored and read.
  QvdDictionary d;
  std::string why;
  ASSERT_TRUE(d.addFormat("INT", 4, why)) << why;
  ASSERT_TRUE(d.addType("HZ", "Horizon", why)) << why;
  ASSERT_TRUE(d.addDomain("TIME", "Time", why)) << why;
  ASSERT_TRUE(d.addAttribute("CDP", "INT", "Cdp", why)) << why;
  tree.setDictionary(d);
  server.put("line12", QvdDatasetBuilder(tree.dictionary(), "HZ", "v1", "top").table("HZ", "TIME").column("CDP", {1}));
  TamProject project(catalog());
  project.open("line12");
  std::vector<std::string> log;
  MessageHandling handling(MessageHandling::optionException, new MessageRecorder(log));
  // The population keeps the table entries despite the failed grid listing.
  EXPECT_EQ(texts(*project.getStoreList("", "")), (std::vector<std::string>{"hz,v1,top,time"}));
  std::string const expected =
      "ERROR:TamProject::DatasetCache::myPopulateCache:Unable to list the grid datasets of project line12@main:";
  bool reported = false;
  // The message is matched by prefix because the client's error text follows it.
  for (std::string const& line : log) reported = reported || line.rfind(expected, 0) == 0;
  EXPECT_TRUE(reported) << ::testing::PrintToString(log);
}

// The checkpoints written by one call, as "<operation> <number>", for the cache's own origins.
std::vector<std::string> checkpoints(std::string const& out) {
  // Each timing line starts with the origin and a step number, then ": ".
  std::vector<std::string> marks;
  std::istringstream lines(out);
  std::string const head = "TamProject::DatasetCache::";
  for (std::string line; std::getline(lines, line);)
    if (line.compare(0, head.size(), head) == 0) marks.push_back(line.substr(head.size(), line.find(": ") - head.size()));
  return marks;
}

TEST_F(DatasetCacheTest, TimingLinesMarkTheCachesSteps) {
  TamProject project(catalog());
  project.open("line12");
  // Populates before timing starts, so the captured lines show only the miss path and the
  // matching.
  project.getStoreList("", "");
  // Enabling timers makes each checkpoint print a line to stdout, which is captured until the
  // timers are disabled again.
  CapiTam::enableTimers(true);
  testing::internal::CaptureStdout();
  project.hasStore("hz,v9,none,time", 0);
  hString version("rev2"), ident("line12");
  project.findBestMatch("SEIS", version, ident);
  std::string const out = testing::internal::GetCapturedStdout();
  CapiTam::enableTimers(false);
  // The miss is seen as hasStore steps, then an emptying and a full population, then a last
  // hasStore step. The exact sequence is compared, so an added, dropped or reordered checkpoint
  // fails the test.
  EXPECT_EQ(checkpoints(out),
            (std::vector<std::string>{"hasStore 1", "hasStore 2", "hasStore 4", "hasStore 6", "empty 1", "empty 2",
                                      "myPopulateCache 1", "myPopulateCache 2", "myPopulateCache 3",
                                      "myPopulateCache 4", "myPopulateCache 5", "myPopulateCache 6",
                                      "myPopulateCache 7", "hasStore 9", "myFindBestMatch 1", "myFindBestMatch 1",
                                      "myFindBestMatch 2", "myFindBestMatch 3"}));
}

}  // namespace
