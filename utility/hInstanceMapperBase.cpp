/*
 * Turns instance numbers into inclusive (first, last) ranges: a pair becomes one range, and a list
 * is cut into runs of consecutive numbers, kept in list order.
 */
#include "utility/hInstanceMapperBase.h"

#include <climits>

#include "utility/hInstance.h"

hInstanceMapperBase::~hInstanceMapperBase() = default;

void hInstanceMapperBase::compressInstancesToRanges(unsigned int first, unsigned int last,
                                                    std::list<std::pair<unsigned int, unsigned int>>& out) {
  out.clear();
  out.emplace_back(first, last);
}

void hInstanceMapperBase::compressInstancesToRanges(std::vector<unsigned int> const& list,
                                                    std::list<std::pair<unsigned int, unsigned int>>& out) {
  out.clear();
  if (list.empty()) return;
  // A list that hUtl::isListARange accepts becomes one range without the walk.
  if (hUtl::isListARange(list)) {
    out.emplace_back(list.front(), list.back());
    return;
  }
  unsigned int start = list[0];
  unsigned int previous = list[0];
  for (std::size_t i = 1; i < list.size(); ++i) {
    unsigned int const v = list[i];
    // The UINT_MAX check stops previous + 1 from wrapping to 0, so UINT_MAX, 0 gives two runs.
    if (previous == UINT_MAX || v != previous + 1) {
      out.emplace_back(start, previous);
      start = v;
    }
    previous = v;
  }
  out.emplace_back(start, previous);
}
