#ifndef TAMSU_CAPITAM_H
#define TAMSU_CAPITAM_H

// The settings of the Tamsu classes, read from the system properties of the
// section "CAPITAM", and the timing lines they print. When "TIMERS" is true
// the longer Tamsu operations write, at fixed checkpoints, the line
// "<origin> <checkpoint>: <dd-Mon-yy HH:MM:SS>" to standard output.
// Process-wide state, unguarded: Tamsu classes run on the caller's thread.

#include "utility/hUCString.h"

class CapiTam {
 public:
  // "CAPITAM", the section of the Tamsu system properties.
  static hUCString const& getSystemPropertySection();
  // The switch "CAPITAM" / "TIMERS" (false when absent), read once.
  static bool timersEnabled();
  // Sets the switch; the system property is no longer consulted.
  static void enableTimers(bool on);
  // Prints the timing line of origin at checkpoint when the switch is on.
  static void printTimer(char const* origin, int checkpoint);

 private:
  friend class TamsuProcessState;  // test support: the switch as at load between test cases

  static bool myCheckedTimers;  // the switch was read or set
  static bool myTimersEnabled;
};

#endif
