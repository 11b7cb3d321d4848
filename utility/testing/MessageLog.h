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

#include "utility/ErrorHandler.h"
#include "utility/MessageHandling.h"

class MessageLog {
 public:
  MessageLog() : myHandling(MessageHandling::optionException, new Recorder(myEntries)) {}

  // The reports kept since the last take, which empties the log.
  std::vector<std::string> take() {
    std::vector<std::string> taken;
    taken.swap(myEntries);
    return taken;
  }

 private:
  class Recorder : public ErrorHandler {
   public:
    explicit Recorder(std::vector<std::string>& entries) : ErrorHandler(nullptr), myEntries(entries) {}

   protected:
    void doFatal(char const*, int, char const*) override {}
    void doError(char const* origin, int, char const* text) override {
      myEntries.push_back(std::string("ERROR:") + origin + ":" + text);
    }
    void doInfo(char const* origin, int, char const* text) override {
      myEntries.push_back(std::string("INFO:") + origin + ":" + text);
    }

   private:
    std::vector<std::string>& myEntries;
  };

  std::vector<std::string> myEntries;
  MessageHandling myHandling;
};

#endif
