#ifndef STANDINS_RFSLAVE_TESTING_RFSLAVERUN_H
#define STANDINS_RFSLAVE_TESTING_RFSLAVERUN_H

// Test support of the remote-file slave stand-in: starts the slave program
// the way a remote-file client does (a listening CC socket of this process,
// the slave run with the TCP connection argument, its connection accepted),
// sends it the parameter structure, and exchanges request frames whose
// bodies the tests build byte by byte (Body), independently of the slave's
// own layout table.
//
//   RfSlaveRun slave({{"KELVO_RFSLAVE_DATA", "short"}});
//   Body b(24); b.word(0, 1); b.word(8, 300);
//   slave.send(3, b.bytes);
//   cctest::Received r = slave.next();

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "baselib/base/SsCodeTable.h"
#include "baselib/base/SsStructure.h"
#include "baselib/base/SsWorkspace.h"
#include "baselib/comm/cc/CcInterface.h"
#include "baselib/comm/cc/testing/CcFrames.h"
#include "baselib/comm/cc/testing/CcTestSupport.h"

// A request or reply body built and read at byte offsets.
struct Body {
  std::string bytes;
  explicit Body(size_t n) : bytes(n, '\0') {}
  explicit Body(std::string b) : bytes(std::move(b)) {}
  Body& word(size_t at, int32_t v) {
    std::memcpy(&bytes[at], &v, 4);
    return *this;
  }
  Body& text(size_t at, std::string const& t, size_t width = 128) {
    std::string f = t.substr(0, width);
    f.resize(width, ' ');
    std::memcpy(&bytes[at], f.data(), width);
    return *this;
  }
  int32_t word(size_t at) const {
    int32_t v = 0;
    if (at + 4 <= bytes.size()) bytes.copy(reinterpret_cast<char*>(&v), 4, at);
    return v;
  }
  double real8(size_t at) const {
    double v = 0;
    if (at + 8 <= bytes.size()) std::memcpy(&v, bytes.data() + at, 8);
    return v;
  }
  std::string text(size_t at, size_t width = 128) const {
    std::string t = bytes.substr(at, width);
    return t.substr(0, t.find_last_not_of(' ') + 1);
  }
};

class RfSlaveRun {
 public:
  // Starts the slave with the extra environment; with a buffer size above 0
  // it is sent the parameter structure with that transfer buffer size.
  explicit RfSlaveRun(std::map<std::string, std::string> const& env = {}, int32_t bufferSize = 1048576)
      : myLog(testing::TempDir() + "rfslave-" + std::to_string(::getpid()) + ".log") {
    ::unlink(myLog.c_str());
    cctest::start();
    int32_t scope = CcScope::remote | CcScope::noTwin;
    cctest::Made made = cctest::makeSocket(scope);
    channel = made.id;
    std::string argument = "CC(port:" + std::to_string(made.port) +
                           ",host:localhost,ipaddress:127.0.0.1,pid:" + std::to_string(::getpid()) + ")";
    pid = ::fork();
    if (pid == 0) {
      ::setenv("KELVO_RFSLAVE_LOG", myLog.c_str(), 1);
      for (auto const& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
      ::execl(KELVO_RFSLAVE_STANDIN, KELVO_RFSLAVE_STANDIN, argument.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    int32_t none = 0, status = 0;
    cc_accept_(&channel, &none, &status);
    accepted = status;
    if (bufferSize > 0) sendParams(bufferSize);
  }
  ~RfSlaveRun() {
    // The slave ends when its parent goes away.
    if (pid > 0 && exitCode(0) == -2) closeChannel();
    if (pid > 0 && exitCode(5000) == -2) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }

  // The parameter structure: buffer size, job number, job name, read locks off, 1.
  int32_t sendParams(int32_t bufferSize, int32_t elements = 9) {
    int32_t parent = cc_common_.base, length = elements;
    SsCodeTable<2> codes({{4, 1}, {5, 1}, {6, 4}, {7, 1}, {8, 1}});
    if (elements < 9) codes = SsCodeTable<2>({{4, 1}});
    int32_t s = ss_define_(&parent, &length, codes.words);
    // A shorter structure gets the elements it has.
    Ss32::word(s + 4) = bufferSize;
    if (elements > 5) Ss32::word(s + 5) = 77;
    if (elements > 8) Ss32::word(s + 7) = 0;
    if (elements > 8) Ss32::word(s + 8) = 1;
    int32_t k = 6;
    if (elements > 6) ss_puttext_(&s, &k, "job7", 4);
    int32_t status = sendStructure(43, s);
    ss_remove_(&s);
    return status;
  }
  void closeChannel() {
    int32_t none = 0, status = 0;
    if (channel != 0) cc_close_(&channel, &none, &status);
    channel = 0;
  }
  int32_t send(int32_t code, std::string const& body) { return cctest::send(channel, code, body); }
  int32_t sendStructure(int32_t code, int32_t structure) {
    int32_t scope = CcScope::ss, status = 0, n = 0;
    cc_send_(&channel, &scope, &code, &structure, &n, &status);
    return status;
  }
  // The next message; code -1 when none comes within the time (a slave that
  // does not answer fails the test instead of hanging it).
  cctest::Received next(int seconds = 30) {
    int32_t scope = CcScope::read, n = 0, micro = 0, ready = 0, object = 0;
    cc_waiton_(&channel, &scope, &n, &seconds, &micro, &ready, &object);
    if (ready == 0) {
      cctest::Received none;
      none.code = -1;
      return none;
    }
    return cctest::receive(channel);
  }
  // A whole structure; its id (0 when none came) and the code.
  int32_t nextStructure(int32_t& code) {
    int32_t scope = CcScope::ss, parent = cc_common_.base, id = 0, n = 0, status = 0;
    cc_receive_(&channel, &scope, &code, &parent, &id, &n, &status);
    return id;
  }
  // One exchange: sends and receives the reply.
  cctest::Received ask(int32_t code, std::string const& body) {
    send(code, body);
    return next();
  }
  // The exit code within the time (ms); -2 while it still runs, -1 for a signal.
  int exitCode(int ms = 30000) {
    if (myExit != -2) return myExit;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    do {
      int status = 0;
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        myExit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return myExit;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < end);
    return -2;
  }
  std::string log() const {
    std::ifstream in(myLog);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool logged(std::string const& part) const { return log().find(part) != std::string::npos; }

  int32_t channel = 0;
  int32_t accepted = 0;
  pid_t pid = -1;

 private:
  std::string myLog;
  int myExit = -2;
};

#endif
