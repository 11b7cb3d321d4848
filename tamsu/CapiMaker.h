#ifndef TAMSU_CAPIMAKER_H
#define TAMSU_CAPIMAKER_H

// The in-process maker: the project type that kelvoaccess serves without a
// data server (Tamsu), its database kind, and its catalogs, projects and
// attribute sets.

#include "utility/hHandle.h"
#include "utility/hLCString.h"
#include "utility/hString.h"

class AttributeSet;
class Project;
class ProjectCatalog;

class CapiMaker {
 public:
  // 8, the Tamsu project type.
  static int getProjectType();
  // "Tamsu".
  static hString getDataBaseName();
  // A new unopened Tamsu catalog on host and the default server; the
  // environment is left alone.
  static hHandle<ProjectCatalog> projectCatalog(hString host);
  // CapiTamFactory::createProject.
  static hHandle<Project> project(hHandle<ProjectCatalog> const& catalog);
  // A new unopened Tamsu store on the project (unwrapped as
  // CapiTamFactory::createStore does), as an attribute set; the name and
  // class are not used: the caller opens, updates or creates it by name.
  static hHandle<AttributeSet> attributeSet(hHandle<Project> const& project, hLCString const& name,
                                            hLCString const& className);
};

#endif
