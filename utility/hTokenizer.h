#ifndef UTILITY_HTOKENIZER_H
#define UTILITY_HTOKENIZER_H

#include <list>

#include "utility/hString.h"

// Cuts a text into tokens separated by any of a set of delimiter characters.
// Runs of delimiters give no empty tokens; leading and trailing delimiters are
// ignored. Delimiters are bytes: any value 0 to 255 may be one.
class hTokenizer {
 public:
  hTokenizer();
  hTokenizer(hString const& text, hString const& delimiters);

  // Takes the text and goes back to its start.
  void setString(hString const& text);
  // Replaces the delimiter set by the characters of delimiters.
  void setDelimiters(hString const& delimiters);
  // Moves to position p: 0, or an index below the text's length.
  void setCurrentPosition(int p);

  // The next token; false (token empty) when only delimiters remain.
  bool next(hString& token);
  // The rest of the text from its next non-delimiter on; the position stays.
  hString tail() const;
  // Empties tokens, goes back to the start and appends every token in order.
  std::list<hString>& getAllTokens(std::list<hString>& tokens);

 private:
  bool myIsDelimiter(int i) const;
  int mySkipDelimiters(int from) const;

  hString myText;
  bool myDelimiters[256];
  int myPosition;
};

#endif
