/*
 * Implements the key array that the header declares. append calls myGrow whenever the array is
 * full, and myGrow asks the stored reallocator for twice the capacity, starting from 64 elements.
 * release hands the block to the caller and zeroes the bookkeeping, so the destructor then frees
 * nothing.
 */
#include "decorators/MergeKeyArray.h"

#include <cstdlib>

#include "utility/Message.h"

namespace Merge {

KeyArray::KeyArray(std::size_t elementSize, Reallocate reallocate)
    : myElementSize(elementSize),
      myReallocate(reallocate != nullptr ? reallocate : &std::realloc),
      myData(nullptr),
      mySize(0),
      myCapacity(0) {}

KeyArray::~KeyArray() { std::free(myData); }

void* KeyArray::release() {
  void* data = myData;
  myData = nullptr;
  mySize = 0;
  myCapacity = 0;
  return data;
}

void KeyArray::myGrow() {
  std::size_t capacity = myCapacity == 0 ? 64 : myCapacity * 2;
  void* grown = nullptr;
  // The byte count is multiplied out only when capacity times element size cannot wrap; a product
  // that would overflow leaves grown null and takes the failure path.
  if (capacity <= static_cast<std::size_t>(-1) / myElementSize) grown = myReallocate(myData, capacity * myElementSize);
  if (grown == nullptr) {
    // realloc left the old array as it was; it stays held.
    Message::fatal("Merge::MergeMethodNoSecondarySort::mySaveGroupAndKeyValue", 0,
                   "Memory allocation failure, failed to allocate space for %d keys (%d)!",
                   static_cast<int>(mySize + 1), static_cast<int>(myElementSize));
  }
  myData = grown;
  myCapacity = capacity;
}

}  // namespace Merge
