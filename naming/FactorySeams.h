#ifndef NAMING_FACTORYSEAMS_H
#define NAMING_FACTORYSEAMS_H

// What the attribute-set, project-catalog and project factories make or ask
// of other components: the data-server client's sets, catalogs and projects,
// the in-process maker's (CapiMaker), the Tamsu factory's, the data-server
// switch and the user's default project. The factories reach them through
// the function pointers of current(), which are the components' own
// routines unless a test program sets doubles in their place; a test that
// sets them restores them (to real()) when it ends.
//
//   FactorySeams::current().newTamProject(catalog);     // in a factory
//   FactorySeams::current().newTamProject = doubleTam;  // in a test's set-up
//   FactorySeams::current() = FactorySeams::real();     // in its tear-down

#include <list>

#include "framework/ProjectType.h"
#include "model/AttributeSet.h"
#include "utility/hHandle.h"
#include "utility/hString.h"

class Project;
class ProjectCatalog;
class ProjectDescription;

struct FactorySeams {
  // The project type that the in-process maker serves (Tamsu).
  ProjectType::PROJECT_TYPE (*getCapiMakerProjectType)();
  // The environment switch CAPI_DISABLEKELVODATASERVER.
  bool (*disableKelvoDataServer)();
  // The in-process set on the project (CapiAttributeSetW), not yet opened.
  hHandle<AttributeSet> (*newCapiAttributeSetW)(hHandle<Project> const& project);
  // The data-server client's set on the project, which must be a
  // data-server project (fatal otherwise).
  hHandle<AttributeSet> (*newClientAttributeSet)(hHandle<Project> const& project);
  // ClientProjectCatalog(first, type, second): the data-server client's catalog.
  hHandle<ProjectCatalog> (*newClientProjectCatalog)(hString const& first, ProjectType::PROJECT_TYPE type,
                                                     hString const& second);
  // ClientProject on the catalog, which must be a client catalog (fatal otherwise).
  hHandle<Project> (*newClientProject)(hHandle<ProjectCatalog> const& catalog);
  // CapiMaker::projectCatalog(host) and CapiMaker::project(catalog).
  hHandle<ProjectCatalog> (*newCapiMakerProjectCatalog)(hString const& host);
  hHandle<Project> (*newCapiMakerProject)(hHandle<ProjectCatalog> const& catalog);
  // CapiTamFactory::createProjectCatalog(host, server) and createProject(catalog).
  hHandle<ProjectCatalog> (*newTamProjectCatalog)(hString const& host, hString const& server);
  hHandle<Project> (*newTamProject)(hHandle<ProjectCatalog> const& catalog);
  // CapiTamFactory::getDefaultServer: the default Qvd server.
  hString (*getDefaultTamServer)();
  // Capi::getCapiTamAvailableServers: empties the list and fills it with the
  // Qvd servers.
  void (*getCapiTamAvailableServers)(std::list<hString>& servers);
  // Capi::getDefaultProjectName: the user's default project.
  ProjectDescription (*getDefaultProjectName)();

  // The seams the factories call: real() unless a test has set others.
  static FactorySeams& current();
  // The components' own routines.
  static FactorySeams const& real();
};

#endif
