/*
 * Runs a single test through three guarded steps and turns what they throw into records on a
 * TestResult. run() counts the test with startTest, which is outside any guard. It then calls
 * myGuarded separately for set-up, the timed body and tear-down, in that order, and ends with
 * endTest. myGuarded sorts exceptions: an assertion's UnitTestException is copied as a failure,
 * while a UtlExcept, a std::exception or anything else becomes an error whose text names the step.
 * The assertion members build a "got ... but expected ..." message and throw through
 * assertImplementation.
 */
#include "selftest/TestCase.h"

#include <cxxabi.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <typeinfo>

#include "selftest/TestResult.h"
#include "selftest/UnitTestException.h"
#include "utility/Timer.h"
#include "utility/UtlExcept.h"

TestCase::TestCase(hString const& name) : myName(name) {}

TestCase::~TestCase() = default;

int TestCase::countTestCases() const { return 1; }

hString TestCase::toString() const {
  // typeid of *this gives the dynamic type, so a TestCaller reports its template name rather than
  // TestCase.
  char const* mangled = typeid(*this).name();
  int status = 0;
  char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  // When demangling fails the raw name from typeid is used instead.
  hString text(status == 0 && demangled != nullptr ? demangled : mangled);
  // __cxa_demangle returns malloc'd memory, hence free; on failure the pointer is null and free
  // does nothing.
  std::free(demangled);
  text += ".";
  text += myName;
  return text;
}

hString TestCase::name() const { return myName; }

std::vector<hString> TestCase::getTestNames() const { return {myName}; }

// The caller owns the returned result.
TestResult* TestCase::defaultResult() { return new TestResult; }

TestResult* TestCase::run() {
  TestResult* result = defaultResult();
  run(result);
  return result;
}

void TestCase::setUp() {}
void TestCase::tearDown() {}
void TestCase::runTest() {}

template <class F>
void TestCase::myGuarded(TestResult* result, Step step, F f) {
  // The three tables are indexed by Step, so the rows must stay in the enum's order: set-up, body,
  // tear-down.
  static char const* const utlFormats[] = {"In setUp(): %M:%R", "%M:%R", "In teardown(): %M:%R"};
  static char const* const stdPrefixes[] = {"In setUp():", "", "In teardown():"};
  static char const* const unknownTexts[] = {"unknown exception in setUp()", "unknown exception",
                                             "unknown exception in teardown()"};
  try {
    f();
  } catch (UnitTestException const& e) {
    result->addFailure(this, new UnitTestException(e));
  } catch (UtlExcept const& e) {
    // The UtlExcept's line arrives as text through the "%L" format; strtol gives 0 if that text
    // has no leading digits.
    long line = std::strtol(e.toString("%L").c_str(), nullptr, 10);
    result->addError(this, new UnitTestException(e.toString(utlFormats[step]), line, e.toString("%F")));
  } catch (std::exception const& e) {
    // No space follows the prefix, so a set-up error "boom" reads "In setUp():boom".
    hString message(stdPrefixes[step]);
    message += e.what();
    result->addError(this, new UnitTestException(message));
  } catch (...) {
    result->addError(this, new UnitTestException(unknownTexts[step]));
  }
}

void TestCase::myTimedBody() {
  // The line is printed only after runTest returns; a throwing body leaves before the stop and
  // prints nothing.
  Timer timer("Timer");
  bool const timing = isTiming();
  if (timing) timer.start();
  runTest();
  if (timing) {
    timer.stop();
    std::printf("CPU %10.03f   ELAPSED %10.03f\n", timer.getTotalCPUTime(), timer.getTotalElapsedTime());
    // Flushing puts the line out at once, before any later output of the run.
    std::fflush(stdout);
  }
}

void TestCase::run(TestResult* result) {
  result->startTest(this);
  // Each step has its own guard, so a throwing set-up does not stop the body or tear-down from
  // running.
  myGuarded(result, stepSetUp, [this] { setUp(); });
  myGuarded(result, stepBody, [this] { myTimedBody(); });
  myGuarded(result, stepTearDown, [this] { tearDown(); });
  // endTest is always reached once startTest returned, since myGuarded catches everything the
  // steps throw.
  result->endTest(this);
}

void TestCase::assertImplementation(bool condition, hString const& conditionText, long line, char const* file) {
  // The exception carries the condition text as its message, plus the line and file passed in.
  if (!condition) throw UnitTestException(conditionText, line, hString(file));
}

namespace {

hString tail(char const* actualText, char const* expectedText) {
  hString text;
  // The trailing space is part of every message the integer and text checks produce.
  text.printf(" for condition: %s == %s ", actualText, expectedText);
  return text;
}

}  // namespace

void TestCase::UnitTestAssertEquals(long actual, long expected, char const* actualText, char const* expectedText,
                                    long line, char const* file) {
  // The message is built only on the failing path, so passing checks do no formatting.
  if (actual != expected)
    assertImplementation(false, notEqualsMessage(actual, expected, tail(actualText, expectedText)), line, file);
}

void TestCase::UnitTestAssertEquals(double actual, double expected, double delta, char const* actualText,
                                    char const* expectedText, char const* deltaText, long line, char const* file) {
  double const difference = expected - actual;
  // Comparisons with NaN are false, so a NaN difference is never "outside"; notANumber catches it.
  bool const outside = difference > delta || difference < -delta;
  // A difference that is not a number (one value NaN, or infinities of one
  // sign) fails too, unless the values are equal or both NaN.
  bool const notANumber = std::isnan(difference) && !(actual == expected || (std::isnan(actual) && std::isnan(expected)));
  // Example: actual 1.0, expected 1.5, delta 0.25 gives difference 0.5 > 0.25 and fails; with
  // delta 0.5 the difference equals delta and passes.
  if (outside || notANumber) {
    hString text;
    text.printf(" for condition: %s == %s [ +/- %s delta ]", actualText, expectedText, deltaText);
    assertImplementation(false, notEqualsMessage(actual, expected, text), line, file);
  }
}

void TestCase::UnitTestAssertEquals(hString const& actual, hString const& expected, char const* actualText,
                                    char const* expectedText, long line, char const* file) {
  if (expected != actual)
    assertImplementation(false, notEqualsMessage(actual, expected, tail(actualText, expectedText)), line, file);
}

void TestCase::UnitTestAssertEqualsInt64(long long actual, long long expected, char const* actualText,
                                         char const* expectedText, long line, char const* file) {
  if (actual != expected)
    assertImplementation(false, notEqualsMessageInt64(actual, expected, tail(actualText, expectedText)), line, file);
}

hString TestCase::notEqualsMessage(long actual, long expected, hString const& tail) {
  hString text;
  text.printf("got: %ld but expected: %ld", actual, expected);
  // Example: 5 and 6 give "got: 5 but expected: 6" followed by the tail.
  return text + tail;
}

hString TestCase::notEqualsMessage(double actual, double expected, hString const& tail) {
  hString text;
  // "%lf" prints six decimals, so 1.5 reads "1.500000" and NaN reads "nan".
  text.printf("got: %lf but expected: %lf", actual, expected);
  return text + tail;
}

hString TestCase::notEqualsMessage(hString const& actual, hString const& expected, hString const& tail) {
  hString text("got: '");
  text += actual;
  text += "' but expected: '";
  text += expected;
  text += "'";
  return text + tail;
}

hString TestCase::notEqualsMessageInt64(long long actual, long long expected, hString const& tail) {
  hString text("got: ");
  // Unlike the long overload, the values are formatted with hString::number instead of printf, so
  // 5000000000 prints in full.
  text += hString::number(actual);
  text += " but expected: ";
  text += hString::number(expected);
  return text + tail;
}
