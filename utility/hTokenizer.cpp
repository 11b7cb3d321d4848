/*
 * Splits a stored text into tokens using a 256-entry flag table of delimiter bytes and one
 * position that walks the text. next skips delimiters from the position, then takes bytes up to
 * the next delimiter. tail reads from the same position without moving it, and getAllTokens
 * rewinds to 0 and loops over next.
 */
#include "utility/hTokenizer.h"

#include <cstring>

#include "utility/Message.h"

namespace {

// The n bytes at p as a text (embedded NULs kept).
hString piece(char const* p, int n) {
  hString text(n, '\0');
  if (n > 0) std::memcpy(text.spointer(), p, static_cast<std::size_t>(n));
  return text;
}

}  // namespace

hTokenizer::hTokenizer() : myDelimiters(), myPosition(0) {}

hTokenizer::hTokenizer(hString const& text, hString const& delimiters) : myDelimiters(), myPosition(0) {
  setDelimiters(delimiters);
  setString(text);
}

void hTokenizer::setString(hString const& text) {
  myText = text;
  myPosition = 0;
}

void hTokenizer::setDelimiters(hString const& delimiters) {
  // Every flag is cleared first, so delimiters from an earlier call do not linger.
  for (bool& flag : myDelimiters) flag = false;
  char const* p = delimiters.c_str();
  // The unsigned char cast sends bytes above 127, such as 0xC3, to slots 128 to 255 instead of a
  // negative index.
  for (int i = 0; i < delimiters.length(); ++i) myDelimiters[static_cast<unsigned char>(p[i])] = true;
}

void hTokenizer::setCurrentPosition(int p) {
  // 0 is accepted even for an empty text; any other p must be below the length, so 3 is fatal for
  // "abc" and 1 is fatal for "".
  if (p < 0 || (p > 0 && p >= myText.length()))
    Message::fatal("hTokenizer::setCurrentPosition", 0, "The supplied new position %d is outwith the range of 0 ... %d",
                   p, myText.length());
  myPosition = p;
}

bool hTokenizer::myIsDelimiter(int i) const { return myDelimiters[static_cast<unsigned char>(myText.c_str()[i])]; }

int hTokenizer::mySkipDelimiters(int from) const {
  int n = myText.length();
  while (from < n && myIsDelimiter(from)) ++from;
  return from;
}

bool hTokenizer::next(hString& token) {
  // Cleared first so a false return leaves the token empty.
  token = "";
  int n = myText.length();
  myPosition = mySkipDelimiters(myPosition);
  if (myPosition >= n) return false;
  // Example: ",,a,,b c," with ", " skips to 2, stops at 3, yields "a" and leaves the position on
  // the comma at 3.
  int start = myPosition;
  while (myPosition < n && !myIsDelimiter(myPosition)) ++myPosition;
  token = piece(myText.c_str() + start, myPosition - start);
  return true;
}

hString hTokenizer::tail() const {
  int start = mySkipDelimiters(myPosition);
  if (start >= myText.length()) return hString();
  return piece(myText.c_str() + start, myText.length() - start);
}

std::list<hString>& hTokenizer::getAllTokens(std::list<hString>& tokens) {
  tokens.clear();
  myPosition = 0;
  hString token;
  while (next(token)) tokens.push_back(token);
  return tokens;
}
