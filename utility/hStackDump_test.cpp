/*
 * Tests hStackDump::get and print by choosing which "gdb" the shell finds: useOnlyOnPath makes a
 * TestDirectory the whole PATH and can place a shell script named gdb in it. Each script then
 * decides what the debugger prints and how it exits, so the tests can follow every route through
 * get: the disabled notice, no debugger, a failing or silent debugger, and output that is copied
 * line by line. Other tests check the private command file and print. The last test attaches the
 * real /usr/bin/gdb when it is installed.
 */
#include "utility/hStackDump.h"

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "utility/hUtl.h"
#include "utility/testing/TestSupport.h"
#include "utility/testing/UtilityTables.h"

namespace {

// Makes dir the only directory on PATH, optionally with a "gdb" script.
void useOnlyOnPath(TestDirectory const& dir, std::string const& gdbScript = "") {
  // With an empty script no gdb is written, so the PATH holds no debugger at all.
  if (!gdbScript.empty()) {
    std::string script = dir.path() + "/gdb";
    std::ofstream(script) << gdbScript;
    // The file must be executable for /bin/sh to run it through the PATH search.
    chmod(script.c_str(), 0755);
  }
  // The overwrite argument 1 replaces PATH for the whole process, and so for the shell that get
  // starts.
  setenv("PATH", dir.path().c_str(), 1);
}

// Copies length() bytes, so any NUL bytes inside the text are kept in the comparison.
std::string str(hString const& s) { return std::string(s.c_str(), static_cast<std::size_t>(s.length())); }

class hStackDumpTest : public UtilityTablesTest {};

TEST_F(hStackDumpTest, DisabledLeavesOnlyTheNotice) {
  EXPECT_TRUE(hStackDump::isEnabled());
  hStackDump::enable(false);
  EXPECT_FALSE(hStackDump::isEnabled());
  hString out("earlier text");
  hStackDump::get(out);
  // The earlier text is replaced, not kept in front of the notice.
  EXPECT_EQ(str(out), "Stack dumping disabled!");
  hString viaUtl("x");
  EXPECT_EQ(hUtl::getStack(viaUtl), 0);
  EXPECT_EQ(str(viaUtl), "Stack dumping disabled!");
  // The enabled flag is static and shared by all tests, so it is switched back on here.
  hStackDump::enable(true);
  EXPECT_TRUE(hStackDump::isEnabled());
}

TEST_F(hStackDumpTest, WithoutDebuggerSaysSo) {
  TestDirectory dir;
  useOnlyOnPath(dir);
  hString out("earlier text");
  hStackDump::get(out);
  // The failure notice also replaces the earlier text.
  EXPECT_EQ(str(out), "No debugger found\n");
}

TEST_F(hStackDumpTest, FailingOrSilentDebuggerCountsAsNone) {
  // Each script fails one condition of a successful dump: exit status 0, at least one line of
  // output, and a normal end.
  std::string const scripts[] = {
      "#!/bin/sh\necho some output\nexit 1\n",  // non-zero status
      "#!/bin/sh\nexit 0\n",                    // nothing printed
      "#!/bin/sh\nkill -9 $$\n",                // killed
  };
  for (std::string const& script : scripts) {
    TestDirectory dir;
    useOnlyOnPath(dir, script);
    hString out;
    hStackDump::get(out);
    EXPECT_EQ(str(out), "No debugger found\n") << script;
  }
}

// The stand-in debugger prints its arguments, the command file, a long line
// and a last line without line end, on both output streams.
TEST_F(hStackDumpTest, DebuggerOutputIsAppendedLineByLine) {
  TestDirectory dir;
  std::string longLine(600, 'x');
  // The script receives "-batch" and "-x" as $1 and $2 and the command file name as $3.
  useOnlyOnPath(dir,
                "#!/bin/sh\n"
                "echo \"args $1 $2\"\n"
                "echo \"file $3\"\n"
                "/bin/cat \"$3\"\n"
                "echo \"on stderr\" >&2\n"
                "echo \"" +
                    longLine +
                    "\"\n"
                    "printf 'last'\n");
  hString out("before\n");
  hStackDump::get(out);
  std::string text = str(out);

  std::string pid = std::to_string(getpid());
  std::istringstream lines(text);
  std::string line;
  std::vector<std::string> got;
  while (std::getline(lines, line)) got.push_back(line);
  // 14 lines: "before", the header, args, file, the seven command-file lines, the stderr line, the
  // clipped long line and "last".
  ASSERT_EQ(got.size(), 14u) << text;
  // get ends every kept line with '\n', including the last line that the script printed without
  // one.
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(got[0], "before");
  EXPECT_EQ(got[1], "Output from gdb");
  EXPECT_EQ(got[2], "args -batch -x");
  ASSERT_EQ(got[3].rfind("file /tmp/stackdump.cmds.", 0), 0u);
  // Drops the five characters of "file " to keep only the path.
  std::string commandFile = got[3].substr(5);
  std::vector<std::string> commands(got.begin() + 4, got.begin() + 11);
  EXPECT_EQ(commands, (std::vector<std::string>{"attach " + pid, "set prompt", "where", "detach",
                                                "shell kill -CONT " + pid, "quit", "EOF"}));
  EXPECT_EQ(got[11], "on stderr");
  // The 600-character line is cut to its first 512 characters.
  EXPECT_EQ(got[12], std::string(512, 'x'));
  EXPECT_EQ(got[13], "last");
  // The command file is removed once the debugger has ended.
  EXPECT_FALSE(std::filesystem::exists(commandFile));
}

TEST_F(hStackDumpTest, CommandFileIsPrivateAndRemoved) {
  TestDirectory dir;
  useOnlyOnPath(dir,
                "#!/bin/sh\n"
                "echo \"$3\"\n"
                "/usr/bin/stat -c '%a %u' \"$3\"\n");
  hString out;
  hStackDump::get(out);
  std::istringstream lines(str(out));
  std::string header, file, mode;
  std::getline(lines, header);
  std::getline(lines, file);
  std::getline(lines, mode);
  EXPECT_EQ(header, "Output from gdb");
  EXPECT_EQ(file.rfind("/tmp/stackdump.cmds.", 0), 0u);
  // The name comes from mkstemp, so it is not simply the prefix followed by the process id.
  EXPECT_NE(file, "/tmp/stackdump.cmds." + std::to_string(getpid()));
  // stat prints the octal mode and the owner: read and write for this user only.
  EXPECT_EQ(mode, "600 " + std::to_string(getuid()));
  EXPECT_FALSE(std::filesystem::exists(file));

  // A second dump gets a file of its own.
  hString again;
  hStackDump::get(again);
  std::istringstream lines2(str(again));
  std::string file2;
  std::getline(lines2, file2);
  // The second getline skips the header and takes the file name line.
  std::getline(lines2, file2);
  EXPECT_NE(file2, file);
}

TEST_F(hStackDumpTest, PrintWritesTheTextToStandardOutput) {
  // With dumping disabled, print writes the notice between two newlines.
  hStackDump::enable(false);
  testing::internal::CaptureStdout();
  hStackDump::print();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nStack dumping disabled!\n");
}

// The real debugger attached to this process. The test allows any process to
// trace it (only needed where the Yama module restricts tracing).
TEST_F(hStackDumpTest, RealDebuggerShowsThisCallStack) {
  if (access("/usr/bin/gdb", X_OK) != 0) GTEST_SKIP() << "gdb is not installed";
  prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
  hString out;
  hStackDump::get(out);
  std::string text = str(out);
  ASSERT_EQ(text.rfind("Output from gdb\n", 0), 0u) << text;
  EXPECT_NE(text.find("#0 "), std::string::npos) << text;
  // The trace must contain the frame of hStackDump::get and the frame of this test body.
  EXPECT_NE(text.find("hStackDump::get"), std::string::npos) << text;
  EXPECT_NE(text.find("RealDebuggerShowsThisCallStack"), std::string::npos) << text;
}

}  // namespace
