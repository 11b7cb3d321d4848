// Feeds arbitrary bytes to the Binner's text-block reader, block after block.
// A block read is written again (exact precision) and must read back to the
// same text; every Binner read bins a few values of each element type.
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

void exercise(Binner const& binner) {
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
