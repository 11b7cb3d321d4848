#ifndef CLIENT_COMMCHAN_H
#define CLIENT_COMMCHAN_H

// The byte channel between the data-server client and the data-server
// program. The typed message buffer (model/Packer.h) uses only the operations
// declared here; the concrete channels (sockets, pipes) derive from it.
//
// Every transfer answers a status: OK (1) is success, any other value a
// failure that callers pass back unchanged.
class CommChan {
 public:
  enum Status { OK = 1, TIMEOUT = 2, INUSE = 3, BROKEN = 4, CLOSED = 5, INCOMPLETE = 6, NOTFOUND = 7 };

  virtual ~CommChan();

  // Sends count raw bytes, in order, without conversion.
  virtual int sendUInt8(unsigned char const* data, int count) = 0;
  // Receives count raw bytes into data, without conversion.
  virtual int receiveUInt8(unsigned char* data, int count) = 0;
  // Receives count 32-bit words (4 bytes each), reversing the bytes of each
  // when the byte-order flag is set.
  virtual int receiveInt32(int* data, int count) = 0;
  // True when the peer's byte order differs from this process's (settled by
  // the byte-order handshake when the connection is made).
  virtual bool getSwap() const = 0;

  // Reverse in place the bytes of one value, or of each of n values, when
  // the byte-order flag is set; do nothing when it is clear.
  void swapBytes(int& value) const;
  void swapBytes(short* data, int n) const;
  void swapBytes(int* data, int n) const;
  void swapBytes(unsigned short* data, int n) const;
  void swapBytes(unsigned int* data, int n) const;
  void swapBytes(long long* data, int n) const;
  void swapBytes(float* data, int n) const;
  void swapBytes(double* data, int n) const;
};

#endif
