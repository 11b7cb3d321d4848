#ifndef UTILITY_HHANDLEDATA_H
#define UTILITY_HHANDLEDATA_H

#include <cstdint>

#include "utility/hHandleEnum.h"

class hMutex;

// The count block shared by all handles of one object.
//
// The block does not depend on the handle's type: it keeps the object's
// address as it was given to the first handle, together with a function that
// destroys it as that type. Handles of a base class and of a derived class
// may therefore share one block (each handle keeps its own, correctly
// adjusted, typed pointer), and the object is always destroyed as the type it
// was handed over with.
struct hHandleData {
  // Destroys the object at p by the deletion policy.
  typedef void (*Destroyer)(void* p, hHandleEnum::DeletionPolicy policy);

  int32_t myMasterReferenceCount;  // owning handles; 1 when the block is made
  int32_t mySlaveReferenceCount;   // slave handles; 0 when the block is made
  void* myPointer;                 // the object; null once destroyed and for an empty handle
  hHandleEnum::DeletionPolicy myDeletionPolicy;
  bool myIsMT;      // true for the multi-threaded policy
  hMutex* myMutex;  // recursive mutex of a multi-threaded block, else null; owned
  Destroyer myDestroyer;
};

#endif
