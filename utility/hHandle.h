#ifndef UTILITY_HHANDLE_H
#define UTILITY_HHANDLE_H

#include <type_traits>

#include "utility/hHandleData.h"
#include "utility/hHandleEnum.h"
#include "utility/hHandleHelper.h"

// The shared owner through which every shared object is held.
//
// Copies of a handle share one count block (hHandleData); the last owning
// (master) handle to let go destroys the object by the deletion policy given
// when the first handle was made, and then the block. A slave handle refers to
// the object without owning it: it keeps neither the object nor the block
// alive, so it must not be used after the last master is gone; its destructor
// touches nothing. A handle made with the multi-threaded policy changes the
// counts of its block under the block's recursive mutex; the object itself is
// not guarded, and two threads must not change the same handle object.
//
// Releasing an object of deletion policy 4 reports a fatal error, which leaves
// an assignment as UtlExcept (the destructor reports it and goes on); the
// block is freed all the same, the object is not.
template <class T>
class hHandle {
 public:
  // A master handle of p (null makes an empty handle) in a new block.
  hHandle(T* p = nullptr, hHandleEnum::DeletionPolicy deletion = hHandleEnum::deletionPolicyDelete,
          hHandleEnum::ThreadedPolicy threaded = hHandleEnum::threadedPolicySingle)
      : myData(myNewData(p, deletion, threaded)), myPointer(p), myIsSlave(false), myIsMT(myData->myIsMT) {}

  // Shares other's block as a master, also when other is a slave.
  hHandle(hHandle const& other)
      : myData(other.myData), myPointer(other.myPointer), myIsSlave(false), myIsMT(other.myIsMT) {
    hHandleHelper::addReference(myData, false);
  }

  // A master gives up its reference. A destructor cannot pass a failure on
  // (handles are members of classes whose destructors must not throw): the
  // fatal report of deletion policy 4 is made, and its exception ends here.
  ~hHandle() {
    if (myIsSlave) return;
    try {
      hHandleHelper::releaseReference(myData, false);
    } catch (...) {
    }
  }

  // A slave handle of master's object: it shares the block and counts as a
  // slave there, but owns no reference.
  static hHandle slaveOf(hHandle const& master) { return hHandle(master, SlaveTag()); }

  // Nothing when other is this handle or holds the same non-null object;
  // otherwise this handle lets go of its object and shares other's as a master.
  hHandle& operator=(hHandle const& other) {
    if (this != &other) myShare(other.myData, other.myPointer);
    return *this;
  }

  // Nothing when p is the object already held; otherwise this handle lets go
  // of its object and takes p in a new block (policy delete, single-threaded).
  hHandle& operator=(T* p) {
    if (p == myPointer) return *this;
    hHandleData* data = myNewData(p, hHandleEnum::deletionPolicyDelete, hHandleEnum::threadedPolicySingle);
    myTake(data, p);
    return *this;
  }

  // operator= across handle types: a handle of a base class taking one of a
  // derived class, or the reverse. When this handle's type is the more derived
  // one, the object must be of that type: otherwise UtlExcept "Could not
  // convert class with dynamic_cast." is raised and this handle is unchanged.
  template <class U>
  hHandle& assign(hHandle<U> const& other) {
    T* p = myConvert(other.myPointer);
    if (static_cast<void const*>(this) != static_cast<void const*>(&other)) myShare(other.myData, p);
    return *this;
  }

  // The object; an empty handle is a fatal error.
  T* get() const {
    if (!myPointer) {
      hHandleHelper::throwit(
          "hHandle::get()",
          myIsSlave ? "A slave hHandle is trying to get a NULL pointer" : "Trying to get a NULL pointer",
          __LINE__, __FILE__);
    }
    return myPointer;
  }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  // Element i of an array held with deletion policy 2.
  T& operator[](int i) const { return get()[i]; }

  // Whether both handles hold the same object.
  bool operator==(hHandle const& other) const { return myPointer == other.myPointer; }
  bool operator!=(hHandle const& other) const { return myPointer != other.myPointer; }

  bool isEmpty() const { return myPointer == nullptr; }
  bool isMaster() const { return !myIsSlave; }
  bool isSlave() const { return myIsSlave; }
  int getMasterReferenceCount() const { return hHandleHelper::getMasterCount(myData); }
  int getSlaveReferenceCount() const { return hHandleHelper::getSlaveCount(myData); }
  hHandleEnum::DeletionPolicy getDeletionPolicy() const { return myData->myDeletionPolicy; }
  bool isMultiThreaded() const { return myIsMT; }

 private:
  template <class U>
  friend class hHandle;

  struct SlaveTag {};

  hHandle(hHandle const& master, SlaveTag)
      : myData(master.myData), myPointer(master.myPointer), myIsSlave(true), myIsMT(master.myIsMT) {
    hHandleHelper::addReference(myData, true);
  }

  // Destroys the object at p as a T, by the policy.
  static void myDestroy(void* p, hHandleEnum::DeletionPolicy policy) {
    T* object = static_cast<T*>(p);
    switch (policy) {
      case hHandleEnum::deletionPolicyDeleteArray:
        delete[] object;
        break;
      case hHandleEnum::deletionPolicyC:
        hHandleHelper::freeDataC(p);
        break;
      case hHandleEnum::deletionPolicyUT:
        hHandleHelper::freeDataUT(p);
        break;
      default:
        delete object;
        break;
    }
  }

  static void* myAddress(T* p) { return const_cast<void*>(static_cast<void const*>(p)); }

  // A new block for p. When the block cannot be allocated, p is destroyed by
  // its policy before the failure leaves, so that the object is not lost.
  static hHandleData* myNewData(T* p, hHandleEnum::DeletionPolicy deletion,
                                hHandleEnum::ThreadedPolicy threaded) {
    try {
      return hHandleHelper::newData(myAddress(p), deletion, threaded, &hHandle::myDestroy);
    } catch (...) {
      if (p && deletion != hHandleEnum::deletionPolicyUT) {
        bool known =
            deletion >= hHandleEnum::deletionPolicyDelete && deletion <= hHandleEnum::deletionPolicyC;
        myDestroy(myAddress(p), known ? deletion : hHandleEnum::deletionPolicyDelete);
      }
      throw;
    }
  }

  // The pointer of a handle of another type as a T*: an implicit conversion
  // where there is one, else a checked dynamic_cast.
  template <class U>
  static T* myConvert(U* p) {
    if constexpr (std::is_convertible<U*, T*>::value) {
      return p;
    } else {
      if (!p) return nullptr;
      T* converted = dynamic_cast<T*>(p);
      if (!converted) {
        hHandleHelper::throwExcept("hHandle::assign", "Could not convert class with dynamic_cast.", __LINE__,
                                   __FILE__);
      }
      return converted;
    }
  }

  // Becomes a master of data (object p), unless p is the non-null object
  // already held. The new reference is taken before the old one is given up,
  // so that sharing the block this handle is about to leave stays valid.
  void myShare(hHandleData* data, T* p) {
    if (p && p == myPointer) return;
    hHandleHelper::addReference(data, false);
    myTake(data, p);
  }

  // Replaces the block by data, holding one master reference on it, then
  // gives up the reference on the old block.
  void myTake(hHandleData* data, T* p) {
    hHandleData* old = myData;
    bool oldIsSlave = myIsSlave;
    myData = data;
    myPointer = p;
    myIsSlave = false;
    myIsMT = data->myIsMT;
    hHandleHelper::releaseReference(old, oldIsSlave);
  }

  hHandleData* myData;  // never null while the handle is alive
  T* myPointer;         // the object as this handle's type; null for an empty handle
  bool myIsSlave;
  bool myIsMT;
};

#endif
