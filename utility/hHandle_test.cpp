/*
 * Tests hHandle with objects that track their own lifetimes. Tracked and its subclasses record how
 * many are alive and the order in which they die, Element records array destruction, and Both has
 * two bases so pointer adjustment can be checked. The fixture resets these counters before each
 * test. The cases cover empty handles, copies, assignment, the four deletion policies, slaves,
 * cross-type assign, and concurrent copying of multi-threaded handles.
 */
#include "utility/hHandle.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include "utility/Message.h"
#include "utility/UtlExcept.h"
#include "utility/testing/TestSupport.h"

namespace {

// Counts the objects alive and destroyed; the counts start at zero in every case.
struct Tracked {
  static int alive;
  static int destroyed;
  static std::vector<int> destroyOrder;
  explicit Tracked(int v = 0) : value(v) { ++alive; }
  // Virtual, so a Derived or Other held through a Tracked handle is destroyed whole. destroyOrder
  // shows which object went first.
  virtual ~Tracked() {
    --alive;
    ++destroyed;
    destroyOrder.push_back(value);
  }
  int value;
};
int Tracked::alive = 0;
int Tracked::destroyed = 0;
std::vector<int> Tracked::destroyOrder;

class hHandleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Tracked::alive = 0;
    Tracked::destroyed = 0;
    Tracked::destroyOrder.clear();
  }
};

struct Derived : Tracked {
  explicit Derived(int v) : Tracked(v) {}
};
struct Other : Tracked {
  explicit Other(int v) : Tracked(v) {}
};

TEST_F(hHandleTest, EmptyHandleIsEmptyAndGetIsFatal) {
  {
    hHandle<Tracked> h;
    EXPECT_TRUE(h.isEmpty());
    EXPECT_TRUE(h.isMaster());
    // Even an empty handle owns a block holding one master reference.
    EXPECT_EQ(h.getMasterReferenceCount(), 1);
    EXPECT_EQ(h.getSlaveReferenceCount(), 0);
    expectUtlExcept([&] { h.get(); }, "Trying to get a NULL pointer", "hHandle::get()");
    expectUtlExcept([&] { (void)h->value; }, "Trying to get a NULL pointer", "hHandle::get()");

    hHandle<Tracked> slave = hHandle<Tracked>::slaveOf(h);
    expectUtlExcept([&] { slave.get(); }, "A slave hHandle is trying to get a NULL pointer",
                    "hHandle::get()");
  }
  EXPECT_EQ(Tracked::destroyed, 0);
}

TEST_F(hHandleTest, ObjectDestroyedWithTheLastOfThreeCopies) {
  // The handles are heap-allocated so they can be destroyed in a chosen order. The object survives
  // the first two deletions and goes with the third, whichever copy that is.
  auto* h1 = new hHandle<Tracked>(new Tracked(7));
  auto* h2 = new hHandle<Tracked>(*h1);
  auto* h3 = new hHandle<Tracked>(*h2);
  EXPECT_EQ(h3->getMasterReferenceCount(), 3);
  EXPECT_EQ(h1->get(), h3->get());
  delete h1;
  delete h3;
  EXPECT_EQ(Tracked::destroyed, 0);
  EXPECT_EQ(h2->getMasterReferenceCount(), 1);
  EXPECT_EQ((*h2)->value, 7);
  delete h2;
  EXPECT_EQ(Tracked::destroyed, 1);
  EXPECT_EQ(Tracked::alive, 0);
}

TEST_F(hHandleTest, AssigningTheSameObjectOrItselfChangesNothing) {
  hHandle<Tracked> a(new Tracked(1));
  hHandle<Tracked> b(a);
  // a and b already hold the same object, so myShare returns early and the count stays at 2.
  a = b;
  b = a;
  a = a;
  EXPECT_EQ(a.getMasterReferenceCount(), 2);
  EXPECT_EQ(Tracked::destroyed, 0);

  hHandle<Tracked> slave = hHandle<Tracked>::slaveOf(a);
  // The object is the same and non-null, so the slave does not become a master and no reference is
  // added.
  slave = a;  // same object: stays a slave
  EXPECT_TRUE(slave.isSlave());
  EXPECT_EQ(a.getMasterReferenceCount(), 2);
  EXPECT_EQ(a.getSlaveReferenceCount(), 1);
}

TEST_F(hHandleTest, AssigningAnotherHandleReleasesTheOldObject) {
  hHandle<Tracked> a(new Tracked(1));
  hHandle<Tracked> b(new Tracked(2));
  // a's old object 1 had no other owner, so it is destroyed inside the assignment, and b's object
  // gains a second master.
  a = b;
  EXPECT_EQ(Tracked::destroyed, 1);
  EXPECT_EQ(Tracked::destroyOrder.at(0), 1);
  EXPECT_EQ(a->value, 2);
  EXPECT_EQ(b.getMasterReferenceCount(), 2);
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a != b);
}

TEST_F(hHandleTest, AssigningARawPointerLeavesTheSharedObjectToTheOtherHandle) {
  hHandle<Tracked> a(new Tracked(1));
  hHandle<Tracked> b(a);
  // A new block is made for the raw pointer. Object 1 keeps b as its only master, so nothing is
  // destroyed.
  a = new Tracked(2);
  EXPECT_EQ(Tracked::destroyed, 0);
  EXPECT_EQ(a->value, 2);
  EXPECT_EQ(b->value, 1);
  EXPECT_EQ(a.getMasterReferenceCount(), 1);
  EXPECT_EQ(b.getMasterReferenceCount(), 1);
  EXPECT_EQ(a.getDeletionPolicy(), hHandleEnum::deletionPolicyDelete);
  EXPECT_FALSE(a.isMultiThreaded());
}

TEST_F(hHandleTest, AssigningTheHeldPointerAgainIsANoOp) {
  Tracked* p = new Tracked(1);
  hHandle<Tracked> a(p, hHandleEnum::deletionPolicyDelete, hHandleEnum::threadedPolicyMulti);
  hHandle<Tracked> b(a);
  // p equals the held pointer, so the assignment returns at once. The count stays at 2 from a and
  // b.
  a = p;
  EXPECT_EQ(Tracked::destroyed, 0);
  EXPECT_EQ(a.get(), p);
  EXPECT_EQ(a.getMasterReferenceCount(), 2);
  EXPECT_TRUE(a.isMultiThreaded());  // still the old block

  hHandle<Tracked> empty;
  // Null equals the held null pointer, so the empty handle keeps its block with count 1.
  empty = static_cast<Tracked*>(nullptr);
  EXPECT_TRUE(empty.isEmpty());
  EXPECT_EQ(empty.getMasterReferenceCount(), 1);
}

TEST_F(hHandleTest, AssigningToAnEmptyHandleAndEmptyingAHandle) {
  hHandle<Tracked> a;
  a = new Tracked(1);
  EXPECT_FALSE(a.isEmpty());
  // Null differs from the held pointer, so the handle takes a fresh empty block and releases the
  // last reference to object 1.
  a = static_cast<Tracked*>(nullptr);
  EXPECT_TRUE(a.isEmpty());
  EXPECT_EQ(Tracked::destroyed, 1);
}

struct Element {
  static std::vector<int> destroyed;
  int id = 0;
  ~Element() { destroyed.push_back(id); }
};
std::vector<int> Element::destroyed;

TEST_F(hHandleTest, DeleteArrayPolicyDestroysEveryElementLastToFirst) {
  {
    Element* array = new Element[4];
    for (int i = 0; i < 4; ++i) array[i].id = i;
    // delete[] destroys the elements in reverse order of construction, hence 3, 2, 1, 0. That
    // happens only once both the copy and h are gone.
    hHandle<Element> h(array, hHandleEnum::deletionPolicyDeleteArray);
    EXPECT_EQ(h.getDeletionPolicy(), hHandleEnum::deletionPolicyDeleteArray);
    EXPECT_EQ(h[2].id, 2);
    hHandle<Element> copy(h);
  }
  EXPECT_EQ(Element::destroyed, (std::vector<int>{3, 2, 1, 0}));
}

// AddressSanitizer reports a block released the wrong way (free of a new'd
// object, delete of a malloc'd block), so these succeed only when the policy
// is honoured.
TEST_F(hHandleTest, CPolicyFreesWithFree) {
  int* block = static_cast<int*>(std::malloc(16 * sizeof(int)));
  ASSERT_NE(block, nullptr);
  {
    hHandle<int> h(block, hHandleEnum::deletionPolicyC);
    hHandle<int> copy(h);
    copy[15] = 3;
    EXPECT_EQ(h.getDeletionPolicy(), hHandleEnum::deletionPolicyC);
  }
  // An empty handle with the C policy destroys nothing, because its block's pointer is null.
  hHandle<char> empty(nullptr, hHandleEnum::deletionPolicyC);
}

TEST_F(hHandleTest, UnknownPoliciesCountAsTheFirstOnes) {
  struct Case {
    int deletion;
    int threaded;
  };
  // Each case passes values outside the enums. The object is still deleted with delete, and alive
  // returns to 0 after each inner block.
  for (Case c : {Case{0, 0}, Case{5, 3}, Case{-1, 1}}) {
    {
      hHandle<Tracked> h(new Tracked(1), static_cast<hHandleEnum::DeletionPolicy>(c.deletion),
                         static_cast<hHandleEnum::ThreadedPolicy>(c.threaded));
      EXPECT_EQ(h.getDeletionPolicy(), hHandleEnum::deletionPolicyDelete);
      EXPECT_FALSE(h.isMultiThreaded());
    }
    EXPECT_EQ(Tracked::alive, 0);
  }
  EXPECT_EQ(Tracked::destroyed, 3);
}

TEST_F(hHandleTest, BaseLibraryHeapPolicyIsFatalOnReleaseAndKeepsTheObject) {
  void* block = std::malloc(32);
  ASSERT_NE(block, nullptr);
  char* bytes = static_cast<char*>(block);

  // Assignment passes the fatal report on; the handle then holds its new object.
  hHandle<char> a(bytes, hHandleEnum::deletionPolicyUT);
  {
    hHandle<char> copy(a);  // not the last master: nothing is released
  }
  EXPECT_EQ(a.getMasterReferenceCount(), 1);
  char* other = new char('x');
  // Replacing a's object releases the last master of the policy 4 block, so freeDataUT reports
  // fatal and the exception leaves the assignment. By then a has already taken its new block.
  expectUtlExcept([&] { a = other; }, "Not implemented yet!", "hHandleHelper::freeDataUT");
  EXPECT_EQ(a.get(), other);
  EXPECT_EQ(a.getMasterReferenceCount(), 1);

  // The destructor reports it too, but cannot pass it on.
  int fatals = Message::getNFatals();
  { hHandle<char> last(bytes, hHandleEnum::deletionPolicyUT); }
  // The destructor caught the exception, so the raised fatal count is its only trace.
  EXPECT_EQ(Message::getNFatals(), fatals + 1);

  // Neither handle freed the block: it is still ours to use and free.
  bytes[31] = 1;
  // The test frees the block itself, since neither policy 4 handle did.
  std::free(block);
}

TEST_F(hHandleTest, SlaveCountsAndCopiesOfSlaves) {
  hHandle<Tracked> master(new Tracked(5));
  {
    hHandle<Tracked> slave = hHandle<Tracked>::slaveOf(master);
    EXPECT_TRUE(slave.isSlave());
    EXPECT_FALSE(slave.isMaster());
    EXPECT_EQ(slave->value, 5);
    EXPECT_EQ(master.getMasterReferenceCount(), 1);
    EXPECT_EQ(master.getSlaveReferenceCount(), 1);

    hHandle<Tracked> fromSlave(slave);  // a copy is always a master
    EXPECT_TRUE(fromSlave.isMaster());
    EXPECT_EQ(master.getMasterReferenceCount(), 2);

    hHandle<Tracked> second = hHandle<Tracked>::slaveOf(slave);
    EXPECT_EQ(master.getSlaveReferenceCount(), 2);

    // Assigning another object to a slave gives up its slave reference.
    hHandle<Tracked> other(new Tracked(6));
    // second was a slave of master, so myTake releases a slave reference (2 to 1) and takes a
    // master reference on other's block.
    second = other;
    EXPECT_TRUE(second.isMaster());
    EXPECT_EQ(master.getSlaveReferenceCount(), 1);
    EXPECT_EQ(other.getMasterReferenceCount(), 2);
  }
  // A slave owns nothing: its destructor leaves the counts alone.
  EXPECT_EQ(master.getMasterReferenceCount(), 1);
  // The 1 left over comes from the handle named slave: its destructor returned without releasing
  // anything.
  EXPECT_EQ(master.getSlaveReferenceCount(), 1);
  EXPECT_EQ(Tracked::destroyed, 1);  // only the object 6
  EXPECT_EQ(master->value, 5);
}

TEST_F(hHandleTest, AssignAcrossTypesSharesTheBlock) {
  hHandle<Derived> derived(new Derived(3));
  hHandle<Tracked> base;
  // Derived* converts to Tracked* implicitly, so no dynamic_cast runs, and base joins derived's
  // block as a second master.
  base.assign(derived);
  EXPECT_EQ(base->value, 3);
  EXPECT_EQ(derived.getMasterReferenceCount(), 2);
  base.assign(derived);  // same object: nothing
  EXPECT_EQ(derived.getMasterReferenceCount(), 2);

  // Down again: the object is a Derived.
  hHandle<Derived> back;
  // Tracked* does not convert to Derived* implicitly, so myConvert uses dynamic_cast. The cast
  // succeeds because the object is a Derived.
  back.assign(base);
  EXPECT_EQ(back.get(), derived.get());
  EXPECT_EQ(derived.getMasterReferenceCount(), 3);

  // The object survives both of these releases because base is still a master.
  derived = static_cast<Derived*>(nullptr);
  back = static_cast<Derived*>(nullptr);
  EXPECT_EQ(Tracked::destroyed, 0);
  EXPECT_EQ(base.getMasterReferenceCount(), 1);
  base = static_cast<Tracked*>(nullptr);
  EXPECT_EQ(Tracked::destroyed, 1);

  // An empty handle converts to an empty handle.
  hHandle<Tracked> emptyBase;
  hHandle<Derived> emptyDerived(new Derived(9));
  // A null pointer converts to null without a dynamic_cast. emptyDerived then drops Derived 9, the
  // second destruction, and shares emptyBase's block.
  emptyDerived.assign(emptyBase);
  EXPECT_TRUE(emptyDerived.isEmpty());
  EXPECT_EQ(Tracked::destroyed, 2);
}

TEST_F(hHandleTest, AssignOfTheWrongTypeRaisesAndLeavesTheHandleUnchanged) {
  hHandle<Tracked> base(new Other(1));
  hHandle<Derived> derived(new Derived(2));
  Derived* before = derived.get();
  // The object is an Other, so dynamic_cast to Derived gives null. The conversion raises before
  // myShare runs, so neither block changes.
  expectUtlExcept([&] { derived.assign(base); }, "Could not convert class with dynamic_cast.",
                  "hHandle::assign");
  EXPECT_EQ(derived.get(), before);
  EXPECT_EQ(derived.getMasterReferenceCount(), 1);
  EXPECT_EQ(base.getMasterReferenceCount(), 1);
  EXPECT_EQ(Tracked::destroyed, 0);
}

// With several bases the pointer of a handle of the second base differs from
// the object's address; the object must still be destroyed as what it is.
struct First {
  virtual ~First() = default;
  int first = 1;
};
struct Second {
  virtual ~Second() = default;
  int second = 2;
};
struct Both : First, Second {
  static int destroyed;
  ~Both() override { ++destroyed; }
};
int Both::destroyed = 0;

TEST_F(hHandleTest, AssignAcrossTypesAdjustsThePointerAndDestroysTheWholeObject) {
  {
    hHandle<Second> second;
    {
      // The block's destroyer was stored for Both, so the object is destroyed as a Both even after
      // only Second and First handles remain.
      hHandle<Both> both(new Both);
      second.assign(both);
      // The Second part lies at an offset inside Both, so this handle's pointer differs from the
      // address kept in the block.
      EXPECT_EQ(second.get(), static_cast<Second*>(both.get()));
      EXPECT_EQ(second->second, 2);
    }
    EXPECT_EQ(Both::destroyed, 0);
    hHandle<First> first;
    // First and Second are unrelated, so the conversion goes through dynamic_cast on the object's
    // dynamic type.
    first.assign(second);  // a cross cast through dynamic_cast
    EXPECT_EQ(first->first, 1);
  }
  // Both is destroyed when first and second, its last masters, leave scope.
  EXPECT_EQ(Both::destroyed, 1);
}

TEST_F(hHandleTest, MultiThreadedHandlesCountUnderConcurrentCopies) {
  constexpr int threads = 8;
  constexpr int rounds = 2000;
  hHandle<Tracked> shared(new Tracked(1), hHandleEnum::deletionPolicyDelete,
                          hHandleEnum::threadedPolicyMulti);
  EXPECT_TRUE(shared.isMultiThreaded());
  std::atomic<bool> go(false);
  std::vector<std::thread> workers;
  // Every worker takes its own copy first, then copies and drops copies of it.
  for (int t = 0; t < threads; ++t) {
    // Each worker's own copy is made before the threads start. The master count is therefore
    // threads + 1 when checked, and shared keeps the object alive throughout.
    hHandle<Tracked>* own = new hHandle<Tracked>(shared);
    workers.emplace_back([own, &go] {
      while (!go.load()) std::this_thread::yield();
      std::vector<hHandle<Tracked>> copies;
      for (int i = 0; i < rounds; ++i) {
        copies.emplace_back(*own);
        // At most 16 copies stay alive per thread, so references are taken and released throughout
        // the run.
        if (copies.size() > 16) copies.erase(copies.begin());
        // slaveOf raises the slave count under the lock, and the slave's destructor leaves that
        // count as it is.
        hHandle<Tracked> slave = hHandle<Tracked>::slaveOf(*own);
        hHandle<Tracked> other;
        // Assigning into an empty handle takes a master reference on the shared block and releases
        // the empty handle's own single-threaded block.
        other = copies.back();
      }
      copies.clear();
      delete own;
    });
  }
  EXPECT_EQ(shared.getMasterReferenceCount(), threads + 1);
  go = true;
  for (auto& w : workers) w.join();
  // Once all threads have joined, only shared remains a master, which shows no increment or
  // decrement was lost.
  EXPECT_EQ(shared.getMasterReferenceCount(), 1);
  EXPECT_EQ(Tracked::destroyed, 0);
}

TEST_F(hHandleTest, MultiThreadedObjectIsDestroyedOnceByTheLastThread) {
  constexpr int threads = 8;
  for (int round = 0; round < 20; ++round) {
    auto* original = new hHandle<Tracked>(new Tracked(round), hHandleEnum::deletionPolicyDelete,
                                          hHandleEnum::threadedPolicyMulti);
    std::vector<hHandle<Tracked>*> owned;
    for (int t = 0; t < threads; ++t) owned.push_back(new hHandle<Tracked>(*original));
    // After the original goes, the eight thread handles are the only masters, so whichever thread
    // releases last destroys the object.
    delete original;
    std::atomic<bool> go(false);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
      workers.emplace_back([h = owned[t], &go] {
        while (!go.load()) std::this_thread::yield();
        {
          hHandle<Tracked> copy(*h);
          delete h;
        }
      });
    }
    go = true;
    for (auto& w : workers) w.join();
    // Exactly one destruction per round shows that no two threads both saw the master count reach
    // zero.
    EXPECT_EQ(Tracked::destroyed, round + 1);
  }
  EXPECT_EQ(Tracked::alive, 0);
}

}  // namespace
