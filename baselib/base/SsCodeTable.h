#ifndef BASELIB_BASE_SSCODETABLE_H
#define BASELIB_BASE_SSCODETABLE_H

// The element-code table that ss_define_ takes, built from pairs of element
// number and code: 4 bits per element, eight a word, element j in bits
// 28 - 4 * (j % 8) of word j / 8 (the codes are named in SsCode.h).
// Elements not named stay undefined (0).

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>

template <size_t Words>
struct SsCodeTable {
  int32_t words[Words] = {};
  // The table of the given (element, code) pairs; elements beyond
  // 8 * Words - 1 are a programming error.
  SsCodeTable(std::initializer_list<std::pair<int32_t, int32_t>> elements) {
    for (auto const& [element, code] : elements) {
      uint32_t bits = static_cast<uint32_t>(code & 0xF) << (28 - 4 * (element % 8));
      words[element / 8] = static_cast<int32_t>(static_cast<uint32_t>(words[element / 8]) | bits);
    }
  }
};

#endif
