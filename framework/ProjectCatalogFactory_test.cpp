// The project-catalog factory: the cache keyed on type, cluster and server,
// the creation rules in their order, host resolution and failures that are
// never cached. The client, maker and Tamsu catalogs are doubles.
#include "framework/ProjectCatalogFactory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "baselib/base/FS.h"
#include "framework/UTProjectCatalog.h"
#include "framework/testing/ProjectFactoryDoubles.h"
#include "utility/testing/TestSupport.h"

namespace {

using namespace ProjectFactoryDoubles;
using Calls = std::vector<std::string>;

using CatalogFactory = FactoryFixture;

// "maker|type|host|server" of a catalog.
std::string describe(hHandle<ProjectCatalog> const& c) {
  // The type is given as its number; an empty maker part marks a catalog made by none of the
  // fixture's makers.
  return makerOf(c) + "|" + std::to_string(c->getProjectType()) + "|" + testText(c->getHost()) + "|" +
         testText(c->getServer());
}

TEST_F(CatalogFactory, CreationRulesInTheirOrder) {
  struct Case {
    // maker sets the fixture's in-process maker type and switchOn its data-server-disabled switch;
    // made and calls are the expected describe text and maker record.
    ProjectType::PROJECT_TYPE maker;
    bool switchOn;
    ProjectType::PROJECT_TYPE type;
    std::string server;
    std::string host;
    std::string made;
    Calls calls;
  };
  std::string const me = self();
  Case const cases[] = {
      // Unit-test and Tamsu requests are never resolved.
      {ProjectType::TAM, false, ProjectType::UNITTEST, "s", "ut.invalid", "|4|ut.invalid|", {}},
      {ProjectType::TAM, false, ProjectType::TAM, "qsrv", "tam.invalid", "tamsu|8|tam.invalid|qsrv",
       {"tamsu catalog tam.invalid|qsrv"}},
      // Rulm: a blank server is this host; the data server runs on the server host.
      {ProjectType::TAM, false, ProjectType::RULM, "", "127.0.0.2", "client|2|127.0.0.2|" + me,
       {"client catalog " + me + "|2|127.0.0.2"}},
      {ProjectType::TAM, false, ProjectType::RULM, "rs", "127.0.0.3", "client|2|127.0.0.3|rs",
       {"client catalog rs|2|127.0.0.3"}},
      {ProjectType::RULM, false, ProjectType::RULM, "", "127.0.0.4", "maker|2|127.0.0.4|", {"maker catalog 127.0.0.4"}},
      {ProjectType::RULM, false, ProjectType::RULM, "rs", "127.0.0.5", "client|2|127.0.0.5|rs",
       {"client catalog rs|2|127.0.0.5"}},
      // Other types: the in-process test first (this host or a blank host),
      // then the switch, then the client catalog on the data host.
      {ProjectType::KELVO, false, ProjectType::KELVO, "", me, "maker|1|" + me + "|", {"maker catalog " + me}},
      {ProjectType::KELVO, true, ProjectType::KELVO, "", "127.0.0.6", "maker|1|127.0.0.6|",
       {"switch", "maker catalog 127.0.0.6"}},
      {ProjectType::KELVO, false, ProjectType::KELVO, "x", "127.0.0.7", "client|1|127.0.0.7|",
       {"switch", "client catalog 127.0.0.7|1|"}},
      {ProjectType::TAM, true, ProjectType::KELVO, "x", "127.0.0.8", "client|1|127.0.0.8|",
       {"client catalog 127.0.0.8|1|"}},  // the switch is not read for a Tamsu maker
      {ProjectType::TAM, false, ProjectType::HESK, "", "127.0.0.9", "client|3|127.0.0.9|",
       {"client catalog 127.0.0.9|3|"}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.made);
    // Each case must start with an empty record for the calls() comparison, and its host differs
    // from every other case's.
    reset();
    makerType() = c.maker;
    dataServerDisabled() = c.switchOn;
    hHandle<ProjectCatalog> made;
    // failure returns the raised message, or "<nothing raised>" when the call returns.
    std::string failed = failure([&] { made = ProjectCatalogFactory::open(c.type, c.server.c_str(), c.host.c_str()); });
    if (c.type == ProjectType::HESK) {
      // The client catalog refuses Hesk, yet its call is still in calls().
      EXPECT_EQ(failed, "ClientProjectCatalog: Hesk is not served.");
    } else {
      EXPECT_EQ(failed, "<nothing raised>");
      EXPECT_EQ(describe(made), c.made);
    }
    EXPECT_EQ(calls(), c.calls);
  }
  // The unit-test catalog is the framework's own.
  hHandle<ProjectCatalog> ut = ProjectCatalogFactory::create("ut.invalid", ProjectType::UNITTEST, "s");
  EXPECT_NE(dynamic_cast<UTProjectCatalog*>(ut.get()), nullptr);
}

TEST_F(CatalogFactory, KelvoMatchesOnTheHostAloneOtherTypesOnTheServerToo) {
  // The server "localhost" is not kept, since Kelvo client catalogs have a blank server. Both
  // opens below hit the cache whatever their server, so only one maker call is recorded.
  hHandle<ProjectCatalog> kelvo = ProjectCatalogFactory::create("localhost", ProjectType::KELVO, "localhost");
  EXPECT_EQ(ProjectCatalogFactory::open(ProjectType::KELVO, "", "localhost"), kelvo);
  EXPECT_EQ(ProjectCatalogFactory::open(ProjectType::KELVO, "other", "localhost"), kelvo);
  EXPECT_EQ(calls(), Calls({"client catalog localhost|1|"}));

  hHandle<ProjectCatalog> ut = ProjectCatalogFactory::open(ProjectType::UNITTEST, "s1", "h.invalid");
  // The unit-test catalog keeps a blank server, so a blank-server request matches the one made
  // with "s1".
  EXPECT_EQ(ProjectCatalogFactory::open(ProjectType::UNITTEST, "", "h.invalid"), ut);  // its server is blank
  hHandle<ProjectCatalog> tamsu = ProjectCatalogFactory::open(ProjectType::TAM, "q1", "h.invalid");
  EXPECT_EQ(ProjectCatalogFactory::open(ProjectType::TAM, "q1", "h.invalid"), tamsu);
  // Tamsu matches on the server, and on the host as written, since Tamsu hosts are not resolved.
  EXPECT_NE(ProjectCatalogFactory::open(ProjectType::TAM, "q2", "h.invalid"), tamsu);
  EXPECT_NE(ProjectCatalogFactory::open(ProjectType::TAM, "q1", "other.invalid"), tamsu);
}

TEST_F(CatalogFactory, HostsOfOneClusterShareOneCatalog) {
  hHandle<ProjectCatalog> first = ProjectCatalogFactory::open(ProjectType::UNITTEST, "", "alias1");
  // The catalog stores the cluster name, here this host's name, so the second alias and the name
  // itself hit the cache.
  EXPECT_EQ(testText(first->getHost()), self());
  EXPECT_EQ(ProjectCatalogFactory::open(ProjectType::UNITTEST, "", "alias2"), first);
  EXPECT_EQ(ProjectCatalogFactory::open(ProjectType::UNITTEST, "", self().c_str()), first);
}

TEST_F(CatalogFactory, ARulmRequestWithABlankServerNeverMatchesAgain) {
  // A blank Rulm server is stored as this host's name, so it never equals a later blank request
  // and each one makes a new catalog. Asking with this host's name does match.
  hHandle<ProjectCatalog> first = ProjectCatalogFactory::open(ProjectType::RULM, "", "localhost");
  hHandle<ProjectCatalog> second = ProjectCatalogFactory::open(ProjectType::RULM, "", "localhost");
  EXPECT_NE(first, second);
  EXPECT_EQ(ProjectCatalogFactory::open(ProjectType::RULM, self().c_str(), "localhost"), first);
  EXPECT_EQ(calls().size(), 2u);
}

TEST_F(CatalogFactory, UnresolvableHostsAndFailuresAreNeverCached) {
  // An unresolvable host is fatal before any maker is called.
  EXPECT_EQ(failure([] { ProjectCatalogFactory::open(ProjectType::KELVO, "", "no-such-host.invalid"); }),
            "hUtl::getIPAddress: Unable to get host no-such-host.invalid's IP Address. Check host spelling, watch out "
            "for l instead of 1 in host name.");
  EXPECT_TRUE(calls().empty());

  // The next client catalog fails once. The failed one is not cached, so the following open calls
  // the maker again and succeeds.
  clientCatalogFailures() = 1;
  EXPECT_EQ(failure([] { ProjectCatalogFactory::open(ProjectType::KELVO, "", "localhost"); }),
            "ClientProjectCatalog: The data server did not start.");
  hHandle<ProjectCatalog> made = ProjectCatalogFactory::open(ProjectType::KELVO, "", "localhost");
  EXPECT_EQ(makerOf(made), "client");
  EXPECT_EQ(calls(), Calls({"client catalog localhost|1|", "client catalog localhost|1|"}));

  // Hesk fails every time and is never cached, so each attempt adds a call: two here make four in
  // all.
  EXPECT_TRUE(raisedBy([] { ProjectCatalogFactory::open(ProjectType::HESK, "", "localhost"); }).raised);
  EXPECT_TRUE(raisedBy([] { ProjectCatalogFactory::open(ProjectType::HESK, "", "localhost"); }).raised);
  EXPECT_EQ(calls().size(), 4u);
}

TEST_F(CatalogFactory, ABlankHostIsNotResolved) {
  // A blank host raises nothing; the stored host is whatever FS::getCluster returns for the blank
  // name.
  hHandle<ProjectCatalog> c = ProjectCatalogFactory::open(ProjectType::KELVO, "", "");
  EXPECT_EQ(makerOf(c), "client");
  EXPECT_EQ(testText(c->getHost()), testText(FS::getCluster(hString(""))));
}

}  // namespace
