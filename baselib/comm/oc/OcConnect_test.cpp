// The daemon's port and the connect to the daemon, with a daemon that is
// there, one that is not, and the secondary host.
#include "baselib/comm/oc/OcConnect.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "baselib/comm/oc/OcState.h"
#include "baselib/comm/pc/PcInterface.h"
#include "baselib/comm/pc/PcState.h"
#include "baselib/comm/oc/testing/OcTestSupport.h"
#include "baselib/comm/testing/CommChild.h"
#include "baselib/comm/testing/RawPeer.h"
#include "baselib/comm/testing/ScriptedCalls.h"

namespace {

using commtest::Outcome;
using commtest::say;

// A service file of the given lines, removed with the object.
class ServiceFile {
 public:
  // mkstemp replaces the trailing XXXXXX and opens the file; the path is kept even when that
  // fails, and the test then reads a missing file.
  explicit ServiceFile(std::string const& lines) {
    char name[] = "/tmp/oc_servicesXXXXXX";
    int fd = ::mkstemp(name);
    myPath = name;
    if (fd >= 0) {
      // A short or failed write is ignored; the cases below then see fewer service lines.
      ssize_t written = ::write(fd, lines.data(), lines.size());
      (void)written;
      ::close(fd);
    }
  }
  // Deletes the file when the object goes, one file per loop pass.
  ~ServiceFile() { ::unlink(myPath.c_str()); }
  std::string const& path() const { return myPath; }

 private:
  std::string myPath;
};


// Each case runs in its own child process with its own settings, so the debug flag and the port
// lookup of one case cannot leak into the next.
TEST(OcConnect, Port) {
  struct Case {
    bool debug;
    std::string services;
    std::string setting;  // OPDAEMON_PORT, "" when unset
    int32_t port;
    // The exact reports expected, in order; an empty list means no warning or error at all.
    std::vector<std::string> reports;
    // Whether the " Opdaemon port is N" line must appear, which happens only when the opdaemon
    // lookup fell back.
    bool printed;
  };
  // Case two has no opdaemon line, so OPDAEMON_PORT 5000 wins; case four's setting of 0 gives both
  // the warning and error 1 and still prints port 0.
  Case const cases[] = {
      {false, "opdaemon 4000\n", "", 4000, {}, false},
      {false, "other 4000\n", "5000", 5000, {"warning:OC_connect:0:Could not get opdaemon port from PC_getport"}, true},
      {false, "", "", 1237, {"warning:OC_connect:0:Could not get opdaemon port from PC_getport"}, true},
      {false, "", "0", 0,
       {"warning:OC_connect:0:Could not get opdaemon port from PC_getport", "error:OC_connect:1:Could not get port number."},
       true},
      {true, "opdebug 4100\nopdaemon 4000\n", "5000", 4100, {}, false},
      // The debug service has no fallback.
      {true, "opdaemon 4000\n", "5000", 0, {"error:OC_connect:1:Could not get port number."}, false},
  };
  for (Case const& c : cases) {
    ServiceFile services(c.services);
    commtest::Settings settings = octest::daemonSettings("localhost", services.path());
    if (!c.setting.empty()) settings.push_back({"OPDAEMON_PORT", c.setting});
    Outcome o = commtest::runChild(settings, [&c] {
      // Set inside the child, before the lookup, as oc_debug_ would set it.
      if (c.debug) oc_common_.debug = -1;
      say("port=%d", OcConnect::port());
      return 0;
    });
    EXPECT_TRUE(o.saw("port=" + std::to_string(c.port))) << o.describe();
    EXPECT_EQ(o.reports, c.reports) << o.describe();
    // Matches the whole printed line with the expected port, so a print of the wrong port fails
    // too.
    EXPECT_EQ(o.saw(" Opdaemon port is " + std::to_string(c.port) + "\n"), c.printed) << o.describe();
  }
}

// Runs one connect with no daemon, then one after a listener appears on the same port, then one
// more, checking that the down and up warnings each come once.
TEST(OcConnect, DaemonThereNotThereAndBackAgain) {
  int32_t port = 0;
  {
    // The listener exists only inside this block, to obtain a free port that is closed again
    // before the child connects.
    commtest::RawListener closed;  // nobody listens on the port once it is gone
    port = closed.port();
  }
  ServiceFile services("opdaemon " + std::to_string(port) + "\n");
  Outcome o = commtest::runChild(octest::daemonSettings("localhost", services.path()), [port] {
    // Preset to -5 to show that a failed connect writes 0 rather than leaving the value.
    int32_t connection = -5;
    oc_connect_(&connection);
    say("refused=%d", connection);
    // A daemon started meanwhile is reached by the next connect.
    int32_t listening = port, id = 0, status = 0;
    // Opens a listener on the port found above, standing in for a daemon started between connects.
    PC_rsocket(&listening, &id, &status);
    // Any other status is printed, which breaks the expected output below.
    if (status != -1) say("no listener %d", status);
    oc_connect_(&connection);
    say("reached=%d", connection != 0);
    // The third connect must succeed with no further report, since the down flag was already
    // cleared.
    oc_connect_(&connection);
    say("again=%d", connection != 0);
    return 0;
  });
  // The three lines must appear together and in order.
  EXPECT_TRUE(o.saw("refused=0\nreached=1\nagain=1\n")) << o.describe();
  std::vector<std::string> const expected = {"warning:OC_connect:7:Opdaemon not running on localhost.",
                                             "warning:OC_connect:10:Opdaemon running again."};
  EXPECT_EQ(o.reports, expected) << o.describe();
}

// Checks that the secondary is used only while an SS request allows it, and that a primary host
// that does not resolve fails the ordinary connect.
TEST(OcConnect, UnresolvableHostAndTheSecondary) {
  commtest::RawListener daemon;
  ServiceFile services("opdaemon " + std::to_string(daemon.port()) + "\n");
  // The primary is a host under .invalid; the secondary, localhost, is where the listener runs.
  commtest::Settings settings = octest::daemonSettings("nohost.invalid", services.path());
  settings.push_back({"OC_SECONDARY", "localhost"});
  Outcome o = commtest::runChild(settings, [] {
    commtest::useScript();
    // Lists ".invalid" in the script's unresolvable set.
    commtest::script().unresolvable = {".invalid"};
    // Started explicitly so that oc_common_.base is set before the state words are read.
    OcState::start();
    int32_t base = oc_common_.base, connection = -5;
    // Outside an SS request the primary host only.
    oc_connect_(&connection);
    say("ordinary=%d using=%d", connection, PcState::word(base, OcState::usingSecondary));
    // Copies the configured flag into staySecondary, as oc_sendss_ does for the length of an SS
    // request.
    PcState::word(base, OcState::staySecondary) = PcState::word(base, OcState::secondaryConfigured);
    oc_connect_(&connection);
    say("ss=%d using=%d", connection != 0, PcState::word(base, OcState::usingSecondary));
    return 0;
  });
  EXPECT_TRUE(o.saw("ordinary=0 using=0\nss=1 using=-1\n")) << o.describe();
  // The second connect reports warning 13 but not warning 10, because the secondary path returns
  // before the "running again" report.
  std::vector<std::string> const expected = {
      "warning:OC_connect:7:Opdaemon not running on nohost.invalid.",
      "warning:OC_connect:13:Primary opdaemon host nohost.invalid is down, using localhost."};
  EXPECT_EQ(o.reports, expected) << o.describe();
}

// A child with no OPDAEMON_HOST setting, so OcState::start fails.
TEST(OcConnect, OcThatCannotStartIsNotReached) {
  Outcome o = commtest::runChild({{"OPDAEMON_LOGLABEL", "no"}}, [] {
    int32_t connection = -5;
    oc_connect_(&connection);
    say("connection=%d", connection);
    return 0;
  });
  EXPECT_TRUE(o.saw("connection=0")) << o.describe();
  // The start error is the one reported; oc_connect_ adds no warning of its own on that path.
  EXPECT_TRUE(o.reported("error:OC_start:2:Symbol OPDAEMON_HOST missing")) << o.describe();
}

}  // namespace
