// PC's start-up: the settings, the signal actions and the signal counter,
// and the statistics.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "baselib/base/UtProcess.h"
#include "baselib/comm/pc/testing/PcTestSupport.h"
#include "baselib/fs/SiteParameters.h"

namespace {

using commtest::Outcome;
using commtest::RawPeer;
using commtest::say;
using namespace pctest;

// The settings as PC_init leaves them in the base structure.
int showSettings() {
  // PC_init runs first so that the base structure exists. The line shows the elements in a fixed
  // order (split, twinning, net text, twin buffer, max twin, twin size, collecting), and each
  // expected text below matches a fragment of it.
  PC_init();
  int32_t base = PcState::base();
  say("split %d twinning %d net [%s] buffer %d max %d size %d collect %d", element(base, PcState::split),
      element(base, PcState::twinning), PcState::text(base, PcState::twinNet).c_str(),
      element(base, PcState::twinBuffer), element(base, PcState::maxTwin), element(base, PcState::twinSize),
      PcState::collecting() ? 1 : 0);
  return 0;
}

// Each case gives one group of settings and either a fragment of the settings line or the failure
// report it must produce. The case with PC_TWINBUFFER 999 is fatal while twinning is on, but with
// twinning off the same 999 is accepted and the buffer stays 0.
TEST(PcSettings, ValuesAndTheirChecks) {
  struct Case {
    commtest::Settings settings;
    char const* expected;  // the settings line, or the report of the failure
  } const cases[] = {
      {{}, "split 0 twinning 0 net [] buffer 0 max 2147483647 size 3000 collect 0"},
      {{{"PC_SPLIT", "YES"}}, "split -1 twinning 0"},
      {{{"PC_SPLIT", "No"}}, "split 0 twinning 0"},
      {{{"PC_SPLIT", "y"}}, "fatal:PC_init:12:SG parameter PC_SPLIT should be 'yes' or 'no'."},
      {{{"PC_TWINNING", "yes"}}, "twinning -1 net [] buffer 100000 max 2147483647 size 3000"},
      {{{"PC_TWINNING", "Yes"}, {"PC_TWINNET", "-fast  "}}, "twinning -1 net [-fast] buffer 100000"},
      {{{"PC_TWINNING", "yes"}, {"PC_TWINBUFFER", "999"}},
       "fatal:PC_init:12:SG parameter PC_TWINBUFFER must be at least 1000."},
      {{{"PC_TWINNING", "yes"}, {"PC_TWINBUFFER", "1000"}}, "twinning -1 net [] buffer 1000 max"},
      {{{"PC_TWINNING", "no"}, {"PC_TWINBUFFER", "999"}, {"PC_MAXTWIN", "5"}},
       "twinning 0 net [] buffer 0 max 2147483647"},
      {{{"PC_TWINNING", "yes"}, {"PC_MAXTWIN", "0"}}, "buffer 100000 max 2147483647 size"},
      {{{"PC_TWINNING", "yes"}, {"PC_MAXTWIN", "4096"}}, "buffer 100000 max 4096 size"},
      {{{"PC_TWINNING", "maybe"}}, "fatal:PC_init:12:Bad value for SG parameter PC_TWINNING."},
      {{{"PC_TWINSIZE", "0"}}, "fatal:PC_init:12:Bad value (0) for SG parameter PC_TWINSIZE."},
      {{{"PC_TWINSIZE", "1"}}, "size 1 collect 0"},
      {{{"PC_STATISTICS", "YES"}}, "size 3000 collect 1"},
      {{{"PC_STATISTICS", "no"}}, "size 3000 collect 0"},
      {{{"PC_STATISTICS", "on"}}, "fatal:PC_init:12:Bad value for SG parameter PC_STATISTICS."},
  };
  // Every case gets its own runPc call and its own Outcome, so the failure in one case is judged
  // apart from the others.
  for (Case const& c : cases) {
    Outcome o = runPc(c.settings, showSettings);
    std::string expected = c.expected;
    // An expected text beginning with "fatal:" marks a failing case: the run must end with
    // commtest::kRaised and report that text. Any other case must exit 0 after printing its
    // fragment.
    if (expected.rfind("fatal:", 0) == 0) {
      EXPECT_TRUE(o.exited(commtest::kRaised) && o.reported(expected)) << expected << o.describe();
    } else {
      EXPECT_TRUE(o.exited(0) && o.saw(expected)) << expected << o.describe();
    }
  }
}

TEST(PcSettings, ABadSettingLeavesPcUninitialised) {
  // The bad PC_SPLIT makes PC_init fail inside the first PC_rsocket. The second pass shows that
  // the base still reads 0 after each refusal, so a failed start leaves no base structure behind.
  Outcome o = runPc({{"PC_SPLIT", "sometimes"}}, [] {
    for (int k = 0; k < 2; ++k) {
      int32_t port = 0, id = 0, status = 0;
      try {
        PC_rsocket(&port, &id, &status);
      } catch (UtlExcept const&) {
        say("refused, base %d", PcState::base());
      }
    }
    return 0;
  });
  EXPECT_TRUE(o.saw("refused, base 0\nrefused, base 0\n")) << o.describe();
}

TEST(PcSettings, StartUpSetsTheSignalActions) {
  Outcome o = runPc([] {
    int32_t pipe = 0, io = 0, alarm = 0;
    PC_init();
    UT_qsignal(SIGPIPE, &pipe);
    UT_qsignal(SIGIO, &io);
    UT_qsignal(SIGALRM, &alarm);
    say("pipe %d io %d alarm %d", pipe, io, alarm);
    return 0;
  });
  // SIGPIPE reads 0 while SIGIO and SIGALRM read -1, so after start-up SIGPIPE is not in the same
  // state as the two signals PC counts.
  EXPECT_TRUE(o.saw("pipe 0 io -1 alarm -1\n")) << o.describe();
}

TEST(PcSignals, SigioAndSigalrmAreCounted) {
  Outcome o = runPc([] {
    int32_t signal = SIGIO, code = 0;
    pc_sigio_(&signal, &code, nullptr);  // before PC_init: nothing to count in
    PC_init();
    ::raise(SIGALRM);
    ::raise(SIGIO);
    ::raise(SIGIO);
    // The 4 is two raised SIGIOs, one SIGALRM and this direct call. The call made before PC_init
    // adds nothing.
    pc_sigio_(&signal, &code, nullptr);
    say("counted %d", element(PcState::base(), PcState::signals));
    return 0;
  });
  EXPECT_TRUE(o.exited(0) && o.saw("counted 4\n")) << o.describe();
}

// Global so that the capture-less lambda given to UT_signal can count its calls.
int theOwnSignals = 0;

TEST(PcSignals, ASigioHandlerInstalledFirstIsKept) {
  Outcome o = runPc([] {
    UT_signal(SIGIO, [](int) { ++theOwnSignals; }, -1);
    PC_init();
    ::raise(SIGIO);
    ::raise(SIGALRM);
    // "own 1" shows that the raised SIGIO reached the handler installed before PC_init. "counted
    // 1" is the SIGALRM alone, so PC left that SIGIO handler in place.
    say("own %d counted %d", theOwnSignals, element(PcState::base(), PcState::signals));
    return 0;
  });
  EXPECT_TRUE(o.saw("own 1 counted 1\n")) << o.describe();
}

TEST(PcSignals, TheFileSystemsSigioHandlerForwardsToPc) {
  Outcome o = runPc({{"FS_ASYNC", "yes"}}, [] {
    PC_init();
    int32_t status = 0;
    sg_open_(" ", &status, 1);  // installs the file system's handler in PC's place
    ::raise(SIGIO);
    // The single raised SIGIO lands in the file system's handler, yet PC's counter still shows 1.
    say("counted %d", element(PcState::base(), PcState::signals));
    return 0;
  });
  EXPECT_TRUE(o.saw("counted 1\n")) << o.describe();
}

TEST(PcStatistics, NotCollected) {
  Outcome o = runPc([] {
    PC_init();
    pc_stats_();
    return 0;
  });
  // Without PC_STATISTICS set to yes, pc_stats_ prints only this notice and no counts.
  EXPECT_EQ(o.out,
            "PC statistics are not being collected.\nSet the SG parameter PC_STATISTICS to 'yes'\n"
            "    to collect statistics.\n")
      << o.describe();
}

TEST(PcStatistics, ReadsAndWritesBySize) {
  // With PC_TWINSIZE at 100, a transfer of 100 bytes counts as large and one of 99 as medium.
  Outcome o = runPc({{"PC_STATISTICS", "yes"}, {"PC_TWINSIZE", "100"}}, [] {
    RawPeer peer;
    int32_t id = acceptedLocal(peer);
    send(id, 1, "");               // 16 bytes: small
    send(id, 1, pattern(50));      // 66: medium
    send(id, 1, pattern(84));      // 100: large
    // Three frames with codes 2, 3 and 4 carry bodies of 99, 100 and 0 bytes. Each receive below
    // takes one frame.
    peer.write(commtest::frame(2, pattern(99)) + commtest::frame(3, pattern(100)) + commtest::frame(4, ""));
    int32_t target = newTarget();
    // Read total: 3 headers × 16 + 99 + 100 + 0 = 247. Written total: 16 + 66 + 100 = 182.
    for (int k = 0; k < 3; ++k) receive(id, target);
    PC_stats();
    return 0;
  });
  // Reads: three headers and the empty body (small), a body of 99 (medium), one of 100 (large).
  EXPECT_TRUE(o.saw("PC statistics:\n Small reads  : 4\n Medium reads : 1\n Large reads  : 1\n Total read   : 247\n"
                    " Small writes : 1\n Medium writes: 1\n Large writes : 1\n Total written: 182\n"))
      << o.describe();
}

}  // namespace
