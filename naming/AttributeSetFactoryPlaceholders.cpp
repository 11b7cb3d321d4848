#include "naming/AttributeSetFactoryPlaceholders.h"

#include "framework/Project.h"
#include "framework/ProjectCatalog.h"
#include "framework/ProjectDescription.h"
#include "tamsu/CapiMaker.h"
#include "tamsu/CapiTamFactory.h"
#include "utility/Message.h"

// The seams that tests of the factories replace by doubles: the makers of
// components not yet built refuse with a named report, the others forward
// to the component.
#define KELVO_PLACEHOLDER __attribute__((weak))

namespace AttributeSetFactoryPlaceholders {

KELVO_PLACEHOLDER ProjectType::PROJECT_TYPE getCapiMakerProjectType() {
  return static_cast<ProjectType::PROJECT_TYPE>(CapiMaker::getProjectType());
}

KELVO_PLACEHOLDER bool disableKelvoDataServer() {
  Message::fatal("AttributeSetFactory::create", 0,
                 "The data-server switch (Capi::disableKelvoDataServer) is not available in this build.");
}

hHandle<AttributeSet> newCapiAttributeSetW(hHandle<Project> const&) {
  Message::fatal("AttributeSetFactory::create", 0,
                 "The in-process attribute set (CapiAttributeSetW) is not available in this build.");
}

hHandle<AttributeSet> newClientAttributeSet(hHandle<Project> const&) {
  Message::fatal("AttributeSetFactory::create", 0,
                 "The data-server attribute set (ClientAttributeSet) is not available in this build.");
}

hHandle<AttributeSet> newTranslatingAttributeSetDecorator(hHandle<AttributeSet> const&) {
  Message::fatal("AttributeSetFactory::create", 0,
                 "The translating decorator (TranslatingAttributeSetDecorator) is not available in this build.");
}

KELVO_PLACEHOLDER hHandle<ProjectCatalog> newClientProjectCatalog(hString const&, ProjectType::PROJECT_TYPE,
                                                                  hString const&) {
  Message::fatal("ProjectCatalogFactory::create", 0,
                 "The data-server client's catalog (ClientProjectCatalog) is not available in this build.");
}

KELVO_PLACEHOLDER hHandle<Project> newClientProject(hHandle<ProjectCatalog> const&) {
  Message::fatal("ProjectFactory::create", 0,
                 "The data-server client's project (ClientProject) is not available in this build.");
}

KELVO_PLACEHOLDER hHandle<ProjectCatalog> newCapiMakerProjectCatalog(hString const& host) {
  return CapiMaker::projectCatalog(host);
}

KELVO_PLACEHOLDER hHandle<Project> newCapiMakerProject(hHandle<ProjectCatalog> const&) {
  Message::fatal("ProjectFactory::create", 0,
                 "The in-process maker's project (CapiMaker::project) is not available in this build.");
}

KELVO_PLACEHOLDER hHandle<ProjectCatalog> newTamProjectCatalog(hString const& host, hString const& server) {
  return CapiTamFactory::createProjectCatalog(host, server);
}

KELVO_PLACEHOLDER hHandle<Project> newTamProject(hHandle<ProjectCatalog> const&) {
  Message::fatal("ProjectFactory::create", 0,
                 "The Tamsu project (CapiTamFactory::createProject) is not available in this build.");
}

KELVO_PLACEHOLDER hString getDefaultTamServer() { return CapiTamFactory::getDefaultServer(); }

KELVO_PLACEHOLDER void getCapiTamAvailableServers(std::list<hString>& servers) {
  CapiTamFactory::getAvailableServers(servers);
}

KELVO_PLACEHOLDER ProjectDescription getDefaultProjectName() {
  Message::fatal("ProjectCatalogFactory::enter", 0,
                 "The user's default project (Capi::getDefaultProjectName) is not available in this build.");
}

}  // namespace AttributeSetFactoryPlaceholders
