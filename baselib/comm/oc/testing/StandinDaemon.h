#ifndef BASELIB_COMM_OC_TESTING_STANDINDAEMON_H
#define BASELIB_COMM_OC_TESTING_STANDINDAEMON_H

// Test support of OC: the operator-daemon stand-in (standins/opdaemon) run
// as a process of its own with a script, its port written to a service file
// ("opdaemon <port>", or another service name) for CC_SERVICEFILE, its log
// read back, and the process stopped by its id.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#ifndef KELVO_OPDAEMON_STANDIN
#error "KELVO_OPDAEMON_STANDIN must name the operator-daemon stand-in program"
#endif

namespace octest {

// A temporary file name (the file is made empty).
inline std::string scratchFile(char const* stem) {
  std::string pattern = std::string("/tmp/") + stem + "XXXXXX";
  int fd = ::mkstemp(&pattern[0]);
  if (fd >= 0) ::close(fd);
  return pattern;
}

class StandinDaemon {
 public:
  // Starts the stand-in with the script lines and writes "<service> <port>"
  // to the service file (a new one when none is named).
  explicit StandinDaemon(std::string const& script = "", std::string serviceFile = "",
                         std::string const& service = "opdaemon")
      : myScript(scratchFile("opscript")), myLog(scratchFile("oplog")), myServices(std::move(serviceFile)) {
    std::ofstream(myScript) << script;
    if (myServices.empty()) {
      myServices = scratchFile("opservices");
      myOwnServices = true;
    }
    int fds[2];
    if (::pipe(fds) != 0) return;
    myPid = ::fork();
    if (myPid == 0) {
      ::dup2(fds[1], 1);
      ::close(fds[0]);
      ::close(fds[1]);
      ::setenv("KELVO_OPDAEMON_SCRIPT", myScript.c_str(), 1);
      ::setenv("KELVO_OPDAEMON_LOG", myLog.c_str(), 1);
      ::execl(KELVO_OPDAEMON_STANDIN, KELVO_OPDAEMON_STANDIN, static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    std::string line;
    char c = 0;
    pollfd p{fds[0], POLLIN, 0};
    while (::poll(&p, 1, 20000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(fds[0]);
    if (line.compare(0, 5, "port ") == 0) myPort = std::atoi(line.c_str() + 5);
    std::ofstream(myServices) << service << " " << myPort << "\n";
  }
  ~StandinDaemon() {
    stop();
    ::unlink(myScript.c_str());
    ::unlink(myLog.c_str());
    if (myOwnServices) ::unlink(myServices.c_str());
  }
  StandinDaemon(StandinDaemon const&) = delete;
  StandinDaemon& operator=(StandinDaemon const&) = delete;

  // The port, 0 when the stand-in did not start.
  int port() const { return myPort; }
  std::string const& serviceFile() const { return myServices; }
  // Stops the process (by its id) once.
  void stop() {
    if (myPid <= 0) return;
    ::kill(myPid, SIGKILL);
    ::waitpid(myPid, nullptr, 0);
    myPid = -1;
  }
  // The lines of its log.
  std::vector<std::string> log() const {
    std::ifstream in(myLog);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
  }
  // The log lines that begin with the prefix.
  std::vector<std::string> logged(std::string const& prefix) const {
    std::vector<std::string> found;
    for (std::string const& line : log())
      if (line.compare(0, prefix.size(), prefix) == 0) found.push_back(line);
    return found;
  }
  // The log lines that begin with the prefix once there are count of them
  // (messages without an answer are logged after the sender went on), or
  // what there is after 20 seconds.
  std::vector<std::string> awaited(std::string const& prefix, size_t count = 1) const {
    std::vector<std::string> found = logged(prefix);
    for (int k = 0; k < 2000 && found.size() < count; ++k) {
      ::poll(nullptr, 0, 10);
      found = logged(prefix);
    }
    return found;
  }

 private:
  std::string myScript;
  std::string myLog;
  std::string myServices;
  bool myOwnServices = false;
  pid_t myPid = -1;
  int myPort = 0;
};

}  // namespace octest

#endif
