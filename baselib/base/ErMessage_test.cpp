// The error facility's printed blocks, its help printer and the hooks that
// hand reports to the message facility.
#include <gtest/gtest.h>
#include <errno.h>
#include <unistd.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "baselib/base/ErFacility.h"
#include "baselib/base/SsStructure.h"
#include "baselib/base/UtEnvironment.h"
#include "baselib/base/testing/TestDoubles.h"
#include "utility/ErrorHandler.h"
#include "utility/ExceptionErrorHandler.h"
#include "utility/Message.h"
#include "utility/testing/TestSupport.h"

namespace {

// The header line of a block of this level: the program as it was started
// (argument 0) and this host; the time of day shows as "TIME".
std::string header(std::string const& level, std::string const& program = program_invocation_name) {
  // The buffer starts zeroed and gethostname gets one byte less than its size, so the name stays
  // terminated even when truncated.
  char host[256] = {};
  gethostname(host, sizeof host - 1);
  return "(Next " + level + " from " + program + " pid=" + std::to_string(getpid()) + " running on " + host +
         " at TIME.)\n";
}

std::string withoutTime(std::string const& printed) {
  // The printer writes the time as hh:mm:ss before ".)", and replacing it with TIME lets captured
  // output be compared with header().
  return std::regex_replace(printed, std::regex(" at [0-9]{2}:[0-9]{2}:[0-9]{2}\\.\\)"), " at TIME.)");
}

size_t occurrences(std::string const& text, std::string const& part) {
  size_t count = 0;
  // The search resumes one character past each match, so overlapping occurrences are counted too.
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(ErMessage, BlocksOfEachLevel) {
  struct Case {
    char const* what;
    void (*print)(char const*, int32_t*, char const*, int32_t, int32_t);
    int32_t mnemonic;
    std::string expected;
  } const cases[] = {
      {"error", er_emessage_, 3, header("error") + "   ERROR:FS_mvexist:File missing.\n  \n"},
      {"error, mnemonic 0", er_emessage_, 0, header("error") + "   ERROR:FS_mvexist:File missing.\n"},
      {"warning", er_wmessage_, 3, " WARNING:FS_mvexist:File missing.\n  \n"},
      {"fatal", er_fmessage_, 0, header("fatal") + "   FATAL:FS_mvexist:File missing.\n"},
  };
  for (Case const& c : cases) {
    testing::internal::CaptureStdout();
    int32_t mnemonic = c.mnemonic;
    // A blank module differs from the last one, so it resets the repeat count and prints only its
    // notice; each case's block then starts a fresh run.
    er_message_("", "", nullptr, "", 0, 0, 0);  // a blank module ends the run of the previous case
    // The module and text carry trailing blanks inside the given lengths (12 and 18), and both are
    // trimmed. A warning prints no header line. A non-zero mnemonic adds the help section, here a
    // line of two blanks since the look-up finds nothing to print.
    c.print("FS_mvexist  ", &mnemonic, "File missing.     ", 12, 18);
    std::string printed = withoutTime(capturedStdout());
    EXPECT_EQ(printed, " ** ER_message ** Problem with module name\n" + c.expected) << c.what;
  }
}

TEST(ErMessage, LevelIsRightAlignedInSevenColumns) {
  testing::internal::CaptureStdout();
  // The level is right-aligned in seven columns after one space, so "INFO" prints as "    INFO".
  // The header uses the lower-cased level. A null mnemonic skips the look-up entirely.
  er_message_("INFO", "A_b", nullptr, "t", 4, 3, 1);
  er_message_("WARNING", "C_d", nullptr, "t", 7, 3, 1);
  std::string printed = withoutTime(capturedStdout());
  EXPECT_EQ(printed, header("info") + "    INFO:A_b:t\n WARNING:C_d:t\n");
}

TEST(ErMessage, LongTextsContinueOnLinesOf100Characters) {
  std::string text;
  // The text is 250 characters cycling through the alphabet. After the trailing 30 blanks are
  // trimmed, it prints as 100, 100 and 50 characters, with each continuation line led by one
  // space. A text of exactly 100 characters stays on one line.
  for (int i = 0; i < 250; ++i) text += static_cast<char>('a' + i % 26);
  std::string padded = text + std::string(30, ' ');
  testing::internal::CaptureStdout();
  ER_warn("UT_long", 0, padded.c_str());
  ER_warn("UT_exact", 0, text.substr(0, 100).c_str());
  std::string printed = capturedStdout();
  EXPECT_EQ(printed, " WARNING:UT_long:" + text.substr(0, 100) + "\n " + text.substr(100, 100) + "\n " +
                         text.substr(200) + "\n WARNING:UT_exact:" + text.substr(0, 100) + "\n");
}

TEST(ErMessage, ARunOfOneModuleIsCutAfter100Blocks) {
  int32_t const errors = ErFacility::errorCount();
  testing::internal::CaptureStdout();
  // The reset's notice is captured and discarded so that it does not count in the run below.
  er_message_("", "", nullptr, "", 0, 0, 0);  // a blank module ends the run of an earlier case
  capturedStdout();
  testing::internal::CaptureStdout();
  // The first 100 blocks print. The 101st makes the repeat count reach the cap of 100, which
  // prints the truncation notice instead. Only the run's first block, at repeat count 0, looks its
  // mnemonic up, so the help section appears once.
  for (int i = 0; i < 101; ++i) ER_error("SS_alloc", 6, "Illegal allocate attempt");
  std::string first = capturedStdout();
  EXPECT_EQ(occurrences(first, "   ERROR:SS_alloc:Illegal allocate attempt\n"), 100u);
  EXPECT_EQ(occurrences(first, "(Next error from"), 100u);
  EXPECT_EQ(occurrences(first, "\n  \n"), 1u);  // the help section of the run's first block only
  EXPECT_EQ(occurrences(first, " Truncating error messages from SS_alloc\n"), 1u);
  // The notice is 41 characters long with its newline, and it is the last thing printed.
  EXPECT_EQ(first.substr(first.size() - 41), " Truncating error messages from SS_alloc\n");

  testing::internal::CaptureStdout();
  // A 102nd block from the same module is beyond the cap and prints nothing.
  ER_error("SS_alloc", 6, "Illegal allocate attempt");
  EXPECT_EQ(capturedStdout(), "");
  testing::internal::CaptureStdout();
  // Another module starts a new run, and returning to SS_alloc starts yet another, so both blocks
  // print in full with help sections.
  ER_error("SS_define", 1, "Illegal parent");
  ER_error("SS_alloc", 6, "Illegal allocate attempt");
  std::string after = withoutTime(capturedStdout());
  EXPECT_EQ(after, header("error") + "   ERROR:SS_define:Illegal parent\n  \n" + header("error") +
                       "   ERROR:SS_alloc:Illegal allocate attempt\n  \n");
  // 101 + 1 + 2 = 104: every report is counted, even those cut from the output.
  EXPECT_EQ(ErFacility::errorCount() - errors, 104);  // counted, printed or not
}

TEST(ErMessage, ABlankModulePrintsOnlyANotice) {
  testing::internal::CaptureStdout();
  // Three blanks trim to an empty module, so only the notice prints. The busy flag is set only
  // after this check, so the next report prints normally.
  ER_error("   ", 4, "no module");
  EXPECT_EQ(capturedStdout(), " ** ER_message ** Problem with module name\n");
  testing::internal::CaptureStdout();
  ER_error("OUTER", 0, "printer free again");
  EXPECT_NE(capturedStdout().find("   ERROR:OUTER:printer free again\n"), std::string::npos);
}

// A message-facility handler that hands every fatal report on to the error
// facility as a warning before the rest of the chain sees it.
class FatalsToErrorFacility : public ErrorHandler {
 public:
  explicit FatalsToErrorFacility(ErrorHandler* next) : ErrorHandler(next) {}

 protected:
  // A fatal report is handed to ER_warn with mnemonic 0, and the chain's next handler then takes
  // it.
  void doFatal(char const* o, int, char const* t) override { ER_warn(o, 0, t); }
  void doError(char const*, int, char const*) override {}
  void doInfo(char const*, int, char const*) override {}
};

TEST(ErMessage, AReportMadeWhileThePrinterRunsPrintsOnlyANotice) {
  // An argument list whose count is -1: naming the program for the header
  // fails, and the handler reports that failure while the printer runs.
  int32_t const warnings = ErFacility::warningCount();
  int32_t kept = ut_args_;
  int32_t root = ss_init_(), length = 7;
  // An element-6 count of -1 makes reading argument 0 fail inside the printer. The fatal report
  // passes through FatalsToErrorFacility into a nested printer call, which sees the busy flag and
  // prints only the recursive-call notice. The printer catches the UtlExcept and leaves the
  // program name blank.
  int32_t codes[] = {0x11184C10};
  int32_t broken = ss_define_(&root, &length, codes);
  ih[broken + 6] = -1;
  ut_args_ = broken;
  {
    FatalsToErrorFacility handler(new ExceptionErrorHandler(nullptr));
    testing::internal::CaptureStdout();
    ER_error("OUTER", 0, "outer report");
    std::string printed = withoutTime(capturedStdout());
    // The block goes on without the program's name.
    EXPECT_EQ(printed, " ** ER_message ** Recursive Call made to ER_message\n" + header("error", "") +
                           "   ERROR:OUTER:outer report\n");
  }
  // ut_args_ is restored before the printer is used again. The nested report replaced the last
  // module, so the next OUTER block starts a new run with its header.
  EXPECT_EQ(ErFacility::warningCount() - warnings, 1);  // the nested report was counted, not printed
  ut_args_ = kept;
  testing::internal::CaptureStdout();
  ER_error("OUTER", 0, "printer free again");
  EXPECT_EQ(withoutTime(capturedStdout()), header("error") + "   ERROR:OUTER:printer free again\n");
}

TEST(ErMessage, ThePrinterForgetsItsLookUp) {
  testing::internal::CaptureStdout();
  ER_error("FS_open", 12, "Cannot open");
  capturedStdout();
  int64_t lookup = ErFacility::lookupStructure();
  // A non-zero mnemonic makes the printer look the module up, which creates the look-up structure.
  // er_close_ at the end of each block resets its status word to 0.
  ASSERT_NE(lookup, 0);  // made by the help section's look-up
  EXPECT_EQ(i8h[lookup + 4], 0);
}

// --- interactive help ----------------------------------------------------------------

struct HelpCall {
  std::string module, text;
  int32_t mnemonic;
};
std::vector<HelpCall>& helpCalls() {
  // A function-local static keeps the recorded calls between hook invocations. The test clears it
  // before use.
  static std::vector<HelpCall> calls;
  return calls;
}
void helpHook(char const* module, int32_t* mnemonic, char const* text, int32_t moduleLength, int32_t textLength) {
  // The fields are copied by their given lengths because they are not terminated. The mnemonic is
  // dereferenced, so the hook needs a non-null pointer.
  helpCalls().push_back({std::string(module, moduleLength), std::string(text, textLength), *mnemonic});
}

TEST(ErMessage, HelpPrintsWhatIsKnownOfTheMnemonic) {
  int32_t const helps = ErFacility::helpCount();
  helpCalls().clear();
  testing::internal::CaptureStdout();
  // No mnemonic name is found, so that line is left out. A blank module gives the status-4 notice
  // before the block, and a null mnemonic prints as value 0.
  ER_help("FS_open", 12, "Cannot open   ");
  er_dohelp_("   ", nullptr, "no module", 3, 9);
  EXPECT_EQ(capturedStdout(),
            " Help in module: FS_open\n"
            " Mnemonic value : 12\n"
            "  Message reads : Cannot open\n"
            " ** ER_help ** Problem with module name\n"
            " Help in module: \n"
            " Mnemonic value : 0\n"
            "  Message reads : no module\n");
  EXPECT_EQ(ErFacility::helpCount() - helps, 2);

  // With a hook installed, ER_help prints nothing and leaves the help count unchanged. The hook
  // gets the module and text trimmed, and the hook is removed again at the end.
  er_sethelp_(helpHook);
  testing::internal::CaptureStdout();
  ER_help("UT_free", 3, "hooked");
  EXPECT_EQ(capturedStdout(), "");
  ASSERT_EQ(helpCalls().size(), 1u);
  EXPECT_EQ(helpCalls()[0].module, "UT_free");
  EXPECT_EQ(helpCalls()[0].mnemonic, 3);
  EXPECT_EQ(helpCalls()[0].text, "hooked");
  EXPECT_EQ(ErFacility::helpCount() - helps, 2);
  er_unsethelp_();
}

// --- the road into the message facility ---------------------------------------------------

class Recorder : public ErrorHandler {
 public:
  // The recorder has no next handler and logs each report as level:origin:id:text.
  explicit Recorder(std::vector<std::string>& log) : ErrorHandler(nullptr), myLog(log) {}

 protected:
  void doFatal(char const* o, int id, char const* t) override { myRecord("F", o, id, t); }
  void doError(char const* o, int id, char const* t) override { myRecord("E", o, id, t); }
  void doInfo(char const* o, int id, char const* t) override { myRecord("I", o, id, t); }

 private:
  void myRecord(char const* level, char const* o, int id, char const* t) {
    myLog.push_back(std::string(level) + ":" + o + ":" + std::to_string(id) + ":" + t);
  }
  std::vector<std::string>& myLog;
};

TEST(ErMessage, InstalledHooksHandErrorsAndWarningsToTheMessageFacility) {
  std::vector<std::string> log;
  Recorder recorder(log);
  int32_t const errors = ErFacility::errorCount(), warnings = ErFacility::warningCount();
  int const messageErrors = Message::getNErrors();
  // Errors go to doError and warnings to doInfo, always with id 0. The facility's own counts stay
  // unchanged while the message facility counts both errors.
  er_seterror_(ErFacility::messageErrorHook);
  er_setwarn_(ErFacility::messageInfoHook);
  testing::internal::CaptureStdout();
  int32_t mnemonic = 9;
  // Lengths 10 and 15 cut the module to "FS_mvexist" and keep the text whole. The text is passed
  // on unformatted, with "%s" kept, while ErFacility::error fills "%d" with 4.
  er_error_("FS_mvexist  ", &mnemonic, "100% of %s gone", 10, 15);
  ER_warn("SS_gettype", 8, "Mis-matched array type");
  ErFacility::error("UT_smfree", 5, "Could not find shared memory %d", 4);
  EXPECT_EQ(capturedStdout(), "");  // nothing of the facility's own blocks
  EXPECT_EQ(log, (std::vector<std::string>{"E:FS_mvexist:0:100% of %s gone", "I:SS_gettype:0:Mis-matched array type",
                                           "E:UT_smfree:0:Could not find shared memory 4"}));
  EXPECT_EQ(ErFacility::errorCount(), errors);
  EXPECT_EQ(ErFacility::warningCount(), warnings);
  EXPECT_EQ(Message::getNErrors() - messageErrors, 2);
}

}  // namespace
