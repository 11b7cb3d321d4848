/*
 * Starts the data-server program for one host and project type, and talks to it. The constructor
 * rejects Hesk, builds the server's command line, opens a COBPortal with it, makes itself that
 * portal's root client object and announces this process through doCommsReinitialize.
 * getProjectList then asks for the list each time it is called. getHost and getServer swap the two
 * host strings for Rulm, and every failure report names the data host.
 */
#include "client/ClientProjectCatalog.h"

#include "baselib/base/FS.h"
#include "client/COBPortal.h"
#include "client/ClientExchange.h"
#include "model/Packer.h"
#include "naming/ProjectList.h"
#include "utility/Message.h"
#include "utility/SystemProperty.h"
#include "utility/SystemPropertyManager.h"
#include "utility/hUtl.h"

ClientProjectCatalog::ClientProjectCatalog(hString const& host, ProjectType::PROJECT_TYPE type,
                                           hString const& otherHost)
    : ProjectCatalog(),
      COB(hString("ProjectCatalog"), nullptr),
      myProjectType(type),
      myHost(new hString(host)),
      myPortal(),
      myOtherHost(otherHost) {
  // Hesk is refused before any portal exists, so no server is started for it.
  if (type == ProjectType::HESK)
    Message::fatal("ClientProjectCatalog::ClientProjectCatalog", 0,
                   "Should not get here for Hesk projects. Check that the links /hesk/qvd/rel/TAO & Oracle exist and "
                   "recompile Hesk.");
  hString const line = commandLine(type);
  myPortal = new COBPortal(myHost.get(), &line);
  // A reconnection during the first announcement waits a bounded time for
  // the server; afterwards the channel waits without limit.
  myPortal->setAcceptTimeout(120);
  // setPortal must come before the announcement, which travels through that portal.
  setPortal(myPortal);
  doCommsReinitialize();
  myPortal->setAcceptTimeout(0);
}

ClientProjectCatalog::~ClientProjectCatalog() = default;

hString ClientProjectCatalog::commandLine(ProjectType::PROJECT_TYPE type) {
  hString line;
  hUCString const package("capi");
  hUCString const name("dataserver");
  if (SystemPropertyManager::hasSystemProperty(package, name)) {
    line = SystemPropertyManager::getSystemProperty(package, name).getValue(0);
    // The trailing space separates the property's value from the type name.
    line += ' ';
  }
  // A blank property value such as "  " counts as unset. Then HSERVER, once set, replaces the
  // default "DataServer" even when it is empty, so an empty HSERVER gives " Kelvo ...".
  if (line.isBlank()) {
    line = "DataServer ";
    hString server;
    if (hUtl::getenv("HSERVER", server)) line = server + hString(" ");
  }
  line += ProjectType::getProjectTypeName(type);
  line += ' ';
  line += COBPortal::addressToken;
  line += " -build ";
  line += hUtl::getBuildNumber();
  hString release;
  // Once set, HREL adds " -v " even when it is empty, so HREL="" ends the line in " -v ".
  if (hUtl::getenv("HREL", release)) {
    line += " -v ";
    line += release;
  }
  return line;
}

hString ClientProjectCatalog::getHost() const {
  // Rulm keeps its data on the other host, so the announcement and the failure texts name
  // otherHost there.
  return myProjectType == ProjectType::RULM ? myOtherHost : *myHost;
}

ProjectType::PROJECT_TYPE ClientProjectCatalog::getProjectType() const { return myProjectType; }

hString ClientProjectCatalog::getServer() const {
  return myProjectType == ProjectType::RULM ? *myHost : myOtherHost;
}

hHandle<ProjectList> ClientProjectCatalog::getProjectList() const {
  static char const* const origin = "ClientProjectCatalog::getProjectList";
  Packer message(1008);
  message.pack(1);
  ClientExchange::exchange(*this, message, origin, 1, myProjectType, getHost(), ClientExchange::Wording::Catalog);
  hHandle<ProjectList> list(new ProjectList());
  list->unpack(message);
  ClientExchange::finish(message);
  return list;
}

void ClientProjectCatalog::doCommsReinitialize() {
  static char const* const origin = "ClientProjectCatalog::doCommsReinitialize";
  Packer message(50);
  message.pack(2);
  // The announced host is the data host, not the host the server runs on.
  message.pack(getHost());
  message.pack(hUtl::getHeskJobDeckID());
  message.pack(hUtl::getHeskJobDeckName());
  message.pack(hUtl::getHeskJobID());
  message.pack(hUtl::getHeskJobNumber());
  message.packBool(FS::areReadLocksDisabled());
  message.packBool(hUtl::isHeskBatchJob());
  ClientExchange::exchange(*this, message, origin, 2, myProjectType, getHost(), ClientExchange::Wording::Catalog);
  ClientExchange::finish(message);
}
