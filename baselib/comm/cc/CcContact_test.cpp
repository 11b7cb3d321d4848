// Contacting CC services through the service stand-in: local and remote
// contacts with their acknowledgement, waiting for a late service, the
// back-off while its host is down, a service that moved, the daemon
// contacted once, and a broken contact connected again. The client's pauses
// are counted, not slept.
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "baselib/base/ItemList.h"
#include "baselib/base/UtEnvironment.h"
#include "baselib/comm/cc/testing/CcFrames.h"
#include "baselib/comm/testing/ScriptedCalls.h"

namespace {

using commtest::Outcome;
using commtest::say;
using commtest::Settings;
using namespace cctest;

// Files of this test process (its scenarios share them); removed when it ends.
pid_t const kOwner = ::getpid();
// Each name ends in the owner's process id, so two runs of this test on one host use different
// files; in process 4242, pathFor("log") gives /tmp/cc_contact_log.4242.
std::string pathFor(char const* what) { return "/tmp/cc_contact_" + std::string(what) + "." + std::to_string(kOwner); }

void removePaths() {
  // unlink on a file that does not exist only fails, and the failure is ignored, so this can run
  // before any of the files are made.
  for (char const* name : {"local", "log", "services", "daemon", "again"}) ::unlink(pathFor(name).c_str());
}

struct RemovePaths {
  ~RemovePaths() {
    // Only the process that started the test removes the files. Another process that runs static
    // destructors as it exits would otherwise delete files still in use.
    if (::getpid() == kOwner) removePaths();
  }
} const kRemovePaths;

// Each case starts without the files of the cases before it: the stand-ins'
// log holds what this case's stand-ins received, and nothing else.
class CcContact : public testing::Test {
 protected:
  void SetUp() override { removePaths(); }
};

std::string contentOf(std::string const& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

int occurrences(std::string const& text, std::string const& part) {
  int n = 0;
  // Searching again one past each match's start also counts overlapping matches; "aa" occurs twice
  // in "aaa".
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The service stand-in, started with the arguments and logging to the log
// file; listening once its constructor returns (or its log says it failed).
class Service {
 public:
  explicit Service(std::vector<std::string> arguments) {
    std::string log = pathFor("log");
    size_t before = contentOf(log).size();
    std::vector<std::string> words{KELVO_CCSERVICE_STANDIN};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // execv needs char* arguments; these point into words, which outlives the exec call.
    for (std::string& word : words) argv.push_back(&word[0]);
    argv.push_back(nullptr);
    std::fflush(nullptr);
    myPid = ::fork();
    // In the child, _exit(127) after a failed execv skips static destructors, so kRemovePaths does
    // not run there, and stdio is not flushed.
    if (myPid == 0) {
      ::setenv("KELVO_CCSERVICE_LOG", log.c_str(), 1);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    // Waits at most 20 s, checking every 5 ms. If neither word appears, the constructor still
    // returns, and the case then fails on its own expectations.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      std::string added = contentOf(log).substr(before);
      if (added.find("listening") != std::string::npos || added.find("failed") != std::string::npos) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  ~Service() { stop(); }
  // After a stop or an ended, myPid is -1, so calling stop from the destructor afterwards does
  // nothing.
  void stop() {
    if (myPid <= 0) return;
    ::kill(myPid, SIGTERM);
    ::waitpid(myPid, nullptr, 0);
    myPid = -1;
  }
  // Waits for the stand-in to end by itself.
  void ended() {
    if (myPid <= 0) return;
    for (int k = 0; k < 4000; ++k) {
      if (::waitpid(myPid, nullptr, WNOHANG) == myPid) {
        myPid = -1;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

 private:
  // -1 means nothing to stop. A failed fork also leaves -1.
  pid_t myPid = -1;
};

// A free TCP port of this host.
int freePort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

void writeServiceFile(int port) { std::ofstream(pathFor("services")) << "echoer " << port << "\n"; }

Settings remoteSettings() { return {{"CC_SERVICEFILE", pathFor("services")}, {"CC_TWINNING", "no"}}; }

// id stays 0 when no contact is made, as the missing-service case expects ("ident 0").
struct Contacted {
  int32_t id = 0;
  int32_t status = 0;
};

Contacted contactService(std::string const& name, std::string const& host, int32_t scope) {
  Contacted c;
  // Every contact adds connection and noTwin to the caller's scope. Each name is passed as a
  // pointer with a separate length, so it needs no terminator.
  scope |= CcScope::connection | CcScope::noTwin;
  cc_service_(name.data(), host.data(), &scope, &c.id, &c.status, static_cast<int32_t>(name.size()),
              static_cast<int32_t>(host.size()));
  return c;
}

std::string echoOf(int32_t contact, int32_t code, std::string const& body) {
  int32_t sent = send(contact, code, body);
  Received r = receive(contact);
  // Gives "<send status> <code>:<body> <receive status>", for example "CC_SUCCESS 5:hello
  // CC_SUCCESS" for code 5 and body "hello".
  return names(2, sent) + " " + std::to_string(r.code) + ":" + r.body + " " + names(2, r.status);
}

// The pauses the client asked for, in order.
std::vector<unsigned>& pauses() {
  // One vector for the whole process, so pauses keep adding up across calls within it.
  static std::vector<unsigned> seconds;
  return seconds;
}

// Starts the remote stand-in once the client has waited 30 s.
std::unique_ptr<Service>& lateService() {
  static std::unique_ptr<Service> service;
  return service;
}

void pauseAndStartLate(unsigned seconds) {
  pauses().push_back(seconds);
  unsigned total = 0;
  for (unsigned s : pauses()) total += s;
  if (total >= 30 && !lateService()) lateService().reset(new Service({"--remote", "echoer"}));
}

void pauseOnly(unsigned seconds) { pauses().push_back(seconds); }

std::string pausesText() {
  std::string text;
  // Joins with commas, so pauses 1, 2 and 4 give "1,2,4".
  for (unsigned s : pauses()) text += (text.empty() ? "" : ",") + std::to_string(s);
  return text;
}

TEST_F(CcContact, ALocalServiceIsContactedAndEchoes) {
  std::string path = pathFor("local");
  Outcome o = commtest::runChild({{"CC_TWINNING", "no"}}, [path] {
    ::signal(SIGPIPE, SIG_IGN);
    start();
    int32_t live = liveSockets();
    // Nobody there: with CC_NOWAIT the contact is not found and leaves nothing.
    Contacted missing = contactService(path, " ", CcScope::local | CcScope::noWait);
    say("missing %s ident %d sockets %d", names(2, missing.status).c_str(), missing.id, liveSockets() - live);
    // "--refuse 1" is given, so the noWait attempt below gets CC_NOTFOUND and must leave no socket
    // open. The next contact, made without noWait, succeeds.
    Service service({"--local", path, "--refuse", "1"});
    Contacted refused = contactService(path, " ", CcScope::local | CcScope::noWait);
    say("refused %s sockets %d", names(2, refused.status).c_str(), liveSockets() - live);
    Contacted c = contactService(path, " ", CcScope::local);
    int32_t connection = element(c.id, 11);
    say("contact %s users %s", names(2, c.status).c_str(), names(7, element(connection, 24)).c_str());
    say("echo %s", echoOf(c.id, 5, "hello").c_str());
    int32_t about = CcAbout::peer;
    int32_t list = cc_getinfo_(&c.id, " ", &about, 1);
    char peer[129], host[20];
    ut_hostname_(host, sizeof host);
    say("peer is this host %d", std::string(IR_gett(list, peer)) == FixedText::trimmed(host, sizeof host));
    int32_t scope = 0, status = 0;
    cc_close_(&c.id, &scope, &status);
    // A difference of 0 means closing released every socket opened since live was counted.
    say("closed %s sockets %d", names(2, status).c_str(), liveSockets() - live);
    return 0;
  });
  expectLines(o, {"missing CC_NOTFOUND ident 0 sockets 0", "refused CC_NOTFOUND sockets 0",
                  "contact CC_SUCCESS users CC_O_CONTACT", "echo CC_SUCCESS 5:hello CC_SUCCESS", "peer is this host 1",
                  "closed CC_SUCCESS sockets 0"});
  std::string log = contentOf(pathFor("log"));
  EXPECT_EQ(occurrences(log, "request -1024 260 CC_SUCCESS"), 2) << log;
  EXPECT_EQ(occurrences(log, "message 5 5 hello"), 1) << log;
}

TEST_F(CcContact, ARemoteServiceAnswersWithItsName) {
  writeServiceFile(freePort());
  Outcome o = commtest::runChild(remoteSettings(), [] {
    start();
    // With "--answer answered", the client ends up with "answered" as both the contact's host text
    // and the connection's peer, in place of "localhost".
    Service service({"--remote", "echoer", "--answer", "answered"});
    Contacted c = contactService("echoer", "localhost", CcScope::remote);
    int32_t connection = element(c.id, 11);
    say("contact %s host %s peer %s", names(2, c.status).c_str(), text(c.id, 7).c_str(),
        text(connection, 18).c_str());
    say("echo %s", echoOf(c.id, 6, "over tcp").c_str());
    return 0;
  });
  expectLines(o, {"contact CC_SUCCESS host answered peer answered", "echo CC_SUCCESS 6:over tcp CC_SUCCESS"});
  EXPECT_NE(contentOf(pathFor("log")).find("request -1025 176 CC_SUCCESS"), std::string::npos);
}

TEST_F(CcContact, ALateServiceIsWaitedForWithOneWarningEachWay) {
  writeServiceFile(freePort());
  Outcome o = commtest::runChild(remoteSettings(), [] {
    start();
    commtest::useScript();
    // With the script in use, socket calls go through SocketCalls, and this sleep hook counts the
    // client's pauses, so no time passes.
    SocketCalls::get().sleep = pauseAndStartLate;
    Contacted c = contactService("echoer", "localhost", CcScope::remote);
    say("contact %s pauses %s", names(2, c.status).c_str(), pausesText().c_str());
    lateService().reset();
    return 0;
  });
  expectLines(o, {"contact CC_SUCCESS pauses 10,10,10"});
  // Exactly two warnings are expected however many pauses there are: one when the service is found
  // missing and one when it appears.
  std::vector<std::string> warnings = o.reportsFrom("CC_rcontact");
  ASSERT_EQ(warnings.size(), 2u) << o.describe();
  EXPECT_EQ(warnings[0], "warning:CC_rcontact:11:The service \"echoer\" on \"localhost\" is not running.");
  EXPECT_EQ(warnings[1], "warning:CC_rcontact:11:The service \"echoer\" on \"localhost\" is now running.");
}

TEST_F(CcContact, AHostThatIsDownIsWaitedForWithABackOff) {
  writeServiceFile(freePort());
  Outcome o = commtest::runChild(remoteSettings(), [] {
    start();
    Service service({"--remote", "echoer"});
    commtest::useScript();
    SocketCalls::get().sleep = pauseOnly;
    for (int k = 0; k < 9; ++k) commtest::script().connect.push_back(EHOSTUNREACH);
    Contacted c = contactService("echoer", "localhost", CcScope::remote);
    say("contact %s pauses %s", names(2, c.status).c_str(), pausesText().c_str());
    return 0;
  });
  expectLines(o, {"contact CC_SUCCESS pauses 1,2,4,8,16,32,64,64,64"});
  std::vector<std::string> warnings = o.reportsFrom("CC_rcontact");
  ASSERT_EQ(warnings.size(), 2u) << o.describe();
  EXPECT_EQ(warnings[0],
            "warning:CC_rcontact:11:The service \"echoer\" on host \"localhost\" cannot be contacted. Waiting for host "
            "or network to come back up.");
  EXPECT_EQ(warnings[1], "warning:CC_rcontact:3:Contact with previously unreachable/down host now established");
}

TEST_F(CcContact, AServiceThatMovedIsReachedAtItsNewPortAtOnce) {
  int moved = freePort(), old = freePort();
  writeServiceFile(moved);
  Outcome o = commtest::runChild(remoteSettings(), [old, moved] {
    start();
    Service service({"--remote", "echoer"});
    commtest::useScript();
    SocketCalls::get().sleep = pauseOnly;
    // The contact is built by hand with the service's old port in element 8, while the service
    // file names the new one. The expected result is a port of moved, no pauses and no warnings,
    // so the port is looked up again without waiting.
    int32_t contact = newone(CcKind::contact);
    CcState::word(contact, 5) = CcScope::connection | CcScope::remote | CcScope::noTwin;
    CcState::setText(contact, 6, "echoer");
    CcState::setText(contact, 7, "localhost");
    CcState::word(contact, 8) = old;
    int32_t status = 0;
    cc_rcontact_(&contact, &status);
    say("status %d port moved %d pauses %zu", status, CcState::word(contact, 8) == moved, pauses().size());
    return 0;
  });
  expectLines(o, {"status 0 port moved 1 pauses 0"});
  EXPECT_TRUE(o.reportsFrom("CC_rcontact").empty()) << o.describe();
}

TEST_F(CcContact, TheDaemonIsContactedOnce) {
  std::string path = pathFor("daemon");
  Outcome o = commtest::runChild({{"CC_LOCALD", path}, {"CC_TWINNING", "no"}}, [path] {
    start();
    Service service({"--local", path});
    cc_contact_();
    int32_t first = CcState::word(cc_common_.daemon, 7);
    // A second cc_contact_ must leave element 7 of the daemon description unchanged. The log must
    // also show a single contact request.
    cc_contact_();
    say("contacted %d same %d", first != 0, CcState::word(cc_common_.daemon, 7) == first);
    int32_t scope = 0, status = 0;
    cc_close_(&first, &scope, &status);
    return 0;
  });
  expectLines(o, {"contacted 1 same 1"});
  EXPECT_EQ(occurrences(contentOf(pathFor("log")), "request -1024 260"), 1);
}

TEST_F(CcContact, ABrokenContactIsMadeAgainAndTheMessageSentAgain) {
  std::string path = pathFor("again");
  Outcome o = commtest::runChild({{"CC_TWINNING", "no"}}, [path] {
    ::signal(SIGPIPE, SIG_IGN);
    start();
    int32_t live = liveSockets();
    std::unique_ptr<Service> first(new Service({"--local", path, "--messages", "1"}));
    Contacted c = contactService(path, " ", CcScope::local);
    say("first %s", echoOf(c.id, 1, "one").c_str());
    first->ended();
    Service second({"--local", path});
    say("again %s", echoOf(c.id, 2, "two").c_str());
    int32_t scope = 0, status = 0;
    cc_close_(&c.id, &scope, &status);
    say("closed %s sockets left %d", names(2, status).c_str(), liveSockets() - live);
    return 0;
  });
  expectLines(o, {"first CC_SUCCESS 1:one CC_SUCCESS", "again CC_SUCCESS 2:two CC_SUCCESS",
                  "closed CC_SUCCESS sockets left 0"});
  std::string log = contentOf(pathFor("log"));
  EXPECT_EQ(occurrences(log, "request -1024 260"), 2) << log;
}

}  // namespace
