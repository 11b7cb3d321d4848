// The data-server client's project against the stand-in serving real
// projects: open and close, store listings and details, tests and deletion,
// failures, and the re-opening after a lost connection.
#include "client/ClientProject.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "client/testing/DataServerTestSupport.h"
#include "framework/ProjectFactory.h"
#include "naming/AttributeSetFactory.h"
#include "utility/hUtl.h"
#include "naming/AttributeSetDetails.h"
#include "naming/StoreDetails.h"
#include "stores/trace/testing/SegyTestSupport.h"

namespace {

using dataservertest::DataServerTest;
using dataservertest::described;
using portaltest::fatalOf;
using ::testing::ElementsAre;

// name:class:subclass:version:instances, the head of the printed details.
std::string head(StoreDetails const& details) {
  // Cuts the printed details after the fifth colon, each search starting one past the last colon
  // found. For "gathers:seismic:trace:3:5:..." the fifth find lands on the colon after the 5, so
  // substr keeps "gathers:seismic:trace:3:5". With fewer than five colons, find gives npos and
  // substr keeps the whole text.
  std::ostringstream out;
  details.print(out);
  std::string text = out.str();
  size_t at = 0;
  for (int i = 0; i < 5 && at != std::string::npos; ++i) at = text.find(':', at + 1);
  return text.substr(0, at);
}

// Copies each listed name into a std::string, in list order, so ElementsAre can compare against
// plain string literals.
std::vector<std::string> texts(std::list<hLCString> const& list) {
  std::vector<std::string> out;
  for (hLCString const& s : list) out.push_back(s.c_str());
  return out;
}

// Adds makeStore to the data-server fixture so that each test can fill a project with stores in
// one call.
class ClientProjectTest : public DataServerTest {
 protected:
  // A store of n instances of class "seismic", subclass sub, made through a
  // client set of the project.
  static void makeStore(hHandle<ClientProject> const& project, char const* name, char const* sub, unsigned int n) {
    ClientAttributeSet set(project);
    set.create(hLCString(name), hLCString("seismic"), hLCString(sub), KeyList(), nullptr);
    set.addAttribute(described("CDP"));
    // n is the instance count that the details head shows as its fifth field and that
    // getNInstances reads back, for example 5 for gathers.
    set.addInstances(n);
    // Once the set is closed, the store appears in the project's listings, which the tests below
    // rely on.
    set.close();
  }
};

TEST_F(ClientProjectTest, OpensClosesAndAnswersItsHostsWithoutARequest) {
  hHandle<ClientProjectCatalog> c = catalog();
  ClientProject project(c);
  EXPECT_FALSE(project.isOpen());
  // Before open, getName is fatal rather than answering an empty name.
  EXPECT_EQ(fatalOf([&] { project.getName(); }), "ClientProject::getName:Project is not open yet.");
  project.open(hLCString("ALPHA"));
  EXPECT_TRUE(project.isOpen());
  // The name given as "ALPHA" reads back lower-case.
  EXPECT_EQ(std::string(project.getName().c_str()), "alpha");
  EXPECT_EQ(project.getProjectType(), ProjectType::KELVO);
  // Hosts and catalog come from the catalog the project was built on, so these calls send nothing;
  // the request log holds only the open and the two closes.
  EXPECT_EQ(project.getProjectHost(), c->getHost());
  EXPECT_EQ(project.getServerHost(), c->getServer());
  EXPECT_EQ(project.getProjectCatalog().get(), static_cast<ProjectCatalog*>(c.get()));
  project.close();
  EXPECT_FALSE(project.isOpen());
  project.close();  // sent whatever the state
  // Request 98 is the open and 99 a close. The second close is sent even though the project was
  // already closed, giving three requests.
  EXPECT_EQ(requests(project.getID()), (std::vector<int>{98, 99, 99}));
}

TEST_F(ClientProjectTest, ListsDescribesTestsAndDeletesStores) {
  hHandle<ClientProject> p = project(catalog());
  makeStore(p, "gathers", "trace", 5);
  makeStore(p, "horizons", "surface", 2);
  // An empty class and subclass list every store, each as name.version; each store here has only
  // version 1.
  EXPECT_THAT(texts(*p->getStoreList(hLCString(), hLCString())), ElementsAre("gathers.1", "horizons.1"));
  // Class and subclass filter together, so only the trace store of class seismic is listed.
  EXPECT_THAT(texts(*p->getStoreList(hLCString("seismic"), hLCString("trace"))), ElementsAre("gathers.1"));
  // An unknown class gives an empty list, not a failure.
  EXPECT_TRUE(p->getStoreList(hLCString("wells"), hLCString())->empty());

  hHandle<std::list<StoreDetails> > details = p->getStoreDetailsList(hLCString("seismic"), hLCString());
  ASSERT_EQ(details->size(), 2u);
  // The version field varies, so only its form is checked. The last field is the instance count
  // given to makeStore.
  EXPECT_THAT(head(details->front()), ::testing::MatchesRegex("gathers:seismic:trace:-?[0-9]+:5"));
  EXPECT_THAT(head(details->back()), ::testing::MatchesRegex("horizons:seismic:surface:-?[0-9]+:2"));
  EXPECT_THAT(head(p->getStoreDetails(hLCString("horizons"), -1)),
              ::testing::MatchesRegex("horizons:seismic:surface:-?[0-9]+:2"));

  std::list<AttributeSetDetails> sets = p->getAttributeSetDetails(hLCString("gathers"), -1);
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(std::string(sets.front().getName().c_str()), "gathers");
  EXPECT_EQ(sets.front().getNInstances(), 5u);

  EXPECT_TRUE(p->hasStore(hLCString("gathers"), -1));
  EXPECT_FALSE(p->hasStore(hLCString("missing"), -1));
  EXPECT_EQ(p->purgeStore(1, hLCString("gathers"), hLCString("seismic"), hLCString()), 0);
  // deleteStore answers true only when a store was removed. The repeated call finds nothing and
  // answers false, and the listing keeps the other store.
  EXPECT_TRUE(p->deleteStore(hLCString("gathers"), -1, hLCString("seismic"), hLCString()));
  EXPECT_FALSE(p->deleteStore(hLCString("gathers"), -1, hLCString("seismic"), hLCString()));
  EXPECT_FALSE(p->hasStore(hLCString("gathers"), -1));
  EXPECT_THAT(texts(*p->getStoreList(hLCString(), hLCString())), ElementsAre("horizons.1"));
}

TEST_F(ClientProjectTest, ServerFailuresArriveAsServerMessagesAndTheConnectionStays) {
  hHandle<ClientProjectCatalog> c = catalog();
  ClientProject project(c);
  // A refusal by the server arrives as a fatal message from COBPortal carrying the server's own
  // text, and the project stays closed.
  EXPECT_EQ(fatalOf([&] { project.open(hLCString("nosuch")); }),
            "COBPortal::myMessage:Server said:- Project nosuch does not exist.");
  EXPECT_FALSE(project.isOpen());
  // A name that would leave the project's directory is refused there.
  project.open(hLCString("alpha"));
  EXPECT_THAT(fatalOf([&] { project.hasStore(hLCString("../beta"), -1); }),
              ::testing::HasSubstr("Invalid store name '../beta'."));
  // The connection survives both refusals: the project opened after them still answers queries.
  EXPECT_FALSE(project.hasStore(hLCString("gathers"), -1));
}

TEST_F(ClientProjectTest, WrongReplyCodeLeavesTheStateAndNamesTheRequest) {
  // Every scripted reply carries code 98, so each request sees the wrong code.
  script("reply:98");
  hHandle<ClientProjectCatalog> c = catalog();
  ClientProject project(c);
  // The open expects 101, gets 98 and stays closed.
  EXPECT_EQ(fatalOf([&] { project.open(hLCString("alpha")); }),
            "ClientProject::open:Did not get expected message 101 from data server, got 98 instead.");
  EXPECT_FALSE(project.isOpen());
  // The message names the method that sent the request, getStoreAttributeSets, not
  // getAttributeSetDetails, with the code that request expects, 109.
  EXPECT_EQ(fatalOf([&] { project.getAttributeSetDetails(hLCString("x"), 1); }),
            "ClientProject::getStoreAttributeSets:Did not get expected message 109 from data server, got 98 "
            "instead.");
}

TEST_F(ClientProjectTest, TransportFailureNamesTheStatusAndTheServerLog) {
  hHandle<ClientProjectCatalog> c = catalog();
  ClientProject project(c);
  script("close");
  // With the channel scripted to close and the server killed, the open cannot talk to the server.
  // The fatal text gives the CommChan status name and where the server's log lies on this host.
  killStandins();
  std::string const text = fatalOf([&] { project.open(hLCString("alpha")); });
  EXPECT_THAT(text, ::testing::StartsWith("ClientProject::open:Could not communicate with the data server. Status "
                                          "was CommChan::"));
  EXPECT_THAT(text, ::testing::EndsWith(". Please include contents of ~/DataServer.Kelvo on " + std::string(hUtl::gethostname().c_str()) + " in an error report."));
}

TEST_F(ClientProjectTest, AnOpenProjectReopensAfterTheServerWasKilled) {
  hHandle<ClientProjectCatalog> c = catalog();
  hHandle<ClientProject> open = project(c);
  ClientProject closed(c);
  makeStore(open, "gathers", "trace", 4);
  // The project was open when the server died, and the next request must bring it back without the
  // caller doing anything.
  killStandins();
  EXPECT_TRUE(open->hasStore(hLCString("gathers"), -1));
  std::vector<std::string> lines = log();
  // The first line is the first server's start, so the search begins one line later to find the
  // restarted server's start.
  auto second = std::find_if(lines.begin() + 1, lines.end(), [](std::string const& l) { return l.rfind("start ", 0) == 0; });
  ASSERT_NE(second, lines.end());
  std::vector<std::string> replay(second + 1, lines.end());
  std::string const p = std::to_string(open->getID());
  std::string const q = std::to_string(closed.getID());
  // After the restart the client recreates the catalog, then each project in turn. The open
  // project is re-opened with request 98, the closed one is only created, and then the interrupted
  // hasStore request 107 runs.
  EXPECT_THAT(replay, ElementsAre("create 1 ProjectCatalog 0", "request 1 2", ::testing::StartsWith("announce "),
                                  "create " + p + " Project 1", "request " + p + " 98", "create " + q + " Project 1",
                                  "request " + p + " 107"));
}

// The factories' data-server branch: the project factory makes a client
// project on the catalog factory's client catalog and opens it, and the
// attribute-set factory makes a client set on it. The factories keep what
// they made for the life of the process, so this runs in a child process
// that ends without the exit-time destructors.
TEST_F(ClientProjectTest, FactoriesMakeClientProjectsAndSets) {
  ::setenv("SP_CAPI_TRANSLATIONS", "no", 1);
  // The factories open project "beta" on this host and make a set on it. The checks become the
  // child's exit code, because the test can only see how the child ended.
  auto viaFactories = [] {
    hHandle<Project> project =
        ProjectFactory::openProject(ProjectType::KELVO, hString(), hUtl::gethostname(), hLCString("beta"));
    ClientProject* client = dynamic_cast<ClientProject*>(project.get());
    hHandle<AttributeSet> set = AttributeSetFactory::create(project);
    bool ok = client != nullptr && client->isOpen() && client->getName() == hLCString("beta") &&
              dynamic_cast<ClientAttributeSet*>(set.get()) != nullptr;
    // std::_Exit ends the child without running exit-time destructors for the objects the
    // factories keep.
    std::_Exit(ok ? 0 : 1);
  };
  EXPECT_EXIT(viaFactories(), ::testing::ExitedWithCode(0), "");
  // After start, announce and end lines are dropped, the log shows the objects the child created,
  // numbered 1 to 3 in order.
  EXPECT_THAT(without(finalLog(), {"start", "announce", "end"}),
              ElementsAre("create 1 ProjectCatalog 0", "request 1 2", "create 2 Project 1", "request 2 98",
                          "create 3 AttributeSet 2"));
}

}  // namespace

namespace {

// A SEG-Y file in a project directory is served as a read-only store, listed
// as "NAME.1"; an open asks for version 1, or 0 or a negative version for
// the current one.
TEST_F(ClientProjectTest, ServesSegyFilesInTheirOneVersion) {
  // The server needs the attribute definition table and the translation table in the release's
  // system files before it can serve a SEG-Y file.
  myRelease.dir().write("rel/SystemFiles/AttributeDefTable4.txt", segytest::definitions());
  myRelease.dir().write("rel/SystemFiles/RulmAttributeTranslations3.txt", segytest::rulmTranslations());
  segytest::SegyFileBytes file(true, 5, 3, 4);
  for (int t = 0; t < 4; ++t) {
    // Trace t gets header value t+1 and samples 10*t+k, so trace 1 holds 10, 11, 12 and trace 2
    // holds 20, 21, 22, the values expected from the read.
    file.field(t, 20, 4, t + 1);
    for (int k = 0; k < 3; ++k) file.sample(t, k, float(10 * t + k));
  }
  file.write(myRoot + "/alpha/shots.sgy");
  hHandle<ClientProject> p = project(catalog());
  EXPECT_THAT(texts(*p->getStoreList(hLCString("seismic"), hLCString())), ElementsAre("shots.1"));
  // The version field is 1, the file's only version, and the instance count is the 4 traces
  // written.
  EXPECT_THAT(head(p->getStoreDetails(hLCString("shots"), 0)), ::testing::MatchesRegex("shots:seismic:segydisk:1:4"));

  // Version 0, 1 and -1 all open the same single version, which reports itself as 1.
  for (int version : {0, 1, -1}) {
    ClientAttributeSet set(p);
    set.open(hLCString("shots"), version, hLCString(), hLCString(), nullptr);
    EXPECT_EQ(set.getNInstances(), 4u) << version;
    EXPECT_EQ(set.getVersion(), 1) << version;
    Attribute trace = described("TRACE", hFLOAT32, 3);
    set.read(trace, 2, 3);
    EXPECT_EQ(attributeValues(trace), (std::vector<double>{10, 11, 12, 20, 21, 22})) << version;
    set.close();
  }
  ClientAttributeSet other(p);
  EXPECT_THAT(fatalOf([&] { other.open(hLCString("shots"), 2, hLCString(), hLCString(), nullptr); }),
              ::testing::HasSubstr("Store shots has no version 2."));
  // The file is served read-only, so an update of its existing version is refused.
  EXPECT_THAT(fatalOf([&] { other.update(hLCString("shots"), 1, hLCString(), hLCString(), nullptr); }),
              ::testing::HasSubstr("Store shots is read-only."));
  std::vector<std::string> opens;
  for (std::string const& line : log())
    if (line.rfind("open ", 0) == 0) opens.push_back(line);
  // Each attempt logs an open with the version asked for, the failed one included, and the update
  // logs as "open shots 1".
  EXPECT_THAT(opens, ElementsAre("open shots 0", "open shots 1", "open shots -1", "open shots 2", "open shots 1"));
}

// A file that does not open (an empty SEG-Y file) is left out of the
// listing and reported as the server's error; the other stores are listed.
TEST_F(ClientProjectTest, AStoreThatDoesNotOpenIsLeftOutOfTheListingAndReported) {
  myRelease.dir().write("rel/SystemFiles/AttributeDefTable4.txt", segytest::definitions());
  myRelease.dir().write("rel/SystemFiles/RulmAttributeTranslations3.txt", segytest::rulmTranslations());
  segytest::SegyFileBytes file(true, 5, 3, 4);
  file.write(myRoot + "/alpha/shots.sgy");
  file.write(myRoot + "/alpha/zebra.sgy");
  // An empty file with the .sgy suffix serves as the store that cannot be read.
  std::FILE* empty = std::fopen((myRoot + "/alpha/broken.sgy").c_str(), "w");
  ASSERT_NE(empty, nullptr);
  std::fclose(empty);
  hHandle<ClientProject> p = project(catalog());
  // Clears the messages gathered while the project was opened, so only the listing's messages are
  // counted.
  messages.clear();
  EXPECT_THAT(texts(*p->getStoreList(hLCString("seismic"), hLCString())), ElementsAre("shots.1", "zebra.1"));
  ASSERT_EQ(messages.size(), 1u);
  // The unreadable store is reported as an error message rather than a fatal one, so the listing
  // still returns the two good stores.
  EXPECT_THAT(messages[0], ::testing::StartsWith("ERROR:COBPortal::myMessage:Server said:-o Store broken ("));
  EXPECT_THAT(messages[0], ::testing::HasSubstr("broken.sgy) cannot be read and is not listed: "));
  messages.clear();
  // The details listing skips the broken store too, and reports it again with one message.
  EXPECT_EQ(p->getStoreDetailsList(hLCString(), hLCString())->size(), 2u);
  EXPECT_EQ(messages.size(), 1u);
  messages.clear();
}

}  // namespace
