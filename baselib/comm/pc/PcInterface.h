#ifndef BASELIB_COMM_PC_PCINTERFACE_H
#define BASELIB_COMM_PC_PCINTERFACE_H

#include <cstdint>

// PC, the base library's interprocess messages: listening sockets (local
// stream sockets under /tmp, or TCP), connections accepted on them or made to
// a TCP port, and framed messages between the two ends: a 16-byte header of
// four 32-bit words in the sender's byte order (magic, body size, code, type
// 1), then the body, never converted. Large messages between hosts may travel
// on a second TCP connection per socket, the twin. Every PC object is a
// structure of the base library's workspace named by its id; settings are
// site parameters (PC_SPLIT, PC_TWINNING, PC_TWINNET, PC_TWINBUFFER,
// PC_MAXTWIN, PC_TWINSIZE, PC_STATISTICS, each overridden by "SG_" + name).
//
// The upper-case entries take values and NUL-terminated texts; the lower-case
// ones take every argument by reference, texts as blank-padded fields whose
// lengths come last. Conditions a caller can act on come back as status
// values (PcStatus); a call that cannot be carried out (a bad id or argument,
// a failed system call, bytes from a peer that break the frame, a bad
// setting) fails through the base library's error facility with the
// routine's name and number, and a connection whose stream is out of step is
// marked broken: later sends and receives on it fail until it is closed.
//
//   int32_t id = 0, status = 0, code = 0, n = 0;
//   PC_rconnect(port, "datahost", &id, &status);        // status -1: connected
//   PC_send(id, 7, body, bodyBytes, &status);
//   PC_receive(id, &code, structure, 4, &n);             // body into element 4
namespace PcStatus {
constexpr int32_t success = -1;       // success, connected, or carry on
constexpr int32_t inUse = -2;         // PC_INUSE: address or port already in use
constexpr int32_t refused = -3;       // connection refused
constexpr int32_t noData = -4;        // nothing to read yet on a non-blocking channel
constexpr int32_t reset = -5;         // reset by the peer, or broken pipe
constexpr int32_t endOfFile = -6;     // end of file on the channel
constexpr int32_t noConnection = -7;  // no connection waiting to be accepted
constexpr int32_t wouldBlock = -8;    // the channel cannot take data now
constexpr int32_t interrupted = -11;  // connect interrupted four times; a buffer size that could not be set
constexpr int32_t twinRead = -12;     // internal: a twin was made and its first header read
constexpr int32_t noBuffers = -13;    // no buffer space for the socket buffer size asked
constexpr int32_t unreachable = -14;  // network or host unreachable, host unknown, or timed out
constexpr int32_t tooLong = -15;      // a local socket path longer than the address can hold
}  // namespace PcStatus

namespace PcCode {
constexpr int32_t quick = -10;        // PC_QUICK: the caller's buffer already holds the header
constexpr int32_t twinRequest = -1000;
constexpr int32_t twinRefused = -1001;
constexpr int32_t twinMade = -1002;
constexpr int32_t onTwin = -1003;     // the next message travels on the twin
constexpr int32_t dropTwin = -1004;
}  // namespace PcCode

// The frame header: word offsets and the magic number.
namespace PcFrame {
constexpr int32_t magicWord = 0;
constexpr int32_t nbytesWord = 1;
constexpr int32_t codeWord = 2;
constexpr int32_t typeWord = 3;
constexpr int32_t headerBytes = 16;
constexpr int32_t magic = 1313131313;  // 0x4E44CB31
}  // namespace PcFrame

extern "C" {

// Creates the base structure and reads the settings, once; the socket
// makers call it themselves.
void PC_init();

// A local listening socket: an empty name asks for a generated one
// "/tmp/PC_<job>_<pid>.<n>", written back (the buffer holds 108 bytes).
// Status -1, -2 when the path is in use, -15 when it is longer than 107.
void PC_lsocket(char* name, int32_t* id, int32_t* status);
void pc_lsocket_(char* name, int32_t* id, int32_t* status, int32_t nameLength);
// A TCP listening socket on the port, or on a free port when it is 0 (the
// port is written back). With status -2 the socket is made but not listening.
void PC_rsocket(int32_t* port, int32_t* id, int32_t* status);
void pc_rsocket_(int32_t* port, int32_t* id, int32_t* status);
// A TCP connection to host:port; the id is 0 unless status is -1.
void PC_rconnect(int32_t port, char const* host, int32_t* id, int32_t* status);
// The same with the wait for the peer's answer bounded to the milliseconds
// (above 0): a host that does not answer in time is unreachable (-14).
void PC_rconnectWithin(int32_t port, char const* host, int32_t milliseconds, int32_t* id, int32_t* status);
void pc_rconnect_(int32_t* port, char const* host, int32_t* id, int32_t* status, int32_t hostLength);
// Accepts one connection on a listening socket that has none.
void PC_accept(int32_t id, int32_t* status);
void pc_accept_(int32_t* id, int32_t* status);
// Sends one message: a code above 0 with nbytes of buf, or code -10 with buf
// holding the 16-byte header (its code word 0 or above) and the body.
void PC_send(int32_t id, int32_t code, void* buf, int32_t nbytes, int32_t* status);
void pc_send_(int32_t* id, int32_t* code, void* buf, int32_t* nbytes, int32_t* status);
// Reads one message; a body goes into the integer array of element of
// structure. A code of 0 or below comes without a body; -4, -5 and -6 come
// with the bytes that arrived.
void PC_receive(int32_t id, int32_t* code, int32_t structure, int32_t element, int32_t* nbytes);
// The same with the whole frame due within the milliseconds: nothing by then
// answers -4 as a channel without data does; part of a frame by then answers
// -4 too and leaves the connection broken (out of step).
void PC_receiveWithin(int32_t id, int32_t* code, int32_t structure, int32_t element, int32_t* nbytes,
                      int32_t milliseconds);
void pc_receive_(int32_t* id, int32_t* code, int32_t* structure, int32_t* element, int32_t* nbytes);
// Closes the connected channel and its twin; the peer gets no notice.
void PC_close(int32_t id);
void pc_close_(int32_t* id);
// Ends a listening socket (closing its connection first) and forgets it.
void PC_end(int32_t id);
void pc_end_(int32_t* id);
// A new item list: about 1 the send-buffer size less 16 (0 instead of a
// list when it cannot be read), 3 the byte-swap flag of the last header,
// 4 the peer's host name.
int32_t PC_getinfo(int32_t id, int32_t about);
int32_t pc_getinfo_(int32_t* id, int32_t* about);
// The TCP port of a service: the file named by CC_SERVICEFILE when it
// exists, else the system's services database; 0 when not found.
void PC_getport(char const* service, int32_t* port);
void pc_getport_(char const* service, int32_t* port, int32_t serviceLength);
// Prints the statistics (nothing before the first socket).
void PC_stats();
void pc_stats_();
// The signal handler: counts the signal once PC is initialised.
void PC_sigio(int32_t signal, int32_t code);
void pc_sigio_(int32_t* signal, int32_t* code, void* context);
// Fails the call unless PC is initialised and the id names a PC socket.
void PC_check(int32_t id);
}

#endif
