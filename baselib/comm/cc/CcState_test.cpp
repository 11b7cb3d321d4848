// CC's start-up: the gate, the site settings of the base object, the
// execution settings, the signal handlers and the trace flags.
#include <signal.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "baselib/base/UtProcess.h"
#include "baselib/comm/cc/testing/CcTestSupport.h"
#include "baselib/comm/oc/OcState.h"
#include "utility/UtlExcept.h"

namespace {

using commtest::Outcome;
using commtest::say;
using commtest::Settings;

// Prints every setting of the base object, one line each ("e<k>=<value>"
// for integers, "t<k>=<text>" for texts), with the trace flags.
void printBase(int32_t base) {
  // The base id is printed only as set or 0, so the expected lines do not depend on which
  // workspace id the start-up happens to get.
  say("base=%s", base == 0 ? "0" : "set");
  // The three trace flags of the shared block are printed as numbers, with -1 for on and 0 for
  // off, as the debug cases expect.
  say("flags=%d,%d,%d", cc_common_.verbose, cc_common_.debug, cc_common_.log);
  // The CC_DEBUG setting also reaches OC's flags: the word debug turns on both OC words, while
  // verbose and log leave them at 0.
  say("oc=%d,%d", oc_common_.debug, oc_common_.fake);
  // A failed start leaves the base at 0, so there are no elements to print; failure cases check
  // only "base=0".
  if (base == 0) return;
  // These are the integer elements of the base object. Element 4 is the kind word, which the
  // defaults case expects to be 32.
  for (int32_t k : {4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 22, 25, 26, 35, 37, 39, 40, 45, 63, 64, 66})
    say("e%d=%d", k, cctest::element(base, k));
  // A text element that is unset or blank prints as an empty value after the '=', as in "t7=".
  for (int32_t k : {7, 32, 34, 41, 42}) say("t%d=%s", k, cctest::text(base, k).c_str());
}

// Starts CC with the settings; a failed start is caught so that the state
// it leaves is printed too.
Outcome startWith(Settings const& settings, bool execution = false) {
  // Each start runs in its own child process, so no case inherits a started CC from another. Later
  // tests change a setting in the child through its SG_-prefixed environment variable.
  return commtest::runChild(settings, [execution] {
    try {
      cctest::start();
      // The execution settings are read only when asked for, so the plain setting cases leave
      // elements 34, 35, 39 and 40 as the base object's start-up set them.
      if (execution) cc_inite_();
    } catch (UtlExcept const&) {
      // A failed start is caught and the child still returns 0, so every case, good or bad, must
      // end with exit status 0 and print its state.
      say("failed");
    }
    printBase(cc_common_.base);
    return 0;
  });
}

// Wrapping both the output and the line in newlines matches whole lines only. For example, "e5=0"
// does not match inside "e45=0", and the first output line can still match.
bool sawLine(Outcome const& o, std::string const& line) { return ("\n" + o.out).find("\n" + line + "\n") != std::string::npos; }

// One start-up case: the settings given to the child, the lines its start must print, and the
// failure report expected, if any.
struct SettingCase {
  char const* name;
  Settings settings;
  std::vector<std::string> lines;  // lines the start-up must print
  char const* report;              // the failure expected, or nullptr
};

// These are the least settings under which twinning starts: the "twin net missing" case shows that
// CC_TWINNET is required once CC_TWINNING is yes.
Settings const kTwin = {{"CC_TWINNING", "yes"}, {"CC_TWINNET", "-hippi"}};

// The extra settings are appended after a copy of the base list; the base list itself is left
// unchanged.
Settings with(Settings base, Settings const& more) {
  base.insert(base.end(), more.begin(), more.end());
  return base;
}

// The expected values trace the rules of the start-up. The method words map to 103 (single), 105
// (split) and 107 (writev, the default). A trigger below the threshold is raised to it (3000
// becomes 5000), while one above it is kept (8000). CC_DELAY is multiplied by 60 (2 gives 120).
// The logical settings store -1 or 0. CC_STATISTICS alone treats an unknown word as no instead of
// failing. Blank network names keep their defaults. Equal port bounds are accepted.
std::vector<SettingCase> const kSettingCases = {
    {"defaults", {},
     {"e4=32", "e5=0", "e6=0", "t7=", "e8=0", "e9=0", "e10=0", "e11=0", "e12=0", "e13=0", "e14=0", "e22=0", "e25=107",
      "e26=0", "e45=0", "t32=", "t41=Ethernet", "t42=UltraNet", "e63=0", "e64=0", "e66=-1", "flags=0,0,0"},
     nullptr},
    {"twin defaults", kTwin,
     {"e6=-1", "t7=-hippi", "e10=50000", "e9=4097", "e8=4097", "e12=10", "e11=600", "e13=3", "e14=0"}, nullptr},
    {"twinning no", {{"CC_TWINNING", "No"}, {"CC_TWINSIZE", "-5"}, {"CC_THRESHOLD", "0"}},
     {"e6=0", "e10=0", "e9=0"}, nullptr},
    {"twin size bad", with(kTwin, {{"CC_TWINSIZE", "-5"}}), {"failed", "base=0"},
     "fatal:CC_init:7:The SG parameter CC_TWINSIZE must be zero or more."},
    {"twin size", with(kTwin, {{"CC_TWINSIZE", "0"}}), {"e10=0"}, nullptr},
    {"trigger below threshold", with(kTwin, {{"CC_THRESHOLD", "5000"}, {"CC_TRIGGER", "3000"}}),
     {"e9=5000", "e8=5000"}, nullptr},
    {"trigger above threshold", with(kTwin, {{"CC_THRESHOLD", "5000"}, {"CC_TRIGGER", "8000"}}),
     {"e9=5000", "e8=8000"}, nullptr},
    {"threshold bad", with(kTwin, {{"CC_THRESHOLD", "0"}}), {"base=0"},
     "fatal:CC_init:7:The SG parameter CC_THRESHOLD must be greater than 0."},
    {"delay", with(kTwin, {{"CC_DELAY", "2"}}), {"e11=120"}, nullptr},
    {"delay bad", with(kTwin, {{"CC_DELAY", "-1"}}), {"base=0"},
     "fatal:CC_init:7:The SG parameter CC_DELAY must be zero or more."},
    {"try again", with(kTwin, {{"CC_TRYAGAIN", "0"}}), {"e12=0"}, nullptr},
    {"try again bad", with(kTwin, {{"CC_TRYAGAIN", "-2"}}), {"base=0"},
     "fatal:CC_init:7:The SG parameter CC_TRYAGAIN must be zero or more."},
    {"first few", with(kTwin, {{"CC_FIRSTFEW", "1"}}), {"e13=1"}, nullptr},
    {"first few bad", with(kTwin, {{"CC_FIRSTFEW", "0"}}), {"base=0"},
     "fatal:CC_init:7:The SG parameter CC_FIRSTFEW must be greater than zero."},
    {"twin split", with(kTwin, {{"CC_TWINSPLIT", "YES"}}), {"e14=-1"}, nullptr},
    {"twin split bad", with(kTwin, {{"CC_TWINSPLIT", "1"}}), {"base=0"},
     "fatal:CC_init:7:The SG parameter \"CC_TWINSPLIT\" must be yes or no."},
    {"twin net missing", {{"CC_TWINNING", "yes"}}, {"base=0"},
     "fatal:CC_init:6:The SG parameter \"CC_TWINNET\" is required."},
    {"twin net blank", {{"CC_TWINNING", "yes"}, {"CC_TWINNET", " "}}, {"e6=-1", "t7="}, nullptr},
    {"twinning bad", {{"CC_TWINNING", "maybe"}}, {"base=0"},
     "fatal:CC_init:7:The SG parameter \"CC_TWINNING\" must be yes or no."},
    {"buffer size", {{"CC_BUFFERSIZE", "65536"}}, {"e5=65536"}, nullptr},
    {"buffer size bad", {{"CC_BUFFERSIZE", "-1"}}, {"base=0"},
     "fatal:CC_init:7:The SG parameter CC_BUFFERSIZE must be zero or more."},
    {"method single", {{"CC_METHOD", "SINGLE"}}, {"e25=103"}, nullptr},
    {"method split", {{"CC_METHOD", "split"}}, {"e25=105"}, nullptr},
    {"method writev", {{"CC_METHOD", "Writev"}}, {"e25=107"}, nullptr},
    {"method bad", {{"CC_METHOD", "vector"}}, {"base=0"},
     "fatal:CC_init:7:The SG parameter \"CC_METHOD\" must be writev, single or split."},
    {"out of band", {{"CC_OOB", "yes"}}, {"e22=-1"}, nullptr},
    {"out of band bad", {{"CC_OOB", "on"}}, {"base=0"}, "fatal:CC_init:7:The SG parameter \"CC_OOB\" must be yes or no."},
    {"statistics", {{"CC_STATISTICS", "YES"}}, {"e45=-1"}, nullptr},
    {"statistics other word", {{"CC_STATISTICS", "maybe"}}, {"e45=0", "base=set"}, nullptr},
    {"networks", {{"CC_SLOWNET", "-fddi"}, {"CC_SLOWNAME", "FDDI ring"}, {"TWINNAME", "HiPPI"}},
     {"t32=-fddi", "t41=FDDI ring", "t42=HiPPI"}, nullptr},
    {"network names blank", {{"CC_SLOWNET", " "}, {"CC_SLOWNAME", " "}, {"TWINNAME", " "}},
     {"t32=", "t41=Ethernet", "t42=UltraNet"}, nullptr},
    {"port range equal", {{"CC_PORTRANGE", "5000@5000"}}, {"e63=5000", "e64=5000"}, nullptr},
    {"port range", {{"CC_PORTRANGE", "5000@5100"}}, {"e63=5000", "e64=5100"}, nullptr},
    {"port range reversed", {{"CC_PORTRANGE", "5001@5000"}}, {"base=0"},
     "fatal:CC_init:7:The SG parameter \"CC_PORTRANGE\" is invalid.   The first number must be less than the last "
     "number."},
    {"port range single", {{"CC_PORTRANGE", "5000"}}, {"base=0"},
     "fatal:CC_init:7:The SG parameter \"CC_PORTRANGE\" must contain two numbers."},
    {"port range three", {{"CC_PORTRANGE", "1@2@3"}}, {"base=0"},
     "fatal:CC_init:7:The SG parameter \"CC_PORTRANGE\" must contain two numbers."},
    {"no delay off", {{"CC_NODELAY", "NO"}}, {"e66=0"}, nullptr},
    {"no delay bad", {{"CC_NODELAY", "Sometimes"}}, {"base=0"},
     "fatal:CC_init:7:The SG parameter \"CC_NODELAY\" is invalid. It must be yes or no, not sometimes"},
    {"debug verbose", {{"CC_DEBUG", "VERBOSE"}}, {"flags=-1,0,-1", "oc=0,0"}, nullptr},
    {"debug log", {{"CC_DEBUG", "log"}}, {"flags=0,0,-1"}, nullptr},
    {"debug debug", {{"CC_DEBUG", "Debug"}}, {"flags=0,-1,0", "oc=-1,-1"}, nullptr},
    {"debug all", {{"CC_DEBUG", "debug,verbose"}}, {"flags=-1,-1,-1"}, nullptr},
};

// For a good case, every listed line must appear and no CC_ report may be made. A bad case must
// also make the exact fatal report and print "failed".
TEST(CcSettings, EverySettingGoodAndBad) {
  for (SettingCase const& c : kSettingCases) {
    Outcome o = startWith(c.settings);
    // ASSERT ends the whole test at the first child that does not exit 0, since the lines after a
    // crashed child would mean nothing.
    ASSERT_TRUE(o.exited(0)) << c.name << "\n" << o.describe();
    for (std::string const& line : c.lines) EXPECT_TRUE(sawLine(o, line)) << c.name << ": " << line << "\n" << o.describe();
    if (c.report != nullptr) {
      EXPECT_TRUE(o.reported(c.report)) << c.name << "\n" << o.describe();
      EXPECT_TRUE(sawLine(o, "failed")) << c.name;
    } else {
      EXPECT_TRUE(o.reportsFrom("CC_").empty()) << c.name << "\n" << o.describe();
      EXPECT_TRUE(sawLine(o, "base=set")) << c.name << "\n" << o.describe();
    }
  }
}

// A failed start keeps nothing: the base stays 0 and the same check fails again. Once the setting
// is corrected in the environment, the next start succeeds.
TEST(CcSettings, AFailedStartIsTriedAgainAndFailsTheSameWay) {
  Outcome o = commtest::runChild({{"CC_METHOD", "vector"}}, [] {
    for (int k = 0; k < 2; ++k) {
      try {
        cctest::start();
      } catch (UtlExcept const&) {
        // Both failed starts must print "failed 0", since the base is never built.
        say("failed %d", cc_common_.base);
      }
    }
    ::setenv("SG_CC_METHOD", "single", 1);
    // This start is outside the try, so it must succeed, or the child does not exit 0.
    cctest::start();
    say("method %d", cctest::element(cc_common_.base, CcState::method));
    return 0;
  });
  EXPECT_TRUE(o.exited(0)) << o.describe();
  EXPECT_TRUE(sawLine(o, "failed 0"));
  // There are exactly two CC_init reports, one for each failed start, so the successful third
  // start reported nothing.
  EXPECT_EQ(2u, o.reportsFrom("CC_init").size()) << o.describe();
  EXPECT_TRUE(sawLine(o, "method 103")) << o.describe();
}

// An execution case carries a warning instead of a failure: a bad execution setting falls back to
// its default and the start goes on.
struct ExecutionCase {
  char const* name;
  Settings settings;
  std::vector<std::string> lines;
  char const* warning;
};

// CC_TMPAREA maps fs_scr (and the default) to 1048576, fs_spool to 524288 and fs_data to 262144,
// regardless of case. Any other text is taken as a directory: it is stored with one trailing '/'
// (added only when missing) and the area is set to 0. The time-out defaults to 300 and the
// attempts to 2; a bad value of either only warns.
std::vector<ExecutionCase> const kExecutionCases = {
    {"defaults", {}, {"e35=1048576", "t34=", "e39=300", "e40=2", "e37=-1"}, nullptr},
    {"blank area", {{"CC_TMPAREA", " "}}, {"e35=1048576"}, nullptr},
    {"scratch", {{"CC_TMPAREA", "fs_scr"}}, {"e35=1048576", "t34="}, nullptr},
    {"spool", {{"CC_TMPAREA", "fs_spool"}}, {"e35=524288", "t34="}, nullptr},
    {"data", {{"CC_TMPAREA", "FS_Data"}}, {"e35=262144"}, nullptr},
    {"directory", {{"CC_TMPAREA", "/scratch/cc"}}, {"e35=0", "t34=/scratch/cc/"}, nullptr},
    {"directory with slash", {{"CC_TMPAREA", "/scratch/cc/"}}, {"e35=0", "t34=/scratch/cc/"}, nullptr},
    {"time-out", {{"CC_EXTIMEOUT", "60"}, {"CC_RETIRES", "5"}}, {"e39=60", "e40=5"}, nullptr},
    {"time-out bad", {{"CC_EXTIMEOUT", "0"}}, {"e39=300"},
     "warning:CC_init:7:CC_EXTIMEOUT value must be greater than 0, default=300 used"},
    {"attempts bad", {{"CC_RETIRES", "-1"}}, {"e40=2"},
     "warning:CC_init:7:CC_RETIRES value must be greater than 0, default=2 used"},
};

// Passing true makes each child run cc_inite_ after the start, so that the execution elements get
// filled.
TEST(CcSettings, ExecutionSettings) {
  for (ExecutionCase const& c : kExecutionCases) {
    Outcome o = startWith(c.settings, true);
    ASSERT_TRUE(o.exited(0)) << c.name << "\n" << o.describe();
    for (std::string const& line : c.lines) EXPECT_TRUE(sawLine(o, line)) << c.name << ": " << line << "\n" << o.describe();
    if (c.warning != nullptr)
      EXPECT_TRUE(o.reported(c.warning)) << c.name << "\n" << o.describe();
    else
      EXPECT_TRUE(o.reportsFrom("CC_").empty()) << c.name << "\n" << o.describe();
  }
}

// The execution settings are read by the first cc_inite_ only. A second call after the environment
// changes keeps the old values and makes no warning, even for a bad CC_EXTIMEOUT.
TEST(CcSettings, ExecutionSettingsAreReadOnce) {
  Outcome o = commtest::runChild({{"CC_TMPAREA", "fs_spool"}}, [] {
    int32_t base = cctest::start();
    // Before cc_inite_ the area element has not been read yet, so "before 0" is expected.
    say("before %d", cctest::element(base, CcState::tmpArea));
    cc_inite_();
    ::setenv("SG_CC_TMPAREA", "fs_data", 1);
    ::setenv("SG_CC_EXTIMEOUT", "0", 1);
    cc_inite_();
    say("after %d %d", cctest::element(base, CcState::tmpArea), cctest::element(base, CcState::exTimeout));
    return 0;
  });
  EXPECT_TRUE(o.exited(0)) << o.describe();
  EXPECT_TRUE(sawLine(o, "before 0"));
  // 524288 comes from the fs_spool read the first time. 300 shows that the bad time-out of 0 was
  // never read, since reading it would have warned.
  EXPECT_TRUE(sawLine(o, "after 524288 300")) << o.describe();
  EXPECT_TRUE(o.reportsFrom("CC_").empty()) << o.describe();
}

// Before any start, these routines must fail with the out-of-order report under their own name
// from the routine-name table, and must never return to the caller.
TEST(CcStartUp, OutOfOrderCallsFailWithTheirRoutineName) {
  struct Case {
    int32_t routine;
    char const* module;
  };
  for (Case c : {Case{CcRoutine::accept, "CC_accept"}, Case{CcRoutine::close, "CC_close"},
                 Case{CcRoutine::send, "CC_send"}, Case{CcRoutine::receive, "CC_receive"},
                 Case{CcRoutine::setinfo, "CC_setinfo"}, Case{CcRoutine::waiton, "CC_waiton"}}) {
    Outcome o = commtest::runChild([c] {
      // The second argument -1 is passed with routines that may not start CC, so each call must
      // raise instead of starting it.
      CC_init(c.routine, -1);
      say("returned");
      return 0;
    });
    EXPECT_TRUE(o.exited(commtest::kRaised)) << o.describe();
    EXPECT_FALSE(o.saw("returned"));
    EXPECT_TRUE(o.reported(std::string("fatal:") + c.module + ":4:The CC routine was called out of order."))
        << o.describe();
  }
}

// Starting through the execute routine builds the base object: a 67-word structure whose parent is
// the workspace root, with an internal buffer of 7 words, and whose cc_verbose points at the
// shared block's verbose word.
TEST(CcStartUp, TheFirstStartBuildsTheBaseObject) {
  Outcome o = commtest::runChild([] {
    int32_t before = cc_common_.base;
    // The execute routine with a second argument of 0 is one of the calls that may start CC,
    // unlike the routines of the test above.
    CC_init(CcRoutine::execute, 0);
    int32_t base = cc_common_.base, element = CcState::internalBuffer;
    int32_t root = ss_init_();
    say("before %d", before);
    say("base %s", base != 0 && cc_base == base ? "set" : "missing");
    say("parent %s", ss_parent_(&base) == root ? "root" : "other");
    say("length %d", ss_slength_(&base));
    say("internal %d", ss_asize_(&base, &element));
    say("verbose word %s", cc_verbose == &cc_common_.verbose ? "shared" : "other");
    return 0;
  });
  EXPECT_TRUE(o.exited(0)) << o.describe();
  for (char const* line : {"before 0", "base set", "parent root", "length 67", "internal 7", "verbose word shared"})
    EXPECT_TRUE(sawLine(o, line)) << line << "\n" << o.describe();
}

// Once CC has started, later CC_init calls read no setting. Bad values placed in the environment
// afterwards neither fail nor take effect: the method stays split (105) and verbose stays off.
TEST(CcStartUp, ASecondStartReadsNothing) {
  Outcome o = commtest::runChild({{"CC_METHOD", "split"}}, [] {
    int32_t first = cctest::start();
    ::setenv("SG_CC_METHOD", "vector", 1);
    ::setenv("SG_CC_TWINNING", "maybe", 1);
    ::setenv("SG_CC_DEBUG", "verbose", 1);
    // Neither routine restarts CC: the base id must stay the same afterwards.
    CC_init(CcRoutine::connect, 0);
    CC_init(CcRoutine::send, -1);
    say("same %d", cc_common_.base == first);
    say("method %d", cctest::element(first, CcState::method));
    say("verbose %d", cc_common_.verbose);
    return 0;
  });
  EXPECT_TRUE(o.exited(0)) << o.describe();
  EXPECT_TRUE(sawLine(o, "same 1"));
  EXPECT_TRUE(sawLine(o, "method 105"));
  EXPECT_TRUE(sawLine(o, "verbose 0"));
  EXPECT_TRUE(o.reportsFrom("CC_").empty()) << o.describe();
}

// The start-up installs handlers for SIGCHLD and SIGPIPE, and for SIGURG only when CC_OOB is yes.
// UT_qsignal's report for SIGURG therefore stays the same as before the start unless out-of-band
// is on.
TEST(CcStartUp, SignalHandlers) {
  for (bool outOfBand : {false, true}) {
    Settings settings = {{"CC_DEBUG", "verbose"}};
    if (outOfBand) settings.push_back({"CC_OOB", "yes"});
    Outcome o = commtest::runChild(settings, [] {
      int32_t before = 0;
      UT_qsignal(SIGCHLD, &before);
      cctest::start();
      int32_t child = 0, pipe = 0, urgent = 0;
      UT_qsignal(SIGCHLD, &child);
      UT_qsignal(SIGPIPE, &pipe);
      UT_qsignal(SIGURG, &urgent);
      say("actions %d %d %d %d", before, child, pipe, urgent);
      // A broken pipe is traced and the process goes on.
      ::raise(SIGPIPE);
      say("alive");
      return 0;
    });
    EXPECT_TRUE(o.exited(0)) << o.describe();
    EXPECT_TRUE(sawLine(o, outOfBand ? "actions 1 -1 -1 -1" : "actions 1 -1 -1 1")) << o.describe();
    EXPECT_TRUE(sawLine(o, " CC_sigpipe: 13 0")) << o.describe();
    EXPECT_TRUE(sawLine(o, "alive"));
  }
}

// With set at -1, cc_debug_ lowercases the text in place and sets each flag from the words it
// knows. The word verbose turns on both verbose and log. A text with no known word, such as
// "quiet", clears all three flags.
TEST(CcDebug, FlagsAreSetFromTheWordsOfTheText) {
  Outcome o = commtest::runChild([] {
    char text[] = "Extra VERBOSE please";
    int32_t set = -1;
    // The length passed excludes the terminating null, so only the visible characters are read.
    cc_debug_(&set, text, static_cast<int32_t>(sizeof text - 1));
    say("text %s", text);
    say("flags %d %d %d", cc_common_.verbose, cc_common_.debug, cc_common_.log);
    char none[] = "quiet";
    cc_debug_(&set, none, 5);
    say("cleared %d %d %d", cc_common_.verbose, cc_common_.debug, cc_common_.log);
    return 0;
  });
  EXPECT_TRUE(o.exited(0)) << o.describe();
  EXPECT_TRUE(sawLine(o, "text extra verbose please"));
  EXPECT_TRUE(sawLine(o, "flags -1 0 -1"));
  EXPECT_TRUE(sawLine(o, "cleared 0 0 0"));
}

// With set at 0, the flags are written back as words into a blank-padded field cut at its width.
// The field starts with a blank when verbose is off. With all three flags on, a width of 10 gives
// "verbosedeb".
TEST(CcDebug, FlagsAreWrittenBackAsWords) {
  struct Case {
    int32_t verbose, debug, log;
    int32_t width;
    char const* text;
  };
  Case const cases[] = {
      {0, 0, 0, 20, "                    "}, {-1, 0, -1, 20, "verboselog          "},
      {0, -1, 0, 20, " debug              "}, {0, -1, -1, 20, " debuglog           "},
      {0, 0, -1, 20, " log                "}, {-1, -1, -1, 20, "verbosedebuglog     "},
      {-1, -1, -1, 10, "verbosedeb"},
  };
  for (Case const& c : cases) {
    cc_common_.verbose = c.verbose;
    cc_common_.debug = c.debug;
    cc_common_.log = c.log;
    // Filling the field with '?' first shows that every byte of it gets written, padding included.
    std::string field(static_cast<size_t>(c.width), '?');
    int32_t set = 0;
    cc_debug_(&set, &field[0], c.width);
    EXPECT_EQ(c.text, field);
  }
  // This test runs in the test process itself, not a child, so the shared flags are cleared for
  // the tests that follow.
  cc_common_.verbose = cc_common_.debug = cc_common_.log = 0;
}

// The version mark is searched for in the running executable as written: "\\0" is a backslash
// followed by '0', not a null byte, and the mark is followed by 11 blanks.
TEST(CcStartUp, TheLibraryCarriesItsVersionMark) {
  std::ifstream program("/proc/self/exe", std::ios::binary);
  // The whole executable is read into one string, so the mark can be found wherever it lies.
  std::string bytes((std::istreambuf_iterator<char>(program)), std::istreambuf_iterator<char>());
  std::string mark = "\\0CC Command and Communication Version (3.38)\\0" + std::string(11, ' ');
  EXPECT_NE(std::string::npos, bytes.find(mark));
}

}  // namespace
