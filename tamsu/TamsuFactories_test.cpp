// The framework's factories reach the Tamsu catalog side.
#include <gtest/gtest.h>

#include <list>
#include <sstream>
#include <string>

#include "framework/ProjectCatalogFactory.h"
#include "naming/FactorySeams.h"
#include "naming/ProjectList.h"
#include "tamsu/TamProjectCatalog.h"
#include "tamsu/testing/TamsuTest.h"

namespace {

using TamsuFactories = TamsuTest;

TEST_F(TamsuFactories, TheCatalogFactoryMakesTamsuCatalogs) {
  server.addProject("Alpha");
  // An empty host with the TAM type; the server "main" reaches the catalog unchanged.
  hHandle<ProjectCatalog> catalog = ProjectCatalogFactory::create("", ProjectType::TAM, "main");
  ASSERT_NE(dynamic_cast<TamProjectCatalog*>(catalog.get()), nullptr);
  EXPECT_EQ(std::string(catalog->getServer().c_str()), "main");
  EXPECT_EQ(catalog->getProjectList()->size(), 1u);
  EXPECT_EQ(env("QVDPROJ"), "dummy");
}

TEST_F(TamsuFactories, TheMakerSideAnswersThroughTheSeams) {
  FactorySeams const& seams = FactorySeams::current();
  // Adds a second server folder, so two servers are available below.
  tree.server("other");
  EXPECT_EQ(seams.getCapiMakerProjectType(), ProjectType::TAM);
  EXPECT_EQ(std::string(seams.getDefaultTamServer().c_str()), "main");
  std::list<hString> servers{"stale"};
  // The stale entry is not kept: afterwards the list holds exactly the two server folders.
  seams.getCapiTamAvailableServers(servers);
  EXPECT_EQ(servers.size(), 2u);
  hHandle<ProjectCatalog> catalog = seams.newCapiMakerProjectCatalog("host1");
  ASSERT_NE(dynamic_cast<TamProjectCatalog*>(catalog.get()), nullptr);
  EXPECT_EQ(std::string(catalog->getServer().c_str()), "main");
  // Making the maker's catalog leaves QVDPROJ unset, while the catalog for "other" below sets it.
  EXPECT_EQ(env("QVDPROJ"), "(unset)");
  catalog = seams.newTamProjectCatalog("host1", "other");
  EXPECT_EQ(std::string(catalog->getServer().c_str()), "other");
  EXPECT_EQ(env("QVDPROJ"), "1006400");
}

}  // namespace
