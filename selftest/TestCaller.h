#ifndef SELFTEST_TESTCALLER_H
#define SELFTEST_TESTCALLER_H

#include "selftest/TestCase.h"

// A test case that runs one test method of a fixture class (itself a
// TestCase) on a fixture object of its own, made with the test's name: the
// fixture's setUp, the method, the fixture's tearDown. The caller owns the
// fixture.
//
//   suite->addTest(new TestCaller<AttributeHelperUnitTest>("testCopy", &AttributeHelperUnitTest::testCopy));
template <class Fixture>
class TestCaller : public TestCase {
 public:
  typedef void (Fixture::*TestMethod)();

  TestCaller(hString const& name, TestMethod test) : TestCase(name), myTest(test), myFixture(new Fixture(name)) {}
  ~TestCaller() override { delete myFixture; }

  void setUp() override { myFixture->setUp(); }
  void tearDown() override { myFixture->tearDown(); }
  void runTest() override { (myFixture->*myTest)(); }

 private:
  TestMethod myTest;
  Fixture* myFixture;
};

#endif
