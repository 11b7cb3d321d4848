/*
 * Formats 32-bit second counts as local dates and times in fixed-width text fields. Every result
 * starts from one 24-character clock text built by clockText. The date and time styles then cut
 * pieces from it by 1-based character positions, so every piece() call depends on that exact
 * layout. Style names are normalised by styleName before matching, and fill writes a result cut or
 * blank-padded with no terminator. A style that matches nothing leaves its field as it was.
 */
#include "baselib/base/UtDate.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

namespace {

char const* const dayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
char const* const monthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                    "July",    "August",   "September", "October", "November", "December"};

// The 24-character local-time text of the time, as the C library's ctime
// writes it in the "C" locale: "Mon Jan  5 14:03:09 2026".
std::string clockText(int32_t time) {
  time_t const t = time;
  struct tm local;
  // When conversion fails, the zeroed struct still formats: Sun, Jan, day 0, 00:00:00, year 1900.
  if (localtime_r(&t, &local) == nullptr) std::memset(&local, 0, sizeof local);
  char text[64];
  // %.3s takes the first three letters of each full name, and the modulo forms keep both indexes
  // within their tables. The fields add up to at least 3+1+3+1+2+1+8+1+4 = 24 characters.
  std::snprintf(text, sizeof text, "%.3s %.3s %2d %02d:%02d:%02d %4d", dayNames[(local.tm_wday % 7 + 7) % 7],
                monthNames[(local.tm_mon % 12 + 12) % 12], local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                local.tm_year + 1900);
  // Only 24 characters are kept: day name 1–3, month 5–7, day of month 9–10, time 12–19 and year
  // 21–24.
  return std::string(text, 24);
}

// Characters first ... last (from 1) of the clock text.
std::string piece(std::string const& clock, size_t first, size_t last) {
  // Positions are 1-based and inclusive, so piece(clock, 21, 24) is substr(20, 4), the four-digit
  // year.
  return clock.substr(first - 1, last - first + 1);
}

// The month number of the clock text's abbreviation (January when none
// matches), as two characters with a leading blank below 10.
std::string monthNumber(std::string const& clock) {
  std::string const abbreviation = piece(clock, 5, 7);
  int month = 1;
  for (int m = 0; m < 12; ++m) {
    // Only the first three letters of each full name are compared, so "Jan" matches January.
    if (abbreviation.compare(0, 3, monthNames[m], 3) == 0) {
      month = m + 1;
      break;
    }
  }
  char text[16];
  // %2d gives " 1" for January and "12" for December, the blank-padded form used by the US and
  // WORLD styles.
  std::snprintf(text, sizeof text, "%2d", month);
  return text;
}

std::string fullMonthName(std::string const& clock) {
  std::string const number = monthNumber(clock);
  // stoi skips the leading blank, so " 7" gives 7 and index 6, which is July.
  return monthNames[std::stoi(number) - 1];
}

// The style name cut to 8 characters, in capitals, without trailing blanks.
std::string styleName(char const* style, int32_t length) {
  if (style == nullptr || length <= 0) return std::string();
  // Names are cut to 8 characters first, so "STANDARDS" becomes "STANDARD" and matches. Leading
  // blanks are kept, so " STANDARD" becomes " STANDAR" and matches nothing.
  std::string name(style, static_cast<size_t>(length < 8 ? length : 8));
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

// The date in the style, or false when the style is none of the date styles.
bool dateText(std::string const& clock, std::string const& style, std::string* text) {
  std::string const day = piece(clock, 9, 10);
  std::string const year4 = piece(clock, 21, 24);
  std::string const year2 = piece(clock, 23, 24);
  // The UNIX style, for example, joins "Mon Jan  5 " (characters 1–11, ending in a blank) with
  // "2026".
  if (style == "STANDARD") {
    *text = day + "-" + piece(clock, 5, 7) + "-" + year4;
  } else if (style == "MANUAL") {
    *text = day + " " + fullMonthName(clock) + " " + year4;
  } else if (style == "UNIX") {
    *text = piece(clock, 1, 11) + year4;
  } else if (style == "US") {
    *text = monthNumber(clock) + "-" + day + "-" + year2;
  } else if (style == "WORLD") {
    *text = day + "-" + monthNumber(clock) + "-" + year2;
  } else if (style == "REGULAR") {
    *text = day + "-" + piece(clock, 5, 7) + "-" + year2;
  } else {
    return false;
  }
  return true;
}

// The time of day in the style, or false when the style is none of the time styles.
bool timeText(std::string const& clock, std::string const& style, std::string* text) {
  if (style == "STANDARD") {
    *text = piece(clock, 12, 19);
  } else if (style == "MILITARY") {
    *text = piece(clock, 12, 16);
  } else if (style == "REGULAR") {
    std::string const hours = piece(clock, 12, 13);
    // For the clock "14:03:09" the hours are 14, which becomes 2 pm.
    int const h = std::stoi(hours);
    // Morning hours keep the clock's zero-padded digits, so 00:15 stays "00:15 am" rather than
    // becoming 12.
    if (h >= 12) {
      char hour[16];
      // Noon stays 12, giving "12:15 pm". Later hours are blank-padded, so 14 gives " 2".
      std::snprintf(hour, sizeof hour, "%2d", h - 12 == 0 ? 12 : h - 12);
      *text = std::string(hour) + piece(clock, 14, 16) + " pm";
    } else {
      *text = hours + piece(clock, 14, 16) + " am";
    }
  } else {
    return false;
  }
  return true;
}

void fill(char* field, int32_t length, std::string const& text) {
  if (field == nullptr || length <= 0) return;
  size_t const width = static_cast<size_t>(length);
  // At most length characters are copied and the rest is blanked. No terminator is written, so the
  // field holds exactly length characters.
  size_t const n = text.size() < width ? text.size() : width;
  std::memcpy(field, text.data(), n);
  std::memset(field + n, ' ', width - n);
}

}  // namespace

extern "C" {

void ut_dateof_(int32_t* time, char* date, char* timeOfDay, char const* dateStyle, char const* timeStyle,
                int32_t dateLength, int32_t timeLength, int32_t dateStyleLength, int32_t timeStyleLength) {
  std::string const clock = clockText(*time);
  std::string text;
  // The same text string serves both styles, and each field is filled only when its own style
  // matched.
  if (dateText(clock, styleName(dateStyle, dateStyleLength), &text)) fill(date, dateLength, text);
  if (timeText(clock, styleName(timeStyle, timeStyleLength), &text)) fill(timeOfDay, timeLength, text);
}

void ut_date_(char* date, char* timeOfDay, char const* dateStyle, char const* timeStyle, int32_t dateLength,
              int32_t timeLength, int32_t dateStyleLength, int32_t timeStyleLength) {
  // The clock is read once, so the date and the time come from the same second.
  int32_t now = ut_etime_();
  ut_dateof_(&now, date, timeOfDay, dateStyle, timeStyle, dateLength, timeLength, dateStyleLength, timeStyleLength);
}

void UT_date(char* date, char* timeOfDay, char const* dateStyle, char const* timeStyle, int32_t dateLength,
             int32_t timeLength) {
  // Terminated style names are measured here. A null name gives length 0, which matches no style.
  int32_t const dateStyleLength = dateStyle ? static_cast<int32_t>(std::strlen(dateStyle)) : 0;
  int32_t const timeStyleLength = timeStyle ? static_cast<int32_t>(std::strlen(timeStyle)) : 0;
  ut_date_(date, timeOfDay, dateStyle, timeStyle, dateLength, timeLength, dateStyleLength, timeStyleLength);
}

void ut_ctime_(char* field, int32_t fieldLength, int32_t* time) { fill(field, fieldLength, clockText(*time)); }

// The time_t result is narrowed to int32_t.
int32_t ut_etime_() { return static_cast<int32_t>(std::time(nullptr)); }

int32_t UT_etime() { return ut_etime_(); }
}
