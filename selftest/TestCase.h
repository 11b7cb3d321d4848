#ifndef SELFTEST_TESTCASE_H
#define SELFTEST_TESTCASE_H

#include <vector>

#include "selftest/Test.h"
#include "utility/hString.h"

// One test of the embedded test framework: a body (runTest) between a set-up
// and a tear-down step. run() records every exception that escapes a step:
// a failed assertion (UnitTestException) as a failure, anything else as an
// error, so one run can leave up to three records; the body runs even when
// the set-up failed. With the timing switch on, each body that returns
// prints one line "CPU <s>   ELAPSED <s>" on standard output.
//
// The assertions are members, called through the macros below so that the
// source text, line and file of the check are recorded:
//
//   void MyTest::testSum() { UnitTestAssertLongsEqual(sum(2, 3), 5); }
class TestCase : public Test {
 public:
  explicit TestCase(hString const& name);
  ~TestCase() override;

  // Runs the test on the result (see the class comment).
  void run(TestResult* result) override;
  // 1.
  int countTestCases() const override;
  // The run-time type name of the object, "." and the name.
  hString toString() const override;
  hString name() const override;
  // The name alone.
  std::vector<hString> getTestNames() const override;
  // Runs the test on a new defaultResult(), which the caller owns.
  virtual TestResult* run();
  // The three steps; they do nothing by default.
  virtual void setUp();
  virtual void tearDown();
  virtual void runTest();

  // A new TestResult.
  TestResult* defaultResult();

  // Throws UnitTestException(conditionText, line, file) when the condition is false.
  void assertImplementation(bool condition, hString const& conditionText, long line, char const* file);
  // Fail when actual != expected, with "got: <a> but expected: <e> for condition: <texts> ".
  void UnitTestAssertEquals(long actual, long expected, char const* actualText, char const* expectedText, long line,
                            char const* file);
  // Fails when the two differ by more than delta, or when their difference is
  // not a number (unless they are equal or both not a number).
  void UnitTestAssertEquals(double actual, double expected, double delta, char const* actualText,
                            char const* expectedText, char const* deltaText, long line, char const* file);
  void UnitTestAssertEquals(hString const& actual, hString const& expected, char const* actualText,
                            char const* expectedText, long line, char const* file);
  void UnitTestAssertEqualsInt64(long long actual, long long expected, char const* actualText,
                                 char const* expectedText, long line, char const* file);

  // "got: <first> but expected: <second>" and the tail: numbers as "%ld",
  // "%lf" or signed decimal (Int64), texts in single quotes.
  static hString notEqualsMessage(long actual, long expected, hString const& tail);
  static hString notEqualsMessage(double actual, double expected, hString const& tail);
  static hString notEqualsMessage(hString const& actual, hString const& expected, hString const& tail);
  static hString notEqualsMessageInt64(long long actual, long long expected, hString const& tail);

 private:
  enum Step { stepSetUp, stepBody, stepTearDown };
  // Runs one step, recording what escapes it.
  template <class F>
  void myGuarded(TestResult* result, Step step, F f);
  // The body, timed when the switch is on.
  void myTimedBody();

  hString myName;
};

// The checks of a test method, with the source text, line and file of the call.
#define UnitTestAssert(condition) assertImplementation((condition), hString(#condition), __LINE__, __FILE__)
#define UnitTestAssertLongsEqual(actual, expected) \
  UnitTestAssertEquals(static_cast<long>(actual), static_cast<long>(expected), #actual, #expected, __LINE__, __FILE__)
#define UnitTestAssertDoublesEqual(actual, expected, delta)                                                     \
  UnitTestAssertEquals(static_cast<double>(actual), static_cast<double>(expected), static_cast<double>(delta), \
                       #actual, #expected, #delta, __LINE__, __FILE__)
#define UnitTestAssertStringsEqual(actual, expected) \
  UnitTestAssertEquals(hString(actual), hString(expected), #actual, #expected, __LINE__, __FILE__)
#define UnitTestAssertInt64sEqual(actual, expected)                                                              \
  UnitTestAssertEqualsInt64(static_cast<long long>(actual), static_cast<long long>(expected), #actual, #expected, \
                            __LINE__, __FILE__)

#endif
