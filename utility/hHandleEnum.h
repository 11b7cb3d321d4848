#ifndef UTILITY_HHANDLEENUM_H
#define UTILITY_HHANDLEENUM_H

// The policies a handle is made with. The enums hold any int, so that a
// value outside the list can be passed; it counts as the first policy.
struct hHandleEnum {
  // How the object is destroyed when its last owning handle lets go.
  enum DeletionPolicy : int {
    deletionPolicyDelete = 1,       // delete
    deletionPolicyDeleteArray = 2,  // delete[]: every element destroyed, then the storage freed
    deletionPolicyC = 3,            // free(): a block of the C heap
    deletionPolicyUT = 4            // a block of the base library's heap: releasing it is a fatal error
  };

  // Whether the counts are guarded by a mutex of the count block.
  enum ThreadedPolicy : int {
    threadedPolicySingle = 1,  // counts changed without a lock
    threadedPolicyMulti = 2    // counts changed under the block's recursive mutex
  };
};

#endif
