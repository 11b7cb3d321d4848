#include "utility/hStackDump.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

extern char** environ;

bool hStackDump::myIsEnabled = true;

namespace {

// Longest part of one output line that is kept.
constexpr std::size_t maxLineLength = 512;
// The debugger is killed when it has not finished after this many seconds.
constexpr int debuggerTimeLimit = 90;

bool writeAll(int fd, char const* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

double secondsNow() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Runs command through "/bin/sh -c" with standard output and standard error
// going into one pipe; output gets what the pipe delivered. True only when the
// command ended normally with exit status 0 within the time limit.
bool runCommand(char const* command, std::string& output) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  // Own process group (so a debugger that hangs can be killed with its
  // shell) and no signals blocked, whatever the host process blocks.
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);

  char shell[] = "/bin/sh";
  char option[] = "-c";
  std::string commandCopy(command);
  char* argv[] = {shell, option, &commandCopy[0], nullptr};
  pid_t child = -1;
  int spawned = posix_spawn(&child, shell, &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(fds[1]);
  if (spawned != 0) {
    ::close(fds[0]);
    return false;
  }

  bool timedOut = false;
  double deadline = secondsNow() + debuggerTimeLimit;
  char buf[4096];
  for (;;) {
    double left = deadline - secondsNow();
    if (left <= 0) {
      timedOut = true;
      break;
    }
    pollfd p = {fds[0], POLLIN, 0};
    int ready = ::poll(&p, 1, static_cast<int>(left * 1000) + 1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (ready == 0) continue;
    ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      break;
    }
    if (n == 0) break;
    output.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);

  if (timedOut) {
    ::kill(-child, SIGKILL);
    // A debugger killed while attached may leave this process stopped.
    ::kill(::getpid(), SIGCONT);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return !timedOut && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

void hStackDump::enable(bool on) { myIsEnabled = on; }

bool hStackDump::isEnabled() { return myIsEnabled; }

void hStackDump::get(hString& out) {
  if (!myIsEnabled) {
    out = "Stack dumping disabled!";
    return;
  }

  int pid = static_cast<int>(::getpid());
  char commands[256];
  std::snprintf(commands, sizeof commands, "attach %d\nset prompt\nwhere\ndetach\nshell kill -CONT %d\nquit\nEOF\n",
                pid, pid);

  // A fresh file of this process only (mode 0600), never a predictable name.
  char fileName[] = "/tmp/stackdump.cmds.XXXXXX";
  int fd = ::mkstemp(fileName);
  if (fd < 0 || !writeAll(fd, commands, std::strlen(commands))) {
    if (fd >= 0) {
      ::close(fd);
      ::unlink(fileName);
    }
    out.printf("Could not open the stack dump temporary file '%s'!", fileName);
    return;
  }
  ::close(fd);

  char command[64 + sizeof fileName];
  std::snprintf(command, sizeof command, "gdb -batch -x %s", fileName);
  std::string output;
  bool succeeded = runCommand(command, output);
  ::unlink(fileName);

  bool anyLine = false;
  if (succeeded) {
    std::string appended;
    std::size_t start = 0;
    while (start < output.size()) {
      std::size_t end = output.find('\n', start);
      if (end == std::string::npos) end = output.size();
      if (!anyLine) {
        std::string first(command);
        appended += "Output from " + first.substr(0, first.find(' ')) + "\n";
        anyLine = true;
      }
      appended.append(output, start, std::min(end - start, maxLineLength));
      appended += '\n';
      start = end + 1;
    }
    if (anyLine) out += appended.c_str();
  }
  if (!anyLine) out = "No debugger found\n";
}

void hStackDump::print() {
  hString text;
  get(text);
  std::fputs("\n", stdout);
  std::fwrite(text.c_str(), 1, static_cast<std::size_t>(text.length()), stdout);
  std::fputs("\n", stdout);
  std::fflush(stdout);
}
