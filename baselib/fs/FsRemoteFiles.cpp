// The remote-file requests: every operation on a file of another host goes
// to that host's slave as one request, whose reply carries the result.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <unistd.h>

#include "baselib/base/ErFacility.h"
#include "baselib/base/FixedText.h"
#include "baselib/base/ItemList.h"
#include "baselib/base/SsStructure.h"
#include "baselib/base/SsWorkspace.h"
#include "baselib/comm/cc/CcInterface.h"
#include "baselib/fs/FsConstants.h"
#include "baselib/fs/FsDisk.h"
#include "baselib/fs/FsEntries.h"
#include "baselib/fs/FsStream.h"
#include "baselib/fs/FsIdent.h"
#include "baselib/fs/FsNames.h"
#include "baselib/fs/FsRemote.h"
#include "baselib/fs/FsRoot.h"
#include "baselib/fs/FsSlave.h"

using namespace Fs;

namespace {

using Body = FsSlave::Body;

// A remote name split at its first colon: the host (20 characters at most)
// and the path (128 at most); a longer part fails the call.
struct Split {
  // Host as written (case kept) and the path after the first colon.
  std::string host, path;
};

// The limits match the 128-byte path field of every request body. The host's case is kept, so the
// slave lookup sees the name as typed.
Split split(std::string const& name, char const* routine) {
  size_t colon = name.find(':');
  if (colon == std::string::npos) ErFacility::failCall(routine, 42, "Not a remote name: %s", name.c_str());
  Split s{name.substr(0, colon), name.substr(colon + 1)};
  if (s.host.size() > 20 || s.path.size() > 128)
    ErFacility::failCall(routine, 42, "Remote name too long for the rfslave: %s", name.c_str());
  return s;
}

// Only idents attached to a slave have a File. Any other ident is a failCall under code 42.
FsSlave::File& remoteFile(int32_t ident, char const* routine) {
  FsSlave::File* f = FsSlave::fileOf(ident);
  if (f == nullptr) ErFacility::failCall(routine, 42, "Ident %d is not an open remote file.", static_cast<int>(ident));
  return *f;
}

// A non-zero pending word on the file is handed to the caller once and cleared. A true result
// tells the caller to give up the current request instead of retrying it.
bool pending(FsSlave::File& f, int32_t* status) {
  if (f.pending == 0) return false;
  *status = f.pending;
  f.pending = 0;
  return true;
}

// Reads a word of a received structure when it has that element; else 0.
int32_t elementOf(int32_t structure, int32_t k) {
  if (structure <= 0) return 0;
  int32_t id = structure;
  if (ss_slength_(&id) <= k) return 0;
  return Ss32::word(structure + k);
}

// Reverses the bytes of each whole 4-byte word in the first n bytes. For n = 10, two words are
// swapped and the last 2 bytes are left as they are.
void swapWords(std::vector<char>& bytes, int32_t n) {
  for (int32_t at = 0; at + 4 <= n; at += 4) {
    uint32_t w;
    std::memcpy(&w, &bytes[static_cast<size_t>(at)], 4);
    w = __builtin_bswap32(w);
    std::memcpy(&bytes[static_cast<size_t>(at)], &w, 4);
  }
}

// One read exchange: the 24-byte body (slot, record, bytes asked, 0, option
// word, 0) is in body; the data lands in the buffer. Returns the bytes read.
int32_t fs_rfgetdata_(FsSlave::File& f, FsIdent& i, Body& body, char* buffer, int32_t* status) {
  FsSlave& slave = *f.slave;
  int32_t scope = i.noByteSwap ? CcScope::noByteSwap : 0;
  for (;;) {
    if (!fs_sendrf_(slave, FsSlave::read, body.data(), 24)) {
      slave.restart();
      if (pending(f, status)) return 0;
      continue;
    }
    // Offset 8 holds the bytes asked, which is the most the buffer accepts.
    int32_t asked = body.get(8), expected = asked, got = 0, code = 0;
    bool dataok = false, broken = false, cutBlock = false;
    while (expected > 0) {
      int32_t n = 0, room = asked - got;
      code = 0;
      if (!fs_receiverf_(slave, code, buffer + got, room, n, scope, i.type == FS_TAPE)) {
        broken = true;
        break;
      }
      if (code == FsSlave::data) {
        if (n > room) {
          if (i.type != FS_TAPE)
            ErFacility::failCall("FS_rfgetdata", 44, "Rfslave sent %d bytes where %d were left.", n, room);
          // A block longer than the buffer is cut to it, as a local tape read does.
          cutBlock = true;
          n = room;
        }
        got += n;
        // A tape read returns one block, so whatever arrived in the first data message is the
        // whole transfer.
        if (i.type == FS_TAPE) expected = got;
        if (got >= expected) break;
      } else if (code == FsSlave::nomore) {
        expected = got;
        break;
      } else if (code == FsSlave::dataok) {
        if (n > room) ErFacility::failCall("FS_rfgetdata", 44, "Rfslave sent %d bytes where %d were left.", n, room);
        got += n;
        dataok = true;
        if (i.type == FS_TAPE) expected = got;
        FsDiskRecord* d = i.disk();
        // In a layout-2 disk file, a shortfall smaller than one record is taken as the end of the
        // data.
        if (i.type == FS_DISK && d != nullptr && d->layout == 2 && expected - got < f.recordLength) expected = got;
        if (got < expected) ErFacility::failCall("FS_rfgetdata", 42, "Got dataok but did not match.");
        break;
      } else {
        ErFacility::failCall("FS_rfgetdata", 44, "Unexpected message code: %d", static_cast<int>(code));
      }
    }
    if (broken) {
      slave.restart();
      if (pending(f, status)) return 0;
      continue;
    }
    int32_t nread = expected;
    if (!dataok) {
      int32_t replyCode = FsSlave::read, n = 0;
      if (!fs_receiverf_(slave, replyCode, body.data(), 24, n)) {
        slave.restart();
        if (pending(f, status)) return 0;
        continue;
      }
      *status |= body.get(20);
      // The slave's own count at 12, not the bytes received, is what gets checked against got
      // below.
      nread = body.get(12);
      // The slave counts the whole block; the caller got what fitted.
      if (cutBlock) {
        *status |= FS_OVERRUN;
        nread = got;
      }
    } else {
      *status |= FS_SUCCESS;
    }
    // When nothing arrived, the slave's count is returned as it is, whether zero or negative.
    if (got <= 0) return nread;
    // A count of -3 for a Fortran or stream file that did receive data is not passed on.
    // FS_ENDVOLUME is cleared, and the bytes received are returned with FS_SUCCESS if no other bit
    // is set.
    if (nread == -3 && (i.type == FS_FORTRAN || i.type == FS_C)) {
      *status &= ~FS_ENDVOLUME;
      if (*status == 0) *status = FS_SUCCESS;
      return got;
    }
    // Any other disagreement between the slave's count and the bytes received is fatal.
    if (nread != got) {
      std::printf("FS_rfgetdata: Expected%12d Got%12d Nread%12d\n", asked, got, nread);
      ErFacility::failCall("FS_rfgetdata", 44, "Need code bad nbytes.");
    }
    return nread;
  }
}

// Whether a read of count bytes goes through the read-ahead: the batches of
// a VLR or tape file, the window of a disk or stream file whose buffer holds
// twice the count.
bool fs_userembuf_(FsSlave::File const& f, FsIdent const& i, int32_t count) {
  if (!f.readAhead) return false;
  if (i.type == FS_VLR || i.type == FS_TAPE) return true;
  return f.hasBuffer && (i.type == FS_DISK || i.type == FS_C) &&
         2LL * count <= static_cast<int64_t>(f.buffer.size()) && f.lastRecord > 0;
}

// Reads through the read-ahead window of a disk or stream file.
void fs_rfrembuf_(FsSlave::File& f, FsIdent& i, Body& body, int32_t start, char* buffer, int32_t count,
                  int32_t* done, int32_t* status) {
  int32_t length = i.type == FS_C ? 1 : f.recordLength;
  int64_t firstRecord = i.type == FS_C ? 1 : f.firstRecord;
  int64_t lastRecord = f.lastRecord;
  // Past the end of a stream: done is -1 for a file opened without FS_STATUS (failMode -1), else 0
  // with FS_ENDVOLUME.
  if (i.type == FS_C && start > lastRecord) {
    *done = i.failMode == -1 ? -1 : 0;
    if (i.failMode != -1) *status |= FS_ENDVOLUME;
    return;
  }
  // For example, record length 100, start 25 and count 250 give end 27.
  int64_t end = start + (count - 1) / length;
  int32_t capacity = static_cast<int32_t>(f.buffer.size()) / length;
  auto inside = [&](int64_t r) { return f.held > 0 && r >= f.first && r <= f.last; };
  if (!(inside(start) && inside(end))) {
    int64_t windowStart = start;
    // A read before the held window takes the capacity just below it, so reading backwards refills
    // without overlap.
    if (f.held > 0 && end < f.first) windowStart = std::max<int64_t>(firstRecord, f.first - capacity);
    int64_t windowEnd = windowStart + capacity - 1;
    // For example, capacity 10 with start 25 and lastRecord 30 gives windowEnd 34. That is clipped
    // to 30, and windowStart moves to max(1, min(25, 21)) = 21.
    if (lastRecord > 0 && windowEnd > lastRecord) {
      windowEnd = lastRecord;
      windowStart = std::max<int64_t>(firstRecord, std::min<int64_t>(windowStart, lastRecord - capacity + 1));
    }
    if (windowEnd < windowStart) windowEnd = windowStart;
    Body ask(24);
    ask.put(0, f.slot);
    // A stream request asks record 0, since the slave reads from its current position.
    ask.put(4, i.type == FS_C ? 0 : static_cast<int32_t>(windowStart));
    ask.put(8, static_cast<int32_t>((windowEnd - windowStart + 1) * length));
    ask.put(16, body.get(16));
    if (i.type == FS_C) {
      // A stream read goes from the file's position: ask for the window's bytes.
      FsStreamRecord* s = i.stream();
      // The stream position is 0-based and the window 1-based. When the slave is not at the window
      // start, the caller's own request is read straight into its buffer and the window is left as
      // it was.
      if (s != nullptr && s->position != windowStart - 1) {
        // The slave's position is the local one; a window elsewhere is read directly.
        *done = fs_rfgetdata_(f, i, body, buffer, status);
        return;
      }
    }
    // The refill's status is kept apart from the caller's, so a plain success is not added twice
    // and a failure is added only once.
    int32_t window = 0;
    int32_t got = fs_rfgetdata_(f, i, ask, f.buffer.data(), &window);
    f.held = std::max(got, 0);
    f.first = static_cast<int32_t>(windowStart);
    // last is the record holding the final buffered byte. For example, 950 bytes of 100-byte
    // records from 21 gives last 30.
    f.last = f.held > 0 ? static_cast<int32_t>(windowStart + (f.held - 1) / length) : 0;
    if (window != FS_SUCCESS && window != 0) {
      *status |= window;
      if (f.held <= 0) return;
    }
  }
  int64_t from = static_cast<int64_t>(start - f.first) * length;
  int64_t available = f.held - from;
  // The copy may be short near the end of the data, and it is 0 if the start lies beyond what is
  // held.
  int32_t n = static_cast<int32_t>(std::max<int64_t>(0, std::min<int64_t>(count, available)));
  if (n > 0) std::memcpy(buffer, f.buffer.data() + from, static_cast<size_t>(n));
  *done = n;
  *status |= FS_SUCCESS;
}

// The read-ahead buffer of a disk or stream file: the slave's transfer size,
// a disk file's cut to whole records.
void fs_allocrem_(FsSlave::File& f, int32_t type) {
  int64_t bytes = f.slave->bufferSize;
  if (type == FS_DISK) bytes = ((bytes - 1) / f.recordLength) * f.recordLength;
  f.buffer.assign(static_cast<size_t>(std::max<int64_t>(bytes, 0)), 0);
  f.hasBuffer = !f.buffer.empty();
}

// Checks the batch received (n bytes) and keeps its table.
bool checkBatch(FsSlave::File& f, int32_t n) {
  if (!f.table.parse(f.batch.data(), n)) return false;
  f.lastBatchRecords = f.table.records();
  return true;
}

// Asked once per slave over its channel and cached. The lowest bit of the value read from the
// returned list says whether the host swaps, and the list is then removed.
bool hostSwaps(FsSlave& slave) {
  if (!slave.swapKnown) {
    int32_t about = CcAbout::switched;
    int32_t list = cc_getinfo_(&slave.channel, " ", &about, 1);
    slave.swaps = list != 0 && (ir_getlsr_(&list) & 1) != 0;
    if (list != 0) ss_remove_(&list);
    slave.swapKnown = true;
  }
  return slave.swaps;
}

// Diagnostic print of a rejected or resent batch: its size, the bytes received and its first word,
// then the slot, the channel and the local time.
void batchDump(FsSlave::File& f, int32_t n) {
  int32_t records = 0;
  if (n >= 4) std::memcpy(&records, f.batch.data(), 4);
  std::printf("FS_vlrrfr: ixbuf    %12d\nFS_vlrrfr: nget     %12d\nFS_vlrrfr: ih(ixbuf)%12d\n",
              static_cast<int>(f.batch.size()), n, records);
  std::printf("FS_vlrrfr:%12d%12d\n", f.slot, f.slave->channel);
  std::time_t now = std::time(nullptr);
  char when[64];
  std::strftime(when, sizeof when, "%d-%b-%Y %H:%M:%S", std::localtime(&now));
  std::printf("FS_vlrrfr: %s\n", when);
}

// Serves a VLR or tape read from the batch the slave sends ahead.
void fs_vlrrfr_(FsSlave::File& f, FsIdent& i, Body& body, char* buffer, int32_t count, int32_t* done,
                int32_t* status) {
  FsSlave& slave = *f.slave;
  if (f.next < 1) {
    // The room is the larger of the slave's buffer and twice the count, plus 80004 bytes.
    int32_t room = std::max(slave.bufferSize, 2 * count) + 80004;
    for (;;) {
      if (!fs_sendrf_(slave, FsSlave::vlrread, body.data(), 24)) {
        slave.restart();
        if (pending(f, status)) return;
        continue;
      }
      f.batch.assign(static_cast<size_t>(room), 0);
      int32_t code = FsSlave::vlrread, n = 0;
      if (!fs_receiverf_(slave, code, f.batch.data(), room, n, CcScope::noByteSwap)) {
        slave.restart();
        if (pending(f, status)) return;
        continue;
      }
      if (hostSwaps(slave)) swapWords(f.batch, n);
      if (!checkBatch(f, n)) {
        batchDump(f, n);
        Body resend(4);
        resend.put(0, f.slot);
        if (!fs_sendrf_(slave, FsSlave::resend, resend.data(), 4)) {
          slave.restart();
          if (pending(f, status)) return;
          continue;
        }
        code = FsSlave::vlrread;
        if (!fs_receiverf_(slave, code, f.batch.data(), room, n, CcScope::noByteSwap)) {
          slave.restart();
          if (pending(f, status)) return;
          continue;
        }
        if (hostSwaps(slave)) swapWords(f.batch, n);
        std::printf("FS_vlrrfr: Resent.\n");
        batchDump(f, n);
        if (!checkBatch(f, n)) {
          // Still unusable: the read fails now rather than after a wait.
          i.setError("The rfslave sent a malformed record batch twice.");
          *status |= FS_ERROR;
          f.next = 0;
          return;
        }
      }
      break;
    }
    if (f.lastBatchRecords == 0) {
      // An empty batch holds no table to read from.
      f.next = 0;
      *done = 0;
      *status |= FS_ENDVOLUME;
      return;
    }
    f.next = 1;
  }
  // The record is cut to the caller's count, with FS_OVERRUN when longer, and its own status bits
  // are added.
  int32_t k = f.next;
  int32_t recordStatus = f.table.status(k);
  int32_t length = f.table.length(k);
  *done = std::min(count, length);
  *status |= recordStatus;
  if (length > count) *status |= FS_OVERRUN;
  if (*done > 0) std::memcpy(buffer, &f.batch[static_cast<size_t>(f.table.start(k))], static_cast<size_t>(*done));
  // After the batch's last record, next returns to 0, so the following read fetches a new batch.
  f.next = k < f.lastBatchRecords ? k + 1 : 0;
}

// Keeps the read-ahead buffer coherent with a write about to go out.
void patchBuffer(FsSlave::File& f, FsIdent& i, int32_t position, char const* data, int32_t bytes) {
  if (!f.readAhead || !f.hasBuffer || f.held <= 0 || bytes <= 0) return;
  int32_t length = i.type == FS_DISK ? f.recordLength : 1;
  int64_t p = position, q = i.type == FS_DISK ? p + (bytes - 1) / length : p + bytes - 1;
  bool overlaps = (p >= f.first && p <= f.last) || (q >= f.first && q <= f.last) || (p < f.first && q > f.last);
  if (!overlaps) return;
  if (i.type != FS_DISK) {
    f.held = 0;
    return;
  }
  int64_t to = 0, from = 0;
  if (p > f.first)
    to = (p - f.first) * length;
  else
    from = (f.first - p) * length;
  int64_t endAt = q <= f.last ? (q - f.first + 1) * length : f.held;
  endAt = std::min<int64_t>(endAt, f.held);
  int64_t n = std::min<int64_t>(endAt - to, bytes - from);
  if (n > 0) std::memcpy(f.buffer.data() + to, data + from, static_cast<size_t>(n));
}

// Gives back the records of a batch not yet taken, before a write.
void syncBatch(FsSlave::File& f, FsIdent& i, int32_t* status) {
  // Only a VLR or tape file with records still unserved in its batch needs this.
  if ((i.type != FS_TAPE && i.type != FS_VLR) || !f.readAhead || f.next <= 0) return;
  // The records not yet taken, from next through the last, are handed back as a negative count,
  // one fewer if the end was seen. For example, 10 records with next 4 send -7.
  int32_t d = f.lastBatchRecords - f.next + 1;
  if (f.sawEnd) d = f.lastBatchRecords - f.next;
  Body body(12);
  body.put(0, f.slot);
  body.put(4, -d);
  if (fs_sendrecrf_(*f.slave, &f, FsSlave::sync, body, FsSlave::sync)) {
    int32_t s = body.get(8);
    // A reply word of 1 adds nothing; any other value is added to the caller's status.
    if (s != 1) *status |= s;
  }
  // next is cleared so the following read fetches a fresh batch at the slave's new position.
  f.next = 0;
}

// Builds a body of size bytes with the host-stripped path in a 128-byte field at pathAt, lets fill
// add extra words, and returns the word the slave leaves at statusAt.
int32_t simpleStatus(std::string const& name, char const* routine, int32_t code, size_t size, size_t pathAt,
                     size_t statusAt, std::function<void(Body&)> const& fill = nullptr) {
  Split s = split(name, routine);
  FsSlave& slave = fs_useslave_(s.host);
  Body body(size);
  body.text(pathAt, 128, s.path);
  if (fill) fill(body);
  fs_sendrecrf_(slave, nullptr, code, body, code);
  return body.get(statusAt);
}

// The local position of a file that the slave has just positioned: a disk
// file's next record, a stream file's byte offset (the property counts from 1).
void keepPosition(FsSlave::File& f, int32_t list) {
  FsIdent& i = FsIdent::of(f.ident);
  int32_t id = list, n = ir_n_(&id);  // rewinds the get cursor
  if (n < 1) return;
  int32_t low = ir_geti_(&id), high = n >= 2 ? ir_geti_(&id) : 0;
  if (i.type == FS_DISK && i.disk() != nullptr) {
    i.disk()->nextRecord = low;
  } else if ((i.type == FS_C || i.type == FS_TIMAGE) && i.stream() != nullptr) {
    // The low word is taken unsigned so that a set top bit does not spread into the high word.
    int64_t position = (static_cast<int64_t>(high) << 32) | static_cast<uint32_t>(low);
    i.stream()->position = position > 0 ? position - 1 : 0;
  }
}

// Copies a remote file to a local path; FS_SUCCESS or the failure's status.
int32_t copyHere(std::string const& name, std::string const& copy) {
  std::vector<char> field(name.begin(), name.end());
  int32_t option = FS_C | FS_READONLY | FS_STATUS, recordLength = 0, size = 0, in = 0, status = 0;
  fs_open_(&option, field.data(), &recordLength, &size, &in, &status, static_cast<int32_t>(field.size()));
  // An open that sets no status counts as FS_ERROR.
  if (status != FS_SUCCESS) return status == 0 ? FS_ERROR : status;
  FsIdent::of(in).noByteSwap = true;
  std::FILE* out = std::fopen(copy.c_str(), "wb");
  int32_t result = out != nullptr ? FS_SUCCESS : FS_ERROR;
  std::vector<char> piece(1 << 20);
  while (result == FS_SUCCESS) {
    int32_t record = 0, count = static_cast<int32_t>(piece.size()), done = 0, options = FS_SYNC, st = 0;
    fs_read_(&in, &record, piece.data(), &count, &done, &options, &st);
    if (done <= 0) break;
    if (std::fwrite(piece.data(), 1, static_cast<size_t>(done), out) != static_cast<size_t>(done)) result = FS_ERROR;
    if ((st & ~(FS_SUCCESS | FS_ENDVOLUME)) != 0) result = st;
    if (done < count) break;
  }
  if (out != nullptr && std::fclose(out) != 0) result = FS_ERROR;
  int32_t none = 0, closed = 0;
  fs_close_(&in, &none, &closed);
  return result;
}

// A remote Fortran unit: read only, through a local copy that goes at the close.
void fs_rffort_(int32_t option, std::string const& name, int32_t* recordLength, int32_t& prepared, int32_t* ident,
                int32_t* status) {
  // A Fortran unit opened for anything but reading is refused with FS_CANTUSE.
  if ((option & FS_READONLY) == 0) {
    FsRoot::get().errorText = "Remote Fortran files can only be read: " + name;
    *status |= FS_CANTUSE;
    return;
  }
  if (fs_rfexist_(name.c_str(), static_cast<int32_t>(name.size())) == 0) {
    *status |= FS_NOTFOUND;
    return;
  }
  FsRoot& root = FsRoot::get();
  char const* tmp = std::getenv("TMPDIR");
  std::string directory = tmp != nullptr && *tmp != 0 ? tmp : "/tmp";
  ++root.scratchCounter;
  // The counter and the process id keep scratch names apart within a process and across processes.
  std::string copy = directory + "/Fortan" + std::to_string(root.scratchCounter) + "-PID" + std::to_string(::getpid());
  // The copy: the remote file read as a stream, unswapped, written here.
  int32_t copied = copyHere(name, copy);
  if (copied != FS_SUCCESS) {
    // A partial copy is removed before the failure is passed on.
    std::remove(copy.c_str());
    *status |= copied;
    return;
  }
  // The copy already exists, so FS_CREATE is dropped. deleteOnClose removes the copy when the unit
  // closes.
  int32_t local = option & ~FS_CREATE;
  fs_openf_(&local, copy.c_str(), recordLength, &prepared, status, ident, static_cast<int32_t>(copy.size()));
  if (*status == 0 && *ident != 0) FsIdent::of(*ident).deleteOnClose = true;
}

// The slave and file a property request goes to: an open file by its
// ident (slot, blank name) or a file by its name (slot 0, its path).
FsSlave& addressed(int32_t ident, char const* name, int32_t length, char const* routine, Body& body,
                   FsSlave::File*& file) {
  // An open file is addressed by slot with a blank name field. Idents 0 and -1 mean addressing by
  // name instead, and then file stays null, so callers skip the pending check.
  if (ident != 0 && ident != -1) {
    file = &remoteFile(ident, routine);
    body.put(0, file->slot);
    body.text(4, 128, " ");
    return *file->slave;
  }
  file = nullptr;
  Split s = split(FixedText::trimmed(name, length), routine);
  body.text(4, 128, s.path);
  return fs_useslave_(s.host);
}

// Takes or gives up the lock of an open remote file: slot and the caller's
// status out, the slave's status back.
void lockRequest(int32_t ident, int32_t code, char const* routine, int32_t* status) {
  // The caller's status goes out at 4 and comes back replaced by the slave's. On a failed exchange
  // only a pending status, if any, replaces it.
  FsSlave::File& f = remoteFile(ident, routine);
  Body body(8);
  body.put(0, f.slot);
  body.put(4, *status);
  if (fs_sendrecrf_(*f.slave, &f, code, body, code))
    *status = body.get(4);
  else
    pending(f, status);
}

// Opens a remote file at its slave: fs_rfopen_, and fs_rfopendrv_ for a
// drive (not -1) of the host.
void openAtSlave(int32_t option, std::string& name, int32_t* recordLength, int32_t* size, int32_t& prepared,
                 int32_t* ident, int32_t* status, int32_t drive) {
  FsRfSettings& settings = FsRfSettings::get();
  FsRoot& root = FsRoot::get();
  // A Fortran unit goes through a local copy and never uses a slave slot. Other types outside 2 to
  // 6 are refused with FS_BADPARAM.
  if (root.remoteCount >= settings.maxFiles) ErFacility::failCall("FS_rfopen", 40, "Too many remote files open.");
  int32_t type = option & typeMask;
  if (type == FS_FORTRAN) {
    fs_rffort_(option, name, recordLength, prepared, ident, status);
    return;
  }
  if (type < 2 || type > 6) {
    *status |= FS_BADPARAM;
    return;
  }
  // The shared setting doubles on every open while FTIN_MUX is set, until it passes 2^29. For
  // example, 2^29 becomes 2^30, and doubling then stops.
  if (std::getenv("FTIN_MUX") != nullptr && settings.bufferSize <= (1 << 29))
    // Doubling stops while the size still fits a signed 32-bit byte count.
    settings.bufferSize *= 2;
  Split where = split(name, "FS_rfopen");
  FsSlave& slave = fs_useslave_(where.host);
  int32_t slot = slave.nextSlot();
  // Open body: slot 0, path 4 to 131, option 132, record length 136, size 140, drive 144, and
  // status 148 from the slave.
  Body body(152);
  int32_t structure = 0;
  for (;;) {
    body.put(0, slot);
    body.text(4, 128, where.path);
    body.put(132, option);
    body.put(136, *recordLength);
    body.put(140, *size);
    body.put(144, drive);
    body.put(148, 0);
    fs_sendrecrf_(slave, nullptr, FsSlave::open, body, FsSlave::open);
    int32_t replyStatus = body.get(148);
    // A reply status other than 1 ends the open, with FS_ERROR when the slave sent 0.
    if (replyStatus != 1) {
      *status |= replyStatus == 0 ? FS_ERROR : replyStatus;
      FsRoot::get().errorText = "Remote open failed: " + name;
      return;
    }
    structure = fs_receiverf_(slave, FsSlave::opened, root.id);
    // A negative structure means the link failed after the open was accepted. The slave is
    // restarted and the same open, with the same slot, is sent again.
    if (structure >= 0) break;
    slave.restart();
  }
  // The ident image the slave built: 5 the object type, 30 the record
  // length, 31 and 32 the size (low, high), 33 and 34 the first and last
  // record, 35 the longest record, 36 the disk layout, 37 -1 without byte swapping.
  int32_t remoteType = elementOf(structure, 5);
  // An object type the slave does not report, or one outside 2 to 6, falls back to the type asked
  // for.
  if (remoteType < 2 || remoteType > 6) remoteType = type;
  int64_t objectSize = static_cast<uint32_t>(elementOf(structure, 31)) |
                       static_cast<int64_t>(elementOf(structure, 32)) << 32;
  int32_t firstRecord = elementOf(structure, 33), lastRecord = elementOf(structure, 34);
  int32_t longest = elementOf(structure, 35), layout = elementOf(structure, 36);
  bool noByteSwap = elementOf(structure, 37) == -1;
  if (structure != 0) ss_remove_(&structure);

  int32_t returnedLength = body.get(136);
  // The slave may settle the record length, and the caller's value follows it.
  if (returnedLength != 0 && returnedLength != *recordLength) *recordLength = returnedLength;
  std::unique_ptr<FsTypeRecord> record;
  switch (remoteType) {
    case FS_C:
    case FS_TIMAGE: {
      std::unique_ptr<FsStreamRecord> s(new FsStreamRecord);
      s->size = objectSize;
      record = std::move(s);
      break;
    }
    case FS_DISK: {
      std::unique_ptr<FsDiskRecord> d(new FsDiskRecord);
      d->nextRecord = 1;
      d->header[11] = *recordLength;
      // Layout 2 is used when the slave reports it, or reports 0 while the caller asked for
      // FS_NOHEADER.
      d->layout = layout == 2 || (layout == 0 && (option & FS_NOHEADER) != 0) ? 2 : 1;
      record = std::move(d);
      break;
    }
    case FS_VLR:
      record.reset(new FsVlrRecord);
      break;
    default:
      record.reset(new FsTypeRecord);
      break;
  }
  FsIdent& p = FsIdent::of(prepared);
  p.remote = true;
  p.type = remoteType;
  p.option = option;
  // failMode -1 marks a file opened without FS_STATUS; the stream read-ahead then answers -1 at
  // the end.
  p.failMode = (option & FS_STATUS) != 0 ? 0 : -1;
  // The ident's name carries the slave's path, not the one asked for, and it is handed back to the
  // caller through name.
  p.name = where.host + ":" + body.text(4, 128);
  p.noByteSwap = noByteSwap;
  // The remote table is grown to the maximum number of files before fs_newid_ registers the ident.
  if (root.remoteTable.size() < static_cast<size_t>(settings.maxFiles))
    root.remoteTable.resize(static_cast<size_t>(settings.maxFiles), 0);
  int32_t id = fs_newid_(prepared, tableRemote, std::move(record));
  FsSlave::File& f = slave.attach(slot, id);
  f.path = body.text(4, 128);
  f.recordLength = *recordLength;
  f.firstRecord = firstRecord > 0 ? firstRecord : 1;
  // For a stream, lastRecord is the byte size, since its records count as 1 byte each.
  f.lastRecord = remoteType == FS_C ? objectSize : lastRecord;
  if (settings.remoteBuffering) {
    switch (remoteType) {
      case FS_VLR:
        // A VLR file reads ahead when twice its longest record fits the slave's buffer; the
        // testing switch forces it on.
        f.readAhead = 2LL * longest <= slave.bufferSize;
        if (fsCommon().testing) {
          std::printf("FS_rfopen: VLR behaving like a tape.\n");
          f.readAhead = true;
        }
        break;
      case FS_DISK:
        f.readAhead = *recordLength > 0 && 2LL * *recordLength <= slave.bufferSize;
        break;
      case FS_TAPE:
        f.readAhead = true;
        break;
      default:
        f.readAhead = false;
        break;
    }
    // Only disk and stream files serve reads through the window buffer; VLR and tape reads use the
    // batch instead.
    if (f.readAhead && (remoteType == FS_DISK || remoteType == FS_C)) fs_allocrem_(f, remoteType);
  }
  name = p.name;
  // Both the remote and the overall open counts grow only after a successful open; fs_rfclose_
  // lowers the remote one.
  ++root.remoteCount;
  ++root.openCount;
  *ident = id;
}

}  // namespace

void fs_rfopen_(int32_t option, std::string& name, int32_t* recordLength, int32_t* size, int32_t& prepared,
                int32_t* ident, int32_t* status) {
  // Drive -1 tells the slave no tape drive is involved.
  openAtSlave(option, name, recordLength, size, prepared, ident, status, -1);
}

void fs_rfopendrv_(int32_t option, std::string& name, int32_t drive, int32_t* recordLength, int32_t* size,
                   int32_t& prepared, int32_t* ident, int32_t* status) {
  openAtSlave(option, name, recordLength, size, prepared, ident, status, drive);
}

extern "C" {

int32_t fs_rfexist_(char const* name, int32_t length) {
  std::string whole = FixedText::trimmed(name, length);
  // Any non-zero word at 128 means the file exists, answered as -1.
  return simpleStatus(whole, "FS_exist", FsSlave::exists, 132, 0, 128) != 0 ? -1 : 0;
}

void fs_rfmkdir_(char const* name, int32_t* status, int32_t length) {
  *status |= simpleStatus(FixedText::trimmed(name, length), "FS_mkdir", FsSlave::mkdir, 132, 0, 128);
}

// Body: scope 0, old path 4, new path 132, status 260. Both paths go to the old name's slave, so a
// host on the new name is dropped.
void fs_rfmv_(int32_t* scope, char const* oldName, char const* newName, int32_t* status, int32_t oldLength,
              int32_t newLength) {
  Split from = split(FixedText::trimmed(oldName, oldLength), "FS_mv");
  std::string to = FixedText::trimmed(newName, newLength);
  Split target = to.find(':') != std::string::npos ? split(to, "FS_mv") : Split{from.host, to};
  FsSlave& slave = fs_useslave_(from.host);
  Body body(264);
  body.put(0, *scope);
  body.text(4, 128, from.path);
  body.text(132, 128, target.path);
  fs_sendrecrf_(slave, nullptr, FsSlave::mv, body, FsSlave::mv);
  *status |= body.get(260);
}

int32_t fs_rfislock_(char const* name, int32_t* kind, int32_t length) {
  int32_t k = *kind;
  // The kind goes at 128, and the slave's answer at 132 is returned unchanged.
  return simpleStatus(FixedText::trimmed(name, length), "FS_islocked", FsSlave::islocked, 136, 0, 132,
                      [k](Body& b) { b.put(128, k); });
}

void fs_rflockit_(int32_t* ident, int32_t* status) { lockRequest(*ident, FsSlave::lockit, "FS_lockit", status); }

void fs_rfunlockit_(int32_t* ident, int32_t* status) {
  lockRequest(*ident, FsSlave::unlockit, "FS_unlockit", status);
}

void fs_rflsinfo2_(char const* name, double* total, double* used, double* available, int32_t length) {
  Split s = split(FixedText::trimmed(name, length), "FS_lsinfo");
  FsSlave& slave = fs_useslave_(s.host);
  Body body(152);
  body.text(0, 128, s.path);
  // The slave returns three doubles at 128, 136 and 144.
  fs_sendrecrf_(slave, nullptr, FsSlave::lsinfo2, body, FsSlave::lsinfo2);
  *total = body.getDouble(128);
  *used = body.getDouble(136);
  *available = body.getDouble(144);
}

int32_t fs_rfgetinfo_(int32_t* ident, char const* name, int32_t* about, int32_t length) {
  FsSlave::File* f = nullptr;
  Body body(140);
  FsSlave& slave = addressed(*ident, name, length, "FS_getinfo", body, f);
  body.put(132, *about);
  for (;;) {
    body.put(136, 0);
    // A failed exchange or a reply status other than 1 gives 0, with no list.
    if (!fs_sendrecrf_(slave, f, FsSlave::getinfo, body, FsSlave::getinfo)) return 0;
    if (body.get(136) != 1) return 0;
    // The property arrives as a separate structure. A negative result restarts the slave and
    // repeats the request.
    int32_t list = fs_receiverf_(slave, FsSlave::info, ss_init_());
    if (list >= 0) return list;
    slave.restart();
  }
}

void fs_rfrm_(int32_t* option, char const* name, int32_t* status, int32_t length) {
  int32_t o = *option;
  *status |= simpleStatus(FixedText::trimmed(name, length), "FS_rm", FsSlave::rm, 136, 0, 132,
                          [o](Body& b) { b.put(128, o); });
}

void fs_rfsetinfo_(char const* name, int32_t* ident, int32_t* about, int32_t* list, int32_t* status, int32_t length) {
  FsSlave::File* f = nullptr;
  Body body(140);
  FsSlave* slave = &addressed(*ident, name, length, "FS_setinfo", body, f);
  if (f != nullptr && pending(*f, status)) return;
  body.put(132, *about);
  // The caller's status travels at 136 and is replaced by the slave's reply word at 0.
  body.put(136, *status);
  for (;;) {
    // The request body and the list, sent as a structure, are two messages. If either fails, both
    // are sent again after a restart.
    if (!fs_sendrf_(*slave, FsSlave::setinfo, body.data(), 140) ||
        !fs_sendrf_(*slave, FsSlave::info, list, 0, CcScope::ss)) {
      slave->restart();
      if (f != nullptr && pending(*f, status)) return;
      continue;
    }
    int32_t code = FsSlave::setinfo, n = 0;
    Body reply(140);
    if (!fs_receiverf_(*slave, code, reply.data(), 140, n)) {
      slave->restart();
      if (f != nullptr && pending(*f, status)) return;
      continue;
    }
    *status = reply.get(0);
    // A successful FS_POSITION change also moves the local position, so later reads and writes
    // start where the slave now is.
    if (f != nullptr && *about == FS_POSITION && *status == FS_SUCCESS) keepPosition(*f, *list);
    return;
  }
}

// The status word at 8 is the slave's. Only FS_SUCCESS lowers the remote count and detaches the
// slot.
void fs_rfclose_(int32_t* ident, int32_t* option, int32_t* status) {
  FsSlave::File& f = remoteFile(*ident, "FS_close");
  if (pending(f, status)) return;
  Body body(12);
  body.put(0, f.slot);
  body.put(4, *option);
  body.put(8, 0);
  if (!fs_sendrecrf_(*f.slave, &f, FsSlave::close, body, FsSlave::close)) {
    pending(f, status);
    return;
  }
  if (pending(f, status)) return;
  *status = body.get(8);
  if (*status == FS_SUCCESS) {
    --FsRoot::get().remoteCount;
    f.slave->detach(f);
  }
}

void fs_rfwaitio_(int32_t* ident, int32_t* done, int32_t* status) {
  FsSlave::File& f = remoteFile(*ident, "FS_waitio");
  Body body(12);
  body.put(0, f.slot);
  bool answered = fs_sendrecrf_(*f.slave, &f, FsSlave::waitio, body, FsSlave::waitio);
  // A pending status or a failed exchange leaves done untouched.
  if (pending(f, status) || !answered) return;
  *done = body.get(4);
  *status = body.get(8);
}

void fs_rfread_(int32_t* ident, int32_t* record, void* buffer, int32_t* count, int32_t* done, int32_t* options,
                int32_t* status) {
  FsIdent& i = FsIdent::of(*ident);
  FsSlave::File& f = remoteFile(*ident, "FS_read");
  if (pending(f, status)) return;
  int32_t rec = 0;
  switch (i.type) {
    case FS_C:
      if (*record != 0) ErFacility::failCall("FS_rfread", 42, "recnum should be zero here.");
      break;
    case FS_DISK:
      // Record 0 on a disk file means the next record after the last transfer.
      rec = *record == 0 && i.disk() != nullptr ? i.disk()->nextRecord : *record;
      break;
    case FS_TIMAGE:
      rec = *record;
      break;
    default:
      break;
  }
  // A caller that already set status or done gets no transfer, only the position update below.
  if (*status == 0 && *done == 0) {
    Body body(24);
    body.put(0, f.slot);
    body.put(4, rec);
    body.put(8, *count);
    body.put(12, 0);
    body.put(16, *options);
    body.put(20, 0);
    char* into = static_cast<char*>(buffer);
    // VLR and tape reads are served from the slave's batch, and disk and stream reads from the
    // window. Any other read, or one too large for the buffer, goes straight to the slave.
    if (fs_userembuf_(f, i, *count) && (i.type == FS_VLR || i.type == FS_TAPE)) {
      fs_vlrrfr_(f, i, body, into, *count, done, status);
    } else if (fs_userembuf_(f, i, *count)) {
      // Window records are 1-based, while a stream position counts from 0.
      int32_t start = i.type == FS_C ? static_cast<int32_t>(i.stream()->position + 1) : rec;
      fs_rfrembuf_(f, i, body, start, into, *count, done, status);
    } else {
      *done = fs_rfgetdata_(f, i, body, into, status);
    }
  }
  if (*done > 0) {
    if (i.type == FS_DISK && i.disk() != nullptr && f.recordLength > 0)
      i.disk()->nextRecord = rec + (*done + f.recordLength - 1) / f.recordLength;
    if ((i.type == FS_C || i.type == FS_TIMAGE) && i.stream() != nullptr) i.stream()->position += *done;
    if (i.type == FS_VLR && i.vlr() != nullptr) ++i.vlr()->nextRecord;
  }
  // An asynchronous read is recorded with fs_dummyio_ and reports the full count with status 0.
  // The outcome comes from fs_rfwaitio_.
  if ((*options & FS_ASYNC) != 0 && (i.type == FS_TAPE || i.type == FS_DISK || i.type == FS_VLR)) {
    int32_t kind = 4;
    fs_dummyio_(&kind, ident, count, status);
    *done = *count;
    *status = 0;
  }
}

void fs_rfwrite_(int32_t* ident, int32_t* record, void const* buffer, int32_t* count, int32_t* done,
                 int32_t* options, int32_t* status) {
  FsIdent& i = FsIdent::of(*ident);
  FsSlave::File& f = remoteFile(*ident, "FS_write");
  if (pending(f, status)) return;
  int32_t position = 0;
  if (i.type == FS_C) {
    if (*record != 0) ErFacility::failCall("FS_rfread", 42, "recnum should be zero here.");
    // A stream write lands at the local position, 1-based as the window counts it.
    position = i.stream() != nullptr ? static_cast<int32_t>(i.stream()->position + 1) : 1;
  } else if (i.type == FS_DISK) {
    position = *record == 0 && i.disk() != nullptr ? i.disk()->nextRecord : *record;
  }
  char const* data = static_cast<char const*>(buffer);
  if (i.type == FS_C || i.type == FS_DISK) patchBuffer(f, i, position, data, *count);
  if (*status != 0 || *done != 0) return;
  Body body(24);
  body.put(0, f.slot);
  body.put(4, i.type == FS_DISK ? position : 0);
  body.put(8, *count);
  body.put(16, *options);
  // Unserved batch records are handed back first, so the slave writes at the position the reader
  // has reached.
  syncBatch(f, i, status);
  FsSlave& slave = *f.slave;
  int32_t chunk = 0;
  // 28 bytes of each data message are set aside from the slave's buffer size.
  int32_t room = slave.bufferSize - 28;
  switch (i.type) {
    case FS_TAPE:
    case FS_TIMAGE:
    case FS_VLR:
      chunk = *count;
      break;
    case FS_C:
      chunk = room;
      break;
    case FS_DISK:
      // A disk write is sent in whole records that fit. For example, a buffer of 8192 leaves 8164,
      // which gives 8100 for 100-byte records; a record larger than the room goes one per message.
      chunk = f.recordLength > 0 ? (room / f.recordLength) * f.recordLength : room;
      if (chunk == 0) chunk = f.recordLength;
      break;
    default:
      std::printf("FS_rfwrite: File type%12d\n", i.type);
      ErFacility::failCall("FS_rfwrite", 42, "Unknown type of file.");
  }
  if (fsCommon().debugPrint) std::printf("FS_rfwrite: Chunk size%12d  nbytes%12d\n", chunk, *count);
  for (;;) {
    if (!fs_sendrf_(slave, FsSlave::write, body.data(), 24)) {
      slave.restart();
      if (pending(f, status)) return;
      continue;
    }
    bool broken = false;
    // A count of 0 sends the request with no data message.
    for (int32_t at = 0; at < *count && chunk > 0; at += chunk) {
      int32_t n = std::min(chunk, *count - at);
      if (!fs_sendrf_(slave, FsSlave::data, data + at, n)) {
        broken = true;
        break;
      }
    }
    if (broken) {
      slave.restart();
      if (pending(f, status)) return;
      continue;
    }
    // An asynchronous write reports the full count at once and does not wait for a reply.
    if ((*options & FS_ASYNC) != 0) {
      *done = *count;
      *status = 0;
      int32_t kind = 5;
      if (i.object && (i.type == FS_TAPE || i.type == FS_DISK || i.type == FS_VLR)) fs_dummyio_(&kind, ident, count, status);
    } else {
      int32_t code = FsSlave::write, n = 0;
      Body reply(24);
      if (!fs_receiverf_(slave, code, reply.data(), 24, n)) {
        slave.restart();
        if (pending(f, status)) return;
        continue;
      }
      *done = reply.get(12);
      *status = reply.get(20);
    }
    break;
  }
  if (*done > 0) {
    if (i.type == FS_DISK && i.disk() != nullptr && f.recordLength > 0) {
      FsDiskRecord& d = *i.disk();
      // For example, position 5 with 250 bytes of 100-byte records gives last written record 7 and
      // next record 8. The written range and the known end grow to cover it.
      int32_t lastWritten = position + (*done + f.recordLength - 1) / f.recordLength - 1;
      d.nextRecord = lastWritten + 1;
      if (d.writtenLowest == 0 || position < d.writtenLowest) d.writtenLowest = position;
      d.writtenHighest = std::max(d.writtenHighest, lastWritten);
      f.lastRecord = std::max<int64_t>(f.lastRecord, lastWritten);
    } else if ((i.type == FS_C || i.type == FS_TIMAGE) && i.stream() != nullptr) {
      FsStreamRecord& s = *i.stream();
      s.position += *done;
      // A stream grows when writing past its end, and the window's end follows the new size.
      s.size = std::max(s.size, s.position);
      f.lastRecord = s.size;
    } else if (i.type == FS_VLR && i.vlr() != nullptr) {
      ++i.vlr()->nextRecord;
    }
  }
}

void fs_rfpartialr_(int32_t* ident, int32_t* offset, int32_t* nbytes, int32_t* first, int32_t* last, void* buffer,
                    int32_t* done, int32_t* status) {
  FsIdent& i = FsIdent::of(*ident);
  FsSlave::File& f = remoteFile(*ident, "FS_partialr");
  if (pending(f, status)) return;
  if (*status != 0 || *done != 0) return;
  FsSlave& slave = *f.slave;
  // For example, first 3, last 5 and nbytes 10 give 30 bytes. The product is formed in 64 bits so
  // that the size check cannot overflow.
  int64_t total = static_cast<int64_t>(*last - *first + 1) * *nbytes;
  if (total > 0x7fffffff) ErFacility::failCall("FS_partialr", 42, "Partial read of %lld bytes is too large.",
                                               static_cast<long long>(total));
  Body body(28);
  body.put(0, f.slot);
  body.put(4, *offset);
  body.put(8, *nbytes);
  body.put(12, *first);
  body.put(16, *last);
  int32_t scope = i.noByteSwap ? CcScope::noByteSwap : 0;
  for (;;) {
    if (!fs_sendrf_(slave, FsSlave::partialr, body.data(), 28)) {
      slave.restart();
      if (pending(f, status)) return;
      continue;
    }
    int32_t code = 0, n = 0;
    if (!fs_receiverf_(slave, code, buffer, static_cast<int32_t>(total), n, scope)) {
      slave.restart();
      if (pending(f, status)) return;
      continue;
    }
    // dataok means the whole range arrived in the buffer.
    if (code == FsSlave::dataok) {
      *status = FS_SUCCESS;
      *done = static_cast<int32_t>(total);
      return;
    }
    Body reply(28);
    // A reply in place of data lands in the caller's buffer; its first 28 bytes are copied out as
    // the reply body. Any other code means data came and a separate reply follows.
    if (code == FsSlave::partialr) {
      std::memcpy(reply.data(), buffer, static_cast<size_t>(std::min(n, 28)));
    } else {
      code = FsSlave::partialr;
      if (!fs_receiverf_(slave, code, reply.data(), 28, n)) {
        slave.restart();
        if (pending(f, status)) return;
        continue;
      }
    }
    *done = reply.get(20);
    *status = reply.get(24);
    return;
  }
}

}

namespace FsRemote {
// Finds or starts the host's slave and asks it, caching the answer per slave.
bool hostSwaps(std::string const& host) { return ::hostSwaps(fs_useslave_(host)); }
}  // namespace FsRemote
