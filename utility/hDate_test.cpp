/*
 * Tests hDate's conversion between a seconds count and calendar fields in both modes, under zone
 * rules set through TZ. The fixture restores the process environment after each case, and useZone
 * makes the C library reread TZ. The cases cover the 0..INT32_MAX range and invalid dates, the two
 * fixed text forms and their errors, the setters' range checks and calendar normalisation, add()
 * and summer time, arithmetic, comparisons, the other text forms and copying. Most cases build
 * fresh dates from kJan7 or from small counts, so every expected value can be worked out by hand.
 */
#include "utility/hDate.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <regex>
#include <string>

#include "utility/UtlExcept.h"
#include "utility/testing/ScopedEnvironment.h"
#include "utility/testing/TestSupport.h"

namespace {

// Zone rules written out, so that the tests do not depend on the system's
// zone database: Central European time with summer time, and US Eastern.
char const* const kBerlin = "CET-1CEST,M3.5.0,M10.5.0/3";
// In POSIX TZ form the offset counts hours west of UTC, so CET-1 is UTC+1 and EST5 is UTC-5. The
// Berlin rule switches on the last Sundays of March and October, changing back at 03:00. The New
// York rule switches on the second Sunday of March and the first Sunday of November.
char const* const kNewYork = "EST5EDT,M3.2.0,M11.1.0";

void useZone(char const* zone) {
  // Overwrite is 1, so any TZ already set is replaced.
  setenv("TZ", zone, 1);
  // Makes localtime and mktime reread TZ; without it they could keep converting with the previous
  // zone.
  tzset();
}

// Copies exactly length() bytes instead of reading up to a NUL, so gtest compares and prints the
// whole text.
std::string str(hString const& s) { return std::string(s.c_str(), static_cast<std::size_t>(s.length())); }

// "<reason>|<method>" of the UtlExcept that f raises, or "" when it raises none.
template <class F>
std::string reasonOf(F f) {
  return reasonAndMethod(f, "");
}

// Each case may choose the zone; the zone of the process comes back at its end.
class hDateTest : public ::testing::Test {
 protected:
  // The environment is restored before tzset, so the library reloads the restored TZ and the next
  // case starts from the process zone.
  void TearDown() override {
    myEnvironment.restore();
    tzset();
  }

 private:
  ScopedEnvironment myEnvironment;
};

// 2005-01-07 12:04:05 UTC.
long const kJan7 = 1105099445L;

TEST_F(hDateTest, EpochInUtc) {
  useZone(kBerlin);  // the zone must not matter for a UTC date
  hDate d(0, false);
  EXPECT_TRUE(d.isValid());
  EXPECT_FALSE(d.isLocalTime());
  EXPECT_EQ(d.getSeconds(), 0);
  EXPECT_EQ(d.getYear(), 1970);
  EXPECT_EQ(d.getMonth(), 1);
  EXPECT_EQ(d.getDay(), 1);
  EXPECT_EQ(d.getHour(), 0);
  EXPECT_EQ(d.getMinute(), 0);
  EXPECT_EQ(d.getSecond(), 0);
  EXPECT_FALSE(d.isDST());
  // 1970 splits into century 19, full century 1900 and year of century 70.
  EXPECT_EQ(d.getCentury(), 19);
  EXPECT_EQ(d.getCenturyFull(), 1900);
  EXPECT_EQ(d.getCenturyYear(), 70);
  EXPECT_EQ(str(d.getFormatted(hDate::formatLONG)), "19700101000000");
  EXPECT_EQ(str(d.getFormatted(hDate::formatKELVO)), "01-Jan-1970 00:00:00");
  EXPECT_EQ(str(d.getDate()), "01-Jan-70");
  EXPECT_EQ(str(d.getTime()), "00:00:00");
  EXPECT_EQ(str(d.getDateTime()), "01-Jan-70 00:00:00");
  EXPECT_EQ(str(d.getCTime()), "Thu Jan  1 01:00:00 1970\n");  // ctime is local time
}

TEST_F(hDateTest, FieldsFollowTheModeAndTheZone) {
  useZone(kBerlin);
  hDate winter(kJan7, true);
  // kJan7 is 12:04:05 UTC and CET is one hour ahead, so the hour reads 13.
  EXPECT_EQ(winter.getHour(), 13);
  EXPECT_FALSE(winter.isDST());
  EXPECT_EQ(str(winter.get("%Z")), "CET");

  hDate summer(kJan7 + 180L * 86400, true);  // 6 July 2005
  EXPECT_EQ(summer.getMonth(), 7);
  // July is in CEST, two hours ahead of UTC, so the hour reads 14.
  EXPECT_EQ(summer.getHour(), 14);
  EXPECT_TRUE(summer.isDST());

  // The seconds stay the same and the fields are recomputed in UTC, so the hour becomes 12 and the
  // summer-time flag is cleared.
  summer.setLocalTime(false);
  EXPECT_FALSE(summer.isLocalTime());
  EXPECT_EQ(summer.getHour(), 12);
  EXPECT_FALSE(summer.isDST());
  EXPECT_EQ(summer.getSeconds(), kJan7 + 180L * 86400);

  useZone(kNewYork);
  hDate ny(kJan7, true);
  // EST is five hours behind UTC: 12:04:05 becomes 07:04:05.
  EXPECT_EQ(ny.getHour(), 7);
  EXPECT_EQ(str(ny.getFormatted(hDate::formatKELVO)), "07-Jan-2005 07:04:05");
}

TEST_F(hDateTest, NowAndInvalidStates) {
  useZone("UTC");
  // The constructor's reading of the clock lies between this one and getNow(), so the bounds hold
  // whatever the time is.
  long before = static_cast<long>(std::time(nullptr));
  hDate now(hDate::stateNOW);
  long nowSeconds = hDate::getNow();
  EXPECT_TRUE(now.isValid());
  EXPECT_TRUE(now.isLocalTime());
  EXPECT_GE(now.getSeconds(), before);
  EXPECT_LE(now.getSeconds(), nowSeconds);
  // Only the shape of "%d-%b-%y %H:%M:%S" is checked, since the actual time is unknown.
  EXPECT_TRUE(std::regex_match(str(hDate::getNowFormatted()),
                               std::regex("[0-3][0-9]-[A-Z][a-z][a-z]-[0-9][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9]")));

  hDate invalid(hDate::stateINVALID);
  EXPECT_FALSE(invalid.isValid());
  EXPECT_TRUE(invalid.isLocalTime());
  EXPECT_EQ(invalid.getSeconds(), -1);
  EXPECT_EQ(invalid.getYear(), 1900);  // all fields 0
  EXPECT_EQ(invalid.getDay(), 0);
  EXPECT_EQ(str(invalid.getDate()), "");
  EXPECT_EQ(str(invalid.getFormatted(hDate::formatLONG)), "");
  EXPECT_EQ(str(invalid.getFormatted(hDate::formatKELVO)), "");
  EXPECT_EQ(str(invalid.getUnixDateTime()), "");
  EXPECT_EQ(str(invalid.getCTime()), "Wed Dec 31 23:59:59 1969\n");  // validity is not consulted

  hDate other(static_cast<hDate::State>(7));
  // Only stateNOW (0) reads the clock; any other State value, here 7, gives an invalid date.
  EXPECT_FALSE(other.isValid());
}

TEST_F(hDateTest, CountsThatCannotBeHeldMakeTheDateInvalid) {
  useZone("UTC");
  struct Case {
    long seconds;
    bool valid;
  };
  // Negative counts fail, INT32_MAX (2038-01-19 03:14:07 UTC) is the last valid count, and counts
  // far outside 32 bits fail as well.
  Case const cases[] = {
      {-5, false}, {-1, false}, {0, true}, {INT32_MAX, true}, {static_cast<long>(INT32_MAX) + 1, false},
      {LONG_MAX, false}, {LONG_MIN, false},
  };
  for (Case const& c : cases) {
    hDate d(c.seconds, true);
    EXPECT_EQ(d.isValid(), c.valid) << c.seconds;
    EXPECT_EQ(d.getSeconds(), c.valid ? c.seconds : -1) << c.seconds;
  }
  hDate last(INT32_MAX, false);
  EXPECT_EQ(str(last.getFormatted(hDate::formatLONG)), "20380119031407");
  // One past INT32_MAX leaves the range, so the date becomes invalid with seconds -1 and an empty
  // text.
  last += 1;
  EXPECT_FALSE(last.isValid());
  EXPECT_EQ(last.getSeconds(), -1);
  EXPECT_EQ(str(last.getDate()), "");

  // Valid again once a later operation recomputes the fields.
  last.setSeconds(86400);
  EXPECT_TRUE(last.isValid());
  // 86400 s is exactly one day after the epoch.
  EXPECT_EQ(str(last.getFormatted(hDate::formatLONG)), "19700102000000");
}

TEST_F(hDateTest, FixedFormsReadAndWrittenInLocalTime) {
  useZone(kBerlin);
  hDate d(0, true);
  // 13:04:05 on 7 January in Berlin is CET, one hour ahead, so it reads back as kJan7 = 12:04:05
  // UTC.
  EXPECT_EQ(d.setFormatted(hDate::formatLONG, "20050107130405"), kJan7);
  EXPECT_TRUE(d.isValid());
  EXPECT_EQ(str(d.getFormatted(hDate::formatKELVO)), "07-Jan-2005 13:04:05");
  EXPECT_EQ(str(d.getFormatted(hDate::formatLONG)), "20050107130405");
  hString out("old");
  // The old contents "old" are replaced, and the same object comes back.
  EXPECT_EQ(&d.getFormatted(hDate::formatKELVO, out), &out);
  EXPECT_EQ(str(out), "07-Jan-2005 13:04:05");

  hDate e(0, true);
  // The month name is matched regardless of case; the two dates are then equal because both are
  // valid with the same seconds.
  EXPECT_EQ(e.setFormatted(hDate::formatKELVO, "07-jan-2005 13:04:05"), kJan7);
  EXPECT_EQ(e, d);

  // Every month name, both ways.
  char const* const names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (int m = 1; m <= 12; ++m) {
    char text[32];
    // Each name is parsed to its month number and then written back unchanged.
    std::snprintf(text, sizeof text, "15-%s-2010 08:30:00", names[m - 1]);
    hDate x(0, true);
    x.setFormatted(hDate::formatKELVO, text);
    EXPECT_EQ(x.getMonth(), m) << text;
    EXPECT_EQ(str(x.getFormatted(hDate::formatKELVO)), text);
  }
}

TEST_F(hDateTest, FixedFormsRoundTripInUtcWhateverTheZone) {
  useZone(kNewYork);
  hDate d(0, false);
  // In UTC mode the fields are taken as UTC whatever TZ says, so 12:04:05 maps to kJan7 even in
  // New York.
  EXPECT_EQ(d.setFormatted(hDate::formatLONG, "20050107120405"), kJan7);
  EXPECT_EQ(d.getHour(), 12);
  EXPECT_EQ(str(d.getFormatted(hDate::formatLONG)), "20050107120405");
  // From 7 January to 7 July 2005 is 24 + 28 + 31 + 30 + 31 + 30 + 7 = 181 days.
  EXPECT_EQ(d.setFormatted(hDate::formatKELVO, "07-Jul-2005 12:04:05"), kJan7 + 181L * 86400);
  EXPECT_EQ(str(d.getFormatted(hDate::formatKELVO)), "07-Jul-2005 12:04:05");
}

TEST_F(hDateTest, BadFixedFormsRaise) {
  useZone("UTC");
  struct Case {
    hDate::Format format;
    char const* text;
    char const* reason;
  };
  // 2 is not one of the Format values, so setFormatted and getFormatted both report an invalid
  // format.
  hDate::Format const other = static_cast<hDate::Format>(2);
  // The length is checked first, then the month name, then set(). set() checks second, minute,
  // hour, day, month and year in that order. So in "2005-1-7130405" the day "-7" fails before the
  // month text "-1" is reached, and non-digit texts such as "0/", " 5" or "1a" fail the range of
  // the field they sit in.
  Case const cases[] = {
      {hDate::formatLONG, "2005010713040", "formatLONG length must = 14 characters!|hDate::setFormatted()"},
      {hDate::formatLONG, "200501071304050", "formatLONG length must = 14 characters!|hDate::setFormatted()"},
      {hDate::formatKELVO, "7-Jan-2005 13:04:05", "formatKELVO length must = 20 characters!|hDate::setFormatted()"},
      {hDate::formatKELVO, "07-Xyz-2005 13:04:05", "Month not found!|hDate::myGetMonthValue()"},
      {other, "20050107130405", "Invalid format specified!|hDate::setFormatted()"},
      // Fields out of range, or holding other characters than digits.
      {hDate::formatLONG, "20051307130405", "Month parameter is out of range!|hDate::set()"},
      {hDate::formatLONG, "19690107130405", "Year parameter is out of range!|hDate::set()"},
      {hDate::formatLONG, "20050100130405", "Day parameter is out of range!|hDate::set()"},
      {hDate::formatLONG, "20050107240405", "Hour parameter is out of range!|hDate::set()"},
      {hDate::formatLONG, "20050107136005", "Minute parameter is out of range!|hDate::set()"},
      {hDate::formatLONG, "20050107130460", "Second parameter is out of range!|hDate::set()"},
      {hDate::formatLONG, "2005010/130405", "Day parameter is out of range!|hDate::set()"},
      {hDate::formatLONG, "2005-1-7130405", "Day parameter is out of range!|hDate::set()"},
      {hDate::formatLONG, "200501071304 5", "Second parameter is out of range!|hDate::set()"},
      {hDate::formatKELVO, "07-Jan-2005 1a:04:05", "Hour parameter is out of range!|hDate::set()"},
  };
  for (Case const& c : cases) {
    // Each case gets a fresh valid date, so one failure cannot affect the next case.
    hDate d(kJan7, false);
    EXPECT_EQ(reasonOf([&] { d.setFormatted(c.format, c.text); }), c.reason) << c.text;
  }
  hDate d(kJan7, false);
  EXPECT_EQ(reasonOf([&] { d.getFormatted(other); }), "Invalid format specified!|hDate::getFormatted()");
  // The separators of the display form are not looked at.
  EXPECT_EQ(d.setFormatted(hDate::formatKELVO, "07xJanx2005x12x04x05"), kJan7);
  // A text spanning two month names gives the month in which it starts.
  EXPECT_EQ(d.setFormatted(hDate::formatKELVO, "07-ANF-2005 12:04:05"), kJan7);
}

TEST_F(hDateTest, SetChecksEachFieldInTurn) {
  useZone("UTC");
  struct Case {
    int second, minute, hour, day, month, year;
    char const* reason;
  };
  // The bounds used here are second and minute 0-59, hour up to 23, day 1-31, month 1-12 and year
  // from 1970. -1 means unchanged, while -2, -5 and -7 are out of range.
  Case const cases[] = {
      {60, -1, -1, -1, -1, -1, "Second parameter is out of range!"},
      {-2, -1, -1, -1, -1, -1, "Second parameter is out of range!"},
      {-1, 60, -1, -1, -1, -1, "Minute parameter is out of range!"},
      {-1, -7, -1, -1, -1, -1, "Minute parameter is out of range!"},
      {-1, -1, 24, -1, -1, -1, "Hour parameter is out of range!"},
      {-1, -1, -1, 0, -1, -1, "Day parameter is out of range!"},
      {-1, -1, -1, 32, -1, -1, "Day parameter is out of range!"},
      {-1, -1, -1, -1, 0, -1, "Month parameter is out of range!"},
      {-1, -1, -1, -1, 13, -1, "Month parameter is out of range!"},
      {-1, -1, -1, -1, -2, -1, "Month parameter is out of range!"},
      {-1, -1, -1, -1, -1, 1969, "Year parameter is out of range!"},
      {-1, -1, -1, -1, -1, -5, "Year parameter is out of range!"},
      {99, 99, 99, 99, 99, 99, "Second parameter is out of range!"},  // the first failing field is named
  };
  for (Case const& c : cases) {
    hDate d(kJan7, false);
    EXPECT_EQ(reasonOf([&] { d.set(c.second, c.minute, c.hour, c.day, c.month, c.year); }),
              std::string(c.reason) + "|hDate::set()");
    // A set that raises leaves the date invalid.
    EXPECT_FALSE(d.isValid()) << c.reason;
  }

  // The fields before the failing one are stored; the seconds stay.
  hDate d(kJan7, false);
  // Hour 60 fails after second 30 and minute 10 have already been stored.
  EXPECT_EQ(reasonOf([&] { d.set(30, 10, 60, -1, -1, -1); }), "Hour parameter is out of range!|hDate::set()");
  EXPECT_EQ(d.getSecond(), 30);
  EXPECT_EQ(d.getMinute(), 10);
  // The hour is still 12 and the seconds are still kJan7, because no conversion took place.
  EXPECT_EQ(d.getHour(), 12);
  EXPECT_EQ(d.getSeconds(), kJan7);
  // A later successful set makes it valid again.
  d.setHour(1);
  EXPECT_TRUE(d.isValid());
  // The stored 30 s and 10 min carry into the next conversion, giving 01:10:30.
  EXPECT_EQ(str(d.getFormatted(hDate::formatLONG)), "20050107011030");

  hDate m(kJan7, false);
  EXPECT_EQ(reasonOf([&] { m.setMonth(13); }), "Month parameter is out of range!|hDate::set()");
  EXPECT_FALSE(m.isValid());
  EXPECT_EQ(reasonOf([&] { m.setYear(1969); }), "Year parameter is out of range!|hDate::set()");
}

TEST_F(hDateTest, SettersNormaliseTheCalendar) {
  // Each stamp is written in the date's own mode, so the same stamps hold for both zones and both
  // modes.
  for (char const* zone : {"UTC", kBerlin}) {
    useZone(zone);
    for (bool local : {true, false}) {
      struct Case {
        int second, minute, hour, day, month, year;
        char const* stamp;
      };
      // Overflowing days roll into the next month: 31 April becomes 1 May and 29 February 2005
      // becomes 1 March. With every field -1 nothing changes.
      Case const cases[] = {
          {-1, -1, -1, 31, 4, 2005, "20050501120405"},   // day 31 of April
          {-1, -1, -1, 29, 2, 2005, "20050301120405"},   // no 29 February in 2005
          {-1, -1, -1, 29, 2, 2004, "20040229120405"},   // leap year
          {0, 0, 0, 1, 1, 2000, "20000101000000"},
          {59, 59, 23, 31, 12, 2037, "20371231235959"},
          {-1, -1, -1, -1, -1, -1, "20050107120405"},   // nothing changes
      };
      for (Case const& c : cases) {
        hDate d(kJan7, false);
        d.setLocalTime(local);
        d.set(-1, -1, 12, -1, -1, -1);  // 12:04:05 in the date's own mode
        long seconds = d.set(c.second, c.minute, c.hour, c.day, c.month, c.year);
        EXPECT_EQ(seconds, d.getSeconds());
        EXPECT_TRUE(d.isValid());
        EXPECT_EQ(str(d.getFormatted(hDate::formatLONG)), c.stamp) << zone << " local=" << local;
      }
      hDate d(kJan7, local);
      // 2005 is not a leap year and neither date is in summer time, so the date one year later is
      // exactly 365 × 86400 s later in either zone.
      EXPECT_EQ(d.setYear(2006) - kJan7, 365L * 86400) << zone;
      d.setMonth(3);
      d.setDay(5);
      d.setHour(6);
      d.setMinute(7);
      d.setSecond(8);
      EXPECT_EQ(d.getYear(), 2006);
      EXPECT_EQ(d.getMonth(), 3);
      EXPECT_EQ(d.getDay(), 5);
      EXPECT_EQ(d.getHour(), 6);
      EXPECT_EQ(d.getMinute(), 7);
      EXPECT_EQ(d.getSecond(), 8);
    }
  }
}

TEST_F(hDateTest, SetPastTheLastCountMakesTheDateInvalid) {
  useZone("UTC");
  hDate d(kJan7, false);
  // 2040 passes the year check but converts past INT32_MAX, so set returns -1 and the date becomes
  // invalid.
  EXPECT_EQ(d.setYear(2040), -1);
  EXPECT_FALSE(d.isValid());
  EXPECT_EQ(d.getSeconds(), -1);
}

TEST_F(hDateTest, SetAsksTheZoneForSummerTime) {
  useZone(kBerlin);
  hDate d(1111834800L, true);  // Saturday 26 March 2005, 12:00 CET
  EXPECT_EQ(d.getHour(), 12);
  EXPECT_FALSE(d.isDST());
  // set lets the zone decide summer time, so the wall clock stays at 12:00. 12:00 CEST is 10:00
  // UTC, 23 hours after 11:00 UTC the day before.
  d.setDay(27);  // summer time started during the night
  EXPECT_EQ(d.getHour(), 12);
  EXPECT_TRUE(d.isDST());
  EXPECT_EQ(d.getSeconds(), 1111834800L + 23 * 3600);
}

TEST_F(hDateTest, AddCarriesOverflowingFields) {
  useZone("UTC");
  struct Case {
    int seconds, minutes, hours, days, months, years;
    char const* stamp;
  };
  // From 31 January 2005, 23:59:30.
  Case const cases[] = {
      {30, 0, 0, 0, 0, 0, "20050201000000"},
      {0, 0, 0, 1, 0, 0, "20050201235930"},
      {0, 0, 0, 0, 1, 0, "20050303235930"},  // 31 February is 3 March
      {0, 0, 0, 0, 0, 1, "20060131235930"},
      {0, 0, 0, -31, 0, 0, "20041231235930"},
      {-30, -59, -23, 0, 0, 0, "20050131000000"},
      {0, 0, 0, 0, 13, 0, "20060303235930"},  // 31 February 2006
      {0, 0, 48, 0, 0, 0, "20050202235930"},
      {0, 0, 0, 0, 0, 0, "20050131235930"},
  };
  // Starting from 23:59:30 on 31 January 2005: +30 s carries into 1 February; +1 month gives 31
  // February, which is 3 March (3 days past a 28-day month); +13 months does the same in 2006; -31
  // days gives 31 December 2004.
  for (Case const& c : cases) {
    hDate d(0, false);
    d.set(30, 59, 23, 31, 1, 2005);
    long seconds = d.add(c.seconds, c.minutes, c.hours, c.days, c.months, c.years);
    EXPECT_EQ(seconds, d.getSeconds());
    EXPECT_EQ(str(d.getFormatted(hDate::formatLONG)), c.stamp);
  }
}

TEST_F(hDateTest, AddKeepsTheSummerTimeFlag) {
  useZone(kBerlin);
  // The flag of the start date stays, so adding a day across the change to
  // summer time adds 24 hours: 12:00 CET becomes 13:00 CEST.
  hDate d(1111834800L, true);  // 26 March 2005, 12:00 CET
  EXPECT_EQ(d.add(0, 0, 0, 1, 0, 0), 1111834800L + 24 * 3600);
  EXPECT_EQ(d.getDay(), 27);
  EXPECT_EQ(d.getHour(), 13);
  EXPECT_TRUE(d.isDST());

  // In UTC the zone plays no part.
  hDate u(1111834800L, false);
  // In UTC one added day is exactly 86400 s.
  EXPECT_EQ(u.add(0, 0, 0, 1, 0, 0), 1111921200L);
  EXPECT_EQ(u.getHour(), 11);
  hDate v(1111834800L, false);
  EXPECT_EQ(v.add(0, 0, 0, 0, 0, 0), 1111834800L);
}

TEST_F(hDateTest, AddBeyondTheRangeMakesTheDateInvalid) {
  useZone("UTC");
  hDate d(kJan7, false);
  // A year count of INT_MAX cannot be held, so add returns -1 and the date becomes invalid.
  EXPECT_EQ(d.add(0, 0, 0, 0, 0, INT_MAX), -1);
  EXPECT_FALSE(d.isValid());
  hDate e(kJan7, false);
  // -20000 days, about 55 years, before 2005 is before 1970, which gives a negative count.
  EXPECT_EQ(e.add(0, 0, 0, -20000, 0, 0), -1);
  EXPECT_FALSE(e.isValid());
}

TEST_F(hDateTest, ArithmeticWithNumbersAndDates) {
  useZone("UTC");
  hDate d(1000, false);
  // + and - with a number return a count and leave the date unchanged.
  EXPECT_EQ(d + 10L, 1010);
  EXPECT_EQ(d - 10L, 990);
  EXPECT_EQ(d.getSeconds(), 1000);
  d += 60L;
  EXPECT_EQ(d.getSeconds(), 1060);
  // 1060 s is 17 min 40 s past midnight.
  EXPECT_EQ(d.getMinute(), 17);
  d -= 1060L;
  EXPECT_EQ(d.getSeconds(), 0);
  EXPECT_TRUE(d.isValid());
  d -= 1L;
  // Going below zero makes the date invalid with seconds -1.
  EXPECT_FALSE(d.isValid());
  EXPECT_EQ(d.getSeconds(), -1);

  hDate a(5000, false), b(3000, true);
  // Only the seconds are combined, so dates in different modes can be mixed, and a keeps its UTC
  // mode.
  EXPECT_EQ(a + b, 8000);
  EXPECT_EQ(a - b, 2000);
  EXPECT_EQ(b - a, -2000);
  a -= b;
  EXPECT_EQ(a.getSeconds(), 2000);
  a += b;
  EXPECT_EQ(a.getSeconds(), 5000);
  EXPECT_FALSE(a.isLocalTime());
  // 2000 - 6000 is negative, so a becomes invalid.
  a -= hDate(6000, false);
  EXPECT_FALSE(a.isValid());
}

TEST_F(hDateTest, Comparisons) {
  useZone("UTC");
  hDate early(100, false), late(200, true), same(100, true);
  hDate invalid(hDate::stateINVALID);
  hDate marked(100, false);
  marked.setInvalid();
  EXPECT_EQ(marked.getSeconds(), 100);  // the seconds and fields stay
  // 100 s is 1 min 40 s, which shows the fields were not cleared.
  EXPECT_EQ(marked.getMinute(), 1);

  EXPECT_TRUE(early < late);
  EXPECT_FALSE(late < early);
  EXPECT_TRUE(late > early);
  EXPECT_TRUE(early == same);  // the mode does not matter
  EXPECT_FALSE(early != same);
  EXPECT_TRUE(early <= same);
  EXPECT_TRUE(early >= same);

  // An invalid date is below every valid one with < and >.
  EXPECT_TRUE(invalid < early);
  EXPECT_FALSE(early < invalid);
  EXPECT_TRUE(early > invalid);
  EXPECT_FALSE(invalid > early);
  EXPECT_TRUE(marked < early);  // same seconds, but invalid
  EXPECT_TRUE(early > marked);
  EXPECT_FALSE(marked == early);
  EXPECT_TRUE(marked != early);
  // <= and >= look at the seconds only.
  EXPECT_TRUE(marked <= early);
  EXPECT_TRUE(marked >= early);
  hDate otherInvalid(hDate::stateINVALID);
  // Two invalid dates, both with seconds -1, are equal, and neither is below the other.
  EXPECT_TRUE(invalid == otherInvalid);
  EXPECT_FALSE(invalid < otherInvalid);

  // With numbers, the seconds are compared.
  EXPECT_TRUE(early == 100L);
  EXPECT_TRUE(early != 101L);
  EXPECT_TRUE(early < 101L);
  EXPECT_TRUE(early <= 100L);
  EXPECT_TRUE(early > 99L);
  EXPECT_TRUE(early >= 100L);
  // An invalid date holds seconds -1, so it equals -1L.
  EXPECT_TRUE(invalid == -1L);
}

TEST_F(hDateTest, OtherTextForms) {
  useZone("UTC");
  hDate old(kJan7, true);
  // 2005 is far more than six months from now, so the year form with two spaces is used.
  EXPECT_EQ(str(old.getUnixDateTime()), "Jan 07  2005");
  hDate now(hDate::stateNOW);
  // A date made now is within six months, so the time-of-day form is used.
  EXPECT_EQ(str(now.getUnixDateTime()), str(now.get("%b %d %H:%M")));
  // 7 January is day 007 of the year and was a Friday.
  EXPECT_EQ(str(old.get("%Y/%j %A")), "2005/007 Friday");
  EXPECT_EQ(str(old.get("")), "");
  std::string longFormat(200, 'x');
  longFormat += "%A%A%A%A%A%A%A%A%A%A";  // 260 characters: more than 255
  EXPECT_EQ(str(old.get(longFormat.c_str())), "");
  longFormat.resize(longFormat.size() - 2);  // 254 characters fit
  EXPECT_EQ(old.get(longFormat.c_str()).length(), 254);
  // With TZ set to UTC, ctime's local time shows the same wall clock as the UTC fields.
  EXPECT_EQ(str(old.getCTime()), "Fri Jan  7 12:04:05 2005\n");
}

TEST_F(hDateTest, CopiesAreIndependent) {
  useZone("UTC");
  hDate d(kJan7, false);
  hDate copy(d);
  // Changing the copy leaves the original's hour at 12.
  copy.setHour(1);
  EXPECT_EQ(d.getHour(), 12);
  hDate assigned(0, true);
  assigned = copy;
  EXPECT_EQ(assigned.getHour(), 1);
  // Assignment copies the mode along with the seconds.
  EXPECT_FALSE(assigned.isLocalTime());
}

}  // namespace
