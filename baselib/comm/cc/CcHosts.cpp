/*
 * Resolves a host name through SocketCalls to its IPv4 addresses, kept in network byte order,
 * returning an empty vector for an empty name or a failed lookup.
 */
#include "baselib/comm/cc/CcHosts.h"

#include <netdb.h>
#include <sys/socket.h>

#include <cstring>

#include "baselib/comm/pc/SocketCalls.h"

std::vector<in_addr_t> CcHosts::addressesOf(std::string const& host) {
  std::vector<in_addr_t> found;
  if (host.empty()) return found;
  addrinfo hints;
  std::memset(&hints, 0, sizeof hints);
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  if (SocketCalls::get().getaddrinfo(host.c_str(), nullptr, &hints, &list) != 0) return found;
  // Entries that are not IPv4 or are shorter than sockaddr_in are skipped, so the cast reads only
  // a complete IPv4 address.
  for (addrinfo* a = list; a != nullptr; a = a->ai_next)
    if (a->ai_family == AF_INET && a->ai_addrlen >= sizeof(sockaddr_in))
      found.push_back(reinterpret_cast<sockaddr_in const*>(a->ai_addr)->sin_addr.s_addr);
  if (list != nullptr) freeaddrinfo(list);
  return found;
}
