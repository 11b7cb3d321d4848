#ifndef FRAMEWORK_PROJECTCATALOGFACTORY_H
#define FRAMEWORK_PROJECTCATALOGFACTORY_H

#include "framework/ProjectType.h"
#include "utility/hHandle.h"
#include "utility/hString.h"

class ProjectCatalog;

// Where project catalogs are made. A catalog stands for the projects of one
// type on one data host; the factory resolves the host to its cluster
// (FS::getCluster, whose first call starts the base library), hands back
// the cached catalog of a matching request and otherwise makes one of the
// class the type chooses (unit-test, Tamsu, the in-process maker's or the
// data-server client's) and caches it for the life of the process. A
// catalog that fails while being made is not cached.
//
//   hHandle<ProjectCatalog> c = ProjectCatalogFactory::create("alpha", ProjectType::KELVO, "alpha");
//   c->getHost();   // the cluster name of alpha
//   ProjectCatalogFactory::open(ProjectType::KELVO, "", "alpha") == c;   // true
//
// The cache is unguarded, like every process-wide table of the library.
namespace ProjectCatalogFactory {

// The same as open(type, server, host).
hHandle<ProjectCatalog> create(hString const& host, ProjectType::PROJECT_TYPE type, hString const& server);
// The first cached catalog of the type on the host's cluster (for Kelvo
// whatever the server; for other types with exactly that server), else a
// new one, cached. A host that does not resolve is fatal (types other than
// unit-test and Tamsu), and nothing is made.
hHandle<ProjectCatalog> open(ProjectType::PROJECT_TYPE type, hString const& server, hString const& host);
// Asks on the standard streams for the project type, the server and the data
// host, offering the user's default project (then the arguments) as the
// defaults, and returns create with the answers. For Tamsu the answer "-l"
// lists the Qvd servers and asks again.
hHandle<ProjectCatalog> enter(ProjectType::PROJECT_TYPE type, hString const& server, hString const& dataHost);

}  // namespace ProjectCatalogFactory

#endif
