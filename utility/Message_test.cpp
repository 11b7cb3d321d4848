/*
 * Checks the reporting facility end to end: the block the default printer writes, the counters,
 * the '%lld' rewriting and the cut of long text, the order of handlers in a chain, and reports
 * made from inside a handler. It also covers the aborting cases, two threads raising at once, and
 * the traceback switch read from SP_UTL_TRACEBACK. Handlers here install themselves on
 * construction, and the tests rely on that. Death tests run in a child process and match standard
 * error against a pattern.
 */
#include "utility/Message.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "utility/ErrorHandler.h"
#include "utility/ExceptionErrorHandler.h"
#include "utility/MessageHandling.h"
#include "utility/RaiseError.h"
#include "utility/UtlExcept.h"
#include "utility/hUtl.h"
#include "utility/testing/TestSupport.h"
#include "utility/testing/UtilityTables.h"

namespace {

// Puts an executable stand-in for the stack-dump program first on PATH; it
// writes "STAND-IN STACK <pid>" to standard error.
void putStackDumpStandIn(TestDirectory const& dir) {
  // The script is named hStackDump in the test directory and echoes its first argument; the tests
  // expect that argument to be the process id.
  std::string script = dir.path() + "/hStackDump";
  std::ofstream(script) << "#!/bin/sh\necho \"STAND-IN STACK $1\" >&2\nexit 0\n";
  chmod(script.c_str(), 0755);
  // The test directory is put first so that lookups of hStackDump find this script; when PATH is
  // unset, /usr/bin:/bin is kept after it.
  std::string path = dir.path() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
  setenv("PATH", path.c_str(), 1);
}

// Records every message it sees as "<name>:<level>:<origin>:<code>:<text>".
class Recorder : public ErrorHandler {
 public:
  // The optional next handler lets two Recorders form a chain, and the name shows which of them
  // recorded each entry.
  Recorder(std::vector<std::string>& log, std::string name, ErrorHandler* next = nullptr)
      : ErrorHandler(next), myLog(log), myName(std::move(name)) {}

 protected:
  void doFatal(char const* o, int id, char const* t) override { myRecord("F", o, id, t); }
  void doError(char const* o, int id, char const* t) override { myRecord("E", o, id, t); }
  void doInfo(char const* o, int id, char const* t) override { myRecord("I", o, id, t); }

 private:
  void myRecord(char const* level, char const* o, int id, char const* t) {
    myLog.push_back(myName + ":" + level + ":" + o + ":" + std::to_string(id) + ":" + t);
  }
  std::vector<std::string>& myLog;
  std::string myName;
};

// A handler whose hooks report again through the facility.
class Reentrant : public ErrorHandler {
 public:
  // Each hook reports again while the outer report is still in the chain, which drives the
  // recursive-report paths.
  Reentrant() : ErrorHandler(nullptr) {}

 protected:
  void doFatal(char const*, int, char const*) override { Message::fatal("Inner::fatal", 5, "inner %d", 1); }
  void doError(char const*, int, char const*) override { Message::error("Inner::error", 3, "inner %d", 2); }
  void doInfo(char const*, int, char const*) override { Message::info("Inner::info", 4, "inner %d", 3); }
};

// A handler that swallows everything.
class Silent : public ErrorHandler {
 public:
  // No hook raises, so a fatal report travelling through it comes back to the facility.
  Silent() : ErrorHandler(nullptr) {}

 protected:
  void doFatal(char const*, int, char const*) override {}
  void doError(char const*, int, char const*) override {}
  void doInfo(char const*, int, char const*) override {}
};

// A handler whose hooks raise something other than UtlExcept.
class Odd : public ErrorHandler {
 public:
  // Each hook throws std::runtime_error, an exception type the facility does not raise itself.
  Odd() : ErrorHandler(nullptr) {}

 protected:
  void doFatal(char const*, int, char const*) override { throw std::runtime_error("odd fatal"); }
  void doError(char const*, int, char const*) override { throw std::runtime_error("odd error"); }
  void doInfo(char const*, int, char const*) override { throw std::runtime_error("odd info"); }
};

// The block the printing handler writes, with the time shown as "TIME".
std::string expectedBlock(char fill, std::string const& level, std::string const& program, std::string const& origin,
                          std::string const& textLine) {
  // The "(Next ... from" line shows the level in lower case, and the level field is right-aligned
  // to seven columns: "INFO" becomes "   INFO" and "ERROR" becomes "  ERROR". textLine must carry
  // its own newline.
  std::string lower = level;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string banner(60, fill);
  std::string field = std::string(7 - level.size(), ' ') + level;
  return banner + "\n(Next " + lower + " from " + program + " running on " + hUtl::gethostname().c_str() +
         " at TIME.)\n" + field + ":" + origin + ":" + textLine + banner + "\n";
}

std::string withoutTime(std::string const& printed) {
  // Replaces the HH:MM:SS clock time with TIME so that whole blocks can be compared exactly.
  return std::regex_replace(printed, std::regex(" at [0-9]{2}:[0-9]{2}:[0-9]{2}\\.\\)"), " at TIME.)");
}

// The reason of the UtlExcept that a fatal report with these arguments raises
// inside a quiet scope.
template <class... Args>
std::string reasonOf(char const* format, Args... args) {
  // With only the exception handler installed nothing is printed, and the formatted text comes
  // back as the reason of the caught UtlExcept; "<nothing raised>" is returned if fatal returns.
  MessageHandling quiet(16, nullptr);
  try {
    Message::fatal("Test::reasonOf", 0, format, args...);
  } catch (UtlExcept const& e) {
    return e.getReason().c_str();
  }
  return "<nothing raised>";
}

class MessageTest : public UtilityTablesTest {};

TEST_F(MessageTest, CountersCountFatalsAndErrorsButNotNotices) {
  MessageHandling quiet(16, nullptr);
  EXPECT_EQ(Message::getNFatals(), 0);
  EXPECT_EQ(Message::getNErrors(), 0);
  Message::info("T::i", 0, "notice");
  EXPECT_EQ(Message::getNFatals(), 0);
  EXPECT_EQ(Message::getNErrors(), 0);
  Message::error("T::e", 0, "error");
  Message::error("T::e", 0, "error");
  EXPECT_EQ(Message::getNErrors(), 2);
  EXPECT_THROW(Message::fatal("T::f", 0, "fatal"), UtlExcept);
  EXPECT_EQ(Message::getNFatals(), 1);
  EXPECT_EQ(Message::getNErrors(), 2);
  // Clearing one counter leaves the other as it was.
  Message::clearNErrors();
  EXPECT_EQ(Message::getNErrors(), 0);
  EXPECT_EQ(Message::getNFatals(), 1);
  Message::clearNFatals();
  EXPECT_EQ(Message::getNFatals(), 0);
}

TEST_F(MessageTest, FirstErrorPrintsPlusBlockAndReturns) {
  // Only the part after the last '/' of argv[0] is printed, so the block shows "loader".
  char const* argv[] = {"/opt/tools/bin/loader", "-x"};
  hUtl::setProgramArguments(2, argv);
  testing::internal::CaptureStderr();
  Message::error("Store::open", 7, "no file %s of %d", "a.dat", 3);
  std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_EQ(withoutTime(printed), expectedBlock('+', "ERROR", "loader", "Store::open", "no file a.dat of 3\n"));
}

TEST_F(MessageTest, FirstFatalPrintsStarBlockAndRaisesUtlExcept) {
  char const* argv[] = {"prog"};
  hUtl::setProgramArguments(1, argv);
  testing::internal::CaptureStderr();
  try {
    Message::fatal("hMutex::unlock", 9, "Calling unlock %s", "twice");
    ADD_FAILURE() << "fatal returned";
  } catch (UtlExcept const& e) {
    EXPECT_STREQ(e.getReason().c_str(), "Calling unlock twice");
    EXPECT_STREQ(e.getMethod().c_str(), "hMutex::unlock");
    // A report raised through Message carries no source position or stack: line -1, an empty file
    // name and an empty stack.
    EXPECT_EQ(e.getLineNumber(), -1);
    EXPECT_STREQ(e.getFileName().c_str(), "");
    EXPECT_STREQ(e.getStack().c_str(), "");
  }
  std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_EQ(withoutTime(printed), expectedBlock('*', "FATAL", "prog", "hMutex::unlock", "Calling unlock twice\n"));
}

TEST_F(MessageTest, NoticePrintsDotBlockWithThreeLeadingBlanks) {
  testing::internal::CaptureStderr();
  Message::info("A::b", 0, "hello");
  std::string printed = testing::internal::GetCapturedStderr();
  // No program arguments set: nothing between "from " and " running on".
  EXPECT_EQ(withoutTime(printed), expectedBlock('.', "INFO", "", "A::b", "hello\n"));
  // The padded level field puts three blanks before INFO.
  EXPECT_NE(printed.find("\n   INFO:A::b:hello\n"), std::string::npos);
}

// A host name of the longest legal length (in a UTS namespace of this test
// process, where the sandbox allows one) is printed whole, in lower case.
// Runs in a process of its own (utility/CMakeLists.txt): the host name is
// read once per process.
TEST_F(MessageTest, LongestHostNameIsPrinted) {
  // The test is skipped where no UTS namespace can be made, because sethostname would change the
  // real host.
  if (unshare(CLONE_NEWUTS) != 0) GTEST_SKIP() << "no UTS namespace here";
  // "Host-" and "-Long" add 5 characters each to HOST_NAME_MAX - 10 'N's, giving exactly
  // HOST_NAME_MAX.
  std::string name = "Host-" + std::string(HOST_NAME_MAX - 10, 'N') + "-Long";
  ASSERT_EQ(name.size(), static_cast<std::size_t>(HOST_NAME_MAX));
  ASSERT_EQ(sethostname(name.c_str(), name.size()), 0);
  testing::internal::CaptureStderr();
  Message::info("A::b", 0, "t");
  std::string printed = testing::internal::GetCapturedStderr();
  std::string lower = "host-" + std::string(HOST_NAME_MAX - 10, 'n') + "-long";
  EXPECT_NE(printed.find(" running on " + lower + " at "), std::string::npos) << printed;
}

TEST_F(MessageTest, PrintedTimeIsLocalClockTime) {
  testing::internal::CaptureStderr();
  Message::info("A::b", 0, "x");
  std::string printed = testing::internal::GetCapturedStderr();
  // The pattern accepts only hours 00 to 23 and minutes 00 to 59, followed by ".)" and the end of
  // the line.
  EXPECT_TRUE(std::regex_search(printed, std::regex(" at ([01][0-9]|2[0-3]):[0-5][0-9]:[0-6][0-9]\\.\\)\n")))
      << printed;
}

// A text that ends in a newline is printed with that one newline, and an empty text is printed as
// a lone newline.
TEST_F(MessageTest, TextLineEndIsNotDoubledAndEmptyTextGetsOne) {
  testing::internal::CaptureStderr();
  Message::info("A::b", 0, "ends with newline\n");
  Message::info("A::b", 0, "");
  std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_EQ(withoutTime(printed), expectedBlock('.', "INFO", "", "A::b", "ends with newline\n") +
                                      expectedBlock('.', "INFO", "", "A::b", "\n"));
}

TEST_F(MessageTest, ShortProgramNameInPrintedBlock) {
  struct Case {
    char const* program;
    char const* shown;
  };
  Case const cases[] = {
      {"/usr/local/bin/tool", "tool"},  // after the last separator
      {"tool", "tool"},                 // no separator: whole name
      {"/usr/bin/", "/usr/bin/"},       // nothing after the separator: whole name
      {"dir/ \t", "dir/ \t"},           // only blanks after it: whole name
      {"", ""},                         // nothing at all
  };
  // Each case sets argv[0] before printing, since the block shows the short program name taken
  // from the current arguments.
  for (Case const& c : cases) {
    char const* argv[] = {c.program};
    hUtl::setProgramArguments(1, argv);
    testing::internal::CaptureStderr();
    Message::info("A::b", 0, "t");
    std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(withoutTime(printed), expectedBlock('.', "INFO", c.shown, "A::b", "t\n")) << c.program;
  }
}

// Each %lld takes a 32-bit int, while width and the '-' flag keep working. "lld" not preceded by %
// stays literal text, as in "xlld y".
TEST_F(MessageTest, Int64FixUpPrints32BitArguments) {
  EXPECT_EQ(reasonOf("n=%lld", 7), "n=7");
  EXPECT_EQ(reasonOf("[%8lld]", 42), "[      42]");
  EXPECT_EQ(reasonOf("[%-8lld]", -3), "[-3      ]");
  EXPECT_EQ(reasonOf("%lld of %lld", 1, 2000000000), "1 of 2000000000");
  EXPECT_EQ(reasonOf("lld at start %d", 5), "lld at start 5");
  EXPECT_EQ(reasonOf("xlld %s", "y"), "xlld y");
}

// With 20000 'a's the reason is cut to 10239 characters, so "|tail" is lost entirely; a text of
// exactly 10239 characters passes whole.
TEST_F(MessageTest, LongTextIsCutToBufferSize) {
  std::string longText(20000, 'a');
  std::string reason = reasonOf("%s|%s", longText.c_str(), "tail");
  EXPECT_EQ(reason.size(), 10239u);
  EXPECT_EQ(reason, std::string(10239, 'a'));
  std::string exact(10239, 'b');
  EXPECT_EQ(reasonOf("%s", exact.c_str()), exact);
}

// Constructing a handler makes it current without any scope. upper is given lower as its next
// handler, so each report reaches upper first and then lower.
TEST_F(MessageTest, ReportsWalkTheCurrentHandlerAndItsChain) {
  std::vector<std::string> log;
  auto* lower = new Recorder(log, "lower");
  auto* upper = new Recorder(log, "upper", lower);
  Message::info("I::o", 1, "i %d", 1);
  Message::error("E::o", 2, "e %s", "x");
  EXPECT_EQ(log, (std::vector<std::string>{"upper:I:I::o:1:i 1", "lower:I:I::o:1:i 1", "upper:E:E::o:2:e x",
                                           "lower:E:E::o:2:e x"}));
  delete upper;  // destroys lower too
}

// Deleting first, which is not on top, removes it from the chain while second keeps receiving;
// after both are gone the default chain prints.
TEST_F(MessageTest, HandlersMayBeRemovedInAnyOrder) {
  std::vector<std::string> log;
  auto* first = new Recorder(log, "first");
  auto* second = new Recorder(log, "second");
  delete first;  // not on top
  Message::info("A::b", 0, "one");
  delete second;
  testing::internal::CaptureStderr();
  Message::info("A::b", 0, "two");  // default chain now
  std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_EQ(log, (std::vector<std::string>{"second:I:A::b:0:one"}));
  EXPECT_NE(printed.find("   INFO:A::b:two\n"), std::string::npos);
}

// Reentrant's error and notice hooks report again. Each inner report is printed as a plain
// RECURSIVE block and returns, and since the handler has no next, nothing else appears.
TEST_F(MessageTest, RecursiveErrorAndNoticeArePrintedAndReturn) {
  Reentrant handler;
  testing::internal::CaptureStderr();
  Message::error("Outer::e", 0, "outer");
  Message::info("Outer::i", 0, "outer");
  std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_EQ(printed,
            "RECURSIVE ERROR:\nMethodName=Inner::error  msgID=3\nMessage=inner 2\n"
            "RECURSIVE INFO:\nMethodName=Inner::info  msgID=4\nMessage=inner 3\n");
  // The busy flag was cleared: the outer report reaches the handler again
  // and only the inner one is recursive.
  testing::internal::CaptureStderr();
  Message::error("Outer::e", 0, "again");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "RECURSIVE ERROR:\nMethodName=Inner::error  msgID=3\nMessage=inner 2\n");
}

// In a child process: the inner error prints as recursive, then the fatal hook's inner fatal
// prints a RECURSIVE FATAL block and the hStackDump output with the process id, and the process
// dies by SIGABRT.
TEST(MessageDeathTest, RecursiveFatalPrintsStackAndAborts) {
  TestDirectory dir;
  putStackDumpStandIn(dir);
  EXPECT_EXIT(
      {
        Reentrant handler;
        Message::error("Outer::e", 0, "outer");
        Message::fatal("Outer::f", 0, "outer");
      },
      testing::KilledBySignal(SIGABRT),
      "RECURSIVE ERROR:\nMethodName=Inner::error  msgID=3\nMessage=inner 2\n"
      "RECURSIVE FATAL:\nMethodName=Inner::fatal  msgID=5\nMessage=inner 1\nSTAND-IN STACK [0-9]+\n");
}

// A fatal raised from inside an error hook is treated as recursive as well: its block is printed
// and the process aborts.
TEST(MessageDeathTest, FatalFromAnErrorHookAborts) {
  class FatalInError : public Silent {
   protected:
    void doError(char const*, int, char const*) override { Message::fatal("Inner::x", 0, "bad"); }
  };
  EXPECT_EXIT(
      {
        FatalInError handler;
        Message::error("Outer::e", 0, "outer");
      },
      testing::KilledBySignal(SIGABRT), "RECURSIVE FATAL:\nMethodName=Inner::x  msgID=0\nMessage=bad\n");
}

// The Silent chain returns from a fatal without raising, so the facility prints the stack and
// aborts instead of returning.
TEST(MessageDeathTest, FatalWhoseChainReturnsPrintsStackAndAborts) {
  TestDirectory dir;
  putStackDumpStandIn(dir);
  EXPECT_EXIT(
      {
        Silent handler;
        Message::fatal("A::b", 0, "nobody raises");
      },
      testing::KilledBySignal(SIGABRT), "STAND-IN STACK [0-9]+\n");
}

// A handler that records each fatal report and stays in it a little, so
// that the other thread reports while this one is in the chain.
class Lingering : public ErrorHandler {
 public:
  // The next handler is an ExceptionErrorHandler, so every fatal is raised after this hook has
  // recorded it and waited 200 microseconds.
  explicit Lingering(std::vector<std::string>& log) : ErrorHandler(new ExceptionErrorHandler(nullptr)), myLog(log) {}

 protected:
  void doFatal(char const* o, int, char const* t) override {
    myLog.push_back(std::string(o) + ":" + t);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  void doError(char const*, int, char const*) override {}
  void doInfo(char const*, int, char const*) override {}

 private:
  std::vector<std::string>& myLog;
};

// Two threads each raise 200 fatals through one Lingering handler. Each thread must catch the
// UtlExcept of its own report, never the other thread's. The log, which has no lock of its own,
// must end up with all 400 entries.
TEST_F(MessageTest, TwoThreadsRaisingFatalsAtOnceEachCatchTheirOwn) {
  std::vector<std::string> log;
  Lingering handler(log);
  testing::internal::CaptureStderr();
  constexpr int kReports = 200;
  std::vector<std::string> wrong(2);
  auto raise = [&](int t) {
    // A thread stops after its first mismatch; wrong[t] keeps that first mismatch, and an empty
    // string means none occurred.
    for (int i = 0; i < kReports && wrong[size_t(t)].empty(); ++i) {
      std::string const expected = "thread " + std::to_string(t) + " report " + std::to_string(i);
      try {
        Message::fatal("Thread::raise", t, "thread %d report %d", t, i);
        wrong[size_t(t)] = "nothing raised";
      } catch (UtlExcept const& e) {
        // The expected reason is "thread t report i", built from the same numbers passed to the
        // format.
        if (e.getReason().c_str() != expected) wrong[size_t(t)] = std::string("caught ") + e.getReason().c_str();
      }
    }
  };
  std::thread first(raise, 0);
  std::thread second(raise, 1);
  first.join();
  second.join();
  std::string const printed = testing::internal::GetCapturedStderr();
  EXPECT_EQ(wrong, (std::vector<std::string>{"", ""}));
  EXPECT_EQ(log.size(), size_t(2 * kReports));
  // A report from the other thread arriving while one is in the chain must not be printed as
  // recursive.
  EXPECT_EQ(printed.find("RECURSIVE"), std::string::npos) << printed;
  // Each report went through the chain once, whole.
  EXPECT_EQ(std::count(log.begin(), log.end(), "Thread::raise:thread 1 report 199"), 1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "Thread::raise:thread 0 report 0"), 1);
}

// After the first fatal has been raised and caught, a second fatal is raised again rather than
// treated as recursive.
TEST_F(MessageTest, FatalAfterUtlExceptStillRaises) {
  MessageHandling quiet(16, nullptr);
  EXPECT_THROW(Message::fatal("A::b", 0, "one"), UtlExcept);
  EXPECT_THROW(Message::fatal("A::b", 0, "two"), UtlExcept);
}

// A std::runtime_error thrown by Odd's hooks leaves fatal, error and info unchanged. Once Odd is
// gone, the default chain raises the next fatal and prints its block, with no recursive report.
TEST_F(MessageTest, OtherExceptionLeavingTheChainClearsTheBusyFlag) {
  {
    Odd odd;
    EXPECT_THROW(Message::fatal("A::b", 0, "one"), std::runtime_error);
    EXPECT_THROW(Message::error("A::b", 0, "two"), std::runtime_error);
    EXPECT_THROW(Message::info("A::b", 0, "three"), std::runtime_error);
  }
  // Neither a recursive report nor an abort: the default chain raises.
  testing::internal::CaptureStderr();
  EXPECT_THROW(Message::fatal("A::b", 0, "four"), UtlExcept);
  std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_EQ(printed.find("RECURSIVE"), std::string::npos);
  EXPECT_NE(printed.find("  FATAL:A::b:four\n"), std::string::npos);
}

// The two traceback cases run in processes of their own (utility/CMakeLists.txt).
TEST_F(MessageTest, TracebackSwitchPrintsStackBeforeEveryFatalBlock) {
  setenv("SP_UTL_TRACEBACK", "", 1);  // read once, when the raiser is made
  TestDirectory dir;
  putStackDumpStandIn(dir);
  ASSERT_TRUE(RaiseError::getInstance().isTracebackOn());

  testing::internal::CaptureStderr();
  EXPECT_THROW(Message::fatal("A::b", 0, "bad"), UtlExcept);
  std::string printed = testing::internal::GetCapturedStderr();
  std::string stack = "STAND-IN STACK " + std::to_string(getpid()) + "\n";
  // The stack output comes first and the FATAL block follows it; the error and the notice after it
  // print no stack.
  ASSERT_EQ(printed.rfind(stack, 0), 0u) << printed;
  EXPECT_EQ(withoutTime(printed.substr(stack.size())), expectedBlock('*', "FATAL", "", "A::b", "bad\n"));

  testing::internal::CaptureStderr();
  Message::error("A::b", 0, "e");
  Message::info("A::b", 0, "i");
  printed = testing::internal::GetCapturedStderr();
  EXPECT_EQ(printed.find("STAND-IN STACK"), std::string::npos);
}

// With the switch on and a scope of exception over Recorder, the notice reaches the Recorder. The
// fatal prints only the hStackDump line, because the chain has no printer, and then raises. After
// the scope ends, the default chain prints again.
TEST_F(MessageTest, TracebackSwitchWrapsInstalledHandlersAndUnwrapsThem) {
  setenv("SP_UTL_TRACEBACK", "1", 1);
  TestDirectory dir;
  putStackDumpStandIn(dir);
  std::vector<std::string> log;
  {
    MessageHandling scope(16, new Recorder(log, "rec"));
    testing::internal::CaptureStderr();
    Message::info("A::b", 0, "i");  // the exception handler passes it on
    EXPECT_THROW(Message::fatal("A::b", 0, "f"), UtlExcept);
    std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed, "STAND-IN STACK " + std::to_string(getpid()) + "\n");
  }
  EXPECT_EQ(log, (std::vector<std::string>{"rec:I:A::b:0:i"}));
  // Scope gone with its wrappers: the default chain prints the next one.
  testing::internal::CaptureStderr();
  Message::info("A::b", 0, "after");
  EXPECT_NE(testing::internal::GetCapturedStderr().find("   INFO:A::b:after\n"), std::string::npos);
}

// With the variable unset, traceback is off and a fatal prints no hStackDump output.
TEST_F(MessageTest, WithoutTracebackSwitchNoStackIsPrinted) {
  unsetenv("SP_UTL_TRACEBACK");
  TestDirectory dir;
  putStackDumpStandIn(dir);
  EXPECT_FALSE(RaiseError::getInstance().isTracebackOn());
  testing::internal::CaptureStderr();
  EXPECT_THROW(Message::fatal("A::b", 0, "f"), UtlExcept);
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("STAND-IN STACK"), std::string::npos);
}

}  // namespace
