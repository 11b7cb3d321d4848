// PC twins between forked PC processes on loopback (blank twin network): the
// twin size, refusals and their count, a twin host that does not resolve,
// dropping a twin, split headers and the largest write.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "baselib/base/UtEnvironment.h"
#include "baselib/comm/pc/testing/PcTestSupport.h"

namespace {

using commtest::Outcome;
using commtest::say;
using namespace pctest;

// Tests twinning end to end by forking PC processes on loopback. runPc runs a body under the given
// settings, withEchoPeer or connectedToRawPeer starts a peer and returns the connection id, and
// each body prints lines through say that the test then finds in the Outcome. Echo peers send
// every message back so that roundTrip can compare bodies. Raw peers write frames directly to
// force refusals, resets, crossing requests, the other byte order and long host names.
// commtest::script() stands in for system calls to refuse connects, fail resolution, map names to
// loopback and record write sizes; each body calls useScript before setting those fields.
commtest::Settings twinning(commtest::Settings more = {}) {
  commtest::Settings s = {{"PC_TWINNING", "yes"}, {"PC_TWINNET", " "}, {"PC_TWINSIZE", "1000"}};
  s.insert(s.end(), more.begin(), more.end());
  return s;
}

// Sends a message of n bytes to the echoing peer and reads it back:
// "sent <status> echo <code> <same|different>".
std::string roundTrip(int32_t id, int32_t target, size_t n) {
  std::string body = pattern(n);
  // The message is sent with code 5, so "echo 5 same" means the body crossed both ways intact.
  int32_t status = send(id, 5, body);
  Received r = receive(id, target);
  return "sent " + std::to_string(status) + " echo " + std::to_string(r.code) + " " +
         (r.body == body ? "same" : "different");
}

// A listening socket with an echoing PC peer connected: the accepted id.
int32_t withEchoPeer(std::unique_ptr<commtest::Child>& peer, std::function<int(int32_t)> serve = echo) {
  int32_t port = 0, id = 0, status = 0;
  // The peer is forked to connect before PC_accept waits on the listening socket.
  PC_rsocket(&port, &id, &status);
  peer = pcPeer(port, serve);
  PC_accept(id, &status);
  return id;
}

// Ends the echo and shows what the peer printed.
void endPeer(int32_t id, std::unique_ptr<commtest::Child>& peer) {
  int32_t target = newTarget();
  // The receive waits for the peer's reply before finish collects its exit.
  send(id, 99, "");
  receive(id, target);
  Outcome p = peer->finish();
  say("peer exited %d", p.exited(0) ? 0 : 1);
  std::printf("%s", p.out.c_str());
  for (std::string const& r : p.reportsFrom("PC_")) say("peer report %s", r.c_str());
  std::fflush(stdout);
}

TEST(PcTwin, ABodyOfTheTwinSizeGoesOverTheTwin) {
  // 999 is one under the twin size that twinning sets, 1000 is the smallest size that takes a
  // twin, and 200000 is far above it.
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
    // A twin is expected exactly when n reaches PC_TWINSIZE: none for 999, one for 1000 and
    // 200000.
    bool twin = n >= 1000;
    EXPECT_TRUE(o.saw(std::string("sent -1 echo 5 same twin ") + (twin ? "made" : "none") +
                      "\nsent -1 echo 5 same\npeer exited 0\n"))
        << n << o.describe();
    // A twin made at the first try prints try=0. Below the twin size no try line appears at all.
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
      // Each of the peer's next 100 connects fails with ECONNREFUSED, so makeSiam refuses every
      // twin request.
      commtest::script().connect.assign(100, ECONNREFUSED);
      return echo(id);
    });
    int32_t target = newTarget();
    // Every 2000-byte message makes three refused tries and raises failures by one. At the fourth
    // message the count passes 3 and socketTwinning turns from -1 to 0, so the fifth message asks
    // for no twin and failures stays at 4.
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
    // Making the suffix unresolvable fails makeTwin's resolve before any try. Twinning drops to 0
    // at the first message and failures stays 0.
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
    // With notify, the dropTwin notice goes on the main channel, and the peer prints that its twin
    // is gone.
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
    // The descriptor is saved before PC_close so that fcntl can show afterwards that it was
    // closed; F_GETFD answers -1 on a closed descriptor.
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
  // PC_SPLIT and PC_MAXTWIN set to 300 make the twin send its header alone and the body in pieces.
  Outcome o = runPc(twinning({{"PC_SPLIT", "yes"}, {"PC_MAXTWIN", "300"}}), [] {
    std::unique_ptr<commtest::Child> peer;
    int32_t id = withEchoPeer(peer);
    int32_t target = newTarget();
    // The first 1000-byte message makes the twin; writes are recorded only from the second message
    // on.
    say("%s", roundTrip(id, target, 1000).c_str());
    // Writes on the twin, as the twin's descriptor sees them.
    commtest::useScript();
    std::vector<size_t>& sizes = commtest::script().writeSizes;
    sizes.clear();
    say("%s", roundTrip(id, target, 1000).c_str());
    std::string shown;
    // A 1000-byte body in pieces of at most 300 gives 300, 300, 300 and 100, after two 16-byte
    // headers.
    for (size_t s : sizes) shown += std::to_string(s) + " ";
    say("writes %s", shown.c_str());
    endPeer(id, peer);
    return 0;
  });
  // The notice on the main channel, then on the twin the header alone and
  // the body in writes of at most 300 bytes.
  EXPECT_TRUE(o.saw("sent -1 echo 5 same\nsent -1 echo 5 same\nwrites 16 16 300 300 300 100 \n")) << o.describe();
}

// A connection made by PC_rconnect to a raw peer process that runs talk on its end.
int32_t connectedToRawPeer(std::unique_ptr<commtest::Child>& peer, std::function<void(commtest::RawPeer&)> talk) {
  // The listener is made before the fork and shared with the child, so the child accepts on the
  // very port that PC_rconnect reaches.
  auto listener = std::make_shared<commtest::RawListener>();
  peer = std::make_unique<commtest::Child>([listener, talk] {
    commtest::RawPeer main = listener->accept();
    talk(main);
    return 0;
  });
  int32_t id = 0, status = 0;
  PC_rconnect(listener->port(), "localhost", &id, &status);
  return id;
}

TEST(PcTwin, APeerThatGoesAwayWhileATwinIsMadeEndsTheTries) {
  Outcome o = runPc(twinning(), [] {
    std::unique_ptr<commtest::Child> peer;
    int32_t id = connectedToRawPeer(peer, [](commtest::RawPeer& main) {
      int32_t port = 0;
      std::string host;
      readTwinRequest(main, port, host);
      // The reset comes in place of an answer. makeTwin sees the peer gone, ends its tries without
      // the retry message, drops the twin and counts one failure.
      main.reset();
    });
    int32_t status = send(id, 5, pattern(2000));
    peer->finish();
    say("status %d failures %d twin %d", status, element(id, PcState::failures), twinOf(id));
    return 0;
  });
  EXPECT_TRUE(o.saw("status -5 failures 1 twin 0\n") || o.saw("status -6 failures 1 twin 0\n")) << o.describe();
  EXPECT_FALSE(o.saw("No response yet")) << o.describe();
}

TEST(PcTwin, ATwinRequestOfThePeerWhileOneIsMadeIsRefused) {
  Outcome o = runPc(twinning(), [] {
    std::unique_ptr<commtest::Child> peer;
    int32_t id = connectedToRawPeer(peer, [](commtest::RawPeer& main) {
      int32_t port = 0;
      std::string host;
      readTwinRequest(main, port, host);
      // Both sides ask at once: the peer's request comes where the answer is awaited.
      main.write(twinRequest(4000, "elsewhere"));
      commtest::Frame answer;
      main.readFrame(answer);
      commtest::say("peer: its request answered %d", answer.code());
      // The peer refuses the first try and, in the loop, the next two as well, so the message
      // finally goes on the main channel.
      main.write(commtest::frame(PcCode::twinRefused));
      for (int k = 0; k < 2; ++k) {
        readTwinRequest(main, port, host);
        main.write(commtest::frame(PcCode::twinRefused));
      }
      commtest::Frame message;
      main.readFrame(message);
      commtest::say("peer: message %d of %d bytes on the main channel", message.code(), message.nbytes());
    });
    say("status %d", send(id, 5, pattern(2000)));
    Outcome p = peer->finish();
    std::printf("%s", p.out.c_str());
    return 0;
  });
  EXPECT_TRUE(o.saw("status -1\npeer: its request answered -1001\npeer: message 5 of 2000 bytes on the main channel\n"))
      << o.describe();
}

TEST(PcTwin, ARequestInTheOtherByteOrderNamesItsPortInThatOrder) {
  // No twinning settings are used: the peer is the requester, and makeSiam must turn the port back
  // to connect.
  Outcome o = runPc([] {
    int32_t port = 0, id = 0, status = 0;
    PC_rsocket(&port, &id, &status);
    commtest::Child peer([port] {
      commtest::RawPeer main = commtest::RawPeer::tcp(port);
      commtest::RawListener listener;
      // The port in the body is written swapped, as a peer of the other byte order would write it.
      int32_t twinPort = commtest::byteSwapped(listener.port());
      std::string body = std::string(reinterpret_cast<char const*>(&twinPort), 4) + "localhost";
      main.write(commtest::frame(PcCode::twinRequest, body, commtest::kOtherOrder));
      commtest::RawPeer twin = listener.accept();
      commtest::Frame made;
      main.readFrame(made);
      // The answer comes in the answering side's own order.
      commtest::say("peer: answer %d, twin %s", made.code(), twin.fd() >= 0 ? "connected" : "none");
      twin.write(commtest::frame(3, "on the twin", commtest::kOtherOrder));
      main.atEnd();
      return 0;
    });
    PC_accept(id, &status);
    int32_t target = newTarget();
    // The message read here is the one the peer wrote on the twin, which makeSiam read as the
    // twin's first header.
    Received r = receive(id, target);
    say("%d %s swapped %d", r.code, r.body.c_str(), infoInteger(id, 3));
    PC_close(id);
    std::printf("%s", peer.finish().out.c_str());
    return 0;
  });
  EXPECT_TRUE(o.saw("3 on the twin swapped 1\n")) << o.describe();
  EXPECT_TRUE(o.saw("peer: answer -1002, twin connected\n")) << o.describe();
}

TEST(PcTwin, ATwinRequestCarriesTheWholeHostNameOrIsNotMade) {
  // A suffix that takes the request past twelve words, and one no resolver takes.
  for (size_t length : {size_t(30), size_t(300)}) {
    // The suffix is "-" followed by length-1 "t"s. A length of 30 gives a host of at most 20 + 30
    // characters, within 255; a length of 300 always exceeds it.
    std::string suffix = "-" + std::string(length - 1, 't');
    Outcome o = runPc(twinning(), [suffix] {
      commtest::useScript();
      commtest::script().loopback = {suffix};
      std::unique_ptr<commtest::Child> peer;
      int32_t id = connectedToRawPeer(peer, [](commtest::RawPeer& main) {
        // Every request is refused, up to the message itself.
        commtest::Frame f;
        while (main.readFrame(f, true) && f.code() == PcCode::twinRequest) {
          // Each request body is a 4-byte port followed by the host, and substr(4) prints the
          // host.
          commtest::say("peer: request of %d bytes names %s", f.nbytes(), f.body.substr(4).c_str());
          main.write(commtest::frame(PcCode::twinRefused));
        }
        commtest::say("peer: message %d of %d bytes on the main channel", f.code(), f.nbytes());
      });
      // Longer than a setting can hold: the suffix is put in place directly.
      PcState::setText(PcState::base(), PcState::twinNet, suffix);
      int32_t status = send(id, 5, pattern(2000));
      std::printf("%s", peer->finish().out.c_str());
      say("status %d twinning %d", status, element(id, PcState::socketTwinning));
      return 0;
    });
    char name[256] = {};
    UT_hostname(name, sizeof name - 1);
    // The expected host is built the same way localHostName and makeTwin build it: the first 20
    // characters of the host name plus the suffix.
    std::string carried = std::string(name).substr(0, 20) + suffix;
    if (length == 30) {
      // The request size is 4 for the port plus the host. For example, a 9-character host name
      // gives 4 + 9 + 30 = 43 bytes.
      std::string request = "peer: request of " + std::to_string(4 + carried.size()) + " bytes names " + carried + "\n";
      EXPECT_TRUE(o.saw(request + request + request + "peer: message 5 of 2000")) << o.describe();
      // Three refusals are one failure, which does not pass 3, so twinning stays at -1.
      EXPECT_TRUE(o.saw("peer: message 5 of 2000 bytes on the main channel\nstatus -1 twinning -1\n")) << o.describe();
    } else {
      // At length 300 no request is ever sent: the warning comes and twinning is set to 0 before
      // any twin record is made.
      EXPECT_FALSE(o.saw("peer: request")) << o.describe();
      EXPECT_TRUE(o.reported("warning:PC_maketwin:17:Twin host name is longer than 255 characters")) << o.describe();
      EXPECT_TRUE(o.saw("peer: message 5 of 2000 bytes on the main channel\nstatus -1 twinning 0\n")) << o.describe();
    }
  }
}

}  // namespace
