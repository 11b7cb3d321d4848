#ifndef UTILITY_HINSTANCE_H
#define UTILITY_HINSTANCE_H

#include <vector>

// An instance number of a store: unsigned 32-bit, counted from 1.
typedef unsigned int hInstance;

namespace hUtl {

// True when the list is not empty and each element is the previous one plus
// 1 (first, first + 1, ..., last).
bool isListARange(std::vector<unsigned int> const& list);

// high becomes the largest element, low the smallest element other than 0
// (the largest when all are 0); returns true when the list holds a 0.
// An empty list gives low = high = 0 and false.
bool getLimits(std::vector<unsigned int> const& list, unsigned int& low, unsigned int& high);

}  // namespace hUtl

#endif
