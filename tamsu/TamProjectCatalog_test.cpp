/*
 * Tests TamProjectCatalog against the fake Qvd server of the TamsuTest fixture. Projects are added
 * through server, requests() gives the client's requests line by line, and env reads the variables
 * that activation leaves for the client. The tests cover the lower-case listing, restoring the
 * server's spelling, when the server is listed again, a blank server, a failed listing, displacing
 * the active project and the timer lines.
 */
#include "tamsu/TamProjectCatalog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "naming/ProjectList.h"
#include "qvd/Qvd.h"
#include "qvd/testing/QvdTestHooks.h"
#include "tamsu/CapiTam.h"
#include "tamsu/hQvdActivate.h"
#include "tamsu/hQvdProject.h"
#include "tamsu/testing/TamsuTest.h"
#include "utility/testing/TestDirectory.h"

namespace {

using TamProjectCatalogTest = TamsuTest;

// Turns a project list into plain strings, in list order, for whole-vector comparison.
std::vector<std::string> names(hHandle<ProjectList> const& list) {
  std::vector<std::string> out;
  for (ProjectListEntry const& e : *list) out.push_back(e.getName().c_str());
  return out;
}

// Counts the exact occurrences of a request line, such as "sites *" for each listing.
long count(std::vector<std::string> const& lines, std::string const& line) {
  return std::count(lines.begin(), lines.end(), line);
}

TEST_F(TamProjectCatalogTest, ListsTheServersProjectsInLowerCase) {
  // "Line12" lives on the single site "oslo" and lists as "line12"; "Shared" lives on "oslo" and
  // "rome" and lists as "shared@oslo" and "shared@rome".
  server.addProject("MyProj").addProject("Line12", "oslo").addProject("Shared", "oslo").addProject("Shared", "rome");
  TamProjectCatalog catalog("host1", "main");
  EXPECT_EQ(std::string(catalog.getHost().c_str()), "host1");
  EXPECT_EQ(std::string(catalog.getServer().c_str()), "main");
  EXPECT_EQ(catalog.getProjectType(), ProjectType::TAM);
  // A project on two neighbouring sites stays whole; one on a single site is cut to its name.
  EXPECT_EQ(names(catalog.getProjectList()),
            (std::vector<std::string>{"myproj", "line12", "shared@oslo", "shared@rome"}));
  // The listing leaves the catalog's own project active.
  EXPECT_EQ(env("QVDPROJ"), "dummy");
}

TEST_F(TamProjectCatalogTest, FindTrueNameRestoresTheServersSpelling) {
  server.addProject("MyProj").addProject("Other");
  TamProjectCatalog catalog("host1", "main");
  hString name("myproj");
  EXPECT_TRUE(catalog.findTrueName(name));
  // The lower-case "myproj" is replaced by the server's "MyProj".
  EXPECT_EQ(std::string(name.c_str()), "MyProj");
  hString unknown("nothere");
  // No match leaves the name untouched.
  EXPECT_FALSE(catalog.findTrueName(unknown));
  EXPECT_EQ(std::string(unknown.c_str()), "nothere");
  // The names of the first listing are used again.
  EXPECT_EQ(count(requests(), "sites *"), 1);
}

TEST_F(TamProjectCatalogTest, AServerWithoutProjects) {
  TamProjectCatalog catalog("host1", "main");
  EXPECT_EQ(catalog.getProjectList()->size(), 0u);
  hString name("any");
  EXPECT_FALSE(catalog.findTrueName(name));
  // Nothing known: every look-up lists the server again.
  EXPECT_FALSE(catalog.findTrueName(name));
  // Three listings: getProjectList once, then each findTrueName again, because the list stays
  // empty.
  EXPECT_EQ(count(requests(), "sites *"), 3);
}

TEST_F(TamProjectCatalogTest, EveryListingAsksTheServer) {
  server.addProject("alpha");
  TamProjectCatalog catalog("host1", "main");
  catalog.getProjectList();
  server.addProject("beta");
  // "beta", added between the two calls, appears in the second listing.
  EXPECT_EQ(names(catalog.getProjectList()), (std::vector<std::string>{"alpha", "beta"}));
  EXPECT_EQ(count(requests(), "sites *"), 2);
}

TEST_F(TamProjectCatalogTest, ABlankServerListsTheDefaultEntrysServer) {
  server.addProject("alpha");
  TamProjectCatalog catalog("host1", "");
  EXPECT_EQ(std::string(catalog.getServer().c_str()), "");
  EXPECT_EQ(names(catalog.getProjectList()), std::vector<std::string>{"alpha"});
  // With a blank server, the client root comes from capiTam() followed by the default entry's
  // server "main".
  EXPECT_EQ(env("QVDROOT"), capiTam() + "main");
}

TEST_F(TamProjectCatalogTest, AFailedListingKeepsTheOldNames) {
  server.addProject("Alpha");
  TamProjectCatalog catalog("host1", "main");
  catalog.getProjectList();
  {
    QvdFaults faults;
    // Makes the client fail when it receives the "sites" reply.
    faults.fail(QvdFaultPoint::receive, "sites");
    UtlExcept e = catchUtlExcept([&] { catalog.getProjectList(); });
    EXPECT_EQ(std::string(e.getMethod().c_str()), "TamProjectCatalog::getProjectList");
    // The fatal surfaces as a UtlExcept whose reason starts with error 4.
    EXPECT_EQ(std::string(e.getReason().c_str()).rfind("Unable to get list of projects: error=4 msg='", 0), 0u)
        << e.getReason().c_str();
  }
  hString name("alpha");
  // The names from the first listing survive, so the lower-case look-up still finds "Alpha"
  // without a new listing.
  EXPECT_TRUE(catalog.findTrueName(name));
  EXPECT_EQ(std::string(name.c_str()), "Alpha");
}

// The catalog makes its own project active; the project displaced starts
// the client again when it is activated next.
TEST_F(TamProjectCatalogTest, ListingDisplacesTheActiveProject) {
  server.addProject("alpha");
  hQvdProject a("alpha", "main");
  hQvdActivate::project(a);
  TamProjectCatalog catalog("host1", "main");
  catalog.getProjectList();
  // After the listing "dummy" is active; activating a again brings back "alpha".
  EXPECT_EQ(env("QVDPROJ"), "dummy");
  hQvdActivate::project(a);
  EXPECT_EQ(env("QVDPROJ"), "alpha");
}

TEST_F(TamProjectCatalogTest, TimingLinesWhenTheSwitchIsOn) {
  server.addProject("alpha");
  TamProjectCatalog catalog("host1", "main");
  CapiTam::enableTimers(true);
  testing::internal::CaptureStdout();
  catalog.getProjectList();
  std::string const out = testing::internal::GetCapturedStdout();
  // Each timer line has the origin, the step number, and a date and time such as two digits, a
  // month abbreviation and hh:mm:ss.
  EXPECT_THAT(out, testing::MatchesRegex(
      "TamProjectCatalog::getProjectList 1: [0-9]{2}-[A-Z][a-z]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\n"
      "TamProjectCatalog::getProjectList 2: [0-9]{2}-[A-Z][a-z]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\n"))
      << out;
  // With the switch off, the same listing prints nothing.
  CapiTam::enableTimers(false);
  testing::internal::CaptureStdout();
  catalog.getProjectList();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
