/*
 * Checks the embedded AttributeHelper suite from outside with Google Test. It verifies that
 * suite() builds seventeen tests named "AttributeHelper::<method>" in a fixed order. It also
 * checks that running the whole suite, or each test alone through setSelection, leaves a
 * successful TestResult, and that a fixture tolerates a repeated setUp. When a run fails, describe
 * prints every recorded error and failure so the gtest message shows what went wrong.
 */
#include "selftest/AttributeHelperUnitTest.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "selftest/TestFailure.h"
#include "selftest/TestResult.h"
#include "selftest/TestSuite.h"
#include "selftest/UnitTestException.h"
#include "utility/MessageHandling.h"

namespace {

// The method names in the order suite() must add them; the order check and the one-by-one run both
// read this list.
std::vector<std::string> const kTestNames = {
    "testReallocate",    "testCopyRange",        "testCopy",          "testCopyVariableLength",
    "testNotVariableLength", "testLengthsValid", "testKeepInstances", "testTimegate",
    "testTimegateExtend", "testTimeGatePartial", "testDump",          "testFindInstances",
    "testCreateNoise",   "testCopyWithZeros",    "testCRC",           "testFindNearestTime",
    "testCopyList"};

// Every record of the result, one line each.
std::string describe(TestResult& result) {
  std::ostringstream out;
  // Errors are printed before failures, and comparing each list's address with that of errors()
  // picks the label for its records.
  for (auto* list : {&result.errors(), &result.failures()}) {
    for (TestFailure const* f : *list) {
      // Message, file and line come from the exception the record holds, not from the test object.
      UnitTestException const* e = f->thrownException();
      out << (list == &result.errors() ? "error in " : "failure in ") << f->testName().c_str() << ": "
          << e->message().c_str() << " (" << e->fileName().c_str() << ":" << e->lineNumber() << ")\n";
    }
  }
  return out.str();
}

class AttributeHelperSuite : public ::testing::Test {
 protected:
  // The helpers report their refusals, which the suite expects, quietly.
  MessageHandling quiet{MessageHandling::optionException, nullptr};
};

TEST_F(AttributeHelperSuite, HoldsTheSeventeenTestsInOrder) {
  std::unique_ptr<TestSuite> suite(AttributeHelperUnitTest::suite());
  EXPECT_STREQ(suite->name().c_str(), "AttributeHelper");
  EXPECT_EQ(suite->countTestCases(), 17);
  std::vector<std::string> names;
  for (hString const& name : suite->getTestNames()) names.push_back(name.c_str());
  std::vector<std::string> expected;
  for (std::string const& name : kTestNames) expected.push_back("AttributeHelper::" + name);
  EXPECT_EQ(names, expected);
}

TEST_F(AttributeHelperSuite, PassesAgainstTheAttributeHelpers) {
  std::unique_ptr<TestSuite> suite(AttributeHelperUnitTest::suite());
  TestResult result;
  suite->run(&result);
  EXPECT_EQ(result.runTests(), 17);
  EXPECT_TRUE(result.wasSuccessful()) << describe(result);
}

// Each test alone, through the selection, so that a failure names its test.
TEST_F(AttributeHelperSuite, EachTestPassesAlone) {
  for (std::string const& name : kTestNames) {
    std::unique_ptr<TestSuite> suite(AttributeHelperUnitTest::suite());
    // The bare method name is given to setSelection; the run count of 1 below checks that it picks
    // out exactly one test.
    suite->setSelection(name.c_str());
    TestResult result;
    suite->run(&result);
    EXPECT_EQ(result.runTests(), 1) << name;
    EXPECT_TRUE(result.wasSuccessful()) << describe(result);
  }
}

TEST_F(AttributeHelperSuite, ATestRunsOnAFreshFixture) {
  AttributeHelperUnitTest fixture("testCopy");
  fixture.setUp();
  // The fixture is built and run directly, without a TestCaller, and checking the name afterwards
  // confirms it kept the name it was made with.
  fixture.setUp();  // a second set-up replaces the project
  fixture.testCopy();
  fixture.tearDown();
  EXPECT_STREQ(fixture.name().c_str(), "testCopy");
}

}  // namespace
