/*
 * Checks the process helpers of hUtl: the rewrite of "%lld" in format strings and the printf
 * family built on it, environment reads and writes, program arguments, host name, process id and
 * the stack-dump calls. Every case runs in UtilityTablesTest, so program arguments, environment
 * and current directory are reset around each one.
 */
#include "utility/hUtl.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "utility/MessageHandling.h"
#include "utility/UtlExcept.h"
#include "utility/testing/TestSupport.h"
#include "utility/testing/UtilityTables.h"

namespace {

std::string str(hString const& s) { return std::string(s.c_str(), static_cast<std::size_t>(s.length())); }

class hUtlTest : public UtilityTablesTest {};

TEST_F(hUtlTest, ReformatInt64RewritesOnlyPercentOrWidthLld) {
  struct Case {
    char const* format;
    char const* rewritten;
  };
  // Only "%lld" right after the '%', or after a width with a '-' or '0' flag, becomes "%d".
  // "%llu", "%lli", "%llx", a '+' flag and an "lld" with no '%' before it stay as written.
  Case const cases[] = {
      {"%lld", "%d"},
      {"%8lld", "%8d"},
      {"%-8lld", "%-8d"},
      {"%08lld|", "%08d|"},
      {"a %lld b %5lld c", "a %d b %5d c"},
      {"%lld%lld", "%d%d"},
      {"%llu", "%llu"},
      {"%lli", "%lli"},
      {"%llx", "%llx"},
      {"lld", "lld"},  // at the very start
      {"lld %lld", "lld %d"},
      {"xlld", "xlld"},  // after a letter
      {"%+lld", "%+lld"},
      {"", ""},
  };
  for (Case const& c : cases) {
    hString format(c.format);
    // In every case here the call answers -1, whether or not it rewrote anything.
    EXPECT_EQ(hUtl::reformatInt64(format), -1);
    EXPECT_EQ(str(format), c.rewritten) << c.format;
  }
}

TEST_F(hUtlTest, FormattedOutputHelpersApplyTheFixUp) {
  char buf[64];
  // The values are passed as int to match the rewritten "%d". The 13 is the length of "[   42|-1
  // |x]".
  EXPECT_EQ(hUtl::sprintf(buf, "[%5lld|%-3lld|%s]", 42, -1, "x"), 13);
  EXPECT_STREQ(buf, "[   42|-1 |x]");

  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  // "%llu" is not rewritten, so it still takes an unsigned long long; 6 counts "n=7 8\n".
  EXPECT_EQ(hUtl::fprintf(file, "n=%lld %llu\n", 7, 8ULL), 6);
  std::rewind(file);
  char line[32] = {};
  ASSERT_NE(std::fgets(line, sizeof line, file), nullptr);
  EXPECT_STREQ(line, "n=7 8\n");
  std::fclose(file);

  testing::internal::CaptureStdout();
  EXPECT_EQ(hUtl::printf("%lld-%lld", 1, 2), 3);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "1-2");
}

TEST_F(hUtlTest, GetenvTellsSetEmptyAndUnset) {
  setenv("KELVO_TEST_SET", "value", 1);
  setenv("KELVO_TEST_EMPTY", "", 1);
  unsetenv("KELVO_TEST_UNSET");
  hString value("old");
  EXPECT_TRUE(hUtl::getenv("KELVO_TEST_SET", value));
  EXPECT_EQ(str(value), "value");
  value = "old";
  EXPECT_TRUE(hUtl::getenv("KELVO_TEST_EMPTY", value));
  EXPECT_EQ(str(value), "");
  value = "old";
  // An unset variable answers false and also empties the value, so only the return value tells
  // unset from set-but-empty.
  EXPECT_FALSE(hUtl::getenv("KELVO_TEST_UNSET", value));
  EXPECT_EQ(str(value), "");
}

TEST_F(hUtlTest, PutenvSetsTheEnvironment) {
  // The value is stored whole, including its '=' and space; an empty value still leaves the
  // variable set, so getenv does not return null.
  EXPECT_EQ(hUtl::putenv("KELVO_TEST_PUT", hString("a=b c")), 0);
  ASSERT_NE(std::getenv("KELVO_TEST_PUT"), nullptr);
  EXPECT_STREQ(std::getenv("KELVO_TEST_PUT"), "a=b c");
  EXPECT_EQ(hUtl::putenv("KELVO_TEST_PUT", hString("")), 0);
  EXPECT_STREQ(std::getenv("KELVO_TEST_PUT"), "");
}

TEST_F(hUtlTest, ProgramArguments) {
  // Empty here only because the fixture cleared the arguments before the case.
  EXPECT_TRUE(hUtl::getProgramArguments().empty());
  EXPECT_EQ(str(hUtl::getProgramName()), "");
  char const* argv[] = {"/bin/prog", "-a", "b"};
  hUtl::setProgramArguments(3, argv);
  std::vector<std::string> got;
  for (hString const& a : hUtl::getProgramArguments()) got.push_back(str(a));
  EXPECT_EQ(got, (std::vector<std::string>{"/bin/prog", "-a", "b"}));
  EXPECT_EQ(str(hUtl::getProgramName()), "/bin/prog");
  char const* other[] = {"second"};
  // A second call replaces the earlier arguments rather than adding to them.
  hUtl::setProgramArguments(1, other);
  EXPECT_EQ(hUtl::getProgramArguments().size(), 1u);
  EXPECT_EQ(str(hUtl::getProgramName()), "second");
  // A zero count with a null array clears the arguments, and the program name becomes empty.
  hUtl::setProgramArguments(0, nullptr);
  EXPECT_EQ(str(hUtl::getProgramName()), "");
}

TEST_F(hUtlTest, HostNameIsTheSystemsInLowerCase) {
  char buf[HOST_NAME_MAX + 1] = {};
  ASSERT_EQ(::gethostname(buf, sizeof buf), 0);
  std::string expected(buf);
  // The cast to unsigned char keeps tolower defined for bytes above 127.
  for (char& c : expected) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(str(hUtl::gethostname()), expected);
  // Both calls return the same object, so the name is held rather than made anew each time.
  EXPECT_EQ(&hUtl::gethostname(), &hUtl::gethostname());

  char copy[HOST_NAME_MAX + 1] = {};
  // The buffer form copies the name as the system gives it, without lowering its case, so it is
  // compared with buf and not with expected.
  EXPECT_EQ(hUtl::gethostname(copy, sizeof copy), 0);
  EXPECT_STREQ(copy, buf);
}

TEST_F(hUtlTest, HostNameIntoTooSmallBufferIsFatal) {
  MessageHandling quiet(16, nullptr);
  char small[1];
  char address[32];
  // The address is formatted beforehand because the expected reason names the buffer's address and
  // errno ENAMETOOLONG.
  std::snprintf(address, sizeof address, "%p", static_cast<void*>(small));
  try {
    hUtl::gethostname(small, 1);
    ADD_FAILURE() << "no exception";
  } catch (UtlExcept const& e) {
    EXPECT_EQ(str(e.getMethod()), "hUtl::gethostname");
    EXPECT_EQ(str(e.getReason()),
              std::string("hostname points to an illegal address:") + address + " errno:" + std::to_string(ENAMETOOLONG));
  }
}

TEST_F(hUtlTest, ProcessId) { EXPECT_EQ(hUtl::getpid(), static_cast<int>(getpid())); }

TEST_F(hUtlTest, StackDumpOfWin32IsNotAvailable) {
  MessageHandling quiet(16, nullptr);
  hString text;
  try {
    hUtl::getStackDumpWin32(text, true);
    ADD_FAILURE() << "no exception";
  } catch (UtlExcept const& e) {
    EXPECT_EQ(str(e.getMethod()), "hUtl::getStackDumpWin32");
    EXPECT_EQ(str(e.getReason()), "Only supported on WIN32 platforms!");
  }
}

// Each case puts its own stack-dump program (or none) alone on PATH.
TEST_F(hUtlTest, PrintStackRunsTheStackDumpProgram) {
  struct Case {
    char const* script;  // null: no program at all
    bool fails;
  };
  // Each script writes its first argument to a file named pid beside itself, then exits with 0 or
  // 3. A non-zero exit and a missing program both print the failure line.
  Case const cases[] = {
      {"#!/bin/sh\necho \"$1\" > \"$(dirname \"$0\")/pid\"\nexit 0\n", false},
      {"#!/bin/sh\necho \"$1\" > \"$(dirname \"$0\")/pid\"\nexit 3\n", true},
      {nullptr, true},
  };
  std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  for (Case const& c : cases) {
    // A fresh directory for each case keeps the previous case's script off PATH.
    TestDirectory dir;
    if (c.script != nullptr) {
      std::string script = dir.path() + "/hStackDump";
      std::ofstream(script) << c.script;
      // The script must be executable, or the shell will not run it from PATH.
      chmod(script.c_str(), 0755);
    }
    // The case's directory comes first; /usr/bin and /bin stay so the script's sh and dirname
    // still resolve.
    setenv("PATH", (dir.path() + ":/usr/bin:/bin").c_str(), 1);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    hUtl::printStack();
    std::string out = testing::internal::GetCapturedStdout();
    // Standard error is caught and dropped so that whatever the run writes there stays out of the
    // test's output.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, c.fails ? "\nhUtl::printStack:  Failed call to hStackDump!\n" : "") << c.script;
    if (c.script != nullptr) {
      std::ifstream pidFile(dir.path() + "/pid");
      std::string pid;
      std::getline(pidFile, pid);
      // printStack passes its own process id to the program as its first argument.
      EXPECT_EQ(pid, std::to_string(getpid()));
    }
  }
  // PATH is put back to its value from before the loop.
  setenv("PATH", oldPath.c_str(), 1);
}

}  // namespace
