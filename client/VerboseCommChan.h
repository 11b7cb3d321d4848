#ifndef CLIENT_VERBOSECOMMCHAN_H
#define CLIENT_VERBOSECOMMCHAN_H

#include <iosfwd>

#include "client/CommChan.h"
#include "utility/hHandle.h"
#include "utility/hString.h"

// A tracing wrapper over any channel, for diagnosing the conversation with
// the data server. Every operation is handed on to the wrapped channel and
// written as text: a head line with the arguments and the time spent outside
// the channel since the previous traced event ("(Ex.<seconds> sec.)"), then
// a line with the result and the time spent in the call ("(In.<seconds>
// sec.)"). getSwap is handed on untraced; the time-outs and the peer
// addresses are handed on untraced as well, so that they rule the wrapped
// channel's waits and accepts.
class VerboseCommChan : public CommChan {
 public:
  // Traces to the file fileName (emptied first; made readable by its owner
  // only; never opened through a symbolic link) when it is not empty, else
  // to out. A file that cannot be opened loses the trace silently.
  VerboseCommChan(hHandle<CommChan>& channel, std::ostream& out, hString fileName);
  ~VerboseCommChan() override;

  CommChanAddress getAddress() const override;
  StatusType accept() override;
  StatusType sendBool(bool const* data, int count) override;
  StatusType receiveBool(bool* data, int count) override;
  StatusType sendChar8(char const* data, int count) override;
  StatusType receiveChar8(char* data, int count) override;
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
  void setSize(int size) override;
  int getSize() override;
  char const* getName() const override;
  void close() override;
  void swapBytes(long long& value) override;
  void swapBytes(int& value) override;
  void swapBytes(short* data, int n) override;
  void swapBytes(int* data, int n) override;
  void swapBytes(unsigned short* data, int n) override;
  void swapBytes(unsigned int* data, int n) override;
  void swapBytes(long long* data, int n) override;
  void swapBytes(float* data, int n) override;
  void swapBytes(double* data, int n) override;
  bool waitOn(float timeout, WaitType type) override;
  int getChannel() const override;
  void setReceiveTimeout(float seconds) override;
  void setSendTimeout(float seconds) override;
  void setMiscTimeout(float seconds) override;
  bool getSwap() const override;
  void setPeerAddresses(std::vector<hString> const& addresses) override;

 private:
  // Completes a head line with the time spent outside the channel.
  void myExternalDelay() const;
  // Completes a result line with the time spent in the call.
  void myInternalDelay() const;
  // A typed transfer traced with its status, and element 0 when showFirst.
  template <class T>
  StatusType myTransfer(char const* name, T* data, int count, StatusType (CommChan::*op)(T*, int),
                        bool showFirst = false);
  // An array swap traced with its first element before and after.
  template <class T>
  void mySwapArray(char const* typeWord, T* data, int n, void (CommChan::*op)(T*, int));

  hHandle<CommChan> myWrapped;
  std::ostream& myGivenStream;
  mutable double myLastTime;
  std::ostream* myLog;
  bool myOwnsLog;
};

#endif
