#ifndef CLIENT_COMMCHAN_H
#define CLIENT_COMMCHAN_H

#include <vector>

class CommChanAddress;
class hString;

// The two-way typed channel between the data-server client and the
// data-server program. Typed arrays go out and come in; every transfer,
// accept and connect answers a StatusType, and the channel knows whether the
// peer's byte order differs from this process's (getSwap).
//
// Elements leave in the sender's own byte order; the receiving end reverses
// the bytes of each received element when its swap flag is set.
// CommChanImp implements the typed transfers over one raw byte transfer;
// Socket is the concrete stream-socket channel and VerboseCommChan a tracing
// wrapper. Channels are owned by hHandle<CommChan>; the destructor closes.
class CommChan {
 public:
  // Both are 32-bit, and any value converts (status() and the trace name
  // values outside the list).
  enum StatusType : int { OK = 1, INUSE = 2, BROKEN = 3, CLOSED = 4, INCOMPLETE = 5, NOTFOUND = 6, TIMEOUT = 7 };
  enum WaitType : int { READ = 1, WRITE = 2 };

  // The value of a descriptor that is not open.
  static const int UNUSED;
  // The time-out that means waiting without limit.
  static const float FOREVER;

  // "CommChan::OK" ... "CommChan::TIMEOUT"; "CommChan::Unknown status" for
  // any other value.
  static char const* status(StatusType status);

  CommChan();
  CommChan(CommChan const&) = delete;
  CommChan& operator=(CommChan const&) = delete;

  // The address of this channel's end.
  virtual CommChanAddress getAddress() const = 0;
  // Takes the peer's connection on a listening channel.
  virtual StatusType accept() = 0;

  // Typed transfers of count elements.
  virtual StatusType sendBool(bool const* data, int count) = 0;
  virtual StatusType receiveBool(bool* data, int count) = 0;
  virtual StatusType sendChar8(char const* data, int count) = 0;
  virtual StatusType receiveChar8(char* data, int count) = 0;
  virtual StatusType sendInt8(signed char const* data, int count) = 0;
  virtual StatusType receiveInt8(signed char* data, int count) = 0;
  virtual StatusType sendInt16(short const* data, int count) = 0;
  virtual StatusType receiveInt16(short* data, int count) = 0;
  virtual StatusType sendInt32(int const* data, int count) = 0;
  virtual StatusType receiveInt32(int* data, int count) = 0;
  virtual StatusType sendInt64(long long const* data, int count) = 0;
  virtual StatusType receiveInt64(long long* data, int count) = 0;
  virtual StatusType sendUInt8(unsigned char const* data, int count) = 0;
  virtual StatusType receiveUInt8(unsigned char* data, int count) = 0;
  virtual StatusType sendUInt16(unsigned short const* data, int count) = 0;
  virtual StatusType receiveUInt16(unsigned short* data, int count) = 0;
  virtual StatusType sendUInt32(unsigned int const* data, int count) = 0;
  virtual StatusType receiveUInt32(unsigned int* data, int count) = 0;
  virtual StatusType sendFloat32(float const* data, int count) = 0;
  virtual StatusType receiveFloat32(float* data, int count) = 0;
  virtual StatusType sendFloat64(double const* data, int count) = 0;
  virtual StatusType receiveFloat64(double* data, int count) = 0;

  // Socket buffer size.
  virtual void setSize(int size) = 0;
  virtual int getSize() = 0;
  virtual char const* getName() const = 0;
  virtual void close() = 0;
  virtual ~CommChan();

  // Reverse the bytes of one value, or of each of n elements, when the swap
  // flag is set; nothing otherwise.
  virtual void swapBytes(long long& value) = 0;
  virtual void swapBytes(int& value) = 0;
  virtual void swapBytes(short* data, int n) = 0;
  virtual void swapBytes(int* data, int n) = 0;
  virtual void swapBytes(unsigned short* data, int n) = 0;
  virtual void swapBytes(unsigned int* data, int n) = 0;
  virtual void swapBytes(long long* data, int n) = 0;
  virtual void swapBytes(float* data, int n) = 0;
  virtual void swapBytes(double* data, int n) = 0;

  // Waits up to timeout seconds (negative: without limit) until the channel
  // is ready for the kind of wait; true when it is.
  virtual bool waitOn(float timeout, WaitType type) = 0;
  // The descriptor the channel works on.
  virtual int getChannel() const = 0;

  // Time-outs in seconds. The base only stores them.
  virtual void setReceiveTimeout(float seconds);
  virtual void setSendTimeout(float seconds);
  virtual void setMiscTimeout(float seconds);

  // True when the peer's byte order differs from this process's.
  virtual bool getSwap() const = 0;

  // The IPv4 addresses (dotted text) from which a TCP listener takes a
  // connection; a peer from any other address is closed and the listener
  // waits on. Empty, as at the start: any peer. Channels that do not listen
  // on TCP ignore it (this base does).
  virtual void setPeerAddresses(std::vector<hString> const& addresses);

 protected:
  float myReceiveTimeout;
  float mySendTimeout;
  float myMiscTimeout;
};

#endif
