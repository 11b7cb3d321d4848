#ifndef DECORATORS_MERGEKEYARRAY_H
#define DECORATORS_MERGEKEYARRAY_H

#include <cstddef>
#include <cstring>

namespace Merge {

// The primary-key values of one store's groups while the merge scans it: an
// array of fixed-size elements allocated with malloc and grown with realloc
// (doubling, so a scan of n groups reallocates about log n times), handed
// to the store's data once the scan is done.
//
// When the array cannot grow, the failure is a fatal report and the array
// held until then stays intact and owned: it is freed with the object, so a
// caught failure loses nothing and leaks nothing.
//   KeyArray keys(sizeof(int));
//   keys.append(42);
//   storeData.setPrimaryKeys(keys.release());
class KeyArray {
 public:
  // The allocator's realloc; tests give one that fails.
  typedef void* (*Reallocate)(void* block, std::size_t bytes);

  explicit KeyArray(std::size_t elementSize, Reallocate reallocate = nullptr);
  // Frees the array unless it was released.
  ~KeyArray();
  KeyArray(KeyArray const&) = delete;
  KeyArray& operator=(KeyArray const&) = delete;

  // Appends one value of the element size (T must have that size).
  template <class T>
  void append(T value) {
    if (mySize == myCapacity) myGrow();
    std::memcpy(static_cast<char*>(myData) + mySize * myElementSize, &value, myElementSize);
    ++mySize;
  }
  // The number of values held.
  std::size_t size() const { return mySize; }
  // The values (null while none has been appended).
  void const* data() const { return myData; }
  // Hands the array (for free) to the caller and leaves the object empty.
  void* release();

 private:
  void myGrow();

  std::size_t myElementSize;
  Reallocate myReallocate;
  void* myData;
  std::size_t mySize;
  std::size_t myCapacity;
};

}  // namespace Merge

#endif
