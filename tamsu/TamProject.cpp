/*
 * Serves one Qvd project as a framework Project. open takes the server's spelling of the name from
 * the catalog, makes a fresh hQvdProject the active one, and finds or creates the project's Qvd
 * session object. Store queries and cache operations check that the project is open, then go to
 * the DatasetCache. The cache is made with the project, dropped by close and made again by open.
 * deleteStore activates the project, resolves the name through NameDetails, deletes the dataset on
 * the server and brings the cache up to date; numbered CapiTam::printTimer calls mark each step.
 */
#include "tamsu/TamProject.h"

#include "naming/AttributeSetDetails.h"
#include "naming/StoreDetails.h"
#include "qvd/Qvd.h"
#include "tamsu/CapiTam.h"
#include "tamsu/NameDetails.h"
#include "tamsu/TamProjectCatalog.h"
#include "tamsu/TamProjectDatasetCache.h"
#include "tamsu/hQvdActivate.h"
#include "tamsu/hQvdProject.h"
#include "utility/Message.h"

namespace {

// Gives the catalog as a handle of its ProjectCatalog base, as the Project constructor and
// getProjectCatalog need; myCatalog keeps the derived type for findTrueName, getServer and
// getHost.
hHandle<ProjectCatalog> asProjectCatalog(hHandle<TamProjectCatalog> const& catalog) {
  hHandle<ProjectCatalog> base;
  base.assign(catalog);
  return base;
}

}  // namespace

// The cache is made at once, before any open, and holds a reference back to this project, which
// owns it.
TamProject::TamProject(hHandle<TamProjectCatalog> catalog)
    : Project(asProjectCatalog(catalog)), myCatalog(catalog), myIsOpen(false), myDatasetCache(new DatasetCache(*this)) {}

// close already drops the cache when open; the reset covers a project that was never opened, and
// sits inside the try so nothing thrown by the cache's teardown leaves the destructor.
TamProject::~TamProject() {
  try {
    if (myIsOpen) close();
    myDatasetCache.reset();
  } catch (...) {
    // A destructor passes nothing on; the members go all the same.
  }
}

// Message::fatal reports origin as the failing method, so each caller passes its own name.
void TamProject::myCheckOpen(char const* origin) const {
  if (!myIsOpen) Message::fatal(origin, 0, "Project is not open!");
}

void TamProject::open(hLCString const& name) {
  char const* const origin = "TamProject::open";
  // Closing first drops the old name, Qvd project and cache before the new ones are set up.
  if (myIsOpen) close();
  myName = name;
  // close leaves no cache, so a reopened project needs a new one; a new cache is empty and reads
  // the database on its first query.
  if (!myDatasetCache) myDatasetCache.reset(new DatasetCache(*this));
  CapiTam::printTimer(origin, 1);
  // The result is ignored: an unknown name is kept as given, while "line12" becomes "Line12" when
  // the server lists "Line12".
  myCatalog->findTrueName(myName);
  myQvdProject.reset(new hQvdProject(myName, myCatalog->getServer()));
  CapiTam::printTimer(origin, 2);
  // The project is activated before QvdFind and QvdCreate, which work on the process's active
  // project.
  hQvdActivate::project(*myQvdProject);
  CapiTam::printTimer(origin, 3);
  // The session object is created only when none exists under qvdRoot for this name, so reopening
  // the same project reuses it.
  QvdObject session = QvdFind(qvdRoot, QvdNproject, myName.c_str(), 0);
  if (session == nullptr) {
    CapiTam::printTimer(origin, 4);
    session = QvdCreate(qvdRoot, QvdNproject, myName.c_str(), 0);
  }
  CapiTam::printTimer(origin, 5);
  // myIsOpen turns true only after the session is set, so after a fatal here isOpen answers false.
  int const status = _QvdSetSession(session);
  if (status != 0) Message::fatal(origin, 0, "Error %d setting session for project '%s'.", status, myName.c_str());
  myIsOpen = true;
  CapiTam::printTimer(origin, 6);
}

// No Qvd call: the session object found or made by open is not removed, and later store queries
// stop at myCheckOpen before reaching the missing cache.
void TamProject::close() {
  myIsOpen = false;
  myName.erase();
  myQvdProject.reset();
  myDatasetCache.reset();
}

hLCString TamProject::getName() const { return hLCString(myName); }

ProjectType::PROJECT_TYPE TamProject::getProjectType() const { return ProjectType::TAM; }

bool TamProject::isOpen() const { return myIsOpen; }

hHandle<ProjectCatalog> TamProject::getProjectCatalog() { return asProjectCatalog(myCatalog); }

hHandle<std::list<hLCString> > TamProject::getStoreList(hLCString const& storeClass, hLCString const& subClass) {
  char const* const origin = "TamProject::getStoreList";
  CapiTam::printTimer(origin, 1);
  myCheckOpen(origin);
  // Each call returns a new list, which the cache clears and fills.
  hHandle<std::list<hLCString> > list(new std::list<hLCString>());
  myDatasetCache->getStoreList(storeClass, subClass, *list);
  CapiTam::printTimer(origin, 2);
  return list;
}

hHandle<std::list<StoreDetails> > TamProject::getStoreDetailsList(hLCString const& storeClass,
                                                                  hLCString const& subClass) {
  char const* const origin = "TamProject::getStoreDetailsList";
  CapiTam::printTimer(origin, 1);
  myCheckOpen(origin);
  hHandle<std::list<StoreDetails> > list(new std::list<StoreDetails>());
  myDatasetCache->getStoreDetailsList(storeClass, subClass, *list);
  CapiTam::printTimer(origin, 2);
  return list;
}

hHandle<std::list<StoreDetails> > TamProject::getLightStoreDetailsList(hLCString const& storeClass,
                                                                       hLCString const& subClass) {
  // The same full details as getStoreDetailsList.
  return getStoreDetailsList(storeClass, subClass);
}

hString TamProject::getProjectHost() const { return myCatalog->getHost(); }

hString TamProject::getServerHost() const { return myCatalog->getServer(); }

bool TamProject::deleteStore(hLCString const& name, int, hLCString const&, hLCString const&) {
  myCheckOpen("TamProject::deleteStore");
  // Activation comes first, because NameDetails and the Qvd calls below act on the active project.
  setSession();
  NameDetails details(*this, name, true);
  // A false update means the name does not resolve to a dataset, and nothing is deleted.
  if (!details.update()) return false;
  // Builds a Qvd object for the dataset from its parts; QvdDelete deletes it on the server, and
  // QvdRemove releases the object whatever the status.
  QvdObject dataset = QvdCreate(qvdSession, QvdNtype, QvdDtTyp(details.type.c_str()), QvdNdomain,
                                QvdDtDom(details.domain.c_str()), QvdNversion, details.version.c_str(), QvdNident,
                                details.ident.c_str(), 0);
  if (dataset == nullptr) return false;
  int const status = QvdDelete(dataset);
  QvdRemove(dataset);
  // On success only the deleted store leaves the cache, under the name that NameDetails rebuilds.
  if (status == 0) {
    hLCString storeName;
    details.getName(storeName);
    myDatasetCache->remove(storeName);
  } else {
    // What the failed deletion left on the server is unknown: read it all again.
    myDatasetCache->empty();
  }
  return status == 0;
}

int TamProject::purgeStore(int count, hLCString const& name, hLCString const& storeClass, hLCString const& subClass) {
  myCheckOpen("TamProject::purgeStore");
  // Any count other than 0 gives 0 without a deletion; otherwise the bool from deleteStore becomes
  // 1 or 0.
  if (count != 0) return false;
  return deleteStore(name, 0, storeClass, subClass);
}

bool TamProject::hasStore(hLCString const& name, int) {
  myCheckOpen("TamProject::hasStore");
  return myDatasetCache->hasStore(name);
}

// nInstances may be null; when given, it receives the table's instance count, or 0 for a grid.
StoreDetails TamProject::myStoreDetails(hLCString const& name, unsigned int* nInstances) const {
  myCheckOpen("TamProject::getStoreDetails");
  return myDatasetCache->getStoreDetails(name, nInstances);
}

StoreDetails TamProject::getStoreDetails(hLCString const& name, int) const { return myStoreDetails(name, nullptr); }

// The single entry keeps the name as passed and takes the count from the store's details; an
// unknown store is fatal.
std::list<AttributeSetDetails> TamProject::getAttributeSetDetails(hLCString const& name, int) {
  unsigned int nInstances = 0;
  myStoreDetails(name, &nInstances);
  return std::list<AttributeSetDetails>(1, AttributeSetDetails(name, nInstances));
}

// Being const, it can be called from the cache's population through the cache's reference to this
// project.
void TamProject::setSession() const {
  myCheckOpen("TamProject::setSession");
  hQvdActivate::project(*myQvdProject);
}

// The next query repopulates both maps from the server.
void TamProject::emptyDatasetCache() {
  myCheckOpen("TamProject::emptyDatasetCache");
  myDatasetCache->empty();
}

bool TamProject::locateNameComponents(hString& type, hString& version, hString& ident, hString& domain) {
  myCheckOpen("TamProject::locateNameComponents");
  return myDatasetCache->locateNameComponents(type, version, ident, domain);
}

void TamProject::findBestMatch(hString const& type, hString& version, hString& ident) {
  myCheckOpen("TamProject::findBestMatch");
  myDatasetCache->findBestMatch(type, version, ident);
}
