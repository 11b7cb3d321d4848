#ifndef FUZZ_FUZZLINES_H
#define FUZZ_FUZZLINES_H

// Shared by the fuzz targets of the base library's text readers: the input
// split into lines, and the error facility made silent.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "baselib/base/ErFacility.h"
#include "utility/MessageHandling.h"

// The bytes split at each newline (the last line may be empty).
inline std::vector<std::string> fuzzLines(std::uint8_t const* data, std::size_t size) {
  std::vector<std::string> lines(1);
  for (std::size_t k = 0; k < size; ++k) {
    if (data[k] == '\n')
      lines.emplace_back();
    else
      lines.back().push_back(static_cast<char>(data[k]));
  }
  return lines;
}

inline void fuzzSilentReport(char const*, int32_t*, char const*, int32_t, int32_t) {}

// Fatal reports raise UtlExcept without printing; errors and warnings vanish.
inline void fuzzQuietReports() {
  static MessageHandling quiet(MessageHandling::optionException, nullptr);
  er_seterror_(fuzzSilentReport);
  er_setwarn_(fuzzSilentReport);
}

#endif
