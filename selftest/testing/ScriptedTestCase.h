#ifndef SELFTEST_TESTING_SCRIPTEDTESTCASE_H
#define SELFTEST_TESTING_SCRIPTEDTESTCASE_H

// Test support (included by tests only): test cases and results of the
// embedded test framework whose steps do what a test tells them, recording
// the steps that ran.

#include <stdexcept>
#include <string>
#include <vector>

#include "selftest/TestCase.h"
#include "selftest/TestResult.h"
#include "utility/UtlExcept.h"

// What a step of a ScriptedTestCase does.
enum class StepAction { pass, failAssertion, raiseUtlExcept, raiseStdException, raiseInt, stopResult };

// A test case whose set-up, body and tear-down each do their action; the
// line of the failing assertion is kAssertionLine. Every step that starts is
// appended to the shared log as "<name>.setUp" and so on.
class ScriptedTestCase : public TestCase {
 public:
  static constexpr long kAssertionLine = 4242;

  ScriptedTestCase(hString const& name, std::vector<std::string>& log, StepAction setUpAction = StepAction::pass,
                   StepAction bodyAction = StepAction::pass, StepAction tearDownAction = StepAction::pass)
      : TestCase(name), myLog(log), mySetUp(setUpAction), myBody(bodyAction), myTearDown(tearDownAction) {}

  // The result that the action stopResult stops.
  void setResultToStop(TestResult* result) { myResult = result; }

  void setUp() override { myDo("setUp", mySetUp); }
  void runTest() override { myDo("runTest", myBody); }
  void tearDown() override { myDo("tearDown", myTearDown); }

 private:
  void myDo(char const* step, StepAction action) {
    myLog.push_back(std::string(name().c_str()) + "." + step);
    switch (action) {
      case StepAction::pass:
        break;
      case StepAction::failAssertion:
        assertImplementation(false, "1 == 2", kAssertionLine, "scripted.cpp");
        break;
      case StepAction::raiseUtlExcept:
        throw UtlExcept("R", "M", 12, "source.cpp");
      case StepAction::raiseStdException:
        throw std::runtime_error("boom");
      case StepAction::raiseInt:
        throw 7;
      case StepAction::stopResult:
        myResult->stop();
        break;
    }
  }

  std::vector<std::string>& myLog;
  StepAction mySetUp;
  StepAction myBody;
  StepAction myTearDown;
  TestResult* myResult = nullptr;
};

// A synchronization object that counts its calls and its destruction.
class CountingSynchronization : public TestResult::SynchronizationObject {
 public:
  struct Counts {
    int locks = 0;
    int unlocks = 0;
    int destroyed = 0;
  };
  explicit CountingSynchronization(Counts& counts) : myCounts(counts) {}
  ~CountingSynchronization() override { ++myCounts.destroyed; }
  void lock() override { ++myCounts.locks; }
  void unlock() override { ++myCounts.unlocks; }

 private:
  Counts& myCounts;
};

#endif
