#ifndef SELFTEST_TESTRESULT_H
#define SELFTEST_TESTRESULT_H

#include <vector>

class Test;
class TestFailure;
class UnitTestException;

// What a run of tests gave: the errors (exceptions other than failed
// assertions) and failures (failed assertions) as TestFailure records that it
// owns, the number of tests started, and a stop flag that ends suite runs.
//
// Every operation except setSynchronizationObject and destruction runs
// between lock() and unlock() of the synchronization object, so that a runner
// whose threads share one result installs a locking one; the default object
// does not lock. The lists returned by errors() and failures() are not guarded.
class TestResult {
 public:
  // The guard around the result's operations; this default does nothing.
  // unlock() must not raise.
  class SynchronizationObject {
   public:
    SynchronizationObject();
    virtual ~SynchronizationObject();
    virtual void lock();
    virtual void unlock();
  };

  TestResult();
  // Deletes every record (and so its exception), then the synchronization object.
  virtual ~TestResult();

  // Records an error / a failure of the test, with the test's current name.
  // The result owns the exception from the call on, also when it raises.
  virtual void addError(Test* test, UnitTestException* e);
  virtual void addFailure(Test* test, UnitTestException* e);
  // Counts one test started.
  virtual void startTest(Test* test);
  // Nothing besides the locking.
  virtual void endTest(Test* test);

  // The number of tests started.
  virtual int runTests();
  virtual int testErrors();
  virtual int testFailures();
  // True when neither an error nor a failure was recorded.
  virtual bool wasSuccessful();
  virtual bool shouldStop();
  // Sets the stop flag for good: suites run on this result start no further test.
  virtual void stop();
  virtual std::vector<TestFailure*>& errors();
  virtual std::vector<TestFailure*>& failures();

  // Deletes the current synchronization object and takes ownership of this
  // one (null: a new default object).
  virtual void setSynchronizationObject(SynchronizationObject* sync);

  TestResult(TestResult const&) = delete;
  TestResult& operator=(TestResult const&) = delete;

 protected:
  // Holds the synchronization object's lock for a scope.
  class ExclusiveZone {
   public:
    explicit ExclusiveZone(SynchronizationObject* sync);
    ~ExclusiveZone();
    ExclusiveZone(ExclusiveZone const&) = delete;
    ExclusiveZone& operator=(ExclusiveZone const&) = delete;

   private:
    SynchronizationObject* mySync;
  };

  std::vector<TestFailure*> myErrors;
  std::vector<TestFailure*> myFailures;
  int myRunTests;
  bool myStop;
  SynchronizationObject* mySyncObject;

 private:
  void myAdd(std::vector<TestFailure*>& list, Test* test, UnitTestException* e);
};

#endif
