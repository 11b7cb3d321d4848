// The project factory: the class each catalog type chooses, the cache of
// open projects, deferred opening and the default project. The client,
// maker and Tamsu projects are doubles.
#include "framework/ProjectFactory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/ProjectCatalogFactory.h"
#include "framework/UTProject.h"
#include "framework/UTProjectCatalog.h"
#include "framework/testing/ProjectFactoryDoubles.h"
#include "naming/FullProjectName.h"
#include "naming/JITProjectDecorator.h"
#include "utility/testing/TestSupport.h"

namespace {

using namespace ProjectFactoryDoubles;
using Calls = std::vector<std::string>;

using ProjectFactoryTest = FactoryFixture;

// Builds a catalog double directly, not through the catalog factory, so each row controls type,
// host and server.
hHandle<ProjectCatalog> catalogOf(ProjectType::PROJECT_TYPE type, char const* host, char const* server) {
  return hHandle<ProjectCatalog>(new DoubleCatalog("test", host, type, server));
}

TEST_F(ProjectFactoryTest, TheCatalogTypeChoosesTheProjectClass) {
  // One row holds the maker type and switch set on the doubles, the catalog's type, host and
  // server, and the expected project label and seam calls.
  struct Case {
    ProjectType::PROJECT_TYPE maker;
    bool switchOn;
    ProjectType::PROJECT_TYPE type;
    std::string host;
    std::string server;
    std::string made;
    Calls calls;
  };
  // Rows put me wherever myCreate must match this machine's host name.
  std::string const me = self();
  // Even with host and server both this machine, a Rulm catalog gets a client unless the maker
  // type is Rulm. With a Kelvo maker and the switch off, a row on this host still reaches the
  // maker through the host test, and a blank host gets a client. The Tamsu-maker Kelvo row records
  // no switch because the maker type fails first.
  Case const cases[] = {
      {ProjectType::TAM, false, ProjectType::UNITTEST, me, "", "", {}},
      {ProjectType::TAM, false, ProjectType::TAM, me, "q", "tamsu", {"tamsu project"}},
      {ProjectType::TAM, false, ProjectType::RULM, me, me, "client", {"client project"}},
      {ProjectType::RULM, false, ProjectType::RULM, "h", me, "maker", {"maker project"}},
      {ProjectType::RULM, false, ProjectType::RULM, me, "other", "client", {"client project"}},
      // The switch is tested before the host, and only for a Kelvo maker.
      {ProjectType::KELVO, true, ProjectType::KELVO, "h", "", "maker", {"switch", "maker project"}},
      {ProjectType::KELVO, false, ProjectType::KELVO, me, "", "maker", {"switch", "maker project"}},
      {ProjectType::KELVO, false, ProjectType::KELVO, "", "", "client", {"switch", "client project"}},
      {ProjectType::TAM, true, ProjectType::KELVO, me, "", "client", {"client project"}},
      {ProjectType::TAM, false, ProjectType::HESK, me, "", "client", {"client project"}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " " + c.made);
    reset();
    makerType() = c.maker;
    dataServerDisabled() = c.switchOn;
    hHandle<Project> made = ProjectFactory::create(catalogOf(c.type, c.host.c_str(), c.server.c_str()));
    EXPECT_EQ(makerOf(made), c.made);
    EXPECT_EQ(calls(), c.calls);
    // Only the dynamic type can show a unit-test project, as no seam call or label records it.
    if (c.type == ProjectType::UNITTEST) {
      EXPECT_NE(dynamic_cast<UTProject*>(made.get()), nullptr);
    }
  }
}

// The second create uses the same catalog yet gets its own object, since create never looks in the
// cache.
TEST_F(ProjectFactoryTest, CreateAlwaysMakesANewCachedProjectAndTheFirstBecomesTheDefault) {
  EXPECT_FALSE(ProjectFactory::hasDefaultProject());
  hHandle<ProjectCatalog> catalog = ProjectCatalogFactory::open(ProjectType::KELVO, "", "localhost");
  hHandle<Project> first = ProjectFactory::create(catalog);
  hHandle<Project> second = ProjectFactory::create(catalog);
  EXPECT_NE(first, second);
  EXPECT_EQ(ProjectFactory::getDefaultProject(), first);
  EXPECT_EQ(first.getMasterReferenceCount(), 3);   // here, in the cache and as the default
  EXPECT_EQ(second.getMasterReferenceCount(), 2);  // here and in the cache
  // create never opens, so the double records no name.
  EXPECT_TRUE(static_cast<DoubleProject&>(*first).openedWith.empty());
}

TEST_F(ProjectFactoryTest, OpenProjectFindsOpenProjectsOnly) {
  FullProjectName const name(hString("kelvo::localhost:Survey"));
  hHandle<Project> created = ProjectFactory::create(ProjectCatalogFactory::open(ProjectType::KELVO, "", "localhost"));
  // The created project is not open, so the lookup skips it; the new one is opened with the name
  // in lower case, as it travels as an hLCString.
  hHandle<Project> opened = ProjectFactory::openProject(name);
  EXPECT_NE(opened, created);  // the created one was never opened
  EXPECT_EQ(static_cast<DoubleProject&>(*opened).openedWith, std::vector<std::string>{"survey"});
  EXPECT_EQ(ProjectFactory::openProject(ProjectType::KELVO, "", "localhost", "survey"), opened);
  // One catalog serves the create and both opens; the second open found the cached project, so
  // only two projects are made.
  EXPECT_EQ(calls(), Calls({"client catalog localhost|1|", "client project", "client project"}));

  // A Kelvo client project has a blank server host: naming a server makes a
  // new project each time, on the one catalog of the host.
  hHandle<Project> a = ProjectFactory::openProject(ProjectType::KELVO, "srv", "localhost", "survey");
  hHandle<Project> b = ProjectFactory::openProject(ProjectType::KELVO, "srv", "localhost", "survey");
  EXPECT_NE(a, b);
  EXPECT_EQ(a->getProjectCatalog(), opened->getProjectCatalog());

  // A closed project is skipped.
  opened->close();
  // The closed project stays in the cache; the lookup passes over it and a new one is made.
  EXPECT_NE(ProjectFactory::openProject(name), opened);
}

TEST_F(ProjectFactoryTest, HostsAreComparedAsTheirCluster) {
  hHandle<Project> p = ProjectFactory::openProject(ProjectType::UNITTEST, "", "alias1", "p");
  EXPECT_EQ(testText(p->getProjectHost()), self());
  // Found through the other name because myOpen compares clusters, not host texts.
  EXPECT_EQ(ProjectFactory::openProject(ProjectType::UNITTEST, "", "alias2", "p"), p);
  // Same cluster but another name, so a new project.
  EXPECT_NE(ProjectFactory::openProject(ProjectType::UNITTEST, "", "alias2", "q"), p);
}

TEST_F(ProjectFactoryTest, ARulmProjectWithABlankServerIsNeverFoundAgain) {
  hHandle<Project> p = ProjectFactory::openProject(ProjectType::RULM, "", "localhost", "r");
  // The Rulm project reports this machine as server host, not the blank text it was opened with.
  EXPECT_EQ(testText(p->getServerHost()), self());
  // myOpen compares the blank text with that server host, so the cached project never matches.
  EXPECT_NE(ProjectFactory::openProject(ProjectType::RULM, "", "localhost", "r"), p);
  // Naming the server explicitly matches the cached project.
  EXPECT_EQ(ProjectFactory::openProject(ProjectType::RULM, self().c_str(), "localhost", "r"), p);
}

TEST_F(ProjectFactoryTest, DeferredOpenRecordsTheNameAndIsFoundByLaterRequests) {
  hHandle<Project> deferred = ProjectFactory::openProjectDeferred(FullProjectName(hString("kelvo::localhost:late")));
  auto* jit = dynamic_cast<JITProjectDecorator*>(deferred.get());
  ASSERT_NE(jit, nullptr);
  EXPECT_TRUE(deferred->isOpen());
  EXPECT_FALSE(jit->isReallyOpen());
  auto& inner = static_cast<DoubleProject&>(*jit->getDecoratedProject());
  EXPECT_TRUE(inner.openedWith.empty());
  // A plain open finds the decorator because it is cached and reports itself open.
  EXPECT_EQ(ProjectFactory::openProject(ProjectType::KELVO, "", "localhost", "late"), deferred);
  // A hit returns the cached decorator as it is; wrapping happens only after a miss.
  EXPECT_EQ(ProjectFactory::openProjectDeferred(ProjectType::KELVO, "", "localhost", "late"), deferred);
  deferred->hasStore("s", 0);  // first real use
  EXPECT_EQ(inner.openedWith, std::vector<std::string>{"late"});
  // The decorator was cached, so it, not the inner project, became the default.
  EXPECT_EQ(ProjectFactory::getDefaultProject(), deferred);
}

TEST_F(ProjectFactoryTest, AProjectThatFailsToOpenIsNotCached) {
  EXPECT_EQ(failure([] { ProjectFactory::openProject(ProjectType::KELVO, "", "localhost", "unopenable"); }),
            "DoubleProject::open: Cannot open unopenable.");
  // The throwing open stopped myOpen before caching, so no default was set.
  EXPECT_FALSE(ProjectFactory::hasDefaultProject());
  // Nothing was cached, so the repeat builds and opens another project and fails the same way.
  EXPECT_EQ(failure([] { ProjectFactory::openProject(ProjectType::KELVO, "", "localhost", "unopenable"); }),
            "DoubleProject::open: Cannot open unopenable.");
  // The catalog stayed cached; a project was made each time.
  EXPECT_EQ(calls(), Calls({"client catalog localhost|1|", "client project", "client project"}));
}

TEST_F(ProjectFactoryTest, DefaultProjectSetReadAndCleared) {
  EXPECT_EQ(failure([] { ProjectFactory::getDefaultProject(); }),
            "ProjectFactory::getDefaultProject: There is no default Project.");
  hHandle<ProjectCatalog> catalog = ProjectCatalogFactory::open(ProjectType::UNITTEST, "", "h.invalid");
  // Built directly, so p and q never enter the factory's cache.
  hHandle<Project> p(new UTProject(catalog));
  hHandle<Project> q(new UTProject(catalog));
  EXPECT_TRUE(ProjectFactory::setDefaultProject(p).isEmpty());
  EXPECT_EQ(ProjectFactory::getDefaultProject(), p);
  EXPECT_EQ(ProjectFactory::setDefaultProject(p), p);  // the same object: kept
  EXPECT_EQ(ProjectFactory::getDefaultProject(), p);
  EXPECT_EQ(ProjectFactory::setDefaultProject(q), p);
  EXPECT_EQ(catalog.getMasterReferenceCount(), 5);  // here, cache, p, q and the default's catalog
  // An empty handle takes the empty branch of setDefaultProject, dropping the default's catalog
  // too.
  EXPECT_EQ(ProjectFactory::setDefaultProject(hHandle<Project>()), q);
  EXPECT_FALSE(ProjectFactory::hasDefaultProject());
  EXPECT_EQ(catalog.getMasterReferenceCount(), 4);  // the default's catalog was released
  // With no default, myAddToCache makes the new project the default.
  hHandle<Project> next = ProjectFactory::create(catalog);  // the next one cached becomes the default
  EXPECT_EQ(ProjectFactory::getDefaultProject(), next);
  EXPECT_EQ(ProjectFactory::clearDefaultProject(), next);
  EXPECT_FALSE(ProjectFactory::hasDefaultProject());
  // Clearing with no default returns an empty handle.
  EXPECT_TRUE(ProjectFactory::clearDefaultProject().isEmpty());
}

TEST_F(ProjectFactoryTest, EmptyCacheKeepsTheDefault) {
  hHandle<Project> p = ProjectFactory::openProject(ProjectType::UNITTEST, "", "h.invalid", "p");
  EXPECT_EQ(p.getMasterReferenceCount(), 3);
  ProjectFactory::emptyCache();
  // Only the cache's reference is gone.
  EXPECT_EQ(p.getMasterReferenceCount(), 2);
  EXPECT_EQ(ProjectFactory::getDefaultProject(), p);
  hHandle<Project> again = ProjectFactory::openProject(ProjectType::UNITTEST, "", "h.invalid", "p");
  // The emptied cache cannot find p, so a new project is made; the default stays p because one
  // already exists.
  EXPECT_NE(again, p);
  EXPECT_EQ(ProjectFactory::getDefaultProject(), p);
}

}  // namespace
