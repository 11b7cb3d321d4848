#ifndef BASELIB_COMM_OC_OCCONNECT_H
#define BASELIB_COMM_OC_OCCONNECT_H

// The connection to the operator daemon's service port: the port of the
// service "opdaemon" (or "opdebug" after oc_debug_), falling back to the
// setting OPDAEMON_PORT and then to 1237, and one connect to the daemon host,
// or to the secondary host while an SS request may use it. A daemon that
// cannot be reached fails the connect at once with warning 7, so that no
// caller waits on a daemon that is not there; the next connect tries again.

#include <cstdint>

extern "C" {

// Connects to the daemon; the PC connection id, or 0 when the daemon cannot
// be reached (no port, a host that does not resolve, a refused or
// unreachable connection, or OC that cannot start).
void oc_connect_(int32_t* connection);

}  // extern "C"

namespace OcConnect {

// The daemon's port, 0 when there is none (reported as error 1).
int32_t port();

}  // namespace OcConnect

#endif
