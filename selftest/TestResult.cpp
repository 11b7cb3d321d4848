/*
 * Collects the outcome of test runs: a count of started tests, lists of errors and failures, and a
 * stop flag. Every member works inside an ExclusiveZone on the synchronization object, whose
 * default lock and unlock do nothing; setSynchronizationObject installs another one. The result
 * owns its records and its synchronization object.
 */
#include "selftest/TestResult.h"

#include <memory>

#include "selftest/Test.h"
#include "selftest/TestFailure.h"
#include "selftest/UnitTestException.h"

TestResult::SynchronizationObject::SynchronizationObject() = default;
TestResult::SynchronizationObject::~SynchronizationObject() = default;
void TestResult::SynchronizationObject::lock() {}
void TestResult::SynchronizationObject::unlock() {}

// Locks on construction and unlocks on destruction, so each member holds the lock for its whole
// body.
TestResult::ExclusiveZone::ExclusiveZone(SynchronizationObject* sync) : mySync(sync) { mySync->lock(); }
TestResult::ExclusiveZone::~ExclusiveZone() { mySync->unlock(); }

TestResult::TestResult() : myRunTests(0), myStop(false), mySyncObject(new SynchronizationObject) {}

TestResult::~TestResult() {
  for (TestFailure* f : myErrors) delete f;
  for (TestFailure* f : myFailures) delete f;
  delete mySyncObject;
}

void TestResult::myAdd(std::vector<TestFailure*>& list, Test* test, UnitTestException* e) {
  // The exception stays under a unique_ptr until the record takes it, so a throw while making or
  // storing the record frees it rather than leaking it.
  std::unique_ptr<UnitTestException> exception(e);
  ExclusiveZone zone(mySyncObject);
  // The test's name is copied now, so the record keeps the name the test had at this moment.
  std::unique_ptr<TestFailure> failure(new TestFailure(test, exception.get(), test->name()));
  exception.release();
  list.push_back(failure.get());
  failure.release();
}

void TestResult::addError(Test* test, UnitTestException* e) { myAdd(myErrors, test, e); }

void TestResult::addFailure(Test* test, UnitTestException* e) { myAdd(myFailures, test, e); }

void TestResult::startTest(Test*) {
  ExclusiveZone zone(mySyncObject);
  // Only startTest counts; endTest just takes and releases the lock.
  ++myRunTests;
}

void TestResult::endTest(Test*) { ExclusiveZone zone(mySyncObject); }

int TestResult::runTests() {
  ExclusiveZone zone(mySyncObject);
  return myRunTests;
}

int TestResult::testErrors() {
  ExclusiveZone zone(mySyncObject);
  return static_cast<int>(myErrors.size());
}

int TestResult::testFailures() {
  ExclusiveZone zone(mySyncObject);
  return static_cast<int>(myFailures.size());
}

bool TestResult::wasSuccessful() {
  ExclusiveZone zone(mySyncObject);
  return myErrors.empty() && myFailures.empty();
}

bool TestResult::shouldStop() {
  ExclusiveZone zone(mySyncObject);
  return myStop;
}

void TestResult::stop() {
  ExclusiveZone zone(mySyncObject);
  myStop = true;
}

std::vector<TestFailure*>& TestResult::errors() {
  // The lock covers only fetching the reference; reading the list afterwards happens outside it.
  ExclusiveZone zone(mySyncObject);
  return myErrors;
}

std::vector<TestFailure*>& TestResult::failures() {
  ExclusiveZone zone(mySyncObject);
  return myFailures;
}

void TestResult::setSynchronizationObject(SynchronizationObject* sync) {
  // Passing the installed object again is a no-op, so it is never deleted while in use; passing
  // null installs a new do-nothing object.
  if (sync == mySyncObject) return;
  delete mySyncObject;
  mySyncObject = sync != nullptr ? sync : new SynchronizationObject;
}
