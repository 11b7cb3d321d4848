/*
 * Keeps an instant as 32-bit seconds since 1970 together with the broken-down calendar fields for
 * it, in local time or UTC, plus a validity state. myRecompute is the one place that turns seconds
 * into fields and sets the state; set, the field setters and add change fields and then go through
 * myConvertFields, which converts back with mktime or timegm and recomputes. Text forms format the
 * stored fields with strftime and give empty text for an invalid date, and setFormatted parses
 * fixed-width text into set().
 */
#include "utility/hDate.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "utility/UtlExcept.h"
#include "utility/hUCString.h"

namespace {

// The value of n characters of text read as decimal digits, or -2 (outside
// the range of every field, and not the -1 that means "unchanged") when one
// of them is not a digit.
int readDigits(char const* text, int n) {
  // No sign is accepted: "2024" gives 2024 and "2a" gives -2.
  int value = 0;
  for (int i = 0; i < n; ++i) {
    if (text[i] < '0' || text[i] > '9') return -2;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// a + b into an int calendar field; false when the sum does not fit.
bool addField(int& field, long long amount) {
  // Summed in long long so an int overflow shows, e.g. INT_MAX plus 1 is refused.
  long long sum = static_cast<long long>(field) + amount;
  if (sum < INT_MIN || sum > INT_MAX) return false;
  field = static_cast<int>(sum);
  return true;
}

}  // namespace

// mySeconds is -1 until myRecompute either fills it or leaves the date invalid.
hDate::hDate(long seconds, bool localTime) : myLocalTime(localTime), myState(0), myFields(), mySeconds(-1) {
  myRecompute(seconds);
}

hDate::hDate(State state) : myLocalTime(true), myState(stateINVALID), myFields(), mySeconds(-1) {
  // Only stateNOW reads the clock; any other state leaves the date invalid with zeroed fields.
  if (state == stateNOW) myRecompute(static_cast<long long>(std::time(nullptr)));
}

hDate::~hDate() = default;

long hDate::getNow() { return static_cast<long>(std::time(nullptr)); }

hString hDate::getNowFormatted() { return hDate(stateNOW).getDateTime(); }

// ---------------------------------------------------------------------------
// Arithmetic and comparisons

long hDate::operator+(long n) { return static_cast<long>(mySeconds) + n; }
// The plain + and - give a count of seconds and leave this date unchanged; an invalid date counts
// as -1.
long hDate::operator-(long n) { return static_cast<long>(mySeconds) - n; }

hDate& hDate::operator-=(long n) {
  // A result outside 0..INT32_MAX leaves the date invalid.
  myRecompute(static_cast<long long>(mySeconds) - n);
  return *this;
}

hDate& hDate::operator+=(long n) {
  myRecompute(static_cast<long long>(mySeconds) + n);
  return *this;
}

// Compared with the stored seconds, so an invalid date behaves as -1.
bool hDate::operator<(long n) const { return mySeconds < n; }
bool hDate::operator<=(long n) const { return mySeconds <= n; }
bool hDate::operator==(long n) const { return mySeconds == n; }
bool hDate::operator>=(long n) const { return mySeconds >= n; }
bool hDate::operator>(long n) const { return mySeconds > n; }
bool hDate::operator!=(long n) const { return mySeconds != n; }

long hDate::operator+(hDate const& d) { return static_cast<long>(mySeconds) + d.mySeconds; }
long hDate::operator-(hDate const& d) { return static_cast<long>(mySeconds) - d.mySeconds; }

hDate& hDate::operator-=(hDate const& d) {
  myRecompute(static_cast<long long>(mySeconds) - d.mySeconds);
  return *this;
}

hDate& hDate::operator+=(hDate const& d) {
  myRecompute(static_cast<long long>(mySeconds) + d.mySeconds);
  return *this;
}

bool hDate::operator<(hDate const& d) const {
  // An invalid date sorts before any valid one.
  if (isValid() != d.isValid()) return !isValid();
  return mySeconds < d.mySeconds;
}

// Compares the stored seconds alone; an invalid date holds -1.
bool hDate::operator<=(hDate const& d) const { return mySeconds <= d.mySeconds; }

// Two invalid dates are equal, since both hold -1.
bool hDate::operator==(hDate const& d) const { return isValid() == d.isValid() && mySeconds == d.mySeconds; }

bool hDate::operator>=(hDate const& d) const { return mySeconds >= d.mySeconds; }

bool hDate::operator>(hDate const& d) const {
  if (isValid() != d.isValid()) return isValid();
  return mySeconds > d.mySeconds;
}

bool hDate::operator!=(hDate const& d) const { return !(*this == d); }

// ---------------------------------------------------------------------------
// Text forms

long hDate::getSeconds() const { return mySeconds; }

// %b gives the month abbreviation of the current locale.
hString hDate::getDate() const { return myStrftime("%d-%b-%y"); }
hString hDate::getTime() const { return myStrftime("%H:%M:%S"); }
hString hDate::getDateTime() const { return myStrftime("%d-%b-%y %H:%M:%S"); }

hString hDate::getUnixDateTime() const {
  // Recent dates show the time, older ones the year.
  std::time_t now = std::time(nullptr);
  std::tm limit{};
  localtime_r(&now, &limit);
  // mktime normalises a negative month into the year before, so six months back from March lands
  // in September of the previous year.
  limit.tm_mon -= 6;
  std::time_t sixMonthsAgo = std::mktime(&limit);
  // Dates in the future also show the time.
  if (static_cast<long long>(mySeconds) >= static_cast<long long>(sixMonthsAgo)) return myStrftime("%b %d %H:%M");
  return myStrftime("%b %d  %Y");
}

hString hDate::getCTime() const {
  // ctime_r needs at least 26 bytes and formats in local time; its trailing newline is kept in the
  // result.
  std::time_t t = mySeconds;
  char buf[64];
  if (ctime_r(&t, buf) == nullptr) return hString();
  return hString(buf);
}

hString hDate::get(char const* format) const { return myStrftime(format); }

hString hDate::getFormatted(Format format) const {
  hString out;
  getFormatted(format, out);
  return out;
}

hString& hDate::getFormatted(Format format, hString& out) const {
  if (format == formatLONG) {
    // Fourteen digits: a four-digit year, then month, day, hour, minute and second in two digits
    // each.
    out = myStrftime("%Y%m%d%H%M%S");
  } else if (format == formatKELVO) {
    // The month name is put in literally so that it is English whatever the locale.
    char pattern[64];
    // The pattern keeps strftime's %d, %Y, %H, %M and %S and has the month name written in, giving
    // 20 characters such as day-Mon-year hh:mm:ss.
    std::snprintf(pattern, sizeof pattern, "%%d-%s-%%Y %%H:%%M:%%S", myGetMonthName(getMonth()));
    out = myStrftime(pattern);
  } else {
    throw UtlExcept("Invalid format specified!", "hDate::getFormatted()", __LINE__, __FILE__);
  }
  return out;
}

long hDate::setFormatted(Format format, hString const& text) {
  char const* p = text.c_str();
  if (format == formatLONG) {
    if (text.length() != 14)
      throw UtlExcept("formatLONG length must = 14 characters!", "hDate::setFormatted()", __LINE__, __FILE__);
    // Year at 0..3, month 4..5, day 6..7, hour 8..9, minute 10..11, second 12..13; set takes the
    // second first, and a non-digit gives -2, which set rejects by throwing.
    return set(readDigits(p + 12, 2), readDigits(p + 10, 2), readDigits(p + 8, 2), readDigits(p + 6, 2),
               readDigits(p + 4, 2), readDigits(p, 4));
  }
  if (format == formatKELVO) {
    if (text.length() != 20)
      throw UtlExcept("formatKELVO length must = 20 characters!", "hDate::setFormatted()", __LINE__, __FILE__);
    // Day at 0..1, month letters at 3..5, year 7..10, hour 12..13, minute 15..16, second 18..19.
    char name[4] = {p[3], p[4], p[5], '\0'};
    int month = myGetMonthValue(name);
    return set(readDigits(p + 18, 2), readDigits(p + 15, 2), readDigits(p + 12, 2), readDigits(p, 2), month,
               readDigits(p + 7, 4));
  }
  throw UtlExcept("Invalid format specified!", "hDate::setFormatted()", __LINE__, __FILE__);
}

// ---------------------------------------------------------------------------
// Fields

long hDate::add(int seconds, int minutes, int hours, int days, int months, int years) {
  // Fields are added without range checks; mktime or timegm normalise them, so 70 seconds becomes
  // 1 minute 10 seconds.
  std::tm& f = myFields;
  if (!addField(f.tm_sec, seconds) || !addField(f.tm_min, minutes) || !addField(f.tm_hour, hours) ||
      !addField(f.tm_mday, days) || !addField(f.tm_mon, months) || !addField(f.tm_year, years)) {
    // An int overflow in any field leaves the date invalid.
    myRecompute(-1);
    return mySeconds;
  }
  // The daylight-saving flag stays as it was.
  return myConvertFields();
}

bool hDate::isLocalTime() const { return myLocalTime; }

void hDate::setLocalTime(bool localTime) {
  myLocalTime = localTime;
  // The same instant, with its fields expressed again in the chosen zone.
  myRecompute(mySeconds);
}

long hDate::set(int second, int minute, int hour, int day, int month, int year) {
  // Each given field is checked and stored in turn; the first that fails
  // leaves the date invalid with the fields before it already stored.
  auto fail = [this](char const* reason) {
    myState = stateINVALID;
    throw UtlExcept(reason, "hDate::set()", __LINE__, __FILE__);
  };
  if (second != -1) {
    // fail throws, so no later field is stored once one is rejected.
    if (second < 0 || second > 59) fail("Second parameter is out of range!");
    myFields.tm_sec = second;
  }
  if (minute != -1) {
    if (minute < 0 || minute > 59) fail("Minute parameter is out of range!");
    myFields.tm_min = minute;
  }
  if (hour != -1) {
    if (hour < 0 || hour > 23) fail("Hour parameter is out of range!");
    myFields.tm_hour = hour;
  }
  if (day != -1) {
    if (day < 1 || day > 31) fail("Day parameter is out of range!");
    myFields.tm_mday = day;
  }
  if (month != -1) {
    if (month < 1 || month > 12) fail("Month parameter is out of range!");
    myFields.tm_mon = month - 1;
  }
  if (year != -1) {
    // Years have no upper limit here; an instant beyond INT32_MAX is made invalid by myRecompute.
    if (year < 1970) fail("Year parameter is out of range!");
    myFields.tm_year = year - 1900;
  }
  // -1 lets mktime decide whether daylight saving applies to the new fields.
  myFields.tm_isdst = -1;
  return myConvertFields();
}

long hDate::setYear(int year) { return set(-1, -1, -1, -1, -1, year); }
long hDate::setMonth(int month) { return set(-1, -1, -1, -1, month, -1); }
long hDate::setDay(int day) { return set(-1, -1, -1, day, -1, -1); }
long hDate::setHour(int hour) { return set(-1, -1, hour, -1, -1, -1); }
long hDate::setMinute(int minute) { return set(-1, minute, -1, -1, -1, -1); }
long hDate::setSecond(int second) { return set(second, -1, -1, -1, -1, -1); }

int hDate::getYear() const { return myFields.tm_year + 1900; }
int hDate::getCentury() const { return getYear() / 100; }
int hDate::getCenturyFull() const { return getCentury() * 100; }
// The year within its century, e.g. 1985 gives century 19 and 85.
int hDate::getCenturyYear() const { return getYear() - 100 * getCentury(); }
int hDate::getMonth() const { return myFields.tm_mon + 1; }
int hDate::getDay() const { return myFields.tm_mday; }
int hDate::getHour() const { return myFields.tm_hour; }
int hDate::getMinute() const { return myFields.tm_min; }
int hDate::getSecond() const { return myFields.tm_sec; }
bool hDate::isDST() const { return myFields.tm_isdst > 0; }
// Valid means the state is stateNOW, which only a successful myRecompute sets.
bool hDate::isValid() const { return myState == stateNOW; }
void hDate::setInvalid() { myState = stateINVALID; }
void hDate::setSeconds(long seconds) { myRecompute(seconds); }

// ---------------------------------------------------------------------------
// Helpers

void hDate::myRecompute(long long seconds) {
  std::tm fields{};
  bool converted = false;
  // Limited to 0..INT32_MAX because mySeconds is 32 bits.
  if (seconds >= 0 && seconds <= INT32_MAX) {
    std::time_t t = static_cast<std::time_t>(seconds);
    converted = (myLocalTime ? localtime_r(&t, &fields) : gmtime_r(&t, &fields)) != nullptr;
  }
  if (!converted) {
    myState = stateINVALID;
    mySeconds = -1;
    myFields = std::tm();
    return;
  }
  myState = stateNOW;
  mySeconds = static_cast<std::int32_t>(seconds);
  myFields = fields;
}

long hDate::myConvertFields() {
  // A date kept in UTC has UTC fields: converting them as local time would
  // shift the instant by the zone's offset.
  std::tm fields = myFields;
  // Converted on a copy because mktime and timegm may rewrite the fields they are given.
  std::time_t t = myLocalTime ? std::mktime(&fields) : timegm(&fields);
  // mktime and timegm answer -1 for fields they cannot convert; a real
  // instant of -1 is before 1970 and invalid anyway.
  myRecompute(t == static_cast<std::time_t>(-1) ? -1 : static_cast<long long>(t));
  return mySeconds;
}

hString hDate::myStrftime(char const* format) const {
  if (!isValid() || format == nullptr) return hString();
  char buf[256];
  // strftime answers 0 when the result does not fit in 256 bytes, which gives empty text.
  std::size_t n = std::strftime(buf, sizeof buf, format, &myFields);
  if (n == 0) return hString();
  return hString(buf);
}

char const* hDate::myGetMonthName(int month) {
  static char const* const names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // The month is 1-based, as getMonth returns it.
  if (month < 1 || month > 12)
    throw UtlExcept("Month requested is out of range!", "hDate::myGetMonthName()", __LINE__, __FILE__);
  return names[month - 1];
}

int hDate::myGetMonthValue(char const* name) {
  static char const months[] = "JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC";
  hUCString upper(name != nullptr ? name : "");
  // An empty name is refused because strstr would find it at offset 0; otherwise the offset
  // divided by 3 gives the month, e.g. "MAR" at offset 6 gives 3, and lower-case names match after
  // upper-casing.
  char const* found = upper.isEmpty() ? nullptr : std::strstr(months, upper.c_str());
  if (found == nullptr) throw UtlExcept("Month not found!", "hDate::myGetMonthValue()", __LINE__, __FILE__);
  return static_cast<int>(found - months) / 3 + 1;
}
