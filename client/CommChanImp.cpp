/*
 * Builds every typed transfer of a channel on the two raw byte calls, sendChar8 and receiveChar8,
 * which subclasses supply. Sends write elements in this process's byte order. Receives of
 * multi-byte types reverse each element afterwards, but only when the swap flag set through
 * setSwap is on and the raw receive returned OK. Byte counts are computed in 64 bits, and a
 * transfer above INT_MAX bytes is split into pieces of 2^30 bytes that stop at the first status
 * other than OK. Bools travel as one byte each, 1 for true.
 */
#include "client/CommChanImp.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "utility/ByteSwap.h"

namespace {

// The largest piece of one raw call when a transfer does not fit into one:
// a multiple of every element size.
constexpr std::int64_t kPiece = std::int64_t(1) << 30;

// Bytes of count elements of size bytes; nothing for a count of 0 or less.
std::int64_t byteCount(int count, int size) { return count > 0 ? std::int64_t(count) * size : 0; }

// Hands the bytes to raw in one call, or in pieces when they do not fit.
template <class Char, class Raw>
CommChan::StatusType inPieces(Char* p, std::int64_t bytes, Raw raw) {
  // Most transfers go in one call. For example, 300 million doubles are 2,400,000,000 bytes, above
  // INT_MAX, so they go as two pieces of 1,073,741,824 bytes and one of 252,516,352.
  if (bytes <= INT_MAX) return raw(p, int(bytes));
  while (bytes > 0) {
    int n = int(std::min(bytes, kPiece));
    CommChan::StatusType status = raw(p, n);
    // A failed piece ends the transfer with its status; pieces already handed over stay handed
    // over.
    if (status != CommChan::OK) return status;
    p += n;
    bytes -= n;
  }
  return CommChan::OK;
}

}  // namespace

CommChanImp::CommChanImp() : mySwap(false) {}

CommChanImp::~CommChanImp() = default;

// A count of 0 or less still makes one raw call, with 0 bytes.
CommChan::StatusType CommChanImp::mySend(void const* data, int count, int size) {
  return inPieces(static_cast<char const*>(data), byteCount(count, size),
                  [this](char const* p, int n) { return sendChar8(p, n); });
}

CommChan::StatusType CommChanImp::myReceive(void* data, int count, int size) {
  return inPieces(static_cast<char*>(data), byteCount(count, size),
                  [this](char* p, int n) { return receiveChar8(p, n); });
}

template <class T>
CommChan::StatusType CommChanImp::myReceiveSwapped(T* data, int count) {
  // The swap runs on whole elements only after the status is OK, so a failed receive is left
  // exactly as the raw call left it.
  StatusType status = myReceive(data, count, int(sizeof(T)));
  if (status == OK) swapBytes(data, count);
  return status;
}

CommChan::StatusType CommChanImp::sendBool(bool const* data, int count) {
  // Each bool is packed into a 0 or 1 char, so the wire byte does not depend on how bool is
  // stored; a negative count sends an empty buffer.
  std::vector<char> bytes(size_t(std::max(count, 0)));
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = data[i] ? 1 : 0;
  return sendChar8(bytes.data(), int(bytes.size()));
}

CommChan::StatusType CommChanImp::receiveBool(bool* data, int count) {
  std::vector<char> bytes(size_t(std::max(count, 0)));
  StatusType status = receiveChar8(bytes.data(), int(bytes.size()));
  // Only a byte of exactly 1 reads as true. data is filled from the buffer whatever the status.
  for (size_t i = 0; i < bytes.size(); ++i) data[i] = bytes[i] == 1;
  return status;
}

CommChan::StatusType CommChanImp::sendInt8(signed char const* data, int count) { return mySend(data, count, 1); }

// One-byte types have nothing to swap, so they skip the swapped path.
CommChan::StatusType CommChanImp::receiveInt8(signed char* data, int count) { return myReceive(data, count, 1); }

CommChan::StatusType CommChanImp::sendInt16(short const* data, int count) { return mySend(data, count, 2); }

// The template picks the swapBytes overload that matches the element type, so a subclass
// overriding that overload sees this receive.
CommChan::StatusType CommChanImp::receiveInt16(short* data, int count) { return myReceiveSwapped(data, count); }

CommChan::StatusType CommChanImp::sendInt32(int const* data, int count) { return mySend(data, count, 4); }

CommChan::StatusType CommChanImp::receiveInt32(int* data, int count) { return myReceiveSwapped(data, count); }

CommChan::StatusType CommChanImp::sendInt64(long long const* data, int count) { return mySend(data, count, 8); }

CommChan::StatusType CommChanImp::receiveInt64(long long* data, int count) { return myReceiveSwapped(data, count); }

CommChan::StatusType CommChanImp::sendUInt8(unsigned char const* data, int count) { return mySend(data, count, 1); }

CommChan::StatusType CommChanImp::receiveUInt8(unsigned char* data, int count) { return myReceive(data, count, 1); }

CommChan::StatusType CommChanImp::sendUInt16(unsigned short const* data, int count) { return mySend(data, count, 2); }

CommChan::StatusType CommChanImp::receiveUInt16(unsigned short* data, int count) {
  return myReceiveSwapped(data, count);
}

CommChan::StatusType CommChanImp::sendUInt32(unsigned int const* data, int count) { return mySend(data, count, 4); }

CommChan::StatusType CommChanImp::receiveUInt32(unsigned int* data, int count) { return myReceiveSwapped(data, count); }

CommChan::StatusType CommChanImp::sendFloat32(float const* data, int count) { return mySend(data, count, 4); }

CommChan::StatusType CommChanImp::receiveFloat32(float* data, int count) { return myReceiveSwapped(data, count); }

CommChan::StatusType CommChanImp::sendFloat64(double const* data, int count) { return mySend(data, count, 8); }

CommChan::StatusType CommChanImp::receiveFloat64(double* data, int count) { return myReceiveSwapped(data, count); }

void CommChanImp::swapBytes(long long& value) {
  if (mySwap) hUtl::swapBytes(value);
}

void CommChanImp::swapBytes(int& value) {
  if (mySwap) hUtl::swapBytes(value);
}

void CommChanImp::swapBytes(short* data, int n) {
  if (mySwap) hUtl::swapBytes(data, n);
}

void CommChanImp::swapBytes(int* data, int n) {
  if (mySwap) hUtl::swapBytes(data, n);
}

// The unsigned forms hand on to the signed ones of the same width, so that a
// subclass overriding those sees every swap.
void CommChanImp::swapBytes(unsigned short* data, int n) { swapBytes(reinterpret_cast<short*>(data), n); }

// Unsigned int is handed on to the int overload, just as unsigned short is handed on to short
// above.
void CommChanImp::swapBytes(unsigned int* data, int n) { swapBytes(reinterpret_cast<int*>(data), n); }

void CommChanImp::swapBytes(long long* data, int n) {
  if (mySwap) hUtl::swapBytes(data, n);
}

void CommChanImp::swapBytes(float* data, int n) {
  if (mySwap) hUtl::swapBytes(data, n);
}

void CommChanImp::swapBytes(double* data, int n) {
  if (mySwap) hUtl::swapBytes(data, n);
}

// The flag starts false in the constructor and changes only through setSwap, so a channel assumes
// the peer's byte order matches until told otherwise.
bool CommChanImp::getSwap() const { return mySwap; }

void CommChanImp::setSwap(bool swap) { mySwap = swap; }
