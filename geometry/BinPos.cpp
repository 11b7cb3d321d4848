/*
 * Builds a BinPos from a TwoIntKey, prime as inline and secondary as crossline, and prints bins as
 * "[inline,crossline]".
 */
#include "geometry/BinPos.h"

#include <ostream>

#include "geometry/TwoIntKey.h"

BinPos::BinPos(TwoIntKey const& key) : myInline(key.getPrime()), myCrossline(key.getSecondary()) {}

std::ostream& operator<<(std::ostream& out, BinPos const& bin) {
  return out << '[' << bin.getInline() << ',' << bin.getCrossline() << ']';
}
