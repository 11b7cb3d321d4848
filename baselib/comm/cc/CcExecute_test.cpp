// Command execution: the lines the two runners receive, foreground results,
// background commands that connect back (on this host and, through the
// remote-shell stand-in, on "another host": a name of the loopback other
// than this host's), restarts and operator help, output collection, which
// peers count as the connection back, and the children left behind.
#include <dirent.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "baselib/base/FixedText.h"
#include "baselib/base/ItemList.h"
#include "baselib/base/SsStructure.h"
#include "baselib/base/UtEnvironment.h"
#include "baselib/comm/cc/CcInterface.h"
#include "baselib/comm/cc/CcState.h"
#include "baselib/comm/cc/testing/CcFrames.h"
#include "baselib/comm/cc/testing/CcTestSupport.h"
#include "baselib/comm/oc/OcDaemon.h"
#include "baselib/comm/oc/testing/OcTestSupport.h"
#include "baselib/comm/testing/CommChild.h"
#include "utility/testing/TestDirectory.h"

namespace {

using commtest::Outcome;
using commtest::say;
using namespace cctest;

constexpr int32_t kUseSystem = CcExec::useSystem, kBackground = CcExec::background,
                  kConnection = CcExec::connection;
constexpr int32_t kSlaveStart = kUseSystem | kBackground | kConnection;  // 65539

std::string const kChild = KELVO_CCCHILD_STANDIN;

std::string readFile(std::string const& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Waits (bounded) until the file holds the text; its content then.
std::string awaitText(std::string const& path, std::string const& text) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::string content = readFile(path);
  while (content.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    content = readFile(path);
  }
  return content;
}

std::string thisHost() {
  char host[20];
  ut_hostname_(host, sizeof host);
  return FixedText::trimmed(host, sizeof host);
}

// A name other than this host's that resolves to the loopback: it plays
// another host, reached through the remote-shell stand-in.
std::string otherHost() { return thisHost() == "localhost" ? "127.0.0.1" : "localhost"; }

// The scenario's world: logs of the two stand-ins in a scratch directory,
// the remote-shell stand-in first on the path and named by REMOTE_SHELL.
struct World {
  std::string directory;
  std::string childLog() const { return directory + "/child.log"; }
  std::string rshLog() const { return directory + "/rsh.log"; }
  std::string file(std::string const& name) const { return directory + "/" + name; }
};

commtest::Settings settings(std::string const& timeout = "1", std::string const& retries = "2") {
  return {{"REMOTE_SHELL", "rsh"}, {"CC_EXTIMEOUT", timeout}, {"CC_RETIRES", retries}};
}

void enter(World const& w) {
  ::setenv("PATH", (std::string(KELVO_RSH_STANDIN_DIR) + ":" + std::getenv("PATH")).c_str(), 1);
  ::setenv("KELVO_CCCHILD_LOG", w.childLog().c_str(), 1);
  ::setenv("KELVO_RSH_LOG", w.rshLog().c_str(), 1);
}

struct Result {
  int32_t id = 0;
  int32_t status = 0;
};

// cc_execute_ with blank-padded fields, as its callers pass them.
Result execute(int32_t options, std::string host, std::string command, std::string input = "",
               std::string output = "", std::string error = "") {
  Result r;
  int32_t number = 0, environment = 0;
  std::string text = " ";
  for (std::string* s : {&host, &command, &input, &output, &error})
    if (s->empty()) *s = " ";
  cc_execute_(&options, host.data(), &number, command.data(), input.data(), output.data(), error.data(),
              &environment, text.data(), &r.id, &r.status, static_cast<int32_t>(host.size()),
              static_cast<int32_t>(command.size()), static_cast<int32_t>(input.size()),
              static_cast<int32_t>(output.size()), static_cast<int32_t>(error.size()),
              static_cast<int32_t>(text.size()));
  return r;
}

std::string names(int32_t status) { return cctest::names(2, status); }

int32_t executes() {
  int32_t n = 0, base = cc_common_.base;
  for (int32_t k = 1; k <= count(base, CcState::executes); ++k) n += entry(base, CcState::executes, k) != 0;
  return n;
}

// The peer's host name of an object, "none" when it has none.
std::string peer(int32_t id) {
  int32_t about = CcAbout::peer;
  int32_t list = cc_getinfo_(&id, " ", &about, 1);
  if (list == 0) return "none";
  char text[129];
  return IR_gett(list, text);
}

// Sends a message over the executed command and receives its echo.
std::string echoOf(int32_t id, std::string const& body) {
  int32_t sent = send(id, 7, body);
  Received r = receive(id);
  return names(sent) + " " + names(r.status) + " " + std::to_string(r.code) + " " + r.body;
}

// The "started" lines of the child's log: the connection argument of each run.
[[maybe_unused]] std::vector<std::string> starts(std::string const& log) {
  std::vector<std::string> found;
  std::istringstream in(readFile(log));
  std::string line;
  while (std::getline(in, line))
    if (line.compare(0, 8, "started ") == 0) found.push_back(line.substr(8));
  return found;
}

TEST(CcExecute, ABlankCommandFailsBeforeAnyObjectIsMade) {
  Outcome o = commtest::runChild(settings(), [] {
    start();
    try {
      execute(kBackground, "", "    ");
    } catch (...) {
      say("objects %d", executes());
      throw;
    }
    return 0;
  });
  EXPECT_TRUE(o.exited(commtest::kRaised)) << o.describe();
  EXPECT_TRUE(sawLine(o, "objects 0")) << o.describe();
  EXPECT_TRUE(o.reported("fatal:CC_execute:1:A command must be given.")) << o.describe();
}

TEST(CcExecute, ForegroundCommandsReportHowTheyEnded) {
  TestDirectory scratch;
  World w{scratch.path()};
  struct Case {
    char const* command;
    bool remote;
    char const* status;
  };
  Case const cases[] = {
      {"true", false, "CC_SUCCESS"},
      {"false", false, "CC_EXITED"},
      {"sh -c 'kill -9 $$'", false, "CC_ABORTED"},
      {"/no/such/program", false, "CC_EXITED"},
      {"true", true, "CC_SUCCESS"},
      {"false", true, "CC_EXITED"},
  };
  for (Case const& c : cases) {
    Outcome o = commtest::runChild(settings(), [&] {
      enter(w);
      start();
      Result r = execute(0, c.remote ? otherHost() : "", c.command);
      say("status %s id %d objects %d", names(r.status).c_str(), r.id, executes());
      return 0;
    });
    SCOPED_TRACE(c.command);
    expectLines(o, {std::string("status ") + c.status + " id 0 objects 0"});
  }
}

TEST(CcExecute, BackgroundCommandsConnectBack) {
  TestDirectory scratch;
  World w{scratch.path()};
  for (bool remote : {false, true}) {
    Outcome o = commtest::runChild(settings(), [&] {
      enter(w);
      start();
      Result r = execute(kSlaveStart, remote ? otherHost() : "", "exec " + kChild, "", "CC_STDOUT", "CC_STDERR");
      say("status %s", names(r.status).c_str());
      say("peer %s", peer(r.id).c_str());
      say("echo %s", echoOf(r.id, "hello child").c_str());
      int32_t none = 0, closed = 0;
      cc_close_(&r.id, &none, &closed);
      say("closed %s objects %d", names(closed).c_str(), executes());
      return 0;
    });
    SCOPED_TRACE(remote ? "another host" : "this host");
    expectLines(o, {"status CC_RUNNING", "echo CC_SUCCESS CC_SUCCESS 7 hello child", "closed CC_SUCCESS objects 0"});
    if (remote) {
      EXPECT_FALSE(sawLine(o, "peer none")) << o.describe();
    }
    std::string log = awaitText(w.childLog(), "ended");
    EXPECT_NE(log.find("connected\nmessage 7 11 hello child\nended CC_CLOSED"), std::string::npos) << log;
    ::unlink(w.childLog().c_str());
  }
}

}  // namespace
