/*
 * Tests the error facility's routing: hooked reports against printed ones, the counts, removed
 * hooks, formatted texts, the order of the fatal path, the keeping and cutting of the first fatal
 * error, the memory check before the fatal hook, and call failures raised as UtlExcept. A
 * recording hook appends each call to a static vector that the fixture clears in each case. The
 * fixture snapshots the process-wide counts when it is constructed, so a case reads only what it
 * added. Death tests run the process-ending paths in a child process, where printing hooks write
 * to standard error for EXPECT_EXIT to match.
 */
#include "baselib/base/ErFacility.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "baselib/base/UtMemory.h"
#include "baselib/base/testing/TestDoubles.h"
#include "utility/UtlExcept.h"

namespace {

// Texts are copied with the lengths the facility passed, so blank padding survives for comparison.
struct HookCall {
  std::string module;
  int32_t mnemonic;
  std::string text;
  int32_t moduleLength;
  int32_t textLength;
};

std::vector<HookCall>& hookCalls() {
  // A function-local static exists before the first hook call in any case.
  static std::vector<HookCall> calls;
  return calls;
}

// The hooks' record starts empty in each case; the counts are the
// process's, so a case reads what it added to them.
class ErFacility : public testing::Test {
 protected:
  void SetUp() override { hookCalls().clear(); }
  int32_t errorsAdded() const { return ::ErFacility::errorCount() - myErrors; }
  int32_t warningsAdded() const { return ::ErFacility::warningCount() - myWarnings; }

 private:
  // Initialized at construction, before SetUp, so the difference covers exactly the case's own
  // reports.
  int32_t myErrors = ::ErFacility::errorCount();
  int32_t myWarnings = ::ErFacility::warningCount();
};

void recordingHook(char const* module, int32_t* mnemonic, char const* text, int32_t moduleLength,
                   int32_t textLength) {
  // Dereferences the mnemonic; every report made with this hook installed passes a non-null one.
  hookCalls().push_back({std::string(module, moduleLength), *mnemonic, std::string(text, textLength), moduleLength,
                         textLength});
}

// Fatal and abort hooks of the death tests write what they saw to standard error.
void printingFatalHook(char const* module, int32_t* mnemonic, char const* text, int32_t moduleLength,
                       int32_t textLength) {
  std::fprintf(stderr, "fatal hook <%.*s> %d <%.*s>\n", moduleLength, module, *mnemonic, textLength, text);
}

void printingAbortHook(char const* module, int32_t* mnemonic, char const* text, int32_t moduleLength,
                       int32_t textLength) {
  ::ErFacility::FirstFatal const& first = ::ErFacility::firstFatal();
  // Also prints the kept first fatal error, showing what er_fatal_ recorded before reaching the
  // abort path.
  std::fprintf(stderr, "abort hook <%.*s> %d <%.*s> first <%s> %d <%s>\n", moduleLength, module, *mnemonic,
               textLength, text, first.module.c_str(), first.mnemonic, first.text.c_str());
}

// A fatal hook that reports a second fatal error while handling the first.
void reportingAgainHook(char const* module, int32_t* mnemonic, char const* text, int32_t moduleLength,
                        int32_t textLength) {
  // The static flag allows only one nested report. The second ER_fatal leaves the kept error as
  // FIRST, reaches this hook once more without recursing, and then aborts with SECOND's arguments.
  static bool again = false;
  printingFatalHook(module, mnemonic, text, moduleLength, textLength);
  if (!again) {
    again = true;
    ER_fatal("SECOND", 9, "second fatal");
  }
}

TEST_F(ErFacility, InstalledErrorAndWarningHooksReceiveModuleAndText) {
  er_seterror_(recordingHook);
  er_setwarn_(recordingHook);
  testing::internal::CaptureStdout();
  int32_t mnemonic = 7;
  // The passed lengths 12 and 16 include the trailing blanks, and the hook must receive them
  // intact.
  char const module[] = "FS_mvexist  ";  // blank padded
  char const text[] = "File missing.   ";
  er_error_(module, &mnemonic, text, 12, 16);
  // The by-value form measures "SS_delete" as 9, which is checked against moduleLength below.
  ER_warn("SS_delete", 3, "Illegal code");

  ASSERT_EQ(hookCalls().size(), 2u);
  EXPECT_EQ(hookCalls()[0].module, "FS_mvexist  ");
  EXPECT_EQ(hookCalls()[0].mnemonic, 7);
  EXPECT_EQ(hookCalls()[0].text, "File missing.   ");
  EXPECT_EQ(hookCalls()[1].module, "SS_delete");
  EXPECT_EQ(hookCalls()[1].moduleLength, 9);
  EXPECT_EQ(hookCalls()[1].mnemonic, 3);
  EXPECT_EQ(hookCalls()[1].text, "Illegal code");
  // Hooked reports are neither printed nor counted.
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(errorsAdded(), 0);
  EXPECT_EQ(warningsAdded(), 0);
}

TEST_F(ErFacility, WithoutHooksReportsAreCountedAndPrinted) {
  testing::internal::CaptureStdout();
  ER_error("UT_meminfo", 5, "Unknown scope flag given.");
  ER_error("UT_meminfo", 5, "Unknown scope flag given.");
  ER_warn("SS_gettype", 8, "Mis-matched array type");
  std::fflush(stdout);
  std::string out = testing::internal::GetCapturedStdout();

  EXPECT_EQ(errorsAdded(), 2);
  EXPECT_EQ(warningsAdded(), 1);
  // The level is right-aligned in 7 columns after a leading blank: "   ERROR" and " WARNING". The
  // expected text is followed by a line of two blanks.
  EXPECT_NE(out.find("\n   ERROR:UT_meminfo:Unknown scope flag given.\n  \n"), std::string::npos) << out;
  EXPECT_NE(out.find("\n WARNING:SS_gettype:Mis-matched array type\n  \n"), std::string::npos) << out;
}

TEST_F(ErFacility, RemovedHookIsNoLongerCalled) {
  er_seterror_(recordingHook);
  ER_error("A", 1, "hooked");
  er_unseterror_();
  testing::internal::CaptureStdout();
  // "A" went to the hook uncounted; "B" is printed and counted, which gives exactly one added
  // error.
  ER_error("B", 2, "printed");
  std::fflush(stdout);
  std::string out = testing::internal::GetCapturedStdout();
  ASSERT_EQ(hookCalls().size(), 1u);
  EXPECT_EQ(hookCalls()[0].text, "hooked");
  EXPECT_NE(out.find("   ERROR:B:printed\n"), std::string::npos) << out;
  EXPECT_EQ(errorsAdded(), 1);
}

TEST_F(ErFacility, FormattedReportsReachTheHook) {
  er_seterror_(recordingHook);
  ::ErFacility::error("UT_smfree", 5, "%s at %d", "Could not find shared memory", 12);
  ASSERT_EQ(hookCalls().size(), 1u);
  EXPECT_EQ(hookCalls()[0].text, "Could not find shared memory at 12");
}

TEST(ErFacilityDeathTest, FatalGoesToFatalHookThenAbortHookAndEndsTheProcess) {
  // The parentheses and period are escaped because the expected output is a regular expression.
  EXPECT_EXIT(
      {
        er_setfatal_(printingFatalHook);
        er_setup_(printingAbortHook);
        ER_fatal("UT_free", 3, "Memory at ih(12) already freed once.");
      },
      testing::ExitedWithCode(1),
      "fatal hook <UT_free> 3 <Memory at ih\\(12\\) already freed once\\.>\n"
      "abort hook <UT_free> 3 <Memory at ih\\(12\\) already freed once\\.> first <UT_free> 3");
}

TEST(ErFacilityDeathTest, FatalKeepsTheFirstFatalError) {
  EXPECT_EXIT(
      {
        er_setfatal_(reportingAgainHook);
        er_setup_(printingAbortHook);
        ER_fatal("FIRST", 4, "first fatal");
      },
      testing::ExitedWithCode(1),
      "fatal hook <FIRST> 4 <first fatal>\n"
      "fatal hook <SECOND> 9 <second fatal>\n"
      "abort hook <SECOND> 9 <second fatal> first <FIRST> 4 <first fatal>");
}

TEST(ErFacilityDeathTest, FatalWithoutHooksIsPrintedUncountedAndEndsTheProcess) {
  EXPECT_EXIT(
      {
        ER_fatal("SS_remove", 6, "Illegal call to SS_remove!");
        std::fprintf(stderr, "returned\n");
      },
      testing::ExitedWithCode(1), "");
  // The block names the fatal level, and nothing is counted.
  EXPECT_EXIT(
      {
        dup2(2, 1);
        er_fmessage_("M", nullptr, "T", 1, 1);
        std::fprintf(stderr, "counted %d\n", ::ErFacility::errorCount() + ::ErFacility::warningCount());
        std::exit(1);
      },
      testing::ExitedWithCode(1), "\\(Next fatal from [^ ]+ pid=[0-9]+ running on [^ ]+ at [0-9:]+\\.\\)\n"
                                  "   FATAL:M:T\ncounted 0\n");
}

// No fatal hook is installed, so the block is printed. The abort hook reports the kept error as 59
// Ms and 1023 ts.
TEST(ErFacilityDeathTest, FirstFatalKeepsAtMost59And1023Characters) {
  EXPECT_EXIT(
      {
        er_setup_(printingAbortHook);
        std::string module(80, 'M');
        std::string text(1500, 't');
        int32_t mnemonic = 1;
        er_fatal_(module.data(), &mnemonic, text.data(), 80, 1500);
      },
      testing::ExitedWithCode(1), "first <M{59}> 1 <t{1023}>\n");
}

TEST(ErFacilityDeathTest, FatalChecksTheWorkspaceMemoryFirst) {
  // With SG_UT_MEMDEBUG at level1 and one allocation made and freed, UT_verify prints its check
  // line; "^" requires that line to come before the fatal hook's line.
  setenv("SG_UT_MEMDEBUG", "level1", 1);
  UT_free(UT_alloc(2));
  EXPECT_EXIT(
      {
        dup2(2, 1);
        er_setfatal_(printingFatalHook);
        ER_fatal("MOD", 2, "text");
      },
      testing::ExitedWithCode(1), "^ UT Memory checked OK\\.\nfatal hook <MOD> 2 <text>\n");
}

TEST_F(ErFacility, CallFailureRaisesUtlExceptWithModuleAndText) {
  try {
    ::ErFacility::failCall("UT_byteswapi", 5, "Negative count %d.", -3);
    FAIL() << "no exception";
  } catch (UtlExcept const& e) {
    // failCall's module becomes the exception's method and the formatted text its reason.
    EXPECT_EQ(e.getMethod(), "UT_byteswapi");
    EXPECT_EQ(e.getReason(), "Negative count -3.");
  }
}

}  // namespace
