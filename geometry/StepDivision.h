#ifndef GEOMETRY_STEPDIVISION_H
#define GEOMETRY_STEPDIVISION_H

#include <cstdint>

// Division by one fixed non-zero int step, exactly as C's truncating / and
// %, of offsets that lie on the step's side of 0 and below 2^32 in
// magnitude (a number's distance from the first of a line of numbers), by a
// multiplication with a reciprocal made once instead of a divide
// instruction. The CMP grid divides by its increments and line lengths in
// every conversion; it keeps one of these for each.
//
//   StepDivision const byThree(-3);
//   long long steps = 0, rest = 0;
//   byThree.divide(-7, steps, rest);   // true: steps 2, rest -1, as -7 / -3 and -7 % -3
//   byThree.divide(7, steps, rest);    // false: 7 lies on the other side of 0
//
// The reciprocal is ceil(2^64 / |d|): for every m below 2^32 the high 64 bits
// of m times it are m / |d| rounded down (the error, below m / 2^64, stays
// under the 1 / |d| by which the fraction of m / |d| falls short of the next
// whole number). A |d| that is a power of 2 (1 included) divides by a shift.
class StepDivision {
 public:
  // A division by nothing: divide refuses every offset.
  StepDivision() : myDivisor(0), myNegative(0), myLimit(0), myReciprocal(0), myShift(-1), myMagnitude(0) {}
  explicit StepDivision(int divisor)
      : myDivisor(divisor),
        myNegative(divisor < 0 ? ~std::uint64_t(0) : 0),
        myLimit(divisor != 0 ? std::uint64_t(1) << 32 : 0),
        myReciprocal(magnitude() > 1 ? ~std::uint64_t(0) / magnitude() + 1 : 0),
        myShift(magnitude() != 0 && (magnitude() & (magnitude() - 1)) == 0 ? __builtin_ctzll(magnitude()) : -1),
        myMagnitude(magnitude()) {}

  // The step divided by (0: none).
  int divisor() const { return myDivisor; }

  // steps = offset / d and rest = offset % d, when the step is not 0 and
  // offset is 0 or of the step's sign and below 2^32 in magnitude (steps is
  // then not below 0); false, with steps and rest untouched, otherwise.
  bool divide(long long offset, long long& steps, long long& rest) const {
    std::uint64_t m = 0;
    if (!magnitudeOf(offset, m)) return false;
    steps = static_cast<long long>(quotient(m));
    rest = offset - steps * myDivisor;
    return true;
  }

  // steps = offset / d when offset is a whole number of steps (rest 0) as
  // divide takes it; false, with steps untouched, otherwise.
  bool divideWhole(long long offset, long long& steps) const {
    std::uint64_t m = 0;
    if (!magnitudeOf(offset, m)) return false;
    std::uint64_t const q = quotient(m);
    if (myShift >= 0 ? (m & (myMagnitude - 1)) != 0 : q * myMagnitude != m) return false;
    steps = static_cast<long long>(q);
    return true;
  }

  // steps = m / d and rest = m % d for a positive step and m below 2^32, as
  // the caller knows them to be (no check).
  void divideNatural(std::uint64_t m, long long& steps, long long& rest) const {
    std::uint64_t const q = quotient(m);
    steps = static_cast<long long>(q);
    rest = static_cast<long long>(m - q * myMagnitude);
  }

 private:
  // The offset's magnitude when it lies on the step's side of 0 (negated
  // through the mask for a negative step) and below the limit; offsets
  // behind 0 turn into huge unsigned values and fail the limit too.
  bool magnitudeOf(long long offset, std::uint64_t& m) const {
    m = (static_cast<std::uint64_t>(offset) ^ myNegative) - myNegative;
    return m < myLimit;
  }

  // m / |d| for m below 2^32.
  std::uint64_t quotient(std::uint64_t m) const {
    return myShift >= 0 ? m >> myShift
                        : static_cast<std::uint64_t>((static_cast<unsigned __int128>(m) * myReciprocal) >> 64);
  }

  std::uint64_t magnitude() const {
    return myDivisor < 0 ? 0u - static_cast<std::uint64_t>(static_cast<long long>(myDivisor))
                         : static_cast<std::uint64_t>(myDivisor);
  }

  int myDivisor;
  std::uint64_t myNegative;  // all ones for a negative step, else 0
  std::uint64_t myLimit;     // 2^32, or 0 without a step
  std::uint64_t myReciprocal;
  int myShift;  // log2 |d| when |d| is a power of 2, else -1
  std::uint64_t myMagnitude;  // |d|
};

#endif
