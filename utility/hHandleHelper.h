#ifndef UTILITY_HHANDLEHELPER_H
#define UTILITY_HHANDLEHELPER_H

#include "utility/hHandleData.h"
#include "utility/hHandleEnum.h"

class hMutex;

// The out-of-line part of hHandle, shared by every instance of the template:
// reporting, the block's mutex, the freeing functions of the C policies and
// the reference counting itself, which does not depend on the object type.
class hHandleHelper {
 public:
  // Message::fatal(origin, 0, message); line and file are not used.
  [[noreturn]] static void throwit(char const* origin, char const* message, int line, char const* file);
  // Raises UtlExcept(message, origin, line, file) directly.
  [[noreturn]] static void throwExcept(char const* origin, char const* message, int line, char const* file);

  // A recursive mutex, created on its first lock.
  static hMutex* newMutex();
  static void deleteMutex(hMutex* mutex);
  static void lockMutex(hMutex* mutex);
  static void unlockMutex(hMutex* mutex);

  static void freeDataC(void* p);
  // Blocks of the base library's heap cannot be freed here: always fatal.
  [[noreturn]] static void freeDataUT(void* p);

  // A new block for the object p: master count 1, slave count 0. A policy
  // outside the known values counts as the first one. Raises std::bad_alloc
  // when the block cannot be allocated (nothing is made then).
  static hHandleData* newData(void* p, hHandleEnum::DeletionPolicy deletion,
                              hHandleEnum::ThreadedPolicy threaded, hHandleData::Destroyer destroyer);
  // One more master (or slave) reference, under the block's mutex when it has one.
  static void addReference(hHandleData* data, bool slave);
  // Gives up one master (or slave) reference. The last master destroys the
  // object by its policy and then the block; an exception of the destruction
  // (deletion policy 4) still frees the block and unlocks the mutex before it
  // leaves.
  static void releaseReference(hHandleData* data, bool slave);
  // The counts, read under the block's mutex when it has one.
  static int32_t getMasterCount(hHandleData const* data);
  static int32_t getSlaveCount(hHandleData const* data);
};

#endif
