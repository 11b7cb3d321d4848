// The process switches and the user's project choices: the data-server
// switch read once, the horizon time attribute, the Tamsu forwards, the
// default-project files and the recent-project lists in a temporary HOME.
#include "client/Capi.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <list>
#include <sstream>
#include <string>
#include <vector>

#include "tamsu/TamBuildAttribute.h"
#include "tamsu/TamStore.h"
#include "tamsu/TamStoreQVD.h"
#include "utility/MessageHandling.h"
#include "utility/testing/TestDirectory.h"
#include "utility/testing/TestSupport.h"
#include "utility/testing/UtilityTables.h"

namespace {

// Gives the fatal that f raises as method and reason joined by ":", as at 534.
std::string fatalOf(std::function<void()> const& f) {
  // In force only for this call, so the fatal is raised and caught rather than reported.
  MessageHandling quiet(MessageHandling::optionException, nullptr);
  return failure(f, ":");
}

// One description in the streamed form that a recent-project file holds per line.
std::string textOf(ProjectDescription const& d) {
  std::ostringstream out;
  out << d;
  return out.str();
}

// The switch is read once per process: each case runs in a process of its
// own (client/CMakeLists.txt), so the first read is the test's own.
struct SwitchCase {
  char const* name;
  char const* value;  // nullptr: unset
  bool on;
};

class DisableSwitchTest : public ::testing::TestWithParam<SwitchCase> {};

// "1" and "7abc" switch it on, the leading digits counting; "0", "", "abc" and unset leave it off.
TEST_P(DisableSwitchTest, ReadOnceAsANonZeroDecimalNumber) {
  if (GetParam().value == nullptr)
    ::unsetenv("CAPI_DISABLEKELVODATASERVER");
  else
    ::setenv("CAPI_DISABLEKELVODATASERVER", GetParam().value, 1);
  EXPECT_EQ(Capi::disableKelvoDataServer(), GetParam().on);
  // A later change of the environment is not seen.
  ::setenv("CAPI_DISABLEKELVODATASERVER", GetParam().on ? "0" : "1", 1);
  EXPECT_EQ(Capi::disableKelvoDataServer(), GetParam().on);
}

INSTANTIATE_TEST_SUITE_P(Values, DisableSwitchTest,
                         ::testing::Values(SwitchCase{"One", "1", true}, SwitchCase{"LeadingDigits", "7abc", true},
                                           SwitchCase{"Zero", "0", false}, SwitchCase{"Empty", "", false},
                                           SwitchCase{"Letters", "abc", false}, SwitchCase{"Unset", nullptr, false}),
                         [](::testing::TestParamInfo<SwitchCase> const& info) { return std::string(info.param.name); });

// The process switches that the cases set are put back at the end, with the
// environment, the current directory and the utility tables.
class CapiTest : public ::testing::Test {
 protected:
  // The saved values were read when the fixture was built, before the case changed them.
  void TearDown() override {
    Capi::setDataBrowserActive(myBrowserActive);
    Capi::hideCapiTam9999(myTam9999Hidden);
    Capi::setHorizonTimesType(myHorizonTimesType);
    Capi::setAttributeConversion(myAttributeConversion);
    Capi::setDataConversion(myDataConversion);
  }

 private:
  UtilityTablesScope myTables;
  bool const myBrowserActive = Capi::isDataBrowserActive();
  bool const myTam9999Hidden = Capi::isCapiTam9999Hidden();
  DataType const myHorizonTimesType = Capi::getHorizonTimesType();
  Capi::eAttributeConversion const myAttributeConversion = Capi::getAttributeConversion();
  Capi::eDataConversion const myDataConversion = Capi::getDataConversion();
};

TEST_F(CapiTest, FlagsAndHorizonTimeAttribute) {
  EXPECT_TRUE(Capi::haveCapiTam());
  EXPECT_TRUE(Capi::haveAnyCapiKelvo());
  EXPECT_FALSE(Capi::haveCapiHesk());
  Capi::setDataBrowserActive(true);
  EXPECT_TRUE(Capi::isDataBrowserActive());
  // Returns the previous setting: false here, then true from the call after.
  EXPECT_FALSE(Capi::hideCapiTam9999(true));
  EXPECT_TRUE(Capi::hideCapiTam9999(false));
  EXPECT_FALSE(Capi::isCapiTam9999Hidden());

  // Int32 horizon times are named HTIME and float32 ones HORIZONFLOATVALUES.
  EXPECT_EQ(std::string(Capi::getHorizonTimeName().c_str()), "HTIME");
  Capi::setHorizonTimesType(hFLOAT32);
  EXPECT_EQ(Capi::getHorizonTimesType(), hFLOAT32);
  EXPECT_EQ(std::string(Capi::getHorizonTimeName().c_str()), "HORIZONFLOATVALUES");
  EXPECT_EQ(fatalOf([] { Capi::setHorizonTimesType(hINT16); }),
            "Capi:setHorizonTimesType:Illegal type hINT16, must be hINT32 or hFLAOT32.");
  // The refused type leaves the earlier float32 setting in place.
  EXPECT_EQ(Capi::getHorizonTimesType(), hFLOAT32);
  Capi::setHorizonTimesType(hINT32);
  EXPECT_EQ(std::string(Capi::getHorizonTimeName().c_str()), "HTIME");

  long long job = 5;
  int step = 6;
  Capi::setJobStageHook();
  // Without a job stage here, job and step are left as they were.
  Capi::getJobKeys(job, step);
  EXPECT_EQ(job, 5);
  EXPECT_EQ(step, 6);
}

TEST_F(CapiTest, KelvoAccessFollowsTheRelease) {
  TestDirectory dir;
  ::unsetenv("RELEASE");
  // Unset, or set to a path that does not exist, gives no access; an existing directory gives it.
  EXPECT_FALSE(Capi::haveCapiKelvo());
  ::setenv("RELEASE", dir.file("missing").c_str(), 1);
  EXPECT_FALSE(Capi::haveCapiKelvo());
  ::setenv("RELEASE", dir.path().c_str(), 1);
  EXPECT_TRUE(Capi::haveCapiKelvo());
}

TEST_F(CapiTest, TamsuServersComeFromTheReleasesTamsuFolder) {
  TestDirectory dir;
  ::setenv("RELEASE", dir.path().c_str(), 1);
  ::setenv("HREL", dir.path().c_str(), 1);
  ASSERT_EQ(::mkdir((dir.path() + "/SupportFiles").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((dir.path() + "/SupportFiles/CapiTam").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((dir.path() + "/SupportFiles/CapiTam/main").c_str(), 0755), 0);
  std::ofstream(dir.path() + "/SupportFiles/CapiTam/QvdDict.bin") << "dictionary";
  // The stale entry must be gone, and QvdDict.bin is not listed, while the main directory is.
  std::list<hString> servers{hString("stale")};
  Capi::getCapiTamAvailableServers(servers);
  ASSERT_EQ(servers.size(), 1u);
  EXPECT_EQ(std::string(servers.front().c_str()), "main");
}

TEST_F(CapiTest, TheAttributeConversionSwitchIsTheTamsuBuildersMode) {
  EXPECT_EQ(Capi::getAttributeConversion(), Capi::DottedName);
  // Each set returns the previous mode, and the Tamsu builder sees the new one at once.
  EXPECT_EQ(Capi::setAttributeConversion(Capi::CodedName), Capi::DottedName);
  EXPECT_EQ(TamBuildAttribute::getAttributeConversion(), Capi::CodedName);
  EXPECT_EQ(Capi::setAttributeConversion(Capi::RawName), Capi::CodedName);
  EXPECT_EQ(Capi::getAttributeConversion(), Capi::RawName);
}

TEST_F(CapiTest, TheDataConversionSwitchIsTheTamsuStoresValue) {
  EXPECT_EQ(Capi::getDataConversion(), 1);
  EXPECT_EQ(Capi::setDataConversion(Capi::eDataConversion(2)), 1);
  EXPECT_EQ(TamStore::getDataConversion(), 2);
  EXPECT_EQ(Capi::setDataConversion(Capi::eDataConversion(3)), 2);
  EXPECT_EQ(Capi::getDataConversion(), 3);
  // The dataset store keeps a value of its own.
  EXPECT_EQ(TamStoreQVD::getDataConversion(), 1);
}

// A temporary HOME.
class HomeTest : public ::testing::Test {
  UtilityTablesScope myTables;

 protected:
  // Runs after home is built, so its path is valid here.
  HomeTest() { ::setenv("HOME", home.path().c_str(), 1); }
  TestDirectory home;
};

TEST_F(HomeTest, DefaultProjectFromHprojectThenProject) {
  EXPECT_EQ(std::string(Capi::getDefaultProjectString().c_str()), "");
  EXPECT_EQ(Capi::getDefaultProjectName().getProjectType(), ProjectType::NOTYPE);

  struct Case {
    char const* project;
    std::string expected;
  } const cases[] = {{"survey1\nmore\n", "k:::survey1"}, {"alpha:survey1 x", "k::alpha:survey1"}, {"", "k:::"}};
  for (Case const& c : cases) {
    home.write(".project", c.project);
    EXPECT_EQ(std::string(Capi::getDefaultProjectString().c_str()), c.expected);
  }
  home.write(".project", "survey1\n");
  ProjectDescription fromProject = Capi::getDefaultProjectName();
  EXPECT_EQ(fromProject.getProjectType(), ProjectType::KELVO);
  EXPECT_EQ(std::string(fromProject.getProjectName().c_str()), "survey1");

  // .hproject is read before .project, and only its first line counts.
  home.write(".hproject", "k::alpha:survey2\nk::beta:other\n");
  EXPECT_EQ(std::string(Capi::getDefaultProjectString().c_str()), "k::alpha:survey2");
  EXPECT_EQ(std::string(Capi::getDefaultProjectName().getProjectName().c_str()), "survey2");
  // .project still names survey1, yet a blank .hproject gives no project: there is no fallback.
  home.write(".hproject", "  \t\n");
  EXPECT_EQ(Capi::getDefaultProjectName().getProjectType(), ProjectType::NOTYPE);
}

TEST_F(HomeTest, RecentProjectListsWriteAndReadBack) {
  ProjectDescription const a(ProjectType::KELVO, hString(), hString("alpha"), hString("one"));
  ProjectDescription const b(ProjectType::KELVO, hString(), hString("alpha"), hString("two"));
  ProjectDescription const c(ProjectType::RULM, hString("srv"), hString("beta"), hString("three"));
  // Only the first two entries are written; a count of 5 on reading still gives two.
  EXPECT_TRUE(Capi::setHProjectList({a, b, c}, 2, hString("recent")));
  std::vector<ProjectDescription> back = Capi::getHProjectList(5, hString("recent"));
  ASSERT_EQ(back.size(), 2u);
  EXPECT_TRUE(back[0] == a);
  EXPECT_TRUE(back[1] == b);

  // The empty description is skipped but still uses one of the two places, so only b is written.
  EXPECT_TRUE(Capi::setHProjectList({ProjectDescription(), b, c}, 2, hString("recent")));
  back = Capi::getHProjectList(5, hString("recent"));
  ASSERT_EQ(back.size(), 1u);
  EXPECT_TRUE(back[0] == b);

  // Blank lines, duplicates and the count.
  std::string const la = textOf(a), lb = textOf(b), lc = textOf(c);
  home.write(".mixed", la + "\n\n" + la + "\n" + lb + "\n" + lc + "\n" + textOf(ProjectDescription(ProjectType::KELVO, hString(), hString("alpha"), hString("four"))) + "\n");
  // From a, blank, a, b, c and four, with the blank and the duplicate skipped, the count of 3
  // gives a, b and c.
  back = Capi::getHProjectList(3, hString("mixed"));
  ASSERT_EQ(back.size(), 3u);
  EXPECT_TRUE(back[2] == c);
  // A line longer than the limit still ends at the end of the file.
  home.write(".long", std::string(3000, 'x') + "\n");
  EXPECT_NO_THROW(fatalOf([] { Capi::getHProjectList(3, hString("long")); }));

  // A blank name writes nothing; an empty name or a missing file reads as an empty list.
  EXPECT_FALSE(Capi::setHProjectList({a}, 2, hString("  ")));
  EXPECT_TRUE(Capi::getHProjectList(2, hString("")).empty());
  EXPECT_TRUE(Capi::getHProjectList(2, hString("missing")).empty());
}

TEST_F(HomeTest, ListNamesStayInsideHome) {
  ProjectDescription const a(ProjectType::KELVO, hString(), hString("alpha"), hString("one"));
  // A name with a directory part keeps giving a file under HOME.
  ::mkdir(home.file(".kelvo").c_str(), 0700);
  // The file is created as ".kelvo/recent" under HOME, so the directory must exist first.
  EXPECT_TRUE(Capi::setHProjectList({a}, 2, hString("kelvo/recent")));
  EXPECT_TRUE(std::ifstream(home.file(".kelvo/recent")).good());
  EXPECT_EQ(Capi::getHProjectList(2, hString("kelvo/recent")).size(), 1u);
  // Names that would leave it are treated as blank.
  for (char const* name : {"../escape", "kelvo/../../escape", "/tmp/escape"}) {
    EXPECT_FALSE(Capi::setHProjectList({a}, 2, hString(name))) << name;
    EXPECT_TRUE(Capi::getHProjectList(2, hString(name)).empty()) << name;
  }
  EXPECT_FALSE(std::ifstream(home.file("escape")).good());
  ::unsetenv("HOME");
  MessageHandling quiet(MessageHandling::optionException, nullptr);
  EXPECT_FALSE(Capi::setHProjectList({a}, 2, hString("recent")));
}

}  // namespace
