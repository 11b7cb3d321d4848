#ifndef CLIENT_COMMCHANMAKER_H
#define CLIENT_COMMCHANMAKER_H

#include "client/CommChan.h"
#include "utility/hHandle.h"

class CommChanAddress;

// Makes channels: a new Socket that listens or connects, owned by a new
// handle, and wrapped in a tracing VerboseCommChan when the system property
// CommChan Verbose holds the value VERBOSE (with FILENAME=<file> the trace
// goes to that file, else to standard output).
class CommChanMaker {
 public:
  // A listener on a Unix-domain socket file (one of the channel's choosing
  // when name is null or empty). A listener that cannot take its file (it
  // exists) is a fatal error.
  static hHandle<CommChan> local(char const* name);
  // A TCP listener; port 0 lets the channel choose and comes back holding
  // the port. A port that is taken is a fatal error.
  static hHandle<CommChan> remote(int& port);
  // A connection to a Unix-domain socket file.
  static hHandle<CommChan> connect(char const* name);
  // A TCP connection without time-out. A refused connect still gives the
  // channel; its transfers fail.
  static hHandle<CommChan> connect(char const* host, int port);
  // A connection to the address: by host name and, when that raises, once
  // more by IP address; or to the socket file.
  static hHandle<CommChan> connect(CommChanAddress const& address);

 private:
  static hHandle<CommChan> myDecorate(hHandle<CommChan>& channel);
};

#endif
