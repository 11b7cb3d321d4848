/*
 * Catalog defaults: the destructor, and an empty server from getServer.
 */
#include "framework/ProjectCatalog.h"

ProjectCatalog::~ProjectCatalog() = default;

hString ProjectCatalog::getServer() const { return hString(); }
