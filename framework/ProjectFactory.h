#ifndef FRAMEWORK_PROJECTFACTORY_H
#define FRAMEWORK_PROJECTFACTORY_H

#include "framework/ProjectType.h"
#include "utility/hHandle.h"
#include "utility/hLCString.h"
#include "utility/hString.h"

class FullProjectName;
class Project;
class ProjectCatalog;

// Where projects are made. The catalog's type chooses the project's class
// (unit-test, Tamsu, the in-process maker's or the data-server client's);
// every project made is kept in a process-wide cache, so that opening an
// open project again hands back the same object; and the first project
// cached while there is no default becomes the process's default project,
// from which descriptions fill their blank fields.
//
//   hHandle<Project> p = ProjectFactory::openProject(FullProjectName(hString("unittest:::survey")));
//   p->isOpen();                          // true
//   ProjectFactory::getDefaultProject();  // p, when it was the first one cached
//
// Static operations only; the cache and the default are unguarded.
class ProjectFactory {
 public:
  // A new project on the catalog, cached, not opened.
  static hHandle<Project> create(hHandle<ProjectCatalog> catalog);
  // The cached open project of that type, server, host (as its cluster) and
  // name; else a new one on the catalog of the project-catalog factory,
  // opened under the name and cached. A project whose open fails is not
  // cached.
  static hHandle<Project> openProject(FullProjectName const& name);
  static hHandle<Project> openProject(ProjectType::PROJECT_TYPE type, hString const& server, hString const& host,
                                      hLCString const& name);
  // As openProject, but a new project is wrapped in a just-in-time decorator
  // that reports itself open at once and opens the project on first use.
  static hHandle<Project> openProjectDeferred(FullProjectName const& name);
  static hHandle<Project> openProjectDeferred(ProjectType::PROJECT_TYPE type, hString const& server,
                                              hString const& host, hLCString const& name);
  static bool hasDefaultProject();
  // Fatal "There is no default Project." when there is none.
  static hHandle<Project> getDefaultProject();
  // Makes project the default (an empty handle leaves none); returns the
  // previous default.
  static hHandle<Project> setDefaultProject(hHandle<Project> project);
  // Leaves no default; returns the previous one.
  static hHandle<Project> clearDefaultProject();
  // Releases every cached project; the default stays.
  static void emptyCache();

  ProjectFactory() = delete;
};

#endif
