/*
 * Tests CapiTamFactory and CapiMaker on the TamsuTest fixture. The fixture's tree resolves the
 * default database entry to main and holds a main server folder under CapiTam. Its env helper
 * reports an unset variable as "(unset)".
 */
#include "tamsu/CapiTamFactory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <list>
#include <set>
#include <string>

#include "naming/ProjectList.h"
#include "tamsu/CapiMaker.h"
#include "tamsu/TamProjectCatalog.h"
#include "tamsu/testing/TamsuTest.h"
#include "utility/testing/TestDirectory.h"

namespace {

using CapiTamFactoryTest = TamsuTest;

// Converting to std::string makes EXPECT_EQ compare text rather than pointers.
std::string str(hString const& s) { return s.c_str(); }

TEST_F(CapiTamFactoryTest, TheMakerServesTamsu) {
  EXPECT_EQ(CapiMaker::getProjectType(), 8);
  EXPECT_EQ(str(CapiMaker::getDataBaseName()), "Tamsu");
}

// Only folders are servers: the dictionary beside them is none.
TEST_F(CapiTamFactoryTest, AvailableServersAreTheFoldersUnderCapiTam) {
  // Adds a second server folder beside main, plus a plain file that must not be listed.
  tree.server("other");
  std::ofstream(tree.capiTam() + "notes.txt") << "not a server\n";
  // The preloaded entries check that getAvailableServers empties the list before appending.
  std::list<hString> servers{"stale", "main"};
  CapiTamFactory::getAvailableServers(servers);
  std::set<std::string> found;
  for (hString const& s : servers) found.insert(str(s));
  EXPECT_EQ(servers.size(), 2u);
  EXPECT_EQ(found, (std::set<std::string>{"main", "other"}));
}

TEST_F(CapiTamFactoryTest, NoCapiTamFolderMeansNoServers) {
  // With HREL moved, the CapiTam directory is not found, while the database configuration stays
  // pinned to the tree's file.
  setenv("HDATABASES_DATABASECONFIG", (tree.release() + "SystemFiles/DatabaseConfig.ini").c_str(), 1);
  setenv("HREL", (tree.release() + "elsewhere").c_str(), 1);
  std::list<hString> servers{"stale"};
  CapiTamFactory::getAvailableServers(servers);
  EXPECT_TRUE(servers.empty());
  EXPECT_EQ(str(CapiTamFactory::getDefaultServer()), "");
}

TEST_F(CapiTamFactoryTest, TheDefaultServerAnswersOnlyWhenItsFolderExists) {
  EXPECT_EQ(str(CapiTamFactory::getDefaultServer()), "main");
  // The alias turns the default entry into absent, which has no folder; hDatabases::clear drops
  // the cached entries so the rewritten file is read.
  std::ofstream(tree.release() + "SystemFiles/DatabaseConfig.ini") << "[main]\n[absent]\n[aliases]\nmain=absent\n";
  hDatabases::clear();
  EXPECT_EQ(str(CapiTamFactory::getDefaultServer()), "");
}

TEST_F(CapiTamFactoryTest, TheEnvironmentIsDefaultedOnce) {
  hHandle<ProjectCatalog> catalog = CapiTamFactory::createProjectCatalog("host1", "main");
  ASSERT_NE(dynamic_cast<TamProjectCatalog*>(catalog.get()), nullptr);
  EXPECT_EQ(str(catalog->getHost()), "host1");
  EXPECT_EQ(str(catalog->getServer()), "main");
  EXPECT_EQ(env("QVDROOT"), capiTam() + "main");
  EXPECT_EQ(env("QVDPROJ"), "1006400");
  // Both variables are removed after the one-time defaulting, so the next catalog must leave them
  // unset.
  unsetenv("QVDROOT");
  unsetenv("QVDPROJ");
  CapiTamFactory::createProjectCatalog("host1", "main");
  // QVDROOTexists is false because QVDROOT stays unset, not because its folder is missing.
  EXPECT_FALSE(CapiTamFactory::QVDROOTexists());
  EXPECT_EQ(env("QVDROOT"), "(unset)");
  EXPECT_EQ(env("QVDPROJ"), "(unset)");
}

TEST_F(CapiTamFactoryTest, AUsersValuesAreKept) {
  // Only QVDROOT is preset; QVDPROJ is still defaulted because each variable is checked on its
  // own.
  setenv("QVDROOT", server.root().c_str(), 1);
  CapiTamFactory::createProjectCatalog("host1", "main");
  EXPECT_EQ(env("QVDROOT"), server.root());
  EXPECT_EQ(env("QVDPROJ"), "1006400");
}

TEST_F(CapiTamFactoryTest, QVDROOTexistsDefaultsTheEnvironment) {
  EXPECT_TRUE(CapiTamFactory::QVDROOTexists());
  EXPECT_EQ(env("QVDROOT"), capiTam() + "main");
  // A QVDROOT that names a missing folder makes QVDROOTexists false.
  setenv("QVDROOT", (tree.capiTam() + "gone").c_str(), 1);
  EXPECT_FALSE(CapiTamFactory::QVDROOTexists());
}

TEST_F(CapiTamFactoryTest, TheMakersCatalogLeavesTheEnvironmentAlone) {
  server.addProject("alpha");
  hHandle<ProjectCatalog> catalog = CapiMaker::projectCatalog("host1");
  EXPECT_EQ(str(catalog->getServer()), "main");
  EXPECT_EQ(catalog->getProjectType(), ProjectType::TAM);
  // CapiMaker::projectCatalog never calls local_setQVDROOT, so both variables stay unset.
  EXPECT_EQ(env("QVDROOT"), "(unset)");
  EXPECT_EQ(env("QVDPROJ"), "(unset)");
}

// Without its folder the default server is blank; listings still run on
// the default entry's server.
TEST_F(CapiTamFactoryTest, TheMakersCatalogWithoutTheDefaultFolder) {
  std::ofstream(tree.release() + "SystemFiles/DatabaseConfig.ini") << "[absent]\n[aliases]\nmain=absent\n";
  hDatabases::clear();
  hHandle<ProjectCatalog> catalog = CapiMaker::projectCatalog("host1");
  EXPECT_EQ(str(catalog->getServer()), "");
  // The catalog's server is blank, yet listing reaches QvdActivate::project with the default
  // entry's server named absent.
  UtlExcept e = catchUtlExcept([&] { catalog->getProjectList(); });
  EXPECT_EQ(str(e.getMethod()), "QvdActivate::project");
  EXPECT_NE(str(e.getReason()).find("Server='absent'"), std::string::npos) << e.getReason().c_str();
}

}  // namespace
