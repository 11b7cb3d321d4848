/*
 * Builds one constant table of the real routines and hands out two views of it. current() is a
 * mutable copy made on first use; factories call through it and tests overwrite its entries.
 * real() is the untouched constant that a test copies back to restore the routines. The small
 * wrappers turn constructors, which cannot be pointed to, into plain functions with the seam
 * signatures, and two of them check their argument's dynamic type first.
 */
#include "naming/FactorySeams.h"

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

namespace {

// The cast converts what CapiMaker::getProjectType returns to the enum that the seam's pointer
// type requires.
ProjectType::PROJECT_TYPE capiMakerProjectType() {
  return static_cast<ProjectType::PROJECT_TYPE>(CapiMaker::getProjectType());
}

hHandle<AttributeSet> capiAttributeSetW(hHandle<Project> const& project) {
  return hHandle<AttributeSet>(new CapiAttributeSetW(project));
}

hHandle<AttributeSet> clientAttributeSet(hHandle<Project> const& project) {
  hHandle<ClientProject> client;
  // The type is tested before assign, so a project of another kind goes to Message::fatal instead
  // of being narrowed.
  if (dynamic_cast<ClientProject*>(project.get()) == nullptr)
    Message::fatal("AttributeSetFactory::create", 0, "The project of a data-server attribute set is not a data-server project.");
  client.assign(project);
  return hHandle<AttributeSet>(new ClientAttributeSet(client));
}

hHandle<ProjectCatalog> clientProjectCatalog(hString const& first, ProjectType::PROJECT_TYPE type,
                                             hString const& second) {
  return hHandle<ProjectCatalog>(new ClientProjectCatalog(first, type, second));
}

hHandle<Project> clientProject(hHandle<ProjectCatalog> const& catalog) {
  if (dynamic_cast<ClientProjectCatalog*>(catalog.get()) == nullptr)
    Message::fatal("ProjectFactory::create", 0, "The catalog of a data-server project is not a data-server catalog.");
  hHandle<ClientProjectCatalog> client;
  client.assign(catalog);
  return hHandle<Project>(new ClientProject(client));
}

hHandle<ProjectCatalog> capiMakerProjectCatalog(hString const& host) { return CapiMaker::projectCatalog(host); }

// Aggregate initialization fills the members in declaration order, so each entry must keep the
// position of its member in FactorySeams.
constexpr FactorySeams theRealSeams = {
    capiMakerProjectType,
    Capi::disableKelvoDataServer,
    capiAttributeSetW,
    clientAttributeSet,
    clientProjectCatalog,
    clientProject,
    capiMakerProjectCatalog,
    CapiMaker::project,
    CapiTamFactory::createProjectCatalog,
    CapiTamFactory::createProject,
    CapiTamFactory::getDefaultServer,
    Capi::getCapiTamAvailableServers,
    Capi::getDefaultProjectName,
};

}  // namespace

FactorySeams& FactorySeams::current() {
  // Initialized once, on the first call; a test's changes stay visible to every caller until the
  // test assigns real() back.
  static FactorySeams seams = theRealSeams;
  return seams;
}

FactorySeams const& FactorySeams::real() { return theRealSeams; }
