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
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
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

// Site parameters; a command that is to connect back gets a generous time-out
// (the wait ends when it connects), the restart scenarios a short one.
commtest::Settings settings(std::string const& timeout = "30", std::string const& retries = "2") {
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

// The connection arguments of the runs of a call, as its output tells them:
// " CC_execute: Execute ..." and " CC_execute: Retry to execute ..." on this
// host, "CC_execute: On HOST execute ..." (the batch printer) for another.
std::vector<std::string> runsOf(Outcome const& o) {
  std::vector<std::string> found;
  std::regex run("^ ?CC_execute: (Execute|Retry to execute|On [^ ]+ (execute|retry to execute)) .*('CC\\([^']*\\)')");
  std::istringstream in(o.out);
  std::string line;
  std::smatch match;
  while (std::getline(in, line))
    if (std::regex_search(line, match, run)) found.push_back(match[3].str());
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
      // This host's command takes a moment before it connects back.
      std::string command = "exec " + kChild + (remote ? "" : " --late 0.3");
      Result r = execute(kSlaveStart, remote ? otherHost() : "", command, "", "CC_STDOUT", "CC_STDERR");
      say("status %s", names(r.status).c_str());
      say("peer %s", peer(r.id).c_str());
      say("echo %s", echoOf(r.id, "hello child").c_str());
      int32_t none = 0, closed = 0;
      cc_close_(&r.id, &none, &closed);
      say("closed %s objects %d", names(closed).c_str(), executes());
      // The command notices the close in its own time, and it ends with the
      // scenario's process: the scenario waits until it has.
      awaitText(w.childLog(), "ended");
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


// The lines of a file (or of the output) that begin with the prefix, without it.
std::vector<std::string> linesAfter(std::string const& text, std::string const& prefix) {
  std::vector<std::string> found;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
    if (line.compare(0, prefix.size(), prefix) == 0) found.push_back(line.substr(prefix.size()));
  return found;
}

std::string escaped(std::string const& text) {
  std::string out;
  for (char c : text) {
    if (std::strchr("\\^$.|?*+()[]{}", c) != nullptr) out += '\\';
    out += c;
  }
  return out;
}

// A pattern from a line: {LOCAL} and {REMOTE} stand for the two forms of the
// connection argument, {DIR} for the scratch directory; the rest is literal.
std::regex linePattern(std::string const& line, std::string const& directory) {
  std::string literal = escaped(line);
  auto put = [&](std::string const& token, std::string const& with) {
    std::string mark = escaped(token);
    for (size_t at; (at = literal.find(mark)) != std::string::npos;) literal.replace(at, mark.size(), with);
  };
  put("{LOCAL}", "'CC\\(local:/tmp/CC_[^)' ]+\\)'");
  put("{REMOTE}", "'CC\\(port:[0-9]+,host:" + thisHost() + ",ipaddress:[0-9.]+,pid:[0-9]+\\)'");
  put("{DIR}", escaped(directory));
  return std::regex(literal);
}

TEST(CcExecute, TheLinesTheRunnersReceive) {
  TestDirectory scratch;
  World w{scratch.path()};
  struct Case {
    int32_t options;
    bool remote;
    std::string command, output, error;
    std::string line;  // what the runner gets (the remote shell: "HOST LINE")
    char const* status;
  };
  std::string const out = "{DIR}/out", err = "{DIR}/err";
  std::string const o = w.file("out"), e = w.file("err");
  std::string const child = kChild + " --never";
  Case const cases[] = {
      {0, false, "true", "", "", "true </dev/null >/dev/null 2>", "CC_SUCCESS"},
      {0, false, "true", o, o, "true </dev/null >" + out + " 2>", "CC_SUCCESS"},
      {0, false, "true", o, e, "true </dev/null >" + out + " 2>" + err, "CC_SUCCESS"},
      {0, false, "true  &  ", "", "", "true </dev/null >/dev/null 2>", "CC_SUCCESS"},
      {0, false, "true", "CC_STDOUT", "CC_STDERR", "true </dev/null", "CC_SUCCESS"},
      // In the foreground a connection is made ready but never waited for;
      // the '&' stays in the middle.
      {kConnection, false, "true &", "", "", "true & {LOCAL} </dev/null >/dev/null 2>", "CC_SUCCESS"},
      {kBackground, false, child, "", "", child + " </dev/null >/dev/null 2> &", "CC_RUNNING"},
      {0, true, "true", o, "", "localhost true </dev/null >&" + out, "CC_SUCCESS"},
      {0, true, "true", o, o, "localhost true </dev/null >&" + out, "CC_SUCCESS"},
      {0, true, "true", o, e, "localhost true </dev/null >&" + out, "CC_SUCCESS"},
      {0, true, "true", o, "CC_STDERR", "localhost true </dev/null >" + out, "CC_SUCCESS"},
      {0, true, "true", "CC_STDOUT", "CC_STDERR", "localhost true </dev/null", "CC_SUCCESS"},
      {kBackground, true, child, "", "", "localhost " + child + " </dev/null >&/dev/null", "CC_RUNNING"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.line);
    ::unlink(w.rshLog().c_str());
    Outcome r = commtest::runChild(settings(), [&] {
      enter(w);
      start();
      Result got = execute(c.options, c.remote ? otherHost() : "", c.command, "", c.output, c.error);
      say("status %s", names(got.status).c_str());
      return 0;
    });
    EXPECT_TRUE(sawLine(r, std::string("status ") + c.status)) << r.describe();
    std::string line = c.line;
    if (c.remote) line.replace(0, 9, otherHost());
    // The line handed to the runner, as the call tells it; the remote
    // shell's own log of a foreground run (a background one may still be
    // on its way when the scenario ends).
    std::vector<std::string> run = c.remote ? linesAfter(r.out, "CC_execute: On " + otherHost() + " execute ")
                                            : linesAfter(r.out, " CC_execute: Execute ");
    ASSERT_EQ(run.size(), 1u) << r.describe();
    if (c.remote) run[0] = otherHost() + " " + run[0];
    EXPECT_TRUE(std::regex_match(run[0], linePattern(line, w.directory))) << run[0];
    if (c.remote && (c.options & kBackground) == 0) {
      EXPECT_EQ(readFile(w.rshLog()), run[0] + "\n");
    }
  }
}

TEST(CcExecute, TheSlaveStartOnThisHostAndOnAnotherHost) {
  TestDirectory scratch;
  World w{scratch.path()};
  for (bool remote : {false, true}) {
    SCOPED_TRACE(remote ? "another host" : "this host");
    ::unlink(w.rshLog().c_str());
    Outcome o = commtest::runChild(settings(), [&] {
      enter(w);
      start();
      Result r = execute(kSlaveStart, remote ? otherHost() : "", "exec " + kChild, "", "CC_STDOUT", "CC_STDERR");
      say("status %s", names(r.status).c_str());
      int32_t none = 0, closed = 0;
      cc_close_(&r.id, &none, &closed);
      return 0;
    });
    expectLines(o, {"status CC_RUNNING"});
    std::vector<std::string> run = remote ? linesAfter(readFile(w.rshLog()), otherHost() + " ")
                                          : linesAfter(o.out, " CC_execute: Execute ");
    ASSERT_EQ(run.size(), 1u) << o.describe();
    std::string line = remote ? "exec " + kChild + " {REMOTE} </dev/null" : "exec " + kChild + " {LOCAL} </dev/null &";
    EXPECT_TRUE(std::regex_match(run[0], linePattern(line, w.directory))) << run[0];
  }
}

TEST(CcExecute, CommandsThatDoNotConnectBackAreRestartedThenTheOperatorIsAsked) {
  TestDirectory scratch;
  World w{scratch.path()};
  for (bool remote : {false, true}) {
    SCOPED_TRACE(remote ? "another host, which is down" : "this host");
    ::unlink(w.rshLog().c_str());
    ::unlink(w.childLog().c_str());
    Outcome o = commtest::runChild(settings("1", "2"), [&] {
      enter(w);
      ::setenv("KELVO_RSH_DOWN", otherHost().c_str(), 1);
      start();
      oc_fake_();
      octest::feedInput("ab\ny\n");
      execute(kSlaveStart, remote ? otherHost() : "", kChild + " --never", "", "CC_STDOUT", "CC_STDERR");
      return 0;
    });
    EXPECT_TRUE(o.exited(commtest::kRaised)) << o.describe();
    EXPECT_TRUE(o.reported("fatal:CC_opexec:13:The operator requested an abort.")) << o.describe();
    // Three runs: the first, one on the same socket, one on a new socket.
    std::vector<std::string> runs = runsOf(o);
    if (remote) {
      EXPECT_EQ(readFile(w.childLog()), "");  // nothing ran on the host that is down
    }
    ASSERT_EQ(runs.size(), 3u) << o.describe();
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_NE(runs[1], runs[2]);
    std::string shown = remote ? "   on " + otherHost() : "   on " + thisHost();
    for (std::string line : std::vector<std::string>{" CC_opexec: Requesting operator assistance.",
                                                     " This process is having problems starting a child process.",
                                                     shown, " You might have to start the command manually."})
      EXPECT_TRUE(sawLine(o, line)) << line << "\n" << o.describe();
    // The command as far as its connection argument.
    EXPECT_NE(o.out.find("\n   " + kChild + " --never 'CC("), std::string::npos) << o.describe();
  }
}

// Runs a command that never connects back (CC_RETIRES 1) with the operator's
// answers; the connection arguments of its runs.
std::vector<std::string> withOperator(World const& w, std::string const& answers, std::string const& retries,
                                      Outcome& o) {
  ::unlink(w.childLog().c_str());
  o = commtest::runChild(settings("1", retries), [&] {
    enter(w);
    start();
    oc_fake_();
    octest::feedInput(answers);
    try {
      execute(kSlaveStart, "", kChild + " --never", "", "CC_STDOUT", "CC_STDERR");
    } catch (...) {
      int32_t base = cc_common_.base;
      say("lines %d", count(base, CcState::operatorLines));
      throw;
    }
    return 0;
  });
  return runsOf(o);
}

TEST(CcExecute, TheOperatorRetriesOrStartedTheCommandByHand) {
  TestDirectory scratch;
  World w{scratch.path()};
  Outcome o;
  // Retry: a new socket and the full limit again (two runs a round).
  std::vector<std::string> runs = withOperator(w, "rt\nab\ny\n", "1", o);
  ASSERT_EQ(runs.size(), 4u) << o.describe();
  EXPECT_EQ(runs[0], runs[1]);
  EXPECT_NE(runs[1], runs[2]);
  EXPECT_EQ(runs[2], runs[3]);
  EXPECT_TRUE(sawLine(o, "CC_execute: Operator requested a retry.")) << o.describe();
  EXPECT_TRUE(sawLine(o, "lines 11")) << o.describe();
  EXPECT_TRUE(o.reported("fatal:CC_opexec:13:The operator requested an abort.")) << o.describe();
  // Started by hand: the old socket is waited on again, and with limit 1
  // (whatever CC_RETIRES says) one more time-out reruns the command there.
  runs = withOperator(w, "mn\nab\ny\n", "2", o);
  ASSERT_EQ(runs.size(), 4u) << o.describe();
  EXPECT_EQ(runs[0], runs[1]);
  EXPECT_NE(runs[1], runs[2]);
  EXPECT_EQ(runs[2], runs[3]);
  EXPECT_TRUE(sawLine(o, "CC_execute: Operator started command manually.")) << o.describe();
  EXPECT_TRUE(o.reported("fatal:CC_opexec:13:The operator requested an abort.")) << o.describe();
}

// Run in a child of the test's process: waits (20 s at most) until the
// parent's output holds the text, then connects to the local socket that the
// output names, writes the answer to the descriptor (when one is given,
// which it then closes) and stays connected until killed. Plays a peer that
// starts late, as an operator or a slow command would.
int connectOnceSaid(std::string const& text, int answerTo = -1, std::string const& answer = "") {
  std::string out;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (out.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    out = readFile("/proc/" + std::to_string(::getppid()) + "/fd/1");
  }
  std::smatch path;
  if (!std::regex_search(out, path, std::regex("local:(/tmp/CC_[^)]+)"))) return 1;
  int fd = connectLocal(path[1].str());
  if (answerTo >= 0) {
    ssize_t written = ::write(answerTo, answer.data(), answer.size());
    (void)written;
    ::close(answerTo);
  }
  ::pause();
  return fd >= 0 ? 0 : 1;
}

TEST(CcExecute, ACommandStartedByHandIsTakenAfterTheOperatorSaidSo) {
  TestDirectory scratch;
  World w{scratch.path()};
  Outcome o = commtest::runChild(settings("2", "1"), [&] {
    enter(w);
    start();
    oc_fake_();
    // The operator, asked, starts the command by hand and then says so: the
    // answer comes on standard input once the connection is made, so that
    // the short wait after it does not depend on how soon a peer runs.
    int input[2];
    if (::pipe(input) != 0) return 1;
    commtest::Child byHand([&input] {
      ::close(input[0]);
      return connectOnceSaid("Requesting operator assistance", input[1], "mn\n");
    });
    ::close(input[1]);
    if (input[0] != 0) {
      ::dup2(input[0], 0);
      ::close(input[0]);
    }
    Result r = execute(kSlaveStart, "", kChild + " --never", "", "CC_STDOUT", "CC_STDERR");
    say("status %s", names(r.status).c_str());
    return 0;
  });
  expectLines(o, {"CC_execute: Operator started command manually.", "status CC_RUNNING"});
  EXPECT_EQ(runsOf(o).size(), 2u) << o.describe();
}

TEST(CcExecute, NoOperatorToAskFailsTheCall) {
  TestDirectory scratch;
  World w{scratch.path()};
  Outcome o = commtest::runChild(settings("1", "1"), [&] {
    enter(w);
    start();
    execute(kSlaveStart, "", kChild + " --never", "", "CC_STDOUT", "CC_STDERR");
    return 0;
  });
  EXPECT_TRUE(o.exited(commtest::kRaised)) << o.describe();
  EXPECT_TRUE(o.reported("fatal:CC_opexec:5:No operator answered (or none could be asked)")) << o.describe();
}

TEST(CcExecute, TheOperatorsMessageLines) {
  Outcome o = commtest::runChild(settings("1", "2"), [] {
    start();
    cc_inite_();
    oc_fake_();
    octest::feedInput("mn\nzz\nrt\n");
    int32_t command = newone(CcKind::execute);
    CcState::setText(command, 6, std::string(30, 'h'));
    std::string longCommand = std::string(150, 'c');
    cc_opexec_(&command, longCommand.data(), static_cast<int32_t>(longCommand.size()));
    say("limit %d count %d", element(command, 27), element(command, 26));
    std::string shortCommand = "short";
    cc_opexec_(&command, shortCommand.data(), static_cast<int32_t>(shortCommand.size()));
    say("limit %d socket %d", element(command, 27), element(command, 21));
    int32_t base = cc_common_.base, k = CcState::operatorLines;
    say("lines %d", count(base, k));
    for (int32_t n = 1; n <= count(base, k); ++n) {
      char line[200];
      ss_getatext_(line, sizeof line, &base, &k, &n);
      say("[%s]", FixedText::trimmed(line, sizeof line).c_str());
    }
    return 0;
  });
  expectLines(o, {"   " + std::string(128, 'c'), "   on " + std::string(20, 'h'), "limit 1 count 0",
                  "limit 2 socket 0", "lines 11", "[This process is having problems starting a child process.]",
                  "[The command it is trying to start is:]", "[]", "[  short]", "[  on " + std::string(20, 'h') + "]",
                  "[]", "[You should check the .kvl file as it may contain information]",
                  "[as to what has gone wrong.]", "[You should contact you supervisor and possibly systems as]",
                  "[it could indicate a network problem.]", "[You might have to start the command manually.]"});
  EXPECT_TRUE(sawLine(o, "   " + std::string(128, 'c'))) << o.describe();
}

TEST(CcExecute, ALocalCommandSlowToConnectBackIsRestarted) {
  TestDirectory scratch;
  World w{scratch.path()};
  // The first run is slow: its connection comes only after the first
  // time-out. The command runs again on the same socket, where that
  // connection is then taken.
  Outcome o = commtest::runChild(settings("2", "2"), [&] {
    enter(w);
    start();
    commtest::Child slow([] { return connectOnceSaid(" CC_execute: Retry to execute "); });
    Result r = execute(kSlaveStart, "", kChild + " --never", "", "CC_STDOUT", "CC_STDERR");
    say("status %s", names(r.status).c_str());
    return 0;
  });
  expectLines(o, {"status CC_RUNNING"});
  EXPECT_EQ(linesAfter(o.out, " CC_execute: Retry to execute ").size(), 1u) << o.describe();
}

TEST(CcExecute, HostsAndStreamNamesThatCannotGoIntoALineAreRefused) {
  struct Case {
    std::string host, input, output, error;
    char const* report;
  };
  Case const cases[] = {
      {"bad;host", "", "", "", "fatal:CC_execute:14:\"bad;host\" is not a valid host."},
      {"no-such-host.invalid", "", "", "", "fatal:CC_execute:14:\"no-such-host.invalid\" is not a valid host."},
      {"", "in put", "", "", "fatal:CC_execute:1:The standard input name \"in put\" holds a quote"},
      {"", "", "o'x", "", "fatal:CC_execute:1:The standard output name \"o'x\" holds a quote"},
      {"", "", "", "$(rm)", "fatal:CC_execute:1:The standard error name \"$(rm)\" holds a quote"},
      {"", "", "a;b", "", "fatal:CC_execute:1:The standard output name \"a;b\" holds a quote"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.report);
    Outcome o = commtest::runChild(settings(), [&] {
      start();
      try {
        execute(kBackground, c.host, "true", c.input, c.output, c.error);
      } catch (...) {
        say("objects %d", executes());
        throw;
      }
      return 0;
    });
    EXPECT_TRUE(o.exited(commtest::kRaised)) << o.describe();
    EXPECT_TRUE(o.reported(c.report)) << o.describe();
    EXPECT_TRUE(sawLine(o, "objects 0")) << o.describe();
  }
}

// The TCP ports on which the process listens: the listening sockets of
// /proc/net/tcp and tcp6 whose inodes are among its descriptors.
std::set<int> listeningPorts(pid_t pid) {
  std::set<std::string> inodes;
  std::string descriptors = "/proc/" + std::to_string(pid) + "/fd";
  DIR* directory = ::opendir(descriptors.c_str());
  if (directory == nullptr) return {};
  while (dirent* entry = ::readdir(directory)) {
    char target[256];
    ssize_t n = ::readlink((descriptors + "/" + entry->d_name).c_str(), target, sizeof target - 1);
    if (n <= 0) continue;
    std::string link(target, static_cast<size_t>(n));
    if (link.compare(0, 8, "socket:[") == 0 && link.back() == ']') inodes.insert(link.substr(8, link.size() - 9));
  }
  ::closedir(directory);
  std::set<int> ports;
  for (char const* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::istringstream in(readFile(table));
    std::string line;
    std::getline(in, line);  // the heading
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string number, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
      fields >> number >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
      size_t colon = local.rfind(':');
      if (state != "0A" || colon == std::string::npos || inodes.count(inode) == 0) continue;
      ports.insert(std::stoi(local.substr(colon + 1), nullptr, 16));
    }
  }
  return ports;
}

// Run in a child of the scenario's process: connects to the port on which
// that process listens for the command's connection back (the one not among
// those it had before), as another user's process when asNobody, and stays
// connected; 0 when connected. It connects as soon as the port listens, so
// that the connection waits before the short wait for the command begins,
// however slowly the runner starts.
int connectFirst(std::set<int> const& before, bool asNobody) {
  pid_t owner = ::getppid();
  int port = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (port == 0 && std::chrono::steady_clock::now() < deadline) {
    for (int p : listeningPorts(owner))
      if (before.count(p) == 0) port = p;
    if (port == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (port == 0) return 1;
  if (asNobody && ::setuid(65534) != 0) return 1;
  int fd = connectTcp(port);
  ::pause();
  return fd >= 0 ? 0 : 1;
}

TEST(CcExecute, OnlyTheCommandsOwnConnectionBackIsTaken) {
  TestDirectory scratch;
  World w{scratch.path()};
  // A command for a host of another network: a connection from this machine
  // cannot be it, is closed, and the wait goes on to its time-out.
  std::string const far = "192.0.2.77";
  Outcome o = commtest::runChild(settings("3", "1"), [&] {
    enter(w);
    ::setenv("KELVO_RSH_DOWN", far.c_str(), 1);
    start();
    oc_fake_();
    octest::feedInput("ab\ny\n");
    std::set<int> before = listeningPorts(::getpid());
    commtest::Child intruder([&] { return connectFirst(before, false); });
    execute(kSlaveStart, far, kChild, "", "CC_STDOUT", "CC_STDERR");
    return 0;
  });
  EXPECT_TRUE(o.reported("CC_execute:15:Connection from 127.0.0.1 refused: not the host 192.0.2.77")) << o.describe();
  EXPECT_TRUE(o.reported("fatal:CC_opexec:13:The operator requested an abort.")) << o.describe();

  // Another user's process on the command's host (this machine, over TCP):
  // closed as well, and the wait goes on to its time-out.
  if (::geteuid() == 0) {
    ::unlink(w.rshLog().c_str());
    std::string const near = otherHost();
    Outcome other = commtest::runChild(settings("3", "1"), [&] {
      enter(w);
      ::setenv("KELVO_RSH_DOWN", near.c_str(), 1);
      start();
      oc_fake_();
      octest::feedInput("ab\ny\n");
      std::set<int> before = listeningPorts(::getpid());
      commtest::Child intruder([&] { return connectFirst(before, true); });
      execute(kSlaveStart, near, kChild, "", "CC_STDOUT", "CC_STDERR");
      return 0;
    });
    EXPECT_TRUE(other.reported("CC_execute:15:Connection from 127.0.0.1 refused: not this user's command."))
        << other.describe();
    EXPECT_TRUE(other.reported("fatal:CC_opexec:13:The operator requested an abort.")) << other.describe();
  }

  // This user's processes on a local socket.
  Outcome mine = commtest::runChild([] {
    start();
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return 1;
    int32_t socket = 0;
    say("own user %d", cc_execpeer_(&socket, &fds[0]));
    // Another user's process (when the test may take another user's id).
    if (::geteuid() != 0) {
      say("other user 0");
      return 0;
    }
    std::string path = "/tmp/CC_peer_test_" + std::to_string(::getpid());
    int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ::unlink(path.c_str());
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return 1;
    ::chmod(path.c_str(), 0777);
    ::listen(listener, 1);
    pid_t other = ::fork();
    if (other == 0) {
      if (::setuid(65534) != 0) ::_exit(1);
      int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      ::_exit(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 ? 0 : 1);
    }
    int fd = ::accept(listener, nullptr, nullptr);
    say("other user %d", cc_execpeer_(&socket, &fd));
    ::waitpid(other, nullptr, 0);
    ::unlink(path.c_str());
    return 0;
  });
  expectLines(mine, {"own user -1", "other user 0"});
  if (::geteuid() == 0) {
    EXPECT_TRUE(mine.reported("CC_execute:15:Connection from user 65534 refused")) << mine.describe();
  }
}

// The children of this process that have ended and wait to be reaped.
int zombies() {
  int found = 0;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return -1;
  while (dirent* entry = ::readdir(proc)) {
    std::string stat = readFile(std::string("/proc/") + entry->d_name + "/stat");
    size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(stat.substr(close + 2));
    char state = 0;
    int parent = 0;
    fields >> state >> parent;
    if (parent == ::getpid() && state == 'Z') ++found;
  }
  ::closedir(proc);
  return found;
}

TEST(CcExecute, EndedCommandsLeaveNoZombieAndOwnChildrenKeepTheirStatus) {
  TestDirectory scratch;
  World w{scratch.path()};
  Outcome o = commtest::runChild(settings(), [&] {
    enter(w);
    start();
    pid_t own = ::fork();
    if (own == 0) ::_exit(7);
    for (bool remote : {false, true}) {
      Result r = execute(kSlaveStart, remote ? otherHost() : "", "exec " + kChild, "", "CC_STDOUT", "CC_STDERR");
      int32_t none = 0, closed = 0;
      cc_close_(&r.id, &none, &closed);
      execute(0, remote ? otherHost() : "", "true");
    }
    std::string log = readFile(w.childLog());
    for (int k = 0; k < 4000 && linesAfter(log, "ended ").size() < 2; ++k) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      log = readFile(w.childLog());
    }
    say("ended %zu", linesAfter(log, "ended ").size());
    // Our own child is the only one left to reap (once it has ended and the
    // runners were reaped: 20 s at most, for a loaded machine).
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (zombies() != 1 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    say("zombies %d", zombies());
    int status = 0;
    pid_t done = ::waitpid(own, &status, 0);
    say("own %s %d", done == own ? "reaped" : "lost", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return 0;
  });
  expectLines(o, {"ended 2", "zombies 1", "own reaped 7"});
}

TEST(CcExecute, CollectingCopiesTheOutputAndDeletesItOnlyWhenCopied) {
  TestDirectory scratch;
  World w{scratch.path()};
  std::ofstream(w.file("out.tmp")) << "output bytes\nno line end";
  std::ofstream(w.file("err.tmp")) << "error bytes\n";
  std::ofstream(w.file("kept.tmp")) << "kept\n";
  Outcome o = commtest::runChild(settings(), [&] {
    start();
    int32_t command = newone(CcKind::execute);
    CcState::setText(command, 9, w.file("out.tmp"));
    CcState::setText(command, 23, w.file("copy"));
    CcState::setText(command, 10, w.file("err.tmp"));
    CcState::setText(command, 24, "CC_STDERR");
    int32_t status = 0;
    cc_collect_(&command, &status);
    say("%s", "");
    // A destination that cannot be made keeps the output.
    CcState::setText(command, 9, w.file("kept.tmp"));
    CcState::setText(command, 23, w.file("no/such/dir/copy"));
    CcState::setText(command, 24, "");
    cc_collect_(&command, &status);
    return 0;
  });
  EXPECT_TRUE(o.exited(0)) << o.describe();
  EXPECT_EQ(readFile(w.file("copy")), "output bytes\nno line end");
  EXPECT_NE(o.out.find("error bytes\n"), std::string::npos) << o.describe();
  EXPECT_NE(::access(w.file("out.tmp").c_str(), F_OK), 0);
  EXPECT_NE(::access(w.file("err.tmp").c_str(), F_OK), 0);
  EXPECT_EQ(readFile(w.file("kept.tmp")), "kept\n");
  EXPECT_TRUE(o.reported("CC_coll:8:")) << o.describe();
}

}  // namespace
