/*
 * Forwards every Project operation to a wrapped project and puts off opening it. open and close
 * only record or clear a name and a request flag. Each store operation, and makeSureIsOpen, first
 * opens the wrapped project under the recorded name when myReallyOpen is false, then forwards. The
 * type, catalog and host queries forward without opening. getName and isOpen answer from the
 * decorator's own state, not the wrapped project's.
 */
#include "naming/JITProjectDecorator.h"

#include "framework/ProjectCatalog.h"
#include "naming/AttributeSetDetails.h"
#include "naming/StoreDetails.h"
#include "utility/Message.h"

JITProjectDecorator::JITProjectDecorator(hHandle<Project> project)
    : Project(project->getProjectCatalog()), myProject(project), myOpenRequested(false), myReallyOpen(false) {}

JITProjectDecorator::~JITProjectDecorator() = default;

void JITProjectDecorator::open(hLCString const& name) {
  myName = name;
  myOpenRequested = true;
  // The flag is cleared without closing the wrapped project, so the next store operation calls its
  // open again, under this name.
  myReallyOpen = false;
}

void JITProjectDecorator::close() {
  myOpenRequested = false;
  myName.erase();
  // Only a project this decorator opened is closed; a request that was never carried out leaves
  // nothing to undo.
  if (myReallyOpen) {
    myReallyOpen = false;
    myProject->close();
  }
}

// The recorded name, which is empty after close.
hLCString JITProjectDecorator::getName() const { return myName; }

ProjectType::PROJECT_TYPE JITProjectDecorator::getProjectType() const { return myProject->getProjectType(); }

bool JITProjectDecorator::isOpen() const { return myOpenRequested; }

hHandle<ProjectCatalog> JITProjectDecorator::getProjectCatalog() { return myProject->getProjectCatalog(); }

hHandle<std::list<hLCString> > JITProjectDecorator::getStoreList(hLCString const& storeClass,
                                                                 hLCString const& subClass) {
  // Opens on first use only; later calls find the flag set and forward at once.
  if (!myReallyOpen) myOpen();
  return myProject->getStoreList(storeClass, subClass);
}

hHandle<std::list<StoreDetails> > JITProjectDecorator::getStoreDetailsList(hLCString const& storeClass,
                                                                           hLCString const& subClass) {
  if (!myReallyOpen) myOpen();
  return myProject->getStoreDetailsList(storeClass, subClass);
}

hHandle<std::list<StoreDetails> > JITProjectDecorator::getLightStoreDetailsList(hLCString const& storeClass,
                                                                                hLCString const& subClass) {
  if (!myReallyOpen) myOpen();
  return myProject->getLightStoreDetailsList(storeClass, subClass);
}

hString JITProjectDecorator::getProjectHost() const { return myProject->getProjectHost(); }

hString JITProjectDecorator::getServerHost() const { return myProject->getServerHost(); }

bool JITProjectDecorator::deleteStore(hLCString const& name, int version, hLCString const& storeClass,
                                      hLCString const& subClass) {
  if (!myReallyOpen) myOpen();
  return myProject->deleteStore(name, version, storeClass, subClass);
}

int JITProjectDecorator::purgeStore(int count, hLCString const& name, hLCString const& storeClass,
                                    hLCString const& subClass) {
  if (!myReallyOpen) myOpen();
  return myProject->purgeStore(count, name, storeClass, subClass);
}

bool JITProjectDecorator::hasStore(hLCString const& name, int version) {
  if (!myReallyOpen) myOpen();
  return myProject->hasStore(name, version);
}

StoreDetails JITProjectDecorator::getStoreDetails(hLCString const& name, int version) const {
  // A const method may open the project, which is why myReallyOpen is mutable and myOpen is const.
  if (!myReallyOpen) myOpen();
  return myProject->getStoreDetails(name, version);
}

std::list<AttributeSetDetails> JITProjectDecorator::getAttributeSetDetails(hLCString const& name, int version) {
  if (!myReallyOpen) myOpen();
  return myProject->getAttributeSetDetails(name, version);
}

bool JITProjectDecorator::isReallyOpen() const { return myReallyOpen; }

void JITProjectDecorator::makeSureIsOpen() {
  if (!myOpenRequested)
    Message::fatal("JITProjectDecorator::makeSureIsOpen", 0,
                   "Cannot open the project since the open method has not been called so we don't know what to "
                   "open!");
  if (!myReallyOpen) myOpen();
}

hHandle<Project> JITProjectDecorator::getDecoratedProject() const { return myProject; }

void JITProjectDecorator::myOpen() const {
  // Opens under the name recorded by the last call to open.
  myProject->open(myName);
  myReallyOpen = true;
}
