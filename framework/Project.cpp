/*
 * Defaults shared by project implementations: an empty light details list, fatal stubs for gift
 * and rift, and an empty global listing.
 */
#include "framework/Project.h"

#include "framework/ProjectCatalog.h"
#include "naming/AttributeSetDetails.h"
#include "naming/StoreDetails.h"
#include "utility/Message.h"

// The catalog argument is ignored here.
Project::Project(hHandle<ProjectCatalog>) {}

Project::~Project() = default;

hHandle<std::list<StoreDetails> > Project::getLightStoreDetailsList(hLCString const&, hLCString const&) {
  return hHandle<std::list<StoreDetails> >(new std::list<StoreDetails>());
}

void Project::gift(int, hLCString const&, int) {
  Message::fatal("Project::gift", 0, "Function not supported by this project!");
}

bool Project::rift(int, hLCString const&, int, hLCString const&) {
  Message::fatal("Project::rift", 0, "Function not supported by this project!");
}

// Always empties the caller's list and reports false.
bool Project::getGlobalStoreDetailsList(ProjectType::PROJECT_TYPE, hLCString const&, hLCString const&,
                                        std::list<StoreDetails>& list, hString) {
  list.clear();
  return false;
}
