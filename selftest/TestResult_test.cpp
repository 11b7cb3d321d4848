/*
 * Checks TestResult through scripted tests and counting locks: the counts and lists of errors and
 * failures, that a record keeps the name its test had when it was recorded, and that every
 * operation takes the lock exactly once. It also checks that the result deletes replaced
 * synchronization objects and its own, that an exception handed to addError is owned even when the
 * lock raises, and that records are freed with the result.
 */
#include "selftest/TestResult.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "selftest/TestFailure.h"
#include "selftest/UnitTestException.h"
#include "selftest/testing/ScriptedTestCase.h"

namespace {

TEST(EmbeddedTestResult, CountsAndLists) {
  std::vector<std::string> log;
  ScriptedTestCase test("t", log);
  TestResult result;
  EXPECT_TRUE(result.wasSuccessful());
  result.startTest(&test);
  result.endTest(&test);
  // endTest adds nothing, so one startTest gives one test run.
  EXPECT_EQ(result.runTests(), 1);
  result.addError(&test, new UnitTestException("e1"));
  EXPECT_FALSE(result.wasSuccessful());
  result.addFailure(&test, new UnitTestException("f1"));
  result.addFailure(&test, new UnitTestException("f2"));
  EXPECT_EQ(result.testErrors(), 1);
  EXPECT_EQ(result.testFailures(), 2);
  ASSERT_EQ(result.failures().size(), 2u);
  // Failures keep the order they were added in, so index 1 is the second one, "f2".
  EXPECT_STREQ(result.failures()[1]->thrownException()->what(), "f2");
  EXPECT_EQ(result.errors()[0]->failedTest(), &test);
  EXPECT_FALSE(result.shouldStop());
  result.stop();
  EXPECT_TRUE(result.shouldStop());
}

// A test whose name changes, to show that a record keeps the name it had.
class RenamedTest : public ScriptedTestCase {
 public:
  RenamedTest(std::vector<std::string>& log) : ScriptedTestCase("first", log) {}
  hString name() const override { return myName; }
  hString myName = "first";
};

TEST(EmbeddedTestResult, ARecordKeepsTheNameOfItsTime) {
  std::vector<std::string> log;
  RenamedTest test(log);
  TestResult result;
  result.addError(&test, new UnitTestException("e"));
  test.myName = "second";
  // The record copied the name when addError ran, so a later change to what name() returns does
  // not reach it.
  EXPECT_STREQ(result.errors()[0]->testName().c_str(), "first");
}

TEST(EmbeddedTestResult, EveryOperationRunsUnderTheLock) {
  CountingSynchronization::Counts counts;
  std::vector<std::string> log;
  ScriptedTestCase test("t", log, StepAction::failAssertion, StepAction::raiseInt);
  {
    TestResult result;
    result.setSynchronizationObject(new CountingSynchronization(counts));
    test.run(&result);  // start, failure, error, end
    // Running the test calls the result four times, and each call locks once.
    EXPECT_EQ(counts.locks, 4);
    result.runTests();
    result.testErrors();
    result.testFailures();
    result.wasSuccessful();
    result.shouldStop();
    result.stop();
    result.errors();
    result.failures();
    // Eight more calls, one lock each, bring the count from 4 to 12; each lock is matched by an
    // unlock.
    EXPECT_EQ(counts.locks, 12);
    EXPECT_EQ(counts.unlocks, 12);
    // The result still owns the object, so nothing has been destroyed yet.
    EXPECT_EQ(counts.destroyed, 0);
  }
  EXPECT_EQ(counts.destroyed, 1);  // the result deleted it
}

TEST(EmbeddedTestResult, ReplacingTheSynchronizationObjectDeletesTheOldOne) {
  CountingSynchronization::Counts first, second;
  TestResult result;
  result.setSynchronizationObject(new CountingSynchronization(first));
  result.setSynchronizationObject(new CountingSynchronization(second));
  EXPECT_EQ(first.destroyed, 1);
  result.stop();
  // The first object was deleted before any operation ran, and setSynchronizationObject takes no
  // lock itself, so it was never locked.
  EXPECT_EQ(first.locks, 0);
  EXPECT_EQ(second.locks, 1);
  result.setSynchronizationObject(nullptr);  // back to a default object
  result.stop();
  EXPECT_EQ(second.destroyed, 1);
  // The default object now guards stop(), so the deleted second object's count stays at 1.
  EXPECT_EQ(second.locks, 1);
}

// A lock that raises: the exception given to addError is not lost.
class RaisingSynchronization : public TestResult::SynchronizationObject {
 public:
  void lock() override { throw std::runtime_error("no lock"); }
};

TEST(EmbeddedTestResult, OwnsTheExceptionEvenWhenRecordingRaises) {
  std::vector<std::string> log;
  ScriptedTestCase test("t", log);
  TestResult result;
  result.setSynchronizationObject(new RaisingSynchronization);
  EXPECT_THROW(result.addError(&test, new UnitTestException("e")), std::runtime_error);  // no leak
  // startTest is the first call of the run, and its lock raises before anything is counted; the
  // run lets that exception through.
  EXPECT_THROW(test.run(&result), std::runtime_error);
  result.setSynchronizationObject(nullptr);
  // Every attempt to record raised at the lock, so no error was kept.
  EXPECT_EQ(result.testErrors(), 0);
}

TEST(EmbeddedTestResult, RecordsAreFreedWithTheResult) {
  // The sanitizers' leak check sees every record, exception and test freed.
  std::vector<std::string> log;
  // The result is deleted only after the test has left scope, so freeing the records must not
  // reach the test through its pointer.
  auto* result = new TestResult;
  {
    ScriptedTestCase test("t", log, StepAction::raiseUtlExcept, StepAction::failAssertion,
                          StepAction::raiseStdException);
    test.run(result);
  }
  // Each of the three scripted steps that does not pass leaves one record.
  EXPECT_EQ(result->testErrors() + result->testFailures(), 3);
  delete result;
}

}  // namespace
