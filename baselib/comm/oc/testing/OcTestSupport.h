#ifndef BASELIB_COMM_OC_TESTING_OCTESTSUPPORT_H
#define BASELIB_COMM_OC_TESTING_OCTESTSUPPORT_H

// Test support of OC: the terminal dialogue of a scenario run in a forked
// child (commtest::runChild), its standard input fed from a text.

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "baselib/base/UtEnvironment.h"

namespace octest {

// This host's name as OC sees it.
inline std::string thisHost() {
  char name[129] = "";
  if (UT_hostname(name, 128) != 0) name[0] = '\0';
  return name;
}

// The settings of a daemon on host whose port the service file names.
inline std::vector<std::pair<std::string, std::string>> daemonSettings(std::string const& host,
                                                                        std::string const& services) {
  return {{"OPDAEMON_HOST", host}, {"OPDAEMON_LOGLABEL", "no"}, {"CC_SERVICEFILE", services}};
}

// Makes standard input a pipe that holds input and then ends.
inline void feedInput(std::string const& input) {
  int fds[2];
  if (::pipe(fds) != 0) std::abort();
  if (::write(fds[1], input.data(), input.size()) != static_cast<ssize_t>(input.size())) std::abort();
  ::close(fds[1]);
  // With standard input closed the pipe's reading end is already descriptor 0.
  if (fds[0] == 0) return;
  ::dup2(fds[0], 0);
  ::close(fds[0]);
}

}  // namespace octest

#endif
