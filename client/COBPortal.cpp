#include "client/COBPortal.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "client/COB.h"
#include "client/CommChanAddress.h"
#include "client/CommChanMaker.h"
#include "client/CommChanUtl.h"
#include "client/UnreachableServers.h"
#include "model/Packer.h"
#include "utility/Message.h"
#include "utility/SystemPropertyManager.h"
#include "utility/hUCString.h"
#include "utility/hUtl.h"

hString const COBPortal::addressToken("<$COBADDRESS$>");
int COBPortal::rshTimeout = 0;
std::atomic<float> COBPortal::connectTimeout(120.0f);

namespace {

// Sends and reconnections of one transfer: the third failed send ends it.
constexpr int kAttempts = 3;

// Guards the remote-shell probe's time-out while the first portal of any
// thread reads it.
std::mutex rshTimeoutMutex;

// A name that may go into a remote-shell command line as it stands: letters,
// digits, '.', '-' and '_', not beginning with '-' (which the remote shell
// would take for an option).
bool isValidHostName(hString const& host) {
  char const* p = host.c_str();
  int n = host.length();
  if (n == 0 || p[0] == '-') return false;
  for (int i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(p[i]);
    bool letterOrDigit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!letterOrDigit && c != '.' && c != '-' && c != '_') return false;
  }
  return true;
}

void addOnce(std::vector<hString>& list, char const* address) {
  for (hString const& known : list)
    if (known == address) return;
  list.push_back(hString(address));
}

std::string dotted(struct in_addr const& address) {
  char text[INET_ADDRSTRLEN] = "";
  ::inet_ntop(AF_INET, &address, text, sizeof text);
  return text;
}

// The IPv4 addresses of this host's interfaces.
std::vector<hString> interfaceAddresses() {
  std::vector<hString> list;
  struct ifaddrs* all = nullptr;
  if (::getifaddrs(&all) != 0) return list;
  for (struct ifaddrs* a = all; a != nullptr; a = a->ifa_next) {
    if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_INET) continue;
    struct sockaddr_in address;
    std::memcpy(&address, a->ifa_addr, sizeof address);
    addOnce(list, dotted(address.sin_addr).c_str());
  }
  ::freeifaddrs(all);
  return list;
}

hString formatted(char const* format, char const* host, double seconds) {
  char text[512];
  std::snprintf(text, sizeof text, format, host, seconds);
  return hString(text);
}

// Gives the caller's memory to the array of the reply to the request only
// (never to a message of the server's own or of another object).
class ReplyArray : public Packer::ArrayTarget {
 public:
  ReplyArray(Packer& reply, int tag, Packer::ArrayTarget* target) : myReply(reply), myTag(tag), myTarget(target) {}
  void* place(int type, std::int64_t count) override {
    return myReply.getMessageTag() == myTag ? myTarget->place(type, count) : nullptr;
  }

 private:
  Packer& myReply;
  int myTag;
  Packer::ArrayTarget* myTarget;
};

}  // namespace

// --- construction ------------------------------------------------------------------------

COBPortal::COBPortal(hString const* host, hString const* commandLine) {
  if (host != nullptr) myHost = *host;
  if (commandLine != nullptr) myCommandLine = *commandLine;
  if (myHost.isBlank() || !(myHost == hUtl::gethostname())) {
    myIsLocal = false;
    hString value;
    if (hUtl::getenv("COBPORTAL", value)) {
      errno = 0;
      long long port = value.isInteger() ? std::strtoll(value.c_str(), nullptr, 10) : 0;
      if (value.isInteger() && errno == 0 && port >= INT_MIN && port <= INT_MAX)
        myPort = int(port);
      else
        Message::error("COBPortal::COBortal", 0, "COBPortal environment variable should be an integer not %s.",
                       value.c_str());
    }
  }
  // A call that waited behind a failure of this host's server does not start
  // the server again.
  hString const failed = UnreachableServers::sinceCallBegan(myHost);
  if (!failed.isBlank()) Message::fatal("COBPortal::connect()", 0, "%s", failed.c_str());
  myConnect();
}

COBPortal::COBPortal(COBPortal const&) {}

COBPortal::~COBPortal() {
  // A destructor cannot pass a failure on: the shutdown is best effort.
  try {
    if (myInUse) {
      Packer shutdown(50);
      shutdown.pack(3);
      mySend(-1, shutdown);
    }
  } catch (...) {
  }
  if (!myChannel.isEmpty()) myChannel->close();
  setChannel(hHandle<CommChan>());
  myObjects.clear();
}

float COBPortal::getConnectTimeout() { return connectTimeout; }

void COBPortal::setConnectTimeout(float seconds) { connectTimeout = seconds; }

// --- connecting --------------------------------------------------------------------------

std::vector<hString> COBPortal::myPeerAddresses() const {
  std::vector<hString> local = interfaceAddresses();
  if (myHost.isBlank()) {
    // The server runs on this host and may connect from any of its addresses.
    addOnce(local, "127.0.0.1");
    return local;
  }
  hUtl::getIPAddress(myHost);  // an unknown host is fatal, with the look-up's message
  std::vector<hString> list;
  struct addrinfo hints;
  std::memset(&hints, 0, sizeof hints);
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  struct addrinfo* found = nullptr;
  if (::getaddrinfo(myHost.c_str(), nullptr, &hints, &found) == 0) {
    for (struct addrinfo* a = found; a != nullptr; a = a->ai_next) {
      struct sockaddr_in address;
      std::memcpy(&address, a->ai_addr, sizeof address);
      addOnce(list, dotted(address.sin_addr).c_str());
    }
    ::freeaddrinfo(found);
  }
  // A data host that is this host (a loopback name, or one of its own
  // addresses) runs its server here: it connects from one of this host's.
  bool here = false;
  for (hString const& address : list) {
    if (std::strncmp(address.c_str(), "127.", 4) == 0) here = true;
    for (hString const& own : local)
      if (own == address) here = true;
  }
  if (here)
    for (hString const& own : local) addOnce(list, own.c_str());
  return list;
}

void COBPortal::myConnect() {
  char const* origin = "COBPortal::connect()";
  myInUse = false;
  setChannel(hHandle<CommChan>());
  // The host's name goes into the remote shell's command line: only a plain
  // host name may.
  if (myCommandLine.length() > 0 && !myHost.isBlank() && !isValidHostName(myHost))
    Message::fatal(origin, 0,
                   "The data host '%s' is not a valid host name: only letters, digits, '.', '-' and '_' are "
                   "allowed, and it may not begin with '-'.",
                   myHost.c_str());
  if (myIsLocal) {
    setChannel(CommChanMaker::local(nullptr));
  } else {
    myPort = 0;
    setChannel(CommChanMaker::remote(myPort));
    myChannel->setPeerAddresses(myPeerAddresses());
  }
  // A server that does not connect, or stops answering in the middle of an
  // exchange, fails the exchange at the time-out.
  myReceiveSeconds = connectTimeout;
  setAcceptTimeout(myReceiveSeconds);
  myChannel->setReceiveTimeout(myReceiveSeconds);

  int probeSeconds;
  {
    std::lock_guard<std::mutex> lock(rshTimeoutMutex);
    if (rshTimeout == 0) {
      hUCString package("CAPI");
      hUCString name("RSHTIMEOUT");
      int value = 0;
      if (SystemPropertyManager::hasSystemProperty(package, name))
        value = SystemPropertyManager::getSystemProperty(package, name).getInt32Value(0);
      rshTimeout = value > 0 ? value : 10;
    }
    probeSeconds = rshTimeout;
  }

  if (myCommandLine.length() == 0) return;

  // Only a command that runs through the remote shell needs the remote
  // shell's port.
  bool remoteShell = !myHost.isBlank() && !hUtl::systemCommand("", &myHost, 0).isBlank();
  if (remoteShell && !CommChanUtl::rshAvailable(myHost.c_str(), float(probeSeconds))) {
    // The server cannot be started: the calls waiting meanwhile fail with this.
    hString const reason = formatted(
        "The remote shell port on %s did not respond after %.0f seconds.   It may be that the machine is down or "
        "no longer exists.   Please investigate.",
        myHost.c_str(), probeSeconds);
    UnreachableServers::record(myHost, reason);
    Message::fatal(origin, 0, "%s", reason.c_str());
  }

  hString command(myCommandLine);
  command.replace(addressToken, myChannel->getAddress().getAddress());
  std::printf("Executing \"%s\" on %s\n", command.c_str(), myHost.c_str());
  std::fflush(stdout);
  hUtl::system(command.c_str(), &myHost, 0);
}

CommChanAddress* COBPortal::getAddress() {
  // Not behind a running exchange: a server started by other means learns
  // the address while the exchange waits for its connection.
  hHandle<CommChan> channel;
  {
    std::lock_guard<std::mutex> lock(myChannelMutex);
    channel = myChannel;
  }
  return new CommChanAddress(channel->getAddress());
}

void COBPortal::setAcceptTimeout(float seconds) {
  myAcceptSeconds = seconds;
  if (!myChannel.isEmpty()) myChannel->setMiscTimeout(seconds);
}

void COBPortal::accept() {
  Lock lock(myMutex);
  if (myChannel->accept() == CommChan::OK) myInUse = true;
}

void COBPortal::setDataserverCommandLine(hString const& commandLine) {
  Lock lock(myMutex);
  myCommandLine = commandLine;
}

// --- client objects ----------------------------------------------------------------------

int COBPortal::getNewID(COB& object) {
  Lock lock(myMutex);
  ++myLastID;
  myObjects[myLastID] = &object;
  return myLastID;
}

void COBPortal::dropID(int portalID) {
  UnreachableServers::Call call;
  Lock lock(myMutex);
  if (myObjects.find(portalID) == myObjects.end()) {
    Message::error("COBPortal::dropID", 0, "PortalID %d was not found, ignored.", portalID);
    return;
  }
  destroy(portalID);
  myObjects.erase(portalID);
}

void COBPortal::myForgetID(int portalID) {
  Lock lock(myMutex);
  myObjects.erase(portalID);
}

void COBPortal::create(int portalID, hString const& type, int parentPortalID) {
  UnreachableServers::Call call;
  Lock lock(myMutex);
  Packer message(200);
  message.pack(1);
  message.pack(portalID);
  message.pack(type);
  message.pack(parentPortalID);
  CommChan::StatusType status = mySendRecovering(-1, message, "COBPortal::send", portalID);
  if (status != CommChan::OK)
    Message::fatal("COBPortal::create", 0, "Failed to create SOB for %s, CommChan::StatusType=%s", type.c_str(),
                   CommChan::status(status));
}

void COBPortal::destroy(int portalID) {
  UnreachableServers::Call call;
  Lock lock(myMutex);
  Packer message(200);
  message.pack(2);
  message.pack(portalID);
  CommChan::StatusType status = send(-1, message);
  if (status != CommChan::OK)
    Message::info("COBPortal::destroy", 0, "Failed to destroy SOB with PortalID %d, CommChan::StatusType=%s", portalID,
                  CommChan::status(status));
}

// --- transfers ---------------------------------------------------------------------------

CommChan::StatusType COBPortal::mySend(int tag, Packer& message) {
  CommChan::StatusType status = CommChan::StatusType(message.send(myChannel.get(), tag));
  if (status == CommChan::OK) myInUse = true;
  return status;
}

void COBPortal::setChannel(hHandle<CommChan> const& channel) {
  std::lock_guard<std::mutex> lock(myChannelMutex);
  myChannel = channel;
}

void COBPortal::myCloseChannel() {
  if (!myChannel.isEmpty()) myChannel->close();
}

CommChan::StatusType COBPortal::myReceive(Packer& message, Packer::ArrayTarget* target) {
  CommChan::StatusType status;
  try {
    status = CommChan::StatusType(message.receive(*myChannel, target));
  } catch (...) {
    // Where a message broke off is not known: the next call must not read
    // on from there. It finds the channel closed and reconnects.
    myCloseChannel();
    throw;
  }
  if (status == CommChan::OK) myInUse = true;
  return status;
}

bool COBPortal::myRecover(char const* origin, int& attempts) {
  // A failure inside a reconnection ends that reconnection (its create or
  // hook fails), never a reconnection of its own.
  if (myReconnecting) return false;
  if (attempts == 0)
    Message::info(origin, 0, "The connection to the dataserver on %s was lost.\nWill attempt to re-connect.",
                  myHost.c_str());
  if (++attempts >= kAttempts) return false;
  myReconnecting = true;
  try {
    myConnect();
    // Ascending PortalID, parents before children. Objects made by a hook
    // were registered on the new connection already; objects that go are
    // skipped.
    int last = myLastID;
    for (auto it = myObjects.begin(); it != myObjects.end() && it->first <= last;) {
      int id = it->first;
      it->second->commsReinitialize();
      it = myObjects.upper_bound(id);
    }
  } catch (...) {
    myReconnecting = false;
    return false;
  }
  myReconnecting = false;
  return true;
}

CommChan::StatusType COBPortal::send(int tag, Packer& message) {
  UnreachableServers::Call call;
  Lock lock(myMutex);
  return mySendRecovering(tag, message, "COBPortal::send", 0);
}

CommChan::StatusType COBPortal::mySendRecovering(int tag, Packer& message, char const* origin, int creating) {
  if (myFailedMeanwhile(origin)) return CommChan::TIMEOUT;
  int attempts = 0;
  for (;;) {
    CommChan::StatusType status = mySend(tag, message);
    if (status == CommChan::OK) return status;
    // A server that did not connect in time is not started again.
    if (status == CommChan::TIMEOUT) return myTimedOut(origin);
    if (!myRecover(origin, attempts)) return myGiveUp(status);
    // The reconnection registered every object again, this one included:
    // its create went out with the others.
    if (creating != 0 && myObjects.count(creating) != 0) return CommChan::OK;
  }
}

CommChan::StatusType COBPortal::sendAndReceive(int tag, Packer& message, Packer::ArrayTarget* target) {
  char const* origin = "COBPortal::sendAndReceive()";
  // The request and its reply are one exchange: no other thread's message
  // goes between them, so the reply under this tag is this request's. The
  // call begins before it waits for the exchange of another thread.
  UnreachableServers::Call call;
  Lock lock(myMutex);
  if (myFailedMeanwhile(origin)) return CommChan::TIMEOUT;
  // Replies this size and smaller are copied out of the kept buffer; a
  // larger one takes the buffer with it.
  constexpr int kCopiedReply = 65536;
  ReplyArray replyArray(myReply, tag, target);
  int attempts = 0;
  for (;;) {
    CommChan::StatusType status = mySend(tag, message);
    while (status == CommChan::OK) {
      status = myReceive(myReply, target != nullptr ? &replyArray : nullptr);
      if (status == CommChan::TIMEOUT) {
        // A reply that did not come in time is not asked for again.
        return myTimedOut(origin);
      }
      if (status != CommChan::OK) {
        Message::info(origin, 0, " myReceive returned error %s  ", CommChan::status(status));
        myCloseChannel();
        break;
      }
      int replyTag = myReply.getMessageTag();
      if (replyTag == tag) {
        // The reply takes the request's place.
        if (myReply.getCapacity() <= kCopiedReply) {
          message = myReply;
          myReply.discard();
        } else {
          message = std::move(myReply);
        }
        return CommChan::OK;
      }
      if (replyTag != -1) {
        myReply.discard();
        // The reply to this request may still come: the channel is out of
        // step with the requests.
        myCloseChannel();
        Message::fatal(origin, 0, "Received message for PortalID %d, expected one for %d.", replyTag, tag);
      }
      myMessages(myReply);
    }
    if (status == CommChan::TIMEOUT) return myTimedOut(origin);
    if (!myRecover(origin, attempts)) return myGiveUp(status);
  }
}

CommChan::StatusType COBPortal::myTimedOut(char const* origin) {
  // No message of the server's was taken on this channel: it did not connect.
  hString const reason =
      myInUse ? formatted("The data server on %s did not answer within %g seconds.", myHost.c_str(), myReceiveSeconds)
              : formatted("The data server on %s did not connect within %g seconds.", myHost.c_str(), myAcceptSeconds);
  myCloseChannel();
  UnreachableServers::record(myHost, reason);
  Message::error(origin, 0, "%s", reason.c_str());
  return CommChan::TIMEOUT;
}

CommChan::StatusType COBPortal::myGiveUp(CommChan::StatusType status) {
  // Nothing of the last attempt is kept (a listener whose server may never
  // come): the next transfer starts afresh.
  myCloseChannel();
  // A reconnection that met a time-out (a server that could not be started)
  // fails the call for that reason.
  return UnreachableServers::sinceCallBegan(myHost).isBlank() ? status : CommChan::TIMEOUT;
}

bool COBPortal::myFailedMeanwhile(char const* origin) {
  hString const reason = UnreachableServers::sinceCallBegan(myHost);
  if (reason.isBlank()) return false;
  Message::error(origin, 0, "%s", reason.c_str());
  return true;
}

void COBPortal::myMessages(Packer& message) {
  char const* origin = "COBPortal::myMessage";
  int code = 0;
  int severity = 0;
  hString text;
  try {
    message.unpack(code);
    if (code == 99) {
      message.unpack(text);
    } else if (code == 100) {
      message.unpack(severity);
      message.unpack(text);
    }
  } catch (...) {
    message.discard();
    myCloseChannel();
    throw;
  }
  message.discard();
  // A server's own failure (99, or 100 of severity 1) takes the place of the
  // reply; after a message the portal does not know, the reply may still
  // come, and the channel is closed.
  if (code == 99) Message::fatal(origin, 0, "%s", (hString("Server said:- ") + text).c_str());
  if (code != 100) {
    myCloseChannel();
    Message::fatal(origin, 0, "Unexpected message code %d from the server.", code);
  }
  hString said = hString("Server said:-o ") + text;
  switch (severity) {
    case 1:
      Message::fatal(origin, 0, "%s", said.c_str());
    case 2:
      Message::error(origin, 0, "%s", said.c_str());
      break;
    case 3:
      Message::info(origin, 0, "%s", said.c_str());
      break;
    default:
      myCloseChannel();
      Message::fatal(origin, 0, "Unexpected exception code %d from the server.", severity);
  }
}
