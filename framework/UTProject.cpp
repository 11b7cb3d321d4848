/*
 * Implements the unit-test project as a recording stub: each overridden operation first writes its
 * own name into myLastCall and then gives a fixed answer (new empty lists, false, zero or default
 * details). The name, host, type and catalog are the exceptions; they come from the stored name
 * and from the catalog passed at construction. Because myLastCall is mutable, the const getters
 * record too.
 */
#include "framework/UTProject.h"

#include "framework/ProjectCatalog.h"
#include "naming/AttributeSetDetails.h"
#include "naming/StoreDetails.h"

UTProject::UTProject(hHandle<ProjectCatalog> catalog)
    : Project(catalog), myCatalog(catalog), myName("unittest"), myLastCall("UTPoject") {}

UTProject::~UTProject() = default;

void UTProject::open(hLCString const& name) {
  myLastCall = "open";
  myName = name;
}

void UTProject::close() {
  myLastCall = "close";
  myName.erase();
}

hLCString UTProject::getName() const {
  myLastCall = "getName";
  return myName;
}

ProjectType::PROJECT_TYPE UTProject::getProjectType() const {
  myLastCall = "getProjectType";
  return myCatalog->getProjectType();
}

bool UTProject::isOpen() const {
  myLastCall = "isOpen";
  // Being open depends only on the name: close blanks it, and open with a blank name such as
  // spaces and tabs leaves the project closed.
  return !myName.isBlank();
}

hHandle<ProjectCatalog> UTProject::getProjectCatalog() {
  myLastCall = "getProjectCatalog";
  return myCatalog;
}

hHandle<std::list<hLCString> > UTProject::getStoreList(hLCString const&, hLCString const&) {
  myLastCall = "getStoreList";
  // Each call allocates a new list, so two calls never return the same handle.
  return hHandle<std::list<hLCString> >(new std::list<hLCString>());
}

hHandle<std::list<StoreDetails> > UTProject::getStoreDetailsList(hLCString const&, hLCString const&) {
  myLastCall = "getStoreDetailsList";
  return hHandle<std::list<StoreDetails> >(new std::list<StoreDetails>());
}

hString UTProject::getProjectHost() const {
  myLastCall = "getProjectHost";
  return myCatalog->getHost();
}

hString UTProject::getServerHost() const {
  myLastCall = "getServerHost";
  return hString();
}

bool UTProject::deleteStore(hLCString const&, int, hLCString const&, hLCString const&) {
  myLastCall = "deleteStore";
  return false;
}

int UTProject::purgeStore(int, hLCString const&, hLCString const&, hLCString const&) {
  myLastCall = "purgeStore";
  return 0;
}

bool UTProject::hasStore(hLCString const&, int) {
  myLastCall = "hasStore";
  return false;
}

StoreDetails UTProject::getStoreDetails(hLCString const&, int) const {
  myLastCall = "getStoreDetails";
  return StoreDetails();
}

std::list<AttributeSetDetails> UTProject::getAttributeSetDetails(hLCString const& name, int version) {
  myLastCall = "getStoreAttributeSets";
  std::list<AttributeSetDetails> details;
  // hasStore is called virtually, so a subclass that overrides it decides both this branch and the
  // call recorded last.
  if (hasStore(name, version)) details.push_back(AttributeSetDetails(name, 0));
  return details;
}

hString UTProject::getLastCall() const { return myLastCall; }
