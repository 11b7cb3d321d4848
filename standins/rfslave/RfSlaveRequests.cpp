// The requests of the remote-file slave stand-in: each decodes its body from
// the slave's own layout table, runs the file system's routine on the local
// file and answers with the request's layout.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "baselib/base/SsCodeTable.h"
#include "baselib/base/SsStructure.h"
#include "baselib/base/SsWorkspace.h"
#include "baselib/comm/cc/CcInterface.h"
#include "baselib/fs/FsAreas.h"
#include "baselib/fs/FsConstants.h"
#include "baselib/fs/FsDecode.h"
#include "baselib/fs/FsRoot.h"
#include "baselib/fs/FsTape.h"
#include "baselib/fs/FsDirectory.h"
#include "baselib/fs/FsEntries.h"
#include "baselib/fs/FsIdent.h"
#include "baselib/fs/FsLock.h"
#include "standins/rfslave/RfLayout.h"
#include "standins/rfslave/RfSlave.h"
#include "utility/UtlExcept.h"

using namespace Fs;
namespace Code = RfLayout::Code;
namespace L = RfLayout;
using RfLayout::name;
using RfLayout::putText;
using RfLayout::putWord;
using RfLayout::text;
using RfLayout::word;

namespace {

// The most bytes a single non-chunked transfer may carry; because counts are 32-bit, only counts
// from 2^30 + 1 up to 2^31 - 1 exceed it.
constexpr int64_t largestTransfer = int64_t(1) << 30;
// The most records in one VLR batch; the scripted "count" batches claim twice this, 20000.
constexpr int32_t batchLimit = 10000;

// The option word of a transfer the slave makes: as the client gave it, but
// always synchronous (an asynchronous write's outcome is kept for the wait)
// and with a 32-bit record.
int32_t transferOptions(int32_t option) {
  // For example, FS_ASYNC | FS_POSITION64 | x becomes FS_SYNC | x.
  int32_t o = option & ~FS_POSITION64;
  if ((o & FS_ASYNC) != 0) o = (o & ~FS_ASYNC) | FS_SYNC;
  return o;
}

// Blank-pads or truncates a path to textWidth characters, the fixed width passed as the text
// length to every file-system routine.
std::string field(std::string const& t) {
  std::string f = t.substr(0, L::textWidth);
  f.resize(L::textWidth, ' ');
  return f;
}

}  // namespace

// Runs a routine of the file system; a failed call (a report that raised)
// adds FS_ERROR to the status and is logged.
#define GUARDED(status, call)                                                              \
  do {                                                                                     \
    try {                                                                                  \
      call;                                                                                \
    } catch (UtlExcept const& e) {                                                         \
      log("error: %s: %s", e.getMethod().c_str(), e.getReason().c_str());                 \
      (status) |= FS_ERROR;                                                                \
    }                                                                                      \
  } while (0)

bool RfSlave::open(std::string body) {
  int32_t slot = word(body, L::Open::slot), option = word(body, L::Open::option);
  int32_t recordLength = word(body, L::Open::recordLength), size = word(body, L::Open::size);
  int32_t drive = word(body, L::Open::drive);
  std::string path = text(body, L::Open::path);
  log("FS_RF_OPEN slot=%d path=%s option=0x%x reclen=%d size=%d drive=%d", slot, path.c_str(), option, recordLength,
      size, drive);
  int32_t status = 0, ident = 0;
  // A slot must be at least 1 and not already hold a file; a duplicate slot is refused with
  // FS_BADPARAM before anything is opened.
  if (slot < 1 || mySlots.count(slot) != 0) {
    log("error: FS_RF_OPEN for slot %d, which is %s", slot, slot < 1 ? "no slot" : "taken");
    status = FS_BADPARAM;
  } else if (drive >= 1 && (option & typeMask) != FS_TAPE) {
    log("error: FS_RF_OPEN of drive %d: drive opens are not served but for tapes", drive);
    status = FS_CANTUSE;
  } else if (path.empty()) {
    log("error: FS_RF_OPEN without a path");
    status = FS_BADNAME;
  } else if (drive >= 1) {
    // The client has the tape mounted on this host's drive: opened on it directly.
    std::string name = field(path);
    // Copies of the option, record length and size are passed, so the file system can write into
    // them without changing the request values.
    int32_t opened = option | FS_STATUS, length = recordLength, bytes = size;
    GUARDED(status, fs_opendrv_(&opened, &name[0], &length, &bytes, &drive, &ident, &status, L::textWidth));
    // The name is read back after the open, so both the reply and the slot carry the name as the
    // file system left it.
    if (status == FS_SUCCESS) path = text(name, 0);
  } else {
    std::string name = field(path);
    int32_t opened = option | FS_STATUS, length = recordLength, bytes = size;
    GUARDED(status, fs_open_(&opened, &name[0], &length, &bytes, &ident, &status, L::textWidth));
    if (status == FS_SUCCESS) path = text(name, 0);
  }
  if (status != FS_SUCCESS) failed("FS_RF_OPEN", status, ident);
  // The reply is the request body with the status and path written in, and, for a disk file, the
  // record length the file actually has.
  std::string reply = body;
  putWord(reply, L::Open::status, status);
  putText(reply, L::Open::path, path);
  // Until an open succeeds, the type comes from the option; after success it is the type of the
  // opened ident.
  int32_t type = option & typeMask;
  if (status == FS_SUCCESS) {
    FsIdent& i = FsIdent::of(ident);
    type = i.type;
    if (type == FS_DISK) putWord(reply, L::Open::recordLength, fs_rsize_(&ident));
  }
  if (!send(Code::open, reply)) return false;
  // A failed open gets only the reply: no Opened structure is sent and no slot is recorded.
  if (status != FS_SUCCESS) return true;

  // The slot is recorded before the Opened structure goes out, so even if that send fails,
  // closeAll still closes the file.
  Slot s;
  s.ident = ident;
  s.type = type;
  s.name = path;
  mySlots[slot] = s;
  // The description of the open file that the client keeps as its ident.
  int32_t parent = myHolder, elements = L::Opened::length;
  // Builds a code table packing eight 4-bit codes per word, with element k at bits 28 - 4 * (k %
  // 8) of word k / 8; elements 0 to 3 get 0 and the rest get 1. For a length of 10 that is 2
  // words: elements 4 to 7 land at bits 12, 8, 4 and 0 of word 0, and elements 8 and 9 at bits 28
  // and 24 of word 1.
  auto integers = [](int32_t length) {
    std::vector<int32_t> codes(static_cast<size_t>(length / 8 + 1), 0);
    for (int32_t k = 4; k < length; ++k)
      codes[k / 8] = static_cast<int32_t>(static_cast<uint32_t>(codes[k / 8]) | (1u << (28 - 4 * (k % 8))));
    return codes;
  };
  std::vector<int32_t> codes = integers(elements);
  // Element 4 holds the object image, a sub-structure (code 5).
  codes[0] = static_cast<int32_t>((static_cast<uint32_t>(codes[0]) & ~(0xFu << 12)) | (5u << 12));
  // The Opened structure is made a child of the holder and is removed once sent.
  int32_t opened = ss_define_(&parent, &elements, codes.data());
  auto put = [opened](int32_t k, int32_t v) { Ss32::word(opened + k) = v; };
  FsIdent& i = FsIdent::of(ident);
  int64_t bytes = 0;
  // For a stream file the size comes from stat; if stat fails, the size is 0.
  if (type == FS_C) {
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) bytes = st.st_size;
  }
  int32_t const* header = nullptr;
  int32_t headerWords = 0;
  if (type == FS_DISK && i.disk() != nullptr) {
    header = i.disk()->header;
    headerWords = L::Opened::diskHeaderWords;
    bytes = i.disk()->header[8];
    put(L::Opened::firstRecord, i.disk()->header[7]);
    put(L::Opened::lastRecord, i.disk()->header[8]);
    put(L::Opened::diskLayout, i.disk()->layout);
  }
  if (type == FS_VLR && i.vlr() != nullptr) {
    header = i.vlr()->header;
    headerWords = L::Opened::vlrHeaderWords;
    put(L::Opened::longestRecord, i.vlr()->header[300 / 4]);
  }
  // A stream's object always has streamLength elements; a disk or VLR object has room for its
  // header words after headerFrom.
  int32_t objectLength = type == FS_C ? L::Opened::streamLength : L::Opened::headerFrom + headerWords;
  // An object image is built only for a stream file or a file whose header was found; otherwise no
  // object element is put.
  if (type == FS_C || header != nullptr) {
    std::vector<int32_t> objectCodes = integers(objectLength);
    int32_t object = ss_define_(&opened, &objectLength, objectCodes.data());
    if (type == FS_C) {
      Ss32::word(object + L::Opened::streamSizeLow) = static_cast<int32_t>(static_cast<uint32_t>(bytes));
      Ss32::word(object + L::Opened::streamSizeHigh) = static_cast<int32_t>(bytes >> 32);
    }
    for (int32_t w = 0; w < headerWords; ++w) Ss32::word(object + L::Opened::headerFrom + w) = header[w];
    put(L::Opened::object, object);
  }
  put(L::Opened::type, type);
  put(L::Opened::option, option);
  // Flags are sent as -1 for true and 0 for false.
  put(L::Opened::created, (option & FS_CREATE) != 0 ? -1 : 0);
  put(L::Opened::readOnly, (option & FS_READONLY) != 0 ? -1 : 0);
  put(L::Opened::recordLength, type == FS_DISK ? fs_rsize_(&ident) : recordLength);
  put(L::Opened::sizeLow, static_cast<int32_t>(static_cast<uint32_t>(bytes)));
  put(L::Opened::sizeHigh, static_cast<int32_t>(bytes >> 32));
  put(L::Opened::noByteSwap, i.noByteSwap ? -1 : 0);
  // The structure is removed whether or not the send succeeded.
  bool sent = sendStructure(Code::opened, opened);
  ss_remove_(&opened);
  return sent;
}

// Streams the data as FS_RF_DATA messages. A transfer completed in full ends with a single
// FS_RF_DATADOK and gets no FS_RF_READ reply. A transfer that falls short gets FS_RF_NOMORE,
// except for a tape with data, followed by an FS_RF_READ reply carrying the done count and status.
bool RfSlave::read(std::string body) {
  int32_t slot = word(body, L::Read::slot), record = word(body, L::Read::record);
  int32_t count = word(body, L::Read::count), option = word(body, L::Read::option);
  log("FS_RF_READ slot=%d record=%d count=%d option=0x%x", slot, record, count, option);
  std::string reply = body;
  Slot* s = slotOf(slot, "FS_RF_READ");
  auto answer = [&](int32_t done, int32_t status) {
    putWord(reply, L::Read::done, done);
    putWord(reply, L::Read::status, status);
    return send(Code::read, reply);
  };
  // An unknown slot gets a reply with no data messages before it.
  if (s == nullptr) return answer(0, FS_BADPARAM);
  // A zero or negative count reads nothing and succeeds with 0 done.
  if (count <= 0) return answer(0, FS_SUCCESS);
  bool chunked = s->type == FS_C || s->type == FS_DISK;
  // Only stream and disk files can be read in several chunks, so for any other type a count above
  // largestTransfer is turned away.
  if (!chunked && count > largestTransfer) {
    log("error: FS_RF_READ of %d bytes, more than one transfer holds", count);
    if (!send(Code::nomore, nullptr, 0)) return false;
    return answer(0, FS_BADPARAM);
  }
  int32_t options = transferOptions(option);
  int32_t recordSize = s->type == FS_DISK ? std::max(1, fs_rsize_(&s->ident)) : 1;
  int32_t chunk = count;
  if (chunked) {
    // Each chunk is at most the buffer size; for a disk it is rounded down to whole records, but
    // never below one record. With count 10000, a buffer of 4096 and 100-byte records, the chunk
    // is 4000, so the reads are 4000, 4000 and 2000 bytes.
    chunk = std::min(count, myBufferSize);
    if (s->type == FS_DISK) chunk = std::max(recordSize, chunk / recordSize * recordSize);
  }
  // The 20 spare bytes hold the 16 extra bytes that the "long" data option appends after a full
  // chunk.
  myData.resize(static_cast<size_t>(chunk) + 20);
  int64_t got = 0;
  int32_t status = 0, lastDone = 0;
  while (got < count) {
    int32_t want = static_cast<int32_t>(std::min<int64_t>(chunk, count - got));
    // Later disk chunks start at record + got / recordSize: starting from record 5 with the
    // numbers above, they read at 5, 45 and 85. When record is 0, every chunk passes 0.
    int32_t at = got == 0 ? record : 0;
    if (got > 0 && s->type == FS_DISK && record != 0) at = record + static_cast<int32_t>(got / recordSize);
    int32_t done = 0, one = 0;
    GUARDED(one, fs_read_(&s->ident, &at, myData.data(), &want, &done, &options, &one));
    lastDone = done;
    bool full = one == FS_SUCCESS && done == want;
    if (done > 0) {
      got += done;
      int32_t code = Code::data, n = done;
      // Only the last chunk of a transfer read in full is sent as FS_RF_DATADOK, which is also
      // where the scripted short or long data is applied.
      if (full && got == count) {
        code = Code::dataok;
        if (myOptions.data == "short") n -= 1;
        if (myOptions.data == "long") {
          std::memset(myData.data() + n, 0x5a, 16);
          n += 16;
        }
        if (n != done) log("scripted: %s of %d bytes for %d", name(code).c_str(), n, done);
      }
      if (!send(code, myData.data(), n)) return false;
      if (code == Code::dataok) return true;
      // A tape block is one message, whatever its length.
      if (s->type == FS_TAPE) {
        status = one;
        break;
      }
    }
    if (!full) {
      status = one;
      break;
    }
    status = one;
  }
  if (got < count && !(s->type == FS_TAPE && got > 0)) {
    if (!send(Code::nomore, nullptr, 0)) return false;
  }
  // Reports the bytes sent, or the last call's done count when nothing came.
  return answer(got > 0 ? static_cast<int32_t>(got) : lastDone, status);
}

// Reads the data that follows in FS_RF_DATA messages, all the way to the byte count even after an
// error, so the channel stays in step. An FS_ASYNC write keeps its outcome in the slot for
// FS_RF_WAITIO instead of replying.
bool RfSlave::write(std::string body) {
  int32_t slot = word(body, L::Read::slot), record = word(body, L::Read::record);
  int32_t count = word(body, L::Read::count), option = word(body, L::Read::option);
  log("FS_RF_WRITE slot=%d record=%d count=%d option=0x%x", slot, record, count, option);
  Slot* s = slotOf(slot, "FS_RF_WRITE");
  bool async = (option & FS_ASYNC) != 0;
  int32_t options = transferOptions(option);
  // With an unknown slot, status is already nonzero, so the data is still drained but never
  // written.
  int32_t status = s == nullptr ? FS_BADPARAM : 0;
  if (count < 0) {
    log("error: FS_RF_WRITE of %d bytes", count);
    status |= FS_BADPARAM;
    count = 0;
  }
  // Stream data is written as each message arrives; other files gather all the data and write it
  // in one call.
  bool streamed = s != nullptr && s->type == FS_C;
  if (!streamed && count > largestTransfer) {
    log("error: FS_RF_WRITE of %d bytes, more than one transfer holds", count);
    status |= FS_BADPARAM;
  }
  // The data follows in FS_RF_DATA messages up to the byte count.
  int64_t got = 0, written = 0;
  std::vector<char> whole;
  Message m;
  bool stray = false;
  while (got < count) {
    if (!receive(m)) return false;
    if (m.code != Code::data) {
      log("error: FS_RF_WRITE expected FS_RF_DATA after %lld of %d bytes, got %s", static_cast<long long>(got), count,
          name(m.code).c_str());
      status |= FS_ERROR;
      stray = true;
      break;
    }
    // A data message that would run past the count ends the loop with FS_ERROR; that message's
    // bytes are not used.
    if (got + m.nbytes > count) {
      log("error: FS_RF_WRITE got %lld bytes of data for %d", static_cast<long long>(got + m.nbytes), count);
      status |= FS_ERROR;
      break;
    }
    got += m.nbytes;
    // Once anything has failed, or for an empty message, the bytes are counted but not written.
    if (status != 0 || m.nbytes == 0) continue;
    if (streamed) {
      int32_t at = written == 0 ? record : 0, n = m.nbytes, done = 0, one = 0;
      GUARDED(one, fs_write_(&s->ident, &at, m.bytes, &n, &done, &options, &one));
      if (done > 0) written += done;
      if (one != FS_SUCCESS) status |= one;
    } else {
      whole.insert(whole.end(), m.bytes, m.bytes + m.nbytes);
    }
  }
  log("FS_RF_DATA %lld bytes", static_cast<long long>(got));
  // Reached only when every data message came and nothing failed, so whole holds exactly count
  // bytes.
  if (status == 0 && !streamed && count > 0) {
    int32_t at = record, n = count, done = 0, one = 0;
    whole.resize(static_cast<size_t>(count) + 4);
    GUARDED(one, fs_write_(&s->ident, &at, whole.data(), &n, &done, &options, &one));
    if (done > 0) written = done;
    status = one;
  }
  // A status that no call changed means the whole transfer went through.
  if (status == 0) status = FS_SUCCESS;
  // An asynchronous write to an unknown slot has nowhere to keep its outcome, so it is answered at
  // once.
  if (async && s != nullptr) {
    s->asyncKept = true;
    s->asyncDone = static_cast<int32_t>(written);
    s->asyncStatus = status;
  } else {
    std::string reply = body;
    putWord(reply, L::Read::done, static_cast<int32_t>(written));
    putWord(reply, L::Read::status, status);
    if (!send(Code::write, reply)) return false;
  }
  // The stray message that ended the data is served after this reply, so its answer comes after
  // the write's.
  return stray ? serve(m) : true;
}

// Sends a batch of records read one by one: a count word, then the records' bytes, then an 8-byte
// status and done pair for each record. A resend sends the slot's last batch again as it was
// before any scripted spoiling.
bool RfSlave::vlrRead(std::string body, bool resend) {
  int32_t slot = word(body, 0);
  Slot* s = nullptr;
  if (resend) {
    log("FS_RF_RESEND slot=%d", slot);
    s = slotOf(slot, "FS_RF_RESEND");
    // For an unknown slot, a resend is a batch of 4 zero bytes, a count of 0.
    std::string batch = s != nullptr ? s->batch : std::string(4, '\0');
    // Only "count" spoils a resend; "count-once" and "lengths" leave it as stored.
    if (myOptions.vlr == "count") putWord(batch, 0, batchLimit * 2);
    return send(Code::vlrread, batch);
  }
  int32_t count = word(body, L::Read::count), option = word(body, L::Read::option);
  log("FS_RF_VLRREAD slot=%d record=%d count=%d option=0x%x", slot, word(body, L::Read::record), count, option);
  s = slotOf(slot, "FS_RF_VLRREAD");
  std::string data;
  std::vector<std::pair<int32_t, int32_t>> pairs;
  if (s == nullptr) {
    pairs.push_back({FS_BADPARAM, -1});
  } else if (count < 0) {
    log("error: FS_RF_VLRREAD of %d bytes", count);
    pairs.push_back({FS_BADPARAM, -1});
  } else {
    int32_t options = transferOptions(option);
    // Records are read until the next might not fit the client's buffer.
    int64_t room = myBufferSize;
    while (static_cast<int32_t>(pairs.size()) < batchLimit) {
      // The bytes the batch would take with one more record: 4 for the count, the data so far, and
      // 8 for every pair including the next one.
      int64_t used = 4 + static_cast<int64_t>(data.size()) + 8 * (static_cast<int64_t>(pairs.size()) + 1);
      int64_t fits = room - used;
      // The first record is always read; after that, reading stops once a record of count bytes
      // might not fit. With a 4096-byte buffer and a count of 1000, after three records of 1000
      // bytes used is 4 + 3000 + 32 = 3036, leaving 1060, so a fourth is read; then 4044 leaves 52
      // and the batch ends at four.
      if (!pairs.empty() && fits < count) break;
      // The first read asks for at most the room left, and never less than 0.
      int32_t want = static_cast<int32_t>(std::max<int64_t>(0, std::min<int64_t>(count, fits)));
      myData.resize(static_cast<size_t>(want) + 8);
      int32_t at = 0, done = 0, one = 0;
      GUARDED(one, fs_read_(&s->ident, &at, myData.data(), &want, &done, &options, &one));
      if (done > 0) data.append(myData.data(), static_cast<size_t>(done));
      pairs.push_back({one, done});
      // A failed read or a negative done count still gets its pair in the batch and ends it.
      if (one != FS_SUCCESS || done < 0) break;
    }
  }
  std::string batch(4, '\0');
  putWord(batch, 0, static_cast<int32_t>(pairs.size()));
  batch += data;
  std::string table(8 * pairs.size(), '\0');
  for (size_t k = 0; k < pairs.size(); ++k) {
    // The pair of record 1 is last; that of record k 8 * (k - 1) bytes before it.
    size_t at = table.size() - 8 * (k + 1);
    putWord(table, static_cast<int32_t>(at), pairs[k].first);
    putWord(table, static_cast<int32_t>(at + 4), pairs[k].second);
  }
  batch += table;
  // The batch is kept in its unspoiled form so a resend can send it again.
  if (s != nullptr) s->batch = batch;
  std::string sent = batch;
  if (myOptions.vlr == "count" || (myOptions.vlr == "count-once" && !myVlrSpoiled)) {
    myVlrSpoiled = true;
    putWord(sent, 0, batchLimit * 2);
    log("scripted: batch count %d", batchLimit * 2);
  } else if (myOptions.vlr == "lengths" && !pairs.empty()) {
    putWord(sent, static_cast<int32_t>(sent.size()) - 4, static_cast<int32_t>(data.size()) + 100);
    log("scripted: batch length past its data");
  }
  log("batch of %zu records, %zu bytes", pairs.size(), batch.size());
  return send(Code::vlrread, sent);
}

// A read completed in full goes out as a single FS_RF_DATADOK with no FS_RF_PARTIALR reply;
// otherwise the bytes that did come are sent as FS_RF_DATA (possibly empty), followed by the
// reply.
bool RfSlave::partialRead(std::string body) {
  int32_t slot = word(body, L::PartialR::slot), offset = word(body, L::PartialR::offset);
  int32_t count = word(body, L::PartialR::count), first = word(body, L::PartialR::first);
  int32_t last = word(body, L::PartialR::last);
  log("FS_RF_PARTIALR slot=%d offset=%d count=%d first=%d last=%d", slot, offset, count, first, last);
  Slot* s = slotOf(slot, "FS_RF_PARTIALR");
  // Computed in 64 bits so large record ranges cannot overflow: records 3 to 5 at 40 bytes each
  // need 120 bytes.
  int64_t bytes = (static_cast<int64_t>(last) - first + 1) * count;
  int32_t status = 0, done = 0;
  if (s == nullptr) {
    status = FS_BADPARAM;
  } else if (count < 0 || last < first || bytes > largestTransfer) {
    log("error: FS_RF_PARTIALR of records %d to %d, %d bytes each", first, last, count);
    status = FS_BADPARAM;
  } else {
    myData.resize(static_cast<size_t>(bytes) + 8);
    GUARDED(status, fs_partialr_(&s->ident, &offset, &count, &first, &last, myData.data(), &done, &status));
    if (status != FS_SUCCESS) failed("FS_RF_PARTIALR", status, s->ident);
  }
  if (status == FS_SUCCESS && done == bytes) return send(Code::dataok, myData.data(), done);
  // Error paths send an empty FS_RF_DATA as well, because done is 0 there.
  if (!send(Code::data, myData.data(), std::max(done, 0))) return false;
  std::string reply = body;
  putWord(reply, L::PartialR::done, done);
  putWord(reply, L::PartialR::status, status);
  return send(Code::partialr, reply);
}

bool RfSlave::close(std::string body) {
  int32_t slot = word(body, L::Close::slot), option = word(body, L::Close::option);
  log("FS_RF_CLOSE slot=%d option=0x%x", slot, option);
  Slot* s = slotOf(slot, "FS_RF_CLOSE");
  int32_t status = 0;
  if (s == nullptr) {
    status = FS_BADPARAM;
  } else if (myOptions.failClose) {
    log("scripted: close fails");
    status = FS_ERROR;
  } else {
    GUARDED(status, fs_close_(&s->ident, &option, &status));
    // The slot is freed only when the close succeeds; a failed close leaves the file in its slot.
    if (status == FS_SUCCESS) mySlots.erase(slot);
  }
  std::string reply = body;
  putWord(reply, L::Close::status, status);
  return send(Code::close, reply);
}

bool RfSlave::exists(std::string body) {
  std::string path = text(body, L::Exists::path);
  log("FS_RF_EXISTS path=%s", path.c_str());
  int32_t result = 0, status = 0;
  std::string name = field(path);
  GUARDED(status, result = fs_exist_(name.data(), L::textWidth));
  // Only bit 0 of the result counts; when the call raises, result stays 0 and the answer is "does
  // not exist".
  putWord(body, L::Exists::result, (result & 1) != 0 ? -1 : 0);
  return send(Code::exists, body);
}

bool RfSlave::mkdir(std::string body) {
  std::string path = text(body, L::Mkdir::path);
  log("FS_RF_MKDIR path=%s", path.c_str());
  int32_t status = 0;
  std::string name = field(path);
  GUARDED(status, fs_mkdir_(name.data(), &status, L::textWidth));
  putWord(body, L::Mkdir::status, status);
  return send(Code::mkdir, body);
}

bool RfSlave::mv(std::string body) {
  int32_t scope = word(body, L::Mv::scope);
  std::string from = text(body, L::Mv::from), to = text(body, L::Mv::to);
  log("FS_RF_MV scope=%d from=%s to=%s", scope, from.c_str(), to.c_str());
  int32_t status = 0;
  std::string a = field(from), b = field(to);
  GUARDED(status, fs_mv_(&scope, a.data(), b.data(), &status, L::textWidth, L::textWidth));
  putWord(body, L::Mv::status, status);
  return send(Code::mv, body);
}

bool RfSlave::rm(std::string body) {
  std::string path = text(body, L::Rm::name);
  int32_t option = word(body, L::Rm::option);
  log("FS_RF_RM name=%s option=%d", path.c_str(), option);
  int32_t status = 0;
  std::string name = field(path);
  GUARDED(status, fs_rm_(&option, name.data(), &status, L::textWidth));
  putWord(body, L::Rm::status, status);
  return send(Code::rm, body);
}

// Serves both locking and unlocking; only the routine called and the reply code differ.
bool RfSlave::lockIt(std::string body, bool lock) {
  int32_t slot = word(body, L::LockIt::slot);
  char const* request = lock ? "FS_RF_LOCKIT" : "FS_RF_UNLOCKIT";
  log("%s slot=%d status=%d", request, slot, word(body, L::LockIt::status));
  Slot* s = slotOf(slot, request);
  int32_t status = 0;
  if (s == nullptr)
    status = FS_BADPARAM;
  else if (lock)
    GUARDED(status, fs_lockit_(&s->ident, &status));
  else
    GUARDED(status, fs_unlockit_(&s->ident, &status));
  putWord(body, L::LockIt::status, status);
  return send(lock ? Code::lockit : Code::unlockit, body);
}

bool RfSlave::isLocked(std::string body) {
  std::string path = text(body, L::IsLocked::path);
  int32_t kind = word(body, L::IsLocked::kind);
  log("FS_RF_ISLOCKED path=%s kind=0x%x", path.c_str(), kind);
  int32_t result = 0, status = 0;
  std::string name = field(path);
  GUARDED(status, result = fs_islocked_(name.data(), &kind, L::textWidth));
  putWord(body, L::IsLocked::result, result);
  return send(Code::islocked, body);
}

bool RfSlave::lsInfo(std::string body) {
  std::string path = text(body, L::LsInfo::path);
  log("FS_RF_LSINFO path=%s", path.c_str());
  int32_t total = 0, used = 0, available = 0, status = 0;
  std::string name = field(path);
  GUARDED(status, fs_lsinfo_(name.data(), &total, &used, &available, L::textWidth));
  putWord(body, L::LsInfo::size, total);
  putWord(body, L::LsInfo::available, available);
  // The free field is total minus used, and is not taken from available.
  putWord(body, L::LsInfo::free, total - used);
  return send(Code::lsinfo, body);
}

bool RfSlave::lsInfo2(std::string body) {
  std::string path = text(body, L::LsInfo2::path);
  log("FS_RF_LSINFO2 path=%s", path.c_str());
  double total = 0, used = 0, available = 0;
  int32_t status = 0;
  std::string name = field(path);
  GUARDED(status, fs_lsinfo2_(name.data(), &total, &used, &available, L::textWidth));
  L::putReal8(body, L::LsInfo2::total, total);
  L::putReal8(body, L::LsInfo2::used, used);
  L::putReal8(body, L::LsInfo2::available, available);
  return send(Code::lsinfo2, body);
}

bool RfSlave::getInfo(std::string body) {
  int32_t slot = word(body, L::GetInfo::slot), about = word(body, L::GetInfo::about);
  std::string path = text(body, L::GetInfo::name);
  log("FS_RF_GETINFO slot=%d name=%s about=%d", slot, path.c_str(), about);
  int32_t list = 0, status = 0, ident = 0;
  bool usable = true;
  // A nonzero slot names an open file, which is then passed by ident with a one-blank name; slot 0
  // needs a path.
  if (slot != 0) {
    Slot* s = slotOf(slot, "FS_RF_GETINFO");
    usable = s != nullptr;
    if (s != nullptr) ident = s->ident;
  } else if (path.empty()) {
    log("error: FS_RF_GETINFO with neither a slot nor a name");
    usable = false;
  }
  if (usable) {
    std::string name = slot != 0 ? std::string(" ") : field(path);
    GUARDED(status, list = fs_getinfo_(name.data(), &ident, &about, static_cast<int32_t>(name.size())));
  }
  // A nonzero list means an FS_RF_INFO structure follows this reply; it is removed after sending.
  putWord(body, L::GetInfo::listFollows, list != 0 ? 1 : 0);
  if (!send(Code::getinfo, body)) return false;
  if (list == 0) return true;
  bool sent = sendStructure(Code::info, list);
  ss_remove_(&list);
  return sent;
}

// Replies with the status of applying the item list that arrives as an FS_RF_INFO structure after
// the request.
bool RfSlave::setInfo(std::string body) {
  int32_t slot = word(body, L::SetInfo::slot), about = word(body, L::SetInfo::about);
  std::string path = text(body, L::SetInfo::name);
  log("FS_RF_SETINFO slot=%d name=%s about=%d", slot, path.c_str(), about);
  // The item list follows as a whole structure.
  int32_t list = 0;
  Message m;
  // The item list is always received before the slot or name is checked, so a refused request
  // still takes its list off the channel.
  if (!receiveStructure(list, m)) return false;
  int32_t status = 0, ident = 0;
  // A message other than FS_RF_INFO is taken as consumed and refused, not served.
  if (m.code != Code::info || list == 0) {
    log("error: FS_RF_SETINFO expected the item list in FS_RF_INFO, got %s", name(m.code).c_str());
    status = FS_BADPARAM;
  } else if (slot != 0) {
    Slot* s = slotOf(slot, "FS_RF_SETINFO");
    if (s == nullptr) status = FS_BADPARAM;
    if (s != nullptr) ident = s->ident;
  } else if (path.empty()) {
    log("error: FS_RF_SETINFO with neither a slot nor a name");
    status = FS_BADPARAM;
  }
  if (status == 0) {
    std::string name = slot != 0 ? std::string(" ") : field(path);
    GUARDED(status, fs_setinfo_(name.data(), &ident, &about, &list, &status, static_cast<int32_t>(name.size())));
  }
  if (list != 0) ss_remove_(&list);
  std::string reply = body;
  putWord(reply, L::SetInfo::replyStatus, status);
  return send(Code::setinfo, reply);
}

// Gives back the outcome an FS_ASYNC write kept in the slot, at most once per write.
bool RfSlave::waitIo(std::string body) {
  int32_t slot = word(body, L::WaitIo::slot);
  log("FS_RF_WAITIO slot=%d", slot);
  Slot* s = slotOf(slot, "FS_RF_WAITIO");
  int32_t done = 0, status = 0;
  if (s == nullptr) {
    status = FS_BADPARAM;
  } else if (!s->asyncKept) {
    log("error: FS_RF_WAITIO for slot %d, which has no transfer outstanding", slot);
    status = FS_BADPARAM;
  } else {
    done = s->asyncDone;
    status = s->asyncStatus;
    // Clearing the flag makes a second wait on the same write fail with FS_BADPARAM.
    s->asyncKept = false;
  }
  putWord(body, L::WaitIo::done, done);
  putWord(body, L::WaitIo::status, status);
  return send(Code::waitio, body);
}

bool RfSlave::sync(std::string body) {
  int32_t slot = word(body, L::Sync::slot), records = word(body, L::Sync::records);
  log("FS_RF_SYNC slot=%d records=%d", slot, records);
  Slot* s = slotOf(slot, "FS_RF_SYNC");
  int32_t status = FS_SUCCESS;
  // records must be 0 or negative, a count of records given back; a positive count is refused.
  if (s == nullptr || records > 0) {
    if (records > 0) log("error: FS_RF_SYNC with %d records (a count of records given back is not above 0)", records);
    status = FS_BADPARAM;
  } else if (s->type == FS_VLR) {
    FsVlrRecord* v = FsIdent::of(s->ident).vlr();
    // Moves the VLR file's next record back, never below record 1: from 10, records -3 gives 7 and
    // records -20 gives 1.
    if (v != nullptr) v->nextRecord = std::max(1, v->nextRecord + records);
  } else if (records != 0) {
    log("error: FS_RF_SYNC of a %s file is not served", s->type == FS_TAPE ? "tape" : "non-VLR");
    status = FS_CANTUSE;
  }
  putWord(body, L::Sync::status, status);
  return send(Code::sync, body);
}

// Opens the file again into a free slot, without a drive and without an Opened structure, and for
// disk or VLR files starts at the given record.
bool RfSlave::reopen(std::string body) {
  int32_t slot = word(body, L::Reopen::slot), option = word(body, L::Reopen::option);
  int32_t recordLength = word(body, L::Reopen::recordLength), position = word(body, L::Reopen::position);
  std::string path = text(body, L::Reopen::name);
  log("FS_RF_REOPEN slot=%d name=%s option=0x%x reclen=%d position=%d", slot, path.c_str(), option, recordLength,
      position);
  int32_t status = 0, ident = 0;
  if (slot < 1 || mySlots.count(slot) != 0) {
    log("error: FS_RF_REOPEN for slot %d, which is %s", slot, slot < 1 ? "no slot" : "taken");
    status = FS_BADPARAM;
  } else {
    std::string name = field(path);
    int32_t opened = option | FS_STATUS, length = recordLength, size = 0;
    GUARDED(status, fs_open_(&opened, &name[0], &length, &size, &ident, &status, L::textWidth));
  }
  if (status != FS_SUCCESS) failed("FS_RF_REOPEN", status, ident);
  if (status == FS_SUCCESS) {
    FsIdent& i = FsIdent::of(ident);
    if (i.type == FS_DISK && i.disk() != nullptr && position >= 1) i.disk()->nextRecord = position;
    if (i.type == FS_VLR && i.vlr() != nullptr && position >= 1) i.vlr()->nextRecord = position;
    Slot s;
    s.ident = ident;
    s.type = i.type;
    s.name = path;
    mySlots[slot] = s;
  }
  std::string reply = body;
  // The reply has replyBytes bytes; the request body is padded with zeros or cut to fit.
  reply.resize(L::Reopen::replyBytes, '\0');
  putWord(reply, L::Reopen::status, status);
  return send(Code::reopen, reply);
}

// Uses the opened ident's error text when there is one, and otherwise the file system's root error
// text.
void RfSlave::failed(char const* request, int32_t status, int32_t ident) {
  FsIdent* i = ident > 0 ? FsIdent::find(ident) : nullptr;
  std::string reason = i != nullptr ? i->errorText : FsRoot::get().errorText;
  log("%s: %s %s", request, FsDecode::statusNames(status).c_str(), reason.c_str());
}

void RfSlave::closeAll() {
  for (auto& [slot, s] : mySlots) {
    int32_t none = 0, status = 0;
    GUARDED(status, fs_close_(&s.ident, &none, &status));
    if (status != FS_SUCCESS) log("error: closing slot %d (%s): status %d", slot, s.name.c_str(), status);
  }
  // Every slot is forgotten, even those whose close failed.
  mySlots.clear();
}
