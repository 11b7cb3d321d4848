#ifndef UTILITY_HDATE_H
#define UTILITY_HDATE_H

#include <cstdint>
#include <ctime>

#include "utility/hString.h"

// A date and time: a signed 32-bit count of seconds since 1970-01-01 00:00:00
// UTC together with its calendar fields, in local time or in UTC.
//
// After every operation that changes the seconds the fields are recomputed
// from them; a negative count, or one the C library cannot convert, makes
// the date invalid with seconds -1. Setters check their ranges and raise
// UtlExcept; the calendar conversion normalises overflowing fields (day 31
// of a 30-day month is the first of the next month).
class hDate {
 public:
  // 0 gives the current time; any other value an invalid date.
  enum State : int { stateNOW = 0, stateINVALID = 1 };
  // The two fixed text forms, read and written by position.
  enum Format : int {
    formatLONG = 0,  // "YYYYMMDDHHMMSS" (14 characters)
    formatKELVO = 1  // "DD-Mon-YYYY HH:MM:SS" (20 characters, English month)
  };

  hDate(long seconds, bool localTime);
  hDate(State state);
  hDate(hDate const& other) = default;
  hDate& operator=(hDate const& other) = default;
  virtual ~hDate();

  static long getNow();
  // Now, in local time, as getDateTime().
  static hString getNowFormatted();

  // Numbers: seconds + n and seconds - n; the date is unchanged.
  virtual long operator+(long n);
  virtual long operator-(long n);
  // Move the date by n seconds.
  virtual hDate& operator-=(long n);
  virtual hDate& operator+=(long n);
  // Compare the seconds.
  virtual bool operator<(long n) const;
  virtual bool operator<=(long n) const;
  virtual bool operator==(long n) const;
  virtual bool operator>=(long n) const;
  virtual bool operator>(long n) const;
  virtual bool operator!=(long n) const;
  // Sum and difference (this - d) of the seconds counts.
  virtual long operator+(hDate const& d);
  virtual long operator-(hDate const& d);
  virtual hDate& operator-=(hDate const& d);
  virtual hDate& operator+=(hDate const& d);
  // == needs equal validity and seconds; < and > put an invalid date below
  // every valid one; <= and >= compare the seconds only.
  virtual bool operator<(hDate const& d) const;
  virtual bool operator<=(hDate const& d) const;
  virtual bool operator==(hDate const& d) const;
  virtual bool operator>=(hDate const& d) const;
  virtual bool operator>(hDate const& d) const;
  virtual bool operator!=(hDate const& d) const;

  virtual long getSeconds() const;
  // Text forms; "" for an invalid date or a text longer than 255 characters.
  virtual hString getDate() const;         // "%d-%b-%y"
  virtual hString getTime() const;         // "%H:%M:%S"
  virtual hString getDateTime() const;     // "%d-%b-%y %H:%M:%S"
  virtual hString getUnixDateTime() const; // "%b %d %H:%M" within six months, else "%b %d  %Y"
  virtual hString getCTime() const;        // ctime() of the seconds, newline kept
  virtual hString get(char const* format) const;
  virtual hString getFormatted(Format format) const;
  virtual hString& getFormatted(Format format, hString& out) const;
  // Reads a fixed form by position, then set(); returns the new seconds.
  virtual long setFormatted(Format format, hString const& text);

  // Adds the amounts to the calendar fields and normalises; returns the new seconds.
  virtual long add(int seconds, int minutes, int hours, int days, int months, int years);
  virtual bool isLocalTime() const;
  virtual void setLocalTime(bool localTime);
  // -1 leaves a field unchanged; month 1-12, year from 1970. Returns the new seconds.
  virtual long set(int second, int minute, int hour, int day, int month, int year);
  virtual long setYear(int year);
  virtual long setMonth(int month);
  virtual long setDay(int day);
  virtual long setHour(int hour);
  virtual long setMinute(int minute);
  virtual long setSecond(int second);
  virtual int getYear() const;   // e.g. 2005
  virtual int getCentury() const;
  virtual int getCenturyFull() const;
  virtual int getCenturyYear() const;
  virtual int getMonth() const;  // 1-12
  virtual int getDay() const;
  virtual int getHour() const;
  virtual int getMinute() const;
  virtual int getSecond() const;
  virtual bool isDST() const;
  virtual bool isValid() const;
  // Marks the date invalid; the seconds and fields stay.
  virtual void setInvalid();
  virtual void setSeconds(long seconds);

 private:
  // Takes a count and recomputes the fields in the date's own mode; a count
  // outside 0..INT32_MAX or one the C library cannot convert makes the date
  // invalid with seconds -1 and all fields 0.
  void myRecompute(long long seconds);
  // Converts the fields to seconds (local time through mktime, UTC through
  // timegm) and recomputes them.
  long myConvertFields();
  hString myStrftime(char const* format) const;
  static char const* myGetMonthName(int month);
  static int myGetMonthValue(char const* name);

  bool myLocalTime;
  int myState;
  std::tm myFields;
  std::int32_t mySeconds;
};

#endif
