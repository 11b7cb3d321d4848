#ifndef UTILITY_LOGERRORHANDLER_H
#define UTILITY_LOGERRORHANDLER_H

#include <fstream>

#include "utility/ErrorHandler.h"

// Appends one line per message to "error.log" in the current directory:
// level ("FATAL", "ERROR", "INFO "), origin, code and text separated by
// colons. When the file cannot be opened the lines are dropped.
class LogErrorHandler : public ErrorHandler {
 public:
  explicit LogErrorHandler(ErrorHandler* next);
  ~LogErrorHandler() override;

 protected:
  void doFatal(char const* origin, int msgID, char const* text) override;
  void doError(char const* origin, int msgID, char const* text) override;
  void doInfo(char const* origin, int msgID, char const* text) override;

 private:
  void myWrite(char const* level, char const* origin, int msgID, char const* text);

  std::ofstream myStream;
};

#endif
