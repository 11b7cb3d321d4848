/*
 * Implements the client-side project as a series of request-reply exchanges over its catalog's
 * connection. Each operation builds a Packer, packs a request code and its arguments, and runs it
 * through myGetOK, which hands the catalog's type and data host to the shared exchange for failure
 * reports. It then reads the results and calls finish. Only the open name and flag live here: open
 * must succeed before getName answers, and doCommsReinitialize replays open after the connection
 * is rebuilt.
 */
#include "client/ClientProject.h"

#include <iterator>

#include "client/ClientExchange.h"
#include "client/ClientProjectCatalog.h"
#include "model/Packer.h"
#include "naming/AttributeSetDetails.h"
#include "naming/StoreDetails.h"
#include "utility/Message.h"

namespace {

// Rebinds the catalog handle to its ProjectCatalog base, which both the Project base and
// myProjectCatalog take.
hHandle<ProjectCatalog> asCatalog(hHandle<ClientProjectCatalog> const& catalog) {
  hHandle<ProjectCatalog> base;
  base.assign(catalog);
  return base;
}

}  // namespace

ClientProject::ClientProject(hHandle<ClientProjectCatalog> const& catalog)
    : Project(asCatalog(catalog)),
      COB(hString("Project"), static_cast<COB*>(catalog.get())),
      myProjectCatalog(asCatalog(catalog)),
      myIsOpen(false),
      myName(new hLCString()) {}

ClientProject::~ClientProject() = default;

void ClientProject::myGetOK(Packer& message, char const* origin, int expected) const {
  // Failure texts name the catalog's data host, so for Rulm they name the other host, not the
  // server host.
  ClientExchange::exchange(*this, message, origin, expected, myProjectCatalog->getProjectType(),
                           myProjectCatalog->getHost(), ClientExchange::Wording::Project);
}

void ClientProject::open(hLCString const& name) {
  Packer message(100);
  message.pack(98);
  message.pack(name);
  // Both opening and closing expect reply 101, not their own request code; any other code is
  // fatal.
  myGetOK(message, "ClientProject::open", 101);
  ClientExchange::finish(message);
  *myName = name;
  // Reached only when the exchange succeeded, since any failure is fatal before this point.
  myIsOpen = true;
}

void ClientProject::close() {
  Packer message(100);
  message.pack(99);
  myGetOK(message, "ClientProject::close", 101);
  ClientExchange::finish(message);
  *myName = hLCString();
  myIsOpen = false;
}

hLCString ClientProject::getName() const {
  if (!myIsOpen) Message::fatal("ClientProject::getName", 0, "Project is not open yet.");
  return *myName;
}

ProjectType::PROJECT_TYPE ClientProject::getProjectType() const { return myProjectCatalog->getProjectType(); }

bool ClientProject::isOpen() const { return myIsOpen; }

hHandle<ProjectCatalog> ClientProject::getProjectCatalog() { return myProjectCatalog; }

hString ClientProject::getProjectHost() const { return myProjectCatalog->getHost(); }

hString ClientProject::getServerHost() const { return myProjectCatalog->getServer(); }

hHandle<std::list<hLCString> > ClientProject::getStoreList(hLCString const& storeClass, hLCString const& subClass) {
  Packer message(100);
  message.pack(103);
  message.pack(storeClass);
  message.pack(subClass);
  myGetOK(message, "ClientProject::getStoreList", 103);
  // Entries are appended through a back inserter, so the list keeps the reply's order.
  hHandle<std::list<hLCString> > list(new std::list<hLCString>());
  hLCString scratch;
  unpack(message, std::back_inserter(*list), scratch);
  ClientExchange::finish(message);
  return list;
}

hHandle<std::list<StoreDetails> > ClientProject::getStoreDetailsList(hLCString const& storeClass,
                                                                     hLCString const& subClass) {
  Packer message(100);
  message.pack(104);
  message.pack(storeClass);
  message.pack(subClass);
  myGetOK(message, "ClientProject::getStoreDetailsList", 104);
  hHandle<std::list<StoreDetails> > list(new std::list<StoreDetails>());
  StoreDetails scratch;
  unpack(message, std::back_inserter(*list), scratch);
  ClientExchange::finish(message);
  return list;
}

bool ClientProject::deleteStore(hLCString const& name, int version, hLCString const& storeClass,
                                hLCString const& subClass) {
  Packer message(100);
  message.pack(105);
  message.pack(name);
  message.pack(version);
  message.pack(storeClass);
  message.pack(subClass);
  myGetOK(message, "ClientProject::deleteStore", 105);
  bool deleted = false;
  message.unpackBool(deleted);
  ClientExchange::finish(message);
  return deleted;
}

int ClientProject::purgeStore(int count, hLCString const& name, hLCString const& storeClass,
                              hLCString const& subClass) {
  Packer message(100);
  // For example, purgeStore(2, "s", "c", "sc") packs 106, 2, "s", "c", "sc" in that order and
  // accepts only reply code 106, whose one int is returned.
  message.pack(106);
  message.pack(count);
  message.pack(name);
  message.pack(storeClass);
  message.pack(subClass);
  myGetOK(message, "ClientProject::purgeStore", 106);
  int purged = 0;
  message.unpack(purged);
  ClientExchange::finish(message);
  return purged;
}

bool ClientProject::hasStore(hLCString const& name, int version) {
  Packer message(100);
  message.pack(107);
  message.pack(name);
  message.pack(version);
  myGetOK(message, "ClientProject::hasStore", 107);
  bool has = false;
  message.unpackBool(has);
  ClientExchange::finish(message);
  return has;
}

StoreDetails ClientProject::getStoreDetails(hLCString const& name, int version) const {
  Packer message(100);
  message.pack(108);
  message.pack(name);
  message.pack(version);
  myGetOK(message, "ClientProject::getStoreDetails", 108);
  StoreDetails details;
  message.unpack(details);
  ClientExchange::finish(message);
  return details;
}

std::list<AttributeSetDetails> ClientProject::getAttributeSetDetails(hLCString const& name, int version) {
  Packer message(100);
  message.pack(109);
  message.pack(name);
  message.pack(version);
  myGetOK(message, "ClientProject::getStoreAttributeSets", 109);
  std::list<AttributeSetDetails> list;
  AttributeSetDetails scratch;
  unpack(message, std::back_inserter(list), scratch);
  ClientExchange::finish(message);
  return list;
}

void ClientProject::doCommsReinitialize() {
  // Passes a copy of the name, so open reads a value that its own assignment to myName does not
  // touch.
  if (isOpen()) open(hLCString(*myName));
}
