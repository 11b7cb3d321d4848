// OC with the operator-daemon stand-in: the handshake over a local socket
// and over TCP, every request mapped to its payload and back, reconnection,
// the handshake's retries, daemons that are not there, the debug service,
// the secondary daemon and the connect-back peer check.
#include "baselib/comm/oc/OcDaemon.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "baselib/base/FixedText.h"
#include "baselib/base/ItemList.h"
#include "baselib/base/SsCodeTable.h"
#include "baselib/base/SsStructure.h"
#include "baselib/base/UtEnvironment.h"
#include "baselib/comm/oc/OcInteract.h"
#include "baselib/comm/oc/OcRequests.h"
#include "baselib/comm/oc/OcState.h"
#include "baselib/comm/oc/testing/OcTestSupport.h"
#include "baselib/comm/oc/testing/StandinDaemon.h"
#include "baselib/comm/testing/CommChild.h"
#include "baselib/comm/testing/ScriptedCalls.h"

namespace {

using commtest::Outcome;
using commtest::say;
using octest::StandinDaemon;

using octest::daemonSettings;
using octest::thisHost;

bool any(std::vector<std::string> const& lines, std::string const& text) {
  for (std::string const& line : lines)
    if (line.find(text) != std::string::npos) return true;
  return false;
}

// --- the requests, each printing what came back --------------------------------------

void mount(char const* asked) {
  char label[20];
  FixedText::fill(label, 20, std::string(asked));
  int32_t access = 0, a = 11, b = 12, drive = 0;
  oc_mnttape_(label, &access, "cart", &a, &b, &drive, 20, 4);
  say("mount drive=%d label=%s", drive, FixedText::trimmed(label, 20).c_str());
}

void driveRequests() {
  using Request = void (*)(int32_t*, char const*, int32_t*, int32_t*, int32_t*, int32_t);
  struct Named {
    char const* name;
    Request request;
  };
  Named const requests[] = {{"inuse", oc_inuse_}, {"needring", oc_needring_}, {"putonline", oc_putonline_},
                            {"remount", oc_remount_}};
  for (Named const& r : requests) {
    int32_t drive = 2, status = 9, a = 21, b = 22;
    r.request(&drive, "T1  ", &status, &a, &b, 4);
    say("%s status=%d drive=%d", r.name, status, drive);
  }
}

// A structure whose element 4 is a text array of the entries.
int32_t textList(std::vector<std::string> const& entries) {
  int32_t root = ss_init_(), length = 5, k = 4;
  SsCodeTable<1> codes({{4, 12}});
  int32_t id = ss_define_(&root, &length, codes.words);
  for (size_t i = 0; i < entries.size(); ++i) {
    int32_t n = static_cast<int32_t>(i) + 1;
    ss_putatext_(&id, &k, &n, entries[i].data(), static_cast<int32_t>(entries[i].size()));
  }
  return id;
}

std::string listed(int32_t id) {
  std::string all;
  int32_t k = 4;
  for (int32_t n = 1; n <= ss_asize_(&id, &k); ++n) {
    char line[128];
    ss_getatext_(line, sizeof line, &id, &k, &n);
    all += (n > 1 ? "," : "") + FixedText::trimmed(line, sizeof line);
  }
  return all;
}

void spaceRequests(std::string const& host) {
  int32_t list = textList({"/d1", host + ":/d2"}), k = 4, megabytes = 10, status = 9;
  oc_makespace_(&megabytes, &list, &k, " ", &status, 1);
  say("space list status=%d list=%s", status, listed(list).c_str());
  int32_t none = 0, zero = 0;
  megabytes = 3;
  oc_makespace_(&megabytes, &none, &zero, "/scratch", &status, 8);
  say("space single status=%d", status);
}

void menu() {
  int32_t message = textList({"line one"});
  int32_t scope = 4, k = 4, n = 2, choice = -9, reply = -9;
  char options[40];
  FixedText::fill(options, 20, std::string("Retry."));
  FixedText::fill(options + 20, 20, std::string("Continue."));
  char brief[] = "Choose now";
  oc_interact_(&scope, brief, &message, &k, &n, "reCO", options, &choice, &reply, 10, 2, 20);
  int32_t value = reply != 0 ? ir_geti_(&reply) : 0;
  say("menu choice=%d reply=%d", choice, value);
}

void ssRequest() {
  int32_t root = ss_init_(), length = 5;
  SsCodeTable<1> codes({{4, 1}});
  int32_t id = ss_define_(&root, &length, codes.words);
  ih[id + 4] = 77;
  int32_t scope = 0, code = 26, reply = -9;
  oc_sendss_(&scope, &code, &id, "Structure text", &reply, 14);
  say("ss reply=%d value=%d parent=%d", reply != 0, reply != 0 ? ih[reply + 4] : 0,
      reply != 0 ? ss_parent_(&reply) == root : 0);
}

void messages() {
  oc_opmessage_("      ", 6);
  oc_opmessage_("Hello operator", 14);
  int32_t flags = 3;
  oc_log_(&flags, "Mounted", "/var/log/ops", 7, 12);
  flags = 0;
  oc_log_(&flags, "Quiet", "/var/log/ops", 5, 12);
}

void everyRequest(std::string const& host) {
  mount("????");
  driveRequests();
  spaceRequests(host);
  menu();
  ssRequest();
  messages();
}

// Scenarios with the stand-in wait on two more processes: on a loaded
// machine they get a generous bound.
Outcome scenario(commtest::Settings const& settings, std::function<int()> const& body) {
  return commtest::runChild(settings, body, std::chrono::seconds(100));
}

// --- the tests --------------------------------------------------------------------

// Over a local socket (the daemon on this host) and over TCP.
class OcDaemonPaths : public testing::TestWithParam<bool> {};

TEST_P(OcDaemonPaths, EveryRequest) {
  std::string host = thisHost();
  {
    std::string daemonHost = GetParam() ? host : std::string("localhost");
    StandinDaemon daemon("drive 5\nlabel T00042\nspace " + host + ":/data/a /data/b\nchoice 16 2\n");
    ASSERT_NE(daemon.port(), 0);
    Outcome o = scenario(daemonSettings(daemonHost, daemon.serviceFile()), [host] {
      everyRequest(host);
      return 0;
    });
    bool local = daemonHost == host;
    EXPECT_TRUE(o.exited(0)) << o.describe();
    EXPECT_TRUE(o.reports.empty()) << o.describe();
    EXPECT_TRUE(o.saw("mount drive=5 label=T00042\n"
                      "inuse status=0 drive=5\nneedring status=0 drive=5\n"
                      "putonline status=0 drive=5\nremount status=0 drive=5\n"
                      "space list status=0 list=/data/a,/data/b\nspace single status=0\n"
                      "menu choice=16 reply=2\nss reply=1 value=77 parent=1\n"))
        << o.describe();
    // The operator messages and log lines have no answer: the scenario may
    // end before the daemon has logged them.
    daemon.awaited("message ", 2);
    daemon.awaited("log ", 2);
    std::vector<std::string> log = daemon.log();
    std::string all;
    for (std::string const& line : log) all += line + "\n";
    // One handshake: the process structure names where to connect back.
    std::vector<std::string> connects = daemon.logged("connect ");
    ASSERT_EQ(connects.size(), 1u) << all;
    EXPECT_NE(connects[0].find(local ? " port=0 remote=0 " : " remote=-1 "), std::string::npos) << all;
    EXPECT_NE(connects[0].find(local ? "back=/tmp/PC_" : "back=" + host + " "), std::string::npos) << all;
    // Each request with its payload; "????" shown as SCRATCH.
    for (char const* expected :
         {"Mount \"SCRATCH\" (cart) Write Access label=???? access=0 type=cart a=11 b=12",
          "request 10 ", " Drive  2 \"T1\" already in use. drive=2 label=T1 a=21 b=22",
          " Tape \"T1\" on drive  2 needs write access. drive=2 label=T1",
          " Put \"T1\" on drive  2 on-line. label=T1 drive=2 a=21 b=22",
          " Remount \"T1\" (drive  2) to another drive. drive=2 label=T1",
          " Disk space needed  10 Mbytes on " , "or others. mb=10 areas=",
          " Disk space needed   3 Mbytes on ",
          "request 22 ", "Choose now scope=4 brief= Choose now lines=line one options=re:Retry.,co:Continue.",
          "request 26 ", ":: Structure text payload=5",
          "message text=Hello operator host=", "log stamp=-1 file=/var/log/ops text=Mounted",
          "log stamp=0 file=/var/log/ops text=Quiet"}) {
      EXPECT_TRUE(any(log, expected)) << expected << "\n" << all;
    }
    EXPECT_TRUE(any(log, "areas=" + host + ":/d1," + host + ":/d2 area=")) << all;  // not prefixed twice
    EXPECT_TRUE(any(log, "area=" + host + ":/scratch")) << all;
    // A blank operator message sends nothing; log flag 1 sends the line too.
    EXPECT_EQ(daemon.logged("message ").size(), 2u) << all;
    EXPECT_TRUE(any(log, "message text=Mounted")) << all;
  }
}

INSTANTIATE_TEST_SUITE_P(OcDaemon, OcDaemonPaths, testing::Bool(),
                         [](testing::TestParamInfo<bool> const& info) { return info.param ? "Local" : "Tcp"; });

TEST(OcDaemon, RefusalsComeBackAsStatusAndAnSsRefusalFailsTheCall) {
  StandinDaemon daemon("status -1\ndrive 6\nchoice 0\nrefuse Not now, operator busy\n");
  Outcome o = scenario(daemonSettings("localhost", daemon.serviceFile()), [] {
    driveRequests();
    spaceRequests(thisHost());
    menu();
    ssRequest();
    return 0;
  });
  EXPECT_TRUE(o.saw("inuse status=-1 drive=2\nneedring status=-1 drive=2\nputonline status=-1 drive=2\n"
                    "remount status=-1 drive=2\nspace list status=-1 list=/d1," +
                    thisHost() + ":/d2\nspace single status=-1\nmenu choice=0 reply=0\n"))
      << o.describe();
  EXPECT_TRUE(o.reported("raised:OC_sendss:")) << o.describe();
  EXPECT_TRUE(o.reported("OC_sendss:12:Not now, operator busy")) << o.describe();
}

TEST(OcDaemon, ADroppedChannelIsEstablishedAgainAndTheRequestResent) {
  StandinDaemon daemon("drop-after-request 1\ndrive 4\n");
  Outcome o = scenario(daemonSettings("localhost", daemon.serviceFile()), [] {
    int32_t drive = 2, status = 9, a = 0, b = 0;
    oc_inuse_(&drive, "T1", &status, &a, &b, 2);
    say("status=%d drive=%d", status, drive);
    return 0;
  });
  EXPECT_TRUE(o.saw("status=0 drive=4")) << o.describe();
  EXPECT_TRUE(o.reports.empty()) << o.describe();
  EXPECT_EQ(daemon.logged("connect ").size(), 2u);
  EXPECT_EQ(daemon.logged("request 10 ").size(), 2u);
  EXPECT_EQ(daemon.logged("dropped after the request").size(), 1u);
}

struct HandshakeCase {
  int drops;
  size_t connects;
  std::vector<std::string> reports;
};

void PrintTo(HandshakeCase const& c, std::ostream* out) { *out << c.drops << " drops"; }

class OcDaemonHandshake : public testing::TestWithParam<HandshakeCase> {};

TEST_P(OcDaemonHandshake, TriedTenTimesThenStartedOver) {
  {
    HandshakeCase const& c = GetParam();
    StandinDaemon daemon("drop-handshake " + std::to_string(c.drops) + "\n");
    Outcome o = scenario(daemonSettings("localhost", daemon.serviceFile()), [] {
      mount("T7");
      return 0;
    });
    EXPECT_TRUE(o.saw("mount drive=3 label=T7")) << o.describe();
    EXPECT_EQ(o.reports, c.reports) << o.describe();
    EXPECT_EQ(daemon.logged("connect ").size(), c.connects) << c.drops;
  }
}

INSTANTIATE_TEST_SUITE_P(
    OcDaemon, OcDaemonHandshake,
    testing::Values(HandshakeCase{3, 4, {}},
                    HandshakeCase{12, 13, {"warning:OC_establish:11:Known connection to localhost closed several times."}}),
    [](testing::TestParamInfo<HandshakeCase> const& info) { return "Drops" + std::to_string(info.param.drops); });

// Which wait of the handshake a daemon lets run out.
enum class RunsOut { none, answer, connectBack };

// A daemon that is not there fails every request at once as "no operator";
// the next request reaches a daemon started meanwhile.
struct AbsentCase {
  char const* name;
  std::string host;
  std::string script;  // of the first daemon; "none" for no daemon
  RunsOut runsOut;
  std::vector<std::string> reports;  // of one failed request
};

void PrintTo(AbsentCase const& c, std::ostream* out) { *out << c.name; }

class OcDaemonAbsent : public testing::TestWithParam<AbsentCase> {};

TEST_P(OcDaemonAbsent, EachRequestFailsAndTheNextReachesANewDaemon) {
  {
    AbsentCase const& c = GetParam();
    std::string services = octest::scratchFile("opservices");
    {
      // A port with nothing on it.
      StandinDaemon gone("", services);
    }
    Outcome o = scenario(daemonSettings(c.host, services), [&c, services] {
      commtest::useScript();
      commtest::script().unresolvable = {".invalid"};
      std::unique_ptr<StandinDaemon> first;
      if (c.script != "none") first = std::make_unique<StandinDaemon>(c.script == "stop" ? "" : c.script, services);
      if (c.script == "stop") {
        mount("T1");
        first->stop();
      }
      // Only the wait that the daemon lets run out is short; the others
      // stay generous, as a loaded machine may need.
      if (c.runsOut == RunsOut::answer) OcDaemon::waitLimit() = std::chrono::milliseconds(300);
      if (c.runsOut == RunsOut::connectBack) OcDaemon::connectBackLimit() = std::chrono::milliseconds(300);
      mount("T2");
      driveRequests();
      spaceRequests(thisHost());
      menu();
      ssRequest();
      messages();
      say("-- started");
      first.reset();
      OcDaemon::waitLimit() = std::chrono::seconds(60);
      OcDaemon::connectBackLimit() = std::chrono::seconds(60);
      StandinDaemon second("drive 8\n", services);
      mount("T3");
      return 0;
    });
    std::string failed = "mount drive=-1 label=T2\ninuse status=-1 drive=2\nneedring status=-1 drive=2\n"
                         "putonline status=-1 drive=2\nremount status=-1 drive=2\nspace list status=-1 list=/d1," +
                         thisHost() + ":/d2\nspace single status=-1\nmenu choice=0 reply=0\n"
                         "ss reply=0 value=0 parent=0\n-- started\n";
    bool resolvable = c.host != "nohost.invalid";
    EXPECT_TRUE(o.saw(failed + (resolvable ? "mount drive=8 label=T3\n" : "mount drive=-1 label=T3\n")))
        << c.name << o.describe();
    // Every request reports the failure once: 9 requests, 3 messages
    // (opmessage, and oc_log_'s log line and message), the log line alone.
    size_t failures = 0;
    for (std::string const& r : o.reports) failures += r == c.reports[0];
    EXPECT_EQ(failures, (resolvable ? 13u : 14u)) << c.name << o.describe();
    ::unlink(services.c_str());
  }
}

INSTANTIATE_TEST_SUITE_P(
    OcDaemon, OcDaemonAbsent,
    testing::Values(
        AbsentCase{"NothingOnThePort", "localhost", "none", RunsOut::none,
                   {"warning:OC_connect:7:Opdaemon not running on localhost."}},
        AbsentCase{"UnresolvableHost", "nohost.invalid", "none", RunsOut::none,
                   {"warning:OC_connect:7:Opdaemon not running on nohost.invalid."}},
        AbsentCase{"NeverAnswers", "localhost", "silent\n", RunsOut::answer,
                   {"warning:OC_establish:2:Opdaemon did not make connection.      -4"}},
        AbsentCase{"AnswersInPart", "localhost", "partial-accept 6\n", RunsOut::answer,
                   {"warning:OC_establish:2:Opdaemon did not make connection.      -4"}},
        AbsentCase{"NeverConnectsBack", "localhost", "no-connect-back\n", RunsOut::connectBack,
                   {"warning:OC_establish:2:Opdaemon did not make connection.      -7"}},
        AbsentCase{"StoppedBetweenRequests", "localhost", "stop", RunsOut::none,
                   {"warning:OC_connect:7:Opdaemon not running on localhost."}}),
    [](testing::TestParamInfo<AbsentCase> const& info) { return std::string(info.param.name); });

TEST(OcDaemon, DebugModeUsesTheOpdebugService) {
  StandinDaemon daemon("drive 9\n", "", "opdebug");
  Outcome o = scenario(daemonSettings("localhost", daemon.serviceFile()), [] {
    ::setenv("OCDEBUG", "1", 1);
    mount("T5");
    say("debug=%d", oc_common_.debug);
    return 0;
  });
  EXPECT_TRUE(o.saw("mount drive=9 label=T5\ndebug=-1")) << o.describe();
  EXPECT_TRUE(o.reports.empty()) << o.describe();
}

// Only an SS request may go to the secondary daemon; the next ordinary
// request goes back to the primary host.
TEST(OcDaemon, TheSecondaryDaemonServesSsRequestsOnly) {
  StandinDaemon daemon;
  commtest::Settings settings = daemonSettings("nohost.invalid", daemon.serviceFile());
  settings.push_back({"OC_SECONDARY", "localhost"});
  Outcome o = scenario(settings, [] {
    commtest::useScript();
    commtest::script().unresolvable = {".invalid"};
    ssRequest();
    mount("T6");
    return 0;
  });
  EXPECT_TRUE(o.saw("ss reply=1 value=77 parent=1\nmount drive=-1 label=T6\n")) << o.describe();
  std::vector<std::string> const expected = {
      "warning:OC_connect:13:Primary opdaemon host nohost.invalid is down, using localhost.",
      "warning:OC_connect:7:Opdaemon not running on nohost.invalid."};
  EXPECT_EQ(o.reports, expected) << o.describe();
}

// A daemon on this host may be named by its user: a connect-back from
// another user's process is closed and the wait runs out. So it goes on a
// local socket (the daemon host is this host's name) and over TCP (a name of
// this machine that is not its host name).
TEST(OcDaemon, TheConnectBackMustComeFromTheDaemonsUser) {
  passwd const* me = ::getpwuid(::getuid());
  ASSERT_NE(me, nullptr);
  std::string self = me->pw_name;
  std::string other = self == "nobody" ? "root" : "nobody";
  for (std::string const& host : {thisHost(), std::string("localhost")})
  for (std::string const& user : {self, other}) {
    SCOPED_TRACE(host + " " + user);
    StandinDaemon daemon("drive 1\n");
    commtest::Settings settings = daemonSettings(host, daemon.serviceFile());
    settings.push_back({"OPDAEMON_USER", user});
    bool refused = user != self;
    Outcome o = scenario(settings, [refused] {
      // The wait for the connect-back runs out for the refused peer; the
      // daemon's answer before it is waited for as long as ever.
      if (refused) OcDaemon::connectBackLimit() = std::chrono::milliseconds(300);
      mount("T8");
      return 0;
    });
    if (user == self) {
      EXPECT_TRUE(o.saw("mount drive=1 label=T8")) << o.describe();
      EXPECT_TRUE(o.reports.empty()) << o.describe();
    } else {
      EXPECT_TRUE(o.saw("mount drive=-1 label=T8")) << o.describe();
      std::vector<std::string> const expected = {"warning:OC_establish:2:Opdaemon did not make connection.      -7"};
      EXPECT_EQ(o.reports, expected) << o.describe();
    }
  }
}

// A daemon that answers out of turn, and SS requests with bad arguments,
// fail the call.
TEST(OcDaemon, BrokenAnswersAndBadSsArgumentsFailTheCall) {
  struct Case {
    char const* script;
    int body;  // 0 a mount, 1 a drive request, 2 an SS request of scope 1, 3 one of code 25
    char const* report;
  };
  Case const cases[] = {
      {"accept-code 1002\n", 0, "fatal:OC_establish:2:Unexpected message from opdaemon.    1002"},
      {"reply-code 7\n", 1, "fatal:OC_sendrec:2:Unexpected message code     7."},
      {"", 2, "fatal:OC_sendss:3:Scope parameter must be zero."},
      {"", 3, "fatal:OC_sendss:3:An invalid message code (          25) was given."},
  };
  for (Case const& c : cases) {
    StandinDaemon daemon(c.script);
    Outcome o = scenario(daemonSettings("localhost", daemon.serviceFile()), [&c] {
      if (c.body == 0) mount("T1");
      if (c.body == 1) driveRequests();
      if (c.body >= 2) {
        int32_t scope = c.body == 2 ? 1 : 0, code = c.body == 2 ? 26 : 25, id = 0, reply = -9;
        oc_sendss_(&scope, &code, &id, "x", &reply, 1);
      }
      say("returned");
      return 0;
    });
    EXPECT_FALSE(o.saw("returned")) << c.report << o.describe();
    EXPECT_TRUE(o.reported(c.report)) << o.describe();
  }
}

}  // namespace
