#ifndef SELFTEST_TESTFAILURE_H
#define SELFTEST_TESTFAILURE_H

#include "utility/hString.h"

class Test;
class UnitTestException;

// One failure or error recorded in a TestResult: the test it happened in
// (referred to, not owned), the exception that describes it (owned) and the
// test's name as it was when the record was made.
class TestFailure {
 public:
  // Takes ownership of thrownException.
  TestFailure(Test* failedTest, UnitTestException* thrownException, hString const& testName);
  // Deletes the exception.
  ~TestFailure();

  Test* failedTest() const;
  UnitTestException* thrownException() const;
  hString const& testName() const;

  TestFailure(TestFailure const&) = delete;
  TestFailure& operator=(TestFailure const&) = delete;

 private:
  Test* myFailedTest;
  UnitTestException* myThrownException;
  hString myTestName;
};

#endif
