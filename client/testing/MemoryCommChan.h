#ifndef CLIENT_TESTING_MEMORYCOMMCHAN_H
#define CLIENT_TESTING_MEMORYCOMMCHAN_H

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "client/CommChanAddress.h"
#include "client/CommChanImp.h"

// An in-memory channel for tests, fuzz targets and benchmarks. What is sent
// is kept in sent(); what is received comes, in order, from the pieces given
// to feed() (bytes) and feedZeros() (a run of zero bytes, for long payloads
// that need not be held in memory). A receive that asks for more than is left
// answers INCOMPLETE. The byte-order flag is set at will, and any one raw
// send or receive call can be made to fail with a chosen status. The typed
// transfers are those of CommChanImp over the raw ones.
class MemoryCommChan : public CommChanImp {
 public:
  explicit MemoryCommChan(bool swap = false) { setSwap(swap); }

  StatusType sendChar8(char const* data, int count) override {
    if (mySendCalls++ == myFailSend) return myFailSendStatus;
    if (count < 0) return BROKEN;
    mySent.insert(mySent.end(), data, data + count);
    return OK;
  }

  StatusType receiveChar8(char* data, int count) override {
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

  // Not a socket: no address, nothing to accept or wait for.
  CommChanAddress getAddress() const override { return CommChanAddress(hString("memory")); }
  StatusType accept() override { return OK; }
  void setSize(int size) override { mySize = size; }
  int getSize() override { return mySize; }
  char const* getName() const override { return "memory"; }
  void close() override {}
  bool waitOn(float, WaitType) override { return true; }
  int getChannel() const override { return UNUSED; }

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
  // The call-th raw send (or receive) call from now on, counted from 0, answers status.
  void failSend(int call, StatusType status) {
    myFailSend = mySendCalls + call;
    myFailSendStatus = status;
  }
  void failReceive(int call, StatusType status) {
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

  int mySize = 0;
  std::vector<unsigned char> mySent;
  std::vector<Piece> myPieces;
  size_t myPiece = 0;
  std::int64_t myOffset = 0;
  int mySendCalls = 0;
  int myReceiveCalls = 0;
  int myFailSend = -1;
  StatusType myFailSendStatus = OK;
  int myFailReceive = -1;
  StatusType myFailReceiveStatus = OK;
};

#endif
