#ifndef STORES_TEXT_ASCIIWORDS_H
#define STORES_TEXT_ASCIIWORDS_H

#include <string>

// Reads whitespace-delimited words and numbers from a stretch of text that
// need not end in NUL, never past its end. A word longer than the reader's
// bound is cut to it (the rest of the word is skipped) and reported through
// Message::error under the reader's origin, so fixed-size items never grow.
//
//   AsciiWords words(line, lineEnd, 127, "AsciiCollator");
//   std::string keyword;
//   int count = 0;
//   if (words.next(keyword) && words.nextInt(count)) ...
class AsciiWords {
 public:
  // Words of at most maxLength characters from [begin, end); origin names
  // the reports of cut words.
  AsciiWords(char const* begin, char const* end, int maxLength, char const* origin);

  // The next word; false (word unchanged) when only whitespace is left.
  bool next(std::string& word);
  // The next word read as a decimal integer (leading number, rest ignored);
  // false when there is no word or it starts with no number. A word is
  // consumed either way; values beyond the int range are clamped.
  bool nextInt(int& value);
  // As nextInt, for a floating-point number.
  bool nextDouble(double& value);
  bool nextFloat(float& value);
  // True when only whitespace is left.
  bool atEnd();
  // The position of the next character not yet read.
  char const* position() const { return myPosition; }

  // Space, tab, line feed, carriage return, vertical tab or form feed.
  static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
  // The leading decimal integer of text (after optional whitespace and a
  // sign), clamped to the int range; false when none.
  static bool toInt(std::string const& text, int& value);
  static bool toDouble(std::string const& text, double& value);

 private:
  char const* myPosition;
  char const* myEnd;
  int myMaxLength;
  char const* myOrigin;
};

#endif
