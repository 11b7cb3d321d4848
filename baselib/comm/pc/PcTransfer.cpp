// PC messages: writing and reading frames, sending and receiving.
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/uio.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>

#include "baselib/base/ErFacility.h"
#include "baselib/base/SsStructure.h"
#include "baselib/base/SsWorkspace.h"
#include "baselib/comm/pc/PcInterface.h"
#include "baselib/comm/pc/PcState.h"
#include "baselib/comm/pc/SocketCalls.h"

namespace {

using namespace PcFrame;

// Blocks SIGPIPE and SIGIO for its scope and restores the caller's mask.
class SignalsBlocked {
 public:
  // A write to a closed peer then fails with EPIPE instead of delivering SIGPIPE, and SIGIO is
  // held off until the scope ends.
  SignalsBlocked() {
    sigset_t block;
    sigemptyset(&block);
    sigaddset(&block, SIGPIPE);
    sigaddset(&block, SIGIO);
    // The caller's mask is saved in myPrevious, and the destructor puts back exactly that mask, so
    // nested scopes restore correctly.
    pthread_sigmask(SIG_BLOCK, &block, &myPrevious);
  }
  ~SignalsBlocked() { pthread_sigmask(SIG_SETMASK, &myPrevious, nullptr); }
  // Not copyable, so the saved mask is restored only once.
  SignalsBlocked(SignalsBlocked const&) = delete;
  SignalsBlocked& operator=(SignalsBlocked const&) = delete;

 private:
  sigset_t myPrevious;
};

// Reverses the byte order of a word: 0x01020304 becomes 0x04030201.
int32_t swapped(int32_t word) { return static_cast<int32_t>(__builtin_bswap32(static_cast<uint32_t>(word))); }

// Waits up to a second for the descriptor to have something to read.
void awaitData(int fd) {
  // The poll result is ignored: after data arrives or a second passes, the caller simply tries
  // read again.
  pollfd p = {fd, POLLIN, 0};
  ::poll(&p, 1, 1000);
}

using Clock = std::chrono::steady_clock;

// The time by which the frame that this thread receives must have come
// whole (PC_receiveWithin); none outside such a call.
thread_local Clock::time_point const* theFrameDeadline = nullptr;

// With a deadline: waits until fd can be read; false when the deadline
// passed first.
bool readableInTime(int fd) {
  // Outside PC_receiveWithin the read blocks, or not, as the descriptor does.
  if (theFrameDeadline == nullptr) return true;
  for (;;) {
    // The time left is recomputed on each pass, so a poll interrupted 750 ms into a 1000 ms bound
    // waits only the remaining 250 ms. A deadline already past gives 0, and poll returns at once.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*theFrameDeadline - Clock::now()).count();
    pollfd p = {fd, POLLIN, 0};
    int n = ::poll(&p, 1, static_cast<int>(std::max<long long>(left, 0)));
    if (n > 0) return true;
    // A timeout, or any error other than EINTR, counts as a missed deadline.
    if (n == 0 || errno != EINTR) return false;
  }
}

// Reads n bytes; idleAllowed lets a non-blocking channel without any data
// answer -4 at once (nothing of a frame has been taken from it then).
PcState::ReadResult readBytes(int32_t id, int fd, char* buffer, int32_t n, bool idleAllowed, bool header,
                              int32_t code) {
  SocketCalls& calls = SocketCalls::get();
  PcState::ReadResult result;
  // timeouts counts the ETIMEDOUT failures over the whole read, not in a row.
  int32_t done = 0, timeouts = 0;
  while (done < n) {
    if (!readableInTime(fd)) {
      // Nothing at all: as a channel without data. Part of a frame: the
      // stream is out of step, and the frame is given up.
      if (done > 0 || !idleAllowed) PcState::word(id, PcState::broken) = -1;
      result.code = PcStatus::noData;
      result.bytes = done;
      return result;
    }
    // errno is cleared so that a failed read that leaves errno unset falls into case 0.
    errno = 0;
    ssize_t got = calls.read(fd, buffer + done, static_cast<size_t>(n - done));
    if (got > 0) {
      done += static_cast<int32_t>(got);
      continue;
    }
    // A zero-byte read is end of file; the bytes taken so far are reported with it.
    if (got == 0) {
      result.code = PcStatus::endOfFile;
      result.bytes = done;
      return result;
    }
    int e = errno;
    switch (e) {
      case EINTR: continue;
      case ECONNRESET:
        result.code = PcStatus::reset;
        result.bytes = done;
        return result;
      case ETIMEDOUT:
        // The first ten ETIMEDOUTs are retried; the eleventh marks the socket broken and fails the
        // call.
        if (++timeouts > 10)
          PcState::failBroken(id, "PC_doread", 4, "Multiple timeouts from read() fd=%d, nbytes=%d, code %d.", fd, n,
                              code);
        continue;
      case 0:
      case EAGAIN:
#if EWOULDBLOCK != EAGAIN
      case EWOULDBLOCK:
#endif
        // Only a read that has taken nothing, and may be idle, returns -4 at once. Unlike a missed
        // deadline, this does not mark the socket broken.
        if (done == 0 && idleAllowed) {
          result.code = PcStatus::noData;
          return result;
        }
        // A failed read that set no errno prints its state, pauses through SocketCalls::sleep and
        // retries.
        if (e == 0) {
          std::printf(" PC_doread: fd=%d nbytes=%d\n", fd, n);
          std::printf(" PC_doread: done=%d left=%d errno=%d result=%d\n", done, n - done, e,
                      static_cast<int>(got));
          std::fflush(stdout);
          std::perror("PC_doread");
          calls.sleep(1);
        } else {
          // Part of a frame has been taken: the rest is waited for.
          awaitData(fd);
        }
        continue;
      // Any other errno marks the socket broken and fails the call, saying whether a header or a
      // body was being read.
      default:
        PcState::failBroken(id, "PC_doread", 4, "Error %d from read() fd=%d, nbytes=%d, %s message code %d.", e, fd,
                            n, header ? "header" : "body", code);
    }
  }
  // Every n bytes came, so the code stays 0.
  result.bytes = done;
  return result;
}

}  // namespace

// Prints the expected magic number, then the four words as PC_receive holds them (in readHeader,
// after the swap attempt).
void PcState::printHeader(int32_t const header[4]) {
  std::printf("PC_receive: PC_N_MAGIC %d\n", magic);
  std::printf("PC_receive: PC_MAGIC %d\n", header[magicWord]);
  std::printf("PC_receive: PC_NBYTES %d\n", header[nbytesWord]);
  std::printf("PC_receive: PC_CODE %d\n", header[codeWord]);
  std::printf("PC_receive: PC_TYPE %d\n", header[typeWord]);
  std::fflush(stdout);
}

namespace {

// The first data word of the array held in an element.
int32_t arrayOf(int32_t structure, int32_t element) {
  // The element's type code and stored word lead to the first data word. readBody calls this again
  // after each growth instead of keeping an earlier index.
  return Ss32::arrayOf(Ss32::code(structure, element), Ss32::word(structure + element));
}

// A status of a read as the header of a message without a body.
void statusHeader(int32_t header[4], PcState::ReadResult const& r) {
  // The code word carries the negative status and nbytes the bytes that came. PC_receive reads no
  // body for a code that is not positive.
  header[magicWord] = magic;
  header[nbytesWord] = r.bytes;
  header[codeWord] = r.code;
  header[typeWord] = 1;
}

}  // namespace

PcState::ReadResult PcState::doRead(int32_t id, int fd, void* buffer, int32_t n, bool header, int32_t code) {
  // The n requested bytes are counted before reading, so a failed read still shows in the
  // statistics. The header flag doubles as idleAllowed: a header read may answer -4 on an idle
  // channel, a body read may not.
  countRead(n);
  return readBytes(id, fd, static_cast<char*>(buffer), n, header, header, code);
}

PcState::ReadResult PcState::readHeader(int32_t id, int fd, int32_t header[4], bool twinHeader) {
  char bytes[headerBytes];
  ReadResult r;
  if (twinHeader) {
    // On the twin the frame has begun (announced on the main channel): wait for it.
    countRead(headerBytes);
    // Counted here because readBytes bypasses doRead. Idle is not allowed: once the main channel
    // has announced the frame, silence on the twin leaves the stream broken.
    r = readBytes(id, fd, bytes, headerBytes, false, true, 0);
  } else {
    r = doRead(id, fd, bytes, headerBytes, true, 0);
  }
  if (r.code != 0) {
    statusHeader(header, r);
    return r;
  }
  std::memcpy(header, bytes, headerBytes);
  // A twin header is swapped by the flag that the announcing header set. Its magic number is
  // checked by PC_receive, not here.
  if (twinHeader) {
    // The twin carries the peer's byte order too.
    if (word(id, swapped) == 1)
      for (int k = 0; k < 4; ++k) header[k] = ::swapped(header[k]);
    return r;
  }
  // The flag is reset for each main header. A peer of the other byte order sends the magic number
  // reversed; one swap restores it and sets the flag to 1. A header that matches neither way
  // breaks the stream.
  word(id, swapped) = 0;
  if (header[magicWord] != magic) {
    for (int k = 0; k < 4; ++k) header[k] = ::swapped(header[k]);
    if (header[magicWord] != magic) {
      printHeader(header);
      failBroken(id, "PC_receive", 16, "Bad magic number in messsage (%d).", header[magicWord]);
    }
    word(id, swapped) = 1;
  }
  return r;
}

int32_t PcState::doSend(int32_t id, int fd, int32_t const header[4], void const* body) {
  int32_t code = header[codeWord];
  int32_t nbytes = header[nbytesWord];
  // A frame with code onTwin is header-only, and its nbytes announces the size of the twin
  // message. With nbytes 5000 and onTwin, total is 16.
  int64_t total = headerBytes + (code == PcCode::onTwin ? 0 : static_cast<int64_t>(nbytes));
  countWrite(static_cast<int32_t>(total));
  SignalsBlocked blocked;
  // The twin is recognised by fd differing from the socket's main channel.
  bool twinChannel = fd != word(id, channel);
  int32_t base = PcState::base();
  // On a twin each writev carries at most maxTwin bytes; the main channel is unbounded.
  int64_t limit = twinChannel ? word(base, maxTwin) : INT64_MAX;
  // With split on, a twin frame's header goes out in a writev of its own before any body bytes.
  bool splitHeader = twinChannel && word(base, split) != 0;
  char head[headerBytes];
  std::memcpy(head, header, headerBytes);
  char const* rest = static_cast<char const*>(body);
  SocketCalls& calls = SocketCalls::get();
  int64_t done = 0;
  while (done < total) {
    iovec pieces[2];
    int count = 0;
    int64_t room = limit;
    if (done < headerBytes) {
      int64_t n = std::min<int64_t>(headerBytes - done, room);
      pieces[count++] = {head + done, static_cast<size_t>(n)};
      room -= n;
    }
    // from is the body offset already sent. Example: maxTwin 4096 and a 10000-byte body give a
    // first writev of 16 + 4080 bytes, then bodies resume at offset 4080.
    if (total > headerBytes && room > 0 && !(splitHeader && done < headerBytes)) {
      int64_t from = done > headerBytes ? done - headerBytes : 0;
      int64_t n = std::min<int64_t>(total - headerBytes - from, room);
      pieces[count++] = {const_cast<char*>(rest + from), static_cast<size_t>(n)};
    }
    errno = 0;
    // writev may write only part; done advances, and the pieces are rebuilt from that offset on
    // the next pass.
    ssize_t written = calls.writev(fd, pieces, count);
    if (written > 0) {
      done += written;
      continue;
    }
    int e = errno;
    // EINTR is retried only when writev returned -1.
    if (written < 0 && e == EINTR) continue;
    if (e == EPIPE || e == ECONNRESET) return PcStatus::reset;
    // A zero-byte write or a would-block prints diagnostics and returns wouldBlock. If part of the
    // frame went out, the socket is marked broken.
    if (e == EAGAIN || e == EWOULDBLOCK || e == 0) {
      std::printf(" PC_dosend: fd=%d total=%lld\n", fd, static_cast<long long>(total));
      std::printf("Errno: %d, nc=%d ndone=%lld\n", e, static_cast<int>(written), static_cast<long long>(done));
      std::fflush(stdout);
      std::perror("PC_dosend");
      // A frame cut in the middle leaves the peer out of step.
      if (done > 0) word(id, broken) = -1;
      return PcStatus::wouldBlock;
    }
    // Any other errno marks the socket broken and fails the call.
    failBroken(id, "PC_dosend", 4, "Fatal %d from write(), %lld bytes nc=%d code=%d fd=%d.", e,
               static_cast<long long>(total), static_cast<int>(written), code, fd);
  }
  return PcStatus::success;
}

int32_t PcState::sendHeader(int32_t id, int fd, int32_t code, int32_t nbytes) {
  int32_t header[4] = {magic, nbytes, code, 1};
  return doSend(id, fd, header, nullptr);
}

PcState::ReadResult PcState::readBody(int32_t id, int fd, int32_t structure, int32_t element, int32_t nbytes,
                                      int32_t code) {
  // A negative size in a header marks the stream broken before anything is allocated.
  if (nbytes < 0) failBroken(id, "PC_readbody", 9, "Bad nbytes(%d) in message header.", nbytes);
  countRead(nbytes);
  ReadResult result;
  // Rounded up to whole words: 10 bytes need 3 words.
  int64_t const needed = (static_cast<int64_t>(nbytes) + 3) / 4;
  int32_t held = ss_asize_(&structure, &element);
  // An array already big enough is read into directly; a body of 0 bytes reads nothing.
  if (held >= needed) {
    if (nbytes == 0) return result;
    return readBytes(id, fd, reinterpret_cast<char*>(&Ss32::word(arrayOf(structure, element))), nbytes, false,
                     false, code);
  }
  // The array grows with the bytes that arrive, so that a size announced by
  // the peer commits no more memory than it sends.
  int64_t capacity = held;
  int32_t done = 0;
  while (done < nbytes) {
    // When the bytes read fill the capacity, it doubles, taking at least 16384 words and never
    // more than needed. Example: held 0 and nbytes 200000 (50000 words) grow to 16384, then 32768,
    // then 50000 words.
    if (capacity * 4 <= done) {
      int64_t grown = std::min<int64_t>(needed, std::max<int64_t>(capacity * 2, 16384));
      int32_t words = static_cast<int32_t>(grown);
      ss_alloc_(&structure, &element, &words);
      capacity = grown;
    }
    int32_t p = arrayOf(structure, element);
    // Reads up to the current capacity or the end of the body, whichever comes first.
    int32_t chunk = static_cast<int32_t>(std::min<int64_t>(capacity * 4, nbytes)) - done;
    ReadResult r = readBytes(id, fd, reinterpret_cast<char*>(&Ss32::word(p)) + done, chunk, false, false, code);
    done += r.bytes;
    // On failure the bytes received so far are returned with the status.
    if (r.code != 0) {
      result.code = r.code;
      result.bytes = done;
      return result;
    }
  }
  result.bytes = done;
  return result;
}

extern "C" {

void PC_send(int32_t id, int32_t code, void* buf, int32_t nbytes, int32_t* status) {
  PcState::check(id);
  PcState::mustBeConnected(id, "PC_send");
  // The size and the code are checked before anything is written.
  if (nbytes < 0) ErFacility::failCall("PC_send", 7, "Number of bytes cannot be negative.");
  if (code <= 0 && code != PcCode::quick) ErFacility::failCall("PC_send", 8, "Code must be positive for PC_QUICK.");
  *status = PcStatus::success;
  int32_t header[4];
  void const* body = buf;
  // In quick mode the caller's buffer begins with the four header words, with the code in
  // buf[PC_CODE], and the body follows them.
  if (code == PcCode::quick) {
    std::memcpy(header, buf, headerBytes);
    if (header[codeWord] < 0) ErFacility::failCall("PC_send", 8, "Code at buf[PC_CODE] cannot be negative.");
    body = static_cast<char const*>(buf) + headerBytes;
  } else {
    header[codeWord] = code;
  }
  header[magicWord] = magic;
  header[nbytesWord] = nbytes;
  header[typeWord] = 1;
  // The completed header is written back into the caller's buffer.
  if (code == PcCode::quick) std::memcpy(buf, header, headerBytes);
  int32_t channel = PcState::word(id, PcState::channel);
  // makeTwin may switch channel to the twin or set a failure status; the frame is sent only if the
  // status is still success.
  PcState::makeTwin(id, nbytes, channel, *status);
  if (*status == PcStatus::success) *status = PcState::doSend(id, channel, header, body);
}

void pc_send_(int32_t* id, int32_t* code, void* buf, int32_t* nbytes, int32_t* status) {
  PC_send(*id, *code, buf, *nbytes, status);
}

void PC_receive(int32_t id, int32_t* code, int32_t structure, int32_t element, int32_t* nbytes) {
  PcState::check(id);
  PcState::mustBeConnected(id, "PC_receive");
  // The target is checked before anything is taken from the channel.
  if (!Ss32::valid(structure) || element < 4 || element >= Ss32::word(structure + 1) ||
      ss_getcode_(&structure, &element) != 9)
    ErFacility::failCall("PC_receive", 0, "Element %d of structure %d is not an integer array.", element, structure);
  int main = PcState::word(id, PcState::channel);
  int from = main;
  int32_t header[4];
  // Headers are read from the main channel until one yields a message or a status. A twin request
  // that makeSiam does not complete is skipped.
  for (;;) {
    header[codeWord] = 0;
    PcState::ReadResult r = PcState::readHeader(id, main, header, false);
    if (r.code != 0) break;
    int32_t c = header[codeWord];
    // The main-channel header only announces the size; the real header and body come on the twin.
    // A twin header with a bad magic number is warned about and replaced by the magic number and
    // the announced size.
    if (c == PcCode::onTwin) {
      int twin = PcState::twinChannelOf(id);
      if (twin < 0) PcState::failBroken(id, "PC_receive", 9, "Message announced on a twin that does not exist.");
      int32_t announced = header[nbytesWord];
      r = PcState::readHeader(id, twin, header, true);
      if (r.code == 0 && header[magicWord] != magic) {
        PcState::printHeader(header);
        std::printf("PC_receive: Expected %d bytes.\n", announced);
        std::fflush(stdout);
        ErFacility::warn("PC_receive", 16, "Bad magic number in twin messsage - attempt to recover.");
        header[magicWord] = magic;
        header[nbytesWord] = announced;
      }
      from = twin;
      break;
    }
    // After the twin is dropped without telling the peer, this header's code is handed to the
    // caller as it stands.
    if (c == PcCode::dropTwin) {
      PcState::killTwin(id, false);
      break;
    }
    if (c == PcCode::twinRequest) {
      // When the twin was made, header already holds the first header read from it, so the body is
      // read from the twin.
      if (PcState::makeSiam(id, header)) {
        from = PcState::twinChannelOf(id);
        break;
      }
      continue;
    }
    break;
  }
  *code = header[codeWord];
  *nbytes = header[nbytesWord];
  // Only positive codes carry a body. A failed body read replaces the code and size with the
  // status and the bytes that arrived.
  if (*code > 0) {
    PcState::ReadResult r = PcState::readBody(id, from, structure, element, *nbytes, *code);
    if (r.code != 0) {
      *code = r.code;
      *nbytes = r.bytes;
    }
  }
}

void PC_receiveWithin(int32_t id, int32_t* code, int32_t structure, int32_t element, int32_t* nbytes,
                      int32_t milliseconds) {
  // The deadline is taken once for the whole frame, and a negative bound counts as 0. Bounded
  // clears the thread-local pointer on every exit, including a failed call. If nothing has come by
  // the deadline, the call answers -4; if part of a frame has come, the socket is marked broken.
  Clock::time_point const deadline = Clock::now() + std::chrono::milliseconds(std::max(milliseconds, 0));
  struct Bounded {
    explicit Bounded(Clock::time_point const* d) { theFrameDeadline = d; }
    ~Bounded() { theFrameDeadline = nullptr; }
  } bounded(&deadline);
  PC_receive(id, code, structure, element, nbytes);
}

// Entry point taking every argument by pointer; it only forwards them to PC_receive.
void pc_receive_(int32_t* id, int32_t* code, int32_t* structure, int32_t* element, int32_t* nbytes) {
  PC_receive(*id, code, *structure, *element, nbytes);
}
}
