#ifndef SELFTEST_TESTSUITE_H
#define SELFTEST_TESTSUITE_H

#include <vector>

#include "selftest/Test.h"
#include "utility/hString.h"

// A named, ordered list of tests that runs them one after the other; it owns
// them from addTest on. A selection name limits a run to the tests of that
// name; a selection that is empty or holds only blanks and tabs runs them all.
//
//   TestSuite* suite = new TestSuite("Sums");
//   suite->addTest(new TestCaller<SumTest>("testSum", &SumTest::testSum));
//   suite->run(&result);
class TestSuite : public Test {
 public:
  explicit TestSuite(hString const& name);
  // Deletes the tests.
  ~TestSuite() override;

  // Runs the selected tests in order, with this suite's timing switch, until
  // the result's stop flag is set; tests left out are not counted.
  void run(TestResult* result) override;
  // The sum over the tests.
  int countTestCases() const override;
  // "suite " and the name.
  hString toString() const override;
  hString name() const override;
  // "<suite name>::<test name>" for each single test; the names of a test of
  // several cases unchanged.
  std::vector<hString> getTestNames() const override;
  // Deletes every test; the suite is empty afterwards.
  virtual void deleteContents();

  // Appends the test, which the suite then owns.
  void addTest(Test* test);
  // The name of the one test to run (blank: all).
  void setSelection(hString const& selection);
  hString const& getSelection() const;

 private:
  std::vector<Test*> myTests;
  hString myName;
  hString mySelection;
};

#endif
