/*
 * Creates Tamsu catalogs, projects and stores, and keeps the Qvd environment defaults. Catalog
 * creation and QVDROOTexists both call local_setQVDROOT first. Once per process, it sets QVDROOT
 * to the support files' CapiTam folder plus the default database entry's name, and sets QVDPROJ to
 * a fixed value, each only when it is unset. The server lookups list the folders under that same
 * CapiTam directory. Stores are built on the Tamsu project behind a handle, and a deferred-open
 * decorator is opened first.
 */
#include "tamsu/CapiTamFactory.h"

#include <vector>

#include "baselib/base/FS.h"
#include "framework/ProjectFactory.h"
#include "naming/JITProjectDecorator.h"
#include "naming/StoreDescription.h"
#include "tamsu/TamProject.h"
#include "tamsu/TamProjectCatalog.h"
#include "tamsu/TamStore.h"
#include "utility/hDatabases.h"
#include "utility/hFilename.h"
#include "utility/hUtl.h"

namespace {

hString capiTamDirectory() {
  hString directory = hUtl::supportFilesDirectory();
  directory += "CapiTam/";
  return directory;
}

// The Tamsu project behind project, sharing its count block: a deferred-open
// project is opened and its project taken; another kind is the handle's
// cast failure.
hHandle<TamProject> tamProject(hHandle<Project> const& project) {
  hHandle<Project> unwrapped = project;
  // For any other project kind the cast gives null and the handle is used unchanged.
  if (JITProjectDecorator* deferred = dynamic_cast<JITProjectDecorator*>(project.get())) {
    // The project is opened before the decorated project is taken, matching the deferred-open
    // contract.
    deferred->makeSureIsOpen();
    unwrapped = deferred->getDecoratedProject();
  }
  hHandle<TamProject> tam;
  tam.assign(unwrapped);
  return tam;
}

}  // namespace

bool CapiTamFactory::myEnvironmentPending = true;

void CapiTamFactory::local_setQVDROOT() {
  if (!myEnvironmentPending) return;
  // The flag is cleared before the environment is touched, so later calls never restore variables
  // that a user unsets afterwards.
  myEnvironmentPending = false;
  hString value;
  // For example, a default entry named main gives QVDROOT = <support files>CapiTam/main.
  if (!hUtl::getenv("QVDROOT", value))
    hUtl::putenv("QVDROOT", capiTamDirectory() + hDatabases::getDefaultDatabaseEntry().getName());
  if (!hUtl::getenv("QVDPROJ", value)) hUtl::putenv("QVDPROJ", "1006400");
}

hHandle<ProjectCatalog> CapiTamFactory::createProjectCatalog(hString const& host, hString const& server) {
  local_setQVDROOT();
  return hHandle<ProjectCatalog>(new TamProjectCatalog(host, server));
}

hString CapiTamFactory::getDefaultServer() {
  hString const name = hDatabases::getDefaultDatabaseEntry().getName();
  // When the folder for the default entry is missing, the result is blank rather than a server
  // that cannot be used.
  if (FS::exists(hFilename(capiTamDirectory() + name))) return name;
  return hString();
}

void CapiTamFactory::getAvailableServers(std::list<hString>& servers) {
  servers.clear();
  std::vector<hFilename> entries;
  // The pattern "*" matches plain files as well, hence the directory filter below.
  FS::getMatchingFiles(capiTamDirectory() + "*", entries);
  // Servers are folders; the dictionary QvdDict.bin beside them is none.
  for (hFilename const& entry : entries)
    if (hUtl::directoryExists(entry.getFilename())) servers.push_back(entry.getName());
}

bool CapiTamFactory::QVDROOTexists() {
  local_setQVDROOT();
  hString root;
  // QVDROOT can still be unset here if it was removed after the one-time defaulting ran.
  if (!hUtl::getenv("QVDROOT", root)) return false;
  return hUtl::directoryExists(root);
}

hHandle<Project> CapiTamFactory::createProject(hHandle<ProjectCatalog> const& catalog) {
  hHandle<TamProjectCatalog> tam;
  tam.assign(catalog);
  return hHandle<Project>(new TamProject(tam));
}

hHandle<Store> CapiTamFactory::createStore(hHandle<Project> const& project) {
  return hHandle<Store>(new TamStore(tamProject(project)));
}

hHandle<Store> CapiTamFactory::createStore(StoreDescription const& description, hLCString const&, KeyList const&,
                                           StoreCreationOptions const*) {
  // ProjectFactory may return a deferred-open decorator, and the other overload unwraps it.
  return createStore(ProjectFactory::openProject(description.getFullStoreName()));
}
