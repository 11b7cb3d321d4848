/*
 * Stores one recorded failure or error; the record deletes its exception on destruction, while the
 * test it points to stays with the caller.
 */
#include "selftest/TestFailure.h"

#include "selftest/UnitTestException.h"

TestFailure::TestFailure(Test* failedTest, UnitTestException* thrownException, hString const& testName)
    : myFailedTest(failedTest), myThrownException(thrownException), myTestName(testName) {}

TestFailure::~TestFailure() { delete myThrownException; }

Test* TestFailure::failedTest() const { return myFailedTest; }
UnitTestException* TestFailure::thrownException() const { return myThrownException; }
hString const& TestFailure::testName() const { return myTestName; }
