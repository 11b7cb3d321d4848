/*
 * Keeps owned tests in insertion order and runs, counts and names them. run checks the result's
 * stop flag before each test and skips any test whose name differs from a non-blank selection.
 */
#include "selftest/TestSuite.h"

#include "selftest/TestResult.h"

TestSuite::TestSuite(hString const& name) : myName(name) {}

TestSuite::~TestSuite() { deleteContents(); }

void TestSuite::run(TestResult* result) {
  for (Test* test : myTests) {
    // The flag is read before each test, so a test that stops the result still finishes, and only
    // the tests after it are dropped.
    if (result->shouldStop()) break;
    // isEmpty is true for a text of blanks and tabs alone.
    if (mySelection.isEmpty() || mySelection == test->name()) {
      test->setTiming(isTiming());
      test->run(result);
    }
  }
}

int TestSuite::countTestCases() const {
  int count = 0;
  for (Test const* test : myTests) count += test->countTestCases();
  return count;
}

hString TestSuite::toString() const { return hString("suite ") + myName; }

hString TestSuite::name() const { return myName; }

std::vector<hString> TestSuite::getTestNames() const {
  std::vector<hString> names;
  for (Test const* test : myTests) {
    // A test of several cases, such as a nested suite, gives its own names; a one-case suite is
    // named like a single test, for example "AttributeHelper::Single".
    if (test->countTestCases() > 1) {
      for (hString const& name : test->getTestNames()) names.push_back(name);
    } else {
      names.push_back(myName + "::" + test->name());
    }
  }
  return names;
}

void TestSuite::deleteContents() {
  for (Test* test : myTests) delete test;
  // Clearing the list keeps the destructor from deleting the same tests a second time.
  myTests.clear();
}

void TestSuite::addTest(Test* test) { myTests.push_back(test); }

void TestSuite::setSelection(hString const& selection) { mySelection = selection; }

hString const& TestSuite::getSelection() const { return mySelection; }
