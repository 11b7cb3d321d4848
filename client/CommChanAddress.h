#ifndef CLIENT_COMMCHANADDRESS_H
#define CLIENT_COMMCHANADDRESS_H

#include "utility/hString.h"

// The text form of a channel end, as it travels in the data-server command
// line: "Address:" + port + ":" + IP address (+ ":" + host name) for a TCP
// end, "Address:" + file name for a Unix-domain socket. An address is remote
// exactly when its file name is blank.
class CommChanAddress {
 public:
  // Parses a text form. A text that does not start with the field "Address"
  // is a file name as a whole. An unknown host and a text without a host or
  // without a file name are fatal.
  explicit CommChanAddress(hString const& text);
  // A remote address of port on host (this host when host is null or blank);
  // the host's IP address is looked up.
  CommChanAddress(int port, hString const* host);
  CommChanAddress(CommChanAddress const& other);
  CommChanAddress& operator=(CommChanAddress const& other);
  ~CommChanAddress();

  bool isRemote() const;
  // Remote addresses only.
  int getPort() const;
  // The host name, or the IP address when the host name is blank.
  hString const& getHost() const;
  // Local addresses only.
  hString const& getFilename() const;
  // The text form; blanks are left out of a remote form.
  hString getAddress() const;

 private:
  friend class CommChanMaker;

  int myAddrPort;
  hString myAddrHost;
  hString myAddrFilename;
  hString myAddrIP;
};

#endif
