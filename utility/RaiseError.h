#ifndef UTILITY_RAISEERROR_H
#define UTILITY_RAISEERROR_H

#include <list>
#include <map>
#include <mutex>

#include "utility/ErrorInterface.h"

class ErrorHandler;
class TracebackErrorHandler;

// The process-wide error raiser: keeps the stack of installed handlers and
// hands each message to the current one (the first of the stack). When the
// stack is empty the default chain (printing over exception) is made on the
// first message and kept for the life of the process.
//
// With "SP_UTL_TRACEBACK" in the environment when the raiser is made, every
// handler installed is wrapped in a TracebackErrorHandler, so every fatal
// message prints the process stack first.
//
// Several threads may raise at once. The handler stack is the process's,
// and one message at a time goes through it (the others wait), so a
// handler's output and state stay whole. Whether a message is being raised
// belongs to the thread that raises it: a message raised while the same
// thread's handlers run is recursive (printed to standard error; a
// recursive fatal aborts), one of another thread is not.
class RaiseError : public ErrorInterface {
 public:
  // The raiser, made on first use and never destroyed, so that handlers
  // destroyed while the process exits still find it.
  static RaiseError& getInstance();

  RaiseError(RaiseError const&) = delete;
  RaiseError& operator=(RaiseError const&) = delete;

  // Pushes h on top of the stack (or its traceback wrapper, see above).
  void install(ErrorHandler* h);
  // Removes h (or its wrapper) from wherever it stands in the stack.
  void uninstall(ErrorHandler* h);

  // Never returns: raises what the chain raises, or prints the stack and
  // aborts when the chain returns.
  [[noreturn]] void fatal(char const* origin, int msgID, char const* text) override;
  void error(char const* origin, int msgID, char const* text) override;
  void info(char const* origin, int msgID, char const* text) override;

  bool isTracebackOn() const;

 private:
  RaiseError();
  ~RaiseError() override;

  ErrorHandler* myCurrentHandler();
  static void myReportRecursive(char const* level, char const* origin, int msgID, char const* text);

  std::list<ErrorHandler*> myHandlers;
  bool myTraceback;
  std::map<ErrorHandler*, TracebackErrorHandler*> myWrappers;
  // Guards the handler stack and the wrappers, and is held while a message
  // goes through the handlers (recursive: a handler may install, uninstall
  // and raise on its own thread).
  std::recursive_mutex myMutex;
};

#endif
