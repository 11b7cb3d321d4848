// The start-up of the base library: hooks into the message facility,
// accounting switched off, the utility start-up, the memory-pool settings,
// once per process; and the cluster of a host through FS::getCluster.
#include "baselib/base/Kelvo.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "baselib/base/ErFacility.h"
#include "baselib/base/FS.h"
#include "baselib/base/MemoryPool.h"
#include "baselib/base/SsStructure.h"
#include "baselib/base/UtAccounting.h"
#include "baselib/base/UtEnvironment.h"
#include "baselib/base/UtMemory.h"
#include "baselib/fs/FsRoot.h"
#include "utility/MessageHandling.h"
#include "utility/testing/TestSupport.h"

namespace {

std::string variable(char const* name) {
  char const* value = std::getenv(name);
  return value == nullptr ? "<unset>" : value;
}

// The start-up in a fresh directory, without a site file.
class StartUp : public testing::Test {
 protected:
  void SetUp() override {
    myDirectory.enter();
    unsetenv("RELEASE");
    unsetenv("OPDEBUG");
  }
  // The next case starts the base library anew.
  void TearDown() override { Kelvo::closedown(); }
  TestDirectory myDirectory;
};

}  // namespace

TEST_F(StartUp, RunsOnceAndSwitchesAccountingOff) {
  setenv("SG_UT_ACCTLOGON", "yes", 1);
  setenv("SP_UT_ACCTLOGON", "YES", 1);
  setenv("SG_MP_FACTOR", "5", 1);
  unsetenv("SG_MP_EXTEND");
  setenv("MPDEBUG", "pools", 1);
  Kelvo::initialise();
  EXPECT_EQ(variable("SG_UT_ACCTLOGON"), "no");
  EXPECT_EQ(variable("SP_UT_ACCTLOGON"), "no");
  EXPECT_EQ(std::string(accnt_.onSwitch, 2), "NO");  // accounting looked and said no
  ASSERT_NE(ih, nullptr);
  EXPECT_NE(ih[1], 0);  // both workspaces stand
  EXPECT_NE(i8h[1], 0);
  int32_t pool = mpcommon_.pool;
  ASSERT_NE(pool, 0);
  EXPECT_EQ(ih[pool + 8], 2001000);
  EXPECT_EQ(rh[pool + 18], 2.0f);
  EXPECT_EQ(mpcommon_.debugOn, -1);
  EXPECT_EQ(std::string(mpcommon_.debug, 6), "pools ");

  // A second start-up changes nothing.
  setenv("SG_UT_ACCTLOGON", "again", 1);
  int32_t blocks = UT_meminfo(1);
  Kelvo::initialise();
  EXPECT_EQ(variable("SG_UT_ACCTLOGON"), "again");
  EXPECT_EQ(mpcommon_.pool, pool);
  EXPECT_EQ(UT_meminfo(1), blocks);
}

TEST_F(StartUp, MemoryPoolSettings) {
  struct Case {
    char const* extend;
    char const* factor;
    int32_t extension;
    float growth;
  };
  for (Case c : {Case{nullptr, "5", 2001000, 2.0f}, Case{nullptr, "0.5", 2001000, 1.0f},
                 Case{nullptr, nullptr, 2001000, 1.0f}, Case{"12345", "1.5", 12345, 1.5f}}) {
    setOrUnsetEnv("SG_MP_EXTEND", c.extend);
    setOrUnsetEnv("SG_MP_FACTOR", c.factor);
    unsetenv("MPDEBUG");
    mp_init_();
    EXPECT_EQ(ih[mpcommon_.pool + 8], c.extension) << (c.extend ? c.extend : "unset");
    EXPECT_EQ(rh[mpcommon_.pool + 18], c.growth) << (c.factor ? c.factor : "unset");
    EXPECT_EQ(mpcommon_.debugOn, 0);
  }
}

TEST_F(StartUp, BaseLibraryReportsReachTheMessageFacility) {
  Kelvo::initialise();
  std::vector<std::string> log;
  MessageHandling recorder(16, new MessageRecorder(log));
  int32_t errors = ErFacility::errorCount();
  ER_error("SS_alloc", 3, "50% T");
  ER_warn("FS_open", 0, "careful %s %d");
  char module[] = "UT_getarg   ";
  char text[] = "Cannot ask.   ";
  int32_t mnemonic = 5;
  er_error_(module, &mnemonic, text, 9, 11);
  EXPECT_EQ(log, (std::vector<std::string>{"ERROR:SS_alloc:50% T", "INFO:FS_open:careful %s %d",
                                           "ERROR:UT_getarg:Cannot ask."}));
  EXPECT_EQ(ErFacility::errorCount(), errors);  // the facility's own printer was not used
}

// A fatal error of the base library prints its block and the stack and ends the process.
void fatalAfterStartUp(char const* module, char const* text) {
  Kelvo::initialise();
  ::dup2(STDERR_FILENO, STDOUT_FILENO);  // the block goes to standard output
  ER_fatal(module, 7, text);
}

TEST_F(StartUp, FatalErrorsPrintTheirBlockAndEndTheProcess) {
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  EXPECT_EXIT(fatalAfterStartUp("", "gone"), testing::ExitedWithCode(1), "\nFATAL: \\(7\\)\ngone\n");
  EXPECT_EXIT(fatalAfterStartUp("SS_remove", ""), testing::ExitedWithCode(1), "\nFATAL:SS_remove \\(7\\)\n\n");
}

TEST_F(StartUp, ClusterOfAHostStartsTheBaseLibrary) {
  char host[64] = {};
  UT_hostname(host, 63);
  std::string self = std::string(host).substr(0, 20);
  std::string config = myDirectory.write("fs_hostconfig", "pool front " + self + " back\npool far away\n");
  setenv("SG_FS_HOSTCONFIG", config.c_str(), 1);
  setenv("SG_UT_ACCTLOGON", "yes", 1);
  EXPECT_EQ(testText(FS::getCluster(hString("back"))), self);
  EXPECT_EQ(variable("SG_UT_ACCTLOGON"), "no");  // the start-up ran first
  EXPECT_EQ(testText(FS::getCluster(hString("away"))), "away");
  EXPECT_EQ(testText(FS::getCluster(hString("elsewhere"))), "elsewhere");
  std::string longName(300, 'h');
  EXPECT_EQ(testText(FS::getCluster(hString(longName.c_str()))), longName.substr(0, 255));
}

TEST_F(StartUp, ClosedownClosesTheFilesAndAllowsAnotherStart) {
  Kelvo::initialise();
  FS::ioFile f = FS::create(hFilename(hString(myDirectory.file("open").c_str())), Fs::FS_C, Fs::FS_STATUS, 0, 0, 0);
  ASSERT_TRUE(f.isGood());
  EXPECT_EQ(FsRoot::get().openC, 1);
  Kelvo::closedown();
  EXPECT_EQ(FsRoot::get().openC, 0);
  Kelvo::closedown();  // once stopped, nothing more to do
  Kelvo::initialise();
  EXPECT_NE(mpcommon_.pool, 0);
}
