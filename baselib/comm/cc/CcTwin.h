#ifndef BASELIB_COMM_CC_CCTWIN_H
#define BASELIB_COMM_CC_CCTWIN_H

// What the twin connections of CC share beyond their entry points: the
// elements of a twin object, its states, and the clock its retry delay is
// measured with (replaceable, so that a test can let time pass at once).
//
//   if (CcState::word(twin, CcTwin::state) == CcTwin::made) ...
//   CcTwin::clock() = [] { return int32_t{1000}; };

#include <cstdint>

class CcTwin {
 public:
  // Twin elements.
  enum Element : int32_t {
    readiness = 5, threshold = 6, suffix = 7, host = 8, port = 9, channel = 10, size = 11, control = 12,
    attempts = 13, firstFew = 14, lastFailure = 15, delay = 16, sendsSince = 17, retries = 18, state = 19,
    hanging = 21, drops = 22
  };
  // Twin states.
  enum State : int32_t { none = 1000, listening = 2000, requested = 3000, connecting = 4000, made = 5000, lost = 6000 };
  // Internal message codes and notices.
  enum Code : int32_t { makeTwin = -1, killTwin = -4, forget = -5, netPorts = -6, linkUp = -7 };

  // Closes the listening descriptor of the twin's control object and deletes it.
  static void dropControl(int32_t twin);
  // Switches twinning off for the socket and deletes its twin with its channels.
  static void forgetTwin(int32_t socket);

  using Clock = int32_t (*)();
  // The clock of the retry delay, in whole seconds (the system's time unless replaced).
  static Clock& clock();
};

#endif
