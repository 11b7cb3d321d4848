#ifndef BASELIB_COMM_CC_CCINTERFACE_H
#define BASELIB_COMM_CC_CCINTERFACE_H

// CC, the command and communication channels of the base library: the codes
// every CC routine shares and the entry points of its start-up, objects,
// code names and child processes. Every routine has a lower-case entry with
// a trailing underscore that takes all arguments by reference (texts as
// blank-padded fields whose lengths follow the other arguments); many have a
// value entry named in capitals. A logical is -1 for true and 0 for false.
//
// Failures of a call (a routine called out of order, a bad object id or
// scope bit, a bad site parameter) are fatal reports of the message
// facility with the routine's name and number: they fail the call
// (UtlExcept) and leave the process running.
//
//   CC_init(CcRoutine::socket, 0);                      // starts CC once
//   int32_t id = cc_newone_(&kind, &parent);            // a CC object
//   char names[64]; CC_translate(2, &status, names, 63);  // "CC_CLOSED+CC_BROKEN"

#include <netinet/in.h>

#include <cstdint>

// Object kinds: the bit held in element 4 of every CC object.
namespace CcKind {
constexpr int32_t socket = 1, group = 2, network = 4, connect = 8, twin = 16, base = 32, control = 64,
                  execute = 128, daemon = 256, ccd = 512, service = 1024, contact = 2048, client = 4096,
                  local = 8192, remote = 16384, error = 32768, pending = 65536, member = 131072;
}

// Status bits; routines return an OR of them (0 becomes success on exit).
namespace CcStatus {
constexpr int32_t success = 1, closed = 2, broken = 4, error = 8, noMessage = 16, noConnection = 32, running = 64,
                  gone = 128, aborted = 256, exited = 512, notFound = 1024, refused = 2048, noAccount = 4096,
                  notSs = 8192, incomplete = 16384, noService = 32768, inUse = 65536, noResources = 131072,
                  queued = 262144, empty = 524288, lost = 1048576, hostDown = 2097152;
}

// Scope bits, the option word of most entry points.
namespace CcScope {
constexpr int32_t local = 1, remote = 2, noTwin = 4, multiple = 8, queue = 16, noWait = 32, makeTwin = 64,
                  unGroup = 128, add = 256, isNew = 512, remove = 1024, ss = 2048, direct = 4096, request = 8192,
                  reply = 16384, establish = 32768, connection = 65536, parent = 131072, soleUser = 262144,
                  read = 524288, write = 1048576, exception = 2097152, next = 4194304, end = 8388608,
                  internal = 16777216, noByteSwap = 33554432, s8 = 67108864, usesS8 = 134217728;
}

// Network types: the first two choose the network, the others are shapes.
namespace CcNet {
constexpr int32_t slow = 1, fast = 2, loop = 4, chain = 8, web = 16;
}

// About codes of the information routines.
namespace CcAbout {
constexpr int32_t netId = 1, netType = 2, myNumber = 3, netIds = 4, peer = 5, socketSize = 6, switched = 7;
}

// Execute options of command execution.
namespace CcExec {
constexpr int32_t useSystem = 1, background = 2, queue = 4, asGuest = 8, noTwin = 16, asRoot = 32, exportEnv = 64,
                  monitor = 128, check = 256, wait = 512, kill = 1024, orphan = 2048, connection = 65536;
}

// Routine numbers: the index into the routine-name table, whose name is the
// module of the reports the start-up gate, the checks and the exit make.
namespace CcRoutine {
constexpr int32_t socket = 1, accept = 2, connect = 3, close = 4, send = 5, receive = 6, group = 7, execute = 8,
                  child = 9, getinfo = 10, network = 11, setinfo = 12, service = 13, stats = 14, waiton = 15,
                  flush = 16, daemon = 17, client = 18, checkargs = 19, getport = 20, ipaddress = 21;
}

// End states of a child process and blocking modes of a descriptor.
namespace CcChild {
constexpr int32_t exited = 502, aborted = 503;
constexpr int32_t hanging = 108, nonHanging = 109;
}

extern "C" {

// The CC shared block, in its fixed order.
struct CcCommon {
  int32_t base;         // the CC base object; 0 until the first start-up
  int32_t daemon;       // the CC daemon's description; 0 until the first executed command
  int32_t bookkeeping;  // a daemon process's records; always 0 in this system
  char codeNames[79][16];
  char routineNames[21][12];
  char kindNames[18][12];
  int32_t debug;    // trace flags, -1 on
  int32_t verbose;
  int32_t log;
};
extern CcCommon cc_common_;

// The by-value routines' copies: the base id and the verbose flag's word.
extern int32_t cc_base;
extern int32_t* cc_verbose;

// --- start-up and settings ------------------------------------------------------
// The start-up gate: returns when CC is started; else fails the call "The CC
// routine was called out of order." (module: the routine's name, 4) when the
// out-of-order flag is true, and starts CC when it is false.
void cc_init_(int32_t* routine, int32_t* outOfOrder);
void CC_init(int32_t routine, int32_t outOfOrder);
// Reads the execution settings (temporary area, time-out, attempts) once.
void cc_inite_();
// The start-up of the by-value routines: keeps the base id and the verbose
// flag's address, installs the SIGPIPE handler and, with out-of-band
// notices on, the SIGURG handler.
void cc_cinit_(int32_t* base, int32_t* verbose);
void CC_cinit(int32_t base, int32_t* verbose);
// Set flag true: sets the trace flags from the words in the text (lower-cased
// in place). False: writes the words of the flags that are on into the text.
void cc_debug_(int32_t* set, char* text, int32_t length);

// --- objects, checks and the common exit ------------------------------------------
// A new object of the kind; the parent names the container of a twin,
// control object or member and is ignored otherwise. 0 for a twin of a
// connection that does not twin.
int32_t cc_newone_(int32_t* kind, int32_t* parent);
// The first free entry (id 0) of the list element, making room when none is.
int32_t cc_spare_(int32_t* id, int32_t* element);
// True when the list element has no entry or only free entries.
int32_t cc_clear_(int32_t* id, int32_t* element);
// The array element's block with at least count entries: the same block
// when it is large enough, else a new one (the old contents are not kept).
int32_t cc_alloc_(int32_t* id, int32_t* element, int32_t* count);
// Returns when the id is an object of one of the allowed kinds; fails the
// call otherwise.
void cc_chkobj_(int32_t* routine, int32_t* id, int32_t* allowed);
// Returns when the bits hold no bit outside the allowed ones (printing them
// with the log flag); fails the call otherwise.
void cc_chkscope_(int32_t* routine, int32_t* scope, int32_t* bits, int32_t* allowed);
// Fails the call with the text followed by the names of the status bits.
[[noreturn]] void cc_fatal_(char const* module, int32_t* number, int32_t* status, char const* text,
                            int32_t moduleLength, int32_t textLength);
// The common exit: a status of 0 becomes success; the log flag prints it.
void cc_finish_(int32_t* routine, int32_t* status);
// The calling thread's system error number.
int32_t CC_errno();
// The system's error text after the prefix, as perror prints it.
void CC_perror(char const* prefix);

// --- code names ----------------------------------------------------------------------
// Code not 0: the names of the code in the scope into the text. Code 0: the
// code named by the text. Scopes: 1 scope bits, 2 status bits, 3 network
// types, 4 about codes, 5 execute options, 6 objects (back: kind names),
// 7 kind bits (forward only).
void cc_translate_(int32_t* scope, int32_t* code, char* text, int32_t length);
// The same into a buffer of length characters whose trailing blanks become NULs.
void CC_translate(int32_t scope, int32_t* code, char* buffer, int32_t length);

// --- the daemon's description and child processes ----------------------------------
// Makes the daemon's description and checks CC_USEDAEMON ("yes" or "no").
void cc_initccd_();
// Stores the local daemon's service name in the text element of the object.
void cc_locald_(int32_t* id, int32_t* element);
// A new text array of the process environment; 0 when it is empty.
int32_t CC_env();
int32_t cc_env_();
// The SIGCHLD handler: acts only in a process keeping daemon records.
void cc_sigchild_();
// Waits for a child that CC recorded (an executed command, a daemon's
// member): the one named by pid when it is above 0 on entry, else the first
// recorded one that has ended (pid 0 when none has). Never waits for a child
// CC did not start. State 502 and the exit code, or 503 and the signal.
void CC_findchild(int32_t* pid, int32_t* state, int32_t* value);
void cc_findchild_(int32_t* pid, int32_t* state, int32_t* value);
// The interrupt handler (not installed by CC itself).
void CC_sigint(int signal, int code, void* context);
void cc_sigint_();
// The SIGPIPE handler: traces the signal, so that a write to a gone peer fails.
void CC_sigpipe(int signal, int code, void* context);
void cc_sigpipe_(int32_t* signal, int32_t* code);
// The SIGURG handler of out-of-band notices.
void CC_sigurg(int signal, int code, void* context);
// Marks the descriptor close-on-exec; a failure is printed, never raised.
void CC_closeexec(int32_t fd);
// Switches the descriptor to blocking (108) or non-blocking (109); the
// result of the last fcntl. The id is not used.
int32_t CC_hang(int32_t id, int32_t fd, int32_t state);
int32_t cc_hang_(int32_t* id, int32_t* fd, int32_t* state);
// Brings the socket and its twin into the blocking mode the scope asks for
// (non-blocking with CC_NOWAIT), with no system call for one already so.
void cc_htoggle_(int32_t* id, int32_t* scope);

// --- sockets, services and ports ------------------------------------------------------
// A listening socket: CC_LOCAL on the path in name (a blank name makes a
// unique path, returned in name), CC_REMOTE on the port (0: the system's or
// the first free one of CC_PORTRANGE, returned in port). CC_INUSE when the
// address is taken (no object is left then).
void cc_socket_(int32_t* scope, char* name, int32_t* port, int32_t* ident, int32_t* status, int32_t nameLength);
// The socket or connection carrying an object's traffic.
int32_t cc_sockid_(int32_t* id);
// Stores the socket's path: the name given, or a unique one when it is blank.
void cc_putname_(int32_t* id, char const* name, int32_t length);
// Creates, binds and listens on the socket's Unix-domain path (CC_INUSE when taken).
void CC_dolocals(int32_t id, int32_t* status);
void cc_dolocals_(int32_t* id, int32_t* status);
// Creates, binds and listens on the socket's TCP port (CC_INUSE when taken).
void CC_doremotes(int32_t id, int32_t control, int32_t* status);
void cc_doremotes_(int32_t* id, int32_t* control, int32_t* status);
// Accepts one connection (on an executed command's socket too); without
// CC_MULTIPLE the listening end is closed after it. CC_NOCONNECTION when
// CC_NOWAIT finds nobody within a second.
void cc_accept_(int32_t* ident, int32_t* scope, int32_t* status);
// The accept itself on a socket or twin, with the options and peer name of a TCP peer.
void CC_doaccept(int32_t id, int32_t* status);
void cc_doaccept_(int32_t* id, int32_t* status);
// CC_ESTABLISH: a service listening locally on its name or remotely on its
// port; CC_CONNECTION: a contact with the service.
void cc_service_(char const* service, char const* host, int32_t* scope, int32_t* ident, int32_t* status,
                 int32_t serviceLength, int32_t hostLength);
// Contacts the service of a contact, locally or remotely by its scope.
void cc_getserv_(int32_t* contact, int32_t* status);
// The TCP port of a named service (the service file, else the services database); 0 when unknown.
void CC_getport(char const* service, int32_t* port);
void cc_getport_(char const* service, int32_t* port, int32_t serviceLength);
// Host look-up with retries; CC_NOTFOUND added when the host is unknown.
void CC_hbyn(char const* name, sockaddr_in* address, int32_t* status);
// The dotted IPv4 address of a host (text of 16 bytes); empty when unknown.
void CC_ipaddress(char const* name, char* text);
void cc_ipaddress_(char const* name, char* text, int32_t nameLength, int32_t textLength);
// Socket options on an object's channel (nothing while it has none).
void CC_linger(int32_t id, int32_t on);
void cc_linger_(int32_t* id, int32_t* on);
void CC_nodelay(int32_t id, int32_t on);
void cc_nodelay_(int32_t* id, int32_t* on);
void CC_keepalive(int32_t id);
void cc_keepalive_(int32_t* id);
// Gives up twinning with a peer that has no name on the twin network.
void CC_reachable(int32_t id);
void cc_reachable_(int32_t* id);
// Closes the descriptor in the slot (a failure is a warning) and sets it to -1.
void CC_doclose(int32_t* slot);
void cc_doclose_(int32_t* slot);
// Send and receive buffer sizes of a channel; CC_ERROR when refused.
void CC_setsize(int32_t id, int32_t channel, int32_t size, int32_t* status);
void cc_setsize_(int32_t* id, int32_t* channel, int32_t* size, int32_t* status);
void CC_socksz(int32_t channel, int32_t size, int32_t* status);
void cc_socksz_(int32_t* channel, int32_t* size, int32_t* status);

// --- message frame, sending and receiving (records: CcRecord.h) ---------------------------
// Sends one message to a socket, connection, group, network, client, contact
// or executed command. Buffer: the body (CC_SS: a pointer to the structure
// id; CC_DIRECT: a seven-word record area followed by the body).
void cc_send_(int32_t* id, int32_t* scope, int32_t* code, void* buffer, int32_t* nbytes, int32_t* status);
// Receives the next message from a socket, connection, client, contact or
// executed command. Without CC_SS and CC_DIRECT the body goes to the integer
// array element *targetB (an int32_t) of structure *targetA; CC_DIRECT: into
// the byte buffer targetB; CC_SS: a new structure under *targetA whose id
// goes to the int32_t at targetB.
void cc_receive_(int32_t* id, int32_t* scope, int32_t* code, int32_t* targetA, void* targetB, int32_t* nbytes,
                 int32_t* status);
// Fills the message record for a message to the socket, group or network:
// the scratch record, the socket's own (CC_M_MAKETWIN) or the caller's buffer.
void cc_construct_(int32_t* id, int32_t* scope, int32_t* code, void* buffer, int32_t* nbytes, int32_t* status);
// Sends one record on one socket: accepts a pending connection, twins,
// flushes the send queue, writes, and queues what is left when the socket queues.
void cc_sendit_(int32_t* id, int32_t* scope, int32_t* record, int32_t* status);
// Writes a record on a channel from the byte already sent on; the count goes
// up by what was written. A record's first write takes the next sequence
// number; a resumed one keeps it.
void CC_dosend(int32_t id, int32_t channel, int32_t* record, int32_t* sent, int32_t* status);
void cc_dosend_(int32_t* id, int32_t* channel, int32_t* record, int32_t* sent, int32_t* status);
// Reads n bytes from a channel; done = the bytes read; status CC_CLOSED,
// CC_BROKEN, CC_NOMESSAGE or CC_INCOMPLETE when they do not all come. The
// underscore entry reverses the words read when the socket is switched and
// the swap argument is not 0.
void CC_doread(int32_t id, int32_t channel, int32_t n, void* buffer, int32_t* done, int32_t* status);
void cc_doread_(int32_t* id, int32_t* channel, int32_t* n, void* buffer, int32_t* done, int32_t* status,
                int32_t* swap);
// Reads and checks the next header into the socket's record (choice 99 both
// channels, 98 twin only, 97 normal only), handling internal messages.
void cc_readhead_(int32_t* id, int32_t* scope, int32_t* choice, int32_t* channel, int32_t* bytes, int32_t* status);
// Reads one whole message from the wire (targets as for cc_receive_).
void cc_readsock_(int32_t* id, int32_t* scope, int32_t* choice, int32_t* code, int32_t* targetA, void* targetB,
                  int32_t* nbytes, int32_t* status);
// The sequence check of a received header; CC_LOST added on a gap.
void cc_gettype_(int32_t* id, int32_t* type, int32_t* code, int32_t* sequence, int32_t* status);
// The halves of a type word, and writing them.
int32_t cc_getseq_(int32_t* type);
int32_t cc_gettyp_(int32_t* type);
void cc_setseq_(int32_t* type, int32_t* value);
void cc_settype_(int32_t* type, int32_t* value);

// --- waiting and readiness -----------------------------------------------------------------
// One wait over the object's channels for the mode bits (CC_READ, CC_WRITE,
// CC_EXCEPTION); seconds -1 waits without a limit, 0 and 0 polls. Marks the
// readiness words (element 5) and returns the bits found.
void CC_select(int32_t id, int32_t mode, int32_t size, int32_t seconds, int32_t microseconds, int32_t* ready);
void cc_select_(int32_t* id, int32_t* mode, int32_t* size, int32_t* seconds, int32_t* microseconds, int32_t* ready);
// Waits on a socket, connection, group, network or executed command (scope
// CC_READ, CC_WRITE, CC_EXCEPTION, CC_NEXT); the ready bits and object.
void cc_waiton_(int32_t* id, int32_t* scope, int32_t* nbytes, int32_t* seconds, int32_t* microseconds, int32_t* ready,
                int32_t* object);
// The next member of a group or network whose readiness word is set.
void cc_ready_(int32_t* id, int32_t* ready, int32_t* object);
// Ready bits and object = the member when the object's (or its twin's) readiness word is set.
void cc_sockred_(int32_t* id, int32_t* member, int32_t* ready, int32_t* object);

// --- routines other parts of CC provide ---------------------------------------------------
// Makes the socket's twin when an attempt is due (the requesting side).
void cc_mktwin_(int32_t* id, int32_t* scope);
// Chooses the channel for a message of the size (header included).
void cc_onchan_(int32_t* id, int32_t* scope, int32_t* size, int32_t* record, int32_t* channel);
// Closes the twin's channels and records the drop (1000 or 6000).
void cc_droptwin_(int32_t* id, int32_t* value);
// Acts on the internal message in the socket's record; next set: read the next header.
void cc_message_(int32_t* id, int32_t* next, int32_t* status);
// --- message queues of a socket: element 12 send, 13 receive -------------------------------
// A new entry holding the record's seven words: the send queue keeps send
// order, the receive queue goes by key (sequence numbers, wrapping from 32767
// to 1), in front of equal keys. Released entries are reused.
int32_t cc_newq_(int32_t* socket, int32_t* element, int32_t* key, int32_t* record);
// Removes the entry at the position (later ones move up) and keeps it for reuse.
void cc_freeq_(int32_t* socket, int32_t* element, int32_t* position);
// Copies the record's body into the entry's copy, behind its record.
void CC_saveq(int32_t socket, int32_t entry, int32_t* record);
void cc_saveq_(int32_t* socket, int32_t* entry, int32_t* record);
// True when the queue holds no entry.
int32_t cc_emptyq_(int32_t* socket, int32_t* element);
// Writes the queued send messages in order; a failure stays first in the
// queue and its bits go into the status (a broken twin is dropped and the
// message goes again on the data channel).
void cc_flushq_(int32_t* socket, int32_t* status);
// Delivers or completes the first received entry (targets as for
// cc_receive_); CC_QUEUED when it stays queued.
void cc_readq_(int32_t* socket, int32_t* scope, int32_t* code, int32_t* targetA, int32_t* targetB, int32_t* nbytes,
               int32_t* status);
// Reads one whole message ahead (while a twin is being made) and queues it.
void cc_mkread_(int32_t* socket);
// Contacts a service on this host or on another host.
void cc_lcontact_(int32_t* contact, int32_t* status);
void cc_rcontact_(int32_t* contact, int32_t* status);

// --- the parent's address -------------------------------------------------------------
// Looks once per process for the connection argument a parent added to the
// command line, keeps the parent's address in the base object and removes
// the argument: CC_SUCCESS when a parent is known, CC_NOTFOUND when not.
void cc_checkargs_(int32_t* status);

// --- connecting -----------------------------------------------------------------------
// A new connection (its id in ident, also when connecting failed; its data
// channel is then -1): CC_LOCAL to the socket path in name, CC_REMOTE to the
// host in name at the port over the network (0 or CC_SLOWNET, CC_FASTNET),
// CC_PARENT to the parent named by the program arguments (CC_NOTFOUND when
// none). Without CC_NOWAIT a missing or refusing peer is waited for.
void cc_connect_(int32_t* scope, char const* name, int32_t* port, int32_t* network, int32_t* ident, int32_t* status,
                 int32_t nameLength);
// Connects a connection to its Unix-domain path (CC_NOTFOUND, CC_REFUSED,
// CC_ERROR with CC_NOWAIT).
void CC_dolocalc(int32_t id, int32_t* status);
void cc_dolocalc_(int32_t* id, int32_t* status);
// Connects a connection, socket or twin to its host and port (CC_NOTFOUND,
// CC_HOSTDOWN).
void CC_doremotec(int32_t id, int32_t* status);
void cc_doremotec_(int32_t* id, int32_t* status);
// Contacts the local CC daemon once (its contact is kept).
void cc_contact_();

// --- information and closing ---------------------------------------------------------
// Information by about code as a new item list the caller owns; 0 when there
// is nothing to tell (no network of the name, an object without a
// connection, CC not started). CC_NETID by name; CC_NETTYPE, CC_MYNUMBER,
// CC_NETIDS of a network; CC_PEER (text) and CC_SWITCHED (logical) of a
// socket, connection, executed command, contact or client. Other codes fail
// the call.
int32_t cc_getinfo_(int32_t* ccid, char const* name, int32_t* about, int32_t nameLength);
// CC_SOCKETSIZE: both buffers of the object's channel (and of a larger
// twin's) become the list's first integer plus 16; CC_ERROR when refused.
void cc_setinfo_(int32_t* ccid, int32_t* about, int32_t* list, int32_t* status);
// Closes a socket, connection, network, executed command, service, contact or
// client; CC_END also ends a socket that listens for several connections.
// A network's id variable becomes 0.
void cc_close_(int32_t* ccid, int32_t* scope, int32_t* status);
// Releases the owner's hold on the socket or connection whose id is in the
// slot; the socket is closed and removed when no user is left (a
// CC_MULTIPLE socket keeps listening until a release with CC_END).
void cc_closes_(int32_t* slot, int32_t* scope, int32_t* owner, int32_t* status);
// The network of the name in the base object's list; 0 when none.
int32_t cc_findnet_(char const* name, int32_t length);
// Releases every member's connection and removes the network; network := 0.
void cc_remnet_(int32_t* network);
// Takes the object out of every group listed in its array element.
void cc_nogroups_(int32_t* id, int32_t* element);

// --- twins, internal messages, notices, networks --------------------------------------
// Answers the peer's CC_M_MAKETWIN with its port: connects the twin, or
// sends back notice -4 (kept its own attempt, or failed) or -5 (no twinning).
void cc_betwin_(int32_t* id, int32_t* port, int32_t* status);
// Asks the operator whether to go on over the data channel when the twin
// network is down; never for a CC_PARENT socket. Abort, and no operator to
// ask, fail the call.
void cc_lostnet_(int32_t* id);
void CC_lostnet(int32_t id);
// Reads the out-of-band notice on the data channel and acts on it.
void cc_except_(int32_t* id);
// Sends a notice (-4 kill twin, -5 forget twin): one out-of-band byte with
// CC_OOB, else a header-only message of type 106. CC_INCOMPLETE, CC_BROKEN.
void CC_notify(int32_t id, int32_t channel, int32_t notice, int32_t* status);
void cc_notify_(int32_t* id, int32_t* channel, int32_t* notice, int32_t* status);
// Reads one out-of-band notice byte (sign-extended). CC_INCOMPLETE, CC_BROKEN.
void CC_getnotice(int32_t id, int32_t channel, int32_t* notice, int32_t* status);
void cc_getnotice_(int32_t* id, int32_t* channel, int32_t* notice, int32_t* status);
// With CC_OOB: makes this process the owner of the channel's urgent signal
// (CC_ERROR and a warning when refused).
void CC_urgent(int32_t id, int32_t channel, int32_t* status);
void cc_urgent_(int32_t* id, int32_t* channel, int32_t* status);
// What the SIGURG handler does: nothing (the urgent byte interrupts a call).
void cc_sigurg_();
// A network's set-up message (-6) on the creator's connection: the network
// is kept and this member's ports set up.
void cc_netports_(int32_t* connection, int32_t* handled);
// The web layout: a listening socket per later member; CC_M_NETPORTS back.
void cc_netweb_(int32_t* connection, int32_t* network, int32_t* handled);
// A network's link-up message (-7): connects to the earlier members,
// accepts the later ones, CC_M_LINKEDUP back.
void cc_linkup_(int32_t* connection, int32_t* handled);

// --- command execution and operator help ------------------------------------------------
// Runs the command on this host (host blank or this host's name: the own
// runner) or on the host (the remote shell of REMOTE_SHELL), options
// CC_USESYSTEM, CC_BACKGROUND, CC_CONNECTION (with CC_QUEUE, CC_NOTWIN,
// CC_ASGUEST, CC_ASROOT, CC_EXPORTENV, CC_MONITOR only stored). Stream names
// blank mean /dev/null; "CC_STDOUT" and "CC_STDERR" the caller's own. The
// environment array (0: the process's) is taken over by the object. Results:
// id the executed command (0 in the foreground); status CC_RUNNING (in the
// background, connected back when asked), CC_SUCCESS, CC_EXITED or
// CC_ABORTED (how a foreground command ended), CC_ERROR when no process was
// made. A command that does not connect back within CC_EXTIMEOUT seconds is
// started again up to CC_RETIRES times, then the operator is asked.
void cc_execute_(int32_t* options, char const* host, int32_t* number, char const* command, char const* input,
                 char const* output, char const* error, int32_t* environment, char const* text, int32_t* id,
                 int32_t* status, int32_t hostLength, int32_t commandLength, int32_t inputLength,
                 int32_t outputLength, int32_t errorLength, int32_t textLength);
// Copies a finished command's standard output (element 23 from 9), then its
// standard error (24 from 10). The status is not used.
void cc_collect_(int32_t* id, int32_t* status);
// Copies the file named in the source element to the destination element's
// file ("CC_STDOUT", "CC_STDERR": standard output); nothing for a blank
// destination. The source is deleted only after the whole copy.
void cc_coll_(int32_t* id, int32_t* destination, int32_t* source);
// Asks the operator about a command that does not connect back (the
// command line up to its connection argument): a retry releases its socket
// and restores the restart limit; a manual start keeps the socket with
// limit 1. An abort, an unexpected answer or no operator fails the call.
void cc_opexec_(int32_t* id, char const* command, int32_t length);
// True (-1) when the peer on the accepted descriptor may be the connection
// back of the command listening on the socket: this user's process on a
// local socket, an address of the command's host over TCP. Refusals warn.
int32_t cc_execpeer_(int32_t* socket, int32_t* fd);

// --- bounded direct receive ---------------------------------------------------------
// cc_receive_ with CC_DIRECT (added to the scope) into a buffer of room
// bytes: at most room bytes are placed; a longer body is read to its end and
// the excess dropped. nbytes is the body's full length, so a caller sees
// nbytes > room as a message that did not fit.
void CC_receivein(int32_t id, int32_t scope, int32_t* code, void* buffer, int32_t room, int32_t* nbytes,
                  int32_t* status);
}

#endif
