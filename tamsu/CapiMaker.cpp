/*
 * Supplies the maker's static hooks for the Tamsu project type by handing the work to
 * CapiTamFactory and TamProjectCatalog. The catalog is built directly on the host and the default
 * server, while the project and attribute set come from the factory.
 */
#include "tamsu/CapiMaker.h"

#include "framework/ProjectType.h"
#include "framework/Store.h"
#include "tamsu/CapiTamFactory.h"
#include "tamsu/TamProjectCatalog.h"

int CapiMaker::getProjectType() { return ProjectType::TAM; }

hString CapiMaker::getDataBaseName() { return "Tamsu"; }

hHandle<ProjectCatalog> CapiMaker::projectCatalog(hString host) {
  // Building the catalog here rather than through CapiTamFactory::createProjectCatalog skips
  // local_setQVDROOT, so QVDROOT and QVDPROJ stay as they were.
  return hHandle<ProjectCatalog>(new TamProjectCatalog(host, CapiTamFactory::getDefaultServer()));
}

hHandle<Project> CapiMaker::project(hHandle<ProjectCatalog> const& catalog) {
  return CapiTamFactory::createProject(catalog);
}

hHandle<AttributeSet> CapiMaker::attributeSet(hHandle<Project> const& project, hLCString const&, hLCString const&) {
  hHandle<AttributeSet> set;
  set.assign(CapiTamFactory::createStore(project));
  return set;
}
