#ifndef UTILITY_ERRORHANDLER_H
#define UTILITY_ERRORHANDLER_H

#include "utility/ErrorInterface.h"

// One link of a handler chain. A handler installs itself in the raiser when it
// is built, so it is current from the moment it exists; it owns its next
// handler, and destroying it uninstalls it and destroys the chain below it.
//
// A message given to a handler runs its hook (doFatal, doError, doInfo) and
// then goes on to the next handler; a hook that raises ends the walk there.
class ErrorHandler : public ErrorInterface {
 public:
  explicit ErrorHandler(ErrorHandler* next);
  ~ErrorHandler() override;

  ErrorHandler(ErrorHandler const&) = delete;
  ErrorHandler& operator=(ErrorHandler const&) = delete;

  void fatal(char const* origin, int msgID, char const* text) override;
  void error(char const* origin, int msgID, char const* text) override;
  void info(char const* origin, int msgID, char const* text) override;

  ErrorHandler* getNext() const;
  // Replaces the next handler without destroying the old one.
  void setNext(ErrorHandler* next);
  // True for the stack-printing wrappers of the traceback switch; known from
  // construction on, so the raiser can tell while the handler is being built.
  bool isTraceback() const;

 protected:
  // For TracebackErrorHandler, which must be recognised by install().
  ErrorHandler(ErrorHandler* next, bool isTraceback);

  virtual void doFatal(char const* origin, int msgID, char const* text) = 0;
  virtual void doError(char const* origin, int msgID, char const* text) = 0;
  virtual void doInfo(char const* origin, int msgID, char const* text) = 0;

 private:
  ErrorHandler* myNext;
  bool myIsTraceback;
};

#endif
