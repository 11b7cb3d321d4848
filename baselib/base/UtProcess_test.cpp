/*
 * Tests the process services against test doubles. TestDoubles records the seam calls the start-up
 * makes and serves site parameters from its map, and failure() captures the text of a failed call.
 * Traps, abort and exit are checked in death tests, each in its own process. Commands run small
 * shell scripts, written to scratch directories, that echo their arguments, so quoting,
 * redirection and background handling show in the files they write.
 */
#include "baselib/base/UtProcess.h"

#include <fcntl.h>
#include <fenv.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "baselib/base/SsStructure.h"
#include "baselib/base/testing/TestDoubles.h"
#include "utility/UtlExcept.h"
#include "utility/testing/TestSupport.h"

namespace {

// Empty while the file does not exist yet, since a stream that failed to open yields nothing.
std::string contents(std::string const& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Waits (at most a minute) until the file holds the text a background
// command is to leave there; its contents then.
std::string awaitContents(std::string const& path, std::string const& expected) {
  // A background command may finish after UT_newsystem returns, so the file is polled every 20 ms.
  // On timeout the last contents are returned, so the failing comparison shows them.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::string text = contents(path);
  while (text != expected && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    text = contents(path);
  }
  return text;
}

// A program that lists its arguments, one "[argument]" a line, and then
// writes "err" on standard error.
std::string argumentLister(std::string const& directory) {
  std::string path = directory + "/lister";
  // Writing "err" on standard error lets a test see whether standard error was redirected too.
  std::ofstream(path) << "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done\necho err >&2\n";
  chmod(path.c_str(), 0755);
  return path;
}

// --- start-up -------------------------------------------------------------------------

TEST(UtProcess, NothingIsSetAtLoad) {
  // No trap is enabled until the start-up asks for it.
  EXPECT_EQ(fegetexcept(), 0);
  // No seam has been called before any start-up.
  EXPECT_TRUE(TestDoubles::calls().empty());
}

TEST(UtProcess, StartUpRunsOnceInItsOrder) {
  // Only the presence of OPDEBUG matters: an empty value still turns operator debugging on.
  setenv("OPDEBUG", "", 1);
  UT_kelvo("");
  // The expected order is site parameters, operator debugging, then accounting; an empty site name
  // reaches sg_open_ as one blank.
  EXPECT_EQ(TestDoubles::calls(), (std::vector<std::string>{"sg_open_ < >", "oc_debug_", "ut_initaccnt_"}));
  ASSERT_NE(ih, nullptr);
  ASSERT_NE(i8h, nullptr);
  EXPECT_NE(ih[1], 0);  // both workspaces have their roots
  EXPECT_NE(i8h[1], 0);
  EXPECT_EQ(fegetexcept(), 0);  // UT_FPECHECK is not set
  UT_kelvo("another site");
  char site[] = "site";
  ut_kelvo_(site, 4);
  // Still three calls, because the later start-ups with other names returned at once.
  EXPECT_EQ(TestDoubles::calls().size(), 3u);
}

TEST(UtProcess, StartUpWithoutOperatorDebuggingPassesTheSiteName) {
  unsetenv("OPDEBUG");
  // The name's blank padding is passed on untrimmed.
  ut_kelvo_("my_site   ", 10);
  EXPECT_EQ(TestDoubles::calls(), (std::vector<std::string>{"sg_open_ <my_site   >", "ut_initaccnt_"}));
}

TEST(UtProcess, SiteParametersThatFailToOpenFailTheStartUp) {
  TestDoubles::siteOpenStatus() = -3;
  // The status -3 is printed in 9 columns after the message's leading blank, so two blanks follow
  // the routine's colon.
  EXPECT_EQ(failure([] { UT_kelvo("x"); }), "UT_kelvo:  Unsuccessful SG_open.       -3");
  // The failure stops the start-up before accounting.
  EXPECT_EQ(TestDoubles::calls(), (std::vector<std::string>{"sg_open_ <x>"}));
}

TEST(UtProcess, SiteParametersMissingStillStartUp) {
  TestDoubles::siteOpenStatus() = -5;
  unsetenv("OPDEBUG");
  UT_kelvo("x");
  EXPECT_EQ(TestDoubles::calls(), (std::vector<std::string>{"sg_open_ <x>", "ut_initaccnt_"}));
}

// --- floating-point traps, in child processes ----------------------------------------------

// Divides by zero with the traps set from the parameter: a trap ends the
// process with status 3 (its handler says so), no trap with status 0.
void divideByZero(char const* parameter) {
  if (parameter != nullptr) TestDoubles::siteParameters()["UT_FPECHECK"] = parameter;
  // The handler uses only write and _exit, which may be called from a signal handler.
  UT_signal(SIGFPE,
            [](int) {
              char const line[] = "floating-point trap\n";
              ssize_t written = write(STDERR_FILENO, line, sizeof line - 1);
              (void)written;
              _exit(3);
            },
            -1);
  UT_fpmode();
  // volatile keeps the division from being folded at compile time, so it runs under the traps as
  // they were set.
  volatile double zero = 0.0;
  volatile double result = 1.0 / zero;
  (void)result;
  std::exit(0);
}

TEST(UtProcessDeathTest, FloatingPointTrapsFollowTheSiteParameter) {
  for (char const* yes : {"yes", "YES", "Yes"})
    EXPECT_EXIT(divideByZero(yes), testing::ExitedWithCode(3), "floating-point trap") << yes;
  // Near misses, an empty value, a leading blank and (below) a missing parameter all leave the
  // traps off.
  for (char const* no : {"yess", "ye", "no", "", " yes"})
    EXPECT_EXIT(divideByZero(no), testing::ExitedWithCode(0), "") << no;
  EXPECT_EXIT(divideByZero(nullptr), testing::ExitedWithCode(0), "");
}

TEST(UtProcessDeathTest, StartUpSetsTheTrapsWhenTheSiteAsks) {
  TestDoubles::siteParameters()["UT_FPECHECK"] = "yes";
  // Runs in a child, so the enabled traps do not remain in the test process.
  EXPECT_EXIT(
      {
        UT_kelvo("");
        std::exit(fegetexcept() == (FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW) ? 5 : 6);
      },
      testing::ExitedWithCode(5), "");
}

// --- stop, exit, fork ------------------------------------------------------------------------------

TEST(UtProcessDeathTest, AbortPrintsATracebackAndExitsWithOne) {
  // The traceback comes before the accounting double's line, which carries status 1.
  EXPECT_EXIT(UT_abort(), testing::ExitedWithCode(1), " Traceback:\n  #0 .*ut_endaccnt_ 1\n");
  EXPECT_EXIT(ut_abort_(), testing::ExitedWithCode(1), "ut_endaccnt_ 1");
}

TEST(UtProcessDeathTest, ExitClosesTheAccountingRecord) {
  int32_t status = 2;
  // ut_exit_ closes the accounting record with its status, while UT_exit writes nothing.
  EXPECT_EXIT(ut_exit_(&status), testing::ExitedWithCode(2), "^ut_endaccnt_ 2\n$");
  EXPECT_EXIT(UT_exit(4), testing::ExitedWithCode(4), "^$");
}

TEST(UtProcess, ForkedChildExitsWithoutAccounting) {
  // Captured before the fork, so the child's standard error goes into the same capture.
  testing::internal::CaptureStderr();
  int32_t child = ut_fork_();
  if (child == 0) {
    // The child exits 3 only if it sees the child flag; 9 would show the flag missing.
    int32_t status = UT_IAMACHILD == -1 ? 3 : 9;
    ut_exit_(&status);
  }
  ASSERT_GT(child, 0);
  EXPECT_EQ(UT_IAMACHILD, 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  // The child wrote no accounting line.
  EXPECT_EQ(captured(testing::internal::GetCapturedStderr).find("ut_endaccnt_"), std::string::npos);
}

// --- signals -----------------------------------------------------------------------------------

volatile sig_atomic_t theSignalsSeen = 0;
// The handler touches only a volatile sig_atomic_t.
void countSignal(int) { theSignalsSeen = theSignalsSeen + 1; }

TEST(UtProcess, SignalActionsAreInstalledQueriedAndRestored) {
  theSignalsSeen = 0;
  int32_t action = 99;
  UT_signal(SIGUSR1, countSignal, -1);
  EXPECT_EQ(UT_qsignal(SIGUSR1, &action), &countSignal);
  EXPECT_EQ(action, -1);
  // raise delivers an unblocked signal to the calling thread before it returns, so the count can
  // be checked at once.
  raise(SIGUSR1);
  EXPECT_EQ(theSignalsSeen, 1);

  int32_t signal = SIGUSR1, ignore = 0, restore = 1;
  ut_signal_(&signal, nullptr, &ignore);
  EXPECT_EQ(ut_qsignal_(&signal, &action), nullptr);
  EXPECT_EQ(action, 0);
  raise(SIGUSR1);
  EXPECT_EQ(theSignalsSeen, 1);
  ut_signal_(&signal, nullptr, &restore);
  EXPECT_EQ(UT_qsignal(SIGUSR1, &action), nullptr);
  EXPECT_EQ(action, 1);

  // Signals above 31 are left alone.
  UT_signal(40, countSignal, -1);
  EXPECT_EQ(UT_qsignal(40, &action), nullptr);
  EXPECT_EQ(action, 1);
}

TEST(UtProcess, BadSignalRequestsFailTheCall) {
  EXPECT_EQ(failure([] { UT_signal(SIGUSR1, countSignal, 2); }), "UT_signal: Unknown action (2) requested.");
  // SIGKILL cannot be caught, so sigaction refuses it with EINVAL; signal 0 is refused the same
  // way when queried.
  EXPECT_EQ(failure([] { UT_signal(SIGKILL, countSignal, -1); }),
            "UT_signal: Error " + std::to_string(EINVAL) + " installing signal action.");
  int32_t action = 0;
  EXPECT_EQ(failure([&] { UT_qsignal(0, &action); }),
            "UT_qsignal: Error " + std::to_string(EINVAL) + " querying signal action.");
}

TEST(UtProcess, BlockedSignalsWaitUntilTheMaskIsReplaced) {
  theSignalsSeen = 0;
  UT_signal(SIGUSR2, countSignal, -1);
  // Bit SIGUSR2 - 1 stands for SIGUSR2 in the mask.
  int32_t usr2 = int32_t(1) << (SIGUSR2 - 1);
  int32_t before = UT_sigblock(usr2);
  EXPECT_EQ(before & usr2, 0);
  raise(SIGUSR2);
  // While blocked, the signal stays pending and the handler has not run.
  EXPECT_EQ(theSignalsSeen, 0);
  int32_t mask = before;
  // Restoring the earlier mask returns the one set above, SIGUSR2 plus what was blocked before,
  // and delivers the pending signal.
  EXPECT_EQ(ut_sigblock_(&mask), usr2 | before);
  EXPECT_EQ(theSignalsSeen, 1);  // delivered once unblocked
}

// --- commands without a shell ------------------------------------------------------------------

TEST(UtProcess, CommandWithQuotesRedirectionsAndBackground) {
  TestDirectory scratch;
  std::string directory = scratch.path();
  std::string lister = argumentLister(directory);
  std::string out = directory + "/out";
  // Standard output and standard error go to out; the command runs on alone.
  EXPECT_EQ(UT_newsystem((lister + " 'a b' c >&" + out + "&").c_str()), 0);
  EXPECT_EQ(awaitContents(out, "[a b]\n[c]\nerr\n"), "[a b]\n[c]\nerr\n");
}

TEST(UtProcess, QuotedArguments) {
  TestDirectory scratch;
  std::string directory = scratch.path();
  std::string lister = argumentLister(directory);
  struct Case {
    char const* arguments;
    char const* listed;
  } const cases[] = {
      {"\"one two\"   three", "[one two]\n[three]\n"},
      {"'x'  \"y\"", "[x]\n[y]\n"},
      {"'x'y z", "[x]\n[y]\n[z]\n"},
      {"\"a 'b' c\" d", "[a 'b' c]\n[d]\n"},
      {"' lead' \"unclosed tail", "[ lead]\n[unclosed tail]\n"},
      {"plain&", "[plain]\n"},
  };
  int n = 0;
  for (Case const& c : cases) {
    std::string out = directory + "/out" + std::to_string(++n);
    // The redirection comes first, so the case's text is last, where its quoting and its "&" are
    // tested.
    std::string command = lister + " >" + out + " " + c.arguments;
    EXPECT_EQ(UT_newsystem(command.c_str()), 0);
    EXPECT_EQ(awaitContents(out, c.listed), c.listed) << c.arguments;
  }
}

TEST(UtProcess, InputOutputAndAppend) {
  TestDirectory scratch;
  std::string directory = scratch.path();
  std::string in = directory + "/in", out = directory + "/out";
  std::ofstream(in) << "line one\nline two\n";
  std::ofstream(out) << "old contents that are longer than the new ones\n";
  EXPECT_EQ(UT_system(("cat <" + in + " >" + out).c_str()), 0);
  // ">" empties the file before writing, so no tail of the longer old contents remains.
  EXPECT_EQ(contents(out), "line one\nline two\n");  // replaced, not overwritten in place
  struct stat status;
  ASSERT_EQ(stat(out.c_str(), &status), 0);
  char text[] = "echo more                    ";
  std::string append = std::string(text) + " >>" + out + "   ";
  // ut_system_ drops the trailing blanks, and the run of blanks inside separates words as a single
  // blank does.
  EXPECT_EQ(ut_system_(append.data(), static_cast<int32_t>(append.size())), 0);
  EXPECT_EQ(contents(out), "line one\nline two\nmore\n");
  std::string fresh = directory + "/fresh";
  // umask has no query form, so it is set and restored to read the current mask.
  mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(UT_system(("echo x >" + fresh).c_str()), 0);
  ASSERT_EQ(stat(fresh.c_str(), &status), 0);
  // Created as a shell creates it: 0666 less the file-creation mask.
  EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask);
  // The exit status of the command does not matter.
  EXPECT_EQ(UT_system("false"), 0);
}

TEST(UtProcess, TheRunnerGivesAForegroundCommandsWaitStatus) {
  struct Case {
    char const* line;
    int exitCode;  // -1: ended by SIGKILL; -2: in the background (no status)
  };
  Case const cases[] = {
      {"sh -c 'exit 3'", 3},
      // A leading "exec" is dropped, as a shell drops it.
      {"exec sh -c 'exit 4'", 4},
      // An "&" inside quotes belongs to the argument: still the foreground.
      {"sh -c \"exit 5 >&2\"", 5},
      {"sh -c 'kill -9 $$'", -1},
      {"true &", -2},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.line);
    int status = -7;
    EXPECT_EQ(UT_runcommand(c.line, &status), 0);
    if (c.exitCode == -2) {
      EXPECT_EQ(status, 0);
    } else if (c.exitCode == -1) {
      // kill -9 $$ kills the shell itself, so the status records a signal, not an exit code.
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.exitCode) << status;
    }
  }
}

TEST(UtProcess, ProgramsThatCannotRunAreReportedByTheChild) {
  TestDirectory scratch;
  std::string directory = scratch.path();
  std::string missing = directory + "/no_such_program";
  testing::internal::CaptureStderr();
  // Still 0, because the fork succeeded. The child reports the exec failure with the system's text
  // and then a line chosen by errno: ENOENT here, EACCES for the file without execute permission
  // below.
  EXPECT_EQ(UT_newsystem((missing + " arg").c_str()), 0);
  std::string err = captured(testing::internal::GetCapturedStderr);
  EXPECT_EQ(err, "UT_newsystem: No such file or directory\nUT_newsystem: " + missing + " does not exist\n");

  std::string plain = directory + "/not_executable";
  std::ofstream(plain) << "#!/bin/sh\n";
  chmod(plain.c_str(), 0644);
  testing::internal::CaptureStderr();
  EXPECT_EQ(UT_newsystem(plain.c_str()), 0);
  err = captured(testing::internal::GetCapturedStderr);
  EXPECT_EQ(err, "UT_newsystem: Permission denied\nUT_newsystem: Check permissions for " + plain + "\n");

  // Blanks only, or only a redirection, leave no program, so the call gives -1 without forking.
  EXPECT_EQ(UT_newsystem("   "), -1);
  EXPECT_EQ(UT_newsystem(">only_a_redirection"), -1);
}

TEST(UtProcess, RemoteCommandsGoThroughTheSitesRemoteShell) {
  TestDirectory scratch;
  std::string directory = scratch.path();
  std::string log = directory + "/rsh.log";
  std::string shell = directory + "/kelvo_rsh";
  std::ofstream(shell) << "#!/bin/sh\n{ for a in \"$@\"; do echo \"[$a]\"; done; echo end; } >>" << log << "\n";
  chmod(shell.c_str(), 0755);
  // The remote shell is looked for along PATH, so the script's directory is put first.
  setenv("PATH", (directory + ":" + std::getenv("PATH")).c_str(), 1);
  TestDoubles::siteParameters()["REMOTE_SHELL"] = "kelvo_rsh";
  std::string host = "otherhost   ", command = "ls -l /tmp   ";
  int32_t mode = 0;
  EXPECT_EQ(ut_rsystem_(&mode, host.data(), command.data(), static_cast<int32_t>(host.size()),
                        static_cast<int32_t>(command.size())),
            0);
  std::string first = "[otherhost]\n[-n]\n[ls -l /tmp]\nend\n";
  // In the foreground the log is complete when the call returns, so it is read without waiting.
  EXPECT_EQ(contents(log), first);
  // In the background; the shell's name has been fetched once and is kept.
  TestDoubles::siteParameters().erase("REMOTE_SHELL");
  mode = 1;
  // This succeeds only because the name fetched by the first call is kept.
  EXPECT_EQ(ut_rsystem_(&mode, "h2", "date", 2, 4), 0);
  std::string both = first + "[h2]\n[-n]\n[date]\nend\n";
  EXPECT_EQ(awaitContents(log, both), both);
}

TEST(UtProcess, RemoteCommandsNeedTheRemoteShell) {
  int32_t mode = 0;
  EXPECT_EQ(failure([&] { ut_rsystem_(&mode, "h", "date", 1, 4); }), "UT_rsystem: Need SG parameter REMOTE_SHELL.");
}

// --- batch printer, terminals, errors -------------------------------------------------------

TEST(UtProcess, BatchPrinterWritesWhenStandardOutputIsNoTerminal) {
  testing::internal::CaptureStdout();
  ut_batchp_("a line   ", 9);
  ut_batchp_("", 0);
  // Captured standard output is a file, not a terminal, so the printer writes; an empty text still
  // prints an empty line.
  EXPECT_EQ(captured(testing::internal::GetCapturedStdout), "a line\n\n");
}

TEST(UtProcess, BatchPrinterIsQuietOnATerminal) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0) GTEST_SKIP() << "no pseudo-terminals here";
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  std::string terminal = ptsname(master);
  int keepOpen = open(terminal.c_str(), O_RDWR | O_NOCTTY);  // no hang-up between the children
  auto printed = [&](bool notATerminal) {
    std::fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
      int fd = open(terminal.c_str(), O_RDWR | O_NOCTTY);
      dup2(fd, STDOUT_FILENO);
      setOrUnsetEnv("UT_ISNOTATTY", notATerminal ? "x" : nullptr);
      ut_batchp_("shown", 5);
      // "END" marks the end of the child's output, so the reader knows when to stop.
      std::printf("END\n");
      std::fflush(stdout);
      _exit(0);
    }
    std::string text;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (text.find("END") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      pollfd wait{master, POLLIN, 0};
      // Waits up to a second at a time until "END" arrives or the minute runs out.
      if (poll(&wait, 1, 1000) <= 0) continue;
      char buffer[256];
      ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      text.append(buffer, static_cast<size_t>(n));
    }
    waitpid(child, nullptr, 0);
    return text;
  };
  // The terminal turns "\n" into "\r\n". Only with UT_ISNOTATTY set does the printer write to a
  // terminal.
  EXPECT_EQ(printed(false), "END\r\n");
  EXPECT_EQ(printed(true), "shown\r\nEND\r\n");
  close(keepOpen);
  close(master);
}

TEST(UtProcess, TerminalTestOfAUnit) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  // A pipe's end is no terminal and gives 0; a pseudo-terminal's slave side gives -1, true.
  EXPECT_EQ(ut_isatty_(&ends[0]), 0);
  close(ends[0]);
  close(ends[1]);
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0) GTEST_SKIP() << "no pseudo-terminals here";
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
  EXPECT_EQ(ut_isatty_(&terminal), -1);
  close(terminal);
  close(master);
}

TEST(UtProcess, ErrorTextsAndSockets) {
  // The texts are those of the platform's C library.
  EXPECT_STREQ(UT_strerror(ENOENT), "No such file or directory, errno = 2");
  EXPECT_STREQ(UT_strerror(EACCES), "Permission denied, errno = 13");
  EXPECT_EQ(UT_checkWinsock(), 0);
}

}  // namespace
