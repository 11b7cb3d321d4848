#ifndef CLIENT_COMMCHANUTL_H
#define CLIENT_COMMCHANUTL_H

// Helpers around channels: service ports and probes of TCP ports.
class CommChanUtl {
 public:
  // The port of the service for the protocol from the system's service data
  // base, 0 when the service is unknown. A null or empty name is fatal.
  static int getServicePort(char const* name, char const* protocol);
  // Whether a TCP connect to host and port succeeds within timeout seconds
  // (0: without limit). Every failure, raised errors included, gives false.
  static bool isPortConnectable(char const* host, int port, float timeout);
  // The same for the TCP port of a named service.
  static bool isPortConnectable(char const* host, char const* service, float timeout);
  // Whether the host's remote-shell port answers within timeout seconds. The
  // port (service "shell", else 514) is found once per process.
  static bool rshAvailable(char const* host, float timeout);
};

#endif
