#ifndef TAMSU_CAPITAMFACTORY_H
#define TAMSU_CAPITAMFACTORY_H

// The door to Tamsu catalogs (project type 8, served in process on the Qvd
// parameter database): makes them unopened, names the configured Qvd
// servers (the folders under the support files' "CapiTam/") and the default
// one, and sets the defaults of QVDROOT and QVDPROJ once per process.

#include <list>

#include "utility/hHandle.h"
#include "utility/hString.h"

class ProjectCatalog;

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
};

#endif
