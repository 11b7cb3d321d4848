// PC twins between forked PC processes on loopback (blank twin network): the
// twin size, refusals and their count, a twin host that does not resolve,
// dropping a twin, split headers and the largest write.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>

#include <string>

#include "baselib/comm/pc/testing/PcTestSupport.h"

namespace {

using commtest::Outcome;
using commtest::say;
using namespace pctest;

commtest::Settings twinning(commtest::Settings more = {}) {
  commtest::Settings s = {{"PC_TWINNING", "yes"}, {"PC_TWINNET", " "}, {"PC_TWINSIZE", "1000"}};
  s.insert(s.end(), more.begin(), more.end());
  return s;
}

// Sends a message of n bytes to the echoing peer and reads it back:
// "sent <status> echo <code> <same|different>".
std::string roundTrip(int32_t id, int32_t target, size_t n) {
  std::string body = pattern(n);
  int32_t status = send(id, 5, body);
  Received r = receive(id, target);
  return "sent " + std::to_string(status) + " echo " + std::to_string(r.code) + " " +
         (r.body == body ? "same" : "different");
}

// A listening socket with an echoing PC peer connected: the accepted id.
int32_t withEchoPeer(std::unique_ptr<commtest::Child>& peer, std::function<int(int32_t)> serve = echo) {
  int32_t port = 0, id = 0, status = 0;
  PC_rsocket(&port, &id, &status);
  peer = pcPeer(port, serve);
  PC_accept(id, &status);
  return id;
}

// Ends the echo and shows what the peer printed.
void endPeer(int32_t id, std::unique_ptr<commtest::Child>& peer) {
  int32_t target = newTarget();
  send(id, 99, "");
  receive(id, target);
  Outcome p = peer->finish();
  say("peer exited %d", p.exited(0) ? 0 : 1);
  std::printf("%s", p.out.c_str());
  for (std::string const& r : p.reportsFrom("PC_")) say("peer report %s", r.c_str());
  std::fflush(stdout);
}

TEST(PcTwin, ABodyOfTheTwinSizeGoesOverTheTwin) {
  for (size_t n : {size_t(999), size_t(1000), size_t(200000)}) {
    Outcome o = runPc(twinning(), [n] {
      std::unique_ptr<commtest::Child> peer;
      int32_t id = withEchoPeer(peer);
      int32_t target = newTarget();
      std::string first = roundTrip(id, target, n);
      say("%s twin %s", first.c_str(), twinOf(id) != 0 ? "made" : "none");
      // Once made, the twin carries the next large message both ways (-1003).
      say("%s", roundTrip(id, target, n).c_str());
      endPeer(id, peer);
      return 0;
    });
    EXPECT_TRUE(o.exited(0)) << o.describe();
    bool twin = n >= 1000;
    EXPECT_TRUE(o.saw(std::string("sent -1 echo 5 same twin ") + (twin ? "made" : "none") +
                      "\nsent -1 echo 5 same\npeer exited 0\n"))
        << n << o.describe();
    EXPECT_EQ(o.saw("PC_maketwin: try=0 port="), twin) << n << o.describe();
    EXPECT_EQ(o.saw("PC_maketwin: Made twin on port "), twin) << n << o.describe();
    EXPECT_TRUE(o.reportsFrom("PC_").empty()) << o.describe();
  }
}

TEST(PcTwin, RefusalsSendOnTheMainChannelAndTheFourthFailureEndsTwinning) {
  Outcome o = runPc(twinning(), [] {
    std::unique_ptr<commtest::Child> peer;
    int32_t id = withEchoPeer(peer, [](int32_t id) {
      // Every connection the peer makes to a twin port is refused, and it
      // asks for no twin of its own.
      PcState::word(id, PcState::socketTwinning) = 0;
      commtest::useScript();
      commtest::script().connect.assign(100, ECONNREFUSED);
      return echo(id);
    });
    int32_t target = newTarget();
    for (int k = 1; k <= 5; ++k) {
      std::string trip = roundTrip(id, target, 2000);
      say("%d: %s failures %d twinning %d", k, trip.c_str(), element(id, PcState::failures),
          element(id, PcState::socketTwinning));
    }
    endPeer(id, peer);
    return 0;
  });
  for (char const* line : {"1: sent -1 echo 5 same failures 1 twinning -1\n",
                           "2: sent -1 echo 5 same failures 2 twinning -1\n",
                           "3: sent -1 echo 5 same failures 3 twinning -1\n",
                           "4: sent -1 echo 5 same failures 4 twinning 0\n"
                           "5: sent -1 echo 5 same failures 4 twinning 0\n"})
    EXPECT_TRUE(o.saw(line)) << line << o.describe();
  // Three tries a making, four makings; the fifth message asks for none.
  EXPECT_EQ(o.reportsFrom("PC_maketwin").size(), 12u) << o.describe();
  EXPECT_TRUE(o.reported("warning:PC_maketwin:17:Making twin failed on port ")) << o.describe();
  EXPECT_TRUE(o.saw("peer report warning:PC_makesiam:17:Failed connect on twin port ")) << o.describe();
  EXPECT_TRUE(o.saw(", status=-3.\n")) << o.describe();
}

TEST(PcTwin, ATwinHostThatDoesNotResolveEndsTwinningForGood) {
  Outcome o = runPc(twinning({{"PC_TWINNET", ".invalid"}}), [] {
    commtest::useScript();
    commtest::script().unresolvable = {".invalid"};
    std::unique_ptr<commtest::Child> peer;
    int32_t id = withEchoPeer(peer);
    int32_t target = newTarget();
    for (int k = 1; k <= 2; ++k) {
      std::string trip = roundTrip(id, target, 5000);
      say("%d: %s twinning %d failures %d", k, trip.c_str(), element(id, PcState::socketTwinning),
          element(id, PcState::failures));
    }
    endPeer(id, peer);
    return 0;
  });
  EXPECT_TRUE(o.saw("1: sent -1 echo 5 same twinning 0 failures 0\n2: sent -1 echo 5 same twinning 0 failures 0\n"))
      << o.describe();
  EXPECT_FALSE(o.saw("PC_maketwin: try=")) << o.describe();
}

TEST(PcTwin, ADropNoticeDropsTheTwin) {
  Outcome o = runPc(twinning(), [] {
    std::unique_ptr<commtest::Child> peer;
    int32_t id = withEchoPeer(peer);
    int32_t target = newTarget();
    std::string first = roundTrip(id, target, 3000);
    say("%s twin %s", first.c_str(), twinOf(id) ? "made" : "none");
    PcState::killTwin(id, true);
    say("dropped here: twin %d", twinOf(id));
    // The next large message asks for a new twin.
    std::string second = roundTrip(id, target, 3000);
    say("%s twin %s", second.c_str(), twinOf(id) ? "made" : "none");
    endPeer(id, peer);
    return 0;
  });
  EXPECT_TRUE(o.saw("sent -1 echo 5 same twin made\ndropped here: twin 0\nPC_maketwin: try=0 port=")) << o.describe();
  EXPECT_TRUE(o.saw("sent -1 echo 5 same twin made\npeer exited 0\n")) << o.describe();
  EXPECT_TRUE(o.saw("peer: twin dropped, twin=0\n")) << o.describe();
}

TEST(PcTwin, ClosingDropsTheTwin) {
  Outcome o = runPc(twinning(), [] {
    std::unique_ptr<commtest::Child> peer;
    int32_t id = withEchoPeer(peer);
    int32_t target = newTarget();
    roundTrip(id, target, 3000);
    int twinFd = PcState::twinChannelOf(id);
    PC_close(id);
    say("twin %d channel %d twin descriptor %s", twinOf(id), element(id, PcState::channel),
        ::fcntl(twinFd, F_GETFD) == -1 ? "closed" : "open");
    say("peer exited %d", peer->finish().exited(0) ? 0 : 1);
    return 0;
  });
  EXPECT_TRUE(o.saw("twin 0 channel -1 twin descriptor closed\npeer exited 0\n")) << o.describe();
}

TEST(PcTwin, SplitHeadersAndTheLargestWrite) {
  Outcome o = runPc(twinning({{"PC_SPLIT", "yes"}, {"PC_MAXTWIN", "300"}}), [] {
    std::unique_ptr<commtest::Child> peer;
    int32_t id = withEchoPeer(peer);
    int32_t target = newTarget();
    say("%s", roundTrip(id, target, 1000).c_str());
    // Writes on the twin, as the twin's descriptor sees them.
    commtest::useScript();
    std::vector<size_t>& sizes = commtest::script().writeSizes;
    sizes.clear();
    say("%s", roundTrip(id, target, 1000).c_str());
    std::string shown;
    for (size_t s : sizes) shown += std::to_string(s) + " ";
    say("writes %s", shown.c_str());
    endPeer(id, peer);
    return 0;
  });
  // The notice on the main channel, then on the twin the header alone and
  // the body in writes of at most 300 bytes.
  EXPECT_TRUE(o.saw("sent -1 echo 5 same\nsent -1 echo 5 same\nwrites 16 16 300 300 300 100 \n")) << o.describe();
}

}  // namespace
