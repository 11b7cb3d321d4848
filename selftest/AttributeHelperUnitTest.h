#ifndef SELFTEST_ATTRIBUTEHELPERUNITTEST_H
#define SELFTEST_ATTRIBUTEHELPERUNITTEST_H

#include "framework/Project.h"
#include "selftest/TestCase.h"
#include "utility/hHandle.h"

class TestSuite;

// The self-test suite "AttributeHelper": seventeen tests that run the static
// operations of AttributeHelper on attributes built in memory and pin down
// what they must do (copies by range and by list, re-sizing, keeping
// instances, searches, time gates, checksums, noise, nearest times, dumps).
// Nothing in the system runs it; a runner does:
//
//   TestSuite* suite = AttributeHelperUnitTest::suite();
//   TestResult result;
//   suite->run(&result);
class AttributeHelperUnitTest : public TestCase {
 public:
  explicit AttributeHelperUnitTest(hString const& name);
  ~AttributeHelperUnitTest() override;

  // A new suite "AttributeHelper" of the seventeen tests, each named after its
  // method; the caller owns it.
  static TestSuite* suite();

  // Makes a fresh unit-test project (no test reads it).
  void setUp() override;
  void tearDown() override;

  void testReallocate();
  void testCopyRange();
  void testCopy();
  void testCopyVariableLength();
  void testNotVariableLength();
  void testLengthsValid();
  void testKeepInstances();
  void testTimegate();
  void testTimegateExtend();
  void testTimeGatePartial();
  void testDump();
  void testFindInstances();
  void testCreateNoise();
  void testCopyWithZeros();
  void testCRC();
  void testFindNearestTime();
  void testCopyList();

 private:
  hHandle<Project> myProject;
};

#endif
