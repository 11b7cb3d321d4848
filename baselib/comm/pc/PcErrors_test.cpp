// The error numbers and texts of PC, one scenario each: the failures of a
// call (reported through the message facility with the routine's name and
// number) and the warnings of the error facility.
#include <errno.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "baselib/comm/pc/testing/PcTestSupport.h"

namespace {

using commtest::Outcome;
using commtest::RawPeer;
using commtest::say;
using namespace pctest;

// A connection made by PC_rconnect to a raw peer process that runs talk on
// its end; the connection's id.
int32_t connectedToRawPeer(std::unique_ptr<commtest::Child>& peer, std::function<void(RawPeer&)> talk) {
  // The listener is made here so that its port is known before PC_rconnect; the peer's body
  // accepts on it and then runs talk.
  auto listener = std::make_shared<commtest::RawListener>();
  peer = std::make_unique<commtest::Child>([listener, talk] {
    RawPeer main = listener->accept();
    talk(main);
    return 0;
  });
  // status is not checked; the returned id is 0 unless the connect answered -1.
  int32_t id = 0, status = 0;
  PC_rconnect(listener->port(), "localhost", &id, &status);
  return id;
}

// A raw peer that makes the twin asked for, then reads the message on it.
void makeTheTwin(RawPeer& main, RawPeer& twin) {
  int32_t port = 0;
  std::string host;
  // Without a readable twin request there is nothing to answer, and the peer returns at once.
  if (!readTwinRequest(main, port, host)) return;
  // The twin is made to the port named in the request, the main channel answers with twinMade, and
  // the first frame is then read on the twin.
  twin = RawPeer::tcp(port);
  main.write(commtest::frame(PcCode::twinMade));
  commtest::Frame f;
  twin.readFrame(f);
}

// Sends a message large enough for a twin.
void sendLarge(int32_t id) { send(id, 5, pattern(2000)); }

// PC_TWINSIZE 1000 means that sendLarge's 2000-byte body calls for a twin.
commtest::Settings const kTwinning = {{"PC_TWINNING", "yes"}, {"PC_TWINSIZE", "1000"}};

// Each case gives the start of the report it expects, the site settings of its run, and the
// scenario that runPc runs in a child.
struct Case {
  char const* report;  // the start of the report expected
  commtest::Settings settings;
  std::function<void()> scenario;
};

Case const kCases[] = {
    {"fatal:PC_check:1:PC has not been initialised.", {}, [] { PC_close(1); }},
    {"fatal:PC_check:2:Invalid id.", {},
     [] {
       // PC_init comes first so that the check gets past "not initialised" and fails on the
       // unknown id 12345.
       PC_init();
       PC_close(12345);
     }},
    {"fatal:PC_accept:3:Id is not a socket.", {},
     [] {
       // Nothing accepts on this listener; the id from PC_rconnect names a connection, not a
       // listening socket, so PC_accept fails with 3.
       commtest::RawListener listener;
       int32_t id = 0, status = 0;
       PC_rconnect(listener.port(), "localhost", &id, &status);
       PC_accept(id, &status);
     }},
    {"fatal:PC_doaccept:4:Error 9 from accept().", {},
     [] {
       commtest::useScript();
       // The scripted accept() fails with EBADF, which the report shows as "Error 9".
       commtest::script().accept = {EBADF};
       char name[128] = "";
       int32_t id = 0, status = 0;
       PC_lsocket(name, &id, &status);
       PC_accept(id, &status);
     }},
    {"fatal:PC_accept:5:Socket is already connected.", {},
     [] {
       RawPeer peer;
       int32_t id = acceptedLocal(peer), status = 0;
       PC_accept(id, &status);
     }},
    {"fatal:PC_receive:6:Socket is not connected.", {},
     [] {
       char name[128] = "";
       int32_t id = 0, status = 0, target = newTarget();
       PC_lsocket(name, &id, &status);
       receive(id, target);
     }},
    {"fatal:PC_send:7:Number of bytes cannot be negative.", {},
     [] {
       RawPeer peer;
       int32_t id = acceptedLocal(peer), status = 0;
       // A negative byte count fails before anything is sent.
       PC_send(id, 1, nullptr, -4, &status);
     }},
    {"fatal:PC_send:8:Code must be positive for PC_QUICK.", {},
     [] {
       RawPeer peer;
       int32_t id = acceptedLocal(peer), status = 0;
       // A code of -3 is neither above 0 nor PC_QUICK (-10).
       PC_send(id, -3, nullptr, 0, &status);
     }},
    {"fatal:PC_readbody:9:Bad nbytes(-3) in message header.", {},
     [] {
       RawPeer peer;
       int32_t id = acceptedLocal(peer), target = newTarget();
       // The header announces a body of -3 bytes, with code 2 and type 1.
       peer.write(commtest::frameBytes(commtest::kMagic, -3, 2, 1, ""));
       receive(id, target);
     }},
    {"fatal:PC_receive:9:Message announced on a twin that does not exist.", {},
     [] {
       RawPeer peer;
       int32_t id = acceptedLocal(peer), target = newTarget();
       // An onTwin announcement arrives on a connection that has no twin.
       peer.write(commtest::frameBytes(commtest::kMagic, 10, PcCode::onTwin, 1, ""));
       receive(id, target);
     }},
    {"fatal:PC_makesiam:9:Bad nbytes(2) in message header.", {},
     [] {
       RawPeer peer;
       int32_t id = acceptedLocal(peer), target = newTarget();
       // The twin request carries a 2-byte body, too short for what PC_makesiam reads.
       peer.write(commtest::frameBytes(commtest::kMagic, 2, PcCode::twinRequest, 1, "ab"));
       receive(id, target);
     }},
    {"fatal:PC_getinfo:10:Info requested not available", {},
     [] {
       RawPeer peer;
       // about 5 is none of the items 1, 3 and 4.
       PC_getinfo(acceptedLocal(peer), 5);
     }},
    {"fatal:PC_init:12:Bad value for SG parameter PC_TWINNING.", {{"PC_TWINNING", "1"}}, [] { PC_init(); }},
    {"fatal:PC_maketwin:13:Need code - user message while twinning.", kTwinning,
     [] {
       std::unique_ptr<commtest::Child> peer;
       int32_t id = connectedToRawPeer(peer, [](RawPeer& main) {
         int32_t port = 0;
         std::string host;
         readTwinRequest(main, port, host);
         // The peer answers the twin request with the user message code 5 instead of a twin
         // answer, which gives error 13.
         main.write(commtest::frame(5, "user"));
         main.atEnd();
       });
       sendLarge(id);
     }},
    {"warning:PC_killtwin:14:Bad status -5 from PC_dosend.", kTwinning,
     [] {
       std::unique_ptr<commtest::Child> peer;
       int32_t id = connectedToRawPeer(peer, [](RawPeer& main) {
         RawPeer twin;
         makeTheTwin(main, twin);
         // Both channels are reset after the twin is made, so receive gives -5, and killTwin
         // reports the -5 from its send as warning 14.
         main.reset();
         twin.reset();
       });
       sendLarge(id);
       peer->finish();
       int32_t target = newTarget();
       say("receive %d", receive(id, target).code);
       PcState::killTwin(id, true);
     }},
    {"warning:PC_maketwin:15:Buffer size 1000000000 too large, set to ",
     {{"PC_TWINNING", "yes"}, {"PC_TWINSIZE", "1000"}, {"PC_TWINBUFFER", "1000000000"}},
     [] {
       std::unique_ptr<commtest::Child> peer;
       int32_t id = connectedToRawPeer(peer, [](RawPeer& main) {
         RawPeer twin;
         makeTheTwin(main, twin);
       });
       sendLarge(id);
       peer->finish();
     }},
    {"fatal:PC_receive:16:Bad magic number in messsage (", {},
     [] {
       RawPeer peer;
       int32_t id = acceptedLocal(peer), target = newTarget();
       // Sixteen 'x' bytes form a header whose magic word is not PcFrame::magic.
       peer.write(std::string(16, 'x'));
       receive(id, target);
     }},
    {"warning:PC_receive:16:Bad magic number in twin messsage - attempt to recover.", {},
     [] {
       // The raw peer asks for the twin; the message announced on the main
       // channel comes on the twin with a damaged header.
       int32_t port = 0, id = 0, status = 0;
       // Port 0 asks for a free port, which is written back and captured by the peer.
       PC_rsocket(&port, &id, &status);
       commtest::Child peer([port] {
         RawPeer main = RawPeer::tcp(port);
         commtest::RawListener listener;
         main.write(twinRequest(listener.port(), "localhost"));
         RawPeer twin = listener.accept();
         commtest::Frame made;
         // The peer waits for the answer on the main channel before it writes on the twin.
         main.readFrame(made);
         twin.write(commtest::frame(7, "first"));
         main.write(commtest::frameBytes(commtest::kMagic, 4, PcCode::onTwin, 1, ""));
         // The damaged header claims 99 bytes and code 8 while the announcement on main says 4;
         // the expected output shows the recovery reading 4 bytes.
         twin.write(commtest::frameBytes(0x11111111, 99, 8, 1, "abcd"));
         main.atEnd();
         return 0;
       });
       PC_accept(id, &status);
       int32_t target = newTarget();
       // The first receive gives "7 5 first" and the second gives the recovered "8 4 abcd".
       for (int k = 0; k < 2; ++k) {
         Received r = receive(id, target);
         say("%d %d %s", r.code, r.nbytes, r.body.c_str());
       }
     }},
    {"warning:PC_maketwin:17:Making twin failed on port ", kTwinning,
     [] {
       std::unique_ptr<commtest::Child> peer;
       int32_t id = connectedToRawPeer(peer, [](RawPeer& main) {
         // Three twin requests are refused in a row, and one more frame is then read on the main
         // channel.
         for (int k = 0; k < 3; ++k) {
           int32_t port = 0;
           std::string host;
           readTwinRequest(main, port, host);
           main.write(commtest::frame(PcCode::twinRefused));
         }
         commtest::Frame f;
         main.readFrame(f);
       });
       sendLarge(id);
     }},
    {"warning:PC_makesiam:17:Failed connect on twin port ", {},
     [] {
       RawPeer peer;
       int32_t id = acceptedTcp(peer), target = newTarget();
       // The port comes from a listener destroyed at the end of this block, so nothing listens
       // there when PC tries the twin.
       int32_t closedPort = 0;
       {
         commtest::RawListener gone;
         closedPort = gone.port();
       }
       // An ordinary message follows the twin request: receive returns it ("3 after") and answers
       // the peer with twinRefused (-1001).
       peer.write(twinRequest(closedPort, "localhost") + commtest::frame(3, "after"));
       Received r = receive(id, target);
       commtest::Frame answer;
       peer.readFrame(answer);
       say("%d %s answered %d", r.code, r.body.c_str(), answer.code());
     }},
};

TEST(PcErrors, NumbersAndTexts) {
  for (Case const& c : kCases) {
    Outcome o = runPc(c.settings, [&c] {
      c.scenario();
      return 0;
    });
    EXPECT_FALSE(o.timedOut) << c.report;
    EXPECT_TRUE(o.reported(c.report)) << c.report << "\n" << o.describe();
    std::string report = c.report;
    // A fatal report must end the child with commtest::kRaised; a warning lets the scenario run on
    // to exit 0.
    if (report.rfind("fatal:", 0) == 0) {
      EXPECT_TRUE(o.exited(commtest::kRaised)) << c.report << "\n" << o.describe();
    } else {
      EXPECT_TRUE(o.exited(0)) << c.report << "\n" << o.describe();
    }
  }
}

TEST(PcErrors, WarningsLetTheCallGoOn) {
  // What the scenarios of the warnings end with.
  struct Expected {
    char const* report;
    char const* output;
  } const expected[] = {
      {"warning:PC_killtwin:14:", "receive -5\n"},
      {"warning:PC_receive:16:", "7 5 first\n"},
      {"warning:PC_receive:16:", "PC_receive: Expected 4 bytes.\n8 4 abcd\n"},
      {"warning:PC_makesiam:17:", "3 after answered -1001\n"},
  };
  for (Expected const& e : expected) {
    for (Case const& c : kCases) {
      // Only the fatal case of error 16 starts with "fatal:", so both PC_receive:16 rows rerun the
      // single warning scenario and check two parts of its output.
      if (std::string(c.report).rfind(e.report, 0) != 0) continue;
      Outcome o = runPc(c.settings, [&c] {
        c.scenario();
        return 0;
      });
      EXPECT_TRUE(o.saw(e.output)) << c.report << "\n" << o.describe();
    }
  }
}

}  // namespace
