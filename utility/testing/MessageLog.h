#ifndef UTILITY_TESTING_MESSAGELOG_H
#define UTILITY_TESTING_MESSAGELOG_H

// Test support (included by tests only): a quiet scope that keeps the error
// and informational reports reaching it as "ERROR:origin:text" and
// "INFO:origin:text", in order; a fatal report raises UtlExcept without
// printing and is not kept.
//   MessageLog log;
//   code_under_test();
//   EXPECT_EQ(log.take(), (std::vector<std::string>{"INFO:Origin::op:done"}));

#include <string>
#include <vector>

#include "utility/MessageHandling.h"
#include "utility/testing/MessageRecorder.h"

class MessageLog {
 public:
  MessageLog() : myHandling(MessageHandling::optionException, new MessageRecorder(myEntries)) {}

  // The reports kept since the last take, which empties the log.
  std::vector<std::string> take() {
    std::vector<std::string> taken;
    taken.swap(myEntries);
    return taken;
  }

 private:
  std::vector<std::string> myEntries;
  MessageHandling myHandling;
};

#endif
