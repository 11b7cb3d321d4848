#ifndef BASELIB_COMM_TESTING_SCRIPTEDCALLS_H
#define BASELIB_COMM_TESTING_SCRIPTEDCALLS_H

// Test support of the base communication: scripts what the system answers
// the communication libraries where loopback cannot produce it. useScript()
// puts the scripted calls into the process's SocketCalls table; each call
// takes the next step of its queue (an empty queue, or a step of 0, calls
// the system), so a test states only the answers that matter:
//
//   commtest::useScript();
//   commtest::script().connect = {EINTR, ENETUNREACH};   // then the real connect
//   commtest::script().unresolvable = {".invalid"};       // names ending so are not found
//   commtest::script().loopback = {"-twin"};              // names ending so are this host
//
// Steps of connect, read, writev, accept and fcntl: an errno value to fail with
// (result -1), kNoErrno to fail with errno 0, or 0 to call the system. The
// pauses the libraries ask for are counted, not slept.

#include <errno.h>
#include <fcntl.h>

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "baselib/comm/pc/SocketCalls.h"

namespace commtest {

constexpr int kNoErrno = -1;

struct Script {
  std::deque<int> connect;
  std::deque<int> read;
  std::deque<int> writev;
  std::deque<int> accept;
  // Every read returns at most this many bytes when above 0.
  size_t readPiece = 0;
  // The bytes each writev was given, in order.
  std::vector<size_t> writeSizes;
  // Host names ending in one of these are not found by the resolver.
  std::vector<std::string> unresolvable;
  // Host names ending in one of these resolve to the loopback address.
  std::vector<std::string> loopback;
  // Resolver codes for the next address-to-name look-ups (0: the system's answer).
  std::deque<int> nameLookup;
  // Names for the next address-to-name look-ups that succeed (taken after nameLookup).
  std::deque<std::string> hostNames;
  // Pauses asked for, and their seconds in all.
  int sleeps = 0;
  unsigned sleptSeconds = 0;
  // Steps of the descriptor-flag calls, and the F_SETFL calls made.
  std::deque<int> fcntl;
  int setFlags = 0;
};

inline Script& script() {
  static Script s;
  return s;
}

namespace detail {

// The next step of a queue: true (errno set) when the call is to fail.
inline bool failNext(std::deque<int>& steps) {
  if (steps.empty()) return false;
  int step = steps.front();
  steps.pop_front();
  if (step == 0) return false;
  errno = step == kNoErrno ? 0 : step;
  return true;
}

inline bool endsWith(std::string const& text, std::string const& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

inline int scriptedConnect(int fd, sockaddr const* address, socklen_t length) {
  if (failNext(script().connect)) return -1;
  return SocketCalls::system().connect(fd, address, length);
}

inline ssize_t scriptedRead(int fd, void* buffer, size_t count) {
  if (failNext(script().read)) return -1;
  if (script().readPiece > 0 && count > script().readPiece) count = script().readPiece;
  return SocketCalls::system().read(fd, buffer, count);
}

inline ssize_t scriptedWritev(int fd, iovec const* pieces, int count) {
  size_t total = 0;
  for (int k = 0; k < count; ++k) total += pieces[k].iov_len;
  script().writeSizes.push_back(total);
  if (failNext(script().writev)) return -1;
  return SocketCalls::system().writev(fd, pieces, count);
}

inline int scriptedAccept(int fd, sockaddr* address, socklen_t* length) {
  if (failNext(script().accept)) return -1;
  return SocketCalls::system().accept(fd, address, length);
}

inline int scriptedGetaddrinfo(char const* host, char const* service, addrinfo const* hints, addrinfo** result) {
  if (host != nullptr)
    for (std::string const& tail : script().unresolvable)
      if (endsWith(host, tail)) return EAI_NONAME;
  if (host != nullptr)
    for (std::string const& tail : script().loopback)
      if (endsWith(host, tail)) return SocketCalls::system().getaddrinfo("127.0.0.1", service, hints, result);
  return SocketCalls::system().getaddrinfo(host, service, hints, result);
}

inline int scriptedGetnameinfo(sockaddr const* address, socklen_t length, char* host, socklen_t hostLength,
                               char* service, socklen_t serviceLength, int flags) {
  std::deque<int>& steps = script().nameLookup;
  if (!steps.empty()) {
    int code = steps.front();
    steps.pop_front();
    if (code != 0) return code;
  }
  if (!script().hostNames.empty() && host != nullptr && hostLength > 0) {
    std::string name = script().hostNames.front();
    script().hostNames.pop_front();
    std::snprintf(host, hostLength, "%s", name.c_str());
    return 0;
  }
  return SocketCalls::system().getnameinfo(address, length, host, hostLength, service, serviceLength, flags);
}

inline void scriptedSleep(unsigned seconds) {
  ++script().sleeps;
  script().sleptSeconds += seconds;
}

inline int scriptedFcntl(int fd, int command, int argument) {
  if (command == F_SETFL) ++script().setFlags;
  if (failNext(script().fcntl)) return -1;
  return SocketCalls::system().fcntl(fd, command, argument);
}

}  // namespace detail

// Puts the scripted calls in place for the rest of the process.
inline void useScript() {
  SocketCalls& calls = SocketCalls::get();
  calls.connect = detail::scriptedConnect;
  calls.read = detail::scriptedRead;
  calls.writev = detail::scriptedWritev;
  calls.accept = detail::scriptedAccept;
  calls.getaddrinfo = detail::scriptedGetaddrinfo;
  calls.getnameinfo = detail::scriptedGetnameinfo;
  calls.sleep = detail::scriptedSleep;
  calls.fcntl = detail::scriptedFcntl;
}

}  // namespace commtest

#endif
