#ifndef CLIENT_SOCKET_H
#define CLIENT_SOCKET_H

#include <atomic>
#include <vector>

#include "client/CommChanImp.h"
#include "utility/hString.h"

// The stream-socket channel: TCP for a peer on another host, Unix-domain for
// a peer on this host. Set up by one of four calls: listening on TCP
// (createRemote) or on a socket file (createLocal), connecting over TCP
// (connectRemote) or to a socket file (connectLocal).
//
// A listener accepts its peer by itself on the first transfer (or accept()).
// On TCP both ends send a fixed 32-bit byte-order word, in their own order,
// before they read the peer's: the listener inside accept, the connecting end
// when it connects (and it reads the peer's word on its first receive). A
// peer whose word arrives reversed sets the swap flag. Unix-domain channels
// have no such exchange.
//
// A TCP listener closes a connection and waits on for the next one, within
// the same misc time-out, when the peer's address is not one of the peer
// addresses it was given (setPeerAddresses; every create and connect call
// clears them), when the peer runs on this host as another user, or when
// its first word is not the byte-order word (it ended before, or it speaks
// another protocol). A peer that sends nothing ends the wait at the
// deadline: TIMEOUT.
//
// A Unix-domain listener's socket file is readable and writable by its owner
// only, a connection from a process of another user is refused, and the file
// is removed by the listener that made it when it closes. A file name of the
// channel's choosing that is taken gives way to the next free name.
//
// A receive time-out above 0 (setReceiveTimeout) bounds every wait for data
// of a receive: when no byte comes within it, the receive gives TIMEOUT.
//
// The process-wide state (the counts of sockets, the port range, the
// default buffer size) may be used by several threads at once; one channel
// is used by one thread at a time.
//
// Transfers never raise SIGPIPE and go on after an interrupting signal. What
// the channel cannot recover from is fatal (Message::fatal); a peer that
// closed or reset the connection, a refused connect and time-outs are
// statuses.
class Socket : public CommChanImp {
 public:
  Socket();
  ~Socket() override;

  // TCP listener on any local interface. A port of 0 asks for a port of the
  // system's choosing, or from the range of the system property COMMCHAN
  // USE_PORT_RANGE (first and last port) when that is set, and comes back
  // holding the port in use. INUSE when the port asked for is taken.
  StatusType createRemote(int& port);
  // Unix-domain listener on the socket file name; a null or empty name makes
  // "/tmp/Socket_<pid>.<sequence>", or the next free name of that form. INUSE
  // when the file of a given name exists.
  StatusType createLocal(char const* name);
  // TCP connection to host and port. A time-out of 0 waits for the connect
  // without limit; another value bounds it (negative: without limit).
  // NOTFOUND when nobody listens, TIMEOUT when the time-out ran out.
  StatusType connectRemote(char const* host, int port, float timeout);
  // Connection to the Unix-domain socket file name.
  StatusType connectLocal(char const* name);

  // The remote form (port and host; an empty host is this host) of a TCP
  // channel, the local form (file name) of a Unix-domain one.
  CommChanAddress getAddress() const override;
  // Takes the next connection on a listener (closing the previous one).
  // Waits at most the misc time-out when that is not 0 (TIMEOUT), the
  // byte-order words of a TCP peer included.
  StatusType accept() override;
  StatusType sendChar8(char const* data, int count) override;
  StatusType receiveChar8(char* data, int count) override;
  void setSize(int size) override;
  int getSize() override;
  // The socket file name; empty for TCP.
  char const* getName() const override;
  void close() override;
  bool waitOn(float timeout, WaitType type) override;
  int getChannel() const override;
  // The misc time-out bounds the wait for a connection, the receive time-out
  // the wait for data of a receive; 0 waits without limit. Every create and
  // connect call sets the three back to 0.
  void setReceiveTimeout(float seconds) override;
  void setSendTimeout(float seconds) override;
  void setMiscTimeout(float seconds) override;
  void setPeerAddresses(std::vector<hString> const& addresses) override;

  // The send and receive buffer sizes given to every new socket (when above 0).
  static int getDefaultBufferSize();
  static void setDefaultBufferSize(int size);

 private:
  void myInit();
  void mySetup();
  // Closes what an earlier set-up left open, then myInit.
  void myRestart();
  void myCreateSocket(int family);
  void myLinger();
  void myReuse();
  void myKeepAlive(int descriptor);
  StatusType myBind(int& port, void* address);
  // Waits for a connect in progress to finish and judges its result;
  // timeout as connectRemote's. Sets retry when the connect is to be made again.
  StatusType myFinishConnect(float timeout, char const* origin, bool& retry);
  // A blocking connect of the descriptor to the address target of length
  // bytes. A refused connection is NOTFOUND when refusedIsNotFound; other
  // failures are fatal reports of origin with failFormat.
  StatusType myConnectBlocking(void const* target, unsigned int length, char const* origin, bool refusedIsNotFound,
                               char const* failFormat);
  // Reads n bytes. Every wait for data ends at the receive time-out (when
  // above 0) and at deadline (a monotonic time; 0: none): TIMEOUT.
  StatusType myDoRead(char* buffer, int n, int& nRead, double deadline = 0);
  StatusType myDoSend(char const* buffer, int n, int& nSent);
  StatusType mySendMagic();
  StatusType myReceiveMagic();
  // Takes the peer's byte-order word from its four bytes; false when they
  // are not the word in either order.
  bool myTakeByteOrder(char const* bytes);
  // Closes the accepted connection, keeping the listener.
  void myDropPeer();
  int myGetChannel() const;
  // Whether the peer of an accepted Unix-domain connection runs as this
  // process's user.
  bool myPeerIsOwner(int descriptor) const;
  // Whether the peer of an accepted TCP connection comes from one of the
  // given peer addresses (any address when none are given); peer receives
  // its address text (false when it has none).
  bool myPeerIsExpected(int descriptor, hString& peer) const;
  // A system call failed with error: prints it under what, closes the
  // channel and makes the fatal report of origin (format takes the error).
  [[noreturn]] void myFail(int error, char const* what, char const* origin, char const* format);
  // Fails with origin when name does not fit a Unix-domain socket address.
  static void myCheckLocalName(char const* origin, char const* name);

  float mySocketReceiveTimeout;
  float mySocketSendTimeout;
  float mySocketMiscTimeout;
  int myPortNumber;
  int myListenDescriptor;
  int myDescriptor;
  int myBufferSize;
  hString myHostName;
  char myLocalName[128];
  bool myClosed;
  bool myConnected;
  bool myByteOrderCheck;
  int mySequence;
  bool myHaveByteOrder;
  // This channel bound the socket file and removes it when it closes.
  bool myOwnsFile;
  // The addresses a TCP listener takes connections from; empty: any.
  std::vector<hString> myPeerAddresses;

  static std::atomic<int> counter;
  static std::atomic<int> sequence;
  static std::atomic<int> myDefaultBufferSize;
};

#endif
