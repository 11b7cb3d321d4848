/*
 * Helpers that check and measure lists of instance numbers.
 */
#include "utility/hInstance.h"

#include <climits>

namespace hUtl {

bool isListARange(std::vector<unsigned int> const& list) {
  if (list.empty()) return false;
  for (std::size_t i = 1; i < list.size(); ++i)
    if (list[i - 1] == UINT_MAX || list[i] != list[i - 1] + 1) return false;
  return true;
}

bool getLimits(std::vector<unsigned int> const& list, unsigned int& low, unsigned int& high) {
  high = 0;
  unsigned int lowest = UINT_MAX;
  bool hasZero = false;
  bool hasNonZero = false;
  for (unsigned int v : list) {
    if (v > high) high = v;
    if (v == 0) {
      hasZero = true;
    } else {
      hasNonZero = true;
      if (v < lowest) lowest = v;
    }
  }
  // For {0, 5, 3}, low is 3, high is 5 and the result is true; for {0, 0}, low = high = 0.
  low = hasNonZero ? lowest : high;
  return hasZero;
}

}  // namespace hUtl
