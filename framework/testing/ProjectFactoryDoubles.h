#ifndef FRAMEWORK_TESTING_PROJECTFACTORYDOUBLES_H
#define FRAMEWORK_TESTING_PROJECTFACTORYDOUBLES_H

// For tests: doubles of the data-server client's, the in-process maker's and
// the Tamsu factory's catalogs and projects, of the Tamsu server list and of
// the user's default project, in place of the library's placeholders (the
// framework test program links ProjectFactoryDoubles.cpp). Each catalog and
// project made tells which maker made it ("client", "maker", "tamsu"); every
// maker call is logged. A test sets what it needs and calls reset() first.

#include <list>
#include <string>
#include <vector>

#include "framework/ProjectCatalog.h"
#include "framework/ProjectType.h"
#include "framework/testing/ProjectTestStub.h"
#include "naming/ProjectList.h"
#include "utility/hString.h"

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

// The maker of a catalog or project made by a double ("" for any other).
std::string makerOf(hHandle<ProjectCatalog> const& catalog);
std::string makerOf(hHandle<Project> const& project);

}  // namespace ProjectFactoryDoubles

#endif
