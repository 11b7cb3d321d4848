/*
 * Waits with ppoll on a set of descriptors and then says, one descriptor at a time, whether each
 * became ready. The wait type given to the constructor fixes the poll events asked for on every
 * descriptor that is added. At least one addChannel must come before waitOn, or waitOn is fatal.
 * isChannelReady reads the revents that the latest waitOn left behind.
 */
#include "client/SelectSet.h"

#include <cerrno>
#include <cmath>
#include <ctime>

#include "utility/Message.h"

namespace {

// What counts as ready: a closed or failed connection makes a read or a
// write return at once, as select reports it.
constexpr short kReadEvents = POLLIN | POLLPRI;
constexpr short kWriteEvents = POLLOUT;
constexpr short kAlwaysReady = POLLERR | POLLHUP;

double now() {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

}  // namespace

// A wait type other than READ or WRITE asks for no events, so isChannelReady then always answers
// false.
SelectSet::SelectSet(CommChan::WaitType type)
    : myEvents(type == CommChan::READ    ? kReadEvents
               : type == CommChan::WRITE ? kWriteEvents
                                         : 0),
      myMaxChannel(CommChan::UNUSED) {}

SelectSet::~SelectSet() = default;

// UNUSED and repeated descriptors are skipped, so each descriptor is polled once; in this file
// myMaxChannel only shows whether any descriptor was added.
void SelectSet::addChannel(int descriptor) {
  if (descriptor == CommChan::UNUSED) return;
  for (struct pollfd& p : myFds) {
    if (p.fd == descriptor) return;
  }
  struct pollfd p;
  p.fd = descriptor;
  p.events = myEvents;
  p.revents = 0;
  myFds.push_back(p);
  if (descriptor > myMaxChannel) myMaxChannel = descriptor;
}

bool SelectSet::waitOn(float timeout) {
  if (myMaxChannel == CommChan::UNUSED)
    Message::fatal("SelectSet::waitOn", 0, "No channels have been added to the SelectSet.");
  for (struct pollfd& p : myFds) p.revents = 0;
  // Whole seconds and microseconds, both truncated.
  double limit = 0;
  // For example, 1.2345678 s gives 1.234567 s. A negative timeout leaves waitPointer null, so the
  // wait has no limit.
  if (timeout >= 0) limit = std::floor(double(timeout) * 1e6) * 1e-6;
  double deadline = now() + limit;
  for (;;) {
    struct timespec wait;
    struct timespec* waitPointer = nullptr;
    if (timeout >= 0) {
      // The time left is worked out again from the fixed deadline after each EINTR, so
      // interruptions never stretch the total wait. A time-out (n == 0) also returns true, with
      // every revents still zero.
      double left = deadline - now();
      if (left < 0) left = 0;
      wait.tv_sec = time_t(left);
      wait.tv_nsec = long((left - double(wait.tv_sec)) * 1e9);
      if (wait.tv_nsec > 999999999L) wait.tv_nsec = 999999999L;
      waitPointer = &wait;
    }
    errno = 0;
    int n = ppoll(myFds.data(), nfds_t(myFds.size()), waitPointer, nullptr);
    if (n >= 0) return true;
    int error = errno;
    if (error == EINTR) continue;
    Message::error("SelectSet::waitOn", 0, "Error %d from poll()", error);
    // After a poll error, clearing revents makes isChannelReady report nothing ready.
    for (struct pollfd& p : myFds) p.revents = 0;
    return false;
  }
}

bool SelectSet::isChannelReady(int descriptor) const {
  if (descriptor == CommChan::UNUSED) return false;
  for (struct pollfd const& p : myFds) {
    // POLLERR and POLLHUP count as ready even though they were never asked for, as long as the set
    // asks for some events.
    if (p.fd == descriptor) return (p.revents & (myEvents | kAlwaysReady)) != 0 && myEvents != 0;
  }
  return false;
}
