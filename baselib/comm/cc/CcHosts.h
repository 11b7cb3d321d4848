#ifndef BASELIB_COMM_CC_CCHOSTS_H
#define BASELIB_COMM_CC_CCHOSTS_H

// Host look-ups of CC that check where a connection comes from: the twin
// connection must come from the peer's host, an executed command's
// connection back from the host it was started on.

#include <netinet/in.h>

#include <string>
#include <vector>

namespace CcHosts {

// The IPv4 addresses a host name resolves to (through the socket-call seam);
// none for a blank or unknown name.
std::vector<in_addr_t> addressesOf(std::string const& host);

}  // namespace CcHosts

#endif
