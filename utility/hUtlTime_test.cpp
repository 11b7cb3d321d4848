/*
 * Checks the hUtl clocks against readings of the system clocks taken around each call. It also
 * checks the hour-minute-second texts in both directions, each through a table of inputs and
 * expected results.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <string>

#include "utility/hUtl.h"

namespace {

// Copies exactly length() bytes, so the comparison sees the whole hString even past an embedded
// null.
std::string str(hString const& s) { return std::string(s.c_str(), static_cast<std::size_t>(s.length())); }

TEST(hUtlTime, ClocksFollowTheSystemClocks) {
  long before = static_cast<long>(std::time(nullptr));
  long now = hUtl::unixTime();
  long after = static_cast<long>(std::time(nullptr));
  EXPECT_GE(now, before);
  // unixTime must fall between two std::time readings taken just before and just after it.
  EXPECT_LE(now, after);
  // time() reads the kernel's coarse clock, which may lag the precise one
  // by a tick: the precise time is bracketed by the precise clock.
  auto seconds = [] {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  };
  double preciseBefore = seconds();
  double precise = hUtl::theTime();
  double preciseAfter = seconds();
  EXPECT_GE(precise, preciseBefore - 1e-6);
  // The microsecond tolerance allows for gettimeofday dropping the finer digits that the chrono
  // clock keeps.
  EXPECT_LE(precise, preciseAfter + 1e-6);

  double cpu = hUtl::cpuTime();
  // The volatile accumulator keeps the loop from being optimised away, so some CPU time can pass;
  // only non-decrease is required, since the clock ticks are coarse.
  volatile double x = 0.0;
  for (int i = 0; i < 100000; ++i) x = x + i;
  EXPECT_GE(cpu, 0.0);
  EXPECT_GE(hUtl::cpuTime(), cpu);
}

TEST(hUtlTime, HoursMinutesSecondsTexts) {
  struct Whole {
    unsigned seconds;
    char const* text;
  };
  // The largest unsigned, 4294967295, gives 1193046 hours, which shows the hour field grows
  // without limit.
  Whole const whole[] = {
      {0, "0:00:00"}, {59, "0:00:59"}, {3725, "1:02:05"}, {90000, "25:00:00"}, {4294967295u, "1193046:28:15"},
  };
  for (Whole const& c : whole) EXPECT_EQ(str(hUtl::timeToHHMMSS(c.seconds)), c.text) << c.seconds;

  struct Fraction {
    double seconds;
    char const* text;
  };
  Fraction const fractions[] = {
      {61.5, "0:01:01.50"}, {0.0, "0:00:00.00"}, {3725.25, "1:02:05.25"}, {90000.0, "25:00:00.00"},
      {-5.0, "0:00:00.00"},  // no negative times
  };
  // The -5.0 case passes only because negative inputs are clamped to zero before formatting.
  for (Fraction const& c : fractions) EXPECT_EQ(str(hUtl::timeToHHMMSSss(c.seconds)), c.text) << c.seconds;
}

TEST(hUtlTime, ReadingHoursMinutesSeconds) {
  struct Case {
    char const* text;
    double seconds;
  };
  // "0:0:0" is accepted because %u does not demand two digits; "a:b:c" and "" fail the three-field
  // count.
  Case const cases[] = {
      {"1:02:05.5", 3725.5}, {"1:02:05", 3725.0}, {"25:00:00", 90000.0}, {"0:0:0", 0.0},
      {"1:02", -1.0},        {"", -1.0},          {"a:b:c", -1.0},      {"1:02:-3", -1.0},
  };
  for (Case const& c : cases) EXPECT_DOUBLE_EQ(hUtl::timeFromHHMMSS(c.text), c.seconds) << c.text;
}

}  // namespace
