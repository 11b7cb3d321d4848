#include "client/CommChanUtl.h"

#include <netdb.h>
#include <netinet/in.h>

#include <cstdint>

#include "client/Socket.h"
#include "utility/Message.h"

namespace {

// The remote shell's port, found by the first rshAvailable.
int rshPort = 0;

}  // namespace

int CommChanUtl::getServicePort(char const* name, char const* protocol) {
  if (name == nullptr || name[0] == '\0')
    Message::fatal("CommChanUtl::getServicePort", 0, "The service name cannot be blank!");
  struct servent entry;
  struct servent* found = nullptr;
  char buffer[4096];
  if (::getservbyname_r(name, protocol, &entry, buffer, sizeof buffer, &found) != 0 || found == nullptr) return 0;
  return ntohs(std::uint16_t(found->s_port));
}

bool CommChanUtl::isPortConnectable(char const* host, int port, float timeout) {
  try {
    Socket socket;
    bool connected = socket.connectRemote(host, port, timeout) == CommChan::OK;
    socket.close();
    return connected;
  } catch (...) {
    return false;
  }
}

bool CommChanUtl::isPortConnectable(char const* host, char const* service, float timeout) {
  try {
    int port = getServicePort(service, "tcp");
    return port != 0 && isPortConnectable(host, port, timeout);
  } catch (...) {
    return false;
  }
}

bool CommChanUtl::rshAvailable(char const* host, float timeout) {
  if (rshPort == 0) {
    rshPort = getServicePort("shell", "tcp");
    if (rshPort == 0) rshPort = 514;
  }
  return isPortConnectable(host, rshPort, timeout);
}
