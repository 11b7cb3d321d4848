#ifndef CLIENT_COMMCHANIMP_H
#define CLIENT_COMMCHANIMP_H

#include "client/CommChan.h"

// The implementation shared by the concrete channels: every typed transfer
// is one raw transfer (sendChar8 / receiveChar8) of the elements' bytes, and
// a received element of more than one byte is reversed when the swap flag is
// set. Booleans travel as one byte each (1 true, 0 false; on receipt only 1
// is true).
//
// A transfer of more bytes than one raw call can take (2 GiB and more) is
// made in several raw calls, in order. A count of 0 or less moves nothing.
class CommChanImp : public CommChan {
 public:
  CommChanImp();
  ~CommChanImp() override;

  StatusType sendBool(bool const* data, int count) override;
  StatusType receiveBool(bool* data, int count) override;
  StatusType sendInt8(signed char const* data, int count) override;
  StatusType receiveInt8(signed char* data, int count) override;
  StatusType sendInt16(short const* data, int count) override;
  StatusType receiveInt16(short* data, int count) override;
  StatusType sendInt32(int const* data, int count) override;
  StatusType receiveInt32(int* data, int count) override;
  StatusType sendInt64(long long const* data, int count) override;
  StatusType receiveInt64(long long* data, int count) override;
  StatusType sendUInt8(unsigned char const* data, int count) override;
  StatusType receiveUInt8(unsigned char* data, int count) override;
  StatusType sendUInt16(unsigned short const* data, int count) override;
  StatusType receiveUInt16(unsigned short* data, int count) override;
  StatusType sendUInt32(unsigned int const* data, int count) override;
  StatusType receiveUInt32(unsigned int* data, int count) override;
  StatusType sendFloat32(float const* data, int count) override;
  StatusType receiveFloat32(float* data, int count) override;
  StatusType sendFloat64(double const* data, int count) override;
  StatusType receiveFloat64(double* data, int count) override;

  void swapBytes(long long& value) override;
  void swapBytes(int& value) override;
  void swapBytes(short* data, int n) override;
  void swapBytes(int* data, int n) override;
  void swapBytes(unsigned short* data, int n) override;
  void swapBytes(unsigned int* data, int n) override;
  void swapBytes(long long* data, int n) override;
  void swapBytes(float* data, int n) override;
  void swapBytes(double* data, int n) override;

  bool getSwap() const override;
  // Set by the byte-order handshake of a connection.
  void setSwap(bool swap);

 private:
  // The raw transfer of count elements of size bytes.
  StatusType mySend(void const* data, int count, int size);
  StatusType myReceive(void* data, int count, int size);
  // A receive whose elements are then swapped as the peer's order asks.
  template <class T>
  StatusType myReceiveSwapped(T* data, int count);

  bool mySwap;
};

#endif
