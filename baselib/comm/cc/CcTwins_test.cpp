// CC twin connections between forked peers over TCP: the size threshold,
// CC_NOTWIN, requests from both sides at once, a peer that does not twin
// (with its notice in band and out of band), the spacing of attempts by the
// first-few count, the retry count and the delay, a twin write that fails
// (the operator asked, or not for a CC_PARENT socket), notices on the wire
// and the twin request's port above 32767.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "baselib/base/SsValueEntries.h"
#include "baselib/base/UtProcess.h"
#include "baselib/comm/cc/CcTwin.h"
#include "baselib/comm/cc/testing/CcFrames.h"
#include "baselib/comm/oc/OcDaemon.h"
#include "baselib/comm/oc/testing/OcTestSupport.h"
#include "baselib/comm/testing/ScriptedCalls.h"

namespace {

using commtest::Outcome;
using commtest::say;
using commtest::Settings;
using namespace cctest;

constexpr int32_t kSuccess = CcStatus::success;
// Base object counters: twins made, messages sent on data and twin channels.
constexpr int32_t kTwinsMade = 50, kSentNormal = 51, kSentTwin = 52;
// The code with which the socket side tells the peer that it is done.
constexpr int32_t kDone = 99;

// Twinning on with a blank twin-network suffix (the peer's own name is its
// fast-network name) and a threshold of 100 bytes, header included.
Settings twinning(Settings more = {}) {
  Settings s = {{"CC_TWINNING", "yes"}, {"CC_TWINNET", " "}, {"CC_THRESHOLD", "100"}, {"CC_STATISTICS", "yes"}};
  s.insert(s.end(), more.begin(), more.end());
  return s;
}

int32_t twinOf(int32_t id) { return element(id, 20); }
int32_t stateOf(int32_t id) { return twinOf(id) == 0 ? 0 : element(twinOf(id), CcTwin::state); }
int32_t counter(int32_t k) { return element(cc_common_.base, k); }

// The socket side runs in a child, the connection side in a peer it forks;
// the peer's lines follow the child's.
Outcome overTcp(Settings const& settings, std::function<void(int32_t)> socketSide,
                std::function<void(int32_t)> connectionSide) {
  return commtest::runChild(settings, [=] {
    start();
    Made m = makeSocket(CcScope::remote);
    commtest::Child peer([&] {
      int32_t scope = CcScope::remote, network = 0, id = 0, status = 0, port = m.port;
      std::string host = "localhost";
      cc_connect_(&scope, host.c_str(), &port, &network, &id, &status, static_cast<int32_t>(host.size()));
      if (status != kSuccess) return 1;
      connectionSide(id);
      // Stays until the socket side has read everything: a peer that ends
      // at once may reset the data channel before the twin's messages are
      // read.
      receive(id);
      return 0;
    });
    int32_t id = m.id, scope = 0, status = 0;
    cc_accept_(&id, &scope, &status);
    socketSide(id);
    send(id, kDone, "", CcScope::noTwin);
    Outcome p = peer.finish();
    std::fputs(p.out.c_str(), stdout);
    say("peer exit %d", p.exited(0) ? 0 : 1);
    if (!p.exited(0)) std::fputs(p.describe().c_str(), stderr);
    return 0;
  });
}

// Receives a message of each size and tells its code, size and whether it came whole.
std::string receivedLine(int32_t id, std::vector<size_t> const& sizes) {
  std::string line;
  for (size_t k = 0; k < sizes.size(); ++k) {
    Received r = receive(id);
    bool whole = r.body == pattern(sizes[k], static_cast<int>(k));
    line += " " + std::to_string(r.code) + ":" + std::to_string(r.nbytes) + (whole ? "" : ":differs") +
            (r.status == kSuccess ? "" : ":" + names(2, r.status));
  }
  return line;
}

std::string sentLine(int32_t id, std::vector<std::pair<size_t, int32_t>> const& sends) {
  std::string line;
  for (size_t k = 0; k < sends.size(); ++k) {
    int32_t status = send(id, static_cast<int32_t>(k + 1), pattern(sends[k].first, static_cast<int>(k)), sends[k].second);
    line += " " + std::to_string(status) + "/" + std::to_string(stateOf(id));
  }
  return line;
}

TEST(CcTwins, AtTheThresholdTheTwinIsMadeAndUsed) {
  // 83 + 16 bytes stay on the data channel, 84 + 16 make the twin; CC_NOTWIN
  // keeps a large message off it and makes none.
  std::vector<std::pair<size_t, int32_t>> sends = {{83, 0}, {84, CcScope::noTwin}, {84, 0}, {5000, 0}};
  std::vector<size_t> sizes = {83, 84, 84, 5000};
  Outcome o = overTcp(
      twinning(),
      [&](int32_t id) {
        say("socket received%s", receivedLine(id, sizes).c_str());
        say("socket twin %d made %d", stateOf(id), counter(kTwinsMade));
      },
      [&](int32_t id) {
        say("connection sent%s", sentLine(id, sends).c_str());
        say("connection twin %d attempts %d made %d sent normal %d twin %d", stateOf(id),
            element(twinOf(id), CcTwin::attempts), counter(kTwinsMade), counter(kSentNormal), counter(kSentTwin));
      });
  // The data channel carried the two small messages and the request.
  expectLines(o, {"socket received 1:83 2:84 3:84 4:5000", "socket twin 5000 made 1",
                  "connection sent 1/1000 1/1000 1/5000 1/5000",
                  "connection twin 5000 attempts 1 made 1 sent normal 3 twin 2", "peer exit 0"});
}

TEST(CcTwins, RequestsFromBothSidesAtOnce) {
  // Each side sends a large message at once; the connection gives way to
  // the socket's request, the socket keeps its own and sends notice -4.
  Outcome o = overTcp(
      twinning({{"CC_DEBUG", "verbose"}}),
      [](int32_t id) {
        int32_t status = send(id, 7, pattern(1000, 1));
        say("socket sent %d twin %d", status, stateOf(id));
        Received r = receive(id);
        say("socket received %d:%d %s", r.code, r.nbytes, r.body == pattern(1000, 2) ? "whole" : "differs");
      },
      [](int32_t id) {
        int32_t status = send(id, 8, pattern(1000, 2));
        say("connection sent %d twin %d", status, stateOf(id));
        Received r = receive(id);
        say("connection received %d:%d %s twin %d", r.code, r.nbytes, r.body == pattern(1000, 1) ? "whole" : "differs",
            stateOf(id));
      });
  EXPECT_TRUE(o.exited(0)) << o.describe();
  for (char const* line :
       {"socket sent 1 twin 5000", "connection sent 1 twin 5000", "connection received 7:1000 whole twin 5000",
        " CC_betwin: I am a socket therefore ignore.", " CC_betwin: I am a connection therefore cancel my request.",
        " CC_message: Told to kill twin (will try later).", "peer exit 0"})
    EXPECT_TRUE(o.saw(line)) << line << "\n" << o.describe();
  EXPECT_TRUE(o.saw("socket received 8:1000 whole\n")) << o.describe();
}

// A side that does not twin answers with CC_M_FORGET, in band or out of band.
void peerThatDoesNotTwin(char const* outOfBand) {
  Outcome o = overTcp(
      twinning({{"CC_OOB", outOfBand}}),
      [](int32_t id) {
        // This end never twins: its twinning is off and it has no twin.
        CcState::word(id, 19) = 0;
        say("socket received%s", receivedLine(id, {2000, 10}).c_str());
      },
      [](int32_t id) {
        int32_t handler = 0;
        UT_qsignal(SIGURG, &handler);
        say("connection urgent handler %d", handler);
        std::string line = sentLine(id, {{2000, 0}, {10, 0}});
        say("connection sent%s twinning %d twin %d", line.c_str(), element(id, 19), twinOf(id));
      });
  std::string handler = std::string(outOfBand) == "yes" ? "-1" : "1";
  expectLines(o, {"socket received 1:2000 2:10", "connection urgent handler " + handler,
                  "connection sent 1/0 1/0 twinning 0 twin 0", "peer exit 0"});
}

TEST(CcTwins, APeerThatDoesNotTwinSwitchesTwinningOffInBand) { peerThatDoesNotTwin("no"); }

TEST(CcTwins, APeerThatDoesNotTwinSwitchesTwinningOffOutOfBand) { peerThatDoesNotTwin("yes"); }

// A twinning connection over one end of a socket pair, the other end in
// peer, with the peer's host name.
int32_t twinningConnection(int* peer, char const* host = "localhost") {
  int ends[2];
  ::socketpair(AF_UNIX, SOCK_STREAM, 0, ends);
  *peer = ends[1];
  int32_t id = connectionOver(ends[0]);
  CcState::word(id, 19) = -1;
  newone(CcKind::twin, id);
  CcState::setText(id, 18, host);
  return id;
}

// A connection to a peer that is gone: every attempt fails at its request.
int32_t goneConnection() {
  ::signal(SIGPIPE, SIG_IGN);
  int peer = -1;
  int32_t id = twinningConnection(&peer);
  ::close(peer);
  return id;
}

int32_t gClock = 100000;
int32_t testClock() { return gClock; }

TEST(CcTwins, AttemptsComeFirstFewThenAfterTheRetryCountOrTheDelay) {
  Outcome o = commtest::runChild(
      twinning({{"CC_TRIGGER", "200"}, {"CC_FIRSTFEW", "2"}, {"CC_TRYAGAIN", "3"}, {"CC_DELAY", "1"}}), [] {
        start();
        CcTwin::clock() = testClock;
        int32_t id = goneConnection(), twin = twinOf(id);
        int32_t scope = 0, channel = 0, under = 199, at = 200;
        cc_onchan_(&id, &scope, &under, nullptr, &channel);
        say("under the trigger: attempts %d threshold %d", element(twin, CcTwin::attempts),
            element(twin, CcTwin::threshold));
        cc_onchan_(&id, &scope, &at, nullptr, &channel);
        say("at the trigger: attempts %d threshold %d state %d on data %d", element(twin, CcTwin::attempts),
            element(twin, CcTwin::threshold), element(twin, CcTwin::state), channel == element(id, 11));
        // Twin-sized sends from here; the clock moves by the delay (60 s) before the eighth.
        std::string attempts;
        for (int k = 1; k <= 8; ++k) {
          if (k == 7) gClock += 59;
          if (k == 8) gClock += 1;
          cc_mktwin_(&id, &scope);
          attempts += " " + std::to_string(element(twin, CcTwin::attempts));
        }
        say("attempts%s", attempts.c_str());
        say("last failure %d", element(twin, CcTwin::lastFailure) - 100000);
        return 0;
      });
  expectLines(o, {"under the trigger: attempts 0 threshold 200", "at the trigger: attempts 1 threshold 100 state 1000 on data 1",
                  // first few; then three sends; the fourth tries again; then the delay.
                  "attempts 2 2 2 2 3 3 3 4", "last failure 60"});
}

// A twin channel whose peer is gone on a connection whose data channel works.
struct BrokenTwin {
  int32_t id = 0;
  int dataPeer = -1;
};

BrokenTwin brokenTwin() {
  ::signal(SIGPIPE, SIG_IGN);
  BrokenTwin b;
  b.id = twinningConnection(&b.dataPeer, "peerhost");
  int twin[2];
  ::socketpair(AF_UNIX, SOCK_STREAM, 0, twin);
  ::close(twin[1]);
  int32_t t = twinOf(b.id);
  CcState::word(t, CcTwin::channel) = twin[0];
  CcState::word(t, CcTwin::state) = CcTwin::made;
  return b;
}

struct LostCase {
  char const* name;
  char const* operatorInput;  // nullptr: no operator to ask
  bool parent;
  int exitCode;
  std::vector<std::string> lines;
  char const* report;
};

TEST(CcTwins, AFailedTwinWriteDropsTheTwinAndResendsOnTheDataChannel) {
  std::vector<LostCase> const cases = {
      {"operator goes on", "co\n", false, 0,
       {"sent 1 twin 1000 drops 1 channel -1 attempts 0", "peer got 300 bytes whole", "next 1 twin 1000 peer got 50 bytes whole",
        "lines 3 The UltraNet connection has been lost.", " CC_execute: Requesting operator assistance - twin network down.",
        "  co. Continue using only the Ethernet.", " CC_execute: Operator requested proces continue."},
       nullptr},
      {"operator aborts", "ab\ny\n", false, commtest::kRaised, {}, "fatal:CC_lostnet:13:The operator requested an abort."},
      {"no operator", nullptr, false, commtest::kRaised, {},
       "fatal:CC_lostnet:5:The UltraNet connection to peerhost was lost and no operator could be asked"},
      {"parent", nullptr, true, 0, {"sent 1 twin 1000 drops 1 channel -1 attempts 0", "peer got 300 bytes whole"}, nullptr},
  };
  for (LostCase const& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome o = commtest::runChild(twinning(), [&c] {
      start();
      if (c.operatorInput != nullptr) {
        oc_fake_();
        octest::feedInput(c.operatorInput);
      }
      BrokenTwin b = brokenTwin();
      if (c.parent) CcState::word(b.id, 7) |= CcScope::parent;
      auto peerGot = [&b](size_t n, int seed) {
        std::string frame(16 + n, '\0');
        size_t at = 0;
        while (at < frame.size()) {
          ssize_t got = ::read(b.dataPeer, &frame[at], frame.size() - at);
          if (got <= 0) break;
          at += static_cast<size_t>(got);
        }
        return std::to_string(at - 16) + " bytes " + (frame.substr(16) == pattern(n, seed) ? "whole" : "differs");
      };
      int32_t status = send(b.id, 5, pattern(300, 1));
      int32_t twin = twinOf(b.id);
      // The resend's choice of channel was the next call of cc_mktwin_: it
      // only put the lost twin (6000) back to 1000, with no attempt.
      say("sent %d twin %d drops %d channel %d attempts %d", status, stateOf(b.id), element(twin, CcTwin::drops),
          element(twin, CcTwin::channel), element(twin, CcTwin::attempts));
      say("peer got %s", peerGot(300, 1).c_str());
      // The socket itself is not broken: the data channel goes on.
      status = send(b.id, 6, pattern(50, 2), CcScope::noTwin);
      int32_t k = CcState::operatorLines;
      say("next %d twin %d peer got %s", status, stateOf(b.id), peerGot(50, 2).c_str());
      if (!c.parent) {
        char* first = SS_getatext(cc_common_.base, k, 1);
        say("lines %d %s", count(cc_common_.base, k), first);
        std::free(first);
      }
      return 0;
    });
    EXPECT_TRUE(o.exited(c.exitCode)) << o.describe();
    for (std::string const& line : c.lines) EXPECT_TRUE(o.saw(line + "\n")) << line << "\n" << o.describe();
    if (c.report != nullptr) {
      EXPECT_TRUE(o.reported(c.report)) << o.describe();
    }
    if (c.parent) {
      EXPECT_FALSE(o.saw("Requesting operator assistance")) << o.describe();
    }
  }
}

TEST(CcTwins, NoticesOnTheWire) {
  Outcome o = commtest::runChild(twinning({{"CC_OOB", "no"}}), [] {
    start();
    int ends[2];
    ::socketpair(AF_UNIX, SOCK_STREAM, 0, ends);
    int32_t status = 0;
    CC_notify(0, ends[0], CcTwin::killTwin, &status);
    int32_t header[4] = {};
    ssize_t got = ::read(ends[1], header, sizeof header);
    // On this little-endian host the integer 106 puts 106 in the sequence half.
    say("in band %d: %zd %d %d %d %d seq %d", status, got, header[0], header[1], header[2], header[3],
        CcRecord::sequence(header[3]));
    ::close(ends[1]);
    status = 0;
    CC_notify(0, ends[0], CcTwin::killTwin, &status);
    say("gone peer %s", names(2, status).c_str());
    return 0;
  });
  expectLines(o, {"in band 0: 16 1234554321 0 -4 106 seq 106", "gone peer CC_BROKEN"});

  o = commtest::runChild(twinning({{"CC_OOB", "yes"}}), [] {
    start();
    int32_t port = 0;
    int32_t listener = listening("", &port);
    int fd = connectTcp(port);
    int32_t scope = 0, status = 0;
    cc_accept_(&listener, &scope, &status);
    int32_t accepted = element(listener, 11);
    status = 0;
    CC_urgent(0, accepted, &status);
    int32_t sent = 0, notice = 0, read = 0;
    CC_notify(0, fd, CcTwin::forget, &sent);
    int32_t ready = 0;
    CC_select(listener, CcScope::exception, 0, 5, 0, &ready);
    CC_getnotice(0, accepted, &notice, &read);
    say("out of band urgent %d sent %d exception %d notice %d read %d", status, sent, ready == CcScope::exception,
        notice, read);
    return 0;
  });
  expectLines(o, {"out of band urgent 0 sent 0 exception 1 notice -5 read 0"});
}

TEST(CcTwins, TheRequestedPortIsReadWithoutSign) {
  Outcome o = commtest::runChild(twinning(), [] {
    start();
    // A listener on a port the system chooses: above 32767 on this system.
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address;
    std::memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener, 1);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    int32_t port = ntohs(address.sin_port);
    int peer = -1;
    int32_t id = twinningConnection(&peer);
    writeAll(peer, frameOf({.code = CcTwin::makeTwin, .sequence = 1, .type = port}));
    cc_mkread_(&id);
    int twinPeer = ::accept(listener, nullptr, nullptr);
    say("port above 32767 %d twin %d port right %d connected %d", port > 32767, stateOf(id),
        element(twinOf(id), CcTwin::port) == port, twinPeer >= 0);
    return 0;
  });
  expectLines(o, {"port above 32767 1 twin 5000 port right 1 connected 1"});
}

TEST(CcTwins, ATwinConnectionFromAnotherHostIsClosed) {
  Outcome o = commtest::runChild(twinning(), [] {
    start();
    int dataPeer = -1;
    int32_t id = twinningConnection(&dataPeer);
    commtest::Child peer([fd = dataPeer] {
      int32_t header[4] = {};
      if (::read(fd, header, sizeof header) != sizeof header) return 1;
      sockaddr_in to;
      std::memset(&to, 0, sizeof to);
      to.sin_family = AF_INET;
      to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      to.sin_port = htons(static_cast<uint16_t>(CcRecord::typeHalf(header[3])));
      // Another host: a loopback address other than the peer's.
      int stranger = ::socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in from = to;
      from.sin_addr.s_addr = htonl(0x7f000002);
      from.sin_port = 0;
      ::bind(stranger, reinterpret_cast<sockaddr*>(&from), sizeof from);
      ::connect(stranger, reinterpret_cast<sockaddr*>(&to), sizeof to);
      char byte = 0;
      say("stranger closed %d", ::read(stranger, &byte, 1) <= 0);
      int twin = ::socket(AF_INET, SOCK_STREAM, 0);
      ::connect(twin, reinterpret_cast<sockaddr*>(&to), sizeof to);
      say("peer's twin kept %d", ::read(twin, &byte, 1) == 1 && byte == 'x');
      return 0;
    });
    int32_t scope = 0;
    cc_mktwin_(&id, &scope);
    say("twin %d", stateOf(id));
    char byte = 'x';
    ssize_t ignored = ::write(element(twinOf(id), CcTwin::channel), &byte, 1);
    (void)ignored;
    Outcome p = peer.finish();
    std::fputs(p.out.c_str(), stdout);
    return 0;
  });
  expectLines(o, {"twin 5000", "stranger closed 1", "peer's twin kept 1"});
}

}  // namespace
