/*
 * Tests the TamProject life cycle against the test server: construction describes the catalog
 * without any request, and open sets QVDPROJ to the server's spelling of the name. Close and
 * reopen make the dataset cache read the database as it is then. Every operation of a closed
 * project raises "Project is not open!" with the operation's own origin. setSession restarts the
 * client only after another project became active, and the timing checkpoints of open and the
 * store list are checked.
 */
#include "tamsu/TamProject.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "naming/AttributeSetDetails.h"
#include "naming/StoreDetails.h"
#include "qvd/Qvd.h"
#include "qvd/QvdHooks.h"
#include "qvd/testing/QvdDatasetBuilder.h"
#include "tamsu/CapiTam.h"
#include "tamsu/TamProjectCatalog.h"
#include "tamsu/testing/TamProjectTest.h"
#include "utility/testing/TestSupport.h"

namespace {

using TamProjectOpen = TamProjectTest;

// A horizon dataset with one TIME table and no columns, giving the store
// "hz,<version>,<ident>,time".
QvdStoredDataset horizon(QvdDictionary const& d, std::string const& version, std::string const& ident) {
  return QvdDatasetBuilder(d, "HZ", version, ident).table("HZ", "TIME");
}

TEST_F(TamProjectOpen, ANewProjectIsClosedAndDescribesItsCatalog) {
  // The test catalog is on host "host1" with server host "main".
  hHandle<TamProjectCatalog> c = catalog();
  TamProject project(c);
  EXPECT_EQ(project.getProjectType(), ProjectType::TAM);
  EXPECT_FALSE(project.isOpen());
  EXPECT_EQ(std::string(project.getName().c_str()), "");
  EXPECT_EQ(std::string(project.getProjectHost().c_str()), "host1");
  EXPECT_EQ(std::string(project.getServerHost().c_str()), "main");
  EXPECT_EQ(project.getProjectCatalog().operator->(), c.operator->());
  // A catalog given a blank server host reports it blank.
  TamProject blank(hHandle<TamProjectCatalog>(new TamProjectCatalog("host2", "")));
  EXPECT_EQ(std::string(blank.getServerHost().c_str()), "");
  // Nothing was asked of the server.
  EXPECT_TRUE(requests().empty());
}

TEST_F(TamProjectOpen, OpenCloseAndReopenSeeTheDatabaseAsItIsThen) {
  server.put("line12", horizon(tree.dictionary(), "v1", "top"));
  TamProject project(catalog());
  project.open("line12");
  EXPECT_TRUE(project.isOpen());
  EXPECT_EQ(std::string(project.getName().c_str()), "line12");
  // QVDPROJ holds the open project's name.
  EXPECT_EQ(env("QVDPROJ"), "line12");
  EXPECT_EQ(texts(*project.getStoreList("", "")), (std::vector<std::string>{"hz,v1,top,time"}));
  project.close();
  EXPECT_FALSE(project.isOpen());
  EXPECT_EQ(std::string(project.getName().c_str()), "");
  // Added while the project is closed, so only the reopened project's fresh read can see it.
  server.put("line12", horizon(tree.dictionary(), "v2", "base"));
  project.open("line12");
  EXPECT_EQ(texts(*project.getStoreList("", "")), (std::vector<std::string>{"hz,v1,top,time", "hz,v2,base,time"}));
}

TEST_F(TamProjectOpen, TheServersSpellingIsHeldAndTheNameGivenInLowerCase) {
  server.addProject("MyProj");
  server.put("MyProj", horizon(tree.dictionary(), "v1", "top"));
  TamProject project(catalog());
  // The project is opened by its lower-case name, and QVDPROJ receives the server's spelling
  // "MyProj".
  project.open("myproj");
  EXPECT_EQ(std::string(project.getName().c_str()), "myproj");
  EXPECT_EQ(env("QVDPROJ"), "MyProj");
  EXPECT_EQ(texts(*project.getStoreList("", "")), (std::vector<std::string>{"hz,v1,top,time"}));
}

TEST_F(TamProjectOpen, ANameTheServerDoesNotListStillOpens) {
  TamProject project(catalog());
  // A name the server does not list still opens, and QVDPROJ takes it as given.
  project.open("nothere");
  EXPECT_TRUE(project.isOpen());
  EXPECT_EQ(env("QVDPROJ"), "nothere");
  EXPECT_TRUE(project.getStoreList("", "")->empty());
}

TEST_F(TamProjectOpen, ASecondOpenClosesFirstAndStartsAFreshCache) {
  server.addProject("other");
  server.put("line12", horizon(tree.dictionary(), "v1", "top"));
  server.put("other", horizon(tree.dictionary(), "v9", "deep"));
  TamProject project(catalog());
  project.open("line12");
  project.getStoreList("", "");
  // Opening another project without a close first closes line12, so no store of it remains.
  project.open("other");
  EXPECT_EQ(std::string(project.getName().c_str()), "other");
  EXPECT_EQ(texts(*project.getStoreList("", "")), (std::vector<std::string>{"hz,v9,deep,time"}));
  // The same project again: the cache reads the database again.
  server.put("other", horizon(tree.dictionary(), "v8", "shallow"));
  // Reopening the same project starts a fresh cache that sees the new dataset, and the second info
  // request shows the re-read.
  project.open("other");
  EXPECT_EQ(texts(*project.getStoreList("", "")), (std::vector<std::string>{"hz,v8,shallow,time", "hz,v9,deep,time"}));
  EXPECT_EQ(requestCount("info other"), 2);
}

TEST_F(TamProjectOpen, EveryOperationOfAClosedProjectIsRefusedWithItsOrigin) {
  TamProject project(catalog());
  hString type("SEIS"), version("v"), ident("i"), domain("3D");
  struct Case {
    char const* origin;
    std::function<void()> call;
  };
  std::vector<Case> const cases = {
      {"TamProject::getStoreList", [&] { project.getStoreList("", ""); }},
      {"TamProject::getStoreDetailsList", [&] { project.getStoreDetailsList("", ""); }},
      {"TamProject::getStoreDetailsList", [&] { project.getLightStoreDetailsList("", ""); }},
      {"TamProject::deleteStore", [&] { project.deleteStore("hz,v1,top,time", 0, "", ""); }},
      {"TamProject::purgeStore", [&] { project.purgeStore(0, "hz,v1,top,time", "", ""); }},
      {"TamProject::purgeStore", [&] { project.purgeStore(1, "hz,v1,top,time", "", ""); }},
      {"TamProject::hasStore", [&] { project.hasStore("hz,v1,top,time", 0); }},
      {"TamProject::getStoreDetails", [&] { project.getStoreDetails("hz,v1,top,time", 0); }},
      {"TamProject::getStoreDetails", [&] { project.getAttributeSetDetails("hz,v1,top,time", 0); }},
      {"TamProject::setSession", [&] { project.setSession(); }},
      {"TamProject::emptyDatasetCache", [&] { project.emptyDatasetCache(); }},
      {"TamProject::locateNameComponents", [&] { project.locateNameComponents(type, version, ident, domain); }},
      {"TamProject::findBestMatch", [&] { project.findBestMatch(type, version, ident); }},
  };
  // The first pass is on a project never opened, and the second on one opened then closed.
  for (int pass = 0; pass < 2; ++pass) {
    for (Case const& c : cases) {
      Raised const r = quietlyRaisedBy(c.call);
      EXPECT_EQ(r.reason, "Project is not open!") << c.origin;
      EXPECT_EQ(r.method, c.origin);
    }
    // The same after a close.
    project.open("line12");
    project.close();
  }
}

TEST_F(TamProjectOpen, SetSessionCallsTheClientOnlyWhenAnotherProjectIsActive) {
  TamProject project(catalog());
  project.open("line12");
  qvd::QvdCounters const before = qvd::counters();
  std::size_t const asked = requests().size();
  // The project is already the active one, so neither call starts or stops the client or sends a
  // request.
  project.setSession();
  project.setSession();
  EXPECT_EQ(qvd::counters().initCalls, before.initCalls);
  EXPECT_EQ(qvd::counters().exitCalls, before.exitCalls);
  EXPECT_EQ(requests().size(), asked);
  // Another project activated in between: the client starts again on this one.
  hHandle<TamProjectCatalog> other = catalog();
  // Listing another catalog's projects makes "dummy" the active project.
  other->getProjectList();
  EXPECT_EQ(env("QVDPROJ"), "dummy");
  project.setSession();
  // The client was started again twice since the earlier counters were taken, and QVDPROJ names
  // this project again.
  EXPECT_EQ(qvd::counters().initCalls, before.initCalls + 2);
  EXPECT_EQ(env("QVDPROJ"), "line12");
  // The fixture here puts no dataset in line12, so the list is empty.
  EXPECT_TRUE(project.getStoreList("", "")->empty());
}

TEST_F(TamProjectOpen, TimingLinesMarkTheStepsOfOpenAndOfTheLists) {
  CapiTam::enableTimers(true);
  TamProject project(catalog());
  testing::internal::CaptureStdout();
  project.open("line12");
  project.getStoreList("", "");
  std::string const out = testing::internal::GetCapturedStdout();
  CapiTam::enableTimers(false);
  std::vector<std::string> marks;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    std::size_t const colon = line.find(": ");
    // Keeps the project's own checkpoints and drops the cache's, which the cache tests check.
    if (line.compare(0, 12, "TamProject::") == 0 && line.compare(0, 26, "TamProject::DatasetCache::") != 0)
      marks.push_back(line.substr(0, colon));
  }
  // Open step 4 is not among the expected lines, and the store list shows two steps.
  EXPECT_EQ(marks, (std::vector<std::string>{"TamProject::open 1", "TamProject::open 2", "TamProject::open 3",
                                             "TamProject::open 5", "TamProject::open 6",
                                             "TamProject::getStoreList 1", "TamProject::getStoreList 2"}));
  // The list's first query populates the cache, whose last population step must appear.
  EXPECT_NE(out.find("TamProject::DatasetCache::myPopulateCache 7: "), std::string::npos);
}

}  // namespace
