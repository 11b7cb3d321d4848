#ifndef NAMING_ATTRIBUTESETFACTORYPLACEHOLDERS_H
#define NAMING_ATTRIBUTESETFACTORYPLACEHOLDERS_H

// The makers that the attribute-set, project-catalog and project factories
// call for the sets, catalogs and projects of other components: the
// data-server client's (made here), the in-process maker's and the Tamsu
// factory's. The makers of components that this build does not have yet
// refuse with a fatal report that names what is missing; the factories call
// them only on the branches that need them.

#include <list>

#include "framework/ProjectType.h"
#include "model/AttributeSet.h"
#include "utility/hHandle.h"
#include "utility/hString.h"

class Project;
class ProjectCatalog;
class ProjectDescription;

namespace AttributeSetFactoryPlaceholders {

// The project type that the in-process maker serves: Tamsu.
ProjectType::PROJECT_TYPE getCapiMakerProjectType();
// The environment switch CAPI_DISABLEKELVODATASERVER (Capi).
bool disableKelvoDataServer();
// The in-process set on the project (CapiAttributeSetW), not yet opened.
hHandle<AttributeSet> newCapiAttributeSetW(hHandle<Project> const& project);
// The data-server client's set on the project (a data-server project).
hHandle<AttributeSet> newClientAttributeSet(hHandle<Project> const& project);

// What the project-catalog and project factories and the interactive catalog
// entry make or ask of other components: the data-server client's catalog
// and project, the in-process maker's catalog and project, the Tamsu
// factory and the user's default project. These, and the maker's type and
// the data-server switch above, are weak, so that a test program can put
// doubles in their place; each maker of a missing component refuses with a
// fatal report that names it. The maker's type and catalog and the Tamsu
// catalog, default server and server list forward to the Tamsu component.

// ClientProjectCatalog(first, type, second): the data-server client's catalog.
hHandle<ProjectCatalog> newClientProjectCatalog(hString const& first, ProjectType::PROJECT_TYPE type,
                                                hString const& second);
// ClientProject on the catalog (which must be a client catalog).
hHandle<Project> newClientProject(hHandle<ProjectCatalog> const& catalog);
// CapiMaker::projectCatalog(host) and CapiMaker::project(catalog).
hHandle<ProjectCatalog> newCapiMakerProjectCatalog(hString const& host);
hHandle<Project> newCapiMakerProject(hHandle<ProjectCatalog> const& catalog);
// CapiTamFactory::createProjectCatalog(host, server) and createProject(catalog).
hHandle<ProjectCatalog> newTamProjectCatalog(hString const& host, hString const& server);
hHandle<Project> newTamProject(hHandle<ProjectCatalog> const& catalog);
// CapiTamFactory::getDefaultServer: the default Qvd server.
hString getDefaultTamServer();
// Capi::getCapiTamAvailableServers: empties the list and fills it with the
// Qvd servers.
void getCapiTamAvailableServers(std::list<hString>& servers);
// Capi::getDefaultProjectName: the user's default project.
ProjectDescription getDefaultProjectName();

}  // namespace AttributeSetFactoryPlaceholders

#endif
