// The ping and spawn commands, run against stand-in scripts.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "utility/SystemPropertyTable.h"
#include "utility/hUtl.h"
#include "utility/testing/TestSupport.h"
#include "utility/testing/UtilityTables.h"

namespace {

std::string str(hString const& s) { return std::string(s.c_str(), static_cast<std::size_t>(s.length())); }

std::string block(char const* package, char const* name, std::string const& value) {
  return std::string("<SystemProperty package= ") + package + " name= " + name + " description= \"test\" value= \"" +
         value + "\" SystemProperty>\n";
}

// A release whose base table holds the given blocks; the current directory
// is the test directory. Stand-in programs log their arguments, one a line,
// to <dir>/log.
void makeRelease(TestDirectory const& dir, std::string const& table) {
  useTestRelease(dir, "missing.ini");
  dir.write("rel/SystemFiles/SystemPropertyTable2.txt", table);
  // The ping stand-in exits with status 1 for hosts whose name starts with "up".
  dir.write("bin/fakeping",
            "#!/bin/sh\nfor a in \"$@\"; do echo \"ping[$a]\" >> '" + dir.file("log") +
                "'; done\ncase \"$1\" in up*) exit 1;; *) exit 0;; esac\n",
            true);
  dir.write("bin/spawn",
            "#!/bin/sh\nfor a in \"$@\"; do echo \"spawn[$a]\" >> '" + dir.file("log") + "'; done\nexit 3\n", true);
  dir.enter();
}

class hUtlPingTest : public UtilityTablesTest {};

// The ping template is read once per process: the cases that ping run in
// processes of their own (utility/CMakeLists.txt).
TEST_F(hUtlPingTest, StatusOneMeansTheHostAnswers) {
  TestDirectory dir;
  makeRelease(dir, block("UTL", "PING", dir.file("bin/fakeping") + " %s"));
  EXPECT_TRUE(hUtl::ping("up.example.org"));
  EXPECT_FALSE(hUtl::ping("down-1_x"));
  EXPECT_EQ(TestDirectory::read(dir.file("log")), "ping[up.example.org]\nping[down-1_x]\n");
}

TEST_F(hUtlPingTest, HostIsQuotedForTheShell) {
  TestDirectory dir;
  makeRelease(dir, block("UTL", "PING", dir.file("bin/fakeping") + " %s -c 1"));
  std::string hostile = "up; touch " + dir.file("pwned") + " 'q' $(id) `id`";
  EXPECT_TRUE(hUtl::ping(hostile.c_str()));
  EXPECT_FALSE(hUtl::ping(""));
  EXPECT_EQ(TestDirectory::read(dir.file("log")), "ping[" + hostile + "]\nping[-c]\nping[1]\nping[]\nping[-c]\nping[1]\n");
  EXPECT_TRUE(TestDirectory::read(dir.file("pwned")).empty());
  EXPECT_FALSE(std::ifstream(dir.file("pwned")).good());
}

TEST_F(hUtlPingTest, TemplateIsReadOnce) {
  TestDirectory dir;
  makeRelease(dir, block("UTL", "PING", dir.file("bin/fakeping") + " first %s"));
  EXPECT_FALSE(hUtl::ping("h1"));
  SystemPropertyTable::instance().addSystemProperty(
      SystemProperty("UTL", "PING", hString((dir.file("bin/fakeping") + " second %s").c_str()), "d"));
  // The environment does not count for the ping command either.
  ASSERT_EQ(::setenv("SP_UTL_PING", "/bin/false %s", 1), 0);
  EXPECT_FALSE(hUtl::ping("h2"));
  EXPECT_EQ(TestDirectory::read(dir.file("log")), "ping[first]\nping[h1]\nping[first]\nping[h2]\n");
}

TEST_F(hUtlPingTest, DefaultTemplate) {
  TestDirectory dir;
  makeRelease(dir, block("UTL", "OTHER", "x"));
  // Without UTL / PING the program is "hping", found on the path.
  dir.write("bin/hping", "#!/bin/sh\necho \"hping[$*]\" >> '" + dir.file("log") + "'\nexit 1\n", true);
  ASSERT_EQ(::setenv("PATH", (dir.file("bin") + ":" + std::getenv("PATH")).c_str(), 1), 0);
  EXPECT_TRUE(hUtl::ping("up"));
  EXPECT_EQ(TestDirectory::read(dir.file("log")), "hping[up]\n");
}

TEST_F(hUtlPingTest, EmptyTemplateIsFatal) {
  TestDirectory dir;
  makeRelease(dir, block("UTL", "PING", ""));
  for (int attempt = 0; attempt < 2; ++attempt) {
    UtlExcept e = catchUtlExcept([] { hUtl::ping("host"); });
    EXPECT_EQ(str(e.getMethod()), "hUtl::ping");
    EXPECT_EQ(str(e.getReason()), "The system property ping command (UTL/PING) is empty!");
  }
}

TEST_F(hUtlPingTest, SpawnRunsTheCommandAlone) {
  TestDirectory dir;
  makeRelease(dir, block("UTL", "OTHER", "x"));
  ::unsetenv("SP_UTL_HSPAWNSCRIPT");
  hUtl::vspawn(hString(("echo plain >> '" + dir.file("log") + "'").c_str()));
  EXPECT_EQ(TestDirectory::read(dir.file("log")), "plain\n");
}

TEST_F(hUtlPingTest, SpawnRunsTheCommandThroughTheScript) {
  TestDirectory dir;
  makeRelease(dir, block("UTL", "HSPAWNSCRIPT", dir.file("bin/spawn") + " --from-table"));
  hUtl::vspawn("job a");
  // The environment override wins; its first value is the script.
  ASSERT_EQ(::setenv("SP_UTL_HSPAWNSCRIPT", (dir.file("bin/spawn") + " -x&ignored").c_str(), 1), 0);
  hUtl::vspawn("job b");
  EXPECT_EQ(TestDirectory::read(dir.file("log")),
            "spawn[--from-table]\nspawn[job]\nspawn[a]\nspawn[-x]\nspawn[job]\nspawn[b]\n");
}

}  // namespace
