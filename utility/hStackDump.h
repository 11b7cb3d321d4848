#ifndef UTILITY_HSTACKDUMP_H
#define UTILITY_HSTACKDUMP_H

#include "utility/hString.h"

// Stack traces of the running process, made by running the debugger "gdb" in
// batch mode against the process's own id.
class hStackDump {
 public:
  static void enable(bool on);
  static bool isEnabled();

  // Appends "Output from gdb" and the debugger's lines to out. Failures are
  // reported in out: "Stack dumping disabled!", "Could not open the stack
  // dump temporary file '...'!" or "No debugger found\n". Never raises.
  // Blocks until the debugger ends (killed after 90 seconds).
  static void get(hString& out);
  // get() into a local text, written to standard output.
  static void print();

 private:
  static bool myIsEnabled;
};

#endif
