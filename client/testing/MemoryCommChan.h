#ifndef CLIENT_TESTING_MEMORYCOMMCHAN_H
#define CLIENT_TESTING_MEMORYCOMMCHAN_H

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "client/CommChan.h"

// An in-memory channel for tests, fuzz targets and benchmarks. What is sent
// is kept in sent(); what is received comes, in order, from the pieces given
// to feed() (bytes) and feedZeros() (a run of zero bytes, for long payloads
// that need not be held in memory). A receive that asks for more than is left
// answers INCOMPLETE. The byte-order flag is set at will, and any one send or
// receive call can be made to fail with a chosen status.
class MemoryCommChan : public CommChan {
 public:
  explicit MemoryCommChan(bool swap = false) : mySwap(swap) {}

  int sendUInt8(unsigned char const* data, int count) override {
    if (mySendCalls++ == myFailSend) return myFailSendStatus;
    if (count < 0) return BROKEN;
    mySent.insert(mySent.end(), data, data + count);
    return OK;
  }

  int receiveUInt8(unsigned char* data, int count) override {
    if (myReceiveCalls++ == myFailReceive) return myFailReceiveStatus;
    if (count < 0) return BROKEN;
    if (std::int64_t(count) > unread()) return INCOMPLETE;
    std::int64_t left = count;
    while (left > 0) {
      Piece& piece = myPieces[myPiece];
      std::int64_t n = std::min(left, piece.size() - myOffset);
      if (piece.zeros > 0)
        std::memset(data, 0, size_t(n));
      else
        std::memcpy(data, piece.bytes.data() + myOffset, size_t(n));
      data += n;
      left -= n;
      myOffset += n;
      if (myOffset == piece.size()) {
        ++myPiece;
        myOffset = 0;
      }
    }
    return OK;
  }

  int receiveInt32(int* data, int count) override {
    std::vector<unsigned char> bytes(size_t(count) * 4);
    int status = receiveUInt8(bytes.data(), count * 4);
    if (status != OK) return status;
    if (mySwap) {
      for (size_t i = 0; i < bytes.size(); i += 4) {
        std::swap(bytes[i], bytes[i + 3]);
        std::swap(bytes[i + 1], bytes[i + 2]);
      }
    }
    if (count > 0) std::memcpy(data, bytes.data(), bytes.size());
    return OK;
  }

  bool getSwap() const override { return mySwap; }

  void setSwap(bool swap) { mySwap = swap; }
  void feed(std::vector<unsigned char> const& bytes) { feed(bytes.data(), bytes.size()); }
  void feed(unsigned char const* bytes, size_t n) {
    if (n > 0) myPieces.push_back(Piece{std::vector<unsigned char>(bytes, bytes + n), 0});
  }
  void feedZeros(std::int64_t n) {
    if (n > 0) myPieces.push_back(Piece{{}, n});
  }
  // Receives again from the first byte fed.
  void rewind() {
    myPiece = 0;
    myOffset = 0;
  }
  // Makes what was sent the next thing to receive.
  void loopBack() {
    feed(mySent);
    mySent.clear();
  }
  // The call-th send (or receive) call from now on, counted from 0, answers status.
  void failSend(int call, int status) {
    myFailSend = mySendCalls + call;
    myFailSendStatus = status;
  }
  void failReceive(int call, int status) {
    myFailReceive = myReceiveCalls + call;
    myFailReceiveStatus = status;
  }

  std::vector<unsigned char>& sent() { return mySent; }
  std::int64_t unread() const {
    std::int64_t n = -myOffset;
    for (size_t i = myPiece; i < myPieces.size(); ++i) n += myPieces[i].size();
    return n;
  }
  int sendCalls() const { return mySendCalls; }
  int receiveCalls() const { return myReceiveCalls; }

 private:
  struct Piece {
    std::vector<unsigned char> bytes;
    std::int64_t zeros;
    std::int64_t size() const { return zeros > 0 ? zeros : std::int64_t(bytes.size()); }
  };

  bool mySwap;
  std::vector<unsigned char> mySent;
  std::vector<Piece> myPieces;
  size_t myPiece = 0;
  std::int64_t myOffset = 0;
  int mySendCalls = 0;
  int myReceiveCalls = 0;
  int myFailSend = -1;
  int myFailSendStatus = OK;
  int myFailReceive = -1;
  int myFailReceiveStatus = OK;
};

#endif
