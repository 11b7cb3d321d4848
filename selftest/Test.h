#ifndef SELFTEST_TEST_H
#define SELFTEST_TEST_H

#include <vector>

#include "utility/hString.h"

class TestResult;

// The common face of the embedded test framework's tests: a single test case
// (TestCase) or a named, ordered suite of tests (TestSuite). A runner outside
// the system makes a TestResult and runs a test on it:
//
//   TestSuite* suite = AttributeHelperUnitTest::suite();
//   TestResult result;
//   suite->run(&result);  // then result.wasSuccessful(), result.errors() ...
class Test {
 public:
  Test();
  virtual ~Test();

  // Runs the test, recording its start, failures and errors in result.
  virtual void run(TestResult* result) = 0;
  // The number of test cases that run() would run.
  virtual int countTestCases() const = 0;
  virtual hString toString() const = 0;
  virtual hString name() const = 0;
  // The full names of the test cases, in running order.
  virtual std::vector<hString> getTestNames() const = 0;

  // The timing switch (off at construction): when on, a test case prints one
  // timing line for each body that returns.
  void setTiming(bool on);
  bool isTiming() const;

  Test(Test const&) = delete;
  Test& operator=(Test const&) = delete;

 private:
  bool myTiming;
};

#endif
