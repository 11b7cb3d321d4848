/*
 * Returns the host and type given at construction. Each getProjectList call allocates a new empty
 * list, so the handles from two calls differ.
 */
#include "framework/UTProjectCatalog.h"

#include "naming/ProjectList.h"

UTProjectCatalog::UTProjectCatalog(hString const& host, ProjectType::PROJECT_TYPE projectType)
    : myHost(host), myProjectType(projectType) {}

UTProjectCatalog::~UTProjectCatalog() = default;

hString UTProjectCatalog::getHost() const { return myHost; }

ProjectType::PROJECT_TYPE UTProjectCatalog::getProjectType() const { return myProjectType; }

hHandle<ProjectList> UTProjectCatalog::getProjectList() const { return hHandle<ProjectList>(new ProjectList()); }
