#ifndef BASELIB_COMM_PC_PCSTATE_H
#define BASELIB_COMM_PC_PCSTATE_H

#include <cstdint>
#include <string>

// The process-wide state of PC and its internal routines. Every PC object is
// a structure of the 32-bit workspace: the base structure (under the
// workspace root) owns the list of sockets, a socket owns its twin. The
// routines run on the calling thread without locks; only the signal handler
// runs asynchronously, and it increments one word.
//
// Base structure (23 words):
//   4 socket ids (list of owned structures)   5 signals counted by PC_sigio
//   6 counter of generated local names          7 twinning switch (-1 on)
//   8 twin size (bytes)                         9 twin network suffix (text)
//  10 twin buffer size (bytes)                 11 largest write on a twin
//  12 send buffer (int(*); not used: a frame goes out from the caller's
//     buffer in one writev)                    13 twin request buffer (int(*))
//  14 split switch (-1 on)                  15-18 reads: small, medium, large, bytes
//                                           19-22 writes: small, medium, large, bytes
// Socket structure (17 words):
//   4 kind: 1 local listening, 2 TCP listening, 4 TCP connection
//   5 listening descriptor                       6 path (kind 1) or host (kind 4)
//   7 connected channel, -1 when none            8 port (kinds 2 and 4)
//   9 1 once made                               10 twinning switch of the socket
//  11 twin (owned structure), 0 when none        12 twin size
//  13 failed twin makings                        14 peer host name
//  15 1 when the last header came in the other byte order
//  16 -1 when a failed call left the stream out of step (broken)
// Twin structure (9 words):
//   4 suffix (asking side) or host connected to (accepting side)
//   5 port of the twin listening socket          6 its descriptor, -1 once closed
//   7 twin channel                               8 twin buffer size
class PcState {
 public:
  enum BaseElement : int32_t {
    sockets = 4, signals = 5, nameCounter = 6, twinning = 7, twinSize = 8, twinNet = 9, twinBuffer = 10,
    maxTwin = 11, sendBuffer = 12, requestBuffer = 13, split = 14, smallReads = 15, mediumReads = 16,
    largeReads = 17, bytesRead = 18, smallWrites = 19, mediumWrites = 20, largeWrites = 21, bytesWritten = 22
  };
  enum SocketElement : int32_t {
    kind = 4, listener = 5, path = 6, channel = 7, port = 8, made = 9, socketTwinning = 10, twin = 11,
    socketTwinSize = 12, failures = 13, peer = 14, swapped = 15, broken = 16
  };
  enum TwinElement : int32_t { twinName = 4, twinPort = 5, twinListener = 6, twinChannel = 7, twinBufferSize = 8 };
  enum Kind : int32_t { localListener = 1, tcpListener = 2, connection = 4 };
  static constexpr int32_t baseLength = 23, socketLength = 17, twinLength = 9;

  // --- state -------------------------------------------------------------------
  // The base structure's id; 0 until PC_init.
  static int32_t base();
  // True while statistics are collected (PC_STATISTICS yes).
  static bool collecting();
  // Word k of a structure (an integer element).
  static int32_t& word(int32_t id, int32_t k);
  // A text element, without trailing blanks; empty when unset.
  static std::string text(int32_t id, int32_t k);
  static void setText(int32_t id, int32_t k, std::string const& value);
  // Reads the settings and creates the base structure (PC_init).
  static void init();
  // Fails the call unless PC is initialised and id is one of its sockets.
  static void check(int32_t id);
  // A new socket structure of the kind at the end of the base list (PC_newsock).
  static int32_t newSocket(int32_t kind);
  // Removes the socket from the base list and frees it.
  static void removeSocket(int32_t id);
  // Marks the socket broken and fails the call.
  [[noreturn]] static void failBroken(int32_t id, char const* routine, int32_t number, char const* format, ...)
      __attribute__((format(printf, 4, 5)));
  // Fails the call of routine when the socket is not connected or broken.
  static void mustBeConnected(int32_t id, char const* routine);
  // Counts a read or a write of n bytes in the statistics (when collecting).
  static void countRead(int32_t n);
  static void countWrite(int32_t n);

  // --- internal routines (PcSockets.cpp) -------------------------------------------
  // TCP listening socket on port (0: a free one, written back) into fd;
  // the status, -2 when the address is in use (fd then open, not listening).
  static int32_t remote(int32_t& port, int32_t& fd);
  // TCP connection to host:port (up to four attempts) into channel; the status.
  // A bound above 0 limits the wait for the peer's answer to that many
  // milliseconds (a host that drops the connection request is then
  // unreachable); 0 leaves it to the system.
  static int32_t connect(int32_t port, std::string const& host, int32_t& channel, int32_t boundMilliseconds = 0);
  // Accepts on the listening descriptor into the socket's channel, with the
  // peer's short name looked up for a TCP socket when lookUp is set.
  static int32_t doAccept(int32_t id, int32_t listeningFd, bool lookUp, int32_t& channel);
  // Closes a descriptor, repeating after interruptions; errno on failure, else 0.
  static int closeDescriptor(int fd);

  // --- internal routines (PcTransfer.cpp) ------------------------------------------
  // What a read brought: the status code (0 when everything came, else -4,
  // -5 or -6) and the bytes that came.
  struct ReadResult {
    int32_t code = 0;
    int32_t bytes = 0;
  };
  // Reads n bytes from fd (PC_doread); header tells the diagnostics whether
  // the header or a body is read, code is the message's code for them.
  static ReadResult doRead(int32_t id, int fd, void* buffer, int32_t n, bool header, int32_t code);
  // Reads a frame header from fd into the four words, swapping them when they
  // came in the other byte order (flag into element 15 when swapping is
  // allowed); fails the call (broken) on a bad magic number.
  static ReadResult readHeader(int32_t id, int fd, int32_t header[4], bool allowSwap);
  // The five lines that show a header with a bad magic number.
  static void printHeader(int32_t const header[4]);
  // Writes one frame (header words as given, body of nbytes, none for -1003)
  // on fd (PC_dosend); the status.
  static int32_t doSend(int32_t id, int fd, int32_t const header[4], void const* body);
  // A header-only frame {magic, nbytes, code, 1}.
  static int32_t sendHeader(int32_t id, int fd, int32_t code, int32_t nbytes);
  // Reads a body of nbytes from fd into the int(*) element of structure,
  // growing it with the bytes that arrive (PC_readbody).
  static ReadResult readBody(int32_t id, int fd, int32_t structure, int32_t element, int32_t nbytes, int32_t code);

  // --- internal routines (PcTwin.cpp) ---------------------------------------------
  // Before a message of nbytes: may move it to the twin (channel changed) or
  // set a failure status (PC_maketwin).
  static void makeTwin(int32_t id, int32_t nbytes, int32_t& channel, int32_t& status);
  // Answers a twin request whose header is given (PC_makesiam); true when
  // the twin was made and header now holds the first header read from it.
  static bool makeSiam(int32_t id, int32_t header[4]);
  // Drops the twin, first telling the peer (-1004) when notify is set.
  static void killTwin(int32_t id, bool notify);
  // Sets the send and receive buffer sizes of fd (PC_socksz); the status
  // (-1, -13 no buffer space, -11 any other failure) and the size obtained.
  static int32_t sockSize(int fd, int32_t size, int32_t& obtained);
  // The twin's channel, -1 when the socket has none.
  static int twinChannelOf(int32_t id);
};

#endif
