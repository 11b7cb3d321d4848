/*
 * Implements a stream channel over TCP or Unix-domain sockets. createRemote and createLocal bind
 * and listen, accept takes the first acceptable peer, and connectRemote and connectLocal connect
 * outward. TCP channels exchange a 4-byte byte-order word so that each end knows whether to swap,
 * while local channels accept only peers of the same effective user. Every set-up starts with
 * myRestart, so a Socket can be reused; myListenDescriptor holds the created socket and
 * myDescriptor the connected one, and the two are equal on the connecting side. Transfers accept
 * lazily, waits go through SelectSet, and failed system calls go through myFail, which closes
 * before reporting.
 */
#include "client/Socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

#include "client/CommChanAddress.h"
#include "client/SelectSet.h"
#include "baselib/comm/pc/TcpPeerOwner.h"
#include "utility/Message.h"
#include "utility/SystemPropertyManager.h"
#include "utility/hUtl.h"

// counter counts live Socket objects, sequence numbers sockets and generated socket file names,
// and the default buffer size of 1 MiB is applied to each new socket.
std::atomic<int> Socket::counter(0);
std::atomic<int> Socket::sequence(0);
std::atomic<int> Socket::myDefaultBufferSize(1048576);

namespace {

// The byte-order word both ends of a TCP channel send in their own order.
// Its byte-reversed form differs from it.
constexpr std::int32_t kByteOrderWord = 0x4B564C4F;

// Reverses the four bytes, so 0x11223344 becomes 0x44332211. A word sent by a host of the other
// byte order reads in this form.
std::int32_t reversedWord(std::int32_t word) {
  std::uint32_t u = std::uint32_t(word);
  u = (u >> 24) | ((u >> 8) & 0xFF00u) | ((u << 8) & 0xFF0000u) | (u << 24);
  return std::int32_t(u);
}

constexpr int kBacklog = 5;

// The longest socket file name a Unix-domain address holds (with its NUL).
constexpr int kMaxLocalName = int(sizeof(sockaddr_un::sun_path)) - 1;

// The configured port range, read once per process by the first listener
// of any thread.
enum class RangeState { unread, none, valid, invalid };
// rangeMutex guards the three values below, and myBind copies them while holding it.
std::mutex rangeMutex;
RangeState rangeState = RangeState::unread;
int rangeFirst = 0;
int rangeLast = 0;

// Names a Unix-domain listener of the channel's own choosing skips when
// files of those names exist, before it gives up.
constexpr int kTakenNames = 1000;

// Uses monotonic seconds, which clock changes do not affect, for deadlines that span several
// waits.
double monotonicNow() {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Flushes at once so the line appears before any fatal report that follows it.
void printLine(char const* format, int error) {
  std::printf(format, error);
  std::fflush(stdout);
}

}  // namespace

// Sequence numbers start at 1 and are distinct per socket; they name the socket files that
// createLocal chooses.
Socket::Socket() : mySequence(++sequence), myOwnsFile(false) {
  mySetup();
  myInit();
}

Socket::~Socket() {
  close();
  --counter;
}

void Socket::mySetup() { ++counter; }

// Resets every field to the closed, unconnected state. It closes nothing, so open descriptors must
// be closed first, as myRestart does.
void Socket::myInit() {
  myClosed = true;
  myPortNumber = -1;
  myListenDescriptor = UNUSED;
  myDescriptor = UNUSED;
  myBufferSize = 0;
  myConnected = false;
  myByteOrderCheck = false;
  myHostName.erase();
  myLocalName[0] = '\0';
  myHaveByteOrder = false;
  myOwnsFile = false;
  mySocketReceiveTimeout = 0;
  mySocketSendTimeout = 0;
  mySocketMiscTimeout = 0;
  myPeerAddresses.clear();
}

void Socket::myRestart() {
  close();
  myInit();
}

int Socket::getDefaultBufferSize() { return myDefaultBufferSize; }

void Socket::setDefaultBufferSize(int size) { myDefaultBufferSize = size; }

// --- socket set-up -------------------------------------------------------------------------

void Socket::myCreateSocket(int family) {
  // Close-on-exec from the start, so that a program started meanwhile by
  // another thread does not inherit the descriptor.
  myListenDescriptor = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (myListenDescriptor < 0) {
    int error = errno;
    myListenDescriptor = UNUSED;  // nothing to close: the channel is still closed
    myFail(error, " Socket::myCreateSocket", "Socket::myCreateSocket", "Error %d calling socket()");
  }
  // From here close() has a descriptor to release, so each failure below goes through myFail,
  // which closes.
  myClosed = false;
  int size = myDefaultBufferSize;
  // A default of 0 or less leaves the system's buffer sizes.
  if (size > 0) {
    if (::setsockopt(myListenDescriptor, SOL_SOCKET, SO_SNDBUF, &size, sizeof size) != 0) {
      myFail(errno, "Socket::myCreateSocket - setsockopt(SO_SNDBUF)", "Socket::myCreateSocket",
             "Error %d calling setsockopt()");
    }
    if (::setsockopt(myListenDescriptor, SOL_SOCKET, SO_RCVBUF, &size, sizeof size) != 0) {
      myFail(errno, "Socket::myCreateSocket - setsockopt(SO_RCVBUF)", "Socket::myCreateSocket",
             "Error %d calling setsockopt()");
    }
  }
}

// A zero-second linger makes close reset the connection and drop unsent data instead of waiting.
// It applies to the connected descriptor, or else to the listening one.
void Socket::myLinger() {
  int descriptor = myDescriptor != UNUSED ? myDescriptor : myListenDescriptor;
  if (descriptor == UNUSED) return;
  struct linger value;
  value.l_onoff = 1;
  value.l_linger = 0;
  if (::setsockopt(descriptor, SOL_SOCKET, SO_LINGER, &value, sizeof value) != 0) {
    myFail(errno, "Socket::myLinger", "Socket::myLinger", "Error %d calling setsockopt(SO_LINGER)");
  }
}

// SO_REUSEADDR lets bind take a port still held by connections of a closed listener.
void Socket::myReuse() {
  if (myListenDescriptor == UNUSED) return;
  int on = 1;
  if (::setsockopt(myListenDescriptor, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
    myFail(errno, "Socket::myReuse", "Socket::myReuse", "Error %d calling setsockopt(SO_REUSEADDR)");
  }
}

void Socket::myKeepAlive(int descriptor) {
  // Negative descriptors are skipped.
  if (descriptor < 0) return;
  int on = 1;
  if (::setsockopt(descriptor, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) != 0) {
    myFail(errno, "Socket::myKeepAlive:setsockopt()", "Socket::myKeepAlive",
           "Error %d calling setsockopt(SO_KEEPALIVE) on channel.");
  }
}

// --- listening ---------------------------------------------------------------------------

CommChan::StatusType Socket::createRemote(int& port) {
  // Port 0 asks for any port: one from the configured range if there is a range, otherwise one the
  // system picks. The chosen port is written back into port.
  myRestart();
  if (port < 0 || port > 65535) Message::fatal("Socket::createRemote", 0, "Invalid port %d", port);
  // This marks the channel as TCP, so accept checks peers and exchanges byte-order words, and
  // getAddress reports the port.
  myByteOrderCheck = true;
  myCreateSocket(AF_INET);
  struct sockaddr_in address;
  std::memset(&address, 0, sizeof address);
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  address.sin_port = htons(std::uint16_t(port));
  StatusType status = myBind(port, &address);
  // INUSE leaves the socket open until close, the destructor or the next set-up.
  if (status != OK) return status;
  myPortNumber = port;
  if (::listen(myListenDescriptor, kBacklog) != 0) {
    myFail(errno, " Socket::createRemote-listen", "Socket::createRemote", "Error %d calling listen()");
  }
  myKeepAlive(myListenDescriptor);
  return OK;
}

// Binds the listening socket to addressPointer, which is a sockaddr_in, and picks the port when
// port is 0.
CommChan::StatusType Socket::myBind(int& port, void* addressPointer) {
  char const* origin = "Socket::myBind";
  struct sockaddr_in* address = static_cast<struct sockaddr_in*>(addressPointer);
  RangeState state;
  int first;
  int last;
  {
    std::lock_guard<std::mutex> lock(rangeMutex);
    // Only the first caller in the process reads USE_PORT_RANGE, and later callers reuse the
    // stored state.
    if (rangeState == RangeState::unread) {
      // A setting that cannot be read stays invalid for the process.
      rangeState = RangeState::invalid;
      if (!SystemPropertyManager::hasSystemProperty("COMMCHAN", "USE_PORT_RANGE")) {
        rangeState = RangeState::none;
      } else {
        SystemProperty range = SystemPropertyManager::getSystemProperty("COMMCHAN", "USE_PORT_RANGE");
        rangeFirst = range.getInt32Value(0);
        rangeLast = range.getInt32Value(1);
        // Both ends must be above 1024 and at most 65535, in order. For example, 40000:40100 is
        // valid, while 1024:2000 and 5000:4000 are not.
        bool valid = rangeFirst > 1024 && rangeLast > 1024 && rangeFirst <= rangeLast && rangeLast <= 65535;
        rangeState = valid ? RangeState::valid : RangeState::invalid;
      }
    }
    state = rangeState;
    first = rangeFirst;
    last = rangeLast;
  }
  // An invalid range is fatal on every bind, even when the port is fixed.
  if (state == RangeState::invalid) {
    close();
    Message::fatal(origin, 0, "Invalid port range specified (%d:%d)!", first, last);
  }

  if (port == 0 && state == RangeState::valid) {
    // Ports are tried upward from first, and the first one that binds is kept.
    for (int candidate = first; candidate <= last; ++candidate) {
      address->sin_port = htons(std::uint16_t(candidate));
      if (::bind(myListenDescriptor, reinterpret_cast<struct sockaddr*>(address), sizeof *address) == 0) {
        port = candidate;
        myReuse();
        return OK;
      }
    }
    close();
    Message::fatal(origin, 0, "No free ports available in the range %d to %d!", first, last);
  }

  // For a fixed port, reuse is set before bind so that a recently closed listener on that port
  // does not block it.
  if (port != 0) myReuse();
  if (::bind(myListenDescriptor, reinterpret_cast<struct sockaddr*>(address), sizeof *address) != 0) {
    int error = errno;
    printLine("Socket::myBind error %d\n", error);
    // A taken port comes back as INUSE so the caller can try another port, and any other error is
    // fatal.
    if (error == EADDRINUSE) return INUSE;
    myFail(error, "Socket::myBind", origin, "Error %d calling bind()");
  }
  // With no range in use, the system picked the port, and getsockname reads it back.
  if (port == 0) {
    struct sockaddr_in bound;
    socklen_t length = sizeof bound;
    if (::getsockname(myListenDescriptor, reinterpret_cast<struct sockaddr*>(&bound), &length) != 0) {
      myFail(errno, "Socket::myBind", origin, "Error %d calling getsockname()");
    }
    port = ntohs(bound.sin_port);
  }
  return OK;
}

void Socket::myCheckLocalName(char const* origin, char const* name) {
  // A name may have at most kMaxLocalName characters so that it fits sun_path with its NUL. With a
  // 108-byte sun_path, that is 107 characters.
  if (std::strlen(name) > size_t(kMaxLocalName))
    Message::fatal(origin, 0, "The socket name %s is too long (at most %d characters).", name, kMaxLocalName);
}

CommChan::StatusType Socket::createLocal(char const* name) {
  char const* origin = "Socket::createLocal";
  myRestart();
  // A null or empty name lets the channel choose /tmp/Socket_<pid>.<sequence>. A given name must
  // not exist yet, because it is never replaced.
  bool chosen = name == nullptr || name[0] == '\0';
  if (chosen) {
    std::snprintf(myLocalName, sizeof myLocalName, "/tmp/Socket_%d.%d", hUtl::getpid(), mySequence);
  } else {
    myCheckLocalName(origin, name);
    std::strcpy(myLocalName, name);
  }
  myCreateSocket(AF_UNIX);
  for (int taken = 0;; ++taken) {
    struct sockaddr_un address;
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // The copy includes the NUL, which fits because myCheckLocalName or the snprintf bound limited
    // the length.
    std::memcpy(address.sun_path, myLocalName, std::strlen(myLocalName) + 1);
    if (::bind(myListenDescriptor, reinterpret_cast<struct sockaddr*>(&address), sizeof address) == 0) break;
    int error = errno;
    // A name of the channel's choosing that is taken (a file left behind,
    // or one that another user put there) gives way to the next one.
    if (chosen && error == EADDRINUSE && taken < kTakenNames) {
      // ++sequence yields a number that no other socket in the process gets, so retries never
      // collide with sibling sockets.
      std::snprintf(myLocalName, sizeof myLocalName, "/tmp/Socket_%d.%d", hUtl::getpid(), ++sequence);
      continue;
    }
    printLine("Socket::createLocal-bind error %d\n", error);
    if (error == EADDRINUSE) return INUSE;  // the file is someone else's: never removed by this channel
    myFail(error, " Socket::createLocal-bind", origin, "Error %d from bind()");
  }
  // From here close() removes the socket file.
  myOwnsFile = true;
  // Owner-only access before anyone can connect (nobody can before listen).
  if (::chmod(myLocalName, S_IRUSR | S_IWUSR) != 0) {
    myFail(errno, " Socket::createLocal-chmod", origin, "Error %d from chmod()");
  }
  if (::listen(myListenDescriptor, kBacklog) != 0) {
    myFail(errno, " Socket::createLocal-listen", origin, "Error %d from listen()");
  }
  return OK;
}

// Compares the peer's effective user with this process's user. When the credentials cannot be
// read, it returns false, so the peer is refused.
bool Socket::myPeerIsOwner(int descriptor) const {
  struct ucred peer;
  socklen_t length = sizeof peer;
  if (::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0) return false;
  return peer.uid == ::geteuid();
}

// Waits on the listener for a peer and makes it the connected one. Refused peers are closed and
// the wait resumes, and TIMEOUT comes back once the misc time-out is spent.
CommChan::StatusType Socket::accept() {
  // A channel that connected by itself has nothing to accept.
  if (myConnected && myDescriptor != UNUSED && myDescriptor == myListenDescriptor) return OK;
  // A peer that is already connected is dropped, so each accept replaces it.
  if (myConnected && myDescriptor != UNUSED) myDropPeer();
  // One deadline for the wait and for the byte-order word of each peer
  // taken meanwhile: peers refused on the way do not extend it.
  double deadline = mySocketMiscTimeout > 0 ? monotonicNow() + double(mySocketMiscTimeout) : 0;
  for (;;) {
    // A positive time-out waits for what is left of the deadline, a negative one waits without
    // limit, and zero skips the wait and lets accept4 block.
    if (deadline > 0) {
      float left = float(deadline - monotonicNow());
      if (left <= 0 || !waitOn(left, READ)) return TIMEOUT;
    } else if (mySocketMiscTimeout < 0 && !waitOn(mySocketMiscTimeout, READ)) {
      return TIMEOUT;
    }
    int descriptor;
    do {
      // An interrupted call, or a peer that vanished before it was taken, is retried.
      descriptor = ::accept4(myListenDescriptor, nullptr, nullptr, SOCK_CLOEXEC);
    } while (descriptor < 0 && (errno == EINTR || errno == ECONNABORTED));
    if (descriptor < 0) {
      int error = errno;
      std::perror(" Socket::accept");
      Message::fatal("Socket:accept", 0, "Error %d calling accept()", error);
    }
    // On a Unix-domain channel only the same user's processes are taken, and no handshake follows.
    if (!myByteOrderCheck) {
      if (!myPeerIsOwner(descriptor)) {
        ::close(descriptor);
        Message::info("Socket::accept", 0, "Refused a connection to %s from a process of another user.",
                      myLocalName);
        continue;
      }
      myDescriptor = descriptor;
      myConnected = true;
      return OK;
    }
    hString peer;
    if (!myPeerIsExpected(descriptor, peer)) {
      ::close(descriptor);
      Message::info("Socket::accept", 0, "Refused a connection from %s, which is not an expected peer address.",
                    peer.c_str());
      continue;
    }
    // The peer is also refused when TcpPeerOwner::mayTake declines the connection.
    if (!TcpPeerOwner::mayTake(descriptor)) {
      ::close(descriptor);
      Message::info("Socket::accept", 0, "Refused a connection from %s, which belongs to another user.",
                    peer.c_str());
      continue;
    }
    myDescriptor = descriptor;
    myConnected = true;
    myLinger();
    myKeepAlive(myDescriptor);
    // The byte-order words. A peer that does not answer with the word is
    // not the one waited for (a port scanner, say): it is closed and the
    // wait goes on. One that says nothing until the deadline ends the wait.
    char word[4];
    std::memcpy(word, &kByteOrderWord, 4);
    int count = 0;
    // This end's word is sent first, then the peer's word is read within the same deadline, and
    // myTakeByteOrder decides the swap.
    StatusType status = myDoSend(word, 4, count);
    if (status == OK) status = myDoRead(word, 4, count, deadline);
    if (status == OK && myTakeByteOrder(word)) return OK;
    // Any failure drops only the peer, so the listener stays open for the next one.
    myDropPeer();
    if (status == TIMEOUT) return TIMEOUT;
    if (status == OK) {
      std::uint32_t got;
      std::memcpy(&got, word, 4);
      Message::info("Socket::accept", 0,
                    "Refused a connection from %s, whose first word 0x%08x is not the byte-order word.", peer.c_str(),
                    unsigned(got));
    } else {
      Message::info("Socket::accept", 0, "Refused a connection from %s, which ended before its byte-order word.",
                    peer.c_str());
    }
  }
}

// Closes only the connected descriptor and leaves the listener open.
void Socket::myDropPeer() {
  ::close(myDescriptor);
  myDescriptor = UNUSED;
  myConnected = false;
  myHaveByteOrder = false;
}

bool Socket::myPeerIsExpected(int descriptor, hString& peer) const {
  struct sockaddr_in address;
  socklen_t length = sizeof address;
  std::memset(&address, 0, sizeof address);
  char text[INET_ADDRSTRLEN] = "";
  if (::getpeername(descriptor, reinterpret_cast<struct sockaddr*>(&address), &length) != 0 ||
      address.sin_family != AF_INET || ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text) == nullptr) {
    peer = "an unknown address";
    return false;
  }
  peer = text;
  if (myPeerAddresses.empty()) return true;
  for (hString const& expected : myPeerAddresses)
    if (expected == text) return true;
  return false;
}

// The new list takes effect on the next accept.
void Socket::setPeerAddresses(std::vector<hString> const& addresses) { myPeerAddresses = addresses; }

// --- connecting ----------------------------------------------------------------------------

CommChan::StatusType Socket::myFinishConnect(float timeout, char const* origin, bool& retry) {
  // Waits until the socket is writable, which means the pending connect has ended, and then reads
  // its outcome from SO_ERROR.
  retry = false;
  if (!waitOn(timeout, WRITE)) return TIMEOUT;
  int pending = 0;
  socklen_t length = sizeof pending;
  // When the outcome cannot be read, the connect is treated as done.
  if (::getsockopt(myDescriptor, SOL_SOCKET, SO_ERROR, &pending, &length) != 0) {
    std::perror("getsockopt");
    return OK;
  }
  if (pending == 0) return OK;
  // If the kernel gave up or a signal came, the caller connects again.
  if (pending == ETIMEDOUT || pending == EINTR) {
    retry = true;
    return OK;
  }
  if (pending == ECONNREFUSED) return NOTFOUND;
  myFail(pending, origin, origin, myByteOrderCheck ? "connect error: %d" : "Error %d from connect");
}

// A timeout of 0 makes a blocking connect. A positive timeout bounds all attempts together, in
// seconds, and a negative one lets each non-blocking attempt wait without limit.
CommChan::StatusType Socket::connectRemote(char const* host, int port, float timeout) {
  char const* origin = "Socket::connectRemote";
  myRestart();
  if (port < 0 || port > 65535) Message::fatal(origin, 0, "Invalid port %d", port);
  myPortNumber = port;
  myHostName = host ? host : "";
  myByteOrderCheck = true;
  // This is set early because waitOn uses myGetChannel, which gives myDescriptor only while
  // connected.
  myConnected = true;

  struct addrinfo hints;
  std::memset(&hints, 0, sizeof hints);
  // Only IPv4 is used, and the first address found is taken.
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  struct addrinfo* found = nullptr;
  int lookup = ::getaddrinfo(myHostName.c_str(), nullptr, &hints, &found);
  if (lookup != 0 || found == nullptr) {
    std::fprintf(stderr, "%s: %s\n", origin, ::gai_strerror(lookup));
    myConnected = false;
    Message::fatal(origin, 0, "gethostbyname error: %d", lookup);
  }
  struct sockaddr_in address;
  std::memcpy(&address, found->ai_addr, sizeof address);
  ::freeaddrinfo(found);
  address.sin_port = htons(std::uint16_t(port));

  myCreateSocket(AF_INET);
  // One socket serves as both descriptors, so close() closes it only once.
  myDescriptor = myListenDescriptor;
  struct sockaddr* target = reinterpret_cast<struct sockaddr*>(&address);

  if (timeout == 0) {
    StatusType status = myConnectBlocking(target, sizeof address, origin, true, "connect error: %d");
    if (status != OK) return status;
  } else {
    // Bounded: a non-blocking connect and a wait for it to finish. Repeated
    // attempts (the kernel gave up, or a signal came) share the time-out.
    double deadline = monotonicNow() + double(timeout);
    for (;;) {
      // The socket is non-blocking only for the connect itself; restore puts back the original
      // flags so that later send and recv block.
      int flags = ::fcntl(myDescriptor, F_GETFL, 0);
      if (flags < 0 || ::fcntl(myDescriptor, F_SETFL, flags | O_NONBLOCK) < 0) {
        myFail(errno, origin, origin, "socket ioctl error: %d");
      }
      auto restore = [&] { ::fcntl(myDescriptor, F_SETFL, flags); };
      if (::connect(myDescriptor, target, sizeof address) == 0) {
        restore();
        break;
      }
      int error = errno;
      if (error != EINPROGRESS) {
        restore();
        // The connect is retried at once until the deadline passes, or without limit when the
        // timeout is negative.
        if (error == ETIMEDOUT || error == EINTR) {
          if (timeout > 0 && monotonicNow() >= deadline) return TIMEOUT;
          continue;
        }
        if (error == ECONNREFUSED) return NOTFOUND;
        myFail(error, origin, origin, "connect error: %d");
      }
      // A deadline that has already passed is clamped to 1 microsecond, because a negative wait
      // would mean no limit. For example, 0.2 s past the deadline gives 0.000001, not -0.2.
      float left = timeout;
      if (timeout > 0) {
        left = float(deadline - monotonicNow());
        if (left <= 0) left = 0.000001f;
      }
      bool retry;
      StatusType status = myFinishConnect(left, origin, retry);
      restore();
      if (status != OK) return status;
      if (!retry) break;
      if (timeout > 0 && monotonicNow() >= deadline) return TIMEOUT;
    }
  }
  myLinger();
  myKeepAlive(myDescriptor);
  // The connecting side sends its word now and reads the peer's word on its first receiveChar8.
  return mySendMagic();
}

// Makes a blocking connect with no handshake. Because refusedIsNotFound is false, a refused
// connection is fatal here.
CommChan::StatusType Socket::connectLocal(char const* name) {
  char const* origin = "Socket::connectLocal";
  myRestart();
  myByteOrderCheck = false;
  if (name == nullptr || name[0] == '\0') Message::fatal(origin, 0, "A name must be given for the local connection");
  myCheckLocalName(origin, name);
  myConnected = true;
  std::strcpy(myLocalName, name);
  myCreateSocket(AF_UNIX);
  myDescriptor = myListenDescriptor;
  struct sockaddr_un address;
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, myLocalName, std::strlen(myLocalName) + 1);
  return myConnectBlocking(&address, sizeof address, origin, false, "Error %d from connect");
}

// Repeated when the kernel gave up; after a signal the connect goes on in
// the background, and its result is waited for.
CommChan::StatusType Socket::myConnectBlocking(void const* target, unsigned int length, char const* origin,
                                               bool refusedIsNotFound, char const* failFormat) {
  for (;;) {
    if (::connect(myDescriptor, static_cast<struct sockaddr const*>(target), socklen_t(length)) == 0) return OK;
    int error = errno;
    // ETIMEDOUT is retried without limit.
    if (error == ETIMEDOUT) continue;
    if (error == EINTR) {
      bool retry;
      StatusType status = myFinishConnect(FOREVER, origin, retry);
      if (status != OK) return status;
      if (retry) continue;
      return OK;
    }
    if (error == ECONNREFUSED && refusedIsNotFound) return NOTFOUND;
    myFail(error, origin, origin, failFormat);
  }
}

// --- byte-order handshake -------------------------------------------------------------------

CommChan::StatusType Socket::mySendMagic() {
  // A failed send is fatal here, unlike in accept, where the peer is only refused.
  char bytes[4];
  std::memcpy(bytes, &kByteOrderWord, 4);
  int sent = 0;
  StatusType status = myDoSend(bytes, 4, sent);
  if (status != OK)
    Message::fatal("Socket::mySendMagic", 0, "Bad status %s sending magic number.", CommChan::status(status));
  if (sent != 4) Message::fatal("Socket::mySendMagic", 0, "Wrong number of bytes sent %d, should be %d.", sent, 4);
  return OK;
}

// Reads within the receive time-out. A word that is neither form of the byte-order word is fatal.
CommChan::StatusType Socket::myReceiveMagic() {
  char bytes[4];
  int got = 0;
  StatusType status = myDoRead(bytes, 4, got);
  if (status != OK) return status;
  if (!myTakeByteOrder(bytes)) {
    std::int32_t word;
    std::memcpy(&word, bytes, 4);
    Message::fatal("Socket::myReceiveMagic", 0,
                   "Did not receive internal MAGIC number. Got %d (0x%x) instead. Read %d bytes.\n", word,
                   unsigned(word), got);
  }
  return OK;
}

// Reads the peer's word in this host's order. An equal word means the same byte order, and the
// reversed form means every later transfer is swapped.
bool Socket::myTakeByteOrder(char const* bytes) {
  std::int32_t word;
  std::memcpy(&word, bytes, 4);
  if (word == reversedWord(kByteOrderWord)) {
    setSwap(true);
  } else if (word == kByteOrderWord) {
    setSwap(false);
  } else {
    return false;
  }
  myHaveByteOrder = true;
  return true;
}

// --- transfers -----------------------------------------------------------------------------

CommChan::StatusType Socket::sendChar8(char const* data, int count) {
  // A listener with no peer accepts one first, so the first transfer can wait up to the misc
  // time-out.
  if (myClosed) return CLOSED;
  if (!myConnected) {
    StatusType status = accept();
    if (status != OK) return status;
  }
  int sent = 0;
  return myDoSend(data, count, sent);
}

CommChan::StatusType Socket::receiveChar8(char* data, int count) {
  if (myClosed) return CLOSED;
  if (!myConnected) {
    StatusType status = accept();
    if (status != OK) return status;
  }
  // The peer's byte-order word is read once, before the first data.
  if (myByteOrderCheck && !myHaveByteOrder) {
    StatusType status = myReceiveMagic();
    if (status != OK) return status;
  }
  int got = 0;
  return myDoRead(data, count, got);
}

// Reads exactly n bytes into buffer and counts them in nRead, even on failure. A deadline of 0
// means there is none.
CommChan::StatusType Socket::myDoRead(char* buffer, int n, int& nRead, double deadline) {
  nRead = 0;
  // Up to 10 one-second retries on EAGAIN or ETIMEDOUT are made before BROKEN, so that case can
  // take 10 s.
  int budget = 10;
  // Without a receive time-out or a deadline, recv itself waits.
  bool bounded = mySocketReceiveTimeout > 0 || deadline > 0;
  while (nRead < n) {
    if (bounded) {
      // The wait for each read is the receive time-out, cut to the time left before the deadline.
      // For example, a 5 s receive time-out with 2 s left waits 2 s.
      float wait = mySocketReceiveTimeout > 0 ? mySocketReceiveTimeout : FOREVER;
      if (deadline > 0) {
        double left = deadline - monotonicNow();
        if (left <= 0) return TIMEOUT;
        if (wait < 0 || left < double(wait)) wait = float(left);
      }
      if (!waitOn(wait, READ)) return TIMEOUT;
    }
    ssize_t got = ::recv(myDescriptor, buffer + nRead, size_t(n - nRead), 0);
    if (got > 0) {
      nRead += int(got);
      continue;
    }
    // The peer ended the stream in order.
    if (got == 0) return CLOSED;
    int error = errno;
    if (error == EINTR) continue;
    if (error == ECONNABORTED || error == ECONNRESET) return CLOSED;
    if (error == EAGAIN || error == ETIMEDOUT || error == 0) {
      if (budget == 0) return BROKEN;
      --budget;
      hUtl::sleep(1.0f);
      continue;
    }
    std::printf("%s Error %d from recv()", "Socket::myDoRead", error);
    std::fflush(stdout);
    errno = error;
    std::perror("Socket::myDoRead");
    return BROKEN;
  }
  return OK;
}

CommChan::StatusType Socket::myDoSend(char const* buffer, int n, int& nSent) {
  // nSent counts the bytes sent, even when a failure status is returned.
  nSent = 0;
  int timeoutBudget = 10;
  // EAGAIN is retried twice at once and then gives INCOMPLETE with a partial nSent.
  int blockBudget = 2;
  while (nSent < n) {
    // MSG_NOSIGNAL: a peer that went away is a status, never SIGPIPE.
    ssize_t sent = ::send(myDescriptor, buffer + nSent, size_t(n - nSent), MSG_NOSIGNAL);
    if (sent > 0) {
      nSent += int(sent);
      continue;
    }
    // A send that moved no bytes is treated like EAGAIN.
    int error = sent == 0 ? EAGAIN : errno;
    if (error == EAGAIN || error == EWOULDBLOCK) {
      if (blockBudget == 0) return INCOMPLETE;
      --blockBudget;
      continue;
    }
    if (error == EINTR) continue;
    if (error == EPIPE) return BROKEN;
    if (error == ECONNRESET) return CLOSED;
    if (error == ETIMEDOUT) {
      if (timeoutBudget == 0) {
        std::printf("%s - connection timedout several times.\n", "Socket::myDoSend");
        std::fflush(stdout);
        return BROKEN;
      }
      --timeoutBudget;
      continue;
    }
    std::printf("%s Error %d from send()\n", "Socket::myDoSend", error);
    std::fflush(stdout);
    errno = error;
    std::perror("Socket::myDoSend");
    return BROKEN;
  }
  return OK;
}

// --- failures ------------------------------------------------------------------------------

// A system call failed with error: the error printed under what, the channel
// closed, then the fatal report of origin with the error number.
void Socket::myFail(int error, char const* what, char const* origin, char const* format) {
  errno = error;
  std::perror(what);
  // close comes first, so descriptors and the socket file are released before the fatal report.
  close();
  Message::fatal(origin, 0, format, error);
}

// --- the rest ------------------------------------------------------------------------------

void Socket::close() {
  // A second call does nothing.
  if (myClosed) return;
  myClosed = true;
  // The peer gets an orderly end of stream before the descriptor closes. A descriptor shared with
  // the listener is closed only once, below.
  if (myDescriptor != myListenDescriptor && myDescriptor != UNUSED) {
    ::shutdown(myDescriptor, SHUT_WR);
    ::close(myDescriptor);
  }
  myDescriptor = UNUSED;
  if (myListenDescriptor != UNUSED) ::close(myListenDescriptor);
  myListenDescriptor = UNUSED;
  // Only a local listener that bound its own file removes it. Files named in connectLocal, or
  // taken by someone else, stay.
  if (!myByteOrderCheck && myOwnsFile) hUtl::unlink(myLocalName);
  myOwnsFile = false;
  myConnected = false;
}

// Waits on the descriptor that myGetChannel gives: the listener before a peer is taken, and the
// connection afterwards. It returns true only when that descriptor became ready in time.
bool Socket::waitOn(float timeout, WaitType type) {
  SelectSet set(type);
  int descriptor = myGetChannel();
  set.addChannel(descriptor);
  if (!set.waitOn(timeout)) return false;
  return set.isChannelReady(descriptor);
}

int Socket::myGetChannel() const { return myConnected ? myDescriptor : myListenDescriptor; }

int Socket::getChannel() const { return myGetChannel(); }

// A TCP channel reports its port and host name, and a local channel reports "Address:" followed by
// the socket file name.
CommChanAddress Socket::getAddress() const {
  if (myByteOrderCheck) return CommChanAddress(myPortNumber, &myHostName);
  return CommChanAddress(hString("Address:") + hString(myLocalName));
}

char const* Socket::getName() const { return myLocalName; }

// Applies to the connected descriptor and caches the size for getSize.
void Socket::setSize(int size) {
  myBufferSize = size;
  if (::setsockopt(myDescriptor, SOL_SOCKET, SO_SNDBUF, &size, sizeof size) != 0) {
    int error = errno;
    std::perror("Socket::setSize - setsockopt(SO_SNDBUF)");
    Message::fatal("Socket::setSize", 0, "Error %d calling setsockopt(SO_SNDBUF) with size %d", error, size);
  }
  if (::setsockopt(myDescriptor, SOL_SOCKET, SO_RCVBUF, &size, sizeof size) != 0) {
    int error = errno;
    std::perror("Socket::setSize - setsockope(SO_RCVBUF)");
    Message::fatal("Socket::setSize", 0, "Error %d calling setsockopt(SO_RCVBUF) with size %d", error, size);
  }
}

// The first call reads both sizes and caches the smaller one; for example, 212992 for sending and
// 131072 for receiving gives 131072. Later calls return the cache until myInit clears it.
int Socket::getSize() {
  if (myBufferSize != 0) return myBufferSize;
  int sendSize = 0;
  int receiveSize = 0;
  socklen_t length = sizeof sendSize;
  if (::getsockopt(myDescriptor, SOL_SOCKET, SO_SNDBUF, &sendSize, &length) != 0) {
    int error = errno;
    std::perror("Socket::getSize - getsockopt(SO_SNDBUF)");
    Message::fatal("Socket::getSize", 0, "Error %d calling getsockopt(SO_SNDBUF)", error);
  }
  length = sizeof receiveSize;
  if (::getsockopt(myDescriptor, SOL_SOCKET, SO_RCVBUF, &receiveSize, &length) != 0) {
    int error = errno;
    std::perror("Socket::getSize - getsockopt(SO_RCVBUF)");
    Message::fatal("Socket::getSize", 0, "Error %d calling getsockopt(SO_RCVBUF)", error);
  }
  myBufferSize = sendSize < receiveSize ? sendSize : receiveSize;
  return myBufferSize;
}

// A positive value bounds each wait in myDoRead, and 0 or less lets recv wait by itself.
void Socket::setReceiveTimeout(float seconds) { mySocketReceiveTimeout = seconds; }

void Socket::setSendTimeout(float seconds) { mySocketSendTimeout = seconds; }

// A positive value bounds accept and its handshake, a negative one makes accept wait without
// limit, and 0 lets accept4 block.
void Socket::setMiscTimeout(float seconds) { mySocketMiscTimeout = seconds; }
