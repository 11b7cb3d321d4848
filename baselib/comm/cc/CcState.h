#ifndef BASELIB_COMM_CC_CCSTATE_H
#define BASELIB_COMM_CC_CCSTATE_H

// CC's process-wide state and the internal routines on its objects. Every
// CC object is a structure of the 32-bit workspace whose element 4 holds its
// kind bit (negated once it is closed). The base object (67 words, under the
// workspace root) holds the settings read at start-up and the lists of all
// objects:
//
//   5 socket buffer size        6 twinning (logical)     7 twin network suffix
//   8 twin trigger              9 twin threshold        10 twin socket size
//  11 twin retry delay (s)     12 twin retry count      13 twin first few
//  14 twin split (logical)     15 sockets, connections  16 groups
//  17 local name counter       18 services, contacts    19 clients
//  20 internal message buffer  21 free queue entries    22 out-of-band (logical)
//  24 the daemon's description 25 send method           26 interrupt flag
//  27 networks                 28-31, 44 the parent's address
//  32 normal network suffix    33 contact request buffer
//  34 temporary directory      35 temporary file-system area
//  37 execution settings read  38 executed commands     39 start time-out (s)
//  40 start attempts           41 normal network name   42 twin network name
//  43 operator message lines   45 statistics (logical)  46-62 counters
//  63, 64 port range           66 TCP no-delay (logical)
//
// The elements of other objects are named in CcLayout.h and CcTwin.h.

#include <cstdint>
#include <string>

class CcState {
 public:
  enum BaseElement : int32_t {
    kind = 4, bufferSize = 5, twinning = 6, twinNet = 7, trigger = 8, threshold = 9, twinSize = 10, delay = 11,
    tryAgain = 12, firstFew = 13, twinSplit = 14, sockets = 15, groups = 16, nameCounter = 17, services = 18,
    clients = 19, internalBuffer = 20, freeQueues = 21, outOfBand = 22, daemonId = 24, method = 25, interrupt = 26,
    networks = 27, argsSearched = 28, parentFound = 29, parentPort = 30, parentName = 31, slowNet = 32,
    contactBuffer = 33, tmpDirectory = 34, tmpArea = 35, execRead = 37, executes = 38, exTimeout = 39,
    retries = 40, slowName = 41, twinName = 42, operatorLines = 43, parentAddress = 44, statistics = 45,
    // Statistics counters (counted while statistics is on).
    localSockets = 46, localConnections = 47, remoteSockets = 48, remoteConnections = 49, twinsMade = 50,
    sentNormal = 51, sentTwin = 52, sentBytesNormal = 53, sentBytesTwin = 55, readNormal = 57, readTwin = 58,
    readBytesNormal = 59, readBytesTwin = 61,
    portFirst = 63, portLast = 64, noDelay = 66
  };
  static constexpr int32_t baseLength = 67;
  static constexpr int32_t yes = -1, no = 0;

  // The base object's id; 0 until started.
  static int32_t base();
  // Word k of a structure.
  static int32_t& word(int32_t id, int32_t k);
  // A text element without trailing blanks; empty when unset.
  static std::string text(int32_t id, int32_t k);
  // Stores a text element; an empty text leaves it unset.
  static void setText(int32_t id, int32_t k, std::string const& value);
  // The routine's name from the routine-name table ("CC" for an unknown number).
  static std::string routineName(int32_t routine);
  // True when the flag of the shared block is on.
  static bool verbose();
  static bool logging();
  // Writes " " + the formatted text as one line on standard output (the
  // trace lines of the verbose and log flags; safe in a signal handler).
  static void trace(char const* format, ...) __attribute__((format(printf, 1, 2)));
  // The names of a code in a translation scope, without trailing blanks, in
  // a field of the width (a blank field counts as one blank).
  static std::string names(int32_t scope, int32_t code, int32_t width);
  // The start-up: the base object and the settings; a bad setting fails the
  // call and leaves CC not started.
  static void start();
  // True when id is a structure of the workspace with an element 4.
  static bool isObject(int32_t id);
  // The room of the calling thread's bounded direct receive (CC_receivein):
  // the most body bytes a direct receive may place; -1 when unbounded.
  static int32_t& directRoom();
};

#endif
