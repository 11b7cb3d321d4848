#include "geometry/TwoIntKey.h"

#include <cstdint>
#include <cstdlib>

#include "geometry/BinPos.h"
#include "utility/NoValue.h"

TwoIntKey::TwoIntKey() : myPrime(hUtl::noValue::int32), mySecondary(hUtl::noValue::int32) {}

TwoIntKey::TwoIntKey(int prime) : myPrime(prime), mySecondary(hUtl::noValue::int32) {}

TwoIntKey::TwoIntKey(BinPos const& bin) : myPrime(bin.getInline()), mySecondary(bin.getCrossline()) {}

// Differences are taken in 64 bits: keys far apart (or a no-value part)
// would overflow 32-bit arithmetic.
double TwoIntKey::computeInterpRatio(TwoIntKey const& a, TwoIntKey const& b) const {
  bool const alongPrime = hUtl::isNoValue(mySecondary);
  std::int64_t const k = alongPrime ? myPrime : mySecondary;
  std::int64_t const ka = alongPrime ? a.myPrime : a.mySecondary;
  std::int64_t const kb = alongPrime ? b.myPrime : b.mySecondary;
  if (kb == ka) return 0.0;
  return static_cast<double>(k - ka) / static_cast<double>(kb - ka);
}

double TwoIntKey::euclidianDistanceTo(TwoIntKey const& other) const {
  std::int64_t const dp = static_cast<std::int64_t>(myPrime) - other.myPrime;
  std::int64_t const ds = static_cast<std::int64_t>(mySecondary) - other.mySecondary;
  // The squares are taken in double: a difference may need 33 bits.
  return static_cast<double>(dp) * static_cast<double>(dp) + static_cast<double>(ds) * static_cast<double>(ds);
}

int TwoIntKey::manhattanDistanceTo(TwoIntKey const& other) const {
  std::int64_t const dp = static_cast<std::int64_t>(myPrime) - other.myPrime;
  std::int64_t const ds = static_cast<std::int64_t>(mySecondary) - other.mySecondary;
  // The sum of the 64-bit magnitudes, narrowed to the int of the interface.
  return static_cast<int>(static_cast<std::uint32_t>(std::llabs(dp) + std::llabs(ds)));
}
