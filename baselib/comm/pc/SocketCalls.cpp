// The table of the system calls that reach the communication peers.
#include "baselib/comm/pc/SocketCalls.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cstring>

namespace {

void sleepSeconds(unsigned seconds) {
  // Resumes after interruptions: the pause is always the whole time.
  while (seconds > 0) seconds = ::sleep(seconds);
}

// fcntl is variadic, so this wrapper fixes its third argument as an int to give it the table's
// function pointer type.
int fcntlCall(int fd, int command, int argument) { return ::fcntl(fd, command, argument); }

// The initialisers must follow the struct's field order: connect, read, writev, accept,
// getaddrinfo, getnameinfo, sleep, fcntl, sendmsg.
SocketCalls const theSystem = {::connect,     ::read,       ::writev,     ::accept,
                               ::getaddrinfo, ::getnameinfo, sleepSeconds, fcntlCall, ::sendmsg};

}  // namespace

SocketCalls& SocketCalls::get() {
  // A copy made on the first call. Replacing an entry through get() changes only this copy, so
  // system() still gives the real calls.
  static SocketCalls calls = theSystem;
  return calls;
}

SocketCalls const& SocketCalls::system() { return theSystem; }

int SocketCalls::resolve(std::string const& host, sockaddr_in& address) {
  addrinfo hints;
  std::memset(&hints, 0, sizeof hints);
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  int code = get().getaddrinfo(host.c_str(), nullptr, &hints, &found);
  if (code != 0) return code;
  // Only the first result is used. It must hold at least a whole sockaddr_in, because the copy
  // below reads sizeof address bytes.
  if (found == nullptr || found->ai_addr == nullptr || found->ai_addrlen < sizeof(sockaddr_in)) {
    if (found != nullptr) freeaddrinfo(found);
    return EAI_NONAME;
  }
  std::memcpy(&address, found->ai_addr, sizeof address);
  freeaddrinfo(found);
  return 0;
}
