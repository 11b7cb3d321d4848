// CC message transport: building message records, the write and read loops,
// sequence numbers and lost messages, the checks on every header read
// (magic number, the peer's byte order), reading a whole message into the
// caller's target, the public send and receive, and the statistics.
#include <errno.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "baselib/base/ErFacility.h"
#include "baselib/base/SsImage.h"
#include "baselib/base/SsStructure.h"
#include "baselib/base/SsWorkspace.h"
#include "baselib/comm/cc/CcInterface.h"
#include "baselib/comm/cc/CcLayout.h"
#include "baselib/comm/cc/CcRecord.h"
#include "baselib/comm/cc/CcState.h"
#include "baselib/comm/cc/CcTwin.h"
#include "baselib/comm/pc/SocketCalls.h"

namespace {

// Socket and connection elements.
constexpr int32_t dataChannel = CcLayout::Socket::dataChannel, sendQueue = CcLayout::Socket::sendQueue,
                  receiveQueue = CcLayout::Socket::receiveQueue, twinObject = CcLayout::Socket::twin,
                  queueing = CcLayout::Socket::queueing, sentNumber = CcLayout::Socket::lastSent,
                  receivedNumber = CcLayout::Socket::lastReceived, expectedNumber = CcLayout::Socket::expected,
                  switched = CcLayout::Socket::switched, broken = CcLayout::Socket::broken,
                  readiness = CcLayout::Socket::readiness;
// This is the twin object's own channel word, which the read and send paths use instead of the
// socket's data channel when they work on the twin.
constexpr int32_t twinChannel = CcTwin::channel;
// Queue entry elements.
constexpr int32_t entryDone = CcLayout::QueueEntry::done, entryCopy = CcLayout::QueueEntry::copy,
                  entryStatus = CcLayout::QueueEntry::status, entryChannel = CcLayout::QueueEntry::channel;

constexpr int32_t clean = 0;

int32_t& word(int32_t id, int32_t k) { return CcState::word(id, k); }
// A non-object gets kind 0, which falls to the default branch of memberSocket.
int32_t kindOf(int32_t id) { return CcState::isObject(id) ? word(id, CcState::kind) : 0; }
bool verbose() { return CcState::verbose(); }
// These are the names of the status bits, for trace and error texts only.
std::string statusNames(int32_t status) { return CcState::names(2, status, 128); }

int32_t swapped(int32_t w) { return static_cast<int32_t>(__builtin_bswap32(static_cast<uint32_t>(w))); }

// Reverses the bytes of each 4-byte word in place, copying through memcpy so the buffer need not
// be aligned. Bytes past count whole words are not touched.
void reverseWords(void* buffer, int32_t count) {
  char* p = static_cast<char*>(buffer);
  for (int32_t k = 0; k < count; ++k, p += 4) {
    int32_t w;
    std::memcpy(&w, p, 4);
    w = swapped(w);
    std::memcpy(p, &w, 4);
  }
}

// --- statistics -------------------------------------------------------------------

bool counting() {
  // False before the start (base 0) and whenever statistics is off, so the counters stay
  // untouched.
  int32_t base = CcState::base();
  return base != 0 && word(base, CcState::statistics) != 0;
}

// A byte counter in units below 1,000,000,000 and a counter of thousands of millions.
void addBytes(int32_t units, int64_t n) {
  int32_t base = CcState::base();
  int64_t total = static_cast<int64_t>(word(base, units)) + n;
  int64_t carry = total / 1000000000;
  word(base, units) = static_cast<int32_t>(total % 1000000000);
  word(base, units + 1) += static_cast<int32_t>(carry);
}

// --- reading --------------------------------------------------------------------------

// Room for the bytes from an offset up to a length: the address to read them to.
using Room = std::function<char*(int32_t from, int32_t upTo)>;

// Reads n bytes from the channel into the room the callback gives, asking
// for it in steps that grow with what has arrived, so that a length
// announced by a peer commits memory only as its bytes come.
void readBytes(int32_t id, int32_t channel, int32_t n, Room const& room, int32_t* done, int32_t* status) {
  *done = 0;
  *status = 0;
  // The 10 retries are shared by time-outs and would-block results together. tries counts every
  // read call, for the trace only.
  int32_t retries = 10, tries = 0;
  constexpr int32_t firstStep = 65536;
  // The room grows by doubling. For n = 200000, the steps end at 65536, then 131072, then 200000,
  // so a large announced length gets memory only as its bytes arrive.
  int32_t limit = std::min(n, firstStep);
  // For n of 0 no room is asked for and the loop never runs: done stays 0 and status 0.
  char* at = n > 0 ? room(0, limit) : nullptr;
  SocketCalls& calls = SocketCalls::get();
  char first[4] = {0, 0, 0, 0};
  while (*done < n) {
    // When the current step is full, the next step's room is asked for. The address is taken from
    // the callback again because a growing element may hand back a different one.
    if (*done == limit) {
      limit = static_cast<int32_t>(std::min<int64_t>(n, 2 * static_cast<int64_t>(limit)));
      at = room(*done, limit);
    }
    ++tries;
    errno = 0;
    ssize_t got = calls.read(channel, at, static_cast<size_t>(limit - *done));
    if (got > 0) {
      // The first 4 bytes are kept even when they arrive over several reads, so that the magic
      // check below sees them whole.
      if (*done < 4) std::memcpy(first + *done, at, static_cast<size_t>(std::min<ssize_t>(got, 4 - *done)));
      *done += static_cast<int32_t>(got);
      at += got;
      continue;
    }
    // A read of 0 means the peer closed the connection; the bytes already read are kept in done.
    if (got == 0) {
      *status |= CcStatus::closed;
      break;
    }
    int e = errno;
    // An interrupted read is repeated at once and does not use up a retry.
    if (e == EINTR) continue;
    if (e == ECONNRESET) {
      *status |= CcStatus::broken;
      break;
    }
    if (e == ETIMEDOUT) {
      if (retries > 0) {
        --retries;
        continue;
      }
      *status |= CcStatus::broken;
      break;
    }
    // When the channel has nothing ready, the loop sleeps 1 second per retry. Once the retries are
    // used up, the status is noMessage if nothing came and incomplete if only part of the bytes
    // did.
    if (e == EAGAIN || e == EWOULDBLOCK) {
      if (retries > 0) {
        if (verbose()) {
          CcState::trace("CC_doread: chan %d, nbytes=%d", channel, n);
          CcState::trace("CC_doread: Incomplete, ntodo=%d", n - *done);
          CC_perror(" CC_doread");
        }
        calls.sleep(1);
        --retries;
        continue;
      }
      if (verbose()) CcState::trace("CC_doread: nbytes %d ntodo %d", n, n - *done);
      *status |= *done == 0 ? CcStatus::noMessage : CcStatus::incomplete;
      break;
    }
    // Any other errno is reported and treated as a broken connection.
    CC_perror("CC_doread");
    ErFacility::error("CC_doread", 8, "Error %d from read(), chan=%d ntodo=%d.", e, channel, n - *done);
    *status |= CcStatus::broken;
    break;
  }
  if (verbose())
    CcState::trace("CC_doread: Chan=%d Nbytes=%d, Ndone=%d, Trys=%d Blocks=%d.", channel, n, *done, tries, 0);
  // A broken twin is dropped and the data channel goes on: only the data
  // channel breaks the socket.
  if ((*status & CcStatus::broken) != 0 && channel == word(id, dataChannel)) word(id, broken) = -1;
  // Bytes are counted for every read. A message is counted only when the read began with the magic
  // word, which is how a header read starts.
  if (counting() && *done > 0) {
    bool normal = channel == word(id, dataChannel);
    addBytes(normal ? CcState::readBytesNormal : CcState::readBytesTwin, *done);
    int32_t magic;
    std::memcpy(&magic, first, 4);
    if (*done >= 4 && magic == CcRecord::magic)
      ++word(CcState::base(), normal ? CcState::readNormal : CcState::readTwin);
  }
}

// Reverses the whole words read on a switched socket (never a byte beyond them).
void swapRead(int32_t id, void* buffer, int32_t done, int32_t swap) {
  // Only whole words are reversed. For example, done = 10 reverses 2 words and leaves the last 2
  // bytes as read.
  if (swap != 0 && word(id, switched) != 0) reverseWords(buffer, done / 4);
}

// Reads into a fixed buffer of at least n bytes.
void readFixed(int32_t id, int32_t channel, int32_t n, void* buffer, int32_t* done, int32_t* status,
               int32_t swap) {
  char* bytes = static_cast<char*>(buffer);
  // The room callback only adds the offset, so the caller must supply a buffer of at least n
  // bytes.
  readBytes(id, channel, n, [bytes](int32_t from, int32_t) { return bytes + from; }, done, status);
  swapRead(id, buffer, *done, swap);
}

// Reads a body of n bytes into a buffer of room bytes (CC_receivein): a
// longer body fills the room and the rest is read and dropped, so that the
// stream stays in step and no byte lands beyond the buffer; done counts
// every byte read.
void readBounded(int32_t id, int32_t channel, int32_t n, void* buffer, int32_t room, int32_t* done,
                 int32_t* status, int32_t swap) {
  // A body that fits in the room is read straight into the buffer.
  if (n <= room) {
    readFixed(id, channel, n, buffer, done, status, swap);
    return;
  }
  char* bytes = static_cast<char*>(buffer);
  int32_t first = 0, second = 0, rest = 0;
  // Example: with n = 100 and room = 60, 60 bytes go to the buffer and 40 are read into a spill
  // area that is then freed, so done becomes 100. The spill read happens only when the first read
  // had no status.
  readBytes(id, channel, room, [bytes](int32_t from, int32_t) { return bytes + from; }, &first, status);
  if (*status == 0) {
    std::vector<char> spill(static_cast<size_t>(n - room));
    char* drop = spill.data();
    // The spill read gets its own status word, which is merged into the caller's status
    // afterwards.
    readBytes(id, channel, n - room, [drop](int32_t from, int32_t) { return drop + from; }, &second, &rest);
    *status |= rest;
  }
  *done = first + second;
  // Only the bytes kept in the buffer are swapped.
  swapRead(id, buffer, first, swap);
}

// The first data word of the integer array held in an element.
int32_t arrayAt(int32_t structure, int32_t element) {
  return static_cast<int32_t>(Ss32::arrayOf(Ss32::code(structure, element), Ss32::word(structure + element)));
}

// Reads n bytes into the integer array element of a structure from the
// word given on, growing it (contents kept) as the bytes come.
void readIntoElement(int32_t id, int32_t channel, int32_t n, int32_t structure, int32_t element, int32_t fromWord,
                     int32_t* done, int32_t* status, int32_t swap) {
  // The element is grown to fromWord plus the bytes rounded up to words. For example, upTo = 10
  // needs fromWord + 3 words. The address is taken anew after each possible growth, and the
  // contents already read are kept.
  auto room = [&](int32_t from, int32_t upTo) {
    int32_t words = fromWord + (upTo + 3) / 4;
    if (ss_asize_(&structure, &element) < words) ss_alloc_(&structure, &element, &words);
    return reinterpret_cast<char*>(&Ss32::word(arrayAt(structure, element) + fromWord)) + from;
  };
  readBytes(id, channel, n, room, done, status);
  // The address is computed again after the read, since the element may have grown while the bytes
  // came.
  if (n > 0) swapRead(id, &Ss32::word(arrayAt(structure, element) + fromWord), *done, swap);
}

// --- the header -----------------------------------------------------------------------

void dumpHeader(int32_t const* header, int32_t done, int32_t status) {
  CcState::trace("CC_readhead: Dump of header.");
  CcState::trace("CC_readhead: ndone = %d", done);
  CcState::trace("CC_readhead: Status-%s", statusNames(status).c_str());
  CcState::trace("CC_readhead: CC_MAGIC   %d should be %d", header[0], CcRecord::magic);
  CcState::trace("CC_readhead: CC_NBYTES  %d", header[1]);
  CcState::trace("CC_readhead: CC_CODE    %d", header[2]);
  CcState::trace("CC_readhead: CC_TYPE(typ) %d", CcRecord::typeHalf(header[3]));
  CcState::trace("CC_readhead: CC_TYPE(seq) %d", CcRecord::sequence(header[3]));
}

// Puts the type half where the sequence half was and the sequence half where the type half was.
int32_t exchangedHalves(int32_t type) {
  return CcRecord::withType(CcRecord::withSequence(0, CcRecord::typeHalf(type)), CcRecord::sequence(type));
}

// The checks of a header just read: the magic number in either byte order
// and the order of the type word's halves. False when the header is bad.
bool checkHeader(int32_t id, int32_t* header, int32_t done, int32_t* status) {
  bool isSwapped;
  // The magic in native order means either the same byte order, or an order the read already
  // reversed for a switched socket; switched tells the two apart.
  if (header[0] == CcRecord::magic) {
    isSwapped = word(id, switched) != 0;
  } else {
    // The first header from a peer of the other byte order matches only once reversed. Marking the
    // socket switched makes every later read reverse its words.
    reverseWords(header, 4);
    if (header[0] == CcRecord::magic) {
      if (verbose()) CcState::trace("CC_readhead:setting switched on %d", id);
      word(id, switched) = 1;
      isSwapped = true;
    } else {
      // The reversal is undone so the dump shows the words as they were read.
      reverseWords(header, 4);
      dumpHeader(header, done, *status);
      ErFacility::error("CC_readhead", 5, "Bad magic number in message. Assuming CC_BROKEN");
      *status = CcStatus::broken;
      word(id, broken) = -1;
      return false;
    }
  }
  // A whole-word reversal also exchanges the two halves of the type word, so they are exchanged
  // back; a zero sequence half is left as it stands.
  if (isSwapped) {
    if (CcRecord::sequence(header[3]) != 0) {
      if (verbose()) CcState::trace("CC_readhead: Swapping type and sequence.");
      header[3] = exchangedHalves(header[3]);
    } else if (verbose()) {
      CcState::trace("CC_readhead: NOT swapping type and sequence(was zero).");
    }
  } else if (CcRecord::typeHalf(header[3]) == 0) {
    if (verbose()) CcState::trace("CC_readhead: Swapping type and sequence (backward linux compatible)");
    header[3] = exchangedHalves(header[3]);
  }
  // A body length below 0 cannot be read: the stream is out of step.
  if (header[1] < 0) {
    dumpHeader(header, done, *status);
    ErFacility::error("CC_readhead", 5, "Bad byte count (%d) in message. Assuming CC_BROKEN", header[1]);
    *status = CcStatus::broken;
    word(id, broken) = -1;
    return false;
  }
  return true;
}

// The type's name is used in the gettype traces only; both known names start with a blank.
char const* typeName(int32_t type) {
  if (type == CcRecord::simple) return " CC_T_SIMPLE";
  if (type == CcRecord::ss) return " CC_T_SS";
  return "<- UNKNOWN.";
}

// The channel a header is read from after a wait; fatal when the readiness
// found does not fit the choice.
int32_t channelAfterWait(int32_t id, int32_t choice, int32_t ready) {
  int32_t twin = word(id, twinObject);
  bool twinOnly = choice == 98;
  bool socketReady = (word(id, readiness) & CcScope::read) != 0;
  if (!twinOnly && socketReady) return word(id, dataChannel);
  if (twin != 0 && (word(twin, readiness) & CcScope::read) != 0) {
    if (verbose()) CcState::trace("CC_readhead: Reading on twin.");
    return word(twin, twinChannel);
  }
  std::fflush(stdout);
  CcState::trace("CC_readhead: Ready:%d%s", ready, twinOnly ? " Twinonly" : "");
  CcState::trace("CC_readhead: sock ready %d (read %d write %d exception %d)", word(id, readiness), CcScope::read,
                 CcScope::write, CcScope::exception);
  if (twin != 0) CcState::trace("CC_readhead: Twin ready %d", word(twin, readiness));
  CcState::trace("CC_readhead: only=%d", choice);
  CcState::trace("CC_readhead: sock %d chan %d", id, word(id, dataChannel));
  CcState::trace("CC_readhead: twin %d chan %d", twin, twin != 0 ? word(twin, twinChannel) : -1);
  if (twin == 0) ErFacility::failCall("CC_readhead", 5, "Should not get here.");
  ErFacility::failCall("CC_readhead", 5, "Should not get here (twin).");
}

// --- building and sending -----------------------------------------------------------------

[[noreturn]] void noCommand(char const* module) {
  ErFacility::failCall(module, 1, "This command was not CC_executed with CC_CONNECTION set.");
}

// Fills the record for a message and returns it.
int32_t* construct(int32_t id, int32_t scope, int32_t code, void* buffer, int32_t nbytes) {
  int32_t base = CcState::base();
  int32_t method = word(base, CcState::method);
  int32_t* r = nullptr;
  int32_t type = CcRecord::simple;
  if ((scope & CcScope::ss) != 0) {
    // For an ss scope, the buffer holds a structure id; an id of 0 sends an empty image.
    int32_t structure = *static_cast<int32_t*>(buffer);
    int32_t size = structure != 0 ? ss_size_(&structure) : 0;
    // The scratch area holds the record's words followed by the structure image, and the record's
    // body points at the image.
    int32_t at = CcRecord::scratchAt(size + CcRecord::words);
    if (size > 0) {
      int32_t image = at + CcRecord::body;
      ss_unlocate_(&structure, &image);
    }
    r = &Ss32::word(at);
    r[0] = method;
    CcRecord::setBody(r, r + CcRecord::body);
    // The byte count comes from the image, not from the caller. For example, a structure of 10
    // words sends 40 bytes.
    nbytes = 4 * size;
    type = CcRecord::ss;
  } else if ((scope & CcScope::request) != 0) {
    ErFacility::failCall("CC_construct", 2, "Need code to construct queued message.");
  } else if ((scope & CcScope::internal) != 0 && code > -1024) {
    switch (code) {
      case -1:
        r = CcRecord::ofSocket(id);
        r[0] = CcRecord::single;
        CcRecord::setBody(r, buffer);
        nbytes = 0;
        // The message carries only a header whose type is taken from the first word of the buffer;
        // there is no body.
        type = *static_cast<int32_t*>(buffer);
        break;
      case -6: {
        int32_t structure = *static_cast<int32_t*>(buffer);
        int32_t size = structure != 0 ? ss_size_(&structure) : 0;
        int32_t at = CcRecord::scratchAt(size + 8);
        if (size >= 1) {
          // The image starts one word after the body, and that first body word is included in the
          // count. For example, size 10 sends 44 bytes.
          int32_t image = at + CcRecord::body + 1;
          ss_unlocate_(&structure, &image);
        }
        r = &Ss32::word(at);
        r[0] = CcRecord::single;
        CcRecord::setBody(r, r + CcRecord::body);
        nbytes = 4 * (size + 1);
        break;
      }
      case -7:
        // The caller's buffer is itself the record, and the caller's byte count is kept.
        r = static_cast<int32_t*>(buffer);
        r[0] = CcRecord::single;
        CcRecord::setBody(r, static_cast<char*>(buffer) + CcRecord::bodyOffset);
        break;
      case -1032:
        r = CcRecord::scratch(CcRecord::words);
        r[0] = CcRecord::single;
        CcRecord::setBody(r, r + CcRecord::body);
        break;
      default: ErFacility::failCall("CC_construct", 5, "Unknown internal message, (%d).", code);
    }
  } else if ((scope & CcScope::internal) != 0 || (scope & CcScope::direct) == 0) {
    // The body is copied after the record only for user messages with the single method, so that
    // header and body lie together and go out in one write. For example, nbytes = 10 adds 3 words.
    bool copied = (scope & CcScope::internal) == 0 && method == CcRecord::single;
    int32_t words = CcRecord::words + (copied ? (nbytes + 3) / 4 : 0);
    r = CcRecord::scratch(words);
    r[0] = method;
    if ((scope & CcScope::internal) != 0) {
      CcRecord::setBody(r, r + CcRecord::body);
    } else if (copied) {
      if (nbytes > 0) std::memcpy(r + CcRecord::body, buffer, static_cast<size_t>(nbytes));
      CcRecord::setBody(r, r + CcRecord::body);
    } else {
      // With split or writev, the body stays in the caller's buffer and is sent from there by its
      // address.
      CcRecord::setBody(r, buffer);
    }
  }
  // A direct message is a user message, or an internal one whose code is -1024 or lower.
  bool direct = (scope & CcScope::direct) != 0 && (code <= -1024 || (scope & CcScope::internal) == 0);
  if (direct) {
    r = CcRecord::scratch(CcRecord::words);
    // A direct user message is always sent single: its header is copied into the front of the
    // caller's buffer, ahead of the body.
    if ((scope & CcScope::internal) == 0) r[0] = CcRecord::single;
    else r[0] = method;
    CcRecord::setBody(r, static_cast<char*>(buffer) + CcRecord::bodyOffset);
  }
  // The header words are filled last, so every branch shares them. The sequence half is left 0
  // here and set by CC_dosend.
  r[CcRecord::magicWord] = CcRecord::magic;
  r[CcRecord::nbytesWord] = nbytes;
  r[CcRecord::codeWord] = code;
  r[CcRecord::typeWord] = CcRecord::withType(0, type);
  if (direct) {
    // The body's address stays the caller's buffer: the whole area is sent as it stands.
    std::memcpy(buffer, r, sizeof(int32_t) * CcRecord::words);
    r = static_cast<int32_t*>(buffer);
  }
  return r;
}

// The socket that carries a group member's traffic.
int32_t memberSocket(int32_t member) {
  switch (kindOf(member)) {
    case CcKind::service: return word(member, CcLayout::Service::socket);
    case CcKind::client: return word(member, CcLayout::Client::connection);
    case CcKind::contact: return word(member, CcLayout::Contact::socket);
    case CcKind::execute: return word(member, CcLayout::Execute::socket);
    default: return member;
  }
}

// The copy of a queue entry's message (its record, then its body).
int32_t* entryWords(int32_t entry) { return &Ss32::word(arrayAt(entry, entryCopy)); }

}  // namespace

extern "C" {

// The type word packs a type half and a sequence half. These four routines read or set one half
// and leave the other as it stands.
int32_t cc_getseq_(int32_t* type) {
  int32_t n = CcRecord::sequence(*type);
  if (verbose()) CcState::trace("CC_getseq: Getting sequence %d type is %d", n, CcRecord::typeHalf(*type));
  return n;
}

int32_t cc_gettyp_(int32_t* type) {
  int32_t t = CcRecord::typeHalf(*type);
  if (verbose()) CcState::trace("CC_gettyp: Getting type %d sequence is %d", t, CcRecord::sequence(*type));
  return t;
}

void cc_setseq_(int32_t* type, int32_t* value) {
  *type = CcRecord::withSequence(*type, *value);
  if (verbose()) CcState::trace("CC_setseq: Set sequence to %d type is %d", *value, CcRecord::typeHalf(*type));
}

void cc_settype_(int32_t* type, int32_t* value) {
  *type = CcRecord::withType(*type, *value);
  if (verbose()) CcState::trace("CC_settype: Set type to %d sequence is %d", *value, CcRecord::sequence(*type));
}

// Writes the record from *sent onward, so that a partly sent record can be resumed. *sent grows by
// what was written, and status collects the failure bits.
void CC_dosend(int32_t id, int32_t channel, int32_t* record, int32_t* sent, int32_t* status) {
  int32_t base = CcState::base();
  int32_t method = record[CcRecord::method];
  // On the twin channel, twin split forces the split method, whatever the record asks for.
  if (channel != word(id, dataChannel) && word(base, CcState::twinSplit) != 0) method = CcRecord::split;
  if (method != CcRecord::single && method != CcRecord::split && method != CcRecord::writev)
    ErFacility::failCall("CC_dosend", 5, "Unknown method (%d).", record[CcRecord::method]);
  if (verbose()) {
    CcState::trace(method == CcRecord::single  ? "CC_dosend: Sending single message."
                   : method == CcRecord::split ? "CC_dosend: Sending split message."
                                               : "CC_dosend: Sending writev() message.");
    if (*sent > 0) CcState::trace("CC_dosend: Have already sent %d bytes", *sent);
  }
  int32_t nbytes = record[CcRecord::nbytesWord];
  // The total is computed in 64 bits, so a body length near the int32 limit plus the header cannot
  // overflow.
  int64_t total = static_cast<int64_t>(nbytes) + CcRecord::headerBytes;
  if (*sent >= total) ErFacility::failCall("CC_dosend", 5, "Did not try - nsend %lld, nsent %d.", static_cast<long long>(total), *sent);
  // Only a record's first write takes a number; a resumed record keeps the
  // one its header carries, so the peer sees no gap.
  int32_t previous = word(id, sentNumber);
  bool numbered = *sent == 0;
  if (numbered) {
    // Numbers run from 1 to 32767 and then wrap back to 1; a sequence of 0 marks a record that
    // carries no number.
    word(id, sentNumber) = previous > 32766 ? 1 : previous + 1;
    record[CcRecord::typeWord] = CcRecord::withSequence(record[CcRecord::typeWord], word(id, sentNumber));
  }
  char* header = CcRecord::header(record);
  // With single, the body follows the header inside the record; the other methods send the body
  // from its own address.
  char* body = method == CcRecord::single ? header + CcRecord::headerBytes : CcRecord::bodyOf(record);
  // These are separate retry budgets: 10 time-outs and 2 would-block results.
  int32_t timeOuts = 10, blocks = 2, tries = 0;
  int32_t start = *sent;
  SocketCalls& calls = SocketCalls::get();
  while (*sent < total) {
    ++tries;
    iovec pieces[2];
    int count = 0;
    int64_t done = *sent;
    if (method == CcRecord::single) {
      // Single sends whatever is left of the header and body as one run.
      pieces[count++] = {header + done, static_cast<size_t>(total - done)};
    } else if (done < CcRecord::headerBytes) {
      // Writev sends the rest of the header and the whole body in one call. Split sends the header
      // piece alone here, and the body goes on a later pass.
      pieces[count++] = {header + done, static_cast<size_t>(CcRecord::headerBytes - done)};
      if (method == CcRecord::writev && nbytes > 0) pieces[count++] = {body, static_cast<size_t>(nbytes)};
    } else {
      // Once the header is out, the body resumes at its offset. For example, if sent is 30 bytes
      // past the header and nbytes is 100, the write starts at body+30 and sends 70 bytes.
      pieces[count++] = {body + (done - CcRecord::headerBytes), static_cast<size_t>(total - done)};
    }
    errno = 0;
    ssize_t written;
    if (method == CcRecord::split && done < CcRecord::headerBytes && nbytes > 0) {
      // The header goes alone; the body follows at once, so that TCP may
      // hold the header for it and the peer wakes once for the message.
      msghdr message{};
      message.msg_iov = pieces;
      message.msg_iovlen = static_cast<size_t>(count);
      written = calls.sendmsg(channel, &message, MSG_MORE);
    } else {
      written = calls.writev(channel, pieces, count);
    }
    if (written > 0) {
      *sent += static_cast<int32_t>(written);
      continue;
    }
    // A write of 0 bytes is handled like a would-block result.
    int e = written == 0 ? EAGAIN : errno;
    if (e == EINTR) {
      CcState::trace("CC_dosend: Interupted: nbytes=%lld nsent=%d", static_cast<long long>(total), *sent);
      continue;
    }
    if (e == EAGAIN || e == EWOULDBLOCK) {
      if (blocks > 0) {
        --blocks;
        continue;
      }
      *status |= CcStatus::incomplete;
      break;
    }
    // A broken pipe is not retried.
    if (e == EPIPE) {
      *status |= CcStatus::broken;
      break;
    }
    if (e == ETIMEDOUT) {
      if (timeOuts > 0) {
        --timeOuts;
        continue;
      }
      ErFacility::error("CC_dosend", 8, "Connection timed out several times, assuming CC_BROKEN.");
      *status |= CcStatus::broken;
      break;
    }
    CC_perror(" CC_dosend");
    ErFacility::error("CC_dosend", 8, "Error %d from write(), %lld bytes nc=%d fd=%d.", e,
                      static_cast<long long>(total), static_cast<int>(written), channel);
    *status |= CcStatus::broken;
    break;
  }
  if (*sent == start && numbered) word(id, sentNumber) = previous;  // nothing left: the number is not used
  // After a complete send, or when nothing was sent, the sequence half is cleared, so the same
  // record sent again gets a fresh number. A partly sent record keeps its number for the
  // resumption.
  if (*sent >= total || *sent == 0)
    record[CcRecord::typeWord] = CcRecord::withSequence(record[CcRecord::typeWord], 0);
  if (counting()) {
    bool normal = channel == word(id, dataChannel);
    // A message is counted only by the call that began sending it; bytes are counted by every
    // call.
    if (start == 0 && *sent > 0) ++word(base, normal ? CcState::sentNormal : CcState::sentTwin);
    addBytes(normal ? CcState::sentBytesNormal : CcState::sentBytesTwin, *sent - start);
  }
  // Only a failure on the data channel marks the socket broken; a broken twin leaves the socket
  // usable.
  if ((*status & CcStatus::broken) != 0 && channel == word(id, dataChannel)) word(id, broken) = -1;
  if (verbose()) CcState::trace("CC_dosend: nsend %lld nsent %d chan %d trys %d", static_cast<long long>(total), *sent,
                                channel, tries);
}

// The lower-case wrappers take every argument by address and pass the values on unchanged.
void cc_dosend_(int32_t* id, int32_t* channel, int32_t* record, int32_t* sent, int32_t* status) {
  CC_dosend(*id, *channel, record, sent, status);
}

// A plain read never swaps, even on a switched socket.
void CC_doread(int32_t id, int32_t channel, int32_t n, void* buffer, int32_t* done, int32_t* status) {
  readFixed(id, channel, n, buffer, done, status, 0);
}

void cc_doread_(int32_t* id, int32_t* channel, int32_t* n, void* buffer, int32_t* done, int32_t* status,
                int32_t* swap) {
  readFixed(*id, *channel, *n, buffer, done, status, *swap);
}

// A sequence of 0 is not checked. Otherwise the expected number is the last received plus 1,
// wrapping 32767 to 1. On a mismatch, lost is set and receivedNumber jumps to the number seen,
// while expectedNumber keeps the one awaited. For example, with 4 last received and 6 arriving,
// expected is 5, received becomes 6 and lost is set.
void cc_gettype_(int32_t* id, int32_t* type, int32_t* code, int32_t* sequence, int32_t* status) {
  *sequence = CcRecord::sequence(*type);
  int32_t t = CcRecord::typeHalf(*type);
  if (*sequence == 0) return;
  int32_t expected = word(*id, receivedNumber) + 1;
  if (expected >= 32768) expected = 1;
  word(*id, receivedNumber) = expected;
  word(*id, expectedNumber) = expected;
  bool lost = *sequence != expected;
  if (lost) {
    *status |= CcStatus::lost;
    word(*id, receivedNumber) = *sequence;
  }
  if (!verbose()) return;
  if (*code < 0)
    CcState::trace("CC_gettype: Expected %d  Got %d Internal code %d", expected, *sequence, *code);
  else if (lost)
    CcState::trace("CC_gettype: Expected %d  Got %d %d%s", expected, *sequence, t, typeName(t));
  else if (t == CcRecord::simple || t == CcRecord::ss)
    CcState::trace("CC_gettype: Got message sequence %d type%s", *sequence, typeName(t));
  else
    CcState::trace("CC_gettype: Got message sequence %d type %d<- UNKNOWN.", *sequence, t);
}

// Waits as choice says, reads a header into the socket's record and checks it. Internal messages
// are consumed here: their body goes to the internal buffer and cc_message_ handles them, and the
// loop repeats while next is set. A user message returns with its body still unread.
void cc_readhead_(int32_t* id, int32_t* scope, int32_t* choice, int32_t* channel, int32_t* bytes, int32_t* status) {
  // With noWait the wait lasts 0 seconds; otherwise -1 waits without a limit.
  int32_t seconds = (*scope & CcScope::noWait) != 0 ? 0 : -1;
  *channel = -1;
  *bytes = 0;
  for (;;) {
    int32_t* r = CcRecord::ofSocket(*id);
    // The record is cleared first, so a short header read leaves zeros in the words that did not
    // arrive.
    std::memset(r, 0, sizeof(int32_t) * CcRecord::words);
    int32_t ready = 0;
    int32_t twin = word(*id, twinObject);
    switch (*choice) {
      case 99:
        if (verbose()) CcState::trace("CC_readhead: On both channels.");
        CC_select(*id, CcScope::read, 0, seconds, 0, &ready);
        break;
      case 98:
        if (verbose()) CcState::trace("CC_readhead: On twin channel.");
        if (twin != 0) CC_select(twin, CcScope::read, 0, seconds, 0, &ready);
        break;
      case 97:
        if (verbose()) CcState::trace("CC_readhead: On base channel.");
        // For 97, the twin is hidden so the select waits on the data channel only. It is restored
        // afterwards, even when the select throws.
        word(*id, twinObject) = 0;
        try {
          CC_select(*id, CcScope::read, 0, seconds, 0, &ready);
        } catch (...) {
          word(*id, twinObject) = twin;
          throw;
        }
        word(*id, twinObject) = twin;
        break;
      default: ErFacility::failCall("CC_readhead", 5, "Called with bad \"only\" argument.");
    }
    // Nothing became ready: the call reports noMessage and reads nothing.
    if (ready == 0) {
      *status |= CcStatus::noMessage;
      return;
    }
    *channel = channelAfterWait(*id, *choice, ready);
    r = CcRecord::ofSocket(*id);
    int32_t* header = r + CcRecord::magicWord;
    // swap = 1 makes the read reverse the header words on a socket already known to be switched.
    int32_t got = 0, readStatus = 0, n = CcRecord::headerBytes, swap = 1;
    cc_doread_(id, channel, &n, header, &got, &readStatus, &swap);
    *bytes = got;
    *status |= readStatus;
    // On a failed read, the count of header bytes already read is returned in *bytes, for the
    // caller's queue entry.
    if (readStatus != 0) return;
    if (!checkHeader(*id, header, got, status)) return;
    int32_t sequence = 0;
    cc_gettype_(id, &header[3], &header[2], &sequence, status);
    int32_t code = header[2];
    // Only codes -1023 to -1 are internal; any other code goes back to the caller with its body
    // still waiting on the channel.
    if (code < -1023 || code > -1) return;
    int32_t nbytes = header[1];
    if (nbytes > 0) {
      int32_t base = CcState::base(), element = CcState::internalBuffer, done = 0, bodyStatus = 0;
      // An internal body is read into the internal buffer from the body's word on, growing the
      // buffer as needed.
      readIntoElement(*id, *channel, nbytes, base, element, CcRecord::body, &done, &bodyStatus, 1);
      if (bodyStatus != 0)
        ErFacility::failCall("CC_readhead", 2, "Need code for error reading internal message. (%s)",
                             statusNames(bodyStatus).c_str());
    }
    int32_t next = 0;
    cc_message_(id, &next, status);
    if (next == 0) return;
  }
}

void cc_readsock_(int32_t* id, int32_t* scope, int32_t* choice, int32_t* code, int32_t* targetA, void* targetB,
                  int32_t* nbytes, int32_t* status) {
  int32_t channel = -1, headerBytes = 0;
  int32_t only = *choice;
  for (;;) {
    cc_readhead_(id, scope, &only, &channel, &headerBytes, status);
    if (verbose() && *status != 0) CcState::trace("CC_readsock: Current status %s", statusNames(*status).c_str());
    // On a lost message with a working twin, the missing one may have gone by the other channel.
    // The message just read is queued under its own number, receivedNumber is set back to one
    // before the expected number, and the other channel is read. For example, expecting 5 and
    // getting 6 on the twin: 6 is queued, received becomes 4, and the next read is on the data
    // channel.
    if ((*status & CcStatus::lost) == 0) break;
    int32_t twin = word(*id, twinObject);
    if (twin == 0 || word(twin, twinChannel) == -1) {
      if (verbose()) CcState::trace("CC_readsock: Truly a lost message!");
      break;
    }
    // Out of order: the missing message is on the other channel.
    bool onNormal = channel == word(*id, dataChannel);
    if (verbose())
      CcState::trace(onNormal ? "CC_readsock: Checking twin for missing message."
                              : "CC_readsock: Checking ethernet for missing message.");
    int32_t* r = CcRecord::ofSocket(*id);
    int32_t queue = receiveQueue, key = word(*id, receivedNumber);
    int32_t entry = cc_newq_(id, &queue, &key, r);
    word(entry, entryDone) = headerBytes;
    word(entry, entryChannel) = channel;
    word(entry, entryStatus) = *status;
    // The code is copied only when at least three header words (magic, length and code) arrived.
    if (headerBytes >= 12) *code = r[CcRecord::codeWord];
    int32_t expected = word(*id, expectedNumber);
    // Expected 1 steps back to 32767 to keep the wrap of the numbers.
    word(*id, receivedNumber) = expected == 1 ? 32767 : expected - 1;
    *status = 0;
    // After a read on the data channel, the next read is on the twin only (98); after a twin read,
    // it is on the data channel only (97).
    only = onNormal ? 98 : 97;
  }
  if (verbose())
    CcState::trace("CC_readsock: Current status 2 %s chan=%d", statusNames(*status).c_str(), channel);
  int32_t* r = CcRecord::ofSocket(*id);
  int32_t bodyBytes = 0;
  // The body is read only when the status is clear or only lost, so a lost message still delivers
  // its own body.
  if ((*status & ~CcStatus::lost) == 0) {
    *code = r[CcRecord::codeWord];
    int32_t n = r[CcRecord::nbytesWord];
    int32_t swap = (*scope & CcScope::noByteSwap) != 0 ? 0 : 1;
    int32_t bodyStatus = 0;
    if (n > 0) {
      if ((*scope & CcScope::direct) != 0) {
        // A room of 0 or more comes from CC_receivein and bounds the bytes placed in the buffer;
        // -1 means unbounded.
        int32_t room = CcState::directRoom();
        if (room >= 0)
          readBounded(*id, channel, n, targetB, room, &bodyBytes, &bodyStatus, swap);
        else
          readFixed(*id, channel, n, targetB, &bodyBytes, &bodyStatus, swap);
      } else if ((*scope & CcScope::ss) != 0) {
        int32_t base = CcState::base(), element = CcState::internalBuffer;
        readIntoElement(*id, channel, n, base, element, 0, &bodyBytes, &bodyStatus, swap);
        // A body asked for as ss whose header type is not ss gets notSs, and no structure is built
        // from it.
        if (CcRecord::typeHalf(r[CcRecord::typeWord]) != CcRecord::ss) bodyStatus |= CcStatus::notSs;
        if (bodyStatus == 0) {
          int32_t at = CcRecord::scratchAt(0);
          int32_t flip = word(*id, switched) != 0 ? 1 : 0;
          // The image is rebuilt in the sender's order, element by element.
          if (flip != 0 && swap != 0) reverseWords(&Ss32::word(at), bodyBytes / 4);
          int32_t offset = 0, words = bodyBytes / 4;
          *static_cast<int32_t*>(targetB) = ss_locates_(&Ss32::word(at), &offset, targetA, &flip, &words);
        }
      } else {
        // For a plain receive, targetB holds an element number of the structure *targetA, and the
        // body is read into that element, which grows as needed.
        int32_t element = *static_cast<int32_t*>(targetB);
        readIntoElement(*id, channel, n, *targetA, element, 0, &bodyBytes, &bodyStatus, swap);
      }
    } else if ((*scope & CcScope::ss) != 0) {
      *static_cast<int32_t*>(targetB) = 0;
    }
    *status |= bodyStatus;
    *nbytes = bodyBytes;
  }
  // A message that was only partly read (incomplete or notSs, with some header bytes) is queued
  // with its record and the body bytes read so far, instead of being lost.
  if (*status != 0 && headerBytes >= 1 && (*status & ~(CcStatus::incomplete | CcStatus::notSs)) == 0) {
    if (verbose()) CcState::trace("CC_readsock: Add message to queue, nread=%d", bodyBytes);
    int32_t queue = receiveQueue, key = word(*id, receivedNumber);
    int32_t entry = cc_newq_(id, &queue, &key, r);
    word(entry, entryDone) = headerBytes + bodyBytes;
    word(entry, entryChannel) = channel;
    word(entry, entryStatus) = *status;
    if (headerBytes >= 12) *code = r[CcRecord::codeWord];
    if (bodyBytes > 0) {
      char const* from;
      if ((*scope & CcScope::direct) != 0)
        from = static_cast<char const*>(targetB);
      else if ((*scope & CcScope::ss) != 0)
        from = reinterpret_cast<char const*>(CcRecord::scratch(0));
      else
        from = reinterpret_cast<char const*>(&Ss32::word(arrayAt(*targetA, *static_cast<int32_t*>(targetB))));
      // The entry's copy is sized for the full announced body, even when fewer bytes were read.
      int32_t least = CcRecord::words + (r[CcRecord::nbytesWord] + 3) / 4, copy = entryCopy;
      if (ss_asize_(&entry, &copy) < least) ss_alloc_(&entry, &copy, &least);
      int32_t held = bodyBytes;
      int32_t room = CcState::directRoom();
      // A bounded direct receive kept at most room bytes in the buffer, so only those are copied.
      if ((*scope & CcScope::direct) != 0 && room >= 0 && held > room) held = room;
      std::memcpy(entryWords(entry) + CcRecord::body, from, static_cast<size_t>(held));
    }
    *status |= CcStatus::queued;
  }
}

// The status is not used and the record is not returned; the caller finds it where construct
// placed it.
void cc_construct_(int32_t* id, int32_t* scope, int32_t* code, void* buffer, int32_t* nbytes, int32_t* status) {
  (void)status;
  construct(*id, *scope, *code, buffer, *nbytes);
}

// Accepts a pending socket first, then refuses a broken one. Queued messages are flushed before
// this record so they keep their order, and the record is sent on the channel cc_onchan_ picks. A
// failure is queued only when the socket queues messages.
void cc_sendit_(int32_t* id, int32_t* scope, int32_t* record, int32_t* status) {
  *status = 0;
  if (word(*id, dataChannel) == -1) {
    int32_t acceptScope = *scope & (CcScope::noWait | CcScope::makeTwin);
    cc_accept_(id, &acceptScope, status);
    // A failed accept returns its own status, and nothing is sent.
    if (*status != CcStatus::success) return;
    *status = 0;
  }
  if (word(*id, broken) != 0) {
    *status = CcStatus::broken;
    if (verbose()) CcState::trace("CC_sendit: Socket is already broken.");
    return;
  }
  if ((*scope & CcScope::makeTwin) != 0) cc_mktwin_(id, scope);
  cc_htoggle_(id, scope);
  int32_t flushed = 0;
  // When the queue cannot be flushed, the new record is not sent but goes to the queue behind the
  // others.
  cc_flushq_(id, &flushed);
  *status |= flushed;
  int32_t sent = 0, channel = word(*id, dataChannel);
  if (*status == 0) {
    for (;;) {
      int32_t size = record[CcRecord::nbytesWord] + CcRecord::headerBytes;
      cc_onchan_(id, scope, &size, record, &channel);
      sent = 0;
      CC_dosend(*id, channel, record, &sent, status);
      // The loop repeats only when the status is exactly closed or broken on a twin channel: the
      // twin is dropped, the status cleared, and the record sent again on the channel chosen next.
      if ((*status != CcStatus::closed && *status != CcStatus::broken) || channel == word(*id, dataChannel)) break;
      if (verbose()) CcState::trace("CC_sendit: Twin socket closed.");
      int32_t drop = 6000;
      cc_droptwin_(id, &drop);
      *status = 0;
    }
  }
  if (*status == 0) return;
  if (word(*id, queueing) == 0) {
    if (verbose()) CcState::trace("CC_sendit: Message queuing not enabled.");
    return;
  }
  if (verbose()) CcState::trace("CC_sendit: Add message to queue, sent=%d chan=%d", sent, channel);
  int32_t queue = sendQueue, key = word(*id, sentNumber) - 1;
  int32_t entry = cc_newq_(id, &queue, &key, record);
  // The entry keeps the bytes already sent, the channel and the status, so a later send resumes
  // from there.
  word(entry, entryDone) = sent;
  word(entry, entryChannel) = channel;
  word(entry, entryStatus) = *status;
  CC_saveq(*id, entry, record);
  // The saved copy carries the configured method, whatever method this record was sent with.
  entryWords(entry)[CcRecord::method] = word(CcState::base(), CcState::method);
  *status |= CcStatus::queued;
}

void cc_send_(int32_t* id, int32_t* scope, int32_t* code, void* buffer, int32_t* nbytes, int32_t* status) {
  *status = 0;
  int32_t routine = CcRoutine::send, yes = -1;
  cc_init_(&routine, &yes);
  int32_t scopeBits = 1;
  int32_t allowedBits = CcScope::noTwin | CcScope::queue | CcScope::noWait | CcScope::makeTwin | CcScope::ss |
                        CcScope::direct | CcScope::request | CcScope::internal;
  cc_chkscope_(&routine, &scopeBits, scope, &allowedBits);
  int32_t allowed = CcKind::socket | CcKind::connect | CcKind::group | CcKind::network | CcKind::execute |
                    CcKind::contact | CcKind::client;
  cc_chkobj_(&routine, id, &allowed);
  // User messages need a code of 1 or more; internal messages may use codes of 0 or below.
  if (*code < 1 && (*scope & CcScope::internal) == 0)
    ErFacility::failCall("CC_send", 1, "The message code must be greater than zero.");
  if (*nbytes < 0) ErFacility::failCall("CC_send", 1, "Negative (%d) number of bytes.", *nbytes);
  bool direct = (*scope & CcScope::direct) != 0;
  // A zero socket reports closed without sending. For a direct message, construct copied the
  // header into the buffer, so the buffer itself is the record that gets sent.
  auto sendOn = [&](int32_t socket, int32_t* result) {
    if (socket == 0) {
      *result = CcStatus::closed;  // a client without its connection
      return;
    }
    int32_t* record = construct(socket, *scope, *code, buffer, *nbytes);
    cc_sendit_(&socket, scope, direct ? static_cast<int32_t*>(buffer) : record, result);
  };
  switch (word(*id, CcState::kind)) {
    case CcKind::socket:
    case CcKind::connect:
      if (verbose()) CcState::trace("CC_send: Code: %d Length: %d", *code, *nbytes);
      sendOn(*id, status);
      break;
    case CcKind::group: {
      if (verbose()) CcState::trace("CC_send: To group Code: %d Length: %d", *code, *nbytes);
      // The record is built once and sent to every member with a socket, and the member statuses
      // are ORed. Because CC_dosend clears the sequence half after each full send, every member's
      // socket numbers the record on its own.
      int32_t* record = construct(*id, *scope, *code, buffer, *nbytes);
      int32_t list = 5, n = ss_n_(id, &list);
      for (int32_t k = 1; k <= n; ++k) {
        int32_t member = ss_getnth_(id, &list, &k);
        int32_t socket = member != 0 ? memberSocket(member) : 0;
        if (socket == 0) continue;
        int32_t one = 0;
        cc_sendit_(&socket, scope, direct ? static_cast<int32_t*>(buffer) : record, &one);
        *status |= one;
      }
      break;
    }
    case CcKind::network: {
      if (verbose()) CcState::trace("CC_send: To netwoek Code: %d Length: %d", *code, *nbytes);
      int32_t* record = construct(*id, *scope, *code, buffer, *nbytes);
      int32_t list = CcLayout::Network::members, n = ss_n_(id, &list), own = word(*id, CcLayout::Network::ownNumber);
      for (int32_t k = 1; k <= n; ++k) {
        // The network's own member number is skipped, so a network send never goes back to the
        // sender itself.
        if (k == own) continue;
        int32_t member = ss_getnth_(id, &list, &k);
        int32_t socket = member != 0 ? word(member, CcLayout::Member::connection) : 0;
        if (socket == 0) continue;
        int32_t one = 0;
        cc_sendit_(&socket, scope, direct ? static_cast<int32_t*>(buffer) : record, &one);
        *status |= one;
      }
      break;
    }
    case CcKind::client:
      if (verbose()) CcState::trace("CC_send: To a client code: %d Length: %d", *code, *nbytes);
      sendOn(word(*id, CcLayout::Client::connection), status);
      break;
    // A contact without a socket gets one through cc_getserv_ first; if none comes, the send
    // stops. A send that closes or breaks releases the socket and is tried again. With noWait the
    // send gives up on the second such failure; without it, the retries go on.
    case CcKind::contact: {
      if (verbose()) CcState::trace("CC_send: To daemon code: %d Length: %d", *code, *nbytes);
      bool failedBefore = false;
      for (;;) {
        if (word(*id, CcLayout::Contact::socket) == 0) {
          cc_getserv_(id, status);
          if (word(*id, CcLayout::Contact::socket) == 0) break;
          *status = 0;
        }
        sendOn(word(*id, CcLayout::Contact::socket), status);
        if ((*status & (CcStatus::closed | CcStatus::broken)) == 0) break;
        int32_t end = CcScope::end, released = 0, slot = word(*id, CcLayout::Contact::socket);
        cc_closes_(&slot, &end, id, &released);
        word(*id, CcLayout::Contact::socket) = 0;
        if (failedBefore && (*scope & CcScope::noWait) != 0) break;
        failedBefore = true;
        *status &= ~(CcStatus::closed | CcStatus::broken);
      }
      break;
    }
    case CcKind::execute: {
      if (verbose()) CcState::trace("CC_send: To command Code: %d Length: %d", *code, *nbytes);
      int32_t socket = word(*id, CcLayout::Execute::socket);
      if (socket == 0) noCommand("CC_send");
      sendOn(socket, status);
      break;
    }
    default: ErFacility::failCall("CC_send", 1, "Unknown object type.");
  }
  cc_finish_(&routine, status);
}

void cc_receive_(int32_t* id, int32_t* scope, int32_t* code, int32_t* targetA, void* targetB, int32_t* nbytes,
                 int32_t* status) {
  *status = 0;
  *code = 0;
  *nbytes = 0;
  int32_t routine = CcRoutine::receive, yes = -1;
  cc_init_(&routine, &yes);
  int32_t scopeBits = 1;
  int32_t allowedBits = CcScope::noWait | CcScope::makeTwin | CcScope::ss | CcScope::direct | CcScope::reply |
                        CcScope::noByteSwap;
  cc_chkscope_(&routine, &scopeBits, scope, &allowedBits);
  int32_t allowed = CcKind::socket | CcKind::connect | CcKind::execute | CcKind::contact | CcKind::client;
  cc_chkobj_(&routine, id, &allowed);
  // The ss target is cleared first, so a receive that builds no structure leaves it at 0.
  if ((*scope & CcScope::ss) != 0) *static_cast<int32_t*>(targetB) = 0;
  int32_t socket = 0;
  switch (word(*id, CcState::kind)) {
    case CcKind::socket:
    case CcKind::connect:
      socket = *id;
      if (word(socket, dataChannel) == -1) {
        int32_t acceptScope = *scope & (CcScope::noWait | CcScope::makeTwin);
        cc_accept_(&socket, &acceptScope, status);
        if (*status != CcStatus::success) return;
        *status = 0;
      }
      break;
    case CcKind::client: socket = word(*id, CcLayout::Client::connection); break;
    case CcKind::contact: socket = word(*id, CcLayout::Contact::socket); break;
    case CcKind::execute:
      socket = word(*id, CcLayout::Execute::socket);
      if (socket == 0) noCommand("CC_receive");
      break;
    default:
      ErFacility::failCall("CC_receive", 1, "Unknown object (%s) type.", CcState::names(6, *id, 40).c_str());
  }
  if (socket == 0) {
    // A contact whose connection was released has nothing to read from.
    *status = CcStatus::closed;
  } else if (word(socket, broken) != 0) {
    *status = CcStatus::broken;
    if (verbose()) CcState::trace("CC_receive: Socket is already broken.");
  } else {
    cc_htoggle_(&socket, scope);
    if ((*scope & CcScope::makeTwin) != 0) cc_mktwin_(&socket, scope);
    int32_t queue = receiveQueue;
    int32_t* asElement = static_cast<int32_t*>(targetB);
    // With an empty receive queue, the next message is read from both channels.
    if (cc_emptyq_(&socket, &queue) != 0) {
      int32_t both = 99;
      cc_readsock_(&socket, scope, &both, code, targetA, targetB, nbytes, status);
    } else {
      int32_t first = 1;
      int32_t entry = ss_getnth_(&socket, &queue, &first);
      // A queued message that is not marked lost is delivered from the queue.
      if ((word(entry, entryStatus) & CcStatus::lost) == 0) {
        cc_readq_(&socket, scope, code, targetA, asElement, nbytes, status);
      } else {
        int32_t next = word(socket, receivedNumber) + 1;
        if (next > 32767) next = 1;
        int32_t key = word(entry, CcLayout::QueueEntry::key);
        if (verbose()) CcState::trace("CC_receive: Lost message, expect %d on queue %d", next, key);
        // A lost head that is the next expected number is delivered and the counters move on to
        // it. Otherwise the missing message is awaited on the channel the head did not come on.
        // For example, with 4 received and head key 6, next is 5, so the other channel is read.
        if (next == key) {
          cc_readq_(&socket, scope, code, targetA, asElement, nbytes, status);
          word(socket, receivedNumber) = next;
          word(socket, expectedNumber) = next;
        } else {
          int32_t other = word(entry, entryChannel) == word(socket, dataChannel) ? 98 : 97;
          cc_readsock_(&socket, scope, &other, code, targetA, targetB, nbytes, status);
        }
      }
    }
  }
  if (verbose()) CcState::trace("CC_receive: Got code: %d  Nbytes: %d", *code, *nbytes);
  cc_finish_(&routine, status);
}
}

// A direct receive into a buffer of room bytes. The room is set for this thread during the call
// and restored by the destructor, even when the receive raises; a negative room counts as 0.
extern "C" void CC_receivein(int32_t id, int32_t scope, int32_t* code, void* buffer, int32_t room, int32_t* nbytes,
                             int32_t* status) {
  struct Bound {
    int32_t saved;
    explicit Bound(int32_t room) : saved(CcState::directRoom()) { CcState::directRoom() = room < 0 ? 0 : room; }
    ~Bound() { CcState::directRoom() = saved; }
  } bound(room);
  // The direct bit is forced on. target 0 fills the targetA argument, which the direct path does
  // not read.
  int32_t direct = scope | CcScope::direct, target = 0;
  cc_receive_(&id, &direct, code, &target, buffer, nbytes, status);
}
