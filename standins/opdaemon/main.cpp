// The operator-daemon stand-in program:
//   kelvo_opdaemon_standin
// It prints "port <n>" on standard output once it listens and serves until
// it is killed (see OpDaemonStandin). Environment:
//   KELVO_OPDAEMON_SCRIPT  the script file (none: the defaults)
//   KELVO_OPDAEMON_LOG     the log of every message received (appended to)
#include <cstdio>
#include <cstdlib>
#include <string>

#include "standins/opdaemon/OpDaemonStandin.h"

int main() {
  char const* script = std::getenv("KELVO_OPDAEMON_SCRIPT");
  char const* log = std::getenv("KELVO_OPDAEMON_LOG");
  OpDaemonStandin daemon(script != nullptr ? script : "", log != nullptr ? log : "");
  int port = daemon.listen();
  if (port < 0) return 2;
  std::printf("port %d\n", port);
  std::fflush(stdout);
  daemon.serve();
  return 0;
}
