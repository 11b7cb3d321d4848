#ifndef DECORATORS_BINNERSINGLEBIN_H
#define DECORATORS_BINNERSINGLEBIN_H

// One bin of a Binner: the closed interval from myMin to myMax, both
// included, and the value that replaces every value inside it. Bins are
// never changed once made, so Binner copies share them.
struct BinnerSingleBin {
  // The fields unset.
  BinnerSingleBin() {}
  // Value, lower bound, upper bound.
  BinnerSingleBin(double value, double min, double max) : myValue(value), myMin(min), myMax(max) {}

  double myValue;
  double myMin;
  double myMax;
};

#endif
