#ifndef UTILITY_TRACEBACKERRORHANDLER_H
#define UTILITY_TRACEBACKERRORHANDLER_H

#include "utility/ErrorHandler.h"

// Prints the process stack (hUtl::printStack) for a fatal message before
// passing it on; the raiser wraps every installed handler in one while the
// traceback switch is on.
class TracebackErrorHandler : public ErrorHandler {
 public:
  explicit TracebackErrorHandler(ErrorHandler* next);
  ~TracebackErrorHandler() override;

 protected:
  void doFatal(char const* origin, int msgID, char const* text) override;
  void doError(char const* origin, int msgID, char const* text) override;
  void doInfo(char const* origin, int msgID, char const* text) override;
};

#endif
