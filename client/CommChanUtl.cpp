/*
 * Helpers that find service ports and probe TCP ports. getServicePort looks the name up with the
 * reentrant getservbyname_r. The two isPortConnectable forms try a real Socket connect and turn
 * every failure into false. rshAvailable probes the remote-shell port, which it looks up once per
 * process.
 */
#include "client/CommChanUtl.h"

#include <netdb.h>
#include <netinet/in.h>

#include <cstdint>

#include "client/Socket.h"
#include "utility/Message.h"

int CommChanUtl::getServicePort(char const* name, char const* protocol) {
  if (name == nullptr || name[0] == '\0')
    Message::fatal("CommChanUtl::getServicePort", 0, "The service name cannot be blank!");
  struct servent entry;
  struct servent* found = nullptr;
  char buffer[4096];
  // A lookup error and a name that is not found both end with 0. The 4096-byte buffer holds the
  // entry's strings.
  if (::getservbyname_r(name, protocol, &entry, buffer, sizeof buffer, &found) != 0 || found == nullptr) return 0;
  // s_port holds the port in network byte order, so it is narrowed to 16 bits and converted with
  // ntohs.
  return ntohs(std::uint16_t(found->s_port));
}

bool CommChanUtl::isPortConnectable(char const* host, int port, float timeout) {
  try {
    Socket socket;
    bool connected = socket.connectRemote(host, port, timeout) == CommChan::OK;
    // The probe only checks that the connect succeeds, so the socket is closed at once.
    socket.close();
    return connected;
  } catch (...) {
    return false;
  }
}

bool CommChanUtl::isPortConnectable(char const* host, char const* service, float timeout) {
  try {
    int port = getServicePort(service, "tcp");
    // A port of 0 means the service is unknown, so no connect is tried.
    return port != 0 && isPortConnectable(host, port, timeout);
  } catch (...) {
    return false;
  }
}

bool CommChanUtl::rshAvailable(char const* host, float timeout) {
  // Found by the first call of any thread, then kept.
  static int const rshPort = [] {
    int port = getServicePort("shell", "tcp");
    return port != 0 ? port : 514;
  }();
  return isPortConnectable(host, rshPort, timeout);
}
