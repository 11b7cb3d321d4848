/*
 * Tests the environment, identity and job routines against the real system calls and against
 * TestDoubles for site parameters. The argument routines depend on the process's own command line
 * and on a list built only once. So those tests start this same program again through runAgain,
 * with chosen arguments and variables. The child test DISABLED_Report prints "result:name=value"
 * lines, which the parent parses into a map and checks. The field helper fills its buffer with '?'
 * beforehand, so bytes a routine leaves untouched still show.
 */
#include "baselib/base/UtEnvironment.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "baselib/base/ItemList.h"
#include "baselib/base/SsStructure.h"
#include "baselib/base/UtMemory.h"
#include "baselib/base/testing/TestDoubles.h"
#include "utility/UtlExcept.h"
#include "utility/testing/TestSupport.h"

namespace {

template <typename Get>
std::string field(int32_t width, Get get) {
  std::string text(static_cast<size_t>(width), '?');
  get(&text[0], width);
  return text;
}

// Builds the blank-padded form the lower-case routines are expected to return; a longer text is
// cut.
std::string padded(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

std::string realHost() {
  char name[256] = {};
  // One byte less than the buffer keeps a terminating zero even when the name is cut.
  gethostname(name, sizeof name - 1);
  return name;
}

// --- this test program run again with arguments of the test's choosing ---

struct ChildRun {
  // Stays -1 when the pipe cannot be made, since waitpid is then never called.
  int status = -1;
  std::map<std::string, std::string> results;  // the child's "name=value" lines
};

// Runs the child test below in a new process of this program, started with
// argument 0 and the arguments given (then the options that choose the
// test), with the variables set (or, with an empty value, unset).
ChildRun runAgain(std::string const& argument0, std::vector<std::string> const& arguments,
                  std::map<std::string, std::string> const& variables) {
  ChildRun run;
  std::vector<std::string> words{argument0};
  words.insert(words.end(), arguments.begin(), arguments.end());
  // The filter options come after the chosen arguments, so the child counts them as arguments too.
  words.push_back("--gtest_filter=UtEnvironmentChild.DISABLED_Report");
  words.push_back("--gtest_also_run_disabled_tests");
  std::vector<char*> argv;
  // argv points into words, which lives until execv has used it.
  for (std::string& word : words) argv.push_back(&word[0]);
  argv.push_back(nullptr);
  int out[2];
  if (pipe(out) != 0) return run;
  // Flushing first keeps the parent's buffered output from being written a second time by the
  // child.
  std::fflush(nullptr);
  pid_t child = fork();
  if (child == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    // An empty value unsets the variable; JOB_NAME "" makes the job name fall back to argument 0.
    for (auto const& v : variables) {
      if (v.second.empty())
        unsetenv(v.first.c_str());
      else
        setenv(v.first.c_str(), v.second.c_str(), 1);
    }
    // This marker lets the child test run, and it skips anywhere else.
    setenv("KELVO_ENVIRONMENT_CHILD", "1", 1);
    // This runs the same binary again with argv[0] chosen by the test, which becomes argument 0.
    execv("/proc/self/exe", argv.data());
    // Reached only when execv fails; exit code 127 then fails the parent's status check.
    _exit(127);
  }
  // The parent closes its write end, so read sees end of file once the child exits.
  close(out[1]);
  std::string text;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Output is read until end of file or 60 seconds; the one-second poll lets the deadline be
  // checked again.
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd wait{out[0], POLLIN, 0};
    if (poll(&wait, 1, 1000) <= 0) continue;
    char buffer[4096];
    ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  close(out[0]);
  // A child that outlasts the deadline is killed first, so waitpid cannot block for ever.
  if (std::chrono::steady_clock::now() >= deadline) kill(child, SIGKILL);
  waitpid(child, &run.status, 0);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // Only "result:" lines are kept; "result:arg1=first" stores "first" under "arg1".
    if (line.rfind("result:", 0) == 0) {
      size_t equals = line.find('=');
      run.results[line.substr(7, equals - 7)] = line.substr(equals + 1);
    }
    start = end + 1;
  }
  return run;
}

std::string trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Run only through runAgain: reports what the argument routines see.
TEST(UtEnvironmentChild, DISABLED_Report) {
  // Skipped when run directly, since it reports on a command line chosen by runAgain.
  if (std::getenv("KELVO_ENVIRONMENT_CHILD") == nullptr) GTEST_SKIP();
  auto say = [](std::string const& name, std::string const& value) {
    std::printf("result:%s=%s\n", name.c_str(), value.c_str());
  };
  int32_t count = ut_iargc_();
  say("count", std::to_string(count));
  // Reads indexes 0 through count inclusive, which are the valid range.
  for (int32_t i = 0; i <= count; ++i) {
    char text[40];
    ut_getarg_(&i, text, sizeof text);
    say("arg" + std::to_string(i), trimmed(std::string(text, sizeof text)));
  }
  char text[40];
  int32_t beyond = count + 1, negative = -1;
  // failure gives back the failure message, which the parent compares as text.
  say("beyond", failure([&] { ut_getarg_(&beyond, text, sizeof text); }));
  say("negative", failure([&] { ut_getarg_(&negative, text, sizeof text); }));
  say("jobname", trimmed(field(128, ut_jobname_)));
  say("project", trimmed(field(20, ut_project_)));
  int32_t zero = 0, one = 1;
  say("deletezero", failure([&] { ut_delarg_(&zero); }));
  say("deletebeyond", failure([&] { ut_delarg_(&beyond); }));
  // After argument 1 is deleted, argument 1 is the old argument 2, and the count drops by one.
  ut_delarg_(&one);
  ut_getarg_(&one, text, sizeof text);
  say("afterdelete", trimmed(std::string(text, sizeof text)));
  say("countafterdelete", std::to_string(ut_iargc_()));
  std::fflush(stdout);
}

// --- environment -----------------------------------------------------------------

TEST(UtEnvironment, VariablesAreReadIntoBuffersAndFields) {
  setenv("UT_TEST_VARIABLE", "some value", 1);
  char buffer[32];
  std::memset(buffer, '?', sizeof buffer);
  // n = 31 leaves room for the NUL in the 32-byte buffer.
  EXPECT_EQ(UT_getenv("UT_TEST_VARIABLE", buffer, 31), -1);
  EXPECT_STREQ(buffer, "some value");
  EXPECT_EQ(UT_getenv("UT_TEST_VARIABLE", buffer, 4), -1);
  EXPECT_STREQ(buffer, "some");
  unsetenv("UT_TEST_VARIABLE");
  EXPECT_EQ(UT_getenv("UT_TEST_VARIABLE", buffer, 31), 0);
  EXPECT_STREQ(buffer, "");
  setenv("UT_TEST_VARIABLE", "", 1);
  // A set but empty variable still counts as set.
  EXPECT_EQ(UT_getenv("UT_TEST_VARIABLE", buffer, 31), -1);  // set, if empty

  setenv("UT_TEST_VARIABLE", "abcdef", 1);
  char value[4];
  // The name length 19 includes trailing blanks, which are trimmed before the lookup.
  EXPECT_EQ(ut_getenv_("UT_TEST_VARIABLE   ", value, 19, sizeof value), -1);
  EXPECT_EQ(std::string(value, 4), "abcd");
  char wide[8];
  EXPECT_EQ(ut_getenv_("UT_TEST_VARIABLE", wide, 16, sizeof wide), -1);
  EXPECT_EQ(std::string(wide, 8), "abcdef  ");
  EXPECT_EQ(ut_getenv_("UT_NOT_SET_ANYWHERE", wide, 19, sizeof wide), 0);
  EXPECT_EQ(std::string(wide, 8), "        ");
}

TEST(UtEnvironment, VariablesAreSetWithoutTrailingBlanksAndAlwaysReplaced) {
  EXPECT_EQ(UT_setenv("UT_SET_TEST  ", "first  ", 1), 0);
  EXPECT_STREQ(std::getenv("UT_SET_TEST"), "first");
  int32_t no = 0;
  // An overwrite of 0 still replaces the value, as the header says.
  EXPECT_EQ(ut_setenv_("UT_SET_TEST  ", "second value   ", &no, 13, 15), 0);
  EXPECT_STREQ(std::getenv("UT_SET_TEST"), "second value");
  EXPECT_EQ(UT_setenv("", "x", 1), -1);
  EXPECT_EQ(UT_setenv("A=B", "x", 1), -1);
  // A rejected name sets nothing at all.
  EXPECT_EQ(std::getenv("A"), nullptr);
}

TEST(UtEnvironment, CurrentDirectoryComesFromPwdFirst) {
  setenv("PWD", "/some/where/deep", 1);
  char buffer[64];
  EXPECT_STREQ(UT_getcwd(buffer, sizeof buffer), "/some/where/deep");
  EXPECT_STREQ(UT_getcwd(buffer, 6), "/some");  // n - 1 characters
  EXPECT_EQ(field(20, ut_getcwd_), padded("/some/where/deep", 20));
  unsetenv("PWD");
  char real[4096];
  ASSERT_NE(getcwd(real, sizeof real), nullptr);
  char ours[4096];
  // With PWD unset, the result must match getcwd.
  EXPECT_STREQ(UT_getcwd(ours, sizeof ours), real);
}

// --- identity -----------------------------------------------------------------------

TEST(UtEnvironment, ProcessAndUser) {
  EXPECT_EQ(UT_getpid(), getpid());
  EXPECT_EQ(ut_getpid_(), getpid());
  EXPECT_EQ(ut_getuid_(), static_cast<int32_t>(getuid()));
  passwd* entry = getpwuid(getuid());
  ASSERT_NE(entry, nullptr);
  std::string name = entry->pw_name;
  char buffer[64];
  EXPECT_STREQ(UT_getuser(buffer, 63), name.c_str());
  // n = 1 keeps one character and the NUL.
  EXPECT_STREQ(UT_getuser(buffer, 1), name.substr(0, 1).c_str());
  EXPECT_EQ(field(40, ut_getuser_), padded(name, 40));
  int32_t uid = static_cast<int32_t>(getuid());
  EXPECT_EQ(field(40, [&](char* f, int32_t n) { ut_username_(f, n, &uid); }), padded(name, 40));
  int32_t unknown = 1999999999;
  // An unknown uid leaves the '?' fill in place.
  EXPECT_EQ(field(8, [&](char* f, int32_t n) { ut_username_(f, n, &unknown); }), "????????");
}

TEST(UtEnvironment, HostAndMachine) {
  std::string host = realHost();
  char buffer[300];
  EXPECT_EQ(UT_hostname(buffer, 299), 0);
  EXPECT_EQ(std::string(buffer), host);
  EXPECT_EQ(UT_hostname(buffer, 1), 0);
  EXPECT_EQ(std::string(buffer), host.substr(0, 1));
  EXPECT_EQ(field(64, ut_hostname_), padded(host, 64));

  EXPECT_EQ(UT_ishostvalid("localhost"), 1);
  EXPECT_EQ(UT_ishostvalid(host.c_str()), 1);
  EXPECT_EQ(ut_ishostvalid_("localhost    ", 13), 1);
  EXPECT_EQ(UT_ishostvalid(""), 0);
  EXPECT_EQ(ut_ishostvalid_("     ", 5), 0);
  // The ".invalid" name is reserved, so it never resolves.
  EXPECT_EQ(UT_ishostvalid("no-such-host.invalid"), 0);

  EXPECT_EQ(ut_ismachine_("linux_64_s92", 12), -1);
  EXPECT_EQ(ut_ismachine_("linux_64_s92        ", 20), 0);  // the length must match
  EXPECT_EQ(ut_ismachine_("linux_64_s91", 12), 0);
  EXPECT_EQ(ut_ismachine_("linux_64_s9", 11), 0);
}

// --- job ---------------------------------------------------------------------------------

TEST(UtEnvironment, JobNameIsTheLastPartOfJobNameOrOfTheProgram) {
  setenv("JOB_NAME", "a/b/c", 1);
  EXPECT_EQ(field(128, ut_jobname_), padded("c", 128));
  setenv("JOB_NAME", "plain name  ", 1);
  char buffer[200];
  UT_jobname(buffer, 199);
  EXPECT_STREQ(buffer, "plain name");
  UT_jobname(buffer, 3);
  EXPECT_STREQ(buffer, "pla");
  setenv("JOB_NAME", "   ", 1);
  std::string program = program_invocation_name;
  // A blank JOB_NAME falls back to the last part of argument 0, which glibc exposes as
  // program_invocation_name.
  EXPECT_EQ(trimmed(field(128, ut_jobname_)), program.substr(program.rfind('/') + 1));
}

TEST(UtEnvironment, JobNumberReadsDigitsWithBlanksIgnored) {
  int32_t pid = getpid();
  struct Case {
    char const* value;
    int32_t expected;
  } const cases[] = {{"12 3", 123}, {"  42", 42}, {"-7", -7}, {"+8", 8}, {"0", 0},
                     {"123456789", 12345678}, {"abc", pid}, {"12a", pid}, {"", pid}, {"   ", pid}, {"-", pid}};
  for (Case const& c : cases) {
    setenv("JOB_NUMBER", c.value, 1);
    EXPECT_EQ(ut_jobnumber_(), c.expected) << '"' << c.value << '"';
    EXPECT_EQ(UT_jobnumber(), c.expected) << '"' << c.value << '"';
  }
  unsetenv("JOB_NUMBER");
  EXPECT_EQ(ut_jobnumber_(), pid);
}

TEST(UtEnvironment, JobProjectIsAtMostTwentyCharacters) {
  setenv("JOB_PROJECT", "north_sea", 1);
  EXPECT_EQ(field(24, ut_jobproject_), padded("north_sea", 24));
  setenv("JOB_PROJECT", "a_project_name_longer_than_twenty", 1);
  EXPECT_EQ(field(24, ut_jobproject_), padded("a_project_name_longe", 24));
  unsetenv("JOB_PROJECT");
  EXPECT_EQ(field(24, ut_jobproject_), padded("", 24));
}

TEST(UtEnvironment, ProjectAdministratorComesFromTheSiteParameters) {
  // With no PROJECT_ADMIN defined yet, the call must fail with this message.
  EXPECT_EQ(failure([] {
              char text[128];
              ut_gettpa_(text, sizeof text);
            }),
            "UT_gettpa: PROJECT_ADMIN SG parameter not defined.");
  // Defining the parameter in the test double makes the next read succeed.
  TestDoubles::siteParameters()["PROJECT_ADMIN"] = "admin@site";
  EXPECT_EQ(field(128, ut_gettpa_), padded("admin@site", 128));
  char buffer[129];
  EXPECT_STREQ(UT_gettpa(buffer), "admin@site");
}

TEST(UtEnvironment, SiteParameterListsAreReadAndRemoved) {
  TestDoubles::siteParameters()["UT_SOME_PARAMETER"] = "  value with blanks  ";
  std::string value;
  // The first call also creates the lists' root, so the figure taken after it counts only the
  // lists themselves.
  EXPECT_TRUE(UtEnvironment::siteParameter("UT_SOME_PARAMETER", value));  // makes the lists' root
  int32_t live = UT_meminfo(1);
  EXPECT_TRUE(UtEnvironment::siteParameter("UT_SOME_PARAMETER", value));
  EXPECT_EQ(value, "  value with blanks");
  // If the list read on the second call were not removed, the figure would have grown.
  EXPECT_EQ(UT_meminfo(1), live);  // the list is gone
  EXPECT_FALSE(UtEnvironment::siteParameter("UT_NO_SUCH_PARAMETER", value));
}

TEST(UtEnvironment, ProjectComesFromTheHomeFile) {
  // The process id in the directory name keeps runs that happen at the same time apart.
  std::string home = testing::TempDir() + "home_" + std::to_string(getpid());
  mkdir(home.c_str(), 0755);
  setenv("HOME", home.c_str(), 1);
  // Before the file exists, the project is blank.
  EXPECT_EQ(field(20, ut_project_), padded("", 20));
  // Leading blanks are skipped and only the first word is kept.
  std::ofstream(home + "/.project") << "   myproject and more words\nsecond line\n";
  EXPECT_EQ(field(20, ut_project_), padded("myproject", 20));
  std::ofstream(home + "/.project") << "a_very_long_project_name_indeed\n";
  // The 24-wide field shows the cut to 20 characters, followed by padding.
  EXPECT_EQ(field(24, ut_project_), padded("a_very_long_project_", 24));
  std::ofstream(home + "/.project") << "    \n";
  EXPECT_EQ(field(20, ut_project_), padded("", 20));
  std::remove((home + "/.project").c_str());
  rmdir(home.c_str());
}

// --- the argument list, seen by this program started again ---------------------------------

TEST(UtEnvironment, ArgumentsOfTheCommandLine) {
  ChildRun run = runAgain("/usr/bin/prog", {"first", "second arg", "third"}, {{"JOB_NAME", ""}});
  ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status;
  auto& r = run.results;
  EXPECT_EQ(r["count"], "5");  // three of the test's, two that choose the child test
  EXPECT_EQ(r["arg0"], "/usr/bin/prog");
  EXPECT_EQ(r["arg1"], "first");
  EXPECT_EQ(r["arg2"], "second arg");
  EXPECT_EQ(r["arg3"], "third");
  EXPECT_EQ(r["arg5"], "--gtest_also_run_disabled_tests");
  EXPECT_EQ(r["beyond"], "UT_getarg: Cannot ask for more arguments than were supplied.");
  EXPECT_EQ(r["negative"], "UT_getarg: Cannot ask for negative arguments.");
  // With JOB_NAME unset in the child, the job name is "prog", taken from "/usr/bin/prog".
  EXPECT_EQ(r["jobname"], "prog");
  EXPECT_EQ(r["deletezero"], "UT_delarg: Cannot delete zero or negative arguments.");
  EXPECT_EQ(r["deletebeyond"], "UT_delarg: Cannot delete more arguments than were supplied.");
  // Argument 1 was deleted, so the old argument 2 moved down.
  EXPECT_EQ(r["afterdelete"], "second arg");
  EXPECT_EQ(r["countafterdelete"], "4");
}

TEST(UtEnvironment, ProjectOptionOfTheCommandLine) {
  std::string home = testing::TempDir() + "home_" + std::to_string(getpid());
  mkdir(home.c_str(), 0755);
  std::ofstream(home + "/.project") << "fromfile\n";
  struct Case {
    std::vector<std::string> arguments;
    char const* project;
  } const cases[] = {
      {{"-P", "given words"}, "given"},
      {{"x", "-p", "second", "-p", "third"}, "second"},
      {{"-p", "-other"}, "fromfile"},  // the first -p with a following argument decides
      {{"-q", "nothing"}, "fromfile"},
  };
  for (Case const& c : cases) {
    ChildRun run = runAgain("prog", c.arguments, {{"HOME", home}});
    EXPECT_EQ(run.results["project"], c.project) << c.arguments[0] << " " << c.arguments[1];
  }
  std::remove((home + "/.project").c_str());
  rmdir(home.c_str());
}

// Builds a list the same way ut_getlist_ does but separately, to check the fallback without
// touching ut_args_.
TEST(UtEnvironment, ArgumentListWithoutACommandLine) {
  int32_t root = ss_init_(), length = 7;
  int32_t codes[1] = {0x11184C10};
  int32_t list = ss_define_(&root, &length, codes);
  ut_getlistc_(&list);
  EXPECT_EQ(ih[list + 6], 0);
  char text[8];
  int32_t four = 4;
  ss_gettext_(text, sizeof text, &list, &four);
  // The placeholder comes back blank padded to the 8-byte field.
  EXPECT_EQ(std::string(text, 8), "hesk?   ");
}

}  // namespace
