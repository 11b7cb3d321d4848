// The data-server stand-in program, started by the client-object portal as
//   kelvo_dataserver_standin TYPE ADDRESS [-build NUMBER] [-v RELEASE]
// It puts itself into the background at once, so that the command that
// started it returns, then connects to ADDRESS and serves (see
// DataServerStandin). Environment:
//   KELVO_STANDIN_LOG     the log file (appended to); no log when unset
//   KELVO_STANDIN_SCRIPT  the behaviour of each run (default "echo")
//   KELVO_STANDIN_IDLE    seconds without a message after which it ends
//                         (default 300), so that a forgotten stand-in goes
//   KELVO_STANDIN_PROJECTS the root directory of the projects it serves
//                         (each directory under it a project); unset, it
//                         echoes every request
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "standins/dataserver/DataServerStandin.h"
#include "utility/UtlExcept.h"

namespace {

std::string environment(char const* name, char const* fallback) {
  char const* value = std::getenv(name);
  return value != nullptr ? value : fallback;
}

// Into the background: a new session, the standard streams on /dev/null and
// no descriptor of the starting process kept (its pipes would otherwise stay
// open as long as the stand-in runs).
bool daemonize() {
  pid_t child = ::fork();
  if (child < 0) return false;
  if (child > 0) ::_exit(0);
  ::setsid();
  int null = ::open("/dev/null", O_RDWR);
  if (null >= 0) {
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
  }
  if (::close_range(3, ~0u, 0) != 0) {
    long last = ::sysconf(_SC_OPEN_MAX);
    for (int fd = 3; fd < last && fd < 65536; ++fd) ::close(fd);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string logFile = environment("KELVO_STANDIN_LOG", "");
  std::string script = environment("KELVO_STANDIN_SCRIPT", "echo");
  float idle = float(std::atof(environment("KELVO_STANDIN_IDLE", "300").c_str()));
  if (idle <= 0) idle = 300;

  DataServerStandin::Mode mode = DataServerStandin::modeOf(script, logFile);
  DataServerStandin server(logFile, mode, idle, environment("KELVO_STANDIN_PROJECTS", ""));
  if (argc < 3) {
    server.log("error usage: kelvo_dataserver_standin TYPE ADDRESS [-build NUMBER] [-v RELEASE]");
    return 2;
  }
  // Logged before the stand-in goes into the background, so that the line
  // is there when the command that started it returns: the next run counts
  // it to find its own entry of the script, however late this one comes to
  // run in the background.
  std::string arguments = "start";
  for (int i = 1; i < argc; ++i) arguments += std::string(" ") + argv[i];
  server.log(arguments);
  if (!daemonize()) {
    server.log("error cannot fork");
    return 1;
  }
  try {
    return server.run(hString(argv[2]));
  } catch (UtlExcept const& e) {
    server.log(std::string("error ") + e.getReason().c_str());
    return 2;
  }
}
