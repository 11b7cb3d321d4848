#ifndef CLIENT_TESTING_PORTALTESTSUPPORT_H
#define CLIENT_TESTING_PORTALTESTSUPPORT_H

// Test support for the client-object tests (included by tests only): the
// data-server stand-in started through a portal, the reaping of the
// processes it leaves, its log, a client object for tests and a recorder of
// the messages the portal reports.

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "client/COB.h"
#include "client/COBPortal.h"
#include "client/testing/ChannelTestSupport.h"
#include "model/Packer.h"
#include "utility/MessageHandling.h"
#include "utility/UtlExcept.h"
#include "utility/hUtl.h"
#include "utility/testing/TestSupport.h"

#ifndef KELVO_DATASERVER_STANDIN
#error "KELVO_DATASERVER_STANDIN must name the data-server stand-in program"
#endif
#ifndef KELVO_RSH_STANDIN_DIR
#error "KELVO_RSH_STANDIN_DIR must name the directory of the remote-shell stand-in"
#endif

namespace portaltest {

using channeltest::kWaitMs;

// The processes this test process started and that are still alive or
// unreaped: the stand-ins put themselves into the background, and this
// process adopts them (it is their subreaper).
inline std::vector<pid_t> childProcesses() {
  std::vector<pid_t> children;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return children;
  pid_t self = ::getpid();
  while (struct dirent* entry = ::readdir(proc)) {
    char* end = nullptr;
    long pid = std::strtol(entry->d_name, &end, 10);
    if (*end != '\0' || pid <= 0) continue;
    // Plain reads: a process may end while its file is read (ESRCH).
    std::string name = "/proc/" + std::string(entry->d_name) + "/stat";
    int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    char buffer[512];
    ssize_t n = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    if (n <= 0) continue;
    std::string text(buffer, size_t(n));
    // pid (comm) state ppid ...: the command name may hold blanks and parentheses.
    std::string::size_type close = text.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(text.substr(close + 1));
    std::string state;
    long parent = 0;
    rest >> state >> parent;
    if (parent == self) children.push_back(pid_t(pid));
  }
  ::closedir(proc);
  return children;
}

// Adopts the processes that the test's stand-ins leave in the background,
// and at its end kills and reaps whatever of them is left.
class StandinReaper {
 public:
  StandinReaper() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }
  ~StandinReaper() {
    for (pid_t pid : childProcesses()) ::kill(pid, SIGKILL);
    waitForAll();
  }
  StandinReaper(StandinReaper const&) = delete;
  StandinReaper& operator=(StandinReaper const&) = delete;

  // Reaps the children that end within the tests' wait; true when none is
  // left.
  static bool waitForAll() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    for (;;) {
      int status = 0;
      pid_t pid = ::waitpid(-1, &status, WNOHANG);
      if (pid < 0) return true;  // no child at all
      if (pid > 0) continue;
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
};

// A client object whose hook is given by the test; every hook run is noted.
class TestCOB : public COB {
 public:
  TestCOB(char const* type, COB* parent, std::vector<std::string>* events = nullptr)
      : COB(hString(type), parent), myEvents(events) {}

  std::function<void(TestCOB&)> hook;

 protected:
  void doCommsReinitialize() override {
    if (myEvents != nullptr) myEvents->push_back("hook " + std::to_string(getID()));
    if (hook) hook(*this);
  }

 private:
  std::vector<std::string>* myEvents;
};

// The base of the tests that start stand-ins: a release directory as the
// current directory, the stand-in's log there, its behaviour from the
// script, fatal reports raised without printing and every other report
// recorded in messages.
class PortalTest : public ::testing::Test {
 protected:
  PortalTest() : myHandling(16, new channeltest::MessageRecorder(messages)) {
    myLog = myRelease.dir().file("standin.log");
    ::setenv("KELVO_STANDIN_LOG", myLog.c_str(), 1);
    ::setenv("KELVO_STANDIN_IDLE", "120", 1);
    ::unsetenv("KELVO_STANDIN_SCRIPT");
    ::unsetenv("COBPORTAL");
    ::unsetenv("HUSER");
    ::unsetenv("SP_CAPI_RSHTIMEOUT");
    COBPortal::setConnectTimeout(float(kWaitMs) / 1000);
  }

  static void script(char const* text) { ::setenv("KELVO_STANDIN_SCRIPT", text, 1); }

  // Puts the remote-shell stand-in first on the PATH, logging to a file of
  // the release directory; gives the log's path.
  std::string useRemoteShellStandin() {
    std::string rshLog = myRelease.dir().file("rsh.log");
    ::setenv("KELVO_RSH_LOG", rshLog.c_str(), 1);
    std::string path = std::string(KELVO_RSH_STANDIN_DIR) + ":" + std::getenv("PATH");
    ::setenv("PATH", path.c_str(), 1);
    return rshLog;
  }

  // The command line of the stand-in as the catalog composes it.
  static hString commandLine() {
    return hString(KELVO_DATASERVER_STANDIN) + hString(" Kelvo ") + COBPortal::addressToken + hString(" -build 204323");
  }

  // The lines of the stand-in's log so far.
  std::vector<std::string> log() const {
    std::vector<std::string> lines;
    std::ifstream in(myLog);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
  }

  // The log after every stand-in has ended (each is reaped here).
  std::vector<std::string> finalLog() const {
    EXPECT_TRUE(StandinReaper::waitForAll()) << "a stand-in did not end";
    return log();
  }

  // The log without the lines of the given kinds (first words).
  static std::vector<std::string> without(std::vector<std::string> lines, std::vector<std::string> const& kinds) {
    std::vector<std::string> kept;
    for (std::string const& line : lines) {
      std::string kind = line.substr(0, line.find(' '));
      bool drop = false;
      for (std::string const& k : kinds) drop = drop || kind == k;
      if (!drop) kept.push_back(line);
    }
    return kept;
  }

  // Fills a request: one Int32 code and a text.
  static void fill(Packer& p, int code, char const* text = "payload") {
    p.pack(code);
    p.pack(hString(text));
  }

  // Sends code (and text) in message as a request of object and expects the
  // stand-in's answer to echo the code, and the text when one is given. The
  // message is the caller's: a reply left half read is reported only when
  // it goes.
  static void expectEcho(COB& object, Packer& message, int code, char const* text = nullptr) {
    if (text != nullptr)
      fill(message, code, text);
    else
      fill(message, code);
    ASSERT_EQ(object.sendAndReceive(message), CommChan::OK);
    int echoed = 0;
    message.unpack(echoed);
    EXPECT_EQ(echoed, code);
    if (text == nullptr) return;
    hString back;
    message.unpack(back);
    EXPECT_EQ(std::string(back.c_str()), text);
  }

  channeltest::Release myRelease;
  StandinReaper myReaper;
  std::vector<std::string> messages;
  MessageHandling myHandling;
  std::string myLog;
};

// The fatal report that f raised, as "origin:text".
template <class F>
std::string fatalOf(F f) {
  return failure(f, ":");
}

}  // namespace portaltest

#endif
