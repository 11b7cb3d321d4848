// The data-server client's catalog: the server's command line, its start
// through the portal with the registration and the announcement, and the
// project list, against the data-server stand-in.
#include "client/ClientProjectCatalog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "client/testing/DataServerTestSupport.h"
#include "framework/ProjectCatalogFactory.h"
#include "naming/ProjectList.h"
#include "naming/ProjectListEntry.h"
#include "utility/hUtl.h"

namespace {

using dataservertest::DataServerTest;
using portaltest::fatalOf;
using ::testing::Contains;
using ::testing::ElementsAre;

// Collects the entry names in list order, so comparing them also checks order.
std::vector<std::string> names(ProjectList const& list) {
  std::vector<std::string> out;
  for (ProjectListEntry const& entry : list) out.push_back(entry.getName().c_str());
  return out;
}

class ClientProjectCatalogTest : public DataServerTest {};

// The factory keeps its catalogs for the life of the process: the catalog is
// made in a child process that ends without running the exit-time
// destructors, as the stand-in's log then shows its whole conversation.
TEST_F(ClientProjectCatalogTest, FactoryCatalogStartsTheServerRegistersAnnouncesAndListsProjects) {
  ::setenv("HESK_JOBDECKID", "77", 1);
  ::setenv("HESK_JOBDECKNAME", "deck7", 1);
  ::setenv("HESK_JOBID", "12", 1);
  ::setenv("HESK_JOBNUMBER", "3", 1);
  hString const self = hUtl::gethostname();
  // Everything runs inside the child of EXPECT_EXIT, and the child's exit code carries the result
  // back to the parent.
  auto factoryCatalog = [&self] {
    hHandle<ProjectCatalog> catalog = ProjectCatalogFactory::create(self, ProjectType::KELVO, hString());
    // Kelvo is given no other host here, so getServer must come back empty while getHost is this
    // machine.
    bool ok = dynamic_cast<ClientProjectCatalog*>(catalog.get()) != nullptr && catalog->getHost() == self &&
              catalog->getServer() == hString() && catalog->getProjectType() == ProjectType::KELVO &&
              names(*catalog->getProjectList()) == std::vector<std::string>{"alpha", "beta"};
    catalog->getProjectList();  // each list is asked for again
    // ok becomes the exit code: 0 only when every check above held.
    std::_Exit(ok ? 0 : 1);
  };
  EXPECT_EXIT(factoryCatalog(), ::testing::ExitedWithCode(0), "");
  // The start and end lines are set aside so that only the conversation is compared.
  std::vector<std::string> lines = without(finalLog(), {"start", "end"});
  // Order matters: registration, the announcement request, its contents with the deck variables
  // set above, then one request for each getProjectList call.
  EXPECT_THAT(lines, ElementsAre("create 1 ProjectCatalog 0", "request 1 2",
                                 "announce host=" + std::string(self.c_str()) +
                                     " deck=77 deckname=deck7 job=12 number=3 readlocksoff=0 batch=0",
                                 "request 1 1", "request 1 1"));
  // The start line carries the composed command line, so its type and build parts are checked
  // here.
  std::string const start = log().front();
  EXPECT_THAT(start, ::testing::StartsWith("start Kelvo "));
  EXPECT_NE(start.find(" -build " + std::string(hUtl::getBuildNumber().c_str()) + " -v "), std::string::npos) << start;
}

TEST_F(ClientProjectCatalogTest, CommandLineComposition) {
  std::string const release = std::getenv("HREL");
  std::string const tail = " <$COBADDRESS$> -build " + std::string(hUtl::getBuildNumber().c_str());
  ClientProjectCatalog::commandLine(ProjectType::KELVO);  // the property table is read now, under the release
  // Each case sets the property, HSERVER and HREL before composing; nullptr unsets the variable,
  // so no case inherits the previous one's settings.
  struct Case {
    char const* property;  // nullptr: unset
    char const* hserver;
    char const* hrel;
    ProjectType::PROJECT_TYPE type;
    std::string expected;
  } const cases[] = {
      {nullptr, nullptr, release.c_str(), ProjectType::KELVO, "DataServer Kelvo" + tail + " -v " + release},
      {"/opt/ds", "ignored", nullptr, ProjectType::KELVO, "/opt/ds Kelvo" + tail},
      {"  ", "/srv/hs", nullptr, ProjectType::RULM, "/srv/hs Rulm" + tail},
      {nullptr, "", nullptr, ProjectType::KELVO, " Kelvo" + tail},
      {nullptr, nullptr, nullptr, ProjectType::KELVO, "DataServer Kelvo" + tail},
      {nullptr, nullptr, "", ProjectType::KELVO, "DataServer Kelvo" + tail + " -v "},
  };
  for (Case const& c : cases) {
    auto set = [](char const* name, char const* value) {
      if (value == nullptr)
        ::unsetenv(name);
      else
        ::setenv(name, value, 1);
    };
    set("SP_CAPI_DATASERVER", c.property);
    set("HSERVER", c.hserver);
    set("HREL", c.hrel);
    // In the third case the blank property is ignored, HSERVER "/srv/hs" takes the place of
    // "DataServer", and the Rulm type name follows it.
    EXPECT_EQ(std::string(ClientProjectCatalog::commandLine(c.type).c_str()), c.expected);
  }
}

TEST_F(ClientProjectCatalogTest, HeskNeverStartsAServer) {
  EXPECT_EQ(fatalOf([] { ClientProjectCatalog c(hString(), ProjectType::HESK, hString()); }),
            "ClientProjectCatalog::ClientProjectCatalog:Should not get here for Hesk projects. Check that the links "
            "/hesk/qvd/rel/TAO & Oracle exist and recompile Hesk.");
  // The log stays empty because the fatal comes before the portal is opened.
  EXPECT_TRUE(log().empty());
}

TEST_F(ClientProjectCatalogTest, RulmCatalogAnswersAndAnnouncesTheDataHost) {
  {
    // With an empty first host, getServer gives that empty host for Rulm, and getHost gives the
    // other host.
    ClientProjectCatalog catalog(hString(), ProjectType::RULM, hString("datahost"));
    EXPECT_EQ(catalog.getHost(), hString("datahost"));
    EXPECT_EQ(catalog.getServer(), hString());
  }
  // The log is read after the catalog's scope has ended, so it includes the shutdown line.
  std::vector<std::string> lines = finalLog();
  EXPECT_THAT(lines, Contains(::testing::StartsWith("announce host=datahost ")));
  ASSERT_FALSE(lines.empty());
  EXPECT_THAT(lines.front(), ::testing::StartsWith("start Rulm "));
  EXPECT_THAT(lines, Contains("shutdown"));
}

TEST_F(ClientProjectCatalogTest, WrongReplyCodeToTheProjectList) {
  // The server answers the list request with code 0, which the catalog wording reports as an
  // unexpected code.
  script("reply:0");
  hHandle<ClientProjectCatalog> c = catalog();
  EXPECT_EQ(fatalOf([&] { c->getProjectList(); }),
            "ClientProjectCatalog::getProjectList:Unexpected code 0, expected 1.");
}

TEST_F(ClientProjectCatalogTest, FailedExchangeIsReportedNotTakenForSuccess) {
  // The server dies at the list request; every restart closes at once.
  script("die:3,close");
  hHandle<ClientProjectCatalog> c = catalog();
  std::string const text = fatalOf([&] { c->getProjectList(); });
  std::string const host = hUtl::gethostname().c_str();
  EXPECT_THAT(text, ::testing::StartsWith("ClientProjectCatalog::getProjectList:Could not communicate with the data "
                                          "server. Status was CommChan::"));
  // Under the catalog wording the text names the type Kelvo and this machine as the data host.
  EXPECT_THAT(text, ::testing::EndsWith("Please include contents of ~/DataServer.Kelvo on " + host + " in an error report."));
}

}  // namespace
