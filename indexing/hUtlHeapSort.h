#ifndef INDEXING_HUTLHEAPSORT_H
#define INDEXING_HUTLHEAPSORT_H

namespace hUtl {

// Sorts n values ascending in place, each unsigned companion moving with its
// value. A heap sort: no allocation, only strict less-than comparisons, not
// stable. The order in which equal values (and so their companions) come out
// is fixed by the algorithm, and callers rely on it: 5, 5 with companions
// 1, 2 gives companions 2, 1. A NaN compares false both ways and stays where
// the sift leaves it. n below 2 changes nothing.
//
// Defined for int, long long, float and double values.
template <class T>
void heapSort(int n, T* values, unsigned int* companions);

}  // namespace hUtl

#endif
