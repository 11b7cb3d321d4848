#ifndef UTILITY_PRINTERRORHANDLER_H
#define UTILITY_PRINTERRORHANDLER_H

#include "utility/ErrorHandler.h"

// Writes each message to standard error between two banners of 60 fill
// characters ('*' fatal, '+' error, '.' information), with a line naming the
// level, the program, the host and the local time, and a line with the level
// right-aligned in seven columns, the origin and the text.
class PrintErrorHandler : public ErrorHandler {
 public:
  explicit PrintErrorHandler(ErrorHandler* next);
  ~PrintErrorHandler() override;

 protected:
  void doFatal(char const* origin, int msgID, char const* text) override;
  void doError(char const* origin, int msgID, char const* text) override;
  void doInfo(char const* origin, int msgID, char const* text) override;

 private:
  static void myPrint(char const* level, char fill, char const* origin, char const* text);
};

#endif
