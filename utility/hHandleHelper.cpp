/*
 * Carries out the type-independent half of hHandle. It makes and frees count blocks and guards the
 * counts of a multi-threaded block with that block's recursive mutex. When the last master lets
 * go, it destroys the object through the block's destroyer. The freeing functions of the C
 * policies and both reporting paths are here too.
 */
#include "utility/hHandleHelper.h"

#include <cstdlib>
#include <exception>

#include "utility/Message.h"
#include "utility/UtlExcept.h"
#include "utility/hMutex.h"

// Reports through Message::fatal, and callers rely on this call not returning.
void hHandleHelper::throwit(char const* origin, char const* message, int /*line*/, char const* /*file*/) {
  Message::fatal(origin, 0, "%s", message);
}

void hHandleHelper::throwExcept(char const* origin, char const* message, int line, char const* file) {
  throw UtlExcept(message, origin, line, file);
}

hMutex* hHandleHelper::newMutex() { return new hMutex(false, hMutex::lockPolicyRecursive); }

void hHandleHelper::deleteMutex(hMutex* mutex) { delete mutex; }

void hHandleHelper::lockMutex(hMutex* mutex) { mutex->lock(); }

void hHandleHelper::unlockMutex(hMutex* mutex) { mutex->unlock(); }

void hHandleHelper::freeDataC(void* p) { std::free(p); }

// Always fatal, so a block of policy 4 is never freed here and stays with whoever allocated it.
void hHandleHelper::freeDataUT(void* /*p*/) {
  Message::fatal("hHandleHelper::freeDataUT", 0, "Not implemented yet!");
}

hHandleData* hHandleHelper::newData(void* p, hHandleEnum::DeletionPolicy deletion,
                                    hHandleEnum::ThreadedPolicy threaded, hHandleData::Destroyer destroyer) {
  // An out-of-range policy such as 0 or 5 is stored as delete, which is then what
  // getDeletionPolicy() reports.
  if (deletion < hHandleEnum::deletionPolicyDelete || deletion > hHandleEnum::deletionPolicyUT)
    deletion = hHandleEnum::deletionPolicyDelete;
  // Any threaded value other than multi, 3 included, gives a block without a mutex.
  bool mt = threaded == hHandleEnum::threadedPolicyMulti;

  hHandleData* data = new hHandleData;
  data->myMasterReferenceCount = 1;
  data->mySlaveReferenceCount = 0;
  data->myPointer = p;
  data->myDeletionPolicy = deletion;
  data->myIsMT = mt;
  data->myMutex = nullptr;
  data->myDestroyer = destroyer;
  if (mt) {
    // When the mutex cannot be made, the half-built block is freed before the failure leaves;
    // hHandle::myNewData then destroys the object.
    try {
      data->myMutex = newMutex();
    } catch (...) {
      delete data;
      throw;
    }
  }
  return data;
}

namespace {

// Holds the block's mutex, when it has one, for the life of the guard.
class BlockLock {
 public:
  explicit BlockLock(hMutex* mutex) : myMutex(mutex) {
    if (myMutex) hHandleHelper::lockMutex(myMutex);
  }
  ~BlockLock() {
    if (myMutex) hHandleHelper::unlockMutex(myMutex);
  }
  BlockLock(BlockLock const&) = delete;
  BlockLock& operator=(BlockLock const&) = delete;

 private:
  hMutex* myMutex;
};

void freeBlock(hHandleData* data) {
  hHandleHelper::deleteMutex(data->myMutex);
  delete data;
}

}  // namespace

void hHandleHelper::addReference(hHandleData* data, bool slave) {
  // A single-threaded block passes null, so the guard locks nothing.
  BlockLock lock(data->myIsMT ? data->myMutex : nullptr);
  if (slave)
    ++data->mySlaveReferenceCount;
  else
    ++data->myMasterReferenceCount;
}

void hHandleHelper::releaseReference(hHandleData* data, bool slave) {
  bool last = false;
  std::exception_ptr failure;
  {
    BlockLock lock(data->myIsMT ? data->myMutex : nullptr);
    if (slave) {
      --data->mySlaveReferenceCount;
      // A slave release only lowers its own count and never destroys anything.
      return;
    }
    last = --data->myMasterReferenceCount <= 0;
    // Clearing the pointer before destroying the object means that a later count at or below zero
    // cannot destroy it twice.
    if (last && data->myPointer) {
      void* object = data->myPointer;
      data->myPointer = nullptr;
      try {
        data->myDestroyer(object, data->myDeletionPolicy);
      } catch (...) {
        // Reported after the lock is given back and the block is gone.
        failure = std::current_exception();
      }
    }
  }
  // The block is freed outside the lock because freeBlock deletes the mutex the guard held. A
  // saved exception from the destroyer leaves only after that.
  if (last) freeBlock(data);
  if (failure) std::rethrow_exception(failure);
}

int32_t hHandleHelper::getMasterCount(hHandleData const* data) {
  BlockLock lock(data->myIsMT ? data->myMutex : nullptr);
  return data->myMasterReferenceCount;
}

int32_t hHandleHelper::getSlaveCount(hHandleData const* data) {
  BlockLock lock(data->myIsMT ? data->myMutex : nullptr);
  return data->mySlaveReferenceCount;
}
