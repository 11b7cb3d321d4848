/*
 * Checks the scoped handler chain: which option bits build which handlers, the order a message
 * takes through them, and what reaches standard output, standard error and error.log. A Recorder
 * at the bottom of a chain shows what was passed on. Its destroyed flag shows that the scope owns
 * it. The tests also check that each scope's end removes its handlers and brings back the chain
 * that was there before.
 */
#include "utility/MessageHandling.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "utility/ErrorHandler.h"
#include "utility/Message.h"
#include "utility/UtlExcept.h"
#include "utility/testing/TestSupport.h"
#include "utility/testing/UtilityTables.h"

namespace {

// Reads the whole file as text; a missing file gives an empty string, so the log tests compare the
// complete contents.
std::string readFile(std::string const& name) {
  std::ifstream in(name);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Records what reaches it; tells when it is destroyed.
class Recorder : public ErrorHandler {
 public:
  // The next handler is nullptr, so a Recorder always ends its chain; destroyed is optional and,
  // when given, is set to true by the destructor.
  Recorder(std::vector<std::string>& log, bool* destroyed = nullptr)
      : ErrorHandler(nullptr), myLog(log), myDestroyed(destroyed) {}
  ~Recorder() override {
    if (myDestroyed != nullptr) *myDestroyed = true;
  }

 protected:
  // Each hook keeps the level letter, origin and text but drops the code, so entries look like
  // "I:A::b:x".
  void doFatal(char const* o, int, char const* t) override { myLog.push_back(std::string("F:") + o + ":" + t); }
  void doError(char const* o, int, char const* t) override { myLog.push_back(std::string("E:") + o + ":" + t); }
  void doInfo(char const* o, int, char const* t) override { myLog.push_back(std::string("I:") + o + ":" + t); }

 private:
  std::vector<std::string>& myLog;
  bool* myDestroyed;
};

class MessageHandlingTest : public UtilityTablesTest {};

// A scope with only the exception handler (16): the fatal comes back as a UtlExcept that carries
// the formatted text and the origin, the error and the notice vanish, and nothing is printed, yet
// both counters still count.
TEST_F(MessageHandlingTest, QuietScopeRaisesWithoutPrintingAndDropsTheRest) {
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  {
    MessageHandling quiet(16, nullptr);
    try {
      Message::fatal("Loader::read", 0, "bad line %d", 12);
      // Reached only if fatal returned instead of raising.
      ADD_FAILURE() << "fatal returned";
    } catch (UtlExcept const& e) {
      EXPECT_STREQ(e.getReason().c_str(), "bad line 12");
      EXPECT_STREQ(e.getMethod().c_str(), "Loader::read");
    }
    Message::error("Loader::read", 0, "an error");
    Message::info("Loader::read", 0, "a notice");
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // The fixture is expected to start the counts at zero, so one fatal and one error give 1 and 1.
  EXPECT_EQ(Message::getNFatals(), 1);
  EXPECT_EQ(Message::getNErrors(), 1);

  // After the scope the default chain is made and prints.
  testing::internal::CaptureStderr();
  Message::error("After::scope", 0, "printed");
  std::string printed = testing::internal::GetCapturedStderr();
  // rfind at position 0 tests that the output starts with the 60 '+' banner of the error block.
  EXPECT_EQ(printed.rfind(std::string(60, '+') + "\n", 0), 0u) << printed;
  EXPECT_NE(printed.find("  ERROR:After::scope:printed\n"), std::string::npos);
}

// The first notice builds the default chain; the quiet scope then sits above it and swallows the
// error, and once the scope is gone the default chain prints again.
TEST_F(MessageHandlingTest, ScopeOverTheDefaultChainTakesPrecedenceAndEnds) {
  testing::internal::CaptureStderr();
  Message::info("Before::scope", 0, "makes the default chain");
  testing::internal::GetCapturedStderr();
  testing::internal::CaptureStderr();
  {
    MessageHandling quiet(16, nullptr);
    Message::error("In::scope", 0, "dropped");
  }
  Message::error("After::scope", 0, "printed");
  std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_EQ(printed.find("In::scope"), std::string::npos);
  EXPECT_NE(printed.find("  ERROR:After::scope:printed\n"), std::string::npos);
}

// 17 is 16|1, so the exception handler sits above the printing one: a fatal stops at the raise and
// is never printed, while the error and the notice pass through to the printer.
TEST_F(MessageHandlingTest, PrintAndExceptionScopeDoesNotPrintFatals) {
  testing::internal::CaptureStderr();
  {
    MessageHandling scope(17, nullptr);
    EXPECT_THROW(Message::fatal("A::f", 0, "fatal"), UtlExcept);
    Message::error("A::e", 0, "error");
    Message::info("A::i", 0, "info");
  }
  std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_EQ(printed.find("A::f"), std::string::npos);
  EXPECT_NE(printed.find("  ERROR:A::e:error\n"), std::string::npos);
  EXPECT_NE(printed.find("   INFO:A::i:info\n"), std::string::npos);
}

// 18 is 16|2, the log handler over the exception handler; each line is "LEVEL:origin:code:text"
// with INFO padded to five characters, a text that already ends in a newline gets no second one,
// and empty text still gives a line.
TEST_F(MessageHandlingTest, LogScopeAppendsLinesToErrorLog) {
  TestDirectory dir;
  dir.enter();
  // Writing a line first shows that the log handler appends and does not truncate.
  std::ofstream("error.log") << "earlier line\n";
  {
    MessageHandling scope(18, nullptr);  // log over exception
    Message::info("Log::info", 0, "notice %d", 1);
    Message::error("Log::error", 42, "ends with newline\n");
    Message::error("Log::error", -1, "");
    // The fatal is written to the log before the exception handler below it raises.
    EXPECT_THROW(Message::fatal("Log::fatal", 7, "fatal %s", "text"), UtlExcept);
  }
  EXPECT_EQ(readFile("error.log"),
            "earlier line\n"
            "INFO :Log::info:0:notice 1\n"
            "ERROR:Log::error:42:ends with newline\n"
            "ERROR:Log::error:-1:\n"
            "FATAL:Log::fatal:7:fatal text\n");
}

// A directory named error.log cannot be opened as a file. The log line is dropped, the directory
// stays as it was, and the message still reaches the next handler.
TEST_F(MessageHandlingTest, LogLinesAreDroppedWhenErrorLogCannotBeOpened) {
  TestDirectory dir;
  dir.enter();
  std::filesystem::create_directory("error.log");  // cannot be opened as a file
  std::vector<std::string> log;
  {
    MessageHandling scope(2, new Recorder(log));
    Message::info("A::b", 0, "still passed on");
  }
  EXPECT_TRUE(std::filesystem::is_directory("error.log"));
  EXPECT_EQ(log, (std::vector<std::string>{"I:A::b:still passed on"}));
}

TEST_F(MessageHandlingTest, ChainRunsLogThenExceptionThenPrintThenNext) {
  TestDirectory dir;
  dir.enter();
  std::vector<std::string> log;
  testing::internal::CaptureStderr();
  {
    // 19 is 16|2|1 over a Recorder: the notice passes log, exception, print and Recorder; the
    // fatal is logged and then raised, so neither the printer nor the Recorder sees it.
    MessageHandling scope(19, new Recorder(log));
    Message::info("A::i", 0, "notice");
    EXPECT_THROW(Message::fatal("A::f", 0, "fatal"), UtlExcept);
  }
  std::string printed = testing::internal::GetCapturedStderr();
  // The notice went through all four; the fatal was logged, then raised.
  EXPECT_EQ(readFile("error.log"), "INFO :A::i:0:notice\nFATAL:A::f:0:fatal\n");
  EXPECT_NE(printed.find("   INFO:A::i:notice\n"), std::string::npos);
  EXPECT_EQ(printed.find("A::f"), std::string::npos);
  EXPECT_EQ(log, (std::vector<std::string>{"I:A::i:notice"}));
}

// Bit 4 alone is only reported and builds no printer. 1|32|256 reports 0x120 and still prints. Bit
// 1 alone prints without any notice on standard output. In every case the Recorder receives the
// message.
TEST_F(MessageHandlingTest, UnknownOptionBitsAreReportedAndKnownOnesHonoured) {
  struct Case {
    int options;
    char const* notice;
    bool prints;
  };
  Case const cases[] = {
      {4, "MessageHandling:: Unrecognised options 0x4\n", false},
      {1 | 32 | 256, "MessageHandling:: Unrecognised options 0x120\n", true},
      {1, "", true},
  };
  for (Case const& c : cases) {
    std::vector<std::string> log;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    {
      MessageHandling scope(c.options, new Recorder(log));
      Message::info("A::b", 0, "x");
    }
    std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.notice) << c.options;
    EXPECT_EQ(printed.find("   INFO:A::b:x\n") != std::string::npos, c.prints) << c.options;
    EXPECT_EQ(log, (std::vector<std::string>{"I:A::b:x"})) << c.options;
  }
}

// With no known bit and no next handler there is nothing to install, so the error goes to the
// default chain and is printed there.
TEST_F(MessageHandlingTest, UnknownOptionsAloneBuildNoHandler) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  {
    MessageHandling scope(4, nullptr);
    Message::error("A::b", 0, "to the default chain");
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "MessageHandling:: Unrecognised options 0x4\n");
  EXPECT_NE(testing::internal::GetCapturedStderr().find("  ERROR:A::b:to the default chain\n"), std::string::npos);
}

// Options 0 build no handler, so the given Recorder is installed by itself. It stays alive for the
// whole scope and is deleted at the scope's end.
TEST_F(MessageHandlingTest, EmptyOptionsOverHandlerDestroyItAtTheEnd) {
  std::vector<std::string> log;
  bool destroyed = false;
  {
    MessageHandling scope(0, new Recorder(log, &destroyed));
    Message::info("A::b", 0, "in scope");
    EXPECT_FALSE(destroyed);
  }
  EXPECT_TRUE(destroyed);
  testing::internal::CaptureStderr();
  Message::info("A::b", 0, "after scope");
  testing::internal::GetCapturedStderr();
  // The notice sent after the scope no longer reaches the deleted Recorder.
  EXPECT_EQ(log, (std::vector<std::string>{"I:A::b:in scope"}));
}

// When the inner scope ends, the outer Recorder becomes current again and receives only the later
// notice.
TEST_F(MessageHandlingTest, NestedScopesRestoreTheOuterOne) {
  std::vector<std::string> outerLog;
  std::vector<std::string> innerLog;
  MessageHandling outer(0, new Recorder(outerLog));
  {
    MessageHandling inner(0, new Recorder(innerLog));
    Message::info("A::b", 0, "inner");
  }
  Message::info("A::b", 0, "outer");
  EXPECT_EQ(innerLog, (std::vector<std::string>{"I:A::b:inner"}));
  EXPECT_EQ(outerLog, (std::vector<std::string>{"I:A::b:outer"}));
}

}  // namespace
