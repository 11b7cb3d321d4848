/*
 * Checks TestSuite with ScriptedTestCase entries that append each step to a shared log. Covers run
 * order, naming of nested suites, selection by exact name, the stop flag, passing on the timing
 * switch, and deleteContents. The log shows which tests started and in what order.
 */
#include "selftest/TestSuite.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "selftest/TestResult.h"
#include "selftest/testing/ScriptedTestCase.h"

namespace {

// Converts to std::string so that EXPECT_EQ can compare the lists and print them readably.
std::vector<std::string> texts(std::vector<hString> const& names) {
  std::vector<std::string> out;
  for (hString const& n : names) out.push_back(n.c_str());
  return out;
}

// A suite "S" of the passing tests a, b and c logging to log.
TestSuite* suiteOfThree(std::vector<std::string>& log) {
  TestSuite* suite = new TestSuite("S");
  for (char const* name : {"a", "b", "c"}) suite->addTest(new ScriptedTestCase(name, log));
  return suite;
}

TEST(EmbeddedTestSuite, EmptySuite) {
  TestSuite suite("Nothing");
  TestResult result;
  suite.run(&result);
  EXPECT_EQ(result.runTests(), 0);
  EXPECT_TRUE(result.wasSuccessful());
  EXPECT_EQ(suite.countTestCases(), 0);
  EXPECT_TRUE(suite.getTestNames().empty());
  EXPECT_STREQ(suite.toString().c_str(), "suite Nothing");
  EXPECT_STREQ(suite.name().c_str(), "Nothing");
}

TEST(EmbeddedTestSuite, RunsItsTestsInOrder) {
  std::vector<std::string> log;
  std::unique_ptr<TestSuite> suite(suiteOfThree(log));
  TestResult result;
  suite->run(&result);
  // Each test's setUp, runTest and tearDown all finish before the next test's setUp.
  EXPECT_EQ(log, std::vector<std::string>({"a.setUp", "a.runTest", "a.tearDown", "b.setUp", "b.runTest",
                                           "b.tearDown", "c.setUp", "c.runTest", "c.tearDown"}));
  EXPECT_EQ(result.runTests(), 3);
  EXPECT_EQ(suite->countTestCases(), 3);
}

TEST(EmbeddedTestSuite, NamesOfSingleTestsAndOfNestedSuites) {
  std::vector<std::string> log;
  TestSuite outer("AttributeHelper");
  outer.addTest(new ScriptedTestCase("testCopy", log));
  outer.addTest(suiteOfThree(log));  // several cases: their names unchanged
  TestSuite* single = new TestSuite("Single");
  single->addTest(new ScriptedTestCase("only", log));
  outer.addTest(single);  // one case: named like a test
  EXPECT_EQ(texts(outer.getTestNames()),
            std::vector<std::string>({"AttributeHelper::testCopy", "S::a", "S::b", "S::c", "AttributeHelper::Single"}));
  // One single test, the three of "S" and the one of "Single" make 1 + 3 + 1 = 5.
  EXPECT_EQ(outer.countTestCases(), 5);
  TestResult result;
  outer.run(&result);
  EXPECT_EQ(result.runTests(), 5);
}

// The selection must equal the name: "zz" matches nothing, and " b" matches nothing because only
// an all-blank selection is treated as empty.
TEST(EmbeddedTestSuite, SelectionByName) {
  struct Row {
    char const* selection;
    std::vector<std::string> started;
  } const rows[] = {
      {"b", {"b.setUp"}},
      {"", {"a.setUp", "b.setUp", "c.setUp"}},
      {" \t  ", {"a.setUp", "b.setUp", "c.setUp"}},  // blanks and tabs select everything
      {"zz", {}},
      {" b", {}},
  };
  for (Row const& row : rows) {
    std::vector<std::string> log;
    std::unique_ptr<TestSuite> suite(suiteOfThree(log));
    suite->setSelection(row.selection);
    TestResult result;
    suite->run(&result);
    std::vector<std::string> started;
    for (std::string const& entry : log)
      if (entry.find(".setUp") != std::string::npos) started.push_back(entry);
    EXPECT_EQ(started, row.started) << "'" << row.selection << "'";
    // Tests left out by the selection are not started, so runTests equals the number of setUp
    // entries.
    EXPECT_EQ(result.runTests(), static_cast<int>(row.started.size())) << "'" << row.selection << "'";
  }
}

// The first test's tearDown stops the result, so "b" never starts, and the outer suite's "c" does
// not run later either; only one test is counted.
TEST(EmbeddedTestSuite, StopEndsTheRunBeforeTheNextTest) {
  std::vector<std::string> log;
  TestResult result;
  TestSuite suite("S");
  auto* stopping = new ScriptedTestCase("a", log, StepAction::pass, StepAction::stopResult);
  stopping->setResultToStop(&result);
  suite.addTest(stopping);
  suite.addTest(new ScriptedTestCase("b", log));
  TestSuite outer("Outer");
  outer.addTest(new ScriptedTestCase("c", log));
  suite.run(&result);
  EXPECT_TRUE(result.shouldStop());
  EXPECT_EQ(log, std::vector<std::string>({"a.setUp", "a.runTest", "a.tearDown"}));
  outer.run(&result);  // the flag stays set for every later suite
  EXPECT_EQ(result.runTests(), 1);
  EXPECT_EQ(log.size(), 3u);
}

TEST(EmbeddedTestSuite, HandsItsTimingSwitchToItsTests) {
  std::vector<std::string> log;
  TestSuite suite("S");
  auto* a = new ScriptedTestCase("a", log);
  auto* b = new ScriptedTestCase("b", log, StepAction::pass, StepAction::failAssertion);
  suite.addTest(a);
  suite.addTest(b);
  // The switch is set on the suite, and run copies it onto each test just before running it.
  suite.setTiming(true);
  TestResult result;
  testing::internal::CaptureStdout();
  suite.run(&result);
  std::string const out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(a->isTiming());
  EXPECT_TRUE(b->isTiming());
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;  // b's body did not return
  EXPECT_EQ(out.rfind("CPU ", 0), 0u) << out;
}

TEST(EmbeddedTestSuite, DeleteContentsEmptiesIt) {
  std::vector<std::string> log;
  std::unique_ptr<TestSuite> suite(suiteOfThree(log));
  // After deleteContents the suite holds no test, so a run logs nothing.
  suite->deleteContents();
  EXPECT_EQ(suite->countTestCases(), 0);
  TestResult result;
  suite->run(&result);
  EXPECT_TRUE(log.empty());
}

}  // namespace
