/*
 * Checks the date routines against fixed instants under explicit POSIX TZ rules. Each test sets
 * its zone first, so the results do not depend on the machine's zone. styled() runs ut_dateof_
 * into fields prefilled with '#', so an untouched field stays all '#' while a written one shows
 * its text and blank padding. The tests cover each date and time style, the 12-hour rules,
 * style-name matching, field cutting, the clock text across zones and summer-time edges, and the
 * current time.
 */
#include "baselib/base/UtDate.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

// Central European time written out as a rule, so that no zone database is needed.
char const* const centralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

void setZone(char const* zone) {
  // setenv with overwrite 1 replaces any earlier zone, and tzset makes the C library reread TZ
  // before the next local-time conversion.
  setenv("TZ", zone, 1);
  tzset();
}

// Style lengths are passed as the string sizes without a terminator, since ut_dateof_ takes
// explicit lengths.
int32_t len(std::string const& s) { return static_cast<int32_t>(s.size()); }

// Monday 5 January 2026, 14:03:09 in Central Europe (13:03:09 UTC).
constexpr int32_t winterSample = 1767618189;
// Tuesday 14 July 2026, 09:30:00 summer time (07:30:00 UTC).
constexpr int32_t summerSample = 1784014200;

struct Styled {
  std::string date;
  std::string time;
};

// The time in the styles, into fields of the given widths starting as "#" throughout.
Styled styled(int32_t time, std::string const& dateStyle, std::string const& timeStyle, int32_t dateWidth = 20,
              int32_t timeWidth = 12) {
  // Both fields start as '#' so an untouched field can be told apart from a blank-padded one.
  Styled out{std::string(static_cast<size_t>(dateWidth), '#'), std::string(static_cast<size_t>(timeWidth), '#')};
  ut_dateof_(&time, out.date.data(), out.time.data(), dateStyle.data(), timeStyle.data(), dateWidth, timeWidth,
             len(dateStyle), len(timeStyle));
  return out;
}

// The expected text must be no wider than width.
std::string padded(std::string const& text, size_t width) { return text + std::string(width - text.size(), ' '); }

TEST(UtDate, EveryDateStyle) {
  setZone(centralEurope);
  struct Case {
    char const* style;
    int32_t time;
    std::string text;
  };
  Case const cases[] = {
      {"STANDARD", winterSample, " 5-Jan-2026"}, {"MANUAL", winterSample, " 5 January 2026"},
      {"UNIX", winterSample, "Mon Jan  5 2026"}, {"US", winterSample, " 1- 5-26"},
      {"WORLD", winterSample, " 5- 1-26"},       {"REGULAR", winterSample, " 5-Jan-26"},
      {"STANDARD", summerSample, "14-Jul-2026"}, {"MANUAL", summerSample, "14 July 2026"},
      {"UNIX", summerSample, "Tue Jul 14 2026"}, {"US", summerSample, " 7-14-26"},
      {"WORLD", summerSample, "14- 7-26"},       {"REGULAR", summerSample, "14-Jul-26"},
  };
  for (Case const& c : cases) {
    // The time style "none" matches nothing, so only the date field is written.
    Styled const out = styled(c.time, c.style, "none");
    EXPECT_EQ(out.date, padded(c.text, 20)) << c.style << " at " << c.time;
    EXPECT_EQ(out.time, std::string(12, '#')) << "an unknown time style leaves the field alone";
  }
}

TEST(UtDate, EveryTimeStyle) {
  setZone(centralEurope);
  struct Case {
    char const* style;
    int32_t time;
    std::string text;
  };
  // REGULAR gives " 2:03 pm" for 14:03, blank-padded after noon, but "09:30 am" keeps its zero in
  // the morning.
  Case const cases[] = {
      {"STANDARD", winterSample, "14:03:09"}, {"MILITARY", winterSample, "14:03"},
      {"REGULAR", winterSample, " 2:03 pm"},  {"STANDARD", summerSample, "09:30:00"},
      {"MILITARY", summerSample, "09:30"},    {"REGULAR", summerSample, "09:30 am"},
  };
  for (Case const& c : cases) {
    Styled const out = styled(c.time, "none", c.style);
    EXPECT_EQ(out.time, padded(c.text, 12)) << c.style << " at " << c.time;
    EXPECT_EQ(out.date, std::string(20, '#'));
  }
}

TEST(UtDate, RegularTimeRules) {
  // UTC0 makes local time equal UTC, so the hour offsets below are the hours printed.
  setZone("UTC0");
  int32_t const midnight = 1767571200;  // 5 January 2026, 00:00:00 UTC
  struct Case {
    int hour, minute;
    std::string text;
  };
  // Midnight prints as "00", noon as "12", and afternoon hours drop 12 and gain a leading blank.
  Case const cases[] = {
      {0, 15, "00:15 am"}, {9, 30, "09:30 am"},  {11, 59, "11:59 am"}, {12, 0, "12:00 pm"},  {12, 15, "12:15 pm"},
      {13, 5, " 1:05 pm"}, {21, 40, " 9:40 pm"}, {22, 1, "10:01 pm"},  {23, 59, "11:59 pm"},
  };
  for (Case const& c : cases) {
    // Width 8 fits the regular text exactly, so no padding appears. The lower-case name "regular"
    // must still match.
    Styled const out = styled(midnight + 3600 * c.hour + 60 * c.minute, "none", "regular", 20, 8);
    EXPECT_EQ(out.time, c.text) << c.hour << ":" << c.minute;
  }
}

TEST(UtDate, StyleNamesIgnoreCaseAndTrailingBlanksButMustBeWhole) {
  setZone(centralEurope);
  // The capitalised styles give the reference output that every known case must reproduce.
  Styled const capitals = styled(winterSample, "STANDARD", "MILITARY");
  struct Case {
    std::string dateStyle, timeStyle;
    bool known;
  };
  // Empty and all-blank names become the empty name and match nothing. A leading blank is kept,
  // and a prefix of a name is not enough.
  Case const cases[] = {
      {"standard", "military", true},
      {"Standard   ", "Military  ", true},
      {"STANDARDS", "MILITARYX", true},  // names are cut to 8 characters first
      {"STAN", "MILI", false},
      {" STANDARD", " MILITARY", false},
      {"", "", false},
      {"        ", "  ", false},
  };
  for (Case const& c : cases) {
    Styled const out = styled(winterSample, c.dateStyle, c.timeStyle);
    if (c.known) {
      EXPECT_EQ(out.date, capitals.date) << '"' << c.dateStyle << '"';
      EXPECT_EQ(out.time, capitals.time) << '"' << c.timeStyle << '"';
    } else {
      EXPECT_EQ(out.date, std::string(20, '#')) << '"' << c.dateStyle << '"';
      EXPECT_EQ(out.time, std::string(12, '#')) << '"' << c.timeStyle << '"';
    }
  }
}

TEST(UtDate, FieldsAreCutOrBlankPadded) {
  setZone(centralEurope);
  Styled const shortFields = styled(winterSample, "STANDARD", "STANDARD", 5, 4);
  // The narrow field keeps the first five characters of " 5-Jan-2026".
  EXPECT_EQ(shortFields.date, " 5-Ja");
  EXPECT_EQ(shortFields.time, "14:0");
  Styled const exact = styled(winterSample, "MANUAL", "REGULAR", 15, 8);
  EXPECT_EQ(exact.date, " 5 January 2026");
  EXPECT_EQ(exact.time, " 2:03 pm");
  // Zero-width fields receive no characters.
  Styled const none = styled(winterSample, "UNIX", "MILITARY", 0, 0);
  EXPECT_EQ(none.date, "");
  EXPECT_EQ(none.time, "");
}

TEST(UtDate, ClockTextFollowsTheZone) {
  struct Case {
    char const* zone;
    int32_t time;
    std::string text;
  };
  // The same instants read in several zones. With its summer-time offset, New Zealand has already
  // reached 6 January at the winter sample.
  Case const cases[] = {
      {centralEurope, winterSample, "Mon Jan  5 14:03:09 2026"},
      {centralEurope, summerSample, "Tue Jul 14 09:30:00 2026"},
      {"UTC0", winterSample, "Mon Jan  5 13:03:09 2026"},
      {"EST5EDT,M3.2.0,M11.1.0", winterSample, "Mon Jan  5 08:03:09 2026"},
      {"EST5EDT,M3.2.0,M11.1.0", summerSample, "Tue Jul 14 03:30:00 2026"},
      {"NZST-12NZDT,M9.5.0,M4.1.0/3", summerSample, "Tue Jul 14 19:30:00 2026"},
      {"NZST-12NZDT,M9.5.0,M4.1.0/3", winterSample, "Tue Jan  6 02:03:09 2026"},
      // The last second of winter time and the first of summer time.
      {centralEurope, 1774745999, "Sun Mar 29 01:59:59 2026"},
      {centralEurope, 1774746000, "Sun Mar 29 03:00:00 2026"},
      {"UTC0", 0, "Thu Jan  1 00:00:00 1970"},
      {"UTC0", 2147483647, "Tue Jan 19 03:14:07 2038"},
  };
  for (Case const& c : cases) {
    setZone(c.zone);
    std::string field(30, '#');
    int32_t time = c.time;
    ut_ctime_(field.data(), 30, &time);
    EXPECT_EQ(field, padded(c.text, 30)) << c.zone << " at " << c.time;
    std::string cut(10, '#');
    // A 10-character field keeps only "Mon Jan  5", the start of the clock text.
    ut_ctime_(cut.data(), 10, &time);
    EXPECT_EQ(cut, c.text.substr(0, 10));
  }
}

TEST(UtDate, ZoneChangesTheDateAcrossMidnight) {
  // 5 January 2026 at 23:30 UTC is already the 6th in Central Europe.
  int32_t const lateEvening = 1767655800;
  setZone("UTC0");
  // Under UTC the evening is still the 5th; in Central Europe it is 00:30 on the 6th.
  EXPECT_EQ(styled(lateEvening, "WORLD", "MILITARY", 8, 5).date, " 5- 1-26");
  setZone(centralEurope);
  Styled const out = styled(lateEvening, "WORLD", "MILITARY", 8, 5);
  EXPECT_EQ(out.date, " 6- 1-26");
  EXPECT_EQ(out.time, "00:30");
}

TEST(UtDate, CurrentTime) {
  setZone(centralEurope);
  // The current time lies between two readings of the system clock.
  int32_t const before = static_cast<int32_t>(std::time(nullptr));
  // ut_etime_ and UT_etime read the same clock, so the four readings must never decrease.
  int32_t const now = ut_etime_();
  int32_t const now2 = UT_etime();
  int32_t const after = static_cast<int32_t>(std::time(nullptr));
  EXPECT_LE(before, now);
  EXPECT_LE(now, now2);
  EXPECT_LE(now2, after);

  // The current date in each form equals the styles of the current time
  // (read again when the second changed meanwhile).
  for (int attempt = 0; attempt < 5; ++attempt) {
    int32_t const t0 = ut_etime_();
    std::string date(16, '#');
    std::string time(10, '#');
    // Lower-case style names are passed with explicit lengths: 4 and 8 are the lengths of "unix"
    // and "standard".
    ut_date_(date.data(), time.data(), "unix", "standard", 16, 10, 4, 8);
    std::string date2(16, '#');
    std::string time2(10, '#');
    // UT_date measures the terminated names itself. The empty time style matches nothing.
    UT_date(date2.data(), time2.data(), "world", "", 16, 10);
    int32_t const t1 = ut_etime_();
    // When the second changed between the readings, the expected texts could differ, so the
    // attempt is repeated.
    if (t0 != t1) continue;
    Styled const expected = styled(t0, "UNIX", "STANDARD", 16, 10);
    EXPECT_EQ(date, expected.date);
    EXPECT_EQ(time, expected.time);
    EXPECT_EQ(date2, styled(t0, "WORLD", "", 16, 10).date);
    EXPECT_EQ(time2, std::string(10, '#')) << "a blank time style leaves the field alone";
    return;
  }
  // This is reached only when all five attempts spanned a change of second.
  FAIL() << "the second changed during every attempt";
}

}  // namespace
