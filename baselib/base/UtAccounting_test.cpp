// Usage accounting, switched on by the site: each case runs in a child
// process (the record, its clock and the argument list are process-wide),
// with the site parameters given through their "SG_" variables.
#include "baselib/base/UtAccounting.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "baselib/base/FixedText.h"
#include "baselib/base/SsStructure.h"
#include "baselib/base/UtEnvironment.h"
#include "baselib/base/UtProcess.h"
#include "baselib/fs/FsRoot.h"
#include "baselib/fs/testing/FsTestSupport.h"
#include "utility/testing/TestSupport.h"

namespace {

std::string thisHost() {
  char host[65] = {};
  UT_hostname(host, 64);
  return host;
}

std::vector<std::string> lines(std::string const& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

class Accounting : public testing::Test {
 protected:
  void SetUp() override {
    myDirectory.enter();
    unsetenv("RELEASE");
    myLog = myDirectory.file("adm/LOG");
    ::mkdir(myDirectory.file("adm").c_str(), 0755);
    setenv("SG_UT_ACCTLOGNAME", myLog.c_str(), 1);
    setenv("SG_UT_ACCTLOGON", "yes please", 1);
    unsetenv("SG_UT_ACCTPROCESS");
    setenv("JOB_NAME", "nightly", 1);
    setenv("JOB_NUMBER", "4242", 1);
    setenv("JOB_PROJECT", "host7:seis", 1);
    setenv("HOME", myDirectory.path().c_str(), 1);
  }

  // Runs f in a child process whose standard output goes to a file; the
  // child's exit status (f's result).
  int child(std::function<int()> f) {
    std::string output = myDirectory.file("stdout");
    return FsTest::inChild([&] { return std::freopen(output.c_str(), "w", stdout) != nullptr ? f() : 97; });
  }

  // The program's name as the argument list gives it.
  static void program(char const* argument0) {
    ut_getlist_();
    int32_t four = 4;
    ss_puttext_(&ut_args_, &four, argument0, static_cast<int32_t>(std::strlen(argument0)));
  }

  // Starts the utility library (whose last step starts accounting) for the
  // program in a child and ends accounting with the exit status: 1 when the
  // start line was written.
  int account(char const* argument0, int32_t exitStatus = 0) {
    return child([&] {
      program(argument0);
      UT_kelvo(" ");
      bool on = std::string(accnt_.onSwitch, 3) == "YES";
      ut_endaccnt_(&exitStatus);
      return on ? 1 : 0;
    });
  }

  std::string log() const { return TestDirectory::read(myLog); }
  std::string output() const { return TestDirectory::read(myDirectory.file("stdout")); }

  TestDirectory myDirectory;
  std::string myLog;
};

}  // namespace

TEST_F(Accounting, StartAndEndLines) {
  int pid = 0;
  EXPECT_EQ(child([&] {
              program("/opt/bin/tool_v2.exe");
              UT_kelvo(" ");
              pid = UT_getpid();
              int32_t status = 3;
              ut_endaccnt_(&status);
              return std::string(accnt_.onSwitch, 3) == "YES" && FsRoot::get().openC == 0 ? 0 : 1;
            }),
            0);
  std::vector<std::string> written = lines(log());
  ASSERT_EQ(written.size(), 2u) << log();
  // pid, job number, program, job, project, project host, host, start,
  // elapsed, processor, spare, outcome.
  std::string stamp = "[0-9]{1,2}:[0-9]{2}(am|pm):[0-9]{1,2}-[A-Z][a-z]{2}-[0-9]{2}";
  std::string start = "^ *[0-9]+    4242 tool nightly seis host7 " + thisHost() + " " + stamp + " - -   - $";
  std::string end = "^ *[0-9]+    4242 tool nightly seis host7 " + thisHost() + " " + stamp + " 0 0   ERROR $";
  EXPECT_TRUE(std::regex_match(written[0], std::regex(start, std::regex::extended))) << written[0];
  EXPECT_TRUE(std::regex_match(written[1], std::regex(end, std::regex::extended))) << written[1];
  EXPECT_EQ(written[0].substr(0, 16), written[1].substr(0, 16));
  EXPECT_EQ(written[0][7], ' ');  // seven columns each
  EXPECT_EQ(written[0][15], ' ');
  struct stat s;
  EXPECT_EQ(::stat((myLog + "_lock").c_str(), &s), 0);  // the companion lock file
  EXPECT_EQ(output(), "");

  // A second process appends; exit status 0 is a success.
  EXPECT_EQ(account("tool", 0), 1);
  written = lines(log());
  ASSERT_EQ(written.size(), 4u);
  EXPECT_NE(written[3].find(" 0 0   SUCCESS "), std::string::npos) << written[3];
}

TEST_F(Accounting, TheSiteSwitchesItOnForNamedPrograms) {
  struct Case {
    char const* logon;
    char const* processes;
    char const* program;
    int accounted;
  };
  for (Case c : {Case{nullptr, nullptr, "tool", 0}, Case{"no", nullptr, "tool", 0}, Case{"YES", nullptr, "tool", 1},
                 Case{"yes please", nullptr, "tool", 1}, Case{"yess", nullptr, "tool", 0},
                 Case{"yes", "tool other", "/bin/tool", 1}, Case{"yes", "tool other", "/bin/other.x", 1},
                 Case{"yes", "tool other", "/bin/third", 0}, Case{"yes", "Tool", "tool", 0},
                 Case{"yes", "  ", "tool", 1}}) {
    setOrUnsetEnv("SG_UT_ACCTLOGON", c.logon);
    setOrUnsetEnv("SG_UT_ACCTPROCESS", c.processes);
    std::string before = log();
    EXPECT_EQ(account(c.program), c.accounted) << (c.logon ? c.logon : "unset") << " " << c.program;
    EXPECT_EQ(lines(log()).size() - lines(before).size(), c.accounted == 1 ? 2u : 0u);
  }
}

TEST_F(Accounting, ProjectsAndTheirHosts) {
  struct Case {
    char const* project;
    std::string fields;  // project and project host
  };
  char user[9] = {};
  UT_getuser(user, 8);
  for (Case c : {Case{"host7:seis", "seis host7"}, Case{"seis:", "seis: " + thisHost()},
                 Case{"plain", "plain " + thisHost()}, Case{nullptr, std::string(user) + " " + thisHost()}}) {
    setOrUnsetEnv("JOB_PROJECT", c.project);
    ::remove(myLog.c_str());
    ASSERT_EQ(account("tool"), 1);
    EXPECT_NE(lines(log())[0].find(" tool nightly " + c.fields + " "), std::string::npos)
        << (c.project ? c.project : "unset") << ": " << log();
  }
}

TEST_F(Accounting, ALogThatCannotBeWrittenGivesNotices) {
  // No directory for the lock file.
  setenv("SG_UT_ACCTLOGNAME", myDirectory.file("missing/LOG").c_str(), 1);
  EXPECT_EQ(account("tool"), 0);
  EXPECT_EQ(output(), " UT_WRITACCNT:Cannot open lockfile\n UT_INITACCNT:Accounting not enabled for this process\n");
  // A lock file but no log (a directory stands in its place): the lock file is let go.
  std::string directory = myDirectory.file("adm/DIR");
  ::mkdir(directory.c_str(), 0755);
  setenv("SG_UT_ACCTLOGNAME", directory.c_str(), 1);
  EXPECT_EQ(child([] {
              program("tool");
              UT_kelvo(" ");
              return FsRoot::get().openC;
            }),
            0);
  EXPECT_EQ(output(), " UT_WRITACCNT:Cannot open " + directory +
                          "\n UT_INITACCNT:Accounting not enabled for this process\n");
}

TEST(AccountingRules, ProcessNames) {
  struct Case {
    char const* argument;
    char const* name;
  };
  for (Case c : {Case{"/opt/bin/tool_v2.exe", "tool"}, Case{"tool", "tool"}, Case{"./a.b_c", "a"},
                 Case{"/x/y_z.q", "y"}, Case{"dir/", ""}, Case{"_x", ""}})
    EXPECT_EQ(UtAccounting::processName(c.argument), c.name) << c.argument;
}

TEST(AccountingRules, MinutesRoundHalvesAway) {
  struct Case {
    double seconds;
    int32_t minutes;
  };
  for (Case c : {Case{89, 1}, Case{91, 2}, Case{29, 0}, Case{30, 1}, Case{90, 2}, Case{0, 0}, Case{149.9, 2}})
    EXPECT_EQ(UtAccounting::minutes(c.seconds), c.minutes) << c.seconds;
}

TEST(AccountingRules, TheInitialRecordAndItsLine) {
  EXPECT_EQ(sizeof(UtAccountRecord), 780u);
  EXPECT_EQ(FixedText::trimmed(accnt_.logName, 64), "/usr/adm/log/KELVOACCNT");
  EXPECT_EQ(UtAccounting::logLine(accnt_), "      0       0 - - - - - - - -   - ");
}
