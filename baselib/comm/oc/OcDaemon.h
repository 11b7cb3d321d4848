#ifndef BASELIB_COMM_OC_OCDAEMON_H
#define BASELIB_COMM_OC_OCDAEMON_H

// The exchange with the operator daemon: the handshake that gives a process
// structure its channel (the connection message on the daemon's port, its
// 1001 answer and the daemon's connect-back to our listening socket), the
// sends and request-reply exchanges on that channel with reconnection when
// the daemon drops it, log lines, SS requests and the debug and fake
// switches.
//
// A daemon that cannot be reached fails the request at once (warning 7 from
// the connect); the two waits of the handshake (the 1001 answer and the
// connect-back) are bounded, the answer as a whole frame, warning 2 when one
// runs out; the connect to the daemon's port has the same bound. The
// connect-back is accepted only from an address of the daemon host; a peer on
// this machine must be a process of the user that OPDAEMON_USER names (over
// TCP, of this process's user when none is named); any other peer is closed
// and the wait goes on.

#include <chrono>
#include <cstdint>

extern "C" {

// OCDEBUG in the environment switches to debug mode; then the process
// structure and its channel (oc_newone_ with flag 0 and a blank host).
void oc_init_();
// Makes the process structure of the flag's lowest bit once and
// establishes its channel; a non-blank host replaces the daemon host.
void oc_newone_(int32_t* flag, char const* host, int32_t hostLength);
// (Re)establishes the channel of a process structure.
void oc_establish_(int32_t* process);
// Sends nbytes of buf with the PC code on the socket of element k of the
// process, re-establishing and resending when the channel was lost.
void oc_send_(int32_t* process, int32_t* k, int32_t* code, void* buf, int32_t* nbytes);
// Sends nbytes of the process's element buffer (an int(*) element) with the
// code and waits for the reply, whose body replaces the buffer; the reply's
// byte count in replyBytes (-1 when the daemon could not be reached). A
// reply of another code than expected fails the call.
void oc_sendrec_(int32_t* process, int32_t* k, int32_t* buffer, int32_t* nbytes, int32_t* code, int32_t* replyBytes,
                 int32_t* expected);
// Rebuilds the structure held in buf (the process's reply buffer) under the
// parent, swapping bytes when the reply came in the other byte order.
int32_t oc_locate_(int32_t* buf, int32_t* parent);
// A log line: oc_logfile_, then the message to the operator too when flags
// include 1.
void oc_log_(int32_t* flags, char const* message, char const* file, int32_t messageLength, int32_t fileLength);
// The log structure sent with PC code 21 (flags including 2 ask for a time
// stamp); printed on standard output in fake mode.
void oc_logfile_(int32_t* flags, char const* message, char const* file, int32_t messageLength, int32_t fileLength);
// Sends the caller's structure as an SS request (scope 0, code 26) and
// returns the daemon's reply structure under the workspace root in reply (0
// when none or when the daemon could not be reached). A reply that the
// daemon flags as refused fails the call with the daemon's text.
void oc_sendss_(int32_t* scope, int32_t* code, int32_t* structure, char const* text, int32_t* reply,
                int32_t textLength);
void OC_sendss(int32_t scope, int32_t code, int32_t structure, char const* text, int32_t* reply);
// Debug mode: the daemon is the service "opdebug".
void oc_debug_();
// Fake mode: requests are held on the terminal, no daemon is contacted.
void oc_fake_();

}  // extern "C"

namespace OcDaemon {

// oc_init_: true when the process structure has a channel to the daemon.
bool ready();
// The common shape of a request: flattens the request tree (which is
// removed) into the process buffer, sends it with the PC code and waits for
// the reply of the request's type; the reply request structure under the
// process structure, 0 when the daemon could not be reached.
int32_t exchange(int32_t request, int32_t code);
// Flattens a structure tree (kept) into the process buffer and sends it with
// the code, without a reply; false when the daemon could not be reached.
bool post(int32_t structure, int32_t code);
// The bound of the connect to the daemon's port and of the wait for its
// answer (60 s unless a test shortens it).
std::chrono::milliseconds& waitLimit();
// The bound of the wait for the daemon's connect-back (60 s unless a test
// shortens it), apart so that a test may let this wait run out alone.
std::chrono::milliseconds& connectBackLimit();

}  // namespace OcDaemon

#endif
