#ifndef UTILITY_TESTING_MESSAGERECORDER_H
#define UTILITY_TESTING_MESSAGERECORDER_H

// Test support (included by tests only): a handler that keeps the errors and
// notices reaching it, as "ERROR:origin:text" and "INFO:origin:text"; fatal
// reports pass on. Install it below the exception handler, so that a fatal
// report still raises:
//   std::vector<std::string> log;
//   MessageHandling handling(MessageHandling::optionException, new MessageRecorder(log));

#include <string>
#include <vector>

#include "utility/ErrorHandler.h"

class MessageRecorder : public ErrorHandler {
 public:
  explicit MessageRecorder(std::vector<std::string>& log) : ErrorHandler(nullptr), myLog(log) {}

 protected:
  void doFatal(char const*, int, char const*) override {}
  void doError(char const* origin, int, char const* text) override {
    myLog.push_back(std::string("ERROR:") + origin + ":" + text);
  }
  void doInfo(char const* origin, int, char const* text) override {
    myLog.push_back(std::string("INFO:") + origin + ":" + text);
  }

 private:
  std::vector<std::string>& myLog;
};

#endif
