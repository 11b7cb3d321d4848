#ifndef TAMSU_CAPITAMFACTORY_H
#define TAMSU_CAPITAMFACTORY_H

// The door to Tamsu catalogs, projects and stores (project type 8, served in
// process on the Qvd parameter database): makes them unopened, names the
// configured Qvd servers (the folders under the support files' "CapiTam/")
// and the default one, and sets the defaults of QVDROOT and QVDPROJ once per
// process.

#include <list>

#include "utility/hHandle.h"
#include "utility/hLCString.h"
#include "utility/hString.h"

class KeyList;
class Project;
class ProjectCatalog;
class Store;
class StoreCreationOptions;
class StoreDescription;

class CapiTamFactory {
 public:
  // Sets the environment defaults (once), then a new unopened catalog.
  static hHandle<ProjectCatalog> createProjectCatalog(hString const& host, hString const& server);
  // The default database entry's name when "CapiTam/<name>" exists, else blank.
  static hString getDefaultServer();
  // Empties servers, then appends the name of every folder under "CapiTam/",
  // in the file system's order.
  static void getAvailableServers(std::list<hString>& servers);
  // Sets the environment defaults (once); whether QVDROOT names a directory.
  static bool QVDROOTexists();
  // A new unopened Tamsu project on the catalog; a catalog of another kind
  // is the handle's cast failure.
  static hHandle<Project> createProject(hHandle<ProjectCatalog> const& catalog);
  // A new unopened Tamsu store on the project: a deferred-open project is
  // opened first and its project used; a project of another kind is the
  // handle's cast failure.
  static hHandle<Store> createStore(hHandle<Project> const& project);
  // createStore on the description's project, opened by its full store
  // name; the class, keys and options are not used.
  static hHandle<Store> createStore(StoreDescription const& description, hLCString const& storeClass,
                                    KeyList const& keys, StoreCreationOptions const* options);

 private:
  friend class TamsuProcessState;  // test support: the defaults pending again between test cases

  // QVDROOT and QVDPROJ defaults, at most once per process; values the user set are kept.
  static void local_setQVDROOT();
  static bool myEnvironmentPending;
};

#endif
