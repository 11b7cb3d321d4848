// Job context, default servers, release name and the start-up helpers.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <new>
#include <string>

#include "baselib/base/UtMemory.h"
#include "utility/hUtl.h"
#include "utility/testing/TestSupport.h"
#include "utility/testing/UtilityTables.h"

namespace {

// Built from both c_str() and length(), so comparisons see exactly the characters the hString
// holds.
std::string str(hString const& s) { return std::string(s.c_str(), static_cast<std::size_t>(s.length())); }

// "(unset)" tells an absent variable apart from an empty one in the expectations.
std::string env(char const* name) {
  char const* value = std::getenv(name);
  return value != nullptr ? value : "(unset)";
}

class hUtlJobTest : public UtilityTablesTest {};

TEST_F(hUtlJobTest, JobNumbersFromTheEnvironment) {
  struct Case {
    char const* value;  // null: unset
    long long expected;
  };
  // Covers an unset, an empty and a blank value (each gives 0), a value beyond 32 bits, a negative
  // value, and trailing non-digits, where only the leading digits are read.
  Case const cases[] = {
      {nullptr, 0}, {"", 0}, {"   ", 0}, {"42", 42}, {"99999999999", 99999999999LL}, {"-5", -5}, {"12abc", 12},
  };
  struct Getter {
    char const* variable;
    std::function<long long()> get;
  };
  // Every case runs through all three getters, since all of them read through readNumber.
  Getter const getters[] = {
      {"HESK_JOBNUMBER", hUtl::getHeskJobNumber},
      {"HESK_JOBID", hUtl::getHeskJobID},
      {"HESK_JOBDECKID", hUtl::getHeskJobDeckID},
  };
  for (Getter const& g : getters) {
    for (Case const& c : cases) {
      setOrUnsetEnv(g.variable, c.value);
      EXPECT_EQ(g.get(), c.expected) << g.variable << "=" << (c.value ? c.value : "(unset)");
    }
  }
}

TEST_F(hUtlJobTest, JobSettersWriteTheEnvironment) {
  hUtl::setHeskJobNumber(42);
  EXPECT_EQ(env("HESK_JOBNUMBER"), "42");
  // The value 2^40 checks 64-bit values in both directions: the environment receives
  // "1099511627776", and reading it back gives the same number.
  hUtl::setHeskJobNumber(1LL << 40);
  EXPECT_EQ(env("HESK_JOBNUMBER"), "1099511627776");
  EXPECT_EQ(hUtl::getHeskJobNumber(), 1LL << 40);
  hUtl::setHeskJobID(-7);
  EXPECT_EQ(env("HESK_JOBID"), "-7");
  hUtl::setHeskJobDeckID(9000000000LL);
  EXPECT_EQ(hUtl::getHeskJobDeckID(), 9000000000LL);

  ::unsetenv("HESK_JOBDECKNAME");
  ::unsetenv("HESK_FULLPROJECTNAME");
  // With both variables unset, the text getters return empty strings rather than failing.
  EXPECT_EQ(str(hUtl::getHeskJobDeckName()), "");
  EXPECT_EQ(str(hUtl::getHeskFullProjectName()), "");
  hUtl::setHeskJobDeckName("deck one");
  hUtl::setHeskFullProjectName("KELVO:srv:host:proj");
  EXPECT_EQ(env("HESK_JOBDECKNAME"), "deck one");
  EXPECT_EQ(str(hUtl::getHeskJobDeckName()), "deck one");
  EXPECT_EQ(str(hUtl::getHeskFullProjectName()), "KELVO:srv:host:proj");
}

// This expects the initial 0 and false, so it relies on no earlier test in the same process having
// set them.
TEST_F(hUtlJobTest, JobStepAndBatchFlagAreKeptInTheProcess) {
  EXPECT_EQ(hUtl::getHeskJobStep(), 0);
  EXPECT_FALSE(hUtl::isHeskBatchJob());
  hUtl::setHeskJobStep(3);
  hUtl::setHeskBatchJob(true);
  EXPECT_EQ(hUtl::getHeskJobStep(), 3);
  EXPECT_TRUE(hUtl::isHeskBatchJob());
}

// Points the database configuration at a new file in dir. An ASSERT inside this void helper
// returns only from the helper, not from the calling test.
void useDatabaseConfig(TestDirectory const& dir, char const* content) {
  ASSERT_EQ(::setenv("HDATABASES_DATABASECONFIG", dir.write("DatabaseConfig.ini", content).c_str(), 1), 0);
}

TEST_F(hUtlJobTest, DefaultServersFromTheEnvironmentThenTheConfiguration) {
  TestDirectory dir;
  // The expectations show the [Site] section chosen for the domain "site", and only the first of
  // the comma-separated production databases, prod1, coming back.
  useDatabaseConfig(dir, "[Site]\nProductionDatabase=prod1,prod2\nDevelopmentDatabase=dev1\n[Bare]\n");
  ASSERT_EQ(::setenv("HESK_DOMAIN", "site", 1), 0);
  ASSERT_EQ(::setenv("HESKSERVER", "envserver", 1), 0);
  ASSERT_EQ(::setenv("HESKDEVSERVER", "envdev", 1), 0);
  EXPECT_EQ(str(hUtl::getDefaultServer()), "envserver");
  EXPECT_EQ(str(hUtl::getDefaultDevServer()), "envdev");

  // Blank and empty values do not count as set; both fall through to the configuration.
  ASSERT_EQ(::setenv("HESKSERVER", "  ", 1), 0);
  ASSERT_EQ(::setenv("HESKDEVSERVER", "", 1), 0);
  EXPECT_EQ(str(hUtl::getDefaultServer()), "prod1");
  EXPECT_EQ(str(hUtl::getDefaultDevServer()), "dev1");

  // An entry without databases gives empty names, not the built-in table.
  ASSERT_EQ(::setenv("HESK_DOMAIN", "bare", 1), 0);
  EXPECT_EQ(str(hUtl::getDefaultServer()), "");
  EXPECT_EQ(str(hUtl::getDefaultDevServer()), "");
}

// The configuration has no entry for the host, so the lookup throws and the built-in table
// decides. The mixed-case domain shows that matching ignores case.
TEST_F(hUtlJobTest, DefaultServersFromTheBuiltInTable) {
  TestDirectory dir;
  ::unsetenv("HESKSERVER");
  ::unsetenv("HESKDEVSERVER");
  // A configuration without this domain.
  useDatabaseConfig(dir, "[Elsewhere]\nProductionDatabase=p\n");
  ASSERT_EQ(::setenv("HESK_DOMAIN", "North.Kelvo.Net", 1), 0);
  EXPECT_EQ(str(hUtl::getDefaultServer()), "kvsrv01");
  EXPECT_EQ(str(hUtl::getDefaultDevServer()), "kvdevn");
  ASSERT_EQ(::setenv("HESK_DOMAIN", "south.kelvo.net", 1), 0);
  EXPECT_EQ(str(hUtl::getDefaultServer()), "kvsrv01");
  EXPECT_EQ(str(hUtl::getDefaultDevServer()), "kvdevs");
  ASSERT_EQ(::setenv("HESK_DOMAIN", "field.kelvo.net", 1), 0);
  EXPECT_EQ(str(hUtl::getDefaultServer()), "kvsrv04");

  // For an unlisted domain, both getters raise a UtlExcept whose text names the variable to set.
  ASSERT_EQ(::setenv("HESK_DOMAIN", "unknown.example", 1), 0);
  UtlExcept e = catchUtlExcept([] { hUtl::getDefaultServer(); });
  EXPECT_EQ(str(e.getMethod()), "hUtl::getDefaultServer");
  EXPECT_EQ(str(e.getReason()), "Unknown domain name unknown.example. Try setenv HESKSERVER servername.");
  UtlExcept dev = catchUtlExcept([] { hUtl::getDefaultDevServer(); });
  EXPECT_EQ(str(dev.getMethod()), "hUtl::getDefaultDevServer");
  EXPECT_EQ(str(dev.getReason()), "Unknown domain name unknown.example. Try setenv HESKDEVSERVER servername.");
}

// A configuration path to a file that does not exist also falls back to the built-in table.
TEST_F(hUtlJobTest, DefaultServerWithoutAConfigurationFile) {
  TestDirectory dir;
  ::unsetenv("HESKSERVER");
  ASSERT_EQ(::setenv("HDATABASES_DATABASECONFIG", dir.file("missing.ini").c_str(), 1), 0);
  ASSERT_EQ(::setenv("HESK_DOMAIN", "lab.kelvo.net", 1), 0);
  EXPECT_EQ(str(hUtl::getDefaultServer()), "kvsrv03");
}

TEST_F(hUtlJobTest, ReleaseName) {
  struct Case {
    char const* hrel;
    char const* release;
  };
  // "/x/y/rel/" still gives "y", because only the text before "rel" counts. "ab/rel" gives "",
  // because no '/' comes before the character preceding "rel". "/rel" gives "", because the scan
  // would have to start below index 0.
  Case const cases[] = {
      {"/a/b/rel", "b"}, {"/x/y/rel/", "y"}, {"/opt/none", ""}, {"rel", ""}, {"ab/rel", ""}, {"/rel", ""},
      {"/home/u/release/rel", "u"},
  };
  for (Case const& c : cases) {
    ASSERT_EQ(::setenv("HREL", c.hrel, 1), 0);
    EXPECT_EQ(str(hUtl::getRelease()), c.release) << c.hrel;
  }
}

// --- process-ending paths: run in a child process ---------------------------

struct ChildResult {
  // Stays -1 until waitpid fills it in.
  int status = -1;
  std::string err;
};

// Runs body in a child process with standard output and error in files;
// waits at most 60 seconds for it.
ChildResult runInChild(TestDirectory const& dir, std::function<void()> body) {
  std::string errFile = dir.file("child.err");
  std::string outFile = dir.file("child.out");
  // Flushing both streams before fork keeps buffered parent output from being written a second
  // time by the child.
  std::fflush(stdout);
  std::fflush(stderr);
  pid_t pid = ::fork();
  if (pid == 0) {
    int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(err, 2);
    ::dup2(out, 1);
    // _exit(99) is reached only if body returns. It skips the atexit handlers and stream flushing
    // the child inherited from the test runner, and the status 99 marks the body as not having
    // ended the process.
    body();
    ::_exit(99);
  }
  ChildResult result;
  // 6000 polls 10 ms apart give the 60-second limit. On the last poll the child is killed and
  // reaped, and the test is marked failed.
  for (int waited = 0; waited < 6000; ++waited) {
    pid_t done = ::waitpid(pid, &result.status, WNOHANG);
    if (done == pid) break;
    if (waited == 5999) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &result.status, 0);
      ADD_FAILURE() << "child did not end";
    }
    ::usleep(10000);
  }
  // Only standard error is read back; standard output goes to its own file so it cannot mix in.
  result.err = TestDirectory::read(errFile);
  return result;
}

// A stack-dump program that tells on standard error for which process it ran.
void putStackDumpStandIn(TestDirectory const& dir) {
  // A script that prints "stack of" followed by its first argument. Putting its directory first on
  // PATH makes it the program found by that name.
  dir.write("bin/hStackDump", "#!/bin/sh\necho \"stack of $1\" >&2\n", true);
  std::string path = dir.file("bin") + ":" + env("PATH");
  ASSERT_EQ(::setenv("PATH", path.c_str(), 1), 0);
}

// Reproduces exactly the opening text that signalHandler writes to stderr.
std::string banner() { return "\n ***** Signal caught on " + str(hUtl::gethostname()) + " **** \nReceived Signal:"; }

TEST_F(hUtlJobTest, SignalHandlerReportsAndExitsWithTheSignalNumber) {
  TestDirectory dir;
  putStackDumpStandIn(dir);
  struct Case {
    int signal;
    char const* text;
  };
  // 40 has no text, so the handler prints the number instead. All of these exit with their signal
  // number as status, unlike SIGTERM's plain exit and SIGSEGV's abort.
  Case const cases[] = {
      {1, "SIGHUP Hangup detected on controlling terminal or death of controlling process."},
      {3, "SIGQUIT Quit from keyboard."},
      {7, "SIGBUS Bus error (bad memory access)."},
      {8, "SIGFPE Floating point exception."},
      {13, "SIGPIPE Broken pipe:write to pipe with no readers."},
      {29, "SIGPOLL Pollable event (Sys V). Synonym of SIGIO."},
      {31, "SIGSYS Bad argument to routine (SVID)."},
      {40, "40"},
  };
  for (Case const& c : cases) {
    // Each call runs in a child process, because the handler ends the process it runs in.
    ChildResult r = runInChild(dir, [&] { hUtl::signalHandler(c.signal); });
    ASSERT_TRUE(WIFEXITED(r.status)) << c.signal;
    EXPECT_EQ(WEXITSTATUS(r.status), c.signal);
    // The stack-dump program ran on the child's own process id.
    std::string prefix = banner() + c.text + "\nstack of ";
    // Expected order on stderr: the banner, the signal text and a newline, then the stack-dump
    // output.
    EXPECT_EQ(r.err.substr(0, prefix.size()), prefix) << r.err;
    EXPECT_NE(r.err.find("stack of "), std::string::npos);
  }
}

TEST_F(hUtlJobTest, SignalHandlerTermHasNoStackTrace) {
  TestDirectory dir;
  putStackDumpStandIn(dir);
  ChildResult r = runInChild(dir, [] { hUtl::signalHandler(SIGTERM); });
  ASSERT_TRUE(WIFEXITED(r.status));
  EXPECT_EQ(WEXITSTATUS(r.status), 15);
  // The whole of stderr is compared, so any stack output would make this fail.
  EXPECT_EQ(r.err, banner() + "SIGTERM Termination signal.\n");
}

TEST_F(hUtlJobTest, SignalHandlerAbortsOnSegmentationFault) {
  TestDirectory dir;
  putStackDumpStandIn(dir);
  ChildResult r = runInChild(dir, [] { hUtl::signalHandler(SIGSEGV); });
  ASSERT_TRUE(WIFSIGNALED(r.status));
  EXPECT_EQ(WTERMSIG(r.status), SIGABRT);
  // 34 is the length of "SIGSEGV Invalid memory reference." with its newline. Only that much is
  // compared, since a stack dump follows it.
  EXPECT_EQ(r.err.substr(0, banner().size() + 34), banner() + "SIGSEGV Invalid memory reference.\n");
}

// Expects that merely loading the library leaves every listed signal and the new-handler as they
// were.
TEST_F(hUtlJobTest, NothingIsInstalledAtLoadTime) {
  for (int signal : {SIGHUP, SIGQUIT, SIGILL, SIGFPE, SIGSEGV, SIGTERM, SIGBUS, SIGSYS}) {
    struct sigaction current;
    ASSERT_EQ(::sigaction(signal, nullptr, &current), 0);
    EXPECT_NE(current.sa_handler, &hUtl::signalHandler) << signal;
  }
  EXPECT_EQ(std::get_new_handler(), nullptr);
}

// Only the first start of a job does its once-only steps: the two start
// cases run in processes of their own (utility/CMakeLists.txt).
TEST_F(hUtlJobTest, StartHeskInstallsTheSignalHandlerOnTheFirstCallOnly) {
  TestDirectory dir;
  putStackDumpStandIn(dir);
  // The expected font path contains "//": releaseDirectory() taken from this HREL ends in '/', and
  // startHesk appends a path that begins with '/'.
  ASSERT_EQ(::setenv("HREL", "/opt/kelvo/rel", 1), 0);
  ::unsetenv("MORVAT_FONT_PATH");
  ::umask(022);
  // A nonzero mask and mmap limit are set first, so the checks prove that startHesk changed them.
  UT_mallopt_setDefaultMmapMax(5);

  hUtl::startHesk(true);
  // umask returns the old mask, so this call both reads the 0 that startHesk set and puts back
  // 022.
  EXPECT_EQ(::umask(022), 0u);
  EXPECT_EQ(UT_mallopt_getDefaultMmapMax(), 0);
  EXPECT_EQ(env("MORVAT_FONT_PATH"), "/opt/kelvo/rel//Morvat/fonts");
  EXPECT_EQ(std::get_new_handler(), &hUtl::outOfMemoryHandler);
  for (int signal : {SIGHUP, SIGQUIT, SIGILL, SIGFPE, SIGSEGV, SIGTERM, SIGBUS, SIGSYS}) {
    struct sigaction current;
    ASSERT_EQ(::sigaction(signal, nullptr, &current), 0);
    EXPECT_EQ(current.sa_handler, &hUtl::signalHandler) << signal;
  }
  struct sigaction interrupt;
  ASSERT_EQ(::sigaction(SIGINT, nullptr, &interrupt), 0);
  // SIGINT is left as it was.
  EXPECT_NE(interrupt.sa_handler, &hUtl::signalHandler);

  // A delivered signal reaches the handler.
  ChildResult r = runInChild(dir, [] { ::raise(SIGQUIT); });
  ASSERT_TRUE(WIFEXITED(r.status));
  EXPECT_EQ(WEXITSTATUS(r.status), SIGQUIT);
  EXPECT_EQ(r.err.substr(0, banner().size()), banner());

  // Later calls set the mask and the new-handler again, nothing else.
  ::signal(SIGQUIT, SIG_DFL);
  ASSERT_EQ(::setenv("MORVAT_FONT_PATH", "/fonts", 1), 0);
  ASSERT_EQ(::setenv("HREL", "/other", 1), 0);
  // The new-handler, the mask and the mmap limit are changed, so the second call must set them
  // again. The font path and HREL are also changed, to show the font variable is no longer
  // touched.
  std::set_new_handler(nullptr);
  ::umask(077);
  UT_mallopt_setDefaultMmapMax(5);
  hUtl::startHesk(true);
  EXPECT_EQ(::umask(022), 0u);
  EXPECT_EQ(UT_mallopt_getDefaultMmapMax(), 0);
  EXPECT_EQ(env("MORVAT_FONT_PATH"), "/fonts");
  EXPECT_EQ(std::get_new_handler(), &hUtl::outOfMemoryHandler);
  struct sigaction quit;
  ASSERT_EQ(::sigaction(SIGQUIT, nullptr, &quit), 0);
  EXPECT_EQ(quit.sa_handler, SIG_DFL);
}

// This needs a process in which startHesk has never run; otherwise the first-call branch would
// already be spent.
TEST_F(hUtlJobTest, StartHeskWithoutSignalHandler) {
  ASSERT_EQ(::setenv("MORVAT_FONT_PATH", "/kept", 1), 0);
  hUtl::startHesk(false);
  EXPECT_EQ(env("MORVAT_FONT_PATH"), "/kept");
  struct sigaction current;
  ASSERT_EQ(::sigaction(SIGHUP, nullptr, &current), 0);
  EXPECT_NE(current.sa_handler, &hUtl::signalHandler);
  // The first call is spent: asking for the handler later installs nothing.
  hUtl::startHesk(true);
  // Passing true on a later call installs nothing, because the first call used up the once-only
  // steps.
  ASSERT_EQ(::sigaction(SIGHUP, nullptr, &current), 0);
  EXPECT_NE(current.sa_handler, &hUtl::signalHandler);
}

TEST_F(hUtlJobTest, OutOfMemoryHandler) {
  std::set_new_handler(hUtl::outOfMemoryHandler);
  testing::internal::CaptureStderr();
  // Called directly, the handler writes its message to stderr, throws bad_alloc, and leaves the
  // new-handler cleared.
  EXPECT_THROW(hUtl::outOfMemoryHandler(), std::bad_alloc);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "\nMEMORY: process could not allocate any more memory.\n\n");
  EXPECT_EQ(std::get_new_handler(), nullptr);
}

}  // namespace
