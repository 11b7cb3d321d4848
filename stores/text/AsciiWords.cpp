/*
 * Splits a stretch of text into whitespace-delimited words and reads numbers from them. atEnd
 * skips whitespace, next takes one word and cuts it to myMaxLength with a report, and nextInt,
 * nextDouble and nextFloat each take one word through next and parse its leading number with
 * strtoll or strtod.
 */
#include "stores/text/AsciiWords.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "utility/Message.h"

AsciiWords::AsciiWords(char const* begin, char const* end, int maxLength, char const* origin)
    : myPosition(begin), myEnd(end < begin ? begin : end), myMaxLength(maxLength), myOrigin(origin) {}

bool AsciiWords::atEnd() {
  while (myPosition < myEnd && isSpace(*myPosition)) ++myPosition;
  return myPosition >= myEnd;
}

bool AsciiWords::next(std::string& word) {
  if (atEnd()) return false;
  char const* start = myPosition;
  while (myPosition < myEnd && !isSpace(*myPosition)) ++myPosition;
  long length = myPosition - start;
  if (length > myMaxLength) {
    Message::error(myOrigin, 0, "A word longer than %d characters was cut to that length.", myMaxLength);
    length = myMaxLength;
  }
  word.assign(start, static_cast<std::size_t>(length));
  return true;
}

bool AsciiWords::toInt(std::string const& text, int& value) {
  char const* begin = text.c_str();
  char* stop = nullptr;
  errno = 0;
  long long v = std::strtoll(begin, &stop, 10);
  // strtoll skips leading whitespace and takes a sign. The only failure is stop == begin, so
  // "12abc" gives 12, while "abc" answers false and leaves value unchanged.
  if (stop == begin) return false;
  // A word such as "9999999999" is parsed in 64 bits and then clamped to INT_MAX.
  if (v > INT_MAX) v = INT_MAX;
  if (v < INT_MIN) v = INT_MIN;
  value = static_cast<int>(v);
  return true;
}

bool AsciiWords::toDouble(std::string const& text, double& value) {
  char const* begin = text.c_str();
  char* stop = nullptr;
  double v = std::strtod(begin, &stop);
  if (stop == begin) return false;
  value = v;
  return true;
}

bool AsciiWords::nextInt(int& value) {
  std::string word;
  return next(word) && toInt(word, value);
}

bool AsciiWords::nextDouble(double& value) {
  std::string word;
  return next(word) && toDouble(word, value);
}

bool AsciiWords::nextFloat(float& value) {
  double v = 0;
  if (!nextDouble(v)) return false;
  value = static_cast<float>(v);
  return true;
}
