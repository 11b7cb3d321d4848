#ifndef GEOMETRY_TWOINTKEY_H
#define GEOMETRY_TWOINTKEY_H

class BinPos;

// A pair of integer keys (prime, secondary), as the grid-aware stores address
// bins with; a part that was not given holds the 32-bit no-value marker.
class TwoIntKey {
 public:
  // Both parts no-value.
  TwoIntKey();
  // The secondary no-value.
  explicit TwoIntKey(int prime);
  TwoIntKey(int prime, int secondary) : myPrime(prime), mySecondary(secondary) {}
  // The inline as prime, the crossline as secondary.
  explicit TwoIntKey(BinPos const& bin);

  int getPrime() const { return myPrime; }
  int getSecondary() const { return mySecondary; }

  // Prime first, then secondary, signed.
  bool operator<(TwoIntKey const& other) const {
    return myPrime < other.myPrime || (myPrime == other.myPrime && mySecondary < other.mySecondary);
  }
  bool operator==(TwoIntKey const& other) const { return myPrime == other.myPrime && mySecondary == other.mySecondary; }
  bool isSamePrime(TwoIntKey const& other) const { return myPrime == other.myPrime; }

  // Where this key lies between a and b, (this - a) / (b - a), along the
  // secondary, or along the prime when this key's secondary is no-value;
  // 0 when a and b are equal there.
  double computeInterpRatio(TwoIntKey const& a, TwoIntKey const& b) const;
  // The squared distance (dprime^2 + dsecondary^2), not its root.
  double euclidianDistanceTo(TwoIntKey const& other) const;
  // |dprime| + |dsecondary|.
  int manhattanDistanceTo(TwoIntKey const& other) const;

 private:
  int myPrime;
  int mySecondary;
};

#endif
