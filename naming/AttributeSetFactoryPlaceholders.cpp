/*
 * Forwards the factories' requests for sets, catalogs, projects and Tamsu server data to the
 * components that make them. Every function except the two set makers carries the weak attribute,
 * so a strong definition of the same name elsewhere in the linked program takes its place. The two
 * client makers check the dynamic type of their argument before narrowing the handle.
 */
#include "naming/AttributeSetFactoryPlaceholders.h"

#include "client/Capi.h"
#include "client/CapiAttributeSetW.h"
#include "client/ClientAttributeSet.h"
#include "client/ClientProject.h"
#include "client/ClientProjectCatalog.h"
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

// The maker reports its type as a plain value, cast here to the enum; the factories compare it
// with a project's type.
KELVO_PLACEHOLDER ProjectType::PROJECT_TYPE getCapiMakerProjectType() {
  return static_cast<ProjectType::PROJECT_TYPE>(CapiMaker::getProjectType());
}

KELVO_PLACEHOLDER bool disableKelvoDataServer() { return Capi::disableKelvoDataServer(); }

// Not weak, so every program links this definition; the set is only made, not opened.
hHandle<AttributeSet> newCapiAttributeSetW(hHandle<Project> const& project) {
  return hHandle<AttributeSet>(new CapiAttributeSetW(project));
}

hHandle<AttributeSet> newClientAttributeSet(hHandle<Project> const& project) {
  hHandle<ClientProject> client;
  // Checked before narrowing, so a project of another kind stops with a fatal report under
  // AttributeSetFactory::create instead of giving an empty client handle.
  if (dynamic_cast<ClientProject*>(project.get()) == nullptr)
    Message::fatal("AttributeSetFactory::create", 0, "The project of a data-server attribute set is not a data-server project.");
  client.assign(project);
  return hHandle<AttributeSet>(new ClientAttributeSet(client));
}

KELVO_PLACEHOLDER hHandle<ProjectCatalog> newClientProjectCatalog(hString const& first, ProjectType::PROJECT_TYPE type,
                                                                  hString const& second) {
  return hHandle<ProjectCatalog>(new ClientProjectCatalog(first, type, second));
}

KELVO_PLACEHOLDER hHandle<Project> newClientProject(hHandle<ProjectCatalog> const& catalog) {
  // The same check for catalogs, reported under ProjectFactory::create.
  if (dynamic_cast<ClientProjectCatalog*>(catalog.get()) == nullptr)
    Message::fatal("ProjectFactory::create", 0, "The catalog of a data-server project is not a data-server catalog.");
  hHandle<ClientProjectCatalog> client;
  client.assign(catalog);
  return hHandle<Project>(new ClientProject(client));
}

// These forward their arguments unchanged, so what happens for a host or catalog that the maker or
// Tamsu factory cannot serve is decided there.
KELVO_PLACEHOLDER hHandle<ProjectCatalog> newCapiMakerProjectCatalog(hString const& host) {
  return CapiMaker::projectCatalog(host);
}

KELVO_PLACEHOLDER hHandle<Project> newCapiMakerProject(hHandle<ProjectCatalog> const& catalog) {
  return CapiMaker::project(catalog);
}

KELVO_PLACEHOLDER hHandle<ProjectCatalog> newTamProjectCatalog(hString const& host, hString const& server) {
  return CapiTamFactory::createProjectCatalog(host, server);
}

KELVO_PLACEHOLDER hHandle<Project> newTamProject(hHandle<ProjectCatalog> const& catalog) {
  return CapiTamFactory::createProject(catalog);
}

KELVO_PLACEHOLDER hString getDefaultTamServer() { return CapiTamFactory::getDefaultServer(); }

KELVO_PLACEHOLDER void getCapiTamAvailableServers(std::list<hString>& servers) {
  Capi::getCapiTamAvailableServers(servers);
}

KELVO_PLACEHOLDER ProjectDescription getDefaultProjectName() { return Capi::getDefaultProjectName(); }

}  // namespace AttributeSetFactoryPlaceholders
