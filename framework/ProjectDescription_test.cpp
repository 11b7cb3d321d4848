// Project descriptions: the text grammar with and without a default
// project, the printed form, comparisons and the failures.
#include "framework/ProjectDescription.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "framework/ProjectFactory.h"
#include "framework/testing/ProjectTestStub.h"
#include "utility/hUtl.h"
#include "utility/testing/TestSupport.h"

namespace {

// This host's name, which setCapi writes into blank data hosts.
std::string self() { return testText(hUtl::gethostname()); }

// "Type|server|host|project" of a description.
std::string fields(ProjectDescription const& d) {
  return testText(ProjectType::getProjectTypeName(d.getProjectType())) + "|" + testText(d.getServerHost()) + "|" +
         testText(d.getDataHost()) + "|" + testText(d.getProjectName());
}

class ProjectDescriptionTest : public QuietTest {
 protected:
  // Clears the default project so one test's default cannot fill fields in another.
  void TearDown() override { ProjectFactory::clearDefaultProject(); }
};

TEST_F(ProjectDescriptionTest, ParsedTextsWithoutADefaultProject) {
  struct Case {
    char const* text;
    std::string expected;
  };
  Case const cases[] = {
      {"kelvo:srv1:host1:MyProj", "Kelvo|srv1|host1|myproj"},
      {"KELVO:srv1:host1:p:extra", "Kelvo|srv1|host1|p"},
      {"kelvo:::", "Kelvo||" + self() + "|"},
      {"host1:p", "NoType||host1|p"},
      {"p", "NoType||" + self() + "|p"},
      {"", "NoType||" + self() + "|"},
      {"flatfile:/Data/x.sgy:", "FlatFile|||/data"},
      {"FlatFile:/a/b.dat", "FlatFile|||/a"},
      {"flatfile", "FlatFile|||"},
      {"inmemory:anything", "InMemory||" + self() + "|"},
      {"unittest:S:H:Proj", "UnitTest|S|H|proj"},
      {"Tamsu::h:p", "Tamsu||h|p"},
      {":srv:host:p", "NoType|srv|host|p"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.text);
    ProjectDescription d{hString(c.text)};
    EXPECT_EQ(fields(d), c.expected);
    // Every parsed text has a type or a data host filled in, so none is empty.
    EXPECT_FALSE(d.isEmpty());
  }
  EXPECT_EQ(ProjectDescription(hString("flatfile:/a/b.dat")), ProjectDescription(hString("flatfile:/a/b.dat:")));
  // The file name keeps its case, unlike the project name.
  EXPECT_EQ(testText(ProjectDescription(hString("flatfile:/Data/x.sgy:")).getFlatFileName().getFilename()),
            "/Data/x.sgy");
}

TEST_F(ProjectDescriptionTest, DefaultProjectFillsBlankFields) {
  // As the results show, the stub's second argument becomes the data host and its third the server
  // host.
  ProjectFactory::setDefaultProject(hHandle<Project>(new ProjectTestStub(ProjectType::RULM, "dhost", "shost")));
  hHandle<Project> p = ProjectFactory::getDefaultProject();
  // open gives the default project the name "defproj", which fills blank names.
  p->open("defproj");
  // Without a type word the default's type Rulm is taken as well as its hosts; the name p is kept.
  EXPECT_EQ(fields(ProjectDescription(hString("p"))), "Rulm|shost|dhost|p");
  // The type word Kelvo stays, and the blank server, host and name are filled.
  EXPECT_EQ(fields(ProjectDescription(hString("kelvo:::"))), "Kelvo|shost|dhost|defproj");
  EXPECT_EQ(fields(ProjectDescription(hString(""))), "Rulm|shost|dhost|defproj");
  // No field is blank, so nothing is taken from the default.
  EXPECT_EQ(fields(ProjectDescription(hString("kelvo:s:h:n"))), "Kelvo|s|h|n");
}

TEST_F(ProjectDescriptionTest, Failures) {
  expectUtlExcept([] { ProjectDescription d{hString("memory:x")}; }, "Unknown project type 'memory'.",
                  "ProjectDescription(hString)");
  expectUtlExcept([] { ProjectDescription d{hString("m:x")}; }, "Unknown project type 'm'.",
                  "ProjectDescription(hString)");
  // A leading blank makes the word no type name: read as a full name whose
  // type field is refused.
  EXPECT_EQ(failure([] { ProjectDescription d{hString(" kelvo:s:h:p")}; }),
            "ProjectType::getProjectType: Unknown PROJECT_TYPE name  kelvo.");
  // setCapi refuses a flat-file type.
  expectUtlExcept([] { ProjectDescription d(ProjectType::FLAT_FILE, "", "", "p"); },
                  "ProjectType must be either HESK, KELVO or RULM", "ProjectCatalogDescription::setCapi()");
  // The constructor takes a server holding ':'; only building the FullProjectName raises.
  ProjectDescription colon(ProjectType::KELVO, "a:b", "h", "p");
  expectUtlExcept([&] { colon.getFullProjectName(); }, "Invalid serverName for Store Name",
                  "FullProjectName::FullProjectName()");
}

TEST_F(ProjectDescriptionTest, PrintedFormsReadBack) {
  ProjectDescription kelvo(ProjectType::KELVO, "srv1", "host1", "MyProj");
  EXPECT_EQ(testText(kelvo.toString()), "Kelvo:srv1:host1:myproj");
  ProjectDescription file{hFilename(hString("/data/x.sgy"))};
  EXPECT_EQ(testText(file.toString()), "FlatFile:/data/x.sgy:");
  EXPECT_EQ(testText(ProjectDescription(ProjectType::INMEMORY, "", "", "").toString()), "InMemory:");
  ProjectDescription empty;
  EXPECT_TRUE(empty.isEmpty());
  // The default constructor fills no host, so every field prints blank.
  EXPECT_EQ(testText(empty.toString()), "NoType:::");
  for (ProjectDescription const& d : {kelvo, file, ProjectDescription(ProjectType::RULM, "s", "h", "p"),
                                      ProjectDescription(ProjectType::TAM, "q", "h", "p")}) {
    SCOPED_TRACE(testText(d.toString()));
    // Each printed form parses back to an equal description; no default project is set, so nothing
    // is filled.
    EXPECT_EQ(ProjectDescription(d.toString()), d);
  }
  std::ostringstream out;
  out << kelvo;
  EXPECT_EQ(out.str(), "Kelvo:srv1:host1:myproj");

  FullProjectName full = kelvo.getFullProjectName();
  EXPECT_EQ(full.getProjectType(), ProjectType::KELVO);
  EXPECT_EQ(testText(full.getServerName()), "srv1");
  EXPECT_EQ(testText(full.getProject()), "myproj");
  EXPECT_EQ(fields(ProjectDescription(full)), "Kelvo|srv1|host1|myproj");
}

TEST_F(ProjectDescriptionTest, EqualityOrderAndSetters) {
  using D = ProjectDescription;
  // Kelvo equality ignores the server, and names compare lower-cased.
  EXPECT_EQ(D(ProjectType::KELVO, "a", "h", "p"), D(ProjectType::KELVO, "b", "h", "P"));
  EXPECT_NE(D(ProjectType::KELVO, "a", "h", "p"), D(ProjectType::KELVO, "a", "h", "q"));
  EXPECT_NE(D(ProjectType::TAM, "a", "h", "p"), D(ProjectType::TAM, "b", "h", "p"));
  EXPECT_TRUE(D(ProjectType::KELVO, "", "h", "a") < D(ProjectType::KELVO, "", "h", "b"));
  EXPECT_FALSE(D(ProjectType::KELVO, "", "h", "b") < D(ProjectType::KELVO, "", "h", "a"));
  // The data host decides before the name.
  EXPECT_TRUE(D(ProjectType::KELVO, "", "a", "z") < D(ProjectType::KELVO, "", "b", "a"));
  EXPECT_FALSE(D(ProjectType::KELVO, "", "b", "a") < D(ProjectType::KELVO, "", "a", "z"));

  D d(ProjectDescription(ProjectType::KELVO, "", "h", ""), "Named");
  EXPECT_EQ(testText(d.getProjectName()), "named");
  d.setCapi(ProjectType::RULM, "s", "h", "Other");
  EXPECT_EQ(fields(d), "Rulm|s|h|other");
  // The in-process maker type here is Tamsu, and the hosts and name are kept.
  d.setDefaultProjectType();
  EXPECT_EQ(fields(d), "Tamsu|s|h|other");
  // The flat file clears the server and data host, and the name becomes "/x/y".
  d.setFlatFile(hFilename(hString("/x/y/z.dat")));
  EXPECT_EQ(fields(d), "FlatFile|||/x/y");
  D copy(d);
  EXPECT_EQ(copy, d);
  copy = copy;
  EXPECT_EQ(fields(copy), "FlatFile|||/x/y");
}

}  // namespace
