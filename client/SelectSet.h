#ifndef CLIENT_SELECTSET_H
#define CLIENT_SELECTSET_H

#include <poll.h>

#include <vector>

#include "client/CommChan.h"

// Waits for a set of descriptors to become readable (READ: data, a closed
// or failed connection, or a connection to accept) or writable (WRITE: room
// to send, or a connection attempt that has finished either way).
//
// The wait is a poll over the descriptors added, so any descriptor number
// may be waited on (a process hosting a JVM often has descriptors above the
// 1024 that a select set can hold).
class SelectSet {
 public:
  // READ or WRITE; any other type waits for nothing but the time-out.
  explicit SelectSet(CommChan::WaitType type);
  ~SelectSet();
  SelectSet(SelectSet const&) = delete;
  SelectSet& operator=(SelectSet const&) = delete;

  // Adds a descriptor; CommChan::UNUSED is ignored.
  void addChannel(int descriptor);
  // Waits at most timeout seconds (negative: without limit) until one of
  // the descriptors is ready; a wait interrupted by a signal goes on for
  // the time left. False when the wait itself failed. Fatal when nothing
  // has been added.
  bool waitOn(float timeout);
  // After waitOn: whether the descriptor was found ready.
  bool isChannelReady(int descriptor) const;

 private:
  short myEvents;                    // what is waited for
  std::vector<struct pollfd> myFds;  // the descriptors added and their results
  int myMaxChannel;                  // the highest descriptor added; UNUSED while none
};

#endif
