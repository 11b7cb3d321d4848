#ifndef BASELIB_COMM_CC_CCLAYOUT_H
#define BASELIB_COMM_CC_CCLAYOUT_H

// The elements of CC's objects other than the base object (CcState.h) and
// twins (CcTwin.h): each object is a structure of the 32-bit workspace whose
// element 4 holds its kind bit; the lengths and codes are in CcObjects.cpp.
// Integers unless noted.
//
//   int32_t channel = CcState::word(socket, CcLayout::Socket::dataChannel);

#include <cstdint>

class CcLayout {
 public:
  // Sockets and connections (34 words).
  struct Socket {
    enum : int32_t {
      readiness = 5, side = 6, scope = 7,
      control = 8,      // the control object (owned; sockets only)
      path = 9,         // text: socket path (local) or host name (remote connection)
      dataChannel = 11, sendQueue = 12, receiveQueue = 13, bufferSize = 14,
      groups = 15,      // array: the groups it belongs to
      port = 17,
      peerHost = 18,    // text
      twinning = 19,
      twin = 20,        // the twin (owned)
      hanging = 21, queueing = 22,
      networks = 23,    // array: the networks that use it
      userKinds = 24, networkType = 25,
      networkSuffix = 26,  // text
      lastSent = 27, lastReceived = 28, expected = 29, switched = 30, broken = 31,
      peerAddress = 32,    // text
      record = 33          // array: the message record
    };
  };
  // The control object of a socket or twin (10 words).
  struct Control {
    enum : int32_t { multiple = 6, listening = 7, path = 8 /* text */, port = 9 };
  };
  // Groups (7 words).
  struct Group {
    enum : int32_t { members = 5 /* array */, next = 6 };
  };
  // Networks (13 words).
  struct Network {
    enum : int32_t {
      name = 5 /* text */, type = 6, state = 7, ownNumber = 8, members = 9 /* list */, memberScope = 10,
      next = 12
    };
    // States.
    enum : int32_t { made = 701, portsSetUp = 702 };
  };
  // Members of a network (11 words).
  struct Member {
    enum : int32_t { number = 5, connection = 7, host = 8 /* text */, port = 10 };
  };
  // Services (10 words).
  struct Service {
    enum : int32_t { scope = 5, name = 6 /* text */, port = 7, socket = 8 /* reference */, groups = 9 };
  };
  // Contacts (13 words).
  struct Contact {
    enum : int32_t {
      scope = 5, service = 6 /* text */, host = 7 /* text */, port = 8, replyPath = 9 /* text */,
      replyPort = 10, socket = 11 /* reference: the reply socket, then the data connection */, groups = 12
    };
  };
  // Clients (11 words).
  struct Client {
    enum : int32_t { connection = 7 /* reference */, name = 9 /* text */, groups = 10 };
  };
  // Executed commands (29 words).
  struct Execute {
    enum : int32_t {
      options = 5, host = 6, command = 7, input = 8, output = 9, error = 10,  // texts
      number = 11, environment = 12 /* text(*) */, replyValue1 = 13, callingHost = 14 /* text */,
      processId = 15, replyValue2 = 16, state = 19, userId = 20,
      socket = 21 /* reference: the connection back */, argument = 22 /* text */,
      collectedOutput = 23, collectedError = 24,  // texts
      timeOut = 25, restarts = 26, restartLimit = 27, groups = 28
    };
  };
  // The CC daemon object.
  struct Daemon {
    enum : int32_t { serviceName = 6 /* text */, contact = 7 };
  };
  // A CC daemon's bookkeeping structure and its records.
  struct Books {
    enum : int32_t { remoteRecords = 11, localRecords = 12, interrupt = 13, pendingCount = 17, pendingRecords = 18 };
  };
  struct Pending {
    enum : int32_t { code = 5, object = 6 /* reference */ };
  };
  // The entries of the send and receive queues of sockets and connections
  // (element 4 is no kind here).
  struct QueueEntry {
    enum : int32_t { done = 4, copy = 5 /* array */, status = 6, channel = 7, key = 8, length = 9 };
  };
};

#endif
