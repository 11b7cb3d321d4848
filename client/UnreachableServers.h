#ifndef CLIENT_UNREACHABLESERVERS_H
#define CLIENT_UNREACHABLESERVERS_H

#include <cstdint>

#include "utility/hString.h"

// The data hosts whose data server could not be started or did not answer
// within its time-out, each with the reason and the moment it was recorded,
// and the moment each thread's call began. With them, the calls that were
// waiting behind such a failure (for the Java entry points' call lock, for a
// portal's exchange) fail at once with its reason, instead of each starting
// the server afresh and waiting a time-out of its own; a call that begins
// after the failure starts afresh.
//
// A call marks its start with a Call object before it waits for any lock;
// the outermost mark of a thread holds (the exchanges of a Java entry point
// belong to the entry point's call). Only a server that is not there or did
// not answer in time is recorded: a server's own error fails its own call
// only. A failure of one data host never fails a call for another.
//
//   UnreachableServers::Call call;                          // before the lock
//   hString reason = UnreachableServers::sinceCallBegan(host);
//   if (!reason.isBlank()) ...;                              // fail at once with reason
class UnreachableServers {
 public:
  // Marks the start of the calling thread's call, unless one has begun
  // already; the outermost mark ends the call when it goes.
  class Call {
   public:
    Call();
    // Continues on the calling thread the call that began at the moment
    // given (began() on its own thread), for work that call hands to a
    // thread of its own; a thread whose call has begun keeps its own.
    explicit Call(std::uint64_t began);
    ~Call();
    // The moment the calling thread's call began; 0 outside a call.
    static std::uint64_t began();
    Call(Call const&) = delete;
    Call& operator=(Call const&) = delete;

   private:
    bool myOutermost;
  };

  // Records that the data server of host could not be started or did not
  // answer within its time-out, for the reason given.
  static void record(hString const& host, hString const& reason);
  // The reason of the last failure of host recorded after the calling
  // thread's call began; empty when there is none, and outside a call.
  static hString sinceCallBegan(hString const& host);
};

#endif
