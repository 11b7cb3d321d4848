#ifndef UTILITY_EXCEPTIONERRORHANDLER_H
#define UTILITY_EXCEPTIONERRORHANDLER_H

#include "utility/ErrorHandler.h"

// Raises UtlExcept for a fatal message (reason the text, method the origin,
// no line, no file); errors and notices pass untouched.
class ExceptionErrorHandler : public ErrorHandler {
 public:
  explicit ExceptionErrorHandler(ErrorHandler* next);
  ~ExceptionErrorHandler() override;

 protected:
  void doFatal(char const* origin, int msgID, char const* text) override;
  void doError(char const* origin, int msgID, char const* text) override;
  void doInfo(char const* origin, int msgID, char const* text) override;
};

#endif
