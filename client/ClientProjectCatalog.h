#ifndef CLIENT_CLIENTPROJECTCATALOG_H
#define CLIENT_CLIENTPROJECTCATALOG_H

#include "client/COB.h"
#include "framework/ProjectCatalog.h"
#include "utility/hHandle.h"
#include "utility/hString.h"

class COBPortal;

// The catalog of a host whose Kelvo or Rulm projects are served by the
// data-server program. Making one starts the server: it composes the
// server's command line, opens a portal to it on the first host given,
// registers itself as the root client object of that connection and
// announces this process (request 2). The host's projects are asked for at
// every getProjectList (request 1).
//
// For Rulm the first host runs the server and the other host holds the data;
// for every other type the first host is the data host.
class ClientProjectCatalog : public ProjectCatalog, public COB {
 public:
  // Starts and announces the server on host; fatal for Hesk.
  ClientProjectCatalog(hString const& host, ProjectType::PROJECT_TYPE type, hString const& otherHost);
  ~ClientProjectCatalog() override;

  // The data host: the other host for Rulm, the first host otherwise.
  hString getHost() const override;
  ProjectType::PROJECT_TYPE getProjectType() const override;
  // The server's list of the host's projects (request 1).
  hHandle<ProjectList> getProjectList() const override;
  // The server host for Rulm, the other host otherwise.
  hString getServer() const override;

  // The server's command line for the type, with the portal's address token.
  static hString commandLine(ProjectType::PROJECT_TYPE type);

 protected:
  // The announcement of this process (request 2).
  void doCommsReinitialize() override;

 private:
  ProjectType::PROJECT_TYPE myProjectType;
  hHandle<hString> myHost;
  hHandle<COBPortal> myPortal;
  hString myOtherHost;
};

#endif
