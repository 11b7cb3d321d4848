/*
 * Builds the factory's static operations on two function-local statics: a list of every project
 * made, and the default project paired with its catalog. Opening first scans the list for an open
 * project of the same type, server, name and host cluster. On a miss it opens a catalog, has
 * myCreate pick the class, optionally wraps the result in the JIT decorator, opens it and only
 * then caches it. Caching is the one place a missing default gets filled, and only emptyCache
 * removes list entries.
 */
#include "framework/ProjectFactory.h"

#include <list>

#include "baselib/base/FS.h"
#include "framework/Project.h"
#include "framework/ProjectCatalog.h"
#include "framework/ProjectCatalogFactory.h"
#include "framework/UTProject.h"
#include "naming/FactorySeams.h"
#include "naming/FullProjectName.h"
#include "naming/JITProjectDecorator.h"
#include "utility/Message.h"
#include "utility/hUtl.h"

namespace {

std::list<hHandle<Project> >& myGetCache() {
  static std::list<hHandle<Project> > projectCache;
  return projectCache;
}

// The default project and its catalog; the catalog is declared first, so
// that at exit the project is released before it.
struct DefaultProject {
  hHandle<ProjectCatalog> catalog;
  hHandle<Project> project;
};

DefaultProject& myDefault() {
  static DefaultProject value;
  return value;
}

// Writes the chosen project into the caller's handle and returns that handle. Rulm tests the
// catalog's server against this machine's name, while other maker types test the catalog's host.
// For example, with Rulm as maker type, a catalog with host h and this machine as server gets the
// maker's project, and one on this host with another server gets a client.
hHandle<Project>& myCreate(hHandle<ProjectCatalog>& catalog, hHandle<Project>& project) {
  FactorySeams const& seams = FactorySeams::current();
  ProjectType::PROJECT_TYPE const type = catalog->getProjectType();
  ProjectType::PROJECT_TYPE const makerType = seams.getCapiMakerProjectType();
  // Unit-test projects are built here directly, not through a seam.
  if (type == ProjectType::UNITTEST) {
    project = hHandle<Project>(new UTProject(catalog));
  } else if (type == ProjectType::TAM) {
    project = seams.newTamProject(catalog);
  } else if (type == ProjectType::RULM) {
    if (makerType == ProjectType::RULM && catalog->getServer() == hUtl::gethostname())
      project = seams.newCapiMakerProject(catalog);
    else
      project = seams.newClientProject(catalog);
  } else if (type == ProjectType::KELVO && makerType == ProjectType::KELVO &&
             seams.disableKelvoDataServer()) {
    // The switch is read only where it can decide something.
    project = seams.newCapiMakerProject(catalog);
  } else if (type == makerType && catalog->getHost() == hUtl::gethostname()) {
    project = seams.newCapiMakerProject(catalog);
  } else {
    project = seams.newClientProject(catalog);
  }
  return project;
}

hHandle<Project>& myAddToCache(hHandle<Project>& project) {
  // Set before the push and only when none exists, so later projects never replace a default.
  if (!ProjectFactory::hasDefaultProject()) ProjectFactory::setDefaultProject(project);
  myGetCache().push_back(project);
  return project;
}

hHandle<Project>& myOpen(hHandle<Project>& project, ProjectType::PROJECT_TYPE type, hString const& server,
                         hString const& host, hLCString const& name, bool deferred) {
  // Hosts are compared as their cluster, so names that FS::getCluster maps alike find the same
  // project.
  hString const cluster = FS::getCluster(host);
  for (hHandle<Project> const& cached : myGetCache()) {
    if (!cached->isOpen()) continue;
    // The server is compared as passed in, so a project whose server host differs from that text
    // is never found by it.
    if (cached->getServerHost() == server && cached->getName() == name && cached->getProjectHost() == cluster &&
        cached->getProjectType() == type) {
      project = cached;
      return project;
    }
  }
  hHandle<ProjectCatalog> catalog = ProjectCatalogFactory::open(type, server, cluster);
  myCreate(catalog, project);
  // Wrapping precedes open and caching, so the decorator itself is opened, cached and may become
  // the default.
  if (deferred) project = hHandle<Project>(new JITProjectDecorator(project));
  // If open throws, nothing is cached and no default is set.
  project->open(name);
  return myAddToCache(project);
}

}  // namespace

hHandle<Project> ProjectFactory::create(hHandle<ProjectCatalog> catalog) {
  hHandle<Project> project;
  myCreate(catalog, project);
  return myAddToCache(project);
}

hHandle<Project> ProjectFactory::openProject(FullProjectName const& name) {
  return openProject(name.getProjectType(), name.getServerName(), name.getHostName(), name.getProject());
}

hHandle<Project> ProjectFactory::openProject(ProjectType::PROJECT_TYPE type, hString const& server,
                                             hString const& host, hLCString const& name) {
  hHandle<Project> project;
  return myOpen(project, type, server, host, name, false);
}

hHandle<Project> ProjectFactory::openProjectDeferred(FullProjectName const& name) {
  return openProjectDeferred(name.getProjectType(), name.getServerName(), name.getHostName(), name.getProject());
}

hHandle<Project> ProjectFactory::openProjectDeferred(ProjectType::PROJECT_TYPE type, hString const& server,
                                                     hString const& host, hLCString const& name) {
  hHandle<Project> project;
  return myOpen(project, type, server, host, name, true);
}

bool ProjectFactory::hasDefaultProject() { return !myDefault().project.isEmpty(); }

hHandle<Project> ProjectFactory::getDefaultProject() {
  if (!hasDefaultProject()) Message::fatal("ProjectFactory::getDefaultProject", 0, "There is no default Project.");
  return myDefault().project;
}

hHandle<Project> ProjectFactory::setDefaultProject(hHandle<Project> project) {
  DefaultProject& current = myDefault();
  hHandle<Project> previous = current.project;
  current.project = project;  // nothing changes when it holds the same object
  if (current.project.isEmpty())
    current.catalog = hHandle<ProjectCatalog>();
  else
    current.catalog = current.project->getProjectCatalog();
  return previous;
}

hHandle<Project> ProjectFactory::clearDefaultProject() {
  DefaultProject& current = myDefault();
  hHandle<Project> previous = current.project;
  current.project = hHandle<Project>();
  current.catalog = hHandle<ProjectCatalog>();
  return previous;
}

void ProjectFactory::emptyCache() { myGetCache().clear(); }
