// Site parameters: the ".sg" grammar, environment overrides and the site file.
#include "baselib/fs/SiteParameters.h"

#include <gtest/gtest.h>

#include "baselib/base/UtEnvironment.h"
#include "baselib/fs/testing/FsTestSupport.h"

using namespace FsTest;

namespace {

// The texts of a 32-bit answer (which is removed); "<none>" for no answer.
std::vector<std::string> answer(std::string const& name) {
  int32_t list = sg_getinfo_(name.data(), static_cast<int32_t>(name.size()));
  if (list == 0) return {"<none>"};
  std::vector<std::string> values = Fs::listTexts(list);
  ss_remove_(&list);
  return values;
}

// The format code of the 64-bit answer, as the cases below expect it: INT gives 1, FLT 2, INTA 9,
// and TXTA or any environment override 12. 0 stands for no answer.
int32_t formatOf(std::string const& name) {
  int64_t list = sg_getinfo8_(name.data(), static_cast<int32_t>(name.size()));
  if (list == 0) return 0;
  int32_t format = i8_format_(&list);
  s8_remove_(&list);
  return format;
}

// The file holds a name in lower case, a blank line between ENTRY and its name, a two-line
// description, quoted texts, a tab before a DATA line, repeated defaults, an upper line among
// defaults and an entry without FORMAT. The ">>" line stops the reading, so NEVER is not loaded.
std::vector<std::string> const theFile = {
    "# a site file",
    "ENTRY",
    " fs_maxopen",
    "FORMAT",
    " INT",
    "DATA",
    " access = sys",
    " default = 300",
    "",
    "ENTRY",
    "",
    " MP_FACTOR",
    "DESCRIPTION",
    " The factor of the memory pool,",
    "    two lines.",
    "FORMAT",
    " FLT",
    "DATA",
    " default = 1.5",
    "ENTRY",
    " SCRATCH_NAME",
    "FORMAT",
    " TXT",
    "DATA",
    " default = \"abc\"",
    "ENTRY",
    " OTHER_NAME",
    "FORMAT",
    " TXT",
    "DATA",
    "\tcurrent = 'x y'",
    "ENTRY",
    " BLANK_NAME",
    "FORMAT",
    " TXT",
    "DATA",
    " default =",
    "ENTRY",
    " DRIVES",
    "FORMAT",
    " INTA",
    "DATA",
    " default = 1",
    " default = 2",
    " upper = 9",
    "ENTRY",
    " CURRENT_FIRST",
    "FORMAT",
    " INTA",
    "DATA",
    " current = 7",
    " default = 1",
    " default = 2",
    "ENTRY",
    " HOSTS",
    "FORMAT",
    " TXTA",
    "DATA",
    " default = a",
    " default = b",
    " upper = z",
    " default = c",
    "ENTRY",
    " TYPELESS",
    "DATA",
    " default = 4",
    "ENTRY",
    " LAST_ONE",
    "FORMAT",
    " INT",
    "DATA",
    " default = 5",
    " >> here the file ends",
    "ENTRY",
    " NEVER",
    "FORMAT",
    " INT",
    "DATA",
    " default = 6",
};

// The lines on standard output and the failure of a load.
std::string failedLoad(std::vector<std::string> const& lines) {
  // Standard output is captured around the load, since a failing load prints its details there
  // before the call fails. The result is the failure, then those lines.
  testing::internal::CaptureStdout();
  Raised r = quietlyRaisedBy([&] { SiteParameters::load(lines); });
  std::string out = testing::internal::GetCapturedStdout();
  return (r.raised ? r.method + ": " + r.reason : "<nothing raised>") + "\n" + out;
}

}  // namespace

TEST(SiteParameters, GrammarOfSiteFiles) {
  SiteParameters::load(theFile);
  EXPECT_EQ(answer("FS_MAXOPEN"), std::vector<std::string>{"300"});
  EXPECT_EQ(formatOf("FS_MAXOPEN"), 1);
  EXPECT_EQ(answer("fs_maxopen"), std::vector<std::string>{"300"});  // asked in lower case
  EXPECT_EQ(formatOf("MP_FACTOR"), 2);
  int64_t real = SG_getinfo8("MP_FACTOR");
  EXPECT_DOUBLE_EQ(i8_getd_(&real), 1.5);
  s8_remove_(&real);
  EXPECT_EQ(answer("SCRATCH_NAME"), std::vector<std::string>{"abc"});  // the quotes go
  EXPECT_EQ(answer("OTHER_NAME"), std::vector<std::string>{"x y"});
  EXPECT_EQ(answer("BLANK_NAME"), std::vector<std::string>{""});  // stored as one blank
  EXPECT_EQ(answer("DRIVES"), (std::vector<std::string>{"1", "2"}));  // defaults are current too
  EXPECT_EQ(formatOf("DRIVES"), 9);
  // When current comes before the defaults, only it is answered: 7, not 7, 1, 2.
  EXPECT_EQ(answer("CURRENT_FIRST"), std::vector<std::string>{"7"});
  // The upper line among the defaults adds no value, so HOSTS answers a, b, c.
  EXPECT_EQ(answer("HOSTS"), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(formatOf("HOSTS"), 12);
  // TYPELESS has no FORMAT line of its own and answers nothing.
  EXPECT_EQ(answer("TYPELESS"), std::vector<std::string>{"<none>"});
  EXPECT_EQ(answer("LAST_ONE"), std::vector<std::string>{"5"});
  EXPECT_EQ(answer("NEVER"), std::vector<std::string>{"<none>"});  // after ">>"
  EXPECT_EQ(answer("UNKNOWN"), std::vector<std::string>{"<none>"});
  // sg_find_ numbers entries from 1 in the order they are read, so DRIVES, the sixth, is 6.
  EXPECT_EQ(sg_find_("DRIVES", 6), 6);
}

TEST(SiteParameters, EnvironmentOverridesAnswerTexts) {
  SiteParameters::load(theFile);
  setenv("SG_MP_FACTOR", "1.5", 1);
  // The variable wins over the file and is always a text list, so MP_FACTOR (FLT in the file) now
  // has format 12.
  EXPECT_EQ(formatOf("MP_FACTOR"), 12);
  EXPECT_EQ(answer("mp_factor"), std::vector<std::string>{"1.5"});
  setenv("SG_SPLIT", "a@@b@", 1);
  // The value is split at each '@' with empty pieces kept, also the last: "a@@b@" gives a, "", b,
  // "".
  EXPECT_EQ(answer("SPLIT"), (std::vector<std::string>{"a", "", "b", ""}));
  setenv("SG_FS_MAXOPEN", "12   ", 1);
  int32_t value = 0;
  // Trailing blanks are dropped before the text is read as an integer, so "12   " reads 12.
  EXPECT_TRUE(SiteParameters::integer("FS_MAXOPEN", value));
  EXPECT_EQ(value, 12);
  setenv("SG_EMPTY", "", 1);
  // An empty variable still answers one empty text, not "no answer".
  EXPECT_EQ(answer("EMPTY"), std::vector<std::string>{""});
}

// A yes/no parameter is read from its first value in any case; anything else
// is told apart from a parameter that is not defined.
TEST(SiteParameters, YesNoTakesTheFirstValueInAnyCase) {
  SiteParameters::load(theFile);
  struct Case {
    char const* value;
    int expected;
  } const cases[] = {{"yes", 1}, {"YES", 1}, {"No", 0}, {"no   ", 0}, {"no@yes", 0},
                     {"y", -2},  {"", -2},   {" yes", -2}, {"yes!", -2}};
  for (Case const& c : cases) {
    setenv("SG_SWITCH", c.value, 1);
    // Trailing blanks are ignored, but a leading blank or any extra character gives -2. For
    // "no@yes" only the first text "no" is read.
    EXPECT_EQ(SiteParameters::yesNo("SWITCH"), c.expected) << '"' << c.value << '"';
  }
  unsetenv("SG_SWITCH");
  // With the variable unset and no entry in the file, SWITCH is not defined: -1.
  EXPECT_EQ(SiteParameters::yesNo("SWITCH"), -1);
  EXPECT_EQ(SiteParameters::yesNo("SCRATCH_NAME"), -2);  // from the file: "abc"
}

TEST(SiteParameters, SyntaxErrorsFailTheLoad) {
  EXPECT_EQ(failedLoad({"ENTRY", " A", "DATA", " default = 1"}),
            "SG_getsg: Error loading sg file\n Format not supplied before data\n");
}

TEST(SiteParameters, BadFormatWordsFailTheLoad) {
  // The line number counts file lines from 1, so WORD on the fourth line is reported at 4.
  EXPECT_EQ(failedLoad({"ENTRY", " A", "FORMAT", " WORD"}),
            "SG_getsg: Error loading sg file\n bad file format: WORD\n near or at line:    4\n"
            " text line reads: WORD\n \n");
}

TEST(SiteParameters, IntegersThatDoNotFitAreRefused) {
  // Twenty digits are beyond 32 bits. -2147483649 is one below the least 32-bit integer and is
  // refused on its own line, 7.
  EXPECT_EQ(failedLoad({"ENTRY", " A", "FORMAT", " INT", "DATA", " default = 99999999999999999999"}),
            "SG_getsg: Error loading sg file\n integer does not fit: 99999999999999999999\n near or at line:    6\n"
            " text line reads: default = 99999999999999999999\n \n");
  EXPECT_EQ(failedLoad({"ENTRY", " B", "FORMAT", " INTA", "DATA", " default = 1", " default = -2147483649"}),
            "SG_getsg: Error loading sg file\n integer does not fit: -2147483649\n near or at line:    7\n"
            " text line reads: default = -2147483649\n \n");
  // The ends of the range fit.
  SiteParameters::load({"ENTRY", " C", "FORMAT", " INTA", "DATA", " default = 2147483647", " default = -2147483648"});
  std::vector<std::string> values;
  ASSERT_TRUE(SiteParameters::list("C", values));
  EXPECT_EQ(values, (std::vector<std::string>{"2147483647", "-2147483648"}));
}

TEST(SiteParameters, DoublesAreRefused) {
  EXPECT_EQ(failedLoad({"ENTRY", " A", "FORMAT", " DBLA"}),
            "SG_getsg: Error loading sg file\n DOUBLE(s) not supported any more\n");
}

TEST(SiteParameters, FormatWithoutEntryFailsTheLoad) {
  // A FORMAT before any ENTRY has no entry to apply to and fails the load.
  EXPECT_EQ(failedLoad({"FORMAT", " INT"}),
            "SG_getsg: Error loading sg file\n Sgide=NULL - entry not create or found\n"
            " Check your file format and spelling\n");
}

// The site file of this host's cluster, read through the file system.
class SiteFile : public testing::Test {
 protected:
  // RELEASE is unset so that each case chooses its own release directory. The site file is named
  // after the first 20 characters of the host name plus ".sg". Entering myWork makes it the
  // current directory, the first place searched.
  void SetUp() override {
    unsetenv("RELEASE");
    char host[64];
    UT_hostname(host, 63);
    myName = std::string(host).substr(0, 20) + ".sg";
    myWork.enter();
  }
  void write(std::string const& path, int32_t value) {
    // A site file under the release directory whose only entry, WHERE, tells which place it was
    // read from.
    std::string text = "ENTRY\n WHERE\nFORMAT\n INT\nDATA\n default = " + std::to_string(value) + "\n";
    myRelease.write(path, text);
  }
  int32_t where() {
    // The start-up must answer status 0 and load the site file. WHERE then tells which file was
    // read, and -1 means none was.
    int32_t status = -1;
    sg_open_(" ", &status, 1);
    EXPECT_EQ(status, 0);
    int32_t value = 0;
    return SiteParameters::integer("WHERE", value) ? value : -1;
  }
  TestDirectory myWork, myRelease;
  std::string myName;
};

TEST_F(SiteFile, TheCurrentDirectoryComesFirst) {
  write("rdw/" + myName, 2);
  writeFile(myWork.file(myName), "ENTRY\n WHERE\nFORMAT\n INT\nDATA\n default = 1\n");
  setenv("RELEASE", myRelease.path().c_str(), 1);
  // A file in the current directory is taken before $RELEASE/rdw.
  EXPECT_EQ(where(), 1);
}

TEST_F(SiteFile, ThenTheReleaseDirectory) {
  write("rdw/" + myName, 2);
  write("SystemFiles/" + myName, 3);
  setenv("RELEASE", myRelease.path().c_str(), 1);
  // $RELEASE/rdw is taken before $RELEASE/SystemFiles.
  EXPECT_EQ(where(), 2);
}

TEST_F(SiteFile, ThenTheSystemFiles) {
  write("SystemFiles/" + myName, 3);
  setenv("RELEASE", myRelease.path().c_str(), 1);
  EXPECT_EQ(where(), 3);
}

TEST_F(SiteFile, AMissingFileIsSilent) {
  setenv("RELEASE", myRelease.path().c_str(), 1);
  catchReports();
  setenv("SG_WHERE", "9", 1);
  // Without any site file the environment override still answers, and unsetting it leaves WHERE
  // undefined.
  EXPECT_EQ(where(), 9);
  unsetenv("SG_WHERE");
  EXPECT_EQ(where(), -1);
  EXPECT_TRUE(reports().empty()) << reportTexts()[0];
  // The file system has been preset and re-initialised.
  EXPECT_EQ(FsRoot::get().maxOpen, 5000);
}

TEST_F(SiteFile, ReadThroughTheFileSystemWithTabs) {
  // Tabs stand where blanks would, both before the name and around "=" in a DATA line.
  writeFile(myWork.file(myName), "ENTRY\n\tWHERE\nFORMAT\n INT\nDATA\n\tdefault\t= 4\n");
  EXPECT_EQ(where(), 4);
  // No Fortran unit stays open, so the site file was closed after it was read.
  EXPECT_EQ(FsRoot::get().openFortran, 0);  // closed again
}
