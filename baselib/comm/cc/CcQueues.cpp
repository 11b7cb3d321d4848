// The message queues of a CC socket: a send queue (element 12) of messages
// not yet written whole, flushed in order before any new message, and a
// receive queue (element 13) of messages read in part, out of order or
// ahead, ordered by sequence number and delivered or completed before the
// wire is read again. Entries are 9-word structures under their socket:
//
//   4 bytes done (the 16 header bytes included)   5 the message copy: the
//   seven record words, then the body   6 saved status   7 channel (-1 not
//   known)   8 key (the sequence number the entry is ordered by)
//
// Released entries wait in the base object's element 21 for reuse; only
// their copies are freed.
#include <cstring>
#include <string>

#include "baselib/base/ErFacility.h"
#include "baselib/base/SsCodeTable.h"
#include "baselib/base/SsImage.h"
#include "baselib/base/SsStructure.h"
#include "baselib/base/SsWorkspace.h"
#include "baselib/comm/cc/CcInterface.h"
#include "baselib/comm/cc/CcLayout.h"
#include "baselib/comm/cc/CcRecord.h"
#include "baselib/comm/cc/CcState.h"
#include "baselib/comm/cc/CcTwin.h"

namespace {

constexpr int32_t dataChannel = CcLayout::Socket::dataChannel, sendQueue = CcLayout::Socket::sendQueue,
                  receiveQueue = CcLayout::Socket::receiveQueue, twinObject = CcLayout::Socket::twin,
                  receivedNumber = CcLayout::Socket::lastReceived, switched = CcLayout::Socket::switched;
constexpr int32_t entryDone = CcLayout::QueueEntry::done, entryCopy = CcLayout::QueueEntry::copy,
                  entryStatus = CcLayout::QueueEntry::status, entryChannel = CcLayout::QueueEntry::channel,
                  entryKey = CcLayout::QueueEntry::key;
constexpr int32_t entryLength = CcLayout::QueueEntry::length;
// Sequence numbers run from 1 to 32767 and then wrap to 1.
constexpr int32_t sequences = 32767, halfWay = 16383;

int32_t& word(int32_t id, int32_t k) { return CcState::word(id, k); }
bool verbose() { return CcState::verbose(); }
std::string statusNames(int32_t status) { return CcState::names(2, status, 128); }

// The words of an entry's message copy (they move when the copy is re-made).
int32_t* copyOf(int32_t entry) {
  return &Ss32::word(Ss32::arrayOf(Ss32::code(entry, entryCopy), Ss32::word(entry + entryCopy)));
}

// The message copy made to hold a message of n body bytes (old contents kept
// when keep is set).
int32_t* sizeCopy(int32_t entry, int32_t n, bool keep) {
  int32_t k = entryCopy, least = (n + 3) / 4 + CcRecord::words;
  if (ss_asize_(&entry, &k) < least) {
    if (keep)
      ss_alloc_(&entry, &k, &least);
    else
      cc_alloc_(&entry, &k, &least);
  }
  return copyOf(entry);
}

// The step from one key to the next, taking the wrap from 32767 to 1 into
// account: positive when b follows a (so a queue that holds 32767 and 1
// keeps them in that order).
int32_t step(int32_t a, int32_t b) {
  int32_t d = b - a;
  if (d > halfWay) d -= sequences;
  if (d < -halfWay) d += sequences;
  return d;
}

// A released entry of the free list, or a new one; under the socket.
int32_t takeEntry(int32_t socket) {
  int32_t base = CcState::base(), k = CcState::freeQueues, none = 0;
  for (int32_t n = 1, count = ss_n_(&base, &k); n <= count; ++n) {
    int32_t entry = ss_getnth_(&base, &k, &n);
    if (entry == 0) continue;
    ss_putnth_(&base, &k, &n, &none);
    ss_adopt_(&entry, &socket);
    return entry;
  }
  int32_t length = entryLength;
  SsCodeTable<2> codes({{4, 1}, {5, 9}, {6, 1}, {7, 1}, {8, 1}});
  return ss_define_(&socket, &length, codes.words);
}

// The entries in use of a queue.
int32_t used(int32_t socket, int32_t queue) {
  int32_t n = 0, count = ss_n_(&socket, &queue);
  while (n < count) {
    int32_t next = n + 1;
    if (ss_getnth_(&socket, &queue, &next) == 0) break;
    n = next;
  }
  return n;
}

// Reads the missing bytes of a queued message into its copy from the byte
// offset on; the status says what the read found (CC_INCOMPLETE when nothing came).
void complete(int32_t socket, int32_t entry, int32_t offset, int32_t missing, int32_t swap, int32_t* status) {
  int32_t channel = word(entry, entryChannel), got = 0, readStatus = 0;
  char* into = reinterpret_cast<char*>(copyOf(entry)) + offset;
  cc_doread_(&socket, &channel, &missing, into, &got, &readStatus, &swap);
  if (got == 0) {
    *status = (readStatus & ~CcStatus::noMessage) | CcStatus::incomplete;
  } else {
    *status = readStatus;
    word(entry, entryDone) += got;
  }
}

}  // namespace

extern "C" {

int32_t cc_newq_(int32_t* socket, int32_t* element, int32_t* key, int32_t* record) {
  // The record may lie in the workspace, which a new entry can move: its
  // seven words are kept first.
  int32_t words[CcRecord::words];
  std::memcpy(words, record, sizeof words);
  int32_t entry = takeEntry(*socket);
  int32_t last = used(*socket, *element);
  int32_t position = cc_spare_(socket, element);
  if (position <= last) position = last + 1;
  // The send queue keeps send order; the receive queue goes by key, a new
  // entry in front of equal keys.
  if (*element != sendQueue) {
    while (position > 1) {
      int32_t before = position - 1;
      int32_t other = ss_getnth_(socket, element, &before);
      if (step(word(other, entryKey), *key) > 0) break;
      ss_putnth_(socket, element, &position, &other);
      position = before;
    }
  }
  ss_putnth_(socket, element, &position, &entry);
  if (verbose()) CcState::trace("CC_newq: Position message %d in queue at %d", *key, position);
  int32_t* copy = sizeCopy(entry, words[CcRecord::nbytesWord], false);
  std::memcpy(copy, words, sizeof words);
  word(entry, entryDone) = CcRecord::bodyOffset;
  word(entry, entryStatus) = 0;
  word(entry, entryChannel) = -1;
  word(entry, entryKey) = *key;
  return entry;
}

void cc_freeq_(int32_t* socket, int32_t* element, int32_t* position) {
  int32_t count = used(*socket, *element);
  int32_t entry = ss_getnth_(socket, element, position);
  for (int32_t n = *position; n < count; ++n) {
    int32_t next = n + 1;
    int32_t moved = ss_getnth_(socket, element, &next);
    ss_putnth_(socket, element, &n, &moved);
  }
  int32_t none = 0;
  ss_putnth_(socket, element, &count, &none);
  if (entry == 0) return;
  int32_t base = CcState::base(), k = CcState::freeQueues;
  ss_adopt_(&entry, &base);
  int32_t slot = cc_spare_(&base, &k);
  ss_putnth_(&base, &k, &slot, &entry);
  word(entry, entryDone) = 0;
  word(entry, entryKey) = 0;
  int32_t copy = entryCopy;
  ss_delete_(&entry, &copy);
}

void CC_saveq(int32_t socket, int32_t entry, int32_t* record) {
  (void)socket;
  int32_t method = record[CcRecord::method], n = record[CcRecord::nbytesWord];
  char const* body;
  if (method == CcRecord::single)
    body = reinterpret_cast<char const*>(record + CcRecord::body);
  else if (method == CcRecord::direct || method == CcRecord::split || method == CcRecord::writev)
    body = CcRecord::bodyOf(record);
  else
    ErFacility::failCall("CC_saveq", 1, "Unknown method (%d).", method);
  if (n <= 0) return;
  // A record of the single method may lie in the workspace: its body is
  // copied out before the entry's copy can move it.
  std::string bytes(body, static_cast<size_t>(n));
  std::memcpy(sizeCopy(entry, n, true) + CcRecord::body, bytes.data(), bytes.size());
}

void cc_saveq_(int32_t* socket, int32_t* entry, int32_t* record) { CC_saveq(*socket, *entry, record); }

int32_t cc_emptyq_(int32_t* socket, int32_t* element) {
  int32_t first = 1;
  if (ss_n_(socket, element) == 0 || ss_getnth_(socket, element, &first) == 0) return CcState::yes;
  return CcState::no;
}

void cc_flushq_(int32_t* socket, int32_t* status) {
  int32_t queue = sendQueue, first = 1;
  while (cc_emptyq_(socket, &queue) == 0) {
    int32_t entry = ss_getnth_(socket, &queue, &first);
    int32_t channel = word(entry, entryChannel), done = word(entry, entryDone);
    if (channel == -1) channel = word(*socket, dataChannel);
    if (verbose()) CcState::trace("CC_flushq: Flushing message. %d %d", done, channel);
    int32_t* copy = copyOf(entry);
    // The copy holds the body behind its record.
    copy[CcRecord::method] = CcRecord::single;
    CcRecord::setBody(copy, copy + CcRecord::body);
    int32_t failed = 0;
    CC_dosend(*socket, channel, copy, &done, &failed);
    word(entry, entryDone) = done;
    if (failed == 0) {
      cc_freeq_(socket, &queue, &first);
      if (verbose()) CcState::trace("CC_flushq: Message flushed.");
      continue;
    }
    if (verbose()) CcState::trace("CC_flushq: Flush failed %s", statusNames(failed).c_str());
    bool onTwin = channel != word(*socket, dataChannel);
    if (onTwin && (failed & (CcStatus::broken | CcStatus::closed)) != 0 &&
        (failed & ~(CcStatus::broken | CcStatus::closed)) == 0) {
      // The twin is given up and the whole message goes again on the data channel.
      int32_t drop = 6000;
      cc_droptwin_(socket, &drop);
      word(entry, entryChannel) = word(*socket, dataChannel);
      word(entry, entryDone) = 0;
      continue;
    }
    *status |= failed;
    return;
  }
}

void cc_readq_(int32_t* socket, int32_t* scope, int32_t* code, int32_t* targetA, int32_t* targetB, int32_t* nbytes,
               int32_t* status) {
  if (verbose()) CcState::trace("CC_readq: Read from queue.");
  int32_t queue = receiveQueue, first = 1;
  int32_t entry = ss_getnth_(socket, &queue, &first);
  int32_t swap = (*scope & CcScope::noByteSwap) != 0 ? 0 : 1;
  int32_t found = 0;
  if ((word(entry, entryStatus) & (CcStatus::lost | CcStatus::incomplete)) != 0) {
    word(entry, entryStatus) = 0;
    if (verbose()) CcState::trace("CC_readq: Incomplete message.");
    int32_t done = word(entry, entryDone);
    if (done < CcRecord::headerBytes) {
      int32_t missing = CcRecord::headerBytes - done, n = copyOf(entry)[CcRecord::nbytesWord];
      if (verbose()) CcState::trace("CC_readq: Have %d Need %d to complete header.", done - 16, missing);
      int32_t on = 1;
      complete(*socket, entry, CcRecord::magicWord * 4 + done, missing, on, &found);
      int32_t* copy = copyOf(entry);
      if (copy[CcRecord::nbytesWord] != n) copy = sizeCopy(entry, copy[CcRecord::nbytesWord], true);
      // A header completed here is numbered like one read whole, so that the
      // next message is not taken for a lost one.
      if (word(entry, entryDone) >= CcRecord::headerBytes) {
        int32_t type = copy[CcRecord::typeWord], code = copy[CcRecord::codeWord], sequence = 0;
        cc_gettype_(socket, &type, &code, &sequence, &found);
      }
      word(entry, entryStatus) = found;
    }
    if (word(entry, entryDone) >= CcRecord::headerBytes) {
      std::memcpy(CcRecord::ofSocket(*socket), copyOf(entry), CcRecord::words * sizeof(int32_t));
      found = word(entry, entryStatus);
      if (found == 0) {
        int32_t have = word(entry, entryDone) - CcRecord::headerBytes;
        int32_t missing = copyOf(entry)[CcRecord::nbytesWord] - have;
        if (verbose()) CcState::trace("CC_readq: Have %d Need %d to complete message.", have, missing);
        if (missing > 0) complete(*socket, entry, CcRecord::bodyOffset + have, missing, swap, &found);
        word(entry, entryStatus) = found;
      }
    }
  } else {
    word(entry, entryStatus) = 0;
  }
  int32_t* copy = copyOf(entry);
  *code = copy[CcRecord::codeWord];
  *nbytes = word(entry, entryDone) - CcRecord::headerBytes;
  if (*nbytes < 0) *nbytes = 0;
  *status = found;
  if (*nbytes > 0) {
    if ((*scope & CcScope::direct) != 0) {
      int32_t room = CcState::directRoom();
      int32_t fits = room >= 0 && *nbytes > room ? room : *nbytes;
      std::memcpy(targetB, copy + CcRecord::body, static_cast<size_t>(fits));
    } else if ((*scope & CcScope::ss) != 0) {
      if (CcRecord::typeHalf(copy[CcRecord::typeWord]) != CcRecord::ss && copy[CcRecord::nbytesWord] > 0)
        *status |= CcStatus::queued | CcStatus::notSs;
      if (*status == 0) {
        int32_t flip = word(*socket, switched) != 0 ? 1 : 0;
        std::string image(reinterpret_cast<char const*>(copy + CcRecord::body), static_cast<size_t>(*nbytes));
        // The image is rebuilt in the sender's order, element by element.
        if (flip != 0 && swap != 0)
          for (size_t at = 0; at + 4 <= image.size(); at += 4) {
            uint32_t w;
            std::memcpy(&w, &image[at], 4);
            w = __builtin_bswap32(w);
            std::memcpy(&image[at], &w, 4);
          }
        int32_t offset = 0, words = *nbytes / 4;
        *targetB = ss_locates_(reinterpret_cast<int32_t*>(&image[0]), &offset, targetA, &flip, &words);
      }
    } else {
      int32_t least = (*nbytes + 3) / 4;
      cc_alloc_(targetA, targetB, &least);
      int32_t* into = &Ss32::word(Ss32::arrayOf(Ss32::code(*targetA, *targetB), Ss32::word(*targetA + *targetB)));
      std::memcpy(into, copyOf(entry) + CcRecord::body, static_cast<size_t>(*nbytes));
    }
  } else if ((*scope & CcScope::ss) != 0) {
    *targetB = 0;
  }
  if ((*status & (CcStatus::queued | CcStatus::incomplete | CcStatus::notSs)) != 0) {
    *status |= CcStatus::queued;
    if (verbose()) CcState::trace("CC_readq: Message left on queue.");
    return;
  }
  cc_freeq_(socket, &queue, &first);
  if (verbose()) CcState::trace("CC_readq: Message removed from queue.");
}

void cc_mkread_(int32_t* socket) {
  int32_t scope = CcScope::noWait, both = 99, channel = -1, bytes = 0, status = 0;
  cc_readhead_(socket, &scope, &both, &channel, &bytes, &status);
  if (status == CcStatus::noMessage) return;
  if ((status & ~CcStatus::lost) == 0) {
    int32_t* record = CcRecord::ofSocket(*socket);
    if (verbose()) CcState::trace("CC_mkread: Queuing message. Code=%d", record[CcRecord::codeWord]);
    int32_t queue = receiveQueue, key = word(*socket, receivedNumber);
    int32_t entry = cc_newq_(socket, &queue, &key, record);
    int32_t n = copyOf(entry)[CcRecord::nbytesWord], got = 0, readStatus = 0, raw = 0;
    if (n > 0) {
      cc_doread_(socket, &channel, &n, copyOf(entry) + CcRecord::body, &got, &readStatus, &raw);
      if (readStatus != 0)
        ErFacility::failCall("CC_mkread", 2, "Need code to handle (%s) errors.", statusNames(readStatus).c_str());
    }
    word(entry, entryStatus) = 0;
    word(entry, entryDone) = got + CcRecord::headerBytes;
    word(entry, entryChannel) = channel;
    return;
  }
  if ((status & ~(CcStatus::closed | CcStatus::broken)) == 0) {
    int32_t drop = 1000;
    cc_droptwin_(socket, &drop);
    int32_t twin = word(*socket, twinObject);
    if (twin != 0 && word(twin, CcTwin::control) != 0) {
      int32_t k = 12;
      word(word(twin, k), CcState::kind) = -CcKind::control;
      ss_delete_(&twin, &k);
    }
    return;
  }
  ErFacility::failCall("CC_mkread", 2, "Need code to read on normal socket. (%s)", statusNames(status).c_str());
}
}
