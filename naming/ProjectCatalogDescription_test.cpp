// Catalog descriptions: setCapi's validation (default data host, Hesk
// servers, refused Rulm servers), flat files, text, equality and order.
#include "naming/ProjectCatalogDescription.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "framework/ProjectFactory.h"
#include "framework/testing/ProjectTestStub.h"
#include "naming/FullProjectName.h"
#include "naming/testing/NamingTables.h"
#include "utility/hUtl.h"
#include "utility/testing/TestSupport.h"

namespace {

using ProjectType::PROJECT_TYPE;

// The local host name as text: the data host that setCapi falls back to when no default project is
// set.
std::string self() { return testText(hUtl::gethostname()); }

class CatalogDescription : public QuietTest {
  // First made and last gone: the naming tables are fresh for the case.
  NamingTablesScope myNamingTables;

 protected:
  // A database table that names "proddb", plus a HESKSERVER setting, lets the Hesk check accept
  // "proddb" and turns a blank Hesk server into "proddb", as the Hesk case expects.
  void SetUp() override {
    useTestRelease(myDirectory, "DatabaseConfig.ini");
    myDirectory.write("DatabaseConfig.ini", "[Example.org]\nProductionDatabase=proddb\n");
    ::setenv("HESKSERVER", "proddb", 1);
  }
  // Clearing the default project keeps the "beta" project set in one case from filling data hosts
  // in later cases.
  void TearDown() override { ProjectFactory::clearDefaultProject(); }
  TestDirectory myDirectory;
};

TEST_F(CatalogDescription, DefaultIsEmptyAndSetCapiFillsTheDataHost) {
  ProjectCatalogDescription empty;
  EXPECT_TRUE(empty.isEmpty());
  // NoType is a catalog type, so both blank hosts are printed between the colons.
  EXPECT_EQ(testText(empty.toString()), "NoType:::");
  ProjectCatalogDescription noType(ProjectType::NOTYPE, "", "");
  // setCapi fills the data host with the local name, so this description is no longer empty.
  EXPECT_FALSE(noType.isEmpty());
  EXPECT_EQ(testText(noType.getDataHost()), self());

  // A data host of only whitespace counts as blank and falls back to the local name.
  ProjectCatalogDescription kelvo(ProjectType::KELVO, "", " \t");
  EXPECT_EQ(testText(kelvo.getServerHost()), "");
  EXPECT_EQ(testText(kelvo.getDataHost()), self());

  // With a default project its host fills a blank data host.
  ProjectFactory::setDefaultProject(hHandle<Project>(new ProjectTestStub(ProjectType::KELVO, "beta")));
  // With no data host given, the default project's host "beta" is used; a given host such as
  // "Alpha" is kept.
  EXPECT_EQ(testText(ProjectCatalogDescription(ProjectType::KELVO, "", "").getDataHost()), "beta");
  EXPECT_EQ(testText(ProjectCatalogDescription(ProjectType::KELVO, "", "Alpha").getDataHost()), "Alpha");

  // A blank Rulm server takes the data host, "gamma".
  ProjectCatalogDescription rulm(ProjectType::RULM, "", "gamma");
  EXPECT_EQ(testText(rulm.getServerHost()), "gamma");
  EXPECT_EQ(testText(rulm.getDataHost()), "gamma");
}

TEST_F(CatalogDescription, TypeCheck) {
  // The cast gives a value that setCapi's switch does not list, so it falls into the throwing
  // branch along with FLAT_FILE and MEMORY.
  for (PROJECT_TYPE type : {ProjectType::FLAT_FILE, ProjectType::MEMORY, static_cast<PROJECT_TYPE>(9)}) {
    ProjectCatalogDescription d(ProjectType::KELVO, "s", "h");
    expectUtlExcept([&] { d.setCapi(type, "", "x"); }, "ProjectType must be either HESK, KELVO or RULM",
                    "ProjectCatalogDescription::setCapi()");
    EXPECT_EQ(testText(d.toString()), "Kelvo:s:h:");  // unchanged
  }
  // These types pass setCapi's type check and keep the type they were given.
  for (PROJECT_TYPE type : {ProjectType::INMEMORY, ProjectType::UNITTEST, ProjectType::NOTYPE, ProjectType::TAM}) {
    ProjectCatalogDescription d(type, "s", "h");
    EXPECT_EQ(d.getProjectType(), type);
  }
}

TEST_F(CatalogDescription, HeskServersMustBeConfiguredDatabases) {
  ProjectCatalogDescription fine(ProjectType::HESK, "", "delta");
  // A blank Hesk server becomes the default server set up by the fixture.
  EXPECT_EQ(testText(fine.getServerHost()), "proddb");  // the default server
  EXPECT_EQ(testText(ProjectCatalogDescription(ProjectType::HESK, "proddb", "d").getServerHost()), "proddb");

  ProjectCatalogDescription d(ProjectType::KELVO, "s", "h");
  // "kelvo" is an exact type word, so the message suggests the colon that the caller may have left
  // out.
  expectUtlExcept([&] { d.setCapi(ProjectType::HESK, "kelvo", "delta"); },
                  "Invalid server 'kelvo', maybe you meant kelvo::delta:<project>:<store> (missing colon after kelvo)",
                  "ProjectCatalogDescription::setCapi()");
  // "Kelvo" is not an exact type word. Its message also comes from a method label without "()".
  expectUtlExcept([&] { d.setCapi(ProjectType::HESK, "Kelvo", "delta"); }, "Unrecognised server 'Kelvo'.",
                  "ProjectCatalogDescription::setCapi");
  // The blank data-host argument shows as nothing in the hint, giving "r:::".
  expectUtlExcept([&] { d.setCapi(ProjectType::HESK, "r", ""); },
                  "Invalid server 'r', maybe you meant r:::<project>:<store> (missing colon after r)",
                  "ProjectCatalogDescription::setCapi()");
  // None of the three failed calls changed d.
  EXPECT_EQ(testText(d.toString()), "Kelvo:s:h:");
}

TEST_F(CatalogDescription, RulmServersOnTheRefusedHostsAreRefused) {
  ProjectCatalogDescription d(ProjectType::KELVO, "s", "h");
  // Both an exact refused host and a longer name that contains one are refused.
  for (char const* server : {"rulmfs1", "xrulmfs2.example.org"}) {
    expectUtlExcept([&] { d.setCapi(ProjectType::RULM, server, "h"); },
                    "The RulmDataServer cannot be run on the 'rulmfs1' or 'rulmfs2' servers",
                    "ProjectCatalogDescription::setCapi");
  }
  // A blank server becomes the data host, and the data host is tested as that.
  EXPECT_TRUE(raisedBy([&] { d.setCapi(ProjectType::RULM, "", "rulmfs1"); }).raised);
  EXPECT_EQ(testText(d.toString()), "Kelvo:s:h:");
  // The refused-host match is case-sensitive, so upper-case text passes.
  EXPECT_FALSE(raisedBy([&] { d.setCapi(ProjectType::RULM, "RULMFS1", "h"); }).raised);  // case-sensitive
}

TEST_F(CatalogDescription, FlatFilesAndNames) {
  ProjectCatalogDescription file{hFilename(hString("far:/d/x.sgy"))};
  EXPECT_TRUE(file.isFlatFile());
  EXPECT_FALSE(file.isCapi());
  EXPECT_EQ(testText(file.getDataHost()), "far");
  EXPECT_EQ(testText(file.getServerHost()), "");
  EXPECT_EQ(testText(file.getPath().getFilename()), "far:/d/x.sgy");
  EXPECT_EQ(testText(file.toString()), "FlatFile:far:/d/x.sgy:");

  // The name's type, server and host are kept; the project part "p" does not appear in the text.
  ProjectCatalogDescription named{FullProjectName(hString("rulm:srv:host:p"))};
  EXPECT_EQ(testText(named.toString()), "Rulm:srv:host:");
  // setCapi empties the file.
  file.setCapi(ProjectType::KELVO, "", "h");
  EXPECT_EQ(testText(file.getFlatFileName().getFilename()), "");

  // In-memory text carries only the type name and the closing colon.
  EXPECT_EQ(testText(ProjectCatalogDescription(ProjectType::INMEMORY, "", "").toString()), "InMemory:");
  std::ostringstream out;
  out << ProjectCatalogDescription(ProjectType::KELVO, "", "alpha");
  EXPECT_EQ(out.str(), "Kelvo::alpha:");
}

TEST_F(CatalogDescription, EqualityAndOrder) {
  using D = ProjectCatalogDescription;
  // Kelvo compares data hosts only, so different servers are still equal.
  EXPECT_EQ(D(ProjectType::KELVO, "s1", "h"), D(ProjectType::KELVO, "s2", "h"));
  EXPECT_NE(D(ProjectType::KELVO, "s", "h1"), D(ProjectType::KELVO, "s", "h2"));
  // Hesk compares servers only, so different data hosts are still equal.
  EXPECT_EQ(D(ProjectType::HESK, "proddb", "h1"), D(ProjectType::HESK, "proddb", "h2"));
  EXPECT_EQ(D(ProjectType::TAM, "q", "h1"), D(ProjectType::TAM, "q", "h2"));
  EXPECT_NE(D(ProjectType::TAM, "q1", "h"), D(ProjectType::TAM, "q2", "h"));
  EXPECT_NE(D(ProjectType::KELVO, "", "h"), D(ProjectType::RULM, "h", "h"));
  // In-memory descriptions have no key, so any two are equal.
  EXPECT_EQ(D(ProjectType::INMEMORY, "", "a"), D(ProjectType::INMEMORY, "", "b"));
  EXPECT_EQ(D(hFilename(hString("/a/b"))), D(hFilename(hString("/a/b"))));
  EXPECT_NE(D(hFilename(hString("/a/b"))), D(hFilename(hString("/a/c"))));

  // By type name, not number: "Kelvo" < "Rulm" < "Tamsu" < "UnitTest".
  EXPECT_TRUE(D(ProjectType::TAM, "", "h") < D(ProjectType::UNITTEST, "", "h"));
  EXPECT_FALSE(D(ProjectType::UNITTEST, "", "h") < D(ProjectType::TAM, "", "h"));
  // The order goes by type name: "FlatFile" sorts before "Kelvo".
  EXPECT_TRUE(D(hFilename(hString("/z"))) < D(ProjectType::KELVO, "", "a"));  // "FlatFile" < "Kelvo"
  // Within Kelvo the data host decides: "a" < "b", whatever the servers.
  EXPECT_TRUE(D(ProjectType::KELVO, "z", "a") < D(ProjectType::KELVO, "a", "b"));
  // Within Tamsu the server decides: "a" < "b", whatever the data hosts.
  EXPECT_TRUE(D(ProjectType::TAM, "a", "z") < D(ProjectType::TAM, "b", "a"));
  // Equal in-memory keys mean neither description sorts before the other.
  EXPECT_FALSE(D(ProjectType::INMEMORY, "", "a") < D(ProjectType::INMEMORY, "", "b"));
}

}  // namespace
