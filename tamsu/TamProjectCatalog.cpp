/*
 * Lists the projects of one Qvd server through the client's site listing, activating the catalog's
 * own hQvdProject "dummy" first, which displaces any other active project. The names are kept in
 * server order. getProjectList lists again on every call, while findTrueName lists only when no
 * names are held, so on a server without projects every look-up lists again.
 */
#include "tamsu/TamProjectCatalog.h"

#include "naming/ProjectList.h"
#include "naming/ProjectListEntry.h"
#include "qvd/Qvd.h"
#include "tamsu/CapiTam.h"
#include "tamsu/QvdHelper.h"
#include "tamsu/hQvdActivate.h"
#include "tamsu/hQvdProject.h"
#include "utility/Message.h"
#include "utility/hLCString.h"

// The "dummy" project is only built here; it is first activated by a listing.
TamProjectCatalog::TamProjectCatalog(hString const& host, hString const& server)
    : myHost(host), myServer(server), myQvdProject(new hQvdProject("dummy", server)) {}

TamProjectCatalog::~TamProjectCatalog() = default;

hString TamProjectCatalog::getHost() const { return myHost; }

ProjectType::PROJECT_TYPE TamProjectCatalog::getProjectType() const { return ProjectType::TAM; }

hString TamProjectCatalog::getServer() const { return myServer; }

void TamProjectCatalog::myLoadProjects() const {
  // Failures report getProjectList as the method, because that is where listings happen.
  char const* const origin = "TamProjectCatalog::getProjectList";
  hQvdActivate::project(*myQvdProject);
  CapiTam::printTimer(origin, 1);
  int count = 0;
  char** names = nullptr;
  int const status = QvdListProjectSite(0, "*", &count, &names);
  // On failure the names are freed with a negative count taken as 0. myProjectNames is not yet
  // cleared, so the names of the last good listing stay.
  if (status != 0) {
    QvdHelper::free(count > 0 ? count : 0, names);
    Message::fatal(origin, 0, "Unable to get list of projects: error=%d msg='%s'", status, qvdErrorString);
    return;
  }
  myProjectNames.clear();
  // A null names array gives an empty list even with a positive count.
  for (int i = 0; i < count && names != nullptr; ++i) myProjectNames.push_back(hString(names[i]));
  QvdHelper::free(count, names);
  CapiTam::printTimer(origin, 2);
}

hHandle<ProjectList> TamProjectCatalog::getProjectList() const {
  myLoadProjects();
  hHandle<ProjectList> list(new ProjectList());
  for (hString const& name : myProjectNames) {
    ProjectListEntry entry;
    entry.setName(hLCString(name));
    list->add(entry);
  }
  return list;
}

// Compares ignoring case and takes the first match in server order; an empty name list is read
// from the server first.
bool TamProjectCatalog::findTrueName(hString& name) {
  if (myProjectNames.empty()) myLoadProjects();
  for (hString const& known : myProjectNames) {
    if (known.stricmp(name) == 0) {
      name = known;
      return true;
    }
  }
  return false;
}
