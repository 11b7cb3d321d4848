#ifndef FRAMEWORK_PROJECTCATALOG_H
#define FRAMEWORK_PROJECTCATALOG_H

#include "framework/ProjectType.h"
#include "utility/hHandle.h"
#include "utility/hString.h"

class ProjectList;

// The projects of one project type on one data host. Every project type
// brings its own catalog; catalogs are held through hHandle. The order of the
// virtual operations is kept by every implementation.
class ProjectCatalog {
 public:
  virtual ~ProjectCatalog();
  // The data host whose projects the catalog lists.
  virtual hString getHost() const = 0;
  // The type of all its projects.
  virtual ProjectType::PROJECT_TYPE getProjectType() const = 0;
  // The projects of the catalog.
  virtual hHandle<ProjectList> getProjectList() const = 0;
  // The server through which the catalog is reached; none by default.
  virtual hString getServer() const;
};

#endif
