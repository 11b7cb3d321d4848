/*
 * Refuses, fatally, any virtual instance outside a grid of nVirtual positions.
 */
#include "indexing/InfillReads.h"

void infillMustBeOnGrid(char const* origin, unsigned int v, unsigned long long nVirtual) {
  // Virtual instances count from 1, so 0 is refused as well as any v past the last position.
  if (v == 0 || v > nVirtual)
    Message::fatal(origin, 0, "Virtual instance <%d> is outside the grid of <%d> virtual instances",
                   static_cast<int>(v), static_cast<int>(nVirtual));
}
