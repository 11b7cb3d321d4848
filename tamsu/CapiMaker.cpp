#include "tamsu/CapiMaker.h"

#include "framework/ProjectType.h"
#include "tamsu/CapiTamFactory.h"
#include "tamsu/TamProjectCatalog.h"

int CapiMaker::getProjectType() { return ProjectType::TAM; }

hString CapiMaker::getDataBaseName() { return "Tamsu"; }

hHandle<ProjectCatalog> CapiMaker::projectCatalog(hString host) {
  return hHandle<ProjectCatalog>(new TamProjectCatalog(host, CapiTamFactory::getDefaultServer()));
}
