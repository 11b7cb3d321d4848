#ifndef TAMSU_CAPIMAKER_H
#define TAMSU_CAPIMAKER_H

// The in-process maker: the project type that kelvoaccess serves without a
// data server (Tamsu), its database kind, and its catalogs.

#include "utility/hHandle.h"
#include "utility/hString.h"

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
};

#endif
