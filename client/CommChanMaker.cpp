/*
 * Builds channels around a new Socket. Each function creates the socket, hands it to an hHandle at
 * once, asks it to listen or connect, and passes the handle through myDecorate. The listening
 * forms report a fatal error through Message::fatal when the socket reports any status other than
 * OK, while the connecting forms return the channel whatever the socket reports. myDecorate reads
 * the CommChan Verbose system property and returns a VerboseCommChan around the socket, in place
 * of the socket itself, when any value of that property has the key VERBOSE.
 */
#include "client/CommChanMaker.h"

#include <iostream>

#include "client/CommChanAddress.h"
#include "client/Socket.h"
#include "client/VerboseCommChan.h"
#include "utility/Message.h"
#include "utility/SystemPropertyManager.h"
#include "utility/hUCString.h"

hHandle<CommChan> CommChanMaker::local(char const* name) {
  Socket* socket = new Socket();
  hHandle<CommChan> channel(socket);
  CommChan::StatusType status = socket->createLocal(name);
  // A listener that did not bind would advertise a file that belongs to
  // someone else.
  if (status != CommChan::OK)
    Message::fatal("CommChanMaker::local", 0, "Cannot listen on the socket file %s: %s", socket->getName(),
                   CommChan::status(status));
  return myDecorate(channel);
}

hHandle<CommChan> CommChanMaker::remote(int& port) {
  Socket* socket = new Socket();
  hHandle<CommChan> channel(socket);
  // createRemote overwrites port with the port it chose, so the number that was asked for (0 or a
  // fixed port) is kept for the message.
  int asked = port;
  CommChan::StatusType status = socket->createRemote(port);
  if (status != CommChan::OK)
    Message::fatal("CommChanMaker::remote", 0, "Cannot listen on port %d: %s", asked, CommChan::status(status));
  return myDecorate(channel);
}

hHandle<CommChan> CommChanMaker::connect(char const* name) {
  Socket* socket = new Socket();
  hHandle<CommChan> channel(socket);
  socket->connectLocal(name);
  return myDecorate(channel);
}

hHandle<CommChan> CommChanMaker::connect(char const* host, int port) {
  Socket* socket = new Socket();
  hHandle<CommChan> channel(socket);
  socket->connectRemote(host, port, 0);
  return myDecorate(channel);
}

hHandle<CommChan> CommChanMaker::connect(CommChanAddress const& address) {
  if (!address.isRemote()) return connect(address.getFilename().c_str());
  hHandle<CommChan> channel;
  try {
    // A host name that cannot be resolved raises. The catch leaves channel empty, so the IP
    // address held in the address is tried once in its place.
    channel = connect(address.getHost().c_str(), address.getPort());
  } catch (...) {
  }
  if (channel.isEmpty()) channel = connect(address.myAddrIP.c_str(), address.getPort());
  return channel;
}

hHandle<CommChan> CommChanMaker::myDecorate(hHandle<CommChan>& channel) {
  hHandle<CommChan> result(channel);
  hUCString package("CommChan");
  hUCString name("Verbose");
  if (!SystemPropertyManager::hasSystemProperty(package, name)) return result;
  SystemProperty property = SystemPropertyManager::getSystemProperty(package, name);
  bool verbose = false;
  hString fileName;
  // Walking the values from last to first lets the earliest FILENAME win. For the values VERBOSE,
  // FILENAME=a and FILENAME=b, b is set first and then replaced by a.
  for (int i = property.getNValues() - 1; i >= 0; --i) {
    hString left, right;
    property.getValue(i).splitAtToken(left, right, hString("="));
    hUCString key(left);
    // Trimming on the right lets a key written as "FILENAME " still match.
    key.trimRight();
    right.trimRight();
    if (key == "VERBOSE") {
      verbose = true;
    } else if (key == "FILENAME" && !right.isEmpty()) {
      fileName = right;
    }
  }
  // The decorator is built on the undecorated channel, and an empty fileName sends the trace to
  // standard output.
  if (verbose) result = hHandle<CommChan>(new VerboseCommChan(channel, std::cout, fileName));
  return result;
}
