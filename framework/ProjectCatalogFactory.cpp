/*
 * Builds project catalogs and shares them. open looks a request up in a process-wide cache by
 * type, server and cluster, and only on a miss makes a catalog through createEx and caches it.
 * createEx picks a local maker, client, unit-test or TAM catalog from the type, the host and
 * FactorySeams. enter asks on the console for the type, server and data host, then calls create.
 */
#include "framework/ProjectCatalogFactory.h"

#include <iomanip>
#include <iostream>
#include <list>

#include "baselib/base/FS.h"
#include "framework/ProjectCatalog.h"
#include "framework/ProjectDescription.h"
#include "framework/UTProjectCatalog.h"
#include "naming/FactorySeams.h"
#include "utility/hUtl.h"

namespace ProjectCatalogFactory {

// The catalogs made so far. Not in the header: besides this file only the
// test support that empties it (framework/testing/CatalogCache.h) uses it.
std::list<hHandle<ProjectCatalog> >& projectCache() {
  // Never shrinks here: each miss in open appends one catalog.
  static std::list<hHandle<ProjectCatalog> > cache;
  return cache;
}

}  // namespace ProjectCatalogFactory

namespace {

// A new catalog for the request, not looked up and not cached; host is
// already a cluster name.
hHandle<ProjectCatalog> createEx(hString const& host, ProjectType::PROJECT_TYPE type, hString const& server) {
  FactorySeams const& seams = FactorySeams::current();
  if (type != ProjectType::UNITTEST && type != ProjectType::TAM && !host.isBlank())
    hUtl::getIPAddress(host);  // an unknown host is fatal before anything is made
  hString const& self = hUtl::gethostname();
  ProjectType::PROJECT_TYPE const makerType = seams.getCapiMakerProjectType();
  if (type == ProjectType::UNITTEST) return hHandle<ProjectCatalog>(new UTProjectCatalog(host, ProjectType::UNITTEST));
  if (type == ProjectType::TAM) return seams.newTamProjectCatalog(host, server);
  if (type == ProjectType::RULM) {
    // A blank server means this host; for example, RULM with no server on a RULM maker host gives
    // the local maker catalog.
    hString const serverHost = server.isBlank() ? self : server;
    if (makerType == ProjectType::RULM && serverHost == self) return seams.newCapiMakerProjectCatalog(host);
    return seams.newClientProjectCatalog(serverHost, ProjectType::RULM, host);
  }
  // The maker type on this host, or with no host, is served locally.
  if (type == makerType && (host == self || host.isBlank())) return seams.newCapiMakerProjectCatalog(host);
  // The switch is read only where it can decide something.
  if (type == ProjectType::KELVO && makerType == ProjectType::KELVO && seams.disableKelvoDataServer())
    return seams.newCapiMakerProjectCatalog(host);
  // Otherwise the result is a client catalog for the host, with no server.
  return seams.newClientProjectCatalog(host, type, hString());
}

// Prints the Qvd servers right-aligned in fields of 15, five to a line.
void printServers(std::list<hString> const& servers, std::ostream& out) {
  int count = 0;
  for (hString const& name : servers) {
    // Blank names print nothing but still count toward five per line; seven names end a line after
    // the fifth and after the seventh.
    if (name.length() > 0) out << std::setw(15) << name.c_str();
    if (++count % 5 == 0) out << '\n';
  }
  // An empty list prints nothing, only the flush.
  if (count % 5 != 0) out << '\n';
  out.flush();
}

}  // namespace

namespace ProjectCatalogFactory {

hHandle<ProjectCatalog> create(hString const& host, ProjectType::PROJECT_TYPE type, hString const& server) {
  // Same as open, with the arguments in another order.
  return open(type, server, host);
}

hHandle<ProjectCatalog> open(ProjectType::PROJECT_TYPE type, hString const& server, hString const& host) {
  // Catalogs are keyed by cluster, so two hosts of one cluster share a catalog.
  hString const cluster = FS::getCluster(host);
  for (hHandle<ProjectCatalog> const& c : projectCache()) {
    // KELVO catalogs match on the cluster alone, whatever the server.
    if (type == ProjectType::KELVO) {
      if (c->getProjectType() == ProjectType::KELVO && c->getHost() == cluster) return c;
    } else if (c->getProjectType() == type && c->getServer() == server && c->getHost() == cluster) {
      return c;
    }
  }
  hHandle<ProjectCatalog> made = createEx(cluster, type, server);
  projectCache().push_back(made);
  return made;
}

hHandle<ProjectCatalog> enter(ProjectType::PROJECT_TYPE type, hString const& server, hString const& dataHost) {
  FactorySeams const& seams = FactorySeams::current();
  ProjectDescription const fallback = seams.getDefaultProjectName();
  ProjectType::PROJECT_TYPE t = fallback.getProjectType();
  // The type is the default project's, else the argument, else the maker type, and is then
  // confirmed at the prompt.
  if (t == ProjectType::NOTYPE) t = type;
  if (t == ProjectType::NOTYPE) t = seams.getCapiMakerProjectType();
  ProjectType::enter(t, std::cin, std::cout);

  hString s = fallback.getServerHost();
  if (s.isBlank()) s = server;
  if (t == ProjectType::RULM) {
    if (s.isBlank()) s = hUtl::gethostname();
    hUtl::enterc("server name", s, std::cin, std::cout);
  } else if (t == ProjectType::TAM) {
    // Answering '-l' lists the servers and asks again, offering the default TAM server.
    for (;;) {
      if (s.isBlank()) s = seams.getDefaultTamServer();
      hUtl::enterc("QVD centre name [-l for list]", s, std::cin, std::cout);
      if (s != "-l") break;
      std::list<hString> servers;
      seams.getCapiTamAvailableServers(servers);
      printServers(servers, std::cout);
      s.erase();
    }
  } else {
    // Other types take no server.
    s.erase();
  }

  hString d = fallback.getDataHost();
  if (d.isBlank()) d = dataHost;
  if (d.isBlank()) d = hUtl::gethostname();
  // The data host defaults to the default project's, then the argument, then this host; only the
  // prompt text differs for HESK.
  hUtl::enterc(t == ProjectType::HESK ? "output data host name" : "data host name", d, std::cin, std::cout);
  return create(d, t, s);
}

}  // namespace ProjectCatalogFactory
