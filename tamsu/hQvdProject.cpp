/*
 * Holds a Qvd project and server name with activation 0; a blank server becomes the default
 * database entry's name.
 */
#include "tamsu/hQvdProject.h"

#include "utility/hDatabases.h"

hQvdProject::hQvdProject(hString const& project, hString const& server)
    : myProject(project), myServer(server), myActivation(0) {
  if (myServer.isBlank()) myServer = hDatabases::getDefaultDatabaseEntry().getName();
}

hQvdProject::~hQvdProject() = default;
