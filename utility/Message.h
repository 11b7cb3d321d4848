#ifndef UTILITY_MESSAGE_H
#define UTILITY_MESSAGE_H

#include <atomic>

// The process-wide message facility. A report names its origin (class name,
// two colons, method name), a code and a printf-style format; the text is
// handed to the error raiser, whose handler chain prints it and, for a fatal
// report, raises UtlExcept. A fatal report never returns.
//
// Formats pass through the 64-bit fix-up (hUtl::reformatInt64), so "%lld"
// prints a 32-bit argument.
//
// Any thread may report (see RaiseError); the counts are the process's.
class Message {
 public:
  [[noreturn]] static void fatal(char const* origin, int msgID, char const* format, ...);
  static void error(char const* origin, int msgID, char const* format, ...);
  static void info(char const* origin, int msgID, char const* format, ...);

  static int getNFatals();
  static int getNErrors();
  static void clearNFatals();
  static void clearNErrors();

 private:
  static std::atomic<int> myNFatals;
  static std::atomic<int> myNErrors;
};

#endif
