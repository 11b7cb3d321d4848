/*
 * Turns bins, in the order given, into a sorted list of their distinct bounds and a table that
 * gives each piece of the line the first bin covering it. A value is then answered with one binary
 * search. A bin whose lower bound is not at or below its upper bound gives no bounds and claims
 * nothing; this includes a bin with a NaN bound.
 */
#include "decorators/BinnerIndex.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

bool holdsValues(BinnerSingleBin const& bin) { return bin.myMin <= bin.myMax; }

}  // namespace

BinnerIndex::BinnerIndex(std::vector<BinnerSingleBin> const& bins) {
  for (BinnerSingleBin const& bin : bins) {
    if (!holdsValues(bin)) continue;
    myBounds.push_back(bin.myMin);
    myBounds.push_back(bin.myMax);
  }
  std::sort(myBounds.begin(), myBounds.end());
  myBounds.erase(std::unique(myBounds.begin(), myBounds.end()), myBounds.end());

  // With n bounds there are n bound pieces and n + 1 open gaps. Bounds {1, 3} give pieces 0 (below
  // 1), 1 (at 1), 2 (between), 3 (at 3) and 4 (above 3).
  std::size_t const pieces = 2 * myBounds.size() + 1;
  myFirstBin.assign(pieces, -1);
  // next[p]: the first piece from p on that no bin has claimed yet (pieces
  // when none); claimed pieces are skipped, so each piece is given once.
  std::vector<std::int32_t> next(pieces + 1);
  std::iota(next.begin(), next.end(), 0);
  // Follows next to the first unclaimed piece, then points every piece passed straight at it, so
  // later searches cross long claimed stretches in few steps.
  auto unclaimed = [&next](std::int32_t p) {
    std::int32_t root = p;
    while (next[static_cast<std::size_t>(root)] != root) root = next[static_cast<std::size_t>(root)];
    while (next[static_cast<std::size_t>(p)] != root) {
      std::int32_t const up = next[static_cast<std::size_t>(p)];
      next[static_cast<std::size_t>(p)] = root;
      p = up;
    }
    return root;
  };
  auto pieceOfBound = [this](double bound) {
    auto const at = std::lower_bound(myBounds.begin(), myBounds.end(), bound);
    return static_cast<std::int32_t>(2 * (at - myBounds.begin()) + 1);
  };
  for (std::size_t b = 0; b < bins.size(); ++b) {
    BinnerSingleBin const& bin = bins[b];
    if (!holdsValues(bin)) continue;
    std::int32_t const last = pieceOfBound(bin.myMax);
    for (std::int32_t p = unclaimed(pieceOfBound(bin.myMin)); p <= last; p = unclaimed(p)) {
      myFirstBin[static_cast<std::size_t>(p)] = static_cast<std::int32_t>(b);
      next[static_cast<std::size_t>(p)] = p + 1;
    }
  }
}

std::int32_t BinnerIndex::find(double v) const {
  if (std::isnan(v)) return -1;
  auto const at = std::lower_bound(myBounds.begin(), myBounds.end(), v);
  std::size_t const k = static_cast<std::size_t>(at - myBounds.begin());
  bool const onBound = at != myBounds.end() && *at == v;
  // With bounds {1, 3}: v = 2 gives k = 1 with no match, so piece 2; v = 3 matches at k = 1, so
  // piece 3; v = 5 gives k = 2, so piece 4.
  return myFirstBin[onBound ? 2 * k + 1 : 2 * k];
}
