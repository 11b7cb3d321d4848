// CC waiting and readiness: one poll() over every channel of an object (a
// socket or connection with its twin, a twin being made, the members of a
// group or network, everything the base object lists), the readiness words
// it leaves in each object, the public wait and the picking of the next
// ready member. poll() rather than select(): a descriptor of 1024 or more,
// common in a long-running host process, is waited on like any other; the
// limit of 1023 channels in one wait is kept.
#include <errno.h>
#include <poll.h>

#include <climits>
#include <cstdio>
#include <string>

#include "baselib/base/ErFacility.h"
#include "baselib/base/SsStructure.h"
#include "baselib/comm/cc/CcInterface.h"
#include "baselib/comm/cc/CcLayout.h"
#include "baselib/comm/cc/CcState.h"
#include "baselib/comm/cc/CcTwin.h"

namespace {

// Elements: readiness of sockets, connections and twins; socket channels.
constexpr int32_t readiness = CcLayout::Socket::readiness, controlObject = CcLayout::Socket::control,
                  dataChannel = CcLayout::Socket::dataChannel, twinObject = CcLayout::Socket::twin;
// The twin's threshold is the message size from which writes go to the twin's channel instead of
// the socket's own channel.
constexpr int32_t twinThreshold = CcTwin::threshold, twinChannel = CcTwin::channel, twinControl = CcTwin::control,
                  listening = CcLayout::Control::listening;
// The cursors hold the 1-based position from which cc_ready_ resumes its scan of the members. Zero
// stops the scan until CC_waiton sets a cursor to 1 after a select.
constexpr int32_t groupMembers = CcLayout::Group::members, groupCursor = CcLayout::Group::next,
                  netMembers = CcLayout::Network::members, netCursor = CcLayout::Network::next,
                  memberConnection = CcLayout::Member::connection;

// These are the only scope bits that become poll events. cc_waiton_ masks the caller's scope with
// them, so CC_NEXT never reaches the wait.
constexpr int32_t readBits = CcScope::read | CcScope::write | CcScope::exception;

// This returns a reference, so assigning through it changes the object's element in place.
int32_t& word(int32_t id, int32_t k) { return CcState::word(id, k); }
// A non-object gets kind 0, which matches no case and reaches the callers' failure branches.
int32_t kindOf(int32_t id) { return CcState::isObject(id) ? word(id, CcState::kind) : 0; }

// The channels of one wait: each descriptor with the object whose readiness
// word it marks.
struct WaitTable {
  static constexpr int32_t limit = 1023;
  int32_t count = 0;
  // fds and objects are parallel arrays. Entry k's revents are credited to objects[k].
  pollfd fds[limit];
  int32_t objects[limit];
};

// Slots are appended in visit order. When all 1023 are taken, this fails before anything is
// polled. The message reports limit + 1, which gives the text "limit is 1024" that the test
// expects.
void CC_findslot(WaitTable& t, int fd, int32_t object, short events) {
  if (t.count >= WaitTable::limit)
    ErFacility::failCall("CC_findslot", 1, "Need more free slots, limit is %d.", WaitTable::limit + 1);
  t.fds[t.count] = {fd, events, 0};
  t.objects[t.count] = object;
  ++t.count;
}

// With writable false, POLLOUT is dropped even if write is asked. For example, read|write with
// writable false gives POLLIN only, so a socket whose writes go to its twin is not reported
// writable on its own channel.
short eventsFor(int32_t mode, bool writable) {
  short events = 0;
  if ((mode & CcScope::read) != 0) events |= POLLIN;
  if ((mode & CcScope::write) != 0 && writable) events |= POLLOUT;
  if ((mode & CcScope::exception) != 0) events |= POLLPRI;
  return events;
}

// A socket's data channel (or, while it listens, its listening descriptor)
// and its twin's channel when the twin is connected. The write channel is
// the twin's when the message reaches the twin's threshold.
void CC_sockfd(int32_t id, int32_t mode, int32_t size, WaitTable& t) {
  int fd = word(id, dataChannel);
  if (fd == -1) {
    int32_t control = word(id, controlObject);
    fd = control != 0 ? word(control, listening) : -1;
  }
  if (fd == -1) return;
  int32_t twin = word(id, twinObject);
  int twinFd = twin != 0 ? word(twin, twinChannel) : -1;
  bool onTwin = twinFd != -1 && word(twin, twinThreshold) <= size;
  if (CcState::verbose()) CcState::trace("CC_setfd: Add channels %d %d", fd, twinFd);
  // The readiness word is cleared only for objects that enter the table, so bits left from an
  // earlier wait cannot be read as new by cc_sockred_.
  word(id, readiness) = 0;
  CC_findslot(t, fd, id, eventsFor(mode, !onTwin));
  if (twinFd == -1) return;
  word(twin, readiness) = 0;
  CC_findslot(t, twinFd, twin, eventsFor(mode, onTwin));
}

void CC_setfd(int32_t id, int32_t mode, int32_t size, WaitTable& t) {
  int32_t kind = kindOf(id);
  int32_t socket = 0;
  switch (kind) {
    case CcKind::twin: {
      // A twin with no open channel falls back to its control object's listening descriptor. If it
      // has neither, it adds nothing.
      int fd = word(id, twinChannel);
      if (fd == -1) {
        int32_t control = word(id, twinControl);
        fd = control != 0 ? word(control, listening) : -1;
      }
      if (fd == -1) return;
      if (CcState::verbose()) CcState::trace("CC_setfd: Add channels %d %d", fd, -1);
      word(id, readiness) = 0;
      CC_findslot(t, fd, id, eventsFor(mode, true));
      return;
    }
    case CcKind::socket:
    // Each other kind is mapped to the socket or connection that owns its channels.
    // readinessHolder uses the same mapping when reading the results.
    case CcKind::connect: socket = id; break;
    case CcKind::service: socket = word(id, CcLayout::Service::socket); break;
    case CcKind::contact: socket = word(id, CcLayout::Contact::socket); break;
    case CcKind::client: socket = word(id, CcLayout::Client::connection); break;
    case CcKind::execute: socket = word(id, CcLayout::Execute::socket); break;
    default:
      ErFacility::failCall("CC_setfd", 5, "Bad object type - %s", CcState::names(6, id, 40).c_str());
  }
  // A contact or command without its connection has no channel to wait on.
  if (socket != 0) CC_sockfd(socket, mode, size, t);
}

// The entries of a list or array element, from the last to the first.
template <typename Visit>
void eachFromLast(int32_t id, int32_t k, Visit visit) {
  // Entries that are 0 are skipped. The visit order only changes the order of slots in the table.
  int32_t n = ss_n_(&id, &k);
  for (int32_t j = n; j >= 1; --j) {
    int32_t entry = ss_getnth_(&id, &k, &j);
    if (entry != 0) visit(entry);
  }
}

// Waits on the table; true when something is ready. An interruption goes on
// waiting unless the interrupt flag was set meanwhile.
bool waitOn(WaitTable& t, int32_t seconds, int32_t microseconds) {
  int timeout = -1;
  if (seconds >= 0) {
    // Microseconds round up to whole milliseconds. For example, seconds 2 and microseconds 1500
    // give 2002 ms, and seconds 0 with microseconds 1 gives 1 ms. A negative seconds value keeps
    // -1, which means no limit.
    long long ms = static_cast<long long>(seconds) * 1000 + (microseconds + 999) / 1000;
    timeout = ms > INT_MAX ? INT_MAX : static_cast<int>(ms < 0 ? 0 : ms);
  }
  int32_t base = CcState::base();
  // The flag is cleared first, so only a handler that runs during this wait can end it.
  word(base, CcState::interrupt) = 0;
  for (;;) {
    // After an interruption, poll is called again with the same full timeout.
    int n = ::poll(t.fds, static_cast<nfds_t>(t.count), timeout);
    if (n > 0) return true;
    if (n == 0) return false;
    int e = errno;
    if (e != EINTR) {
      CC_perror(" CC_select");
      ErFacility::failCall("CC_select", 8, "Error %d from select().", e);
    }
    // Returning false leaves every readiness word in the table as cleared and *ready at 0.
    if (word(base, CcState::interrupt) != 0) return false;
  }
}

// The object a group member's readiness is kept in.
int32_t readinessHolder(int32_t member) {
  switch (kindOf(member)) {
    case CcKind::socket:
    case CcKind::connect: return member;
    case CcKind::service: return word(member, CcLayout::Service::socket);
    case CcKind::client: return word(member, CcLayout::Client::connection);
    case CcKind::contact: return word(member, CcLayout::Contact::socket);
    case CcKind::execute: return word(member, CcLayout::Execute::socket);
    default:
      ErFacility::failCall("CC_ready", 2, "Need code for %s object type.", CcState::names(6, member, 40).c_str());
  }
}

}  // namespace

extern "C" {

// *ready ends as the union of the bits of every channel that was ready. Each object's own bits are
// also ORed into its readiness word for cc_ready_ and cc_sockred_.
void CC_select(int32_t id, int32_t mode, int32_t size, int32_t seconds, int32_t microseconds, int32_t* ready) {
  *ready = 0;
  WaitTable t;
  int32_t kind = kindOf(id);
  switch (kind) {
    case CcKind::socket:
    case CcKind::connect: CC_setfd(id, mode, size, t); break;
    case CcKind::group:
      eachFromLast(id, groupMembers, [&](int32_t member) { CC_setfd(member, mode, size, t); });
      break;
    case CcKind::network:
      eachFromLast(id, netMembers, [&](int32_t member) {
        int32_t connection = word(member, memberConnection);
        if (connection != 0) CC_setfd(connection, mode, size, t);
      });
      break;
    case CcKind::twin: {
      CC_setfd(id, mode, size, t);
      // A twin is waited on together with its parent, so either side being ready ends the wait.
      int32_t parent = ss_parent_(&id);
      CC_setfd(parent, mode, size, t);
      break;
    }
    case CcKind::base:
      eachFromLast(id, CcState::sockets, [&](int32_t socket) { CC_setfd(socket, mode, size, t); });
      break;
    default: ErFacility::failCall("CC_selecet", 1, "Bad object type.");
  }
  // If the wait timed out or was interrupted, the function returns with *ready 0.
  if (!waitOn(t, seconds, microseconds)) return;
  for (int32_t k = 0; k < t.count; ++k) {
    short asked = t.fds[k].events, found = t.fds[k].revents;
    // A descriptor that is not open fails the call with EBADF, as select() would.
    if ((found & POLLNVAL) != 0) {
      errno = EBADF;
      CC_perror(" CC_select");
      ErFacility::failCall("CC_select", 8, "Error %d from select().", EBADF);
    }
    // As select() reports them: an end or error makes a channel readable and writable.
    int32_t bits = 0;
    // A hang-up or error counts as readable or writable only when that direction was asked for.
    if ((asked & POLLIN) != 0 && (found & (POLLIN | POLLHUP | POLLERR)) != 0) bits |= CcScope::read;
    if ((asked & POLLOUT) != 0 && (found & (POLLOUT | POLLHUP | POLLERR)) != 0) bits |= CcScope::write;
    if ((asked & POLLPRI) != 0 && (found & POLLPRI) != 0) bits |= CcScope::exception;
    if (bits == 0) continue;
    // The bits are ORed so that an object keeps bits already credited from another slot in the
    // same call.
    word(t.objects[k], readiness) |= bits;
    *ready |= bits;
  }
}

// This is the by-reference entry point, and it passes values straight through.
void cc_select_(int32_t* id, int32_t* mode, int32_t* size, int32_t* seconds, int32_t* microseconds, int32_t* ready) {
  CC_select(*id, *mode, *size, *seconds, *microseconds, ready);
}

// A holder of 0 (a member with no connection) reports nothing. The holder's own bits take
// precedence over its twin's. The member, not the holder, is what gets reported as the object.
void cc_sockred_(int32_t* id, int32_t* member, int32_t* ready, int32_t* object) {
  if (*id == 0) return;
  int32_t bits = word(*id, readiness);
  int32_t twin = word(*id, twinObject);
  if (bits == 0 && twin != 0) bits = word(twin, readiness);
  if (bits == 0) return;
  *ready = bits;
  *object = *member;
}

// The cursor moves past each member it checks, so the next call resumes after the member just
// reported. Example with members 1 and 3 ready: the scan from 1 reports 1 and leaves the cursor at
// 2. The next call skips 2 and reports 3, leaving the cursor at 4. The call after that finds
// nothing, so CC_waiton selects again and reports 1.
void cc_ready_(int32_t* id, int32_t* ready, int32_t* object) {
  int32_t kind = kindOf(*id);
  bool group = kind == CcKind::group;
  if (!group && kind != CcKind::network)
    ErFacility::failCall("CC_ready", 5, "Bad object %s", CcState::names(6, *id, 40).c_str());
  int32_t list = group ? groupMembers : netMembers, cursorWord = group ? groupCursor : netCursor;
  int32_t n = ss_n_(id, &list);
  // The loop stops at the first ready member, when the cursor is 0, or when the cursor is past the
  // last entry.
  while (*object == 0 && word(*id, cursorWord) != 0 && word(*id, cursorWord) <= n) {
    int32_t k = word(*id, cursorWord);
    int32_t member = ss_getnth_(id, &list, &k);
    word(*id, cursorWord) = k + 1;
    if (member == 0) continue;
    if (group) {
      if (CcState::verbose()) CcState::trace("CC_ready: Checking number %d", k);
      int32_t holder = readinessHolder(member);
      cc_sockred_(&holder, &member, ready, object);
    } else {
      int32_t connection = word(member, memberConnection);
      if (connection == 0) continue;
      if (CcState::verbose()) CcState::trace("CC_ready: Checking number %d", k);
      // For a network, the connection is reported as the ready object, not the network member.
      cc_sockred_(&connection, &connection, ready, object);
    }
  }
}

void cc_waiton_(int32_t* id, int32_t* scope, int32_t* nbytes, int32_t* seconds, int32_t* microseconds, int32_t* ready,
                int32_t* object) {
  int32_t routine = CcRoutine::waiton, yes = -1;
  cc_init_(&routine, &yes);
  int32_t scopeBits = 1, allowedBits = readBits | CcScope::next;
  cc_chkscope_(&routine, &scopeBits, scope, &allowedBits);
  int32_t allowed = CcKind::socket | CcKind::connect | CcKind::group | CcKind::network | CcKind::execute;
  cc_chkobj_(&routine, id, &allowed);
  *ready = 0;
  *object = 0;
  // cc_chkobj_ has already accepted the object, so its kind element is read directly.
  int32_t kind = word(*id, CcState::kind);
  int32_t mode = *scope & readBits;
  // The size compared with the twin's threshold is the body plus 16. For example, nbytes 100 gives
  // 116, which is below a threshold of 1000.
  int32_t size = *nbytes + 16;
  if (CcState::verbose()) CcState::trace("CC_waiton: Object-%s", CcState::names(6, *id, 40).c_str());
  switch (kind) {
    case CcKind::socket:
    case CcKind::connect:
      if ((*scope & CcScope::next) != 0)
        ErFacility::failCall("CC_waiton", 1, "Cannot specify CC_NEXT with a socket id, only a group id.");
      CC_select(*id, mode, size, *seconds, *microseconds, ready);
      if (*ready != 0) *object = *id;
      break;
    case CcKind::execute: {
      int32_t connection = word(*id, CcLayout::Execute::socket);
      if (connection == 0)
        ErFacility::failCall("CC_waiton", 1, "This command was not CC_executed with CC_CONNECTION set.");
      CC_select(connection, mode, size, *seconds, *microseconds, ready);
      if (*ready != 0) *object = *id;
      break;
    }
    case CcKind::group:
    case CcKind::network: {
      bool group = kind == CcKind::group;
      // With CC_NEXT, members that were ready at the last select are handed out first, without
      // polling again.
      if ((*scope & CcScope::next) != 0) cc_ready_(id, ready, object);
      if (*object == 0) {
        *ready = 0;
        if (CcState::verbose())
          CcState::trace(group ? "CC_waiton: Doing group select." : "CC_waiton: Doing netowrk select.");
        CC_select(*id, mode, size, *seconds, *microseconds, ready);
        // The cursor is reset to 1 after each new select, so the scan starts from the first
        // member. This happens even without CC_NEXT, so a plain wait always reports the earliest
        // ready member.
        word(*id, group ? groupCursor : netCursor) = 1;
        if (*ready != 0) cc_ready_(id, ready, object);
      }
      break;
    }
    default: ErFacility::failCall("CC_waiton", 1, "Bad object type.");
  }
  // This check ensures that every ready result is tied to an object the caller can act on.
  if (*ready != 0 && *object == 0) ErFacility::failCall("CC_waiton", 5, "Something ready but no id!.");
  if (CcState::verbose()) CcState::trace("CC_waiton: Ready-%s", CcState::names(1, *ready, 128).c_str());
}
}
