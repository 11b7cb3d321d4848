/*
 * Reads one line per call to next(), taking the stream lock once per line, keeping at most the
 * limit's characters and counting lines.
 */
#include "utility/LineReader.h"

#include <climits>

LineReader::LineReader(std::FILE* stream, std::size_t limit) : myStream(stream), myLimit(limit) {}

bool LineReader::next(std::string& line) {
  line.clear();
  myCut = false;
  // One lock for the line rather than one for each character.
  ::flockfile(myStream);
  int c = getc_unlocked(myStream);
  // Any character read, even a lone newline, makes a line; EOF or an error at once returns false
  // and leaves the count unchanged.
  bool any = c != EOF;
  for (; c != EOF && c != '\n'; c = getc_unlocked(myStream)) {
    if (line.size() < myLimit)
      line.push_back(static_cast<char>(c));
    else
      myCut = true;
  }
  ::funlockfile(myStream);
  // The count stops at INT_MAX instead of overflowing.
  if (any && myNumber < INT_MAX) ++myNumber;
  return any;
}

bool LineReader::cut() const { return myCut; }

int LineReader::number() const { return myNumber; }
