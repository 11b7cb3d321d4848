#ifndef DECORATORS_BINNERINDEX_H
#define DECORATORS_BINNERINDEX_H

#include <cstdint>
#include <vector>

#include "decorators/BinnerSingleBin.h"

// The search structure of a Binner: for a value, the first bin (in the order
// the bins were made) whose closed interval holds it, found by a binary
// search instead of a walk over every bin. The bounds of all bins are
// sorted; the line falls into pieces, each bound a piece of its own and each
// open gap between neighbouring bounds another, and every piece keeps the
// first bin that covers it. Bins may overlap, share bounds or be reversed
// (a lower bound above the upper one, or a NaN bound: such a bin holds no
// value); the answer is the walk's in every case.
//
//   BinnerIndex index(bins);
//   std::int32_t b = index.find(value);   // -1: no bin holds it
//
// Built once for a set of bins; it holds two words a bound.
class BinnerIndex {
 public:
  explicit BinnerIndex(std::vector<BinnerSingleBin> const& bins);

  // The position in bins of the first bin holding v; -1 for none (a NaN
  // included).
  std::int32_t find(double v) const;

 private:
  // The distinct bounds, ascending.
  std::vector<double> myBounds;
  // Per piece: 2k for the gap below bound k (2 x size for the one above the
  // last bound), 2k + 1 for bound k itself.
  std::vector<std::int32_t> myFirstBin;
};

#endif
