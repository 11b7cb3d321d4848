// Feeds arbitrary bytes to the Binner's text-block reader, block after block.
// A block read is written again (exact precision) and must read back to the
// same text; every Binner read bins a few values of each element type, and
// float64 values inside the outermost bounds (bounds of bins among them) take
// the bin that a walk over the bins in the order made finds.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "decorators/Binner.h"
#include "fuzz/FuzzCheck.h"
#include "utility/MessageHandling.h"
#include "utility/UtlExcept.h"

using fuzzing::check;

namespace {

std::string textOf(Binner const& binner) {
  std::ostringstream out;
  out.precision(17);
  out << binner;
  return out.str();
}

template <class T>
void binSome(Binner const& binner, DataType type) {
  std::vector<T> values = {static_cast<T>(-1000), static_cast<T>(-1), static_cast<T>(0), static_cast<T>(1),
                           static_cast<T>(7),     static_cast<T>(100), std::numeric_limits<T>::lowest(),
                           std::numeric_limits<T>::max()};
  unsigned int n = binner.binValues(values.data(), type, static_cast<unsigned int>(values.size()));
  check(n <= values.size());
}

// The value of the first bin, in the order made, that holds v; v itself when
// none does.
double walked(Binner const& binner, double v) {
  for (hHandle<BinnerSingleBin> const& b : binner.getBinList())
    if (b->myMin <= v && v <= b->myMax) return b->myValue;
  return v;
}

// Inside the outermost bounds the search answers as the walk does.
void searchAsWalk(Binner const& binner) {
  if (binner.numberOfBins() > 2000) return;
  double lowest = std::numeric_limits<double>::infinity(), highest = -lowest;
  std::vector<double> probes = {-1000, -1, -0.0, 0, 0.5, 1, 7, 100};
  int n = 0;
  for (hHandle<BinnerSingleBin> const& b : binner.getBinList()) {
    if (b->myMin < lowest) lowest = b->myMin;
    if (b->myMax > highest) highest = b->myMax;
    if (++n > 50) continue;
    for (double bound : {b->myMin, b->myMax})
      probes.insert(probes.end(), {bound, std::nextafter(bound, -INFINITY), std::nextafter(bound, INFINITY)});
  }
  for (double v : probes) {
    if (!(v >= lowest && v <= highest)) continue;
    double binned = v;
    binner.binValues(&binned, hFLOAT64, 1);
    double const expected = walked(binner, v);
    check(binned == expected || (std::isnan(binned) && std::isnan(expected)));
  }
}

void exercise(Binner const& binner) {
  searchAsWalk(binner);
  check(binner.numberOfBins() <= Binner::MaxBins);
  check(binner.getOriginalMinValues().size() == binner.getOriginalWidths().size());
  binSome<short>(binner, hINT16);
  binSome<int>(binner, hINT32);
  binSome<long long>(binner, hINT64);
  binSome<float>(binner, hFLOAT32);
  binSome<double>(binner, hFLOAT64);
  std::vector<double> nan = {std::nan("")};
  check(binner.binValues(nan.data(), hFLOAT64, 1) == 0 && std::isnan(nan[0]));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  static MessageHandling quiet(MessageHandling::optionException, nullptr);
  std::istringstream in(std::string(reinterpret_cast<char const*>(data), size));
  Binner binner;
  // Every read consumes at least one word, so the input runs out.
  while (in.good()) {
    try {
      in >> binner;
    } catch (UtlExcept const&) {
      exercise(binner);
      break;
    }
    exercise(binner);
    std::string const text = textOf(binner);
    std::istringstream again(text);
    Binner copy;
    try {
      again >> copy;
    } catch (UtlExcept const&) {
      check(false);
    }
    check(textOf(copy) == text);
    check(copy.numberOfBins() == binner.numberOfBins());
  }
  return 0;
}
