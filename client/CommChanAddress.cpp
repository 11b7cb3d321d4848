/*
 * Parses and builds the text form of a channel end, and answers its parts. The parsing constructor
 * splits the text at colons: a text with a port becomes a remote address, with its IP looked up
 * when only a host name is given, and any other text becomes a file name. The port constructor
 * fills in this host when none is given. Remoteness rests only on a blank file name, so getPort
 * and getHost serve remote addresses and getFilename local ones.
 */
#include "client/CommChanAddress.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "utility/Message.h"
#include "utility/hUtl.h"

CommChanAddress::CommChanAddress(hString const& text) : myAddrPort(0) {
  char const* origin = "CommChanAddress::CommChanAddress";
  hString rest(text);
  hString field = rest.pop(":");
  if (!(field == "Address")) {
    myAddrFilename = text;
    return;
  }
  field = rest.pop(":");
  if (field.isInteger()) {
    errno = 0;
    // Parsed as long long and checked against the int range. For example, 99999999999 fits a long
    // long but exceeds INT_MAX, so it is fatal rather than truncated.
    long long port = std::strtoll(field.c_str(), nullptr, 10);
    if (errno != 0 || port < INT_MIN || port > INT_MAX)
      Message::fatal(origin, 0, "Invalid remote host:%s.", text.c_str());
    myAddrPort = int(port);
    hString third = rest.pop(":");
    if (third.isBlank()) {
      myAddrHost = rest;
      myAddrIP = hUtl::getIPAddress(myAddrHost);
    } else {
      int at = third.find_first_not_of("0123456789", 0);
      if (at >= 0 && third[at] == '.') {
        myAddrIP = third;
        myAddrHost = rest;
      } else {
        myAddrHost = third;
        myAddrIP = hUtl::getIPAddress(myAddrHost);
      }
    }
    if (myAddrHost.isBlank() && myAddrIP.isBlank()) Message::fatal(origin, 0, "Invalid remote host:%s.", text.c_str());
    return;
  }
  if (field.isBlank()) Message::fatal(origin, 0, "Invalid local filename:%s.", text.c_str());
  myAddrFilename = field;
}

CommChanAddress::CommChanAddress(int port, hString const* host) : myAddrPort(port) {
  if (host != nullptr) myAddrHost = *host;
  // A blank host such as " " counts as no host. The machine's own name is used, cut to fit the
  // buffer and terminated.
  if (myAddrHost.isBlank()) {
    char name[128];
    hUtl::gethostname(name, sizeof name);
    name[sizeof name - 1] = '\0';
    myAddrHost = name;
  }
  myAddrIP = hUtl::getIPAddress(myAddrHost);
}

CommChanAddress::CommChanAddress(CommChanAddress const& other) = default;

CommChanAddress& CommChanAddress::operator=(CommChanAddress const& other) {
  if (this != &other) {
    myAddrPort = other.myAddrPort;
    myAddrHost = other.myAddrHost;
    myAddrFilename = other.myAddrFilename;
    myAddrIP = other.myAddrIP;
  }
  return *this;
}

CommChanAddress::~CommChanAddress() = default;

bool CommChanAddress::isRemote() const { return myAddrFilename.isBlank(); }

int CommChanAddress::getPort() const {
  if (!isRemote()) Message::fatal("CommChanAddress::getPort", 0, "Address is not a remote address.");
  return myAddrPort;
}

hString const& CommChanAddress::getHost() const {
  if (!isRemote()) Message::fatal("CommChanAddress::getHost", 0, "Address is not a remote address.");
  return myAddrHost.isBlank() ? myAddrIP : myAddrHost;
}

hString const& CommChanAddress::getFilename() const {
  if (isRemote()) Message::fatal("CommChanAddress::getFilename", 0, "Address is not a local address.");
  return myAddrFilename;
}

hString CommChanAddress::getAddress() const {
  hString text("Address:");
  if (!isRemote()) {
    text += myAddrFilename;
    return text;
  }
  text << myAddrPort;
  text += ":";
  text += myAddrIP;
  if (!myAddrHost.isBlank()) {
    text += ":";
    text += myAddrHost;
  }
  // Blanks are dropped only here, so a host "my host" prints as "myhost" while getHost still gives
  // "my host".
  text.removeAll(' ');
  return text;
}
