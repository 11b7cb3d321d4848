// Outgoing CC connections: local paths and host ports, their waits and
// retries (through the scripted system calls, so no test really waits).
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "baselib/comm/cc/testing/CcTestSupport.h"
#include "baselib/comm/testing/ScriptedCalls.h"

namespace {

using commtest::Outcome;
using commtest::say;
using namespace cctest;

// The id and status written by cc_connect_; both are zero when nothing was made.
struct Connected {
  int32_t id = 0;
  int32_t status = 0;
};

Connected connectTo(int32_t scope, std::string const& name, int32_t port = 0, int32_t network = 0) {
  Connected c;
  cc_connect_(&scope, name.data(), &port, &network, &c.id, &c.status, static_cast<int32_t>(name.size()));
  return c;
}

// If mkdtemp fails, the test falls back to /tmp itself.
std::string temporaryDirectory() {
  char pattern[] = "/tmp/cc_connect_XXXXXX";
  char* made = ::mkdtemp(pattern);
  return made == nullptr ? "/tmp" : made;
}

// A Unix-domain socket bound to the path, listening or not.
int boundAt(std::string const& path, bool listening) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return -1;
  if (listening) ::listen(fd, 4);
  return fd;
}

TEST(CcConnect, LocalPathsWithoutWaiting) {
  std::string directory = temporaryDirectory();
  Outcome o = commtest::runChild([directory] {
    start();
    boundAt(directory + "/listening", true);
    boundAt(directory + "/deaf", false);
    struct Case {
      char const* path;
      int32_t scope;
    };
    // The first three cases use noWait, so each failure is reported at once instead of waited for.
    for (Case c : {Case{"/listening", CcScope::local | CcScope::noWait},
                   Case{"/missing", CcScope::local | CcScope::noWait},
                   Case{"/deaf", CcScope::local | CcScope::noWait}, Case{"/listening", CcScope::local}}) {
      Connected made = connectTo(c.scope, directory + c.path);
      // Any descriptor at 0 or above prints as "open", because the actual number varies from run
      // to run.
      say("%s %s side %d channel %s", c.path, names(2, made.status).c_str(), element(made.id, 6),
          element(made.id, 11) >= 0 ? "open" : std::to_string(element(made.id, 11)).c_str());
    }
    // "/tmp/" plus 110 characters is 115 characters, more than the 107 allowed, so the connect is
    // refused with CC_ERROR and a channel of -1.
    Connected tooLong = connectTo(CcScope::local, "/tmp/" + std::string(110, 'p'));
    say("too long %s channel %d", names(2, tooLong.status).c_str(), element(tooLong.id, 11));
    return 0;
  });
  expectLines(o, {"/listening CC_SUCCESS side 1 channel open", "/missing CC_NOTFOUND side 1 channel -1",
                  "/deaf CC_REFUSED side 1 channel -1", "too long CC_ERROR channel -1"});
  EXPECT_TRUE(o.reported("error:CC_dolocalc:8:Socket path is longer than 107 characters")) << o.describe();
  for (char const* name : {"/listening", "/deaf"}) ::unlink((directory + name).c_str());
  ::rmdir(directory.c_str());
}

// The path the pausing sleep below brings to life once 12 s have passed.
std::string& latePath() {
  // The path lives in a static because the sleep hook is a plain function and cannot capture it.
  static std::string path;
  return path;
}

// passed adds up across calls and the socket is bound only on the call that first reaches 12: with
// 5 s pauses that is 5, 10, then 15, so the fourth connect succeeds after 3 sleeps totalling 15 s,
// printed as 15 / 3 = 5.
void sleepThenListen(unsigned seconds) {
  static unsigned passed = 0;
  ++commtest::script().sleeps;
  commtest::script().sleptSeconds += seconds;
  passed += seconds;
  if (passed >= 12 && passed - seconds < 12) boundAt(latePath(), true);
}

TEST(CcConnect, ALocalSocketMadeLaterIsWaitedFor) {
  std::string directory = temporaryDirectory();
  latePath() = directory + "/late";
  Outcome o = commtest::runChild([] {
    start();
    commtest::useScript();
    // The hook is installed after useScript, so the scripted calls stay in place and only the
    // sleep is replaced.
    SocketCalls::get().sleep = sleepThenListen;
    Connected made = connectTo(CcScope::local, latePath());
    say("%s after %d sleeps of %u s", names(2, made.status).c_str(), commtest::script().sleeps,
        commtest::script().sleptSeconds / 3);
    return 0;
  });
  expectLines(o, {"CC_SUCCESS after 3 sleeps of 5 s"});
  ::unlink(latePath().c_str());
  ::rmdir(directory.c_str());
}

TEST(CcConnect, RemoteRetriesAndSuffix) {
  struct Case {
    char const* what;
    commtest::Settings settings;
    // Each scripted errno is used for one connect before the system's own connect runs, so e.g.
    // one ECONNREFUSED gives one pause and then success.
    std::vector<int> connect;  // scripted connect results before the system's
    bool address;              // a peer address given
    char const* expected;
  };
  std::vector<Case> const cases = {
      {"plain", {}, {}, false, "CC_SUCCESS open sleeps 0"},
      {"the slow network's suffix", {{"CC_SLOWNET", "-slow"}}, {}, false, "CC_SUCCESS open sleeps 0"},
      {"four time-outs", {}, {ETIMEDOUT, ETIMEDOUT, ETIMEDOUT, ETIMEDOUT}, false, "CC_HOSTDOWN closed sleeps 3"},
      {"three time-outs", {}, {ETIMEDOUT, ETIMEDOUT, ETIMEDOUT}, false, "CC_SUCCESS open sleeps 3"},
      {"refused, then there", {}, {ECONNREFUSED}, false, "CC_SUCCESS open sleeps 1"},
      {"interrupted", {}, {EINTR, EINTR}, false, "CC_SUCCESS open sleeps 0"},
      {"unreachable address", {}, {ENETUNREACH}, true, "CC_SUCCESS open sleeps 0 address gone"},
      {"unreachable host", {}, {EHOSTUNREACH}, false, "CC_HOSTDOWN closed sleeps 0"},
  };
  for (Case const& c : cases) {
    Outcome o = commtest::runChild(c.settings, [&c] {
      start();
      Made listening = makeSocket(CcScope::remote | CcScope::noTwin);
      commtest::useScript();
      // Only the suffixed name is known when a suffix is set.
      bool suffix = !c.settings.empty();
      commtest::script().loopback = {suffix ? "peer-slow" : "peer"};
      // With a suffix only "peer-slow" resolves and the bare name cannot be resolved, so a success
      // shows that the suffix was appended.
      if (suffix) commtest::script().unresolvable = {"peer"};
      for (int step : c.connect) commtest::script().connect.push_back(step);
      int32_t kind = CcKind::connect, none = 0;
      // The object is filled by raw element numbers and passed straight to CC_doremotec, which
      // skips the checks of cc_connect_.
      int32_t id = cc_newone_(&kind, &none);
      CcState::word(id, 6) = 2;
      CcState::word(id, 7) = CcScope::remote | CcScope::noTwin;
      CcState::word(id, 17) = listening.port;
      CcState::setText(id, 9, "peer");
      if (suffix) CcState::setText(id, 26, "-slow");
      if (c.address) CcState::setText(id, 32, "10.255.255.1");
      int32_t status = 0;
      CC_doremotec(id, &status);
      // CC_doremotec adds no bit on success, so a status of 0 is shown as 1 to print as CC_SUCCESS
      // in the expected text.
      say("%s %s sleeps %d%s", names(2, status == 0 ? 1 : status).c_str(),
          CcState::word(id, 11) >= 0 ? "open" : "closed", commtest::script().sleeps,
          c.address && text(id, 32).empty() ? " address gone" : "");
      return 0;
    });
    EXPECT_TRUE(sawLine(o, c.expected)) << c.what << "\n" << o.describe();
  }
}

TEST(CcConnect, ARemoteConnectionIsMadeWithItsNetwork) {
  Outcome o = commtest::runChild({{"CC_SLOWNET", "-slow"}}, [] {
    start();
    Made listening = makeSocket(CcScope::remote | CcScope::noTwin);
    commtest::useScript();
    commtest::script().loopback = {"alpha-slow"};
    // Only "alpha-slow" resolves, so success shows the slow suffix from CC_SLOWNET was appended,
    // while the target and peer texts keep the bare name and the suffix is stored apart.
    commtest::script().unresolvable = {"alpha", ".invalid"};
    Connected made = connectTo(CcScope::remote | CcScope::noTwin, "alpha", listening.port, CcNet::slow);
    say("%s side %d target %s peer %s suffix %s port %d network %d", names(2, made.status).c_str(),
        element(made.id, 6), text(made.id, 9).c_str(), text(made.id, 18).c_str(), text(made.id, 26).c_str(),
        element(made.id, 17) == listening.port, element(made.id, 25));
    // Under noWait an unknown host is reported at once as CC_NOTFOUND, taken from name resolution
    // before any connect is tried.
    Connected none = connectTo(CcScope::remote | CcScope::noTwin | CcScope::noWait, "nowhere.invalid", 99);
    say("unknown host %s", names(2, none.status).c_str());
    return 0;
  });
  expectLines(o, {"CC_SUCCESS side 2 target alpha peer alpha suffix -slow port 1 network 1",
                  "unknown host CC_NOTFOUND"});
}

}  // namespace
