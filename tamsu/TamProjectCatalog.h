#ifndef TAMSU_TAMPROJECTCATALOG_H
#define TAMSU_TAMPROJECTCATALOG_H

// The catalog of Tamsu projects (project type 8): the projects one Qvd
// server offers. It asks the server through the Qvd client's site listing,
// activating a project "dummy" of its own on that server first, and lists
// the server again on every getProjectList. Made unopened; owned by handles.

#include <list>
#include <memory>

#include "framework/ProjectCatalog.h"
#include "utility/hString.h"

class hQvdProject;

class TamProjectCatalog : public ProjectCatalog {
 public:
  // Nothing is read from the server; a blank server lists the default
  // database entry's server, while getServer stays blank.
  TamProjectCatalog(hString const& host, hString const& server);
  ~TamProjectCatalog() override;
  TamProjectCatalog(TamProjectCatalog const&) = delete;
  TamProjectCatalog& operator=(TamProjectCatalog const&) = delete;

  hString getHost() const override;
  // 8, Tamsu.
  ProjectType::PROJECT_TYPE getProjectType() const override;
  // Lists the server again; the names in lower case, in the server's order.
  hHandle<ProjectList> getProjectList() const override;
  // The server given at construction.
  hString getServer() const override;

  // Replaces name by the server's spelling of the project that equals it
  // ignoring case and answers true; false, name unchanged, when there is
  // none. Lists the server only when no names are known yet.
  bool findTrueName(hString& name);

 private:
  // Reads the names from the server; fatal on failure, the old names kept.
  void myLoadProjects() const;

  hString myHost;
  hString myServer;
  std::unique_ptr<hQvdProject> myQvdProject;
  mutable std::list<hString> myProjectNames;
};

#endif
