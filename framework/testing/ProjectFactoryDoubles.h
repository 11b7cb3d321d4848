#ifndef FRAMEWORK_TESTING_PROJECTFACTORYDOUBLES_H
#define FRAMEWORK_TESTING_PROJECTFACTORYDOUBLES_H

// For tests: doubles of the data-server client's, the in-process maker's and
// the Tamsu factory's catalogs and projects, of the Tamsu server list and of
// the user's default project, which FactoryFixture puts in the factories'
// seams (naming/FactorySeams.h) for its cases. Each catalog and project made
// tells which maker made it ("client", "maker", "tamsu"); every maker call is
// logged. A test sets what it needs; reset() clears it all.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <list>
#include <string>
#include <vector>

#include "baselib/base/Kelvo.h"
#include "baselib/fs/FsEntries.h"
#include "framework/ProjectCatalog.h"
#include "framework/ProjectFactory.h"
#include "framework/ProjectType.h"
#include "framework/testing/CatalogCache.h"
#include "framework/testing/ProjectTestStub.h"
#include "naming/FactorySeams.h"
#include "naming/ProjectList.h"
#include "utility/MessageHandling.h"
#include "utility/hString.h"
#include "utility/hUtl.h"
#include "utility/testing/ScopedEnvironment.h"
#include "utility/testing/TestDirectory.h"

namespace ProjectFactoryDoubles {

// A catalog of a double maker: host, server and type as given.
class DoubleCatalog : public ProjectCatalog {
 public:
  DoubleCatalog(std::string maker, hString host, ProjectType::PROJECT_TYPE type, hString server)
      : maker(std::move(maker)), myHost(host), myType(type), myServer(server) {}
  hString getHost() const override { return myHost; }
  ProjectType::PROJECT_TYPE getProjectType() const override { return myType; }
  hHandle<ProjectList> getProjectList() const override { return hHandle<ProjectList>(new ProjectList()); }
  hString getServer() const override { return myServer; }
  std::string const maker;

 private:
  hString myHost;
  ProjectType::PROJECT_TYPE myType;
  hString myServer;
};

// A project of a double maker on a catalog: its hosts are the catalog's
// (server host = getServer, project host = getHost). Opening the name
// "unopenable" is fatal.
class DoubleProject : public ProjectTestStub {
 public:
  DoubleProject(std::string maker, hHandle<ProjectCatalog> catalog)
      : ProjectTestStub(catalog->getProjectType(), catalog->getHost(), catalog->getServer()),
        maker(std::move(maker)),
        myCatalog(catalog) {}
  void open(hLCString const& name) override;
  hHandle<ProjectCatalog> getProjectCatalog() override { return myCatalog; }
  std::string const maker;

 private:
  hHandle<ProjectCatalog> myCatalog;
};

// The maker calls, one text each ("client catalog a|1|b", "tamsu project").
std::vector<std::string>& calls();
// The in-process maker's type (Tamsu unless a test sets another).
ProjectType::PROJECT_TYPE& makerType();
// The data-server switch; reading it is logged as "switch".
bool& dataServerDisabled();
// Set: the next client-catalog makes fail with a fatal report (counted down).
int& clientCatalogFailures();
// What getDefaultTamServer answers.
hString& defaultTamServer();
// What getCapiTamAvailableServers fills in.
std::list<hString>& tamServers();
// The text of the user's default project; blank gives an empty description.
std::string& defaultProjectText();
// Clears the log and sets every answer back to empty.
void reset();
// The factories' seams with these doubles in place of the client's, the
// maker's and the Tamsu factory's catalogs and projects, the maker's type,
// the data-server switch, the Tamsu servers and the default project (the
// attribute-set makers are the real ones).
FactorySeams seams();

// For its lifetime the factories' seams are seams(); then those of before.
class DoublesInPlace {
 public:
  DoublesInPlace() { FactorySeams::current() = seams(); }
  ~DoublesInPlace() { FactorySeams::current() = mySeams; }
  DoublesInPlace(DoublesInPlace const&) = delete;
  DoublesInPlace& operator=(DoublesInPlace const&) = delete;

 private:
  FactorySeams const mySeams = FactorySeams::current();
};

// The maker of a catalog or project made by a double ("" for any other).
std::string makerOf(hHandle<ProjectCatalog> const& catalog);
std::string makerOf(hHandle<Project> const& project);

// A fixture for factory tests: a scratch directory as the current one, a
// host configuration that puts "alias1" and "alias2" into this host's pool
// (so FS::getCluster maps both to this host's name; the base library is
// started and re-initialised to read it), quiet fatal reports, doubles
// reset and in the factories' seams, no catalog or project cached and no
// default project. At the end the caches, the default and the doubles are
// cleared, and the seams, the environment, the current directory and the
// host configuration are those of before.
class FactoryFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    emptyFactories();
    myDirectory.enter();
    std::string const config = myDirectory.write(
        "fs_hostconfig", std::string("pool front ") + hUtl::gethostname().c_str() + " alias1 alias2\n");
    ::setenv("SG_FS_HOSTCONFIG", config.c_str(), 1);
    Kelvo::initialise();
    fs_reinit_();
  }
  void TearDown() override {
    emptyFactories();
    myEnvironment.restore();
    fs_reinit_();
  }
  static void emptyFactories() {
    ProjectFactory::emptyCache();
    ProjectFactory::clearDefaultProject();
    emptyCatalogCache();
    reset();
  }
  std::string self() const { return hUtl::gethostname().c_str(); }

 private:
  DoublesInPlace myDoubles;
  ScopedEnvironment myEnvironment;

 protected:
  TestDirectory myDirectory;
  MessageHandling myQuiet{MessageHandling::optionException, nullptr};
};

}  // namespace ProjectFactoryDoubles

#endif
