// CC sockets: local paths and TCP ports, accepting with options and peer
// names, service ports, host addresses and services.
#include <dirent.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "baselib/comm/cc/testing/CcTestSupport.h"
#include "baselib/comm/testing/RawPeer.h"
#include "baselib/comm/testing/ScriptedCalls.h"

namespace {

using commtest::Outcome;
using commtest::RawPeer;
using commtest::say;
using commtest::Settings;
using namespace cctest;

// Counts the entries listed under /proc/self/fd, which include "." and ".." and the descriptor of
// the listing itself, so only the difference between two counts means anything; it returns -1 when
// the directory cannot be opened.
int openDescriptors() {
  int n = 0;
  DIR* d = ::opendir("/proc/self/fd");
  if (d == nullptr) return -1;
  while (::readdir(d) != nullptr) ++n;
  ::closedir(d);
  return n;
}

// A listening socket holding a fixed port of every address; -1 when it is taken.
int holdPort(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  address.sin_port = htons(static_cast<uint16_t>(port));
  // Binding to INADDR_ANY and listening keeps the port busy for as long as the caller holds the
  // returned descriptor, so a later bind to the same port fails.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 1) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Makes a fresh directory from the pattern so each run gets its own paths; when mkdtemp fails it
// falls back to /tmp itself.
std::string temporaryDirectory() {
  char pattern[] = "/tmp/cc_sockets_XXXXXX";
  char* made = ::mkdtemp(pattern);
  return made == nullptr ? "/tmp" : made;
}

// Local sockets are named from JOB_NAME, the process id and a counter: the first two calls get
// suffixes 1 and 2, and the file put at suffix 3 makes the third call skip to 4.
TEST(CcSockets, LocalSocketsGetUniquePaths) {
  Outcome o = commtest::runChild([] {
    ::setenv("JOB_NAME", "prep", 1);
    start();
    char pid[16];
    // The id is zero-padded to five digits, so a pid of 42 gives "00042", and the expected stem
    // matches the names CC makes.
    std::snprintf(pid, sizeof pid, "%05d", static_cast<int>(::getpid()));
    std::string stem = std::string("/tmp/CC_prep_") + pid + ".";
    Made first = makeSocket(CcScope::local);
    // A path that exists already is skipped.
    std::ofstream(stem + "3") << "taken";
    Made second = makeSocket(CcScope::local);
    Made third = makeSocket(CcScope::local);
    struct stat info;
    // The pid-free label "stem.N" is printed when the name matches, so the expected lines do not
    // depend on the pid; any other name is printed in full.
    say("first %s %d", first.name == stem + "1" ? "stem.1" : first.name.c_str(), first.status);
    say("second %s", second.name == stem + "2" ? "stem.2" : second.name.c_str());
    say("third %s", third.name == stem + "4" ? "stem.4" : third.name.c_str());
    say("bound %d", ::stat(third.name.c_str(), &info) == 0 && S_ISSOCK(info.st_mode));
    // The socket's own text 9 and text 8 of the object held in its element 8 must both equal the
    // path.
    say("stored %s", text(third.id, 9) == third.name && text(element(third.id, 8), 8) == third.name ? "yes" : "no");
    say("side %d twinning %d listening %d", element(third.id, 6), element(third.id, 19),
        element(element(third.id, 8), 7) >= 0);
    // Removes the three sockets and the blocking file, because their names would otherwise stay in
    // /tmp after the child ends.
    for (std::string path : {first.name, second.name, third.name, stem + "3"}) ::unlink(path.c_str());
    return 0;
  });
  expectLines(o, {"first stem.1 1", "second stem.2", "third stem.4", "bound 1", "stored yes", "side 1 twinning 0 listening 1"});
}

TEST(CcSockets, ANamedPathInUseLeavesNothingBehind) {
  std::string directory = temporaryDirectory();
  std::string path = directory + "/service";
  Outcome o = commtest::runChild([path] {
    start();
    Made first = makeSocket(CcScope::local, path);
    // Both counts are taken after the first socket exists, so the comparison shows only what the
    // failing second call leaves behind.
    int before = openDescriptors();
    int32_t live = liveSockets();
    Made second = makeSocket(CcScope::local, path);
    say("first %d %s", first.status, first.name.c_str());
    say("second %d ident %d", second.status, second.id);
    say("objects %d descriptors %d", liveSockets() - live, openDescriptors() - before);
    return 0;
  });
  // The second call on a path already in use fails with status 65536 and ident 0, and it leaves no
  // extra objects and no extra descriptors.
  expectLines(o, {"first 1 " + path, "second 65536 ident 0", "objects 0 descriptors 0"});
  ::unlink(path.c_str());
  ::rmdir(directory.c_str());
}

TEST(CcSockets, ALocalPathTooLongIsRefused) {
  Outcome o = commtest::runChild([] {
    start();
    // The path is 5 + 110 = 115 characters, which is over the 107-character limit, so no object is
    // made and status 8 is reported.
    Made m = makeSocket(CcScope::local, "/tmp/" + std::string(110, 'p'));
    say("status %d ident %d objects %d", m.status, m.id, liveSockets());
    return 0;
  });
  expectLines(o, {"status 8 ident 0 objects 0"});
  EXPECT_TRUE(o.reported("error:CC_dolocals:8:Socket path is longer than 107 characters")) << o.describe();
}

TEST(CcSockets, RemoteSocketsTakeTheSystemsPort) {
  Outcome o = commtest::runChild([] {
    start();
    Made m = makeSocket(CcScope::remote);
    // Without CC_PORTRANGE the system picks the port; the test checks that element 17 holds that
    // same port and that element 6 is 2 here, against 1 for the local socket.
    say("status %d port %s stored %d side %d", m.status, m.port > 0 ? "given" : "none", element(m.id, 17) == m.port,
        element(m.id, 6));
    RawPeer peer = RawPeer::tcp(m.port);
    say("connects %d", peer.fd() >= 0);
    return 0;
  });
  expectLines(o, {"status 1 port given stored 1 side 2", "connects 1"});
}

TEST(CcSocketsFixedPorts, APortRangeGivesTheFirstFreePort) {
  // The range "5000@5002" gives first 5000 and last 5002; 5000 and 5001 are held, so 5002 is the
  // only free port.
  Outcome o = commtest::runChild({{"CC_PORTRANGE", "5000@5002"}}, [] {
    start();
    int taken0 = holdPort(5000), taken1 = holdPort(5001);
    // If another process already holds either port, this line prints 0 and the test fails here
    // rather than on a port result that would mislead.
    say("held %d", taken0 >= 0 && taken1 >= 0);
    Made m = makeSocket(CcScope::remote);
    say("first free %d %d", m.status, m.port);
    // Port 5002 is now held by the first socket, so no port in the range is free, and the call
    // fails with status 65536 and ident 0.
    Made full = makeSocket(CcScope::remote);
    say("all taken %d ident %d", full.status, full.id);
    return 0;
  });
  expectLines(o, {"held 1", "first free 1 5002", "all taken 65536 ident 0"});
}

// Each pass runs in its own child process: without CC_MULTIPLE the accept drops the control object
// and closes its listener, and with it both are kept.
TEST(CcSockets, OneConnectionUnlessMultiple) {
  for (bool multiple : {false, true}) {
    Outcome o = commtest::runChild([multiple] {
      start();
      Made m = makeSocket(CcScope::local | (multiple ? CcScope::multiple : 0));
      // The peer connects before the accept, so a connection is already waiting when the accept is
      // called.
      RawPeer peer = RawPeer::local(m.name);
      int32_t control = element(m.id, 8);
      // The listener descriptor is read before the accept, because without CC_MULTIPLE the control
      // object is gone afterwards.
      int listener = element(control, 7);
      int32_t scope = 0, status = 0;
      cc_accept_(&m.id, &scope, &status);
      say("accepted %d channel %d", status, element(m.id, 11) >= 0);
      // fcntl(F_GETFD) fails on a closed descriptor, which is how the listener's state is seen.
      say("control %s listening %d", element(m.id, 8) != 0 ? "kept" : "gone", ::fcntl(listener, F_GETFD) >= 0);
      ::unlink(m.name.c_str());
      return 0;
    });
    expectLines(o, {"accepted 1 channel 1", multiple ? "control kept listening 1" : "control gone listening 0"});
  }
}

TEST(CcSockets, AcceptedTcpConnectionsGetTheirOptionsAndPeerName) {
  struct Case {
    char const* name;
    Settings settings;
    std::vector<int> lookups;  // scripted resolver codes
    std::vector<std::string> names;
    char const* peer;
    int noDelay;
  };
  // The scripted lookup EAI_NONAME gives the peer name "unknown", a dotted host name is cut at its
  // first dot, and CC_NODELAY set to no turns TCP_NODELAY off.
  std::vector<Case> const cases = {
      {"dotted name", {}, {}, {"alpha.site.example"}, "alpha", 1},
      {"no name", {}, {EAI_NONAME}, {}, "unknown", 1},
      {"no delay off", {{"CC_NODELAY", "no"}}, {}, {"beta"}, "beta", 0},
  };
  for (Case const& c : cases) {
    Outcome o = commtest::runChild(c.settings, [&c] {
      start();
      commtest::useScript();
      commtest::script().nameLookup.assign(c.lookups.begin(), c.lookups.end());
      commtest::script().hostNames.assign(c.names.begin(), c.names.end());
      Made m = makeSocket(CcScope::remote | CcScope::noTwin);
      RawPeer peer = RawPeer::tcp(m.port);
      int32_t scope = 0, status = 0;
      cc_accept_(&m.id, &scope, &status);
      // Element 11 of the socket holds the descriptor of the accepted connection, and the options
      // are read from that descriptor.
      int fd = element(m.id, 11), value = 0;
      socklen_t length = sizeof value;
      linger lingering{};
      socklen_t lingerLength = sizeof lingering;
      ::getsockopt(fd, SOL_SOCKET, SO_LINGER, &lingering, &lingerLength);
      say("linger %d %d", lingering.l_onoff != 0, lingering.l_linger);
      ::getsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &value, &length);
      say("keepalive %d", value != 0);
      ::getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &value, &length);
      say("nodelay %d", value != 0);
      say("peer %s", text(m.id, 18).c_str());
      say("close-on-exec %d", (::fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0);
      return 0;
    });
    // In every case the test expects linger on with a zero timeout, keepalive and close-on-exec;
    // only nodelay and the peer name change between cases.
    expectLines(o, {"linger 1 0", "keepalive 1", "nodelay " + std::to_string(c.noDelay), std::string("peer ") + c.peer,
                    "close-on-exec 1"});
  }
}

TEST(CcSockets, ServicePorts) {
  std::string directory = temporaryDirectory();
  std::string file = directory + "/services";
  // The file holds a comment line, two entries written as name and port, and one entry whose
  // 200-character name is too long to match.
  std::ofstream(file) << "# site services\nother 7000\nmyserv 7010\n" << std::string(200, 'x') << " 9\n";
  Outcome withFile = commtest::runChild({{"CC_SERVICEFILE", file}}, [file] {
    int32_t port = -1;
    CC_getport("myserv", &port);
    say("myserv %d", port);
    // Names are matched case-sensitively, so "MYSERV" finds nothing and the port is set to 0.
    CC_getport("MYSERV", &port);
    say("MYSERV %d", port);
    std::string field = "other     ";
    // The field is passed with its length and with trailing blanks, and the lookup ignores those
    // blanks, so "other" still gives 7000.
    cc_getport_(field.data(), &port, static_cast<int32_t>(field.size()));
    say("other %d", port);
    CC_getport(std::string(200, 'x').c_str(), &port);
    say("long %d", port);
    // The file chosen once is kept; when it is gone no port is found.
    ::unlink(file.c_str());
    CC_getport("myserv", &port);
    say("gone %d", port);
    return 0;
  });
  expectLines(withFile, {"myserv 7010", "MYSERV 0", "other 7000", "long 0", "gone 0"});
  // When the service file does not exist, every lookup gives port 0.
  Outcome without = commtest::runChild({{"CC_SERVICEFILE", directory + "/none"}}, [] {
    int32_t port = -1;
    CC_getport("no-such-service-here", &port);
    say("unknown %d", port);
    return 0;
  });
  expectLines(without, {"unknown 0"});
  ::rmdir(directory.c_str());
}

TEST(CcSockets, HostAddresses) {
  Outcome o = commtest::runChild([] {
    char text[16];
    CC_ipaddress("no-such-host.invalid", text);
    say("unknown [%s]", text);
    CC_ipaddress("127.0.0.1", text);
    say("dotted [%s]", text);
    std::string field(20, '?');
    cc_ipaddress_("127.0.0.1 ", &field[0], 10, 20);
    say("field [%s]", field.c_str());
    int32_t status = 0;
    // A host name that cannot be resolved gives status 1024.
    CC_hbyn("no-such-host.invalid", nullptr, &status);
    say("hbyn %d", status);
    return 0;
  });
  expectLines(o, {"unknown []", "dotted [127.0.0.1]", "field [127.0.0.1           ]", "hbyn 1024"});
}

TEST(CcSockets, ARemoteServiceWithoutAPortIsNotFound) {
  Outcome o = commtest::runChild({{"CC_SERVICEFILE", "/nonexistent/services"}}, [] {
    start();
    int32_t scope = CcScope::establish | CcScope::remote, ident = -1, status = 0;
    cc_service_("no-such-cc-service", " ", &scope, &ident, &status, 18, 1);
    int32_t base = cc_common_.base, live = 0;
    // Counts the filled slots of the base object's service table, to show that the failed lookup
    // left no service behind.
    for (int32_t k = 1; k <= count(base, CcState::services); ++k) live += entry(base, CcState::services, k) != 0;
    say("status %d ident %d services %d", status, ident, live);
    return 0;
  });
  expectLines(o, {"status 1024 ident 0 services 0"});
}

TEST(CcSockets, ALocalServiceListensOnItsName) {
  std::string directory = temporaryDirectory();
  std::string path = directory + "/myservice";
  Outcome o = commtest::runChild([path] {
    start();
    int32_t scope = CcScope::establish | CcScope::local, ident = 0, status = 0;
    cc_service_(path.data(), " ", &scope, &ident, &status, static_cast<int32_t>(path.size()), 1);
    int32_t socket = element(ident, 8);
    // The service element 8 is its socket, which is listening on the path; the test expects
    // element 4 to be 1024 and element 7 to be 0.
    say("status %d kind %d port %d", status, element(ident, 4), element(ident, 7));
    say("socket %s users %d multiple %d", text(socket, 9) == path ? "on the name" : text(socket, 9).c_str(),
        element(socket, 24), element(element(socket, 8), 6));
    return 0;
  });
  expectLines(o, {"status 1 kind 1024 port 0", "socket on the name users 1024 multiple -1"});
  ::unlink(path.c_str());
  ::rmdir(directory.c_str());
}

}  // namespace
