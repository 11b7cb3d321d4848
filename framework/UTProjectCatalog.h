#ifndef FRAMEWORK_UTPROJECTCATALOG_H
#define FRAMEWORK_UTPROJECTCATALOG_H

#include "framework/ProjectCatalog.h"

// The catalog of the unit-test project type: it remembers the host and type
// it was made with and lists no projects. Its server is the empty text.
class UTProjectCatalog : public ProjectCatalog {
 public:
  UTProjectCatalog(hString const& host, ProjectType::PROJECT_TYPE projectType);
  ~UTProjectCatalog() override;

  hString getHost() const override;
  ProjectType::PROJECT_TYPE getProjectType() const override;
  // A new, empty list.
  hHandle<ProjectList> getProjectList() const override;

 private:
  hString myHost;
  ProjectType::PROJECT_TYPE myProjectType;
};

#endif
