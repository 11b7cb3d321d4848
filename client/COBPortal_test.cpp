#include "client/COBPortal.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "client/CommChanAddress.h"
#include "client/CommChanUtl.h"
#include "client/UnreachableServers.h"
#include "client/testing/PortalTestSupport.h"
#include "client/testing/RawDataServer.h"
#include "utility/SystemPropertyManager.h"
#include "utility/hUCString.h"

namespace {

using namespace portaltest;
using channeltest::connectFrom;
using channeltest::Fd;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

std::string str(hString const& s) { return s.c_str(); }

// The "Executing" lines of captured output, each as the command it names.
std::vector<std::string> executed(std::string const& out, std::string const& host) {
  std::vector<std::string> commands;
  std::regex line("Executing \"([^\"]*)\" on " + host + "\n");
  for (std::sregex_iterator it(out.begin(), out.end(), line), end; it != end; ++it) commands.push_back((*it)[1]);
  return commands;
}

// The address text of a stand-in's "start" line.
std::string addressOf(std::string const& startLine) {
  std::smatch m;
  std::regex_search(startLine, m, std::regex("(Address:[^ ]*)"));
  return m.size() > 1 ? m[1].str() : "";
}

std::string addressOf(COBPortal& portal) {
  std::unique_ptr<CommChanAddress> address(portal.getAddress());
  return str(address->getAddress());
}

class COBPortalTest : public PortalTest {
 protected:
  hString myThisHost = hUtl::gethostname();
};

// --- start and registration ----------------------------------------------------------------

TEST_F(COBPortalTest, StartsTheServerOnThisHostAndRegistersItsObjects) {
  hString command = commandLine();
  StdoutCapture capture;
  hHandle<COBPortal> portal(new COBPortal(&myThisHost, &command));
  std::string out = capture.take();
  std::string address = addressOf(*portal);
  EXPECT_THAT(address, StartsWith("Address:/tmp/Socket_"));
  std::string expected = std::string(KELVO_DATASERVER_STANDIN) + " Kelvo " + address + " -build 204323";
  EXPECT_THAT(executed(out, str(myThisHost)), ElementsAre(expected));
  {
    TestCOB catalog("ProjectCatalog", nullptr);
    catalog.setPortal(portal);
    TestCOB project("Project", &catalog);
    Packer message(100);
    ASSERT_NO_FATAL_FAILURE(expectEcho(project, message, 42, "hello"));
    portal = hHandle<COBPortal>();
  }
  EXPECT_THAT(finalLog(), ElementsAre("start Kelvo " + address + " -build 204323", "create 1 ProjectCatalog 0",
                                      "create 2 Project 1", "request 2 42", "destroy 2", "destroy 1", "shutdown"));
  EXPECT_TRUE(messages.empty());
}

struct CommandCase {
  char const* name;
  char const* command;   // ADDR stands for the address token
  char const* expected;  // ADDR stands for the channel's address; null: nothing is run
};

void PrintTo(CommandCase const& c, std::ostream* out) { *out << c.name; }

class CommandLines : public COBPortalTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(CommandLines, PutTheAddressInPlaceOfEveryToken) {
  CommandCase const& c = GetParam();
  hString command(std::regex_replace(std::string(c.command), std::regex("ADDR"), "<$COBADDRESS$>").c_str());
  StdoutCapture capture;
  std::string address;
  {
    COBPortal portal(&myThisHost, &command);
    address = addressOf(portal);
  }
  std::string out = capture.take();
  if (c.expected == nullptr) {
    EXPECT_EQ(out, "");
    EXPECT_FALSE(std::ifstream("out.txt").good());
    return;
  }
  std::string expected = std::regex_replace(std::string(c.expected), std::regex("ADDR"), address);
  EXPECT_THAT(executed(out, str(myThisHost)), ElementsAre("printf '%s\\n' " + expected + " > out.txt"));
  std::string written = TestDirectory::read("out.txt");
  std::string words = std::regex_replace(expected, std::regex(" "), "\n") + "\n";
  EXPECT_EQ(written, words);
  // The stored command line keeps its token: a second portal gets its own address.
}

INSTANTIATE_TEST_SUITE_P(Portal, CommandLines,
                         ::testing::Values(CommandCase{"NoToken", "printf '%s\\n' plain > out.txt", "plain"},
                                           CommandCase{"OneToken", "printf '%s\\n' ADDR > out.txt", "ADDR"},
                                           CommandCase{"TwoTokens", "printf '%s\\n' ADDR x ADDR > out.txt",
                                                       "ADDR x ADDR"},
                                           CommandCase{"Empty", "", nullptr}),
                         [](auto const& info) { return std::string(info.param.name); });

TEST_F(COBPortalTest, EveryConnectHasANewAddressAndTheStoredLineKeepsItsToken) {
  hString command("printf '%s\\n' <$COBADDRESS$> >> out.txt");
  StdoutCapture capture;
  COBPortal first(&myThisHost, &command);
  COBPortal second(&myThisHost, &command);
  capture.take();
  std::string written = TestDirectory::read("out.txt");
  EXPECT_EQ(written, addressOf(first) + "\n" + addressOf(second) + "\n");
  EXPECT_NE(addressOf(first), addressOf(second));
}

// --- replies and server messages --------------------------------------------------------------

struct ServerMessageCase {
  char const* name;
  char const* script;
  bool ok;             // the reply arrives
  char const* report;  // the fatal report ("origin:text"), or the recorded message when ok; "" none
  bool closes = false;  // the stream is out of step: the channel is closed, the destroy reconnects
};

void PrintTo(ServerMessageCase const& c, std::ostream* out) { *out << c.name; }

class ServerMessages : public COBPortalTest, public ::testing::WithParamInterface<ServerMessageCase> {};

TEST_P(ServerMessages, WhileWaitingForTheReply) {
  ServerMessageCase const& c = GetParam();
  script(c.script);
  hString command = commandLine();
  StdoutCapture capture;
  {
    hHandle<COBPortal> portal(new COBPortal(&myThisHost, &command));
    TestCOB catalog("ProjectCatalog", nullptr);
    catalog.setPortal(portal);
    Packer message(100);
    if (c.ok) {
      ASSERT_NO_FATAL_FAILURE(expectEcho(catalog, message, 7));
      std::vector<std::string> expected;
      if (!std::string(c.report).empty()) expected.push_back(c.report);
      EXPECT_EQ(messages, expected);
    } else {
      fill(message, 7);
      EXPECT_EQ(fatalOf([&] { catalog.sendAndReceive(message); }), c.report);
      EXPECT_TRUE(messages.empty());
    }
    portal = hHandle<COBPortal>();
  }
  capture.take();
  if (c.closes) {
    // The first server's connection was closed after the request; the
    // catalog's destroy went to a second one, which registered it again.
    EXPECT_THAT(without(finalLog(), {"start"}),
                ElementsAre("create 1 ProjectCatalog 0", "request 1 7", "end CommChan::CLOSED",
                            "create 1 ProjectCatalog 0", "destroy 1", "shutdown"));
  } else {
    // One server, which got the request and, at the end, the shutdown.
    EXPECT_THAT(without(finalLog(), {"start"}),
                ElementsAre("create 1 ProjectCatalog 0", "request 1 7", "destroy 1", "shutdown"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Portal, ServerMessages,
    ::testing::Values(
        ServerMessageCase{"Echo", "echo", true, ""},
        ServerMessageCase{"Information", "info", true,
                          "INFO:COBPortal::myMessage:Server said:-o notice from the stand-in"},
        ServerMessageCase{"Error", "error", true, "ERROR:COBPortal::myMessage:Server said:-o notice from the stand-in"},
        ServerMessageCase{"Fatal99", "fatal", false, "COBPortal::myMessage:Server said:- failure in the stand-in"},
        ServerMessageCase{"Severity1", "severity:1", false,
                          "COBPortal::myMessage:Server said:-o notice from the stand-in"},
        ServerMessageCase{"Severity7", "severity:7", false,
                          "COBPortal::myMessage:Unexpected exception code 7 from the server.", true},
        ServerMessageCase{"Code55", "code:55", false,
                          "COBPortal::myMessage:Unexpected message code 55 from the server.", true},
        ServerMessageCase{"WrongTag", "wrongtag", false,
                          "COBPortal::sendAndReceive():Received message for PortalID 2, expected one for 1.", true}),
    [](auto const& info) { return std::string(info.param.name); });

// --- reconnection ---------------------------------------------------------------------------

TEST_F(COBPortalTest, LostConnectionRestartsTheServerAndReplaysTheObjects) {
  // The first server ends on the fifth message it receives, without answering.
  script("die:5,echo");
  hString command = commandLine();
  std::vector<std::string> events;
  StdoutCapture capture;
  std::string firstAddress;
  std::string secondAddress;
  {
    hHandle<COBPortal> portal(new COBPortal(&myThisHost, &command));
    firstAddress = addressOf(*portal);
    TestCOB catalog("ProjectCatalog", nullptr, &events);
    catalog.setPortal(portal);
    TestCOB project("Project", &catalog, &events);
    TestCOB set("AttributeSet", &project, &events);
    // Each hook asks the server something, and is answered before the next
    // object's create goes out.
    auto ask = [&events](TestCOB& object) {
      Packer question(50);
      question.pack(500 + object.getID());
      CommChan::StatusType status = object.sendAndReceive(question);
      int answer = 0;
      if (status == CommChan::OK) question.unpack(answer);
      events.push_back("answer " + std::to_string(answer));
    };
    catalog.hook = ask;
    project.hook = ask;
    set.hook = ask;
    Packer first(100);
    fill(first, 10);
    ASSERT_EQ(project.sendAndReceive(first), CommChan::OK);
    first.discard();
    Packer message(100);
    ASSERT_NO_FATAL_FAILURE(expectEcho(set, message, 11, "again"));
    secondAddress = addressOf(*portal);
    // PortalIDs go on from where they were.
    TestCOB later("AttributeSet", &project);
    EXPECT_EQ(later.getID(), 4);
    portal = hHandle<COBPortal>();
  }
  std::string out = capture.take();
  EXPECT_NE(firstAddress, secondAddress);
  std::vector<std::string> commands = executed(out, str(myThisHost));
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_THAT(commands[0], HasSubstr(" " + firstAddress + " "));
  EXPECT_THAT(commands[1], HasSubstr(" " + secondAddress + " "));
  EXPECT_THAT(messages, ElementsAre("INFO:COBPortal::sendAndReceive(): myReceive returned error CommChan::CLOSED  ",
                                    "INFO:COBPortal::sendAndReceive():The connection to the dataserver on " +
                                        str(myThisHost) + " was lost.\nWill attempt to re-connect."));
  EXPECT_THAT(events, ElementsAre("hook 1", "answer 501", "hook 2", "answer 502", "hook 3", "answer 503"));
  std::vector<std::string> lines = finalLog();
  ASSERT_EQ(lines.size(), 21u);
  EXPECT_EQ(addressOf(lines[0]), firstAddress);
  EXPECT_EQ(addressOf(lines[7]), secondAddress);
  EXPECT_THAT(without(lines, {"start"}),
              ElementsAre("create 1 ProjectCatalog 0", "create 2 Project 1", "create 3 AttributeSet 2", "request 2 10",
                          "request 3 11", "die",
                          // the second server
                          "create 1 ProjectCatalog 0", "request 1 501", "create 2 Project 1", "request 2 502",
                          "create 3 AttributeSet 2", "request 3 503", "request 3 11", "create 4 AttributeSet 2",
                          "destroy 4", "destroy 3", "destroy 2", "destroy 1", "shutdown"));
}

TEST_F(COBPortalTest, PlainSendFindsTheConnectionLostAndDeliversAfterReconnecting) {
  script("die:3,echo");
  hString command = commandLine();
  std::vector<std::string> events;
  StdoutCapture capture;
  {
    hHandle<COBPortal> portal(new COBPortal(&myThisHost, &command));
    TestCOB catalog("ProjectCatalog", nullptr, &events);
    catalog.setPortal(portal);
    TestCOB project("Project", &catalog, &events);
    Packer last(100);
    fill(last, 20);
    ASSERT_EQ(project.send(last), CommChan::OK);  // the server's last message
    ASSERT_TRUE(StandinReaper::waitForAll());
    Packer message(100);
    fill(message, 21);
    EXPECT_EQ(project.send(message), CommChan::OK);
    portal = hHandle<COBPortal>();
  }
  capture.take();
  EXPECT_THAT(messages, ElementsAre("INFO:COBPortal::send:The connection to the dataserver on " + str(myThisHost) +
                                    " was lost.\nWill attempt to re-connect."));
  EXPECT_THAT(events, ElementsAre("hook 1", "hook 2"));
  // (The server answers every request; the answer to a plain send is left
  // unread, and may find the portal gone: "send failed" lines are not looked at.)
  EXPECT_THAT(
      without(finalLog(), {"start", "send"}),
      ElementsAre("create 1 ProjectCatalog 0", "create 2 Project 1", "request 2 20", "die", "create 1 ProjectCatalog 0",
                  "create 2 Project 1", "request 2 21", "destroy 2", "destroy 1", "shutdown"));
}

TEST_F(COBPortalTest, ServerThatAlwaysDiesGivesTheFailedStatusAfterThreeSends) {
  // Every server ends on the third message it receives, without answering.
  script("die:3");
  hString command = commandLine();
  StdoutCapture capture;
  hHandle<COBPortal> portal(new COBPortal(&myThisHost, &command));
  TestCOB catalog("ProjectCatalog", nullptr);
  catalog.setPortal(portal);
  TestCOB project("Project", &catalog);
  Packer message(100);
  fill(message, 30);
  EXPECT_EQ(project.sendAndReceive(message), CommChan::CLOSED);
  std::string out = capture.take();
  EXPECT_EQ(executed(out, str(myThisHost)).size(), 3u);
  std::string lost = "INFO:COBPortal::sendAndReceive():The connection to the dataserver on " + str(myThisHost) +
                     " was lost.\nWill attempt to re-connect.";
  std::string receive = "INFO:COBPortal::sendAndReceive(): myReceive returned error CommChan::CLOSED  ";
  EXPECT_THAT(messages, ElementsAre(receive, lost, receive, receive));
  std::vector<std::string> once = {"create 1 ProjectCatalog 0", "create 2 Project 1", "request 2 30", "die"};
  std::vector<std::string> expected;
  for (int run = 0; run < 3; ++run) expected.insert(expected.end(), once.begin(), once.end());
  EXPECT_EQ(without(finalLog(), {"start"}), expected);
  messages.clear();  // what the objects' ends report is not looked at
}

TEST_F(COBPortalTest, ServerThatNeverConnectsFailsTheTransferAtTheTimeOut) {
  script("noconnect");
  COBPortal::setConnectTimeout(0.3f);
  hString command = commandLine();
  StdoutCapture capture;
  std::string report;
  {
    hHandle<COBPortal> portal(new COBPortal(&myThisHost, &command));
    TestCOB catalog("ProjectCatalog", nullptr);
    report = fatalOf([&] { catalog.setPortal(portal); });
    EXPECT_EQ(catalog.getID(), 0);
    portal = hHandle<COBPortal>();
  }  // the catalog that was not registered goes, and the portal with it
  std::string out = capture.take();
  EXPECT_EQ(report,
            "COBPortal::create:Failed to create SOB for ProjectCatalog, CommChan::StatusType=CommChan::TIMEOUT");
  // A server that did not connect in time is not started again within the
  // transfer, and the transfer's end starts none and waits for none.
  EXPECT_EQ(executed(out, str(myThisHost)).size(), 1u);
  EXPECT_EQ(messages, std::vector<std::string>{"ERROR:COBPortal::send:The data server on " + str(myThisHost) +
                                               " did not connect within 0.3 seconds."});
  EXPECT_THAT(without(finalLog(), {"start"}), ::testing::IsEmpty());
  messages.clear();
}

// A server that cannot be started again: the transfer fails for the time-out
// of the reconnection, and nothing of its last attempt is kept (the listener
// that waited for that server is closed and its socket file gone), so that
// the next transfer starts a server afresh at once.
TEST_F(COBPortalTest, AFailedReconnectionKeepsNothingAndTheNextTransferStartsAfresh) {
  // The first server ends on the third message it receives; the second never
  // connects; the third serves.
  script("die:3,noconnect,echo");
  hString command = commandLine();
  StdoutCapture capture;
  {
    hHandle<COBPortal> portal(new COBPortal(&myThisHost, &command));
    TestCOB catalog("ProjectCatalog", nullptr);
    catalog.setPortal(portal);
    TestCOB project("Project", &catalog);
    Packer message(100);
    fill(message, 30);
    // Only the wait for the second server, which never connects, runs out:
    // a channel takes the time-out when it is made, and the reconnection
    // makes that one inside this exchange.
    COBPortal::setConnectTimeout(0.3f);
    EXPECT_EQ(project.sendAndReceive(message), CommChan::TIMEOUT);
    COBPortal::setConnectTimeout(float(kWaitMs) / 1000);
    std::vector<std::string> starts;
    for (std::string const& line : log())
      if (line.compare(0, 6, "start ") == 0) starts.push_back(line);
    ASSERT_EQ(starts.size(), 2u);
    std::string const waited = addressOf(starts[1]).substr(std::string("Address:").size());
    EXPECT_NE(::access(waited.c_str(), F_OK), 0) << waited;
    EXPECT_LT(channeltest::rawConnectLocal(waited).get(), 0);
    Packer again(100);
    ASSERT_NO_FATAL_FAILURE(expectEcho(project, again, 31));
    portal = hHandle<COBPortal>();
  }
  std::string out = capture.take();
  EXPECT_EQ(executed(out, str(myThisHost)).size(), 3u);
  std::vector<std::string> lines = finalLog();
  EXPECT_THAT(without(lines, {"start"}),
              ElementsAre("create 1 ProjectCatalog 0", "create 2 Project 1", "request 2 30", "die",
                          // the third server
                          "create 1 ProjectCatalog 0", "create 2 Project 1", "request 2 31", "destroy 2",
                          "destroy 1", "shutdown"));
  messages.clear();
}

// A registration whose send finds the connection lost: the reconnection's
// replay of the registrations sends its create, and the registration does
// not send it again.
struct LostRegistrationCase {
  char const* name;
  char const* script;
  bool child;  // the project's registration finds it lost, else the catalog's
  std::vector<std::string> events;
  std::vector<std::string> log;
};

void PrintTo(LostRegistrationCase const& c, std::ostream* out) { *out << c.name; }

class LostRegistration : public COBPortalTest, public ::testing::WithParamInterface<LostRegistrationCase> {};

TEST_P(LostRegistration, SendsTheCreateOnce) {
  LostRegistrationCase const& c = GetParam();
  script(c.script);
  hString command = commandLine();
  std::vector<std::string> events;
  StdoutCapture capture;
  {
    // Only the wait for a first server that never connects may run out: a
    // channel takes the time-out when it is made, and every later one
    // waits as long as the tests do.
    bool firstNeverConnects = std::string(c.script).rfind("noconnect", 0) == 0;
    if (firstNeverConnects) COBPortal::setConnectTimeout(0.3f);
    hHandle<COBPortal> portal(new COBPortal(&myThisHost, &command));
    COBPortal::setConnectTimeout(float(kWaitMs) / 1000);
    TestCOB catalog("ProjectCatalog", nullptr, &events);
    // The first server has hung up before the root registers.
    if (!c.child) {
      ASSERT_TRUE(StandinReaper::waitForAll());
    }
    catalog.setPortal(portal);
    EXPECT_EQ(catalog.getID(), 1);
    Packer message(100);
    if (c.child) {
      ASSERT_TRUE(StandinReaper::waitForAll());
      TestCOB project("Project", &catalog, &events);
      ASSERT_NO_FATAL_FAILURE(expectEcho(project, message, 8));
    } else {
      ASSERT_NO_FATAL_FAILURE(expectEcho(catalog, message, 7));
    }
    portal = hHandle<COBPortal>();
  }
  capture.take();
  EXPECT_EQ(events, c.events);
  EXPECT_EQ(without(finalLog(), {"start"}), c.log);
  messages.clear();
}

INSTANTIATE_TEST_SUITE_P(
    Portal, LostRegistration,
    ::testing::Values(
        // The first server connects and hangs up at once. The catalog's hook
        // is the client class's, which has not registered yet: it is not run.
        LostRegistrationCase{"Root",
                             "close,echo",
                             false,
                             {},
                             {"close", "create 1 ProjectCatalog 0", "request 1 7", "destroy 1", "shutdown"}},
        // The first server ends after the catalog's create (a Unix-domain
        // send to it fails at once).
        LostRegistrationCase{"Child",
                             "die:1,echo",
                             true,
                             {"hook 1"},
                             {"create 1 ProjectCatalog 0", "die", "create 1 ProjectCatalog 0", "create 2 Project 1",
                              "request 2 8", "destroy 2", "destroy 1", "shutdown"}}),
    [](auto const& info) { return std::string(info.param.name); });

TEST_F(COBPortalTest, ReconnectionInsideADropRunsNoHookOfTheObjectThatGoes) {
  script("die:3,echo");
  hString command = commandLine();
  std::vector<std::string> events;
  StdoutCapture capture;
  {
    hHandle<COBPortal> portal(new COBPortal(&myThisHost, &command));
    TestCOB catalog("ProjectCatalog", nullptr, &events);
    catalog.setPortal(portal);
    {
      TestCOB project("Project", &catalog, &events);
      Packer last(100);
      fill(last, 40);
      ASSERT_EQ(project.send(last), CommChan::OK);
      ASSERT_TRUE(StandinReaper::waitForAll());
    }  // its destroy message finds the connection lost
    portal = hHandle<COBPortal>();
  }
  capture.take();
  EXPECT_THAT(events, ElementsAre("hook 1"));
  EXPECT_THAT(without(finalLog(), {"start"}),
              ElementsAre("create 1 ProjectCatalog 0", "create 2 Project 1", "request 2 40", "die",
                          "create 1 ProjectCatalog 0", "create 2 Project 1", "destroy 2", "destroy 1", "shutdown"));
}

// --- threads -----------------------------------------------------------------------------------

TEST_F(COBPortalTest, SeveralThreadsOpenPortalsAtOnce) {
  // The system-property table is loaded before the threads start (its own
  // first load is not theirs to share).
  SystemPropertyManager::hasSystemProperty(hUCString("CAPI"), hUCString("RSHTIMEOUT"));
  hString command = commandLine();
  constexpr int kThreads = 4;
  std::atomic<int> started{0};
  std::vector<std::string> addresses(kThreads);
  std::vector<int> answers(kThreads, 0);
  StdoutCapture capture;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      ++started;
      while (started < kThreads) std::this_thread::yield();
      try {
        hHandle<COBPortal> portal(new COBPortal(&myThisHost, &command));
        addresses[size_t(t)] = addressOf(*portal);
        TestCOB catalog("ProjectCatalog", nullptr);
        catalog.setPortal(portal);
        Packer message(50);
        message.pack(100 + t);
        if (catalog.sendAndReceive(message) == CommChan::OK) message.unpack(answers[size_t(t)]);
        portal = hHandle<COBPortal>();
      } catch (UtlExcept const&) {
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::string out = capture.take();
  EXPECT_EQ(executed(out, str(myThisHost)).size(), size_t(kThreads));
  EXPECT_EQ(std::set<std::string>(addresses.begin(), addresses.end()).size(), size_t(kThreads));
  std::multiset<std::string> lines;
  for (std::string const& line : without(finalLog(), {"start"})) lines.insert(line);
  std::multiset<std::string> expected;
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(answers[size_t(t)], 100 + t);
    for (std::string line : {"create 1 ProjectCatalog 0", "destroy 1", "shutdown"}) expected.insert(line);
    expected.insert("request 1 " + std::to_string(100 + t));
  }
  EXPECT_EQ(lines, expected);
  EXPECT_TRUE(messages.empty());
}

// --- servers that are not there, and the transfers waiting behind them ----------------------

// The time-out of the transfers that wait behind a server, in seconds.
constexpr int kAheadTimeoutSeconds = 10;

// What the first transfer's request (code 1) meets while the transfers of
// other threads, whose calls began before it, wait behind it.
struct AheadCase {
  char const* name;
  std::function<rawserver::Answer(rawserver::Request const&)> answer;
  char const* report;     // the first transfer's fatal report; "" when it returns
  CommChan::StatusType status;  // its status when it returns
  bool waitingFail;       // the waiting transfers fail at once with its reason
};

void PrintTo(AheadCase const& c, std::ostream* out) { *out << c.name; }

class TransfersWaitingBehind : public COBPortalTest, public ::testing::WithParamInterface<AheadCase> {};

// The first thread's exchange holds the portal; three other threads, whose
// calls began before it failed, send once it has sent, and a fourth sends
// to a server of another data host (a blank host: TCP on this host) after
// it ended. Only a server that did not answer in time fails the waiting
// transfers, at once, with its reason: nothing of theirs is sent and no
// server started. A transfer that begins afterwards starts afresh.
TEST_P(TransfersWaitingBehind, FailAtOnceOnlyWhenTheServerDidNotAnswerInTime) {
  AheadCase const& c = GetParam();
  // A channel's receive time-out is the connect time-out it was made with:
  // the time-out under test is also the wait for this test's server to
  // connect, so it is long enough for a loaded machine.
  COBPortal::setConnectTimeout(float(kAheadTimeoutSeconds));
  rawserver::RawDataServer server(myRelease.dir().file("addresses"), false);
  rawserver::RawDataServer otherServer(myRelease.dir().file("other-addresses"), false);
  server.answer([&](rawserver::Request const& r) {
    return r.tag == 1 && r.code == 1 ? c.answer(r) : server.honest(r);
  });
  auto received = [&server](char const* request) {
    std::vector<std::string> const all = server.requests();
    return std::find(all.begin(), all.end(), request) != all.end();
  };
  hString const command = server.commandLine();
  hString const otherCommand = otherServer.commandLine();
  hString const blank("");
  hHandle<COBPortal> portal(new COBPortal(&myThisHost, &command));
  hHandle<COBPortal> otherPortal(new COBPortal(&blank, &otherCommand));
  TestCOB catalog("ProjectCatalog", nullptr);
  catalog.setPortal(portal);
  TestCOB otherCatalog("ProjectCatalog", nullptr);
  otherCatalog.setPortal(otherPortal);

  constexpr int kWaiting = 3;
  std::atomic<int> begun{0};
  std::atomic<bool> firstEnded{false};
  std::vector<CommChan::StatusType> statuses(kWaiting + 1, CommChan::BROKEN);
  std::vector<int> answers(kWaiting + 1, 0);
  std::vector<std::thread> threads;
  auto awaitEvent = [](std::function<bool()> const& happened) {
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (!happened() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return happened();
  };
  for (int t = 0; t <= kWaiting; ++t) {
    threads.emplace_back([&, t] {
      UnreachableServers::Call call;  // the call begins before the first transfer ends
      ++begun;
      bool const other = t == kWaiting;
      if (!awaitEvent([&] { return other ? firstEnded.load() : received("1 1"); })) return;
      Packer message(50);
      message.pack(100 + t);
      statuses[size_t(t)] = (other ? otherCatalog : catalog).sendAndReceive(message);
      if (statuses[size_t(t)] == CommChan::OK) message.unpack(answers[size_t(t)]);
    });
  }
  ASSERT_TRUE(awaitEvent([&] { return begun.load() == kWaiting + 1; }));
  Packer first(50);
  first.pack(1);
  CommChan::StatusType status = CommChan::BROKEN;
  std::string const report = failure([&] { status = catalog.sendAndReceive(first); }, ":");
  firstEnded = true;
  for (std::thread& thread : threads) thread.join();

  std::string const reason = "The data server on " + str(myThisHost) + " did not answer within " +
                             std::to_string(kAheadTimeoutSeconds) + " seconds.";
  if (c.report[0] != '\0') {
    EXPECT_EQ(report, c.report);
  } else {
    EXPECT_EQ(report, "<nothing raised>");
    EXPECT_EQ(status, c.status);
  }
  for (int t = 0; t < kWaiting; ++t) {
    if (c.waitingFail) {
      EXPECT_EQ(statuses[size_t(t)], CommChan::TIMEOUT) << t;
      EXPECT_FALSE(received(("1 " + std::to_string(100 + t)).c_str())) << t;
    } else {
      EXPECT_EQ(statuses[size_t(t)], CommChan::OK) << t;
      EXPECT_EQ(answers[size_t(t)], 100 + t) << t;
    }
  }
  // Another data host's server is not touched by this one's failure.
  EXPECT_EQ(statuses[kWaiting], CommChan::OK);
  EXPECT_EQ(answers[kWaiting], 100 + kWaiting);
  EXPECT_EQ(server.connections(), 1);
  EXPECT_EQ(otherServer.connections(), 1);
  if (c.waitingFail) {
    // (The requests that were never sent are noted as such when they go.)
    EXPECT_EQ(without(messages, {"INFO:Packer::mySetMyState:Packer"}),
              std::vector<std::string>(kWaiting + 1, "ERROR:COBPortal::sendAndReceive():" + reason));
  }
  messages.clear();

  // A transfer that begins afterwards starts afresh: the closed channel
  // reconnects when the first one failed on the time-out.
  server.answer([&server](rawserver::Request const& r) { return server.honest(r); });
  Packer after(50);
  after.pack(7);
  ASSERT_EQ(catalog.sendAndReceive(after), CommChan::OK);
  int answer = 0;
  after.unpack(answer);
  EXPECT_EQ(answer, 7);
  EXPECT_EQ(server.connections(), c.waitingFail ? 2 : 1);
  messages.clear();
}

rawserver::Answer informing(rawserver::Request const& r) {
  // A reply that takes longer than the time-out, with a notice every 0.3 s.
  rawserver::Answer a;
  for (int i = 0; i < kAheadTimeoutSeconds * 4; ++i)
    a.messages.push_back(rawserver::message(-1, [](Packer& p) {
      p.pack(100);
      p.pack(3);
      p.pack(hString("still working"));
    }));
  a.messages.push_back(rawserver::codeOnly(r.tag, 1));
  a.pause = std::chrono::milliseconds(300);
  return a;
}

INSTANTIATE_TEST_SUITE_P(
    Portal, TransfersWaitingBehind,
    ::testing::Values(
        AheadCase{"SilentServer", [](rawserver::Request const&) { return rawserver::Answer(); }, "",
                  CommChan::TIMEOUT, true},
        AheadCase{"ServersOwnError",
                  [](rawserver::Request const&) {
                    rawserver::Answer a;
                    a.messages.push_back(rawserver::message(-1, [](Packer& p) {
                      p.pack(99);
                      p.pack(hString("no such thing"));
                    }));
                    return a;
                  },
                  "COBPortal::myMessage:Server said:- no such thing", CommChan::OK, false},
        AheadCase{"LongButLiveExchange", informing, "", CommChan::OK, false}),
    [](auto const& info) { return std::string(info.param.name); });

// --- destroy and shutdown -------------------------------------------------------------------

TEST_F(COBPortalTest, DroppingAPortalIDTwiceSendsOneDestroy) {
  hString command = commandLine();
  StdoutCapture capture;
  {
    hHandle<COBPortal> portal(new COBPortal(&myThisHost, &command));
    TestCOB catalog("ProjectCatalog", nullptr);
    catalog.setPortal(portal);
    portal->dropID(1);
    portal->dropID(1);
    EXPECT_THAT(messages, ElementsAre("ERROR:COBPortal::dropID:PortalID 1 was not found, ignored."));
    messages.clear();
  }
  capture.take();
  // The catalog's own drop at its end finds nothing either.
  EXPECT_THAT(messages, ElementsAre("ERROR:COBPortal::dropID:PortalID 1 was not found, ignored."));
  EXPECT_THAT(without(finalLog(), {"start"}), ElementsAre("create 1 ProjectCatalog 0", "destroy 1", "shutdown"));
}

TEST_F(COBPortalTest, PortalThatNeverCarriedAMessageSendsNoShutdown) {
  hString command = commandLine();
  StdoutCapture capture;
  { COBPortal portal(&myThisHost, &command); }
  capture.take();
  // The server saw its connection end (or found the channel gone) without
  // a message.
  EXPECT_THAT(without(finalLog(), {"start", "end", "error"}), ::testing::IsEmpty());
}

// --- hosts and channels -------------------------------------------------------------------

TEST_F(COBPortalTest, BlankHostGivesATcpChannelAndRunsOnThisHostWithoutTheRemoteShell) {
  hString blank("");
  hString command = commandLine();
  std::string rshLog = useRemoteShellStandin();
  StdoutCapture capture;
  std::string address;
  {
    hHandle<COBPortal> portal(new COBPortal(&blank, &command));
    address = addressOf(*portal);
    TestCOB catalog("ProjectCatalog", nullptr);
    catalog.setPortal(portal);
    Packer message(100);
    ASSERT_NO_FATAL_FAILURE(expectEcho(catalog, message, 2));
    portal = hHandle<COBPortal>();
  }
  std::string out = capture.take();
  EXPECT_THAT(address, StartsWith("Address:"));
  EXPECT_TRUE(CommChanAddress(hString(address.c_str())).isRemote());
  EXPECT_EQ(executed(out, "").size(), 1u);
  EXPECT_FALSE(std::ifstream(rshLog).good());
  EXPECT_THAT(without(finalLog(), {"start"}),
              ElementsAre("byteorder native", "create 1 ProjectCatalog 0", "request 1 2", "destroy 1", "shutdown"));
}

// A listener on the remote-shell port of 127.0.0.1 (the probe's target for
// "localhost"); empty when the port cannot be had.
// The remote-shell port of 127.0.0.1, with room for backlog waiting
// connections beyond the first.
Fd listenOnRemoteShellPort(int backlog = 5) {
  Fd fd(::socket(AF_INET, SOCK_STREAM, 0));
  int on = 1;
  ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in a = channeltest::loopback(514);
  if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd.get(), backlog) != 0)
    return Fd();
  return fd;
}

TEST_F(COBPortalTest, LocalhostRunsThroughTheRemoteShellOverTcp) {
  Fd rshPort = listenOnRemoteShellPort();
  if (rshPort.get() < 0) GTEST_SKIP() << "the remote-shell port 514 of 127.0.0.1 cannot be listened on";
  hString host("localhost");
  hString command = commandLine();
  std::string rshLog = useRemoteShellStandin();
  StdoutCapture capture;
  std::string address;
  {
    hHandle<COBPortal> portal(new COBPortal(&host, &command));
    address = addressOf(*portal);
    TestCOB catalog("ProjectCatalog", nullptr);
    catalog.setPortal(portal);
    TestCOB project("Project", &catalog);
    Packer message(100);
    ASSERT_NO_FATAL_FAILURE(expectEcho(project, message, 3, "over tcp"));
    portal = hHandle<COBPortal>();
  }
  std::string out = capture.take();
  EXPECT_TRUE(CommChanAddress(hString(address.c_str())).isRemote());
  std::string expected = std::string(KELVO_DATASERVER_STANDIN) + " Kelvo " + address + " -build 204323";
  EXPECT_THAT(executed(out, "localhost"), ElementsAre(expected));
  // The probe reached the remote-shell port, and the command ran through the remote shell.
  EXPECT_TRUE(channeltest::rawAccept(rshPort.get()).get() >= 0);
  EXPECT_EQ(TestDirectory::read(rshLog), "localhost " + expected + "\n");
  EXPECT_THAT(without(finalLog(), {"start"}),
              ElementsAre("byteorder native", "create 1 ProjectCatalog 0", "create 2 Project 1", "request 2 3",
                          "destroy 2", "destroy 1", "shutdown"));
}

// A remote shell that does not answer: the data server cannot be started.
// The call that probed it fails at the probe's time-out; a later attempt of
// the same call (which began before that failure) fails at once with the
// same reason, probing nothing and running no command although the remote
// shell answers again meanwhile; a call that begins afterwards starts
// afresh.
TEST_F(COBPortalTest, ACallThatMetARemoteShellThatDidNotAnswerDoesNotStartTheServerAgain) {
  // No room for a second waiting connection: a probe's connection, after the
  // one that waits, is not answered.
  Fd rshPort = listenOnRemoteShellPort(0);
  if (rshPort.get() < 0) GTEST_SKIP() << "the remote-shell port 514 of 127.0.0.1 cannot be listened on";
  Fd waiting = connectFrom("127.0.0.1", 514);
  ASSERT_GE(waiting.get(), 0);
  hString host("localhost");
  hString command("printf x > out.txt");
  std::string rshLog = useRemoteShellStandin();
  std::string first;
  std::string again;
  StdoutCapture capture;
  {
    UnreachableServers::Call call;
    first = fatalOf([&] { COBPortal portal(&host, &command); });
    // The remote shell answers again.
    Fd taken = channeltest::rawAccept(rshPort.get());
    ASSERT_GE(taken.get(), 0);
    again = fatalOf([&] { COBPortal portal(&host, &command); });
  }
  EXPECT_EQ(capture.take(), "");
  EXPECT_THAT(first, StartsWith("COBPortal::connect():The remote shell port on localhost did not respond after "));
  EXPECT_EQ(again, first);
  EXPECT_FALSE(std::ifstream(rshLog).good());
  {
    StdoutCapture afresh;
    COBPortal portal(&host, &command);
  }
  EXPECT_EQ(TestDirectory::read(rshLog), "localhost printf x\n");
}

struct ProbeCase {
  char const* name;
  char const* property;  // SP_CAPI_RSHTIMEOUT; null: unset
  int seconds;
};

void PrintTo(ProbeCase const& c, std::ostream* out) { *out << c.name; }

// The probe time-out is read once per process: each case runs in a process
// of its own (client/CMakeLists.txt).
class RemoteShellProbe : public COBPortalTest, public ::testing::WithParamInterface<ProbeCase> {};

TEST_P(RemoteShellProbe, PortThatDoesNotAnswerIsFatal) {
  ProbeCase const& c = GetParam();
  // Nothing listens on the remote-shell port of this loopback address.
  if (CommChanUtl::isPortConnectable("127.0.0.2", 514, 5.0f)) GTEST_SKIP() << "127.0.0.2 answers on port 514";
  if (c.property != nullptr) ::setenv("SP_CAPI_RSHTIMEOUT", c.property, 1);
  hString host("127.0.0.2");
  hString command("printf x > out.txt");
  StdoutCapture capture;
  std::string report = fatalOf([&] { COBPortal portal(&host, &command); });
  std::string out = capture.take();
  EXPECT_EQ(report, "COBPortal::connect():The remote shell port on 127.0.0.2 did not respond after " +
                        std::to_string(c.seconds) +
                        " seconds.   It may be that the machine is down or no longer exists.   Please investigate.");
  EXPECT_EQ(out, "");
  EXPECT_FALSE(std::ifstream("out.txt").good());
}

INSTANTIATE_TEST_SUITE_P(Portal, RemoteShellProbe,
                         ::testing::Values(ProbeCase{"Unset", nullptr, 10}, ProbeCase{"Zero", "0", 10},
                                           ProbeCase{"Negative", "-4", 10}, ProbeCase{"Three", "3", 3}),
                         [](auto const& info) { return std::string(info.param.name); });

TEST_F(COBPortalTest, HostNameThatIsNoValidNameNeverReachesACommandLine) {
  for (char const* name : {"bad host", "host;touch hacked", "-lroot", "host$(id)", "a/b"}) {
    hString host(name);
    hString command("printf x > out.txt");
    StdoutCapture capture;
    std::string report = fatalOf([&] { COBPortal portal(&host, &command); });
    std::string out = capture.take();
    EXPECT_EQ(report, "COBPortal::connect():The data host '" + std::string(name) +
                          "' is not a valid host name: only letters, digits, '.', '-' and '_' are allowed, and it "
                          "may not begin with '-'.")
        << name;
    EXPECT_EQ(out, "") << name;
  }
  EXPECT_FALSE(std::ifstream("out.txt").good());
  EXPECT_FALSE(std::ifstream("hacked").good());
}

// --- who may connect ------------------------------------------------------------------------

int portOf(COBPortal& portal) {
  std::unique_ptr<CommChanAddress> address(portal.getAddress());
  return address->getPort();
}

TEST_F(COBPortalTest, TcpServerMustConnectFromTheDataHost) {
  // A loopback data host: this host's own addresses and its own are expected.
  hString host("127.0.0.9");
  hString empty("");
  COBPortal portal(&host, &empty);
  int port = portOf(portal);
  Fd stranger = connectFrom("127.0.0.5", port);
  Fd server = connectFrom("127.0.0.9", port);
  ASSERT_GE(stranger.get(), 0);
  ASSERT_GE(server.get(), 0);
  std::vector<unsigned char> received;
  std::thread peer([&] {
    std::vector<unsigned char> word = channeltest::readBytes(server.get(), 4);
    channeltest::writeAll(server.get(), word.data(), word.size());
    received = channeltest::readBytes(server.get(), 16 + 5);
  });
  Packer message(50);
  message.pack(77);
  EXPECT_EQ(portal.send(6, message), CommChan::OK);
  peer.join();
  EXPECT_THAT(messages, ElementsAre("INFO:Socket::accept:Refused a connection from 127.0.0.5, which is not an "
                                    "expected peer address."));
  ASSERT_EQ(received.size(), 21u);
  int tag = 0;
  std::memcpy(&tag, received.data() + 12, 4);
  EXPECT_EQ(tag, 6);
  char c;
  ASSERT_TRUE(channeltest::readable(stranger.get()));
  EXPECT_LE(::recv(stranger.get(), &c, 1, 0), 0);
}

TEST_F(COBPortalTest, PeerFromElsewhereIsRefusedAndTheSendFailsWithinTheTimeOut) {
  // A data host that is not this host: nobody here may connect.
  hString host("192.0.2.1");
  hString empty("");
  COBPortal::setConnectTimeout(0.3f);
  COBPortal portal(&host, &empty);
  Fd stranger = connectFrom("127.0.0.1", portOf(portal));
  Packer message(50);
  message.pack(1);
  EXPECT_EQ(portal.send(3, message), CommChan::TIMEOUT);
  EXPECT_EQ(messages.front(),
            "INFO:Socket::accept:Refused a connection from 127.0.0.1, which is not an "
            "expected peer address.");
  char c;
  ASSERT_TRUE(channeltest::readable(stranger.get()));
  EXPECT_LE(::recv(stranger.get(), &c, 1, 0), 0);
}

// A raw server for a TCP portal on this host: it connects from 127.0.0.1 and
// answers the portal's byte-order word.
Fd rawServerOf(COBPortal& portal) {
  Fd fd = connectFrom("127.0.0.1", portOf(portal));
  std::vector<unsigned char> word = channeltest::readBytes(fd.get(), 4);
  channeltest::writeAll(fd.get(), word);
  return fd;
}

// One message as the portal sent it: header and payload.
std::vector<unsigned char> readMessage(int fd) {
  std::vector<unsigned char> header = channeltest::readBytes(fd, 16);
  if (header.size() != 16) return {};
  std::int32_t length = 0;
  std::memcpy(&length, header.data() + 8, 4);
  std::vector<unsigned char> payload = channeltest::readBytes(fd, size_t(length));
  header.insert(header.end(), payload.begin(), payload.end());
  return header;
}

TEST_F(COBPortalTest, ServerThatConnectsAndSaysNothingFailsTheTransferAtTheTimeOut) {
  hString host("");
  hString empty("");
  COBPortal::setConnectTimeout(0.3f);
  COBPortal portal(&host, &empty);
  // It connects, and never sends its byte-order word.
  Fd hung = connectFrom("127.0.0.1", portOf(portal));
  ASSERT_GE(hung.get(), 0);
  Packer message(50);
  message.pack(1);
  EXPECT_EQ(portal.send(3, message), CommChan::TIMEOUT);
  EXPECT_EQ(messages,
            std::vector<std::string>{"ERROR:COBPortal::send:The data server on  did not connect within 0.3 seconds."});
  size_t before = 0;
  EXPECT_TRUE(channeltest::endsWithin(hung.get(), before));
  messages.clear();
}

TEST_F(COBPortalTest, ReplyThatBreaksOffRaisesAndClosesTheChannel) {
  hString host("");
  hString empty("");
  COBPortal portal(&host, &empty);
  std::vector<unsigned char> request;
  bool ended = false;
  std::thread server([&] {
    Fd fd = rawServerOf(portal);
    request = readMessage(fd.get());
    // A reply of an unknown version, whose eight bytes of entries the
    // portal does not read.
    std::int32_t header[4] = {40506070, 7, 8, 5};
    channeltest::writeAll(fd.get(), header, sizeof header);
    channeltest::writeAll(fd.get(), "\x01\x02\x03\x04\x05\x06\x07\x08", 8);
    size_t before = 0;
    ended = channeltest::endsWithin(fd.get(), before);
  });
  Packer message(50);
  message.pack(11);
  std::string report = fatalOf([&] { portal.sendAndReceive(5, message); });
  server.join();
  EXPECT_EQ(report, "Packer::receive:Bad version received.");
  EXPECT_EQ(request.size(), 21u);
  EXPECT_TRUE(ended);  // the portal closed its end
  // The next transfer finds the channel closed: it reconnects (to nobody here).
  COBPortal::setConnectTimeout(0.2f);
  Packer again(50);
  again.pack(12);
  EXPECT_EQ(portal.send(5, again), CommChan::TIMEOUT);
  messages.clear();
}

// --- construction ---------------------------------------------------------------------------

struct PortEnvironmentCase {
  char const* name;
  bool remote;
  char const* value;
  bool reported;
};

void PrintTo(PortEnvironmentCase const& c, std::ostream* out) { *out << c.name; }

class PortEnvironment : public COBPortalTest, public ::testing::WithParamInterface<PortEnvironmentCase> {};

TEST_P(PortEnvironment, IsReadForRemoteHostsAndChangesNothing) {
  PortEnvironmentCase const& c = GetParam();
  ::setenv("COBPORTAL", c.value, 1);
  hString host = c.remote ? hString("") : myThisHost;
  hString empty("");
  COBPortal portal(&host, &empty);
  if (c.reported) {
    EXPECT_THAT(messages, ElementsAre(std::string("ERROR:COBPortal::COBortal:COBPortal environment variable should "
                                                  "be an integer not ") +
                                      c.value + "."));
  } else {
    EXPECT_TRUE(messages.empty());
  }
  std::unique_ptr<CommChanAddress> address(portal.getAddress());
  EXPECT_EQ(address->isRemote(), c.remote);
  if (c.remote) {
    EXPECT_NE(address->getPort(), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Portal, PortEnvironment,
                         ::testing::Values(PortEnvironmentCase{"RemoteText", true, "abc", true},
                                           PortEnvironmentCase{"RemoteInteger", true, "1", false},
                                           PortEnvironmentCase{"LocalText", false, "abc", false}),
                         [](auto const& info) { return std::string(info.param.name); });

TEST_F(COBPortalTest, CopyIsAnEmptyPortalThatNeverConnects) {
  hString empty("");
  COBPortal portal(&myThisHost, &empty);
  COBPortal copy(portal);
  Packer message(50);
  message.pack(1);
  EXPECT_EQ(fatalOf([&] { copy.send(1, message); }), "hHandle::get():Trying to get a NULL pointer");
}

}  // namespace
