#ifndef UTILITY_ASCIICASE_H
#define UTILITY_ASCIICASE_H

#include <string>

// Case folding of keywords, host names and settings, which are ASCII: only
// 'A'-'Z' change, whatever locale the host process has set (a Java process
// runs with the user's), so a comparison with a lower-case keyword means the
// same everywhere.
//
//   if (AsciiCase::lowered(value) == "yes") ...
namespace AsciiCase {

// The text with 'A'-'Z' turned to 'a'-'z'; every other byte stays.
inline std::string lowered(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

}  // namespace AsciiCase

#endif
