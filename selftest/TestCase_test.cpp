/*
 * Checks the embedded TestCase machinery with Google Test. ScriptedTestCase, driven by one
 * StepAction per step and a shared log, shows which list each kind of exception lands in and that
 * every step still runs. AssertingTest exposes the assertion members so their messages, lines and
 * files can be compared. LoggingFixture traces how TestCaller builds, runs and deletes its own
 * fixture. Results are compared as "message|line|file|name" strings built by record.
 */
#include "selftest/TestCase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "selftest/TestCaller.h"
#include "selftest/TestFailure.h"
#include "selftest/TestResult.h"
#include "selftest/UnitTestException.h"
#include "selftest/testing/ScriptedTestCase.h"

namespace {

// A recorded failure or error as "<message>|<line>|<file>|<test name>".
std::string record(TestFailure const* f) {
  // Message, line and file come from the record's exception; the name is the one the record stored
  // when it was made.
  UnitTestException const* e = f->thrownException();
  return std::string(e->message().c_str()) + "|" + std::to_string(e->lineNumber()) + "|" + e->fileName().c_str() +
         "|" + f->testName().c_str();
}

std::vector<std::string> records(std::vector<TestFailure*> const& list) {
  std::vector<std::string> out;
  for (TestFailure const* f : list) out.push_back(record(f));
  return out;
}

// --- what escapes a step ----------------------------------------------------------------------

TEST(EmbeddedTestCase, RecordsWhatEscapesEachStep) {
  // One row per kind of misbehaviour and step; only the named step misbehaves, the other two pass.
  struct Row {
    StepAction action;
    int step;  // 0 set-up, 1 body, 2 tear-down
    bool failure;
    std::string record;
  } const rows[] = {
      {StepAction::failAssertion, 0, true, "1 == 2|4242|scripted.cpp|t"},
      {StepAction::failAssertion, 1, true, "1 == 2|4242|scripted.cpp|t"},
      {StepAction::failAssertion, 2, true, "1 == 2|4242|scripted.cpp|t"},
      {StepAction::raiseUtlExcept, 0, false, "In setUp(): M:R|12|source.cpp|t"},
      {StepAction::raiseUtlExcept, 1, false, "M:R|12|source.cpp|t"},
      {StepAction::raiseUtlExcept, 2, false, "In teardown(): M:R|12|source.cpp|t"},
      {StepAction::raiseStdException, 0, false, "In setUp():boom|-1|<unknown>|t"},
      {StepAction::raiseStdException, 1, false, "boom|-1|<unknown>|t"},
      {StepAction::raiseStdException, 2, false, "In teardown():boom|-1|<unknown>|t"},
      {StepAction::raiseInt, 0, false, "unknown exception in setUp()|-1|<unknown>|t"},
      {StepAction::raiseInt, 1, false, "unknown exception|-1|<unknown>|t"},
      {StepAction::raiseInt, 2, false, "unknown exception in teardown()|-1|<unknown>|t"},
  };
  // Each row runs a fresh test on a fresh result, so records never accumulate between rows.
  for (Row const& row : rows) {
    std::vector<std::string> log;
    StepAction actions[3] = {StepAction::pass, StepAction::pass, StepAction::pass};
    actions[row.step] = row.action;
    ScriptedTestCase test("t", log, actions[0], actions[1], actions[2]);
    TestResult result;
    test.run(&result);
    std::vector<std::string> const expected = {row.record};
    // Exactly one list holds the single record and the other stays empty: assertion failures go to
    // failures(), anything else to errors().
    EXPECT_EQ(records(result.failures()), row.failure ? expected : std::vector<std::string>()) << row.record;
    EXPECT_EQ(records(result.errors()), row.failure ? std::vector<std::string>() : expected) << row.record;
    std::vector<TestFailure*> const& all = row.failure ? result.failures() : result.errors();
    // The record points back at the very test object that ran.
    for (TestFailure const* f : all) EXPECT_EQ(f->failedTest(), &test);
    // All three steps run, whichever step threw.
    EXPECT_EQ(log, std::vector<std::string>({"t.setUp", "t.runTest", "t.tearDown"})) << row.record;
    EXPECT_EQ(result.runTests(), 1);
    // Any record, failure or error, makes the result unsuccessful.
    EXPECT_FALSE(result.wasSuccessful());
  }
}

TEST(EmbeddedTestCase, BodyAndTearDownRunAfterAFailedSetUp) {
  std::vector<std::string> log;
  // Each step fails a different way, giving two errors and one failure from a single run.
  ScriptedTestCase test("t", log, StepAction::raiseUtlExcept, StepAction::failAssertion, StepAction::raiseInt);
  TestResult result;
  test.run(&result);
  EXPECT_EQ(log, std::vector<std::string>({"t.setUp", "t.runTest", "t.tearDown"}));
  // Errors keep the order they were added in: the set-up record before the tear-down one.
  EXPECT_EQ(records(result.errors()), std::vector<std::string>({"In setUp(): M:R|12|source.cpp|t",
                                                                "unknown exception in teardown()|-1|<unknown>|t"}));
  EXPECT_EQ(records(result.failures()), std::vector<std::string>({"1 == 2|4242|scripted.cpp|t"}));
  EXPECT_EQ(result.testErrors(), 2);
  EXPECT_EQ(result.testFailures(), 1);
}

TEST(EmbeddedTestCase, PassingTestsLeaveASuccessfulResult) {
  std::vector<std::string> log;
  ScriptedTestCase a("a", log), b("b", log);
  TestResult result;
  a.run(&result);
  b.run(&result);
  EXPECT_TRUE(result.wasSuccessful());
  EXPECT_EQ(result.runTests(), 2);
  EXPECT_EQ(result.testErrors(), 0);
  EXPECT_EQ(result.testFailures(), 0);
}

// A result whose start of a test raises: nothing guards it.
class RaisingResult : public TestResult {
 public:
  // startTest is called outside myGuarded, so this exception leaves run before any step begins.
  void startTest(Test*) override { throw std::logic_error("no start"); }
};

TEST(EmbeddedTestCase, ARaisingStartLeavesRun) {
  std::vector<std::string> log;
  ScriptedTestCase test("t", log);
  RaisingResult result;
  EXPECT_THROW(test.run(&result), std::logic_error);
  // The empty log shows set-up never started.
  EXPECT_TRUE(log.empty());
}

TEST(EmbeddedTestCase, RunWithoutResultGivesANewOne) {
  std::vector<std::string> log;
  ScriptedTestCase test("t", log, StepAction::pass, StepAction::failAssertion);
  // run() without a result makes a new one through defaultResult; the unique_ptr owns it here.
  std::unique_ptr<TestResult> result(test.run());
  EXPECT_EQ(result->runTests(), 1);
  EXPECT_EQ(result->testFailures(), 1);
  // A fresh default result has counted nothing and is not stopped.
  std::unique_ptr<TestResult> fresh(test.defaultResult());
  EXPECT_EQ(fresh->runTests(), 0);
  EXPECT_FALSE(fresh->shouldStop());
}

TEST(EmbeddedTestCase, NamesAndCounts) {
  std::vector<std::string> log;
  ScriptedTestCase test("testCopy", log);
  EXPECT_STREQ(test.name().c_str(), "testCopy");
  EXPECT_EQ(test.countTestCases(), 1);
  ASSERT_EQ(test.getTestNames().size(), 1u);
  EXPECT_STREQ(test.getTestNames()[0].c_str(), "testCopy");
  // The expected text is the demangled dynamic type, with no namespace prefix, then "." and the
  // name.
  EXPECT_STREQ(test.toString().c_str(), "ScriptedTestCase.testCopy");
  EXPECT_FALSE(test.isTiming());
}

// --- timing lines -----------------------------------------------------------------------------

std::string runCapturingOutput(Test& test, TestResult& result) {
  // The timing line goes to standard output through printf, so gtest's stdout capture is needed to
  // see it.
  testing::internal::CaptureStdout();
  test.run(&result);
  return testing::internal::GetCapturedStdout();
}

TEST(EmbeddedTestCase, OneTimingLinePerReturningBody) {
  // Each number is printed with "%10.03f": ten characters with three decimals, so six leading
  // positions of spaces or digits.
  std::regex const line("CPU [ 0-9]{5}[0-9]\\.[0-9]{3}   ELAPSED [ 0-9]{5}[0-9]\\.[0-9]{3}\n");
  std::vector<std::string> log;
  // passing has a failing set-up and tear-down but a body that returns, so it still prints its
  // line.
  ScriptedTestCase passing("p", log, StepAction::raiseUtlExcept, StepAction::pass, StepAction::failAssertion);
  ScriptedTestCase failing("f", log, StepAction::pass, StepAction::failAssertion);
  ScriptedTestCase raising("r", log, StepAction::pass, StepAction::raiseStdException);
  TestResult result;

  // Timing is off at construction, so the first run prints nothing.
  EXPECT_EQ(runCapturingOutput(passing, result), "");  // the switch is off
  for (ScriptedTestCase* t : {&passing, &failing, &raising}) t->setTiming(true);
  std::string const out = runCapturingOutput(passing, result);
  EXPECT_TRUE(std::regex_match(out, line)) << out;  // set-up and tear-down do not matter
  // A body that throws, by a failed assertion or otherwise, prints no line.
  EXPECT_EQ(runCapturingOutput(failing, result), "");
  EXPECT_EQ(runCapturingOutput(raising, result), "");
}

// --- assertions -------------------------------------------------------------------------------

// The message of the assertion that f makes; "" when it passes.
template <class F>
std::string assertionMessage(F f) {
  try {
    f();
  } catch (UnitTestException const& e) {
    return e.message().c_str();
  }
  return "";
}

class AssertingTest : public TestCase {
 public:
  AssertingTest() : TestCase("asserting") {}
  void longs() {
    // The macro records the argument text as written, so "value++" appears unevaluated, and the
    // expected value is 6, taken before the increment.
    int iout[1] = {5};
    int isamp = 0;
    long value = 6;
    UnitTestAssertLongsEqual(iout[isamp], value++);
  }
};

TEST(EmbeddedAssertions, MessagesOfFailedChecks) {
  AssertingTest t;
  EXPECT_EQ(assertionMessage([&] { t.longs(); }), "got: 5 but expected: 6 for condition: iout[isamp] == value++ ");
  EXPECT_EQ(assertionMessage([&] { t.UnitTestAssertEquals(-3L, 4L, "a", "b", 1, "f"); }),
            "got: -3 but expected: 4 for condition: a == b ");
  // The delta's text appears in brackets after the condition.
  EXPECT_EQ(assertionMessage([&] { t.UnitTestAssertEquals(1.5, 2.0, 0.1, "x", "y", "d", 1, "f"); }),
            "got: 1.500000 but expected: 2.000000 for condition: x == y [ +/- d delta ]");
  EXPECT_EQ(assertionMessage([&] { t.UnitTestAssertEquals(hString("ab"), hString("cd"), "s", "t", 1, "f"); }),
            "got: 'ab' but expected: 'cd' for condition: s == t ");
  EXPECT_EQ(assertionMessage([&] { t.UnitTestAssertEqualsInt64(5000000000LL, -1LL, "big", "small", 1, "f"); }),
            "got: 5000000000 but expected: -1 for condition: big == small ");
  // assertImplementation uses the condition text as the whole message, with no "got ... expected"
  // part.
  EXPECT_EQ(assertionMessage([&] { t.assertImplementation(false, "x > 0", 1, "f"); }), "x > 0");
}

TEST(EmbeddedAssertions, FailuresCarryLineAndFile) {
  AssertingTest t;
  try {
    t.UnitTestAssertEquals(1L, 2L, "a", "b", 77, "some/file.cpp");
    FAIL() << "nothing thrown";
  } catch (UnitTestException const& e) {
    EXPECT_EQ(e.lineNumber(), 77);
    EXPECT_STREQ(e.fileName().c_str(), "some/file.cpp");
    EXPECT_STREQ(e.what(), "got: 1 but expected: 2 for condition: a == b ");
  }
  // The macro call sits two lines below, and the macro records __LINE__ where it is written.
  long const line = __LINE__ + 2;
  try {
    t.UnitTestAssert(1 + 1 == 3);
    FAIL() << "nothing thrown";
  } catch (UnitTestException const& e) {
    EXPECT_STREQ(e.what(), "1 + 1 == 3");
    EXPECT_EQ(e.lineNumber(), line);
    EXPECT_STREQ(e.fileName().c_str(), __FILE__);
  }
}

TEST(EmbeddedAssertions, DoublesWithinDeltaAndNotANumber) {
  AssertingTest t;
  double const nan = std::numeric_limits<double>::quiet_NaN();
  double const inf = std::numeric_limits<double>::infinity();
  struct Row {
    // Each row gives actual, expected, delta and whether the check should pass; the comments mark
    // the edge cases.
    double actual, expected, delta;
    bool passes;
  } const rows[] = {
      {1.0, 1.5, 0.5, true},    // the difference is exactly delta
      {1.5, 1.0, 0.5, true},    //
      {1.0, 1.5, 0.25, false},  //
      {2.0, 2.0, 0.0, true},    //
      {nan, 1.0, 0.5, false},   // a difference that is not a number fails
      {1.0, nan, 0.5, false},   //
      {nan, nan, 0.5, true},    // unless both are not a number
      {inf, inf, 0.0, true},    // or the values are equal
      {inf, -inf, 0.0, false},  //
      {1.0, inf, 1e300, false}, //
  };
  for (Row const& row : rows) {
    std::string const message =
        assertionMessage([&] { t.UnitTestAssertEquals(row.actual, row.expected, row.delta, "a", "e", "d", 1, "f"); });
    EXPECT_EQ(message.empty(), row.passes) << row.actual << " " << row.expected << " " << message;
  }
  // With "%lf", NaN prints as "nan".
  EXPECT_EQ(assertionMessage([&] { t.UnitTestAssertEquals(nan, 1.0, 0.5, "a", "e", "d", 1, "f"); }),
            "got: nan but expected: 1.000000 for condition: a == e [ +/- d delta ]");
}

TEST(EmbeddedAssertions, PassingChecksThrowNothing) {
  AssertingTest t;
  // Several passing checks share one lambda; any throw would end it and return its message.
  EXPECT_EQ(assertionMessage([&] {
              t.UnitTestAssertEquals(3L, 3L, "a", "b", 1, "f");
              t.UnitTestAssertEquals(hString("x"), hString("x"), "a", "b", 1, "f");
              t.UnitTestAssertEqualsInt64(1LL << 40, 1LL << 40, "a", "b", 1, "f");
              t.assertImplementation(true, "true", 1, "f");
            }),
            "");
}

TEST(EmbeddedUnitTestException, DefaultsAndCopies) {
  UnitTestException plain("text");
  // Without line and file, an exception reports -1 and "<unknown>".
  EXPECT_EQ(plain.lineNumber(), -1);
  EXPECT_STREQ(plain.fileName().c_str(), "<unknown>");
  UnitTestException placed("where", 9, "x.cpp");
  UnitTestException copy(placed);
  EXPECT_STREQ(copy.what(), "where");
  EXPECT_EQ(copy.lineNumber(), 9);
  EXPECT_STREQ(copy.fileName().c_str(), "x.cpp");
  // Assignment copies the message and line as well as the file.
  plain = placed;
  EXPECT_STREQ(plain.message().c_str(), "where");
  EXPECT_EQ(plain.lineNumber(), 9);
}

// --- test callers -----------------------------------------------------------------------------

// A fixture that logs its steps and its construction and destruction.
class LoggingFixture : public TestCase {
 public:
  // Static so the fixture, which TestCaller builds itself, can reach a log; each test points it at
  // its own vector before building.
  static std::vector<std::string>* log;
  explicit LoggingFixture(hString const& name) : TestCase(name) { log->push_back(std::string("made ") + name.c_str()); }
  ~LoggingFixture() override { log->push_back("deleted"); }
  void setUp() override { log->push_back("setUp"); }
  void tearDown() override { log->push_back("tearDown"); }
  void testOne() { log->push_back("testOne of " + std::string(name().c_str())); }
  void testRaises() { throw UtlExcept("bad", "LoggingFixture::testRaises", 3, "fixture.cpp"); }
};
std::vector<std::string>* LoggingFixture::log = nullptr;

TEST(EmbeddedTestCaller, RunsTheMethodOnItsOwnFixture) {
  std::vector<std::string> log;
  LoggingFixture::log = &log;
  {
    // The inner scope destroys the caller before the log check, so the fixture's deletion is
    // logged.
    TestCaller<LoggingFixture> caller("testOne", &LoggingFixture::testOne);
    TestResult result;
    caller.run(&result);
    EXPECT_TRUE(result.wasSuccessful());
    // toString names the TestCaller type, not the fixture, because typeid reads the caller's
    // dynamic type.
    EXPECT_STREQ(caller.toString().c_str(), "TestCaller<(anonymous namespace)::LoggingFixture>.testOne");
  }
  // The fixture is made with the caller's name, set up, run, torn down and deleted, in that order.
  EXPECT_EQ(log, std::vector<std::string>({"made testOne", "setUp", "testOne of testOne", "tearDown", "deleted"}));
}

TEST(EmbeddedTestCaller, AnExceptionOfTheMethodIsAnError) {
  std::vector<std::string> log;
  LoggingFixture::log = &log;
  TestCaller<LoggingFixture> caller("testRaises", &LoggingFixture::testRaises);
  TestResult result;
  caller.run(&result);
  // A UtlExcept from the test method becomes an error carrying its own line and file, under the
  // caller's name.
  EXPECT_EQ(records(result.errors()), std::vector<std::string>({"LoggingFixture::testRaises:bad|3|fixture.cpp|testRaises"}));
  EXPECT_TRUE(result.failures().empty());
}

}  // namespace
