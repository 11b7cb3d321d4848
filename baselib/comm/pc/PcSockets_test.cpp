// PC sockets: local listening sockets (generated and given paths), TCP
// listening sockets, connections made (with scripted outcomes) and accepted
// (with the peer's short name), closing, ending and the information asked.
#include <errno.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "baselib/comm/pc/testing/PcTestSupport.h"
#include "utility/testing/TestDirectory.h"

namespace {

using commtest::Outcome;
using commtest::RawPeer;
using commtest::say;
using namespace pctest;

// True only when stat succeeds and the mode says socket, so a missing path and a plain file both
// count as no socket; the tests use it to tell whether a socket file was made and later removed.
bool isSocket(std::string const& path) {
  struct stat s;
  return ::stat(path.c_str(), &s) == 0 && S_ISSOCK(s.st_mode);
}

// With an empty name PC_lsocket makes up one from the job name, the process id and a number; plain
// files put at numbers 1 and 2 beforehand push the first free number to 3 and the next call to 4.
TEST(PcSockets, GeneratedLocalNamesSkipPathsThatExist) {
  Outcome o = runPc([] {
    ::setenv("JOB_NAME", "pcjob", 1);
    std::string stem = "/tmp/PC_pcjob_" + std::to_string(::getpid()) + ".";
    for (int n : {1, 2}) std::ofstream(stem + std::to_string(n)) << "taken";
    char name[128] = "";
    int32_t id = 0, status = 0;
    // The empty name asks for a generated one, which is written back into the array.
    PC_lsocket(name, &id, &status);
    say("%s %d %s", name, status, isSocket(name) ? "socket" : "no socket");
    char second[128] = "";
    int32_t id2 = 0;
    PC_lsocket(second, &id2, &status);
    say("%s", second);
    PC_end(id);
    PC_end(id2);
    // Ending both sockets must take away both socket files, so neither path may still be a socket.
    say("ended %s", isSocket(name) || isSocket(second) ? "but left" : "and removed");
    // The plain files are not PC's, so the run removes them itself.
    for (int n : {1, 2}) std::remove((stem + std::to_string(n)).c_str());
    return 0;
  });
  // Only the fixed part of the name is matched here; the process id in it comes from inside the
  // run.
  std::string stem = "/tmp/PC_pcjob_";
  // The first generated name ends in 3, status is -1 and a socket file exists at that path.
  EXPECT_TRUE(o.saw(".3 -1 socket\n")) << o.describe();
  EXPECT_TRUE(o.saw(".4\nended and removed\n")) << o.describe();
  EXPECT_TRUE(o.saw(stem)) << o.describe();
}

// A job name that ends in a slash leaves no name after the last slash, and with job number 0 the
// process id fills both places, as in /tmp/PC_<pid>_<pid>.1.
TEST(PcSockets, WithoutAJobNameTheProcessIdStandsTwice) {
  Outcome o = runPc([] {
    ::setenv("JOB_NAME", "jobs/", 1);  // nothing after the last slash: no name
    ::setenv("JOB_NUMBER", "0", 1);
    char name[128] = "";
    int32_t id = 0, status = 0;
    PC_lsocket(name, &id, &status);
    say("%s", name);
    say("expected /tmp/PC_%d_%d.1", ::getpid(), ::getpid());
    PC_end(id);
    return 0;
  });
  // The first line must end exactly where the "expected" line begins, so the output is the name
  // line and then the expected line.
  ASSERT_EQ(o.out.find('\n'), o.out.find("\nexpected ")) << o.describe();
  std::string first = o.out.substr(0, o.out.find('\n'));
  // The generated name must equal the expected one, which the run printed as its second line.
  EXPECT_TRUE(o.saw("expected " + first + "\n")) << o.describe();
}

// The by-reference entry takes a blank-filled field as an empty name and writes the generated name
// back, padded with blanks to the field's full length.
TEST(PcSockets, TheByReferenceEntryWritesAGeneratedNameBack) {
  Outcome o = runPc([] {
    ::setenv("JOB_NAME", "ref", 1);
    char field[60];
    std::memset(field, ' ', sizeof field);
    int32_t id = 0, status = 0;
    pc_lsocket_(field, &id, &status, sizeof field);
    say("[%s]", std::string(field, sizeof field).c_str());
    pc_end_(&id);
    return 0;
  });
  std::string expected = "/tmp/PC_ref_";
  size_t at = o.out.find("[" + expected);
  ASSERT_NE(at, std::string::npos) << o.describe();
  // The name must end in ".1" with the padding straight after it: the first blank after the
  // bracket is two characters past the ".1 ".
  EXPECT_EQ(o.out.find(".1 ", at) + 2, o.out.find(' ', at)) << o.describe();
  // The bracket opens at `at` and the field is 60 characters wide, so the closing bracket sits at
  // at + 61.
  EXPECT_EQ(o.out.find("]"), at + 61) << "blank padded to the field" << o.describe();
}

// A given path is used as it is and left unchanged; a second listener on the same path gets status
// -2 and no id.
TEST(PcSockets, AGivenPathIsUsedAndAPathInUseIsRefused) {
  TestDirectory directory;
  std::string path = directory.file("given");
  Outcome o = runPc([&path] {
    char name[128];
    std::strcpy(name, path.c_str());
    int32_t id = 0, status = 0;
    PC_lsocket(name, &id, &status);
    say("first %d %s %s", status, id != 0 ? "made" : "none", std::string(name) == path ? "same name" : name);
    int32_t again = 0;
    PC_lsocket(name, &again, &status);
    say("again %d %d", status, again);
    return 0;
  });
  EXPECT_TRUE(o.saw("first -1 made same name\nagain -2 0\n")) << o.describe();
}

// The "fits" name has 107 - dir - 1 f's, plus the directory and one separator, which makes exactly
// 107 characters, the longest the address takes; one more character gives 108.
TEST(PcSockets, ALocalPathTooLongForTheAddressIsRefused) {
  TestDirectory directory;
  std::string fits = directory.file(std::string(107 - directory.path().size() - 1, 'f'));
  std::string tooLong = fits + "x";
  Outcome o = runPc([&] {
    for (std::string const& path : {fits, tooLong}) {
      char name[256];
      std::strcpy(name, path.c_str());
      int32_t id = 0, status = 0;
      PC_lsocket(name, &id, &status);
      say("%zu: %d %s %s", path.size(), status, id != 0 ? "made" : "none", isSocket(path) ? "socket" : "nothing");
    }
    // The by-reference field holds the 108-character path followed by blanks; trailing blanks are
    // not part of the name, so the path is still too long.
    char field[200];
    std::memset(field, ' ', sizeof field);
    std::memcpy(field, tooLong.data(), tooLong.size());
    int32_t id = 0, status = 0;
    pc_lsocket_(field, &id, &status, sizeof field);
    say("by reference: %d %d", status, id);
    return 0;
  });
  // The 108-character path gets status -15, no id and no file, from both entries.
  EXPECT_TRUE(o.saw("107: -1 made socket\n108: -15 none nothing\nby reference: -15 0\n")) << o.describe();
  EXPECT_TRUE(o.reported("error:PC_lsocket:4:Socket path is longer than 107 characters: " + tooLong)) << o.describe();
}

TEST(PcSockets, TcpListeningSockets) {
  Outcome o = runPc([] {
    // Port 0 asks for a free port, which is written back into port.
    int32_t port = 0, id = 0, status = 0;
    PC_rsocket(&port, &id, &status);
    say("free port: %d %s", status, port > 0 ? "given" : "none");
    int32_t samePort = port, second = 0;
    // Asking for the same port again gives status -2, yet an id still comes back, so it is ended
    // below as well.
    PC_rsocket(&samePort, &second, &status);
    say("in use: %d %s port %s listening %s", status, second != 0 ? "made" : "none",
        samePort == port ? "same" : "other", RawPeer::tcp(port).fd() >= 0 ? "first" : "none");
    PC_end(second);
    PC_end(id);
    // A port given explicitly, free again.
    int32_t explicitPort = port, third = 0;
    // Once both sockets are ended the port is free again, so an explicit request for it succeeds
    // and keeps the number.
    PC_rsocket(&explicitPort, &third, &status);
    say("explicit: %d %s", status, explicitPort == port ? "same" : "other");
    return 0;
  });
  EXPECT_TRUE(o.saw("free port: -1 given\nin use: -2 made port same listening first\nexplicit: -1 same\n"))
      << o.describe();
}

// Info item 4 is the peer's short name: "localhost" for a loopback TCP peer and empty for a local
// one; item 1, the send buffer size, is positive on the TCP side.
TEST(PcSockets, AcceptingGivesThePeersShortName) {
  Outcome o = runPc([] {
    RawPeer tcp, local;
    int32_t tcpId = acceptedTcp(tcp);
    int32_t localId = acceptedLocal(local);
    say("tcp [%s] local [%s]", infoText(tcpId, 4).c_str(), infoText(localId, 4).c_str());
    say("send buffer %s", infoInteger(tcpId, 1) > 0 ? "known" : "unknown");
    return 0;
  });
  EXPECT_TRUE(o.saw("tcp [localhost] local []\nsend buffer known\n")) << o.describe();
}

// Each case scripts the results of successive name look-ups; a failed look-up leaves the name
// empty and adds a warning, but the connection still carries the message.
TEST(PcSockets, PeerNameLookUpFailuresWarnAndKeepTheConnection) {
  struct Case {
    std::deque<int> lookups;
    char const* name;
    char const* report;
  } const cases[] = {
      {{EAI_NONAME}, "", "warning:PC_doaccept:4:Could not translate host address 127.0.0.1 into a name."},
      {{EAI_AGAIN, EAI_AGAIN, EAI_AGAIN, EAI_AGAIN}, "",
       "warning:PC_doaccept:4:Giving up on gethostbyaddr() for 127.0.0.1 after 4 tries."},
      {{EAI_AGAIN, EAI_AGAIN, EAI_AGAIN}, "localhost", nullptr},
      {{EAI_FAIL}, "", "warning:PC_doaccept:4:Error -4 from gethostbyaddr() for 127.0.0.1."},
  };
  for (Case const& c : cases) {
    Outcome o = runPc([&c] {
      // Scripted system calls replace the real ones; the lookups deque is used up one result per
      // try.
      commtest::useScript();
      commtest::script().nameLookup = c.lookups;
      RawPeer peer;
      int32_t id = acceptedTcp(peer);
      // The peer sends a frame with code 3 and body "yes", which must still arrive however the
      // look-up went.
      peer.write(commtest::frame(3, "yes"));
      int32_t target = newTarget();
      Received r = receive(id, target);
      say("name [%s] message %s", infoText(id, 4).c_str(), r.body.c_str());
      return 0;
    });
    EXPECT_TRUE(o.saw(std::string("name [") + c.name + "] message yes\n")) << o.describe();
    // Three EAI_AGAIN results followed by a real look-up give "localhost", and no PC_ report is
    // expected for that case.
    if (c.report != nullptr) {
      EXPECT_TRUE(o.reported(c.report)) << o.describe();
    } else {
      EXPECT_TRUE(o.reportsFrom("PC_").empty()) << o.describe();
    }
  }
}

// PC_accept on a socket that is already connected fails with code 5; the failure is caught so the
// run can go on.
TEST(PcSockets, AcceptingChecksTheSocket) {
  Outcome o = runPc([] {
    RawPeer peer;
    int32_t id = acceptedLocal(peer);
    int32_t status = 0;
    try {
      PC_accept(id, &status);
    } catch (UtlExcept const&) {
    }
    // A listening socket without a waiting connection, non-blocking.
    char name[128] = "";
    int32_t idle = 0;
    PC_lsocket(name, &idle, &status);
    // Non-blocking mode on the listener's descriptor makes accept come back at once instead of
    // waiting for a peer.
    setNonBlocking(element(idle, PcState::listener));
    PC_accept(idle, &status);
    // With nobody waiting, PC_accept gives status -7.
    say("nobody waiting: %d", status);
    return 0;
  });
  EXPECT_TRUE(o.reported("fatal:PC_accept:5:Socket is already connected.")) << o.describe();
  EXPECT_TRUE(o.saw("nobody waiting: -7\n")) << o.describe();
}

TEST(PcSockets, ConnectingToATcpPort) {
  Outcome o = runPc([] {
    commtest::RawListener listener;
    int32_t id = 0, status = 0;
    // Connecting gives status -1, item 4 is the host's short name and item 3 (swapped) is 0.
    PC_rconnect(listener.port(), "localhost", &id, &status);
    RawPeer peer = listener.accept();
    say("connected %d %s name [%s] swapped %d", status, id != 0 ? "made" : "none", infoText(id, 4).c_str(),
        infoInteger(id, 3));
    say("send buffer %s", infoInteger(id, 1) > 0 ? "known" : "unknown");
    // send gives -1 and the listener reads a frame with code 11 and the same body.
    say("send %d", send(id, 11, "to the listener"));
    commtest::Frame f;
    peer.readFrame(f);
    say("listener got %d %s", f.code(), f.body.c_str());
    int32_t port = listener.port(), byReference = 0;
    // The host field is "localhost" plus three blanks in a 12-character length; the trailing
    // blanks are not part of the host name.
    pc_rconnect_(&port, "localhost   ", &byReference, &status, 12);
    say("by reference %d %s", status, byReference != 0 ? "made" : "none");
    return 0;
  });
  EXPECT_TRUE(o.saw("connected -1 made name [localhost] swapped 0\nsend buffer known\nsend -1\n"
                    "listener got 11 to the listener\nby reference -1 made\n"))
      << o.describe();
}

// Unreachable networks or hosts and time-outs give -14, a refusal gives -3; EINTR is retried after
// a one-second pause, so two EINTRs and then success give -1 after 2 pauses, and four EINTRs give
// -11 after 3 pauses.
TEST(PcSockets, ConnectOutcomes) {
  struct Case {
    std::deque<int> connects;
    int32_t status;
    int sleeps;
  } const cases[] = {
      {{ENETUNREACH}, -14, 0}, {{ETIMEDOUT}, -14, 0},       {{EHOSTUNREACH}, -14, 0},
      {{ECONNREFUSED}, -3, 0}, {{EINTR, EINTR, 0}, -1, 2}, {{EINTR, EINTR, EINTR, EINTR}, -11, 3},
  };
  for (Case const& c : cases) {
    Outcome o = runPc([&c] {
      commtest::useScript();
      commtest::script().connect = c.connects;
      commtest::RawListener listener;
      int32_t id = 0, status = 0;
      PC_rconnect(listener.port(), "localhost", &id, &status);
      // The pause length is the total seconds slept divided by the number of pauses, with the
      // divisor kept at 1 when there were none.
      say("%d %s after %d pauses of %u s", status, id != 0 ? "made" : "none", commtest::script().sleeps,
          commtest::script().sleptSeconds / (commtest::script().sleeps ? commtest::script().sleeps : 1));
      return 0;
    });
    // Only status -1 comes with an id; the pause length is 1 s whenever there was a pause and 0
    // otherwise.
    std::string expected = std::to_string(c.status) + (c.status == -1 ? " made" : " none") + " after " +
                           std::to_string(c.sleeps) + " pauses of " + (c.sleeps ? "1" : "0") + " s\n";
    EXPECT_TRUE(o.saw(expected)) << expected << o.describe();
  }
}

// A listener whose queue is full drops further connection requests, as a
// host that drops them does: a bounded connect gives up when the bound runs
// out; a host that answers is connected within the bound.
TEST(PcSockets, ABoundedConnectGivesUpOnAHostThatDropsTheRequest) {
  Outcome o = runPc([] {
    // A loopback listener with backlog 0 on a port the kernel picks; getsockname reads that port
    // back, and any failure ends the run with 1, so the expected lines never appear.
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0 || ::listen(listener, 0) != 0)
      return 1;
    // Queue connections that nobody accepts until the kernel tells that the
    // listener's queue is full (for a listening socket TCP_INFO gives the
    // queue's length and its bound): from then on it drops every request.
    // How soon a connection is answered does not count, which a loaded
    // machine may stretch.
    auto full = [listener] {
      tcp_info info{};
      socklen_t size = sizeof info;
      return ::getsockopt(listener, IPPROTO_TCP, TCP_INFO, &info, &size) == 0 && info.tcpi_unacked > info.tcpi_sacked;
    };
    std::vector<int> queued;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(commtest::kWaitMs);
    // Connections are queued until the queue reports full, with at most 16 sockets and no longer
    // than the wait bound.
    while (!full() && queued.size() < 16 && std::chrono::steady_clock::now() < deadline) {
      int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      queued.push_back(fd);
      if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) continue;
      // Answered, or the queue filled meanwhile (then this one may be dropped).
      pollfd p{fd, POLLOUT, 0};
      // Polls in 10 ms steps until this connection is answered, the queue fills or the deadline
      // passes.
      while (::poll(&p, 1, 10) == 0 && !full() && std::chrono::steady_clock::now() < deadline) {
      }
    }
    if (!full()) return 1;
    int32_t id = 0, status = 0;
    // A 300 ms bound against the full queue gives -14 and no id.
    PC_rconnectWithin(ntohs(address.sin_port), "localhost", 300, &id, &status);
    say("dropped %d %s", status, id != 0 ? "made" : "none");
    commtest::RawListener answering;
    // A listener that answers is connected within the normal wait bound, with status -1.
    PC_rconnectWithin(answering.port(), "localhost", commtest::kWaitMs, &id, &status);
    say("answered %d %s", status, id != 0 ? "made" : "none");
    for (int fd : queued) ::close(fd);
    ::close(listener);
    return 0;
  });
  EXPECT_TRUE(o.saw("dropped -14 none\nanswered -1 made\n")) << o.describe();
}

// Hosts ending in ".invalid" are scripted not to resolve; a port whose listener is gone gives -3,
// an unknown host gives -14, and neither adds a PC_ report.
TEST(PcSockets, RefusedAndUnknownHosts) {
  Outcome o = runPc([] {
    commtest::useScript();
    commtest::script().unresolvable = {".invalid"};
    int32_t port = 0;
    {
      // The listener is destroyed when the block ends, leaving a port number nobody listens on.
      commtest::RawListener closed;  // a port nobody listens on once it is gone
      port = closed.port();
    }
    int32_t id = 0, status = 0;
    PC_rconnect(port, "localhost", &id, &status);
    say("closed port %d %d", status, id);
    PC_rconnect(port, "nohost.invalid", &id, &status);
    say("unknown host %d %d", status, id);
    return 0;
  });
  EXPECT_TRUE(o.saw("closed port -3 0\nunknown host -14 0\n")) << o.describe();
  EXPECT_TRUE(o.reportsFrom("PC_").empty()) << o.describe();
}

// EINVAL and EACCES from connect are not put down to the peer: the call fails, the run ends with
// kRaised, and the report carries the channel and port 4000.
TEST(PcSockets, ConnectErrorsThatAreNotThePeersFailTheCall) {
  struct Case {
    int error;
    char const* report;
  } const cases[] = {{EINVAL, "fatal:PC_connect:4:Connect error 22, chan="},
                     {EACCES, "fatal:PC_connect:4:Error 13 from connect(), chan="}};
  for (Case const& c : cases) {
    Outcome o = runPc([&c] {
      commtest::useScript();
      commtest::script().connect = {c.error};
      int32_t id = 0, status = 0;
      PC_rconnect(4000, "localhost", &id, &status);
      return 0;
    });
    EXPECT_TRUE(o.exited(commtest::kRaised) && o.reported(c.report)) << o.describe();
    EXPECT_TRUE(o.reported(", port=4000")) << o.describe();
  }
}

// PC_end only ends listening sockets: on a connection it fails with "Id is not a socket." but
// leaves the connection open, which PC_close then closes so that the peer reads the end.
TEST(PcSockets, EndingAConnectionFailsTheCallAndKeepsIt) {
  Outcome o = runPc([] {
    commtest::RawListener listener;
    int32_t id = 0, status = 0;
    PC_rconnect(listener.port(), "localhost", &id, &status);
    RawPeer peer = listener.accept();
    try {
      PC_end(id);
    } catch (UtlExcept const&) {
      say("refused");
    }
    say("still usable: %d", send(id, 2, "on"));
    commtest::Frame f;
    peer.readFrame(f);
    say("peer got %s", f.body.c_str());
    PC_close(id);
    say("closed, peer sees the end: %s", peer.atEnd() ? "yes" : "no");
    return 0;
  });
  EXPECT_TRUE(o.reported("fatal:PC_end:3:Id is not a socket.")) << o.describe();
  EXPECT_TRUE(o.saw("refused\nstill usable: -1\npeer got on\nclosed, peer sees the end: yes\n")) << o.describe();
}

// Closing an accepted connection keeps its listener: a second peer connects to the same path, is
// accepted on the same id and is received from; ending it removes the path, and the id is invalid
// afterwards.
TEST(PcSockets, ClosingAndAcceptingAgain) {
  Outcome o = runPc([] {
    RawPeer first;
    int32_t id = acceptedLocal(first);
    // The listener's path is kept so that the second peer can reach the same socket.
    std::string path = PcState::text(id, PcState::path);
    PC_close(id);
    say("first peer sees the end: %s", first.atEnd() ? "yes" : "no");
    RawPeer second = RawPeer::local(path);
    int32_t status = 0;
    PC_accept(id, &status);
    second.write(commtest::frame(5, "again"));
    int32_t target = newTarget();
    Received r = receive(id, target);
    say("%d %s", r.code, r.body.c_str());
    PC_end(id);
    say("path %s", isSocket(path) ? "left" : "removed");
    // After PC_end the id is gone, so PC_close fails in the id check with "Invalid id.".
    try {
      PC_close(id);
    } catch (UtlExcept const&) {
    }
    return 0;
  });
  EXPECT_TRUE(o.saw("first peer sees the end: yes\n5 again\npath removed\n")) << o.describe();
  EXPECT_TRUE(o.reported("fatal:PC_check:2:Invalid id.")) << o.describe();
}

// A listening socket has no connection to close, so PC_close fails with code 6.
TEST(PcSockets, ClosingNeedsAConnection) {
  Outcome o = runPc([] {
    char name[128] = "";
    int32_t id = 0, status = 0;
    PC_lsocket(name, &id, &status);
    PC_close(id);
    return 0;
  });
  EXPECT_TRUE(o.reported("fatal:PC_close:6:Socket is not connected.")) << o.describe();
}

// Before the first socket PC is uninitialised: PC_close fails in the id check, and PC_stats prints
// nothing at all, so the output holds only the run's own line.
TEST(PcSockets, NothingWorksBeforeTheFirstSocket) {
  Outcome o = runPc([] {
    try {
      PC_close(1);
    } catch (UtlExcept const&) {
    }
    PC_stats();
    say("statistics printed nothing");
    return 0;
  });
  EXPECT_TRUE(o.reported("fatal:PC_check:1:PC has not been initialised.")) << o.describe();
  EXPECT_EQ(o.out, "statistics printed nothing\n") << o.describe();
}

}  // namespace
