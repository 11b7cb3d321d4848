#ifndef UTILITY_LINEREADER_H
#define UTILITY_LINEREADER_H

#include <cstddef>
#include <cstdio>
#include <string>

// Reads a text stream line by line, each line whole. A line longer than the
// reader holds gives its first characters and is marked cut, and the rest of
// it is skipped: no part of a line is ever read as a line of its own (as a
// fixed buffer filled by fgets would have it), and a crafted long line costs
// no more memory than the limit.
//
//   LineReader lines(stream, 1023);
//   std::string line;
//   while (lines.next(line)) if (!lines.cut()) use(line, lines.number());
class LineReader {
 public:
  // Reads from stream (left open), holding at most limit characters of a line.
  LineReader(std::FILE* stream, std::size_t limit);

  // The next line without its newline; false at the end of the stream or on
  // a read error (the stream's error flag tells which).
  bool next(std::string& line);
  // Whether the line last read was longer than the limit: it holds the first
  // limit characters.
  bool cut() const;
  // The number of the line last read, from 1 (0 before the first; INT_MAX
  // for every line from that one on).
  int number() const;

 private:
  std::FILE* myStream;
  std::size_t myLimit;
  bool myCut = false;
  int myNumber = 0;
};

#endif
