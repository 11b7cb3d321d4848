// Doubles of what the catalog and project factories make or ask of other
// components (see ProjectFactoryDoubles.h).
#include "framework/testing/ProjectFactoryDoubles.h"

#include "framework/ProjectDescription.h"
#include "utility/Message.h"

namespace ProjectFactoryDoubles {

// The name is checked before the stub's open, so a test can make exactly one project name fail to
// open while every other name goes through ProjectTestStub::open.
void DoubleProject::open(hLCString const& name) {
  if (name == "unopenable") Message::fatal("DoubleProject::open", 0, "Cannot open %s.", name.c_str());
  ProjectTestStub::open(name);
}

// Each accessor returns a function-local static, created on first call and shared by every double
// and test in the process; only reset() sets these objects back.
std::vector<std::string>& calls() {
  static std::vector<std::string> list;
  return list;
}

ProjectType::PROJECT_TYPE& makerType() {
  static ProjectType::PROJECT_TYPE type = ProjectType::TAM;
  return type;
}

bool& dataServerDisabled() {
  static bool disabled = false;
  return disabled;
}

int& clientCatalogFailures() {
  static int count = 0;
  return count;
}

hString& defaultTamServer() {
  static hString server;
  return server;
}

std::list<hString>& tamServers() {
  static std::list<hString> servers;
  return servers;
}

std::string& defaultProjectText() {
  static std::string text;
  return text;
}

// Restores the value each accessor starts with: Tamsu as maker type, the switch off, no pending
// failures, and an empty server, server list and default text.
void reset() {
  calls().clear();
  makerType() = ProjectType::TAM;
  dataServerDisabled() = false;
  clientCatalogFailures() = 0;
  defaultTamServer().erase();
  tamServers().clear();
  defaultProjectText().clear();
}

// Any catalog that is not a DoubleCatalog fails the dynamic_cast and answers "".
std::string makerOf(hHandle<ProjectCatalog> const& catalog) {
  auto const* c = dynamic_cast<DoubleCatalog const*>(catalog.get());
  return c == nullptr ? "" : c->maker;
}

std::string makerOf(hHandle<Project> const& project) {
  auto const* p = dynamic_cast<DoubleProject const*>(project.get());
  return p == nullptr ? "" : p->maker;
}

namespace {

ProjectType::PROJECT_TYPE getCapiMakerProjectType() { return makerType(); }

// The read is logged whatever the answer, so a test sees whether and how often a factory consulted
// the switch.
bool disableKelvoDataServer() {
  calls().push_back("switch");
  return dataServerDisabled();
}

// The call is logged before any check, so refused and failing makes appear in calls() too; the
// type is logged as its enum number.
hHandle<ProjectCatalog> newClientProjectCatalog(hString const& first, ProjectType::PROJECT_TYPE type,
                                                hString const& second) {
  calls().push_back(std::string("client catalog ") + first.c_str() + "|" + std::to_string(type) + "|" +
                    second.c_str());
  // Hesk is refused before the failure countdown, so a Hesk call does not use up a pending
  // failure. With clientCatalogFailures() at 2, the next two other calls are fatal and the third
  // makes a catalog.
  if (type == ProjectType::HESK) Message::fatal("ClientProjectCatalog", 0, "Hesk is not served.");
  if (clientCatalogFailures() > 0) {
    --clientCatalogFailures();
    Message::fatal("ClientProjectCatalog", 0, "The data server did not start.");
  }
  // A Rulm catalog answers its data host (the third argument) as its host.
  if (type == ProjectType::RULM) return hHandle<ProjectCatalog>(new DoubleCatalog("client", second, type, first));
  return hHandle<ProjectCatalog>(new DoubleCatalog("client", first, type, second));
}

hHandle<Project> newClientProject(hHandle<ProjectCatalog> const& catalog) {
  calls().push_back("client project");
  return hHandle<Project>(new DoubleProject("client", catalog));
}

hHandle<ProjectCatalog> newCapiMakerProjectCatalog(hString const& host) {
  calls().push_back(std::string("maker catalog ") + host.c_str());
  // The type and server are read from makerType() and defaultTamServer() at the time of the call,
  // so a test can change them between makes.
  return hHandle<ProjectCatalog>(new DoubleCatalog("maker", host, makerType(), defaultTamServer()));
}

hHandle<Project> newCapiMakerProject(hHandle<ProjectCatalog> const& catalog) {
  calls().push_back("maker project");
  return hHandle<Project>(new DoubleProject("maker", catalog));
}

hHandle<ProjectCatalog> newTamProjectCatalog(hString const& host, hString const& server) {
  calls().push_back(std::string("tamsu catalog ") + host.c_str() + "|" + server.c_str());
  return hHandle<ProjectCatalog>(new DoubleCatalog("tamsu", host, ProjectType::TAM, server));
}

hHandle<Project> newTamProject(hHandle<ProjectCatalog> const& catalog) {
  calls().push_back("tamsu project");
  return hHandle<Project>(new DoubleProject("tamsu", catalog));
}

hString getDefaultTamServer() { return defaultTamServer(); }

void getCapiTamAvailableServers(std::list<hString>& servers) { servers = tamServers(); }

// Blank text answers a default-constructed description. Text naming no type (NOTYPE) is given the
// default project type.
ProjectDescription getDefaultProjectName() {
  if (hString(defaultProjectText().c_str()).isBlank()) return ProjectDescription();
  ProjectDescription description(hString(defaultProjectText().c_str()));
  if (description.getProjectType() == ProjectType::NOTYPE) description.setDefaultProjectType();
  return description;
}

}  // namespace

// Starts from the real seams, so any seam not assigned below, such as the attribute-set makers,
// keeps its real function.
FactorySeams seams() {
  FactorySeams doubles = FactorySeams::real();
  doubles.getCapiMakerProjectType = getCapiMakerProjectType;
  doubles.disableKelvoDataServer = disableKelvoDataServer;
  doubles.newClientProjectCatalog = newClientProjectCatalog;
  doubles.newClientProject = newClientProject;
  doubles.newCapiMakerProjectCatalog = newCapiMakerProjectCatalog;
  doubles.newCapiMakerProject = newCapiMakerProject;
  doubles.newTamProjectCatalog = newTamProjectCatalog;
  doubles.newTamProject = newTamProject;
  doubles.getDefaultTamServer = getDefaultTamServer;
  doubles.getCapiTamAvailableServers = getCapiTamAvailableServers;
  doubles.getDefaultProjectName = getDefaultProjectName;
  return doubles;
}

}  // namespace ProjectFactoryDoubles
