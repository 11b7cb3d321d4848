#ifndef STORES_OFFLOAD_TESTING_OFFLOADHEADERTEXT_H
#define STORES_OFFLOAD_TESTING_OFFLOADHEADERTEXT_H

// Test support (included by tests only): the bytes of offload header files
// written by hand, as a producer outside this system would write them.

#include <string>
#include <vector>

// Each line padded with blanks to 79 characters and ended by a line feed.
inline std::string headerRecords(std::vector<std::string> const& lines) {
  std::string bytes;
  for (std::string line : lines) {
    line.resize(79, ' ');
    bytes += line + '\n';
  }
  return bytes;
}

// The bytes reversed in groups of four (a trailing part group left as it is).
inline std::string reversedInFours(std::string bytes) {
  for (std::size_t k = 0; k + 4 <= bytes.size(); k += 4) {
    std::swap(bytes[k], bytes[k + 3]);
    std::swap(bytes[k + 1], bytes[k + 2]);
  }
  return bytes;
}

#endif
