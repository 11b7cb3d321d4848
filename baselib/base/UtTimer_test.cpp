/*
 * Checks the timer routines' misuse messages, the totals of running and stopped clocks, and that
 * clocks are independent. The clocks are shared by the whole process, so each test uses its own
 * numbers. Clocks 3, 4 and 6 must stay uninitialised throughout the suite for the message cases to
 * hold. spin burns processor and wall time so that the totals have something to measure. errorsOf
 * captures what a call writes to standard error so it can be compared exactly.
 */
#include "baselib/base/UtTimer.h"

#include <gtest/gtest.h>
#include <sys/time.h>
#include <sys/times.h>
#include <unistd.h>

#include <string>

namespace {

double wallSeconds() {
  struct timeval now;
  gettimeofday(&now, nullptr);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_usec) / 1e6;
}

// This reads the same user and system ticks as the library does, so spin can wait for processor
// time.
clock_t processTicks() {
  struct tms t;
  times(&t);
  return t.tms_utime + t.tms_stime;
}

// Keeps the processor busy until the process has used at least `ticks` more
// clock ticks and `seconds` of wall-clock time have passed (at most 10 s).
void spin(clock_t ticks, double seconds) {
  double const start = wallSeconds();
  clock_t const startTicks = processTicks();
  volatile double sink = 0;
  // Both targets must be met, but the 10-second cap ends the loop even if the ticks never arrive.
  while ((processTicks() - startTicks < ticks || wallSeconds() - start < seconds) && wallSeconds() - start < 10) {
    // Writing to the volatile sink keeps this busy loop from being optimised away.
    for (int i = 0; i < 10000; ++i) sink = sink + i * 0.5;
  }
}

// What a call printed on standard error.
template <class Call>
std::string errorsOf(Call call) {
  testing::internal::CaptureStderr();
  call();
  return testing::internal::GetCapturedStderr();
}

TEST(UtTimer, ClockMessages) {
  struct Case {
    char const* what;
    // A plain function pointer holds each case's lambda, so these lambdas capture nothing.
    void (*call)();
    std::string printed;
  };
  Case const cases[] = {
      {"init of clock 11", [] { UT_tminit(11); }, " Clock numbers must be 0-10\n"},
      {"init of clock -1", [] { UT_tminit(-1); }, " Clock numbers must be 0-10\n"},
      {"start of clock 12", [] { UT_tmstart(12); }, " Clock numbers must be 0-10\n"},
      {"start of a clock never initialised", [] { UT_tmstart(3); }, " Clock 3 has not been initialised.\n"},
      {"stop of a clock never initialised", [] { UT_tmstop(4); }, " Clock 4 has not been initialised.\n"},
      {"stop of a stopped clock",
       [] {
         UT_tminit(5);
         UT_tmstop(5);
         // Only this second stop is a misuse. The first one stops the clock that init started.
         UT_tmstop(5);
       },
       " Clock 5 in not running.\n"},
      {"by reference",
       [] {
         // The lower-case routines read the clock number through the pointer at each call, so
         // changing it to 10 redirects the last call. The expected output is two messages in
         // order.
         int32_t clock = 0;
         ut_tminit_(&clock);
         ut_tmstop_(&clock);
         ut_tmstop_(&clock);
         clock = 10;
         ut_tmstart_(&clock);
       },
       " Clock 0 in not running.\n Clock 10 has not been initialised.\n"},
      {"proper use",
       [] {
         UT_tminit(10);
         UT_tmstop(10);
         UT_tmstart(10);
         UT_tmstop(10);
       },
       ""},
  };
  for (Case const& c : cases) EXPECT_EQ(errorsOf(c.call), c.printed) << c.what;
}

TEST(UtTimer, ReadingAClockNeverInitialisedChangesNothing) {
  double elapsed = -1;
  double processor = -2;
  EXPECT_EQ(errorsOf([&] { UT_tmtime(6, &elapsed, &processor); }), " Clock 6 has not been initialised.\n");
  // A failed reading leaves the outputs untouched.
  EXPECT_EQ(elapsed, -1);
  EXPECT_EQ(processor, -2);
  int32_t clock = 11;
  EXPECT_EQ(errorsOf([&] { ut_tmtime_(&clock, &elapsed, &processor); }), " Clock numbers must be 0-10\n");
  EXPECT_EQ(elapsed, -1);
}

TEST(UtTimer, RunningClockReadsTheTimeUpToTheCallAndGoesOnRunning) {
  UT_tminit(2);
  // At least 2 ticks are used, so the processor total is above zero despite the tick resolution.
  spin(2, 0.05);
  double elapsed = 0;
  double processor = 0;
  UT_tmtime(2, &elapsed, &processor);
  EXPECT_GE(elapsed, 0.05);
  EXPECT_GT(processor, 0.0);
  // Still running: a second reading is later, and stopping it is no misuse.
  spin(0, 0.01);
  double elapsed2 = 0;
  double processor2 = 0;
  int32_t clock = 2;
  ut_tmtime_(&clock, &elapsed2, &processor2);
  EXPECT_GE(elapsed2, elapsed + 0.01);
  EXPECT_GE(processor2, processor);
  // The clock is still running after the readings, so this stop prints nothing.
  EXPECT_EQ(errorsOf([] { UT_tmstop(2); }), "");
}

TEST(UtTimer, StoppedClockKeepsItsTotalsAndAddsLaterRuns) {
  UT_tminit(7);
  spin(0, 0.02);
  UT_tmstop(7);
  double elapsed = 0;
  double processor = 0;
  UT_tmtime(7, &elapsed, &processor);
  EXPECT_GE(elapsed, 0.02);
  // Time while stopped is not counted.
  spin(0, 0.05);
  double stillElapsed = 0;
  double stillProcessor = 0;
  UT_tmtime(7, &stillElapsed, &stillProcessor);
  // A stopped clock is not restarted by UT_tmtime, so the readings are exactly equal.
  EXPECT_EQ(stillElapsed, elapsed);
  EXPECT_EQ(stillProcessor, processor);
  // A second run adds to the totals.
  UT_tmstart(7);
  spin(0, 0.02);
  UT_tmstop(7);
  double total = 0;
  UT_tmtime(7, &total, &processor);
  EXPECT_GE(total, elapsed + 0.02);
  // Initialising clears the totals: what is left is the moment between the two calls.
  double const before = wallSeconds();
  UT_tminit(7);
  UT_tmstop(7);
  double const after = wallSeconds();
  UT_tmtime(7, &total, &processor);
  // The 1e-6 allows for the microsecond resolution of the readings.
  EXPECT_LE(total, after - before + 1e-6);
}

TEST(UtTimer, ClocksAreIndependent) {
  UT_tminit(0);
  double const before = wallSeconds();
  UT_tminit(1);
  UT_tmstop(1);
  double const after = wallSeconds();
  spin(0, 0.03);
  double elapsed0 = 0;
  double elapsed1 = 0;
  double processor = 0;
  UT_tmtime(0, &elapsed0, &processor);
  UT_tmtime(1, &elapsed1, &processor);
  EXPECT_GE(elapsed0, 0.03);
  // Clock 1's run lies between the two wall readings, while clock 0 ran through the spin.
  EXPECT_LE(elapsed1, after - before + 1e-6);
}

}  // namespace
