#ifndef FRAMEWORK_TESTING_CATALOGCACHE_H
#define FRAMEWORK_TESTING_CATALOGCACHE_H

// For tests: the project-catalog factory keeps every catalog it makes for
// the life of the process. A fixture that makes catalogs empties the cache
// when it starts and ends, as a fresh load of the library would find it, so
// that a case meets no catalog of another case.

#include <list>

#include "framework/ProjectCatalog.h"
#include "utility/hHandle.h"

namespace ProjectCatalogFactory {
// The factory's cache (framework/ProjectCatalogFactory.cpp).
std::list<hHandle<ProjectCatalog> >& projectCache();
}  // namespace ProjectCatalogFactory

// Releases every cached catalog.
inline void emptyCatalogCache() { ProjectCatalogFactory::projectCache().clear(); }

#endif
