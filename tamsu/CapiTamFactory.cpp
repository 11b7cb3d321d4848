#include "tamsu/CapiTamFactory.h"

#include <vector>

#include "baselib/base/FS.h"
#include "tamsu/TamProjectCatalog.h"
#include "utility/hDatabases.h"
#include "utility/hFilename.h"
#include "utility/hUtl.h"

namespace {

bool environmentPending = true;

hString capiTamDirectory() {
  hString directory = hUtl::supportFilesDirectory();
  directory += "CapiTam/";
  return directory;
}

// QVDROOT and QVDPROJ defaults, at most once per process; values the user
// set are kept.
void local_setQVDROOT() {
  if (!environmentPending) return;
  environmentPending = false;
  hString value;
  if (!hUtl::getenv("QVDROOT", value))
    hUtl::putenv("QVDROOT", capiTamDirectory() + hDatabases::getDefaultDatabaseEntry().getName());
  if (!hUtl::getenv("QVDPROJ", value)) hUtl::putenv("QVDPROJ", "1006400");
}

}  // namespace

hHandle<ProjectCatalog> CapiTamFactory::createProjectCatalog(hString const& host, hString const& server) {
  local_setQVDROOT();
  return hHandle<ProjectCatalog>(new TamProjectCatalog(host, server));
}

hString CapiTamFactory::getDefaultServer() {
  hString const name = hDatabases::getDefaultDatabaseEntry().getName();
  if (FS::exists(hFilename(capiTamDirectory() + name))) return name;
  return hString();
}

void CapiTamFactory::getAvailableServers(std::list<hString>& servers) {
  servers.clear();
  std::vector<hFilename> entries;
  FS::getMatchingFiles(capiTamDirectory() + "*", entries);
  // Servers are folders; the dictionary QvdDict.bin beside them is none.
  for (hFilename const& entry : entries)
    if (hUtl::directoryExists(entry.getFilename())) servers.push_back(entry.getName());
}

bool CapiTamFactory::QVDROOTexists() {
  local_setQVDROOT();
  hString root;
  if (!hUtl::getenv("QVDROOT", root)) return false;
  return hUtl::directoryExists(root);
}
