#ifndef INDEXING_HUTLHEAPSORT_H
#define INDEXING_HUTLHEAPSORT_H

#include "utility/hUtlSort.h"

namespace hUtl {

// Sorts n values ascending in place, each unsigned companion moving with its
// value. A heap sort: only strict less-than comparisons, not stable. The
// order in which equal values (and so their companions) come out is fixed
// by the algorithm, and callers rely on it: 5, 5 with companions 1, 2 gives
// companions 2, 1. A NaN compares false both ways and stays where
// the sift leaves it. n below 2 changes nothing. Values already in strict
// order (or strict reverse order) cost one pass: their sorted order is the
// only one. So is the order of 4096 values or more of which no two are
// equal (and none is a NaN): they are sorted by std::sort through a copy
// when the memory for it is there, else, as all others, in place.
//
// Defined for short, int, long long, float and double values.
template <class T>
void heapSort(int n, T* values, unsigned int* companions);

// The same heap sort over two parallel key arrays, a primary and a secondary
// key, each in its own order (ASCENDING or DESCENDING): primary keys in the
// primary order, equal primary keys broken by the secondary key in the
// secondary order. Each companion moves with its two keys. Elements equal in
// both keys come out in the order the procedure leaves them, exactly as
// heapSort leaves equal values, and 4096 or more of which no two are equal
// in both keys take std::sort as there. Any other order value in either
// place, or n below 2, changes nothing.
//
// Defined for every pair of short, int, long long, float and double keys.
template <class P, class S>
void heapSort2Key(int n, P* primary, S* secondary, unsigned int* companions,
                  hUtlSort::SortOrder::SortOrderType primaryOrder,
                  hUtlSort::SortOrder::SortOrderType secondaryOrder);

}  // namespace hUtl

#endif
