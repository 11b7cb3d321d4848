#ifndef INDEXING_GROUPSIZETEMPLATE_H
#define INDEXING_GROUPSIZETEMPLATE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <type_traits>
#include <utility>
#include <vector>

// The order of group values: the ordinary order of numbers, with every NaN
// equal to every other NaN and above every number. A plain < would make NaN
// equivalent to every value and break the ordering of the groups.
template <class T>
struct GroupValueLess {
  bool operator()(T a, T b) const {
    if constexpr (std::is_floating_point<T>::value) {
      if (std::isnan(a)) return false;
      if (std::isnan(b)) return true;
    }
    return a < b;
  }
};

// The group table of one attribute: each distinct value with the 1-based
// numbers of the instances that carry it, and the distinct values in the order
// they first appeared. Values are numbered by the order in which they are
// added, so add them for instances 1, 2, 3 ... in order.
// T is int, long long, float or double. Values are grouped as GroupValueLess
// orders them: every NaN in one group, -0.0 with 0.0; a group keeps the value
// that opened it.
//
// Adding is a hash look-up of the value's group and an append of the group's
// number; the per-group instance lists are filled in one pass when first asked
// for, and the ascending order of the groups is sorted when first walked, each
// again for what was added since (finish does both). The const queries may do
// that work, so a table that was not finished, like the index that holds it,
// is used from one thread at a time.
template <class T>
class GroupSizeTemplate {
 public:
  typedef std::vector<unsigned int> InstanceList;
  // A group: its value and its instances, ascending.
  typedef std::pair<T, InstanceList> Group;

  // Walks the groups in ascending order of their values.
  class const_iterator {
   public:
    const_iterator(std::vector<Group> const* groups, std::vector<std::uint32_t>::const_iterator at)
        : myGroupList(groups), myAt(at) {}
    Group const& operator*() const { return (*myGroupList)[*myAt]; }
    Group const* operator->() const { return &(*myGroupList)[*myAt]; }
    const_iterator& operator++() {
      ++myAt;
      return *this;
    }
    bool operator==(const_iterator const& other) const { return myAt == other.myAt; }
    bool operator!=(const_iterator const& other) const { return myAt != other.myAt; }

   private:
    std::vector<Group> const* myGroupList;
    std::vector<std::uint32_t>::const_iterator myAt;
  };

  GroupSizeTemplate() : mySlots(16), myNextInstance(1), myHasLast(false), myLastKey(0), myLastGroup(0) {}

  // Appends the next instance number to the value's group, creating the group
  // (and recording the value's first appearance) when it is new.
  void add(T value) {
    std::uint64_t const key = keyOf(value);
    std::uint32_t group = myLastGroup;
    // Runs of one value (sorted or blocked headers) skip the look-up.
    if (!myHasLast || key != myLastKey) {
      group = myGroupOf(key, value);
      myHasLast = true;
      myLastKey = key;
      myLastGroup = group;
    }
    myPending.push_back(group);
    ++myPendingCounts[group];
    ++myNextInstance;
  }

  // Makes room for n more values, when their number is known beforehand.
  // The room grows at least geometrically, so that many small batches cost
  // no more than one large one.
  void reserve(std::size_t n) {
    std::size_t const wanted = myPending.size() + n;
    if (wanted > myPending.capacity()) myPending.reserve(std::max(wanted, 2 * myPending.capacity()));
  }

  // Makes the instance lists and the ascending order complete for every
  // value added so far; the queries below do what they need of it.
  void finish() const { myOrderGroups(); }

  // The instances of the value's group, or null when the value is no group;
  // valid until the next add.
  InstanceList const* find(T value) const {
    std::uint32_t const group = myLookUp(keyOf(value));
    if (group == noGroup) return nullptr;
    myFillLists();
    return &myGroups[group].second;
  }

  // A copy of the instances of the value's group; empty when it is no group.
  InstanceList getInstanceList(T value) const {
    InstanceList const* list = find(value);
    return list ? *list : InstanceList();
  }

  unsigned int getNGroups() const { return static_cast<unsigned int>(myValuesInOrder.size()); }

  // The groups in ascending order of their values (NaN last); valid until
  // the next add.
  const_iterator begin() const {
    myOrderGroups();
    return const_iterator(&myGroups, myOrder.begin());
  }
  const_iterator end() const {
    myOrderGroups();
    return const_iterator(&myGroups, myOrder.end());
  }

  // Each distinct value once, in the order of its first addition.
  std::vector<T> const& getValuesInOrder() const { return myValuesInOrder; }

 private:
  // Fills the instance lists with what was added since the last fill: the
  // counts size each list once, then every instance goes to its group.
  void myFillLists() const {
    if (myPending.empty() && myGroups.size() == myValuesInOrder.size()) return;
    for (std::size_t g = myGroups.size(); g < myValuesInOrder.size(); ++g)
      myGroups.emplace_back(myValuesInOrder[g], InstanceList());
    unsigned int instance = myNextInstance - static_cast<unsigned int>(myPending.size());
    if (myPending.size() >= myPendingCounts.size()) {
      // Each list grows once, by its count; then every instance is written
      // at its group's cursor.
      std::vector<unsigned int*> cursor(myPendingCounts.size(), nullptr);
      for (std::size_t g = 0; g < myPendingCounts.size(); ++g) {
        if (myPendingCounts[g] == 0) continue;
        InstanceList& list = myGroups[g].second;
        std::size_t const had = list.size();
        list.resize(had + myPendingCounts[g]);
        cursor[g] = list.data() + had;
        myPendingCounts[g] = 0;
      }
      for (std::uint32_t g : myPending) *cursor[g]++ = instance++;
    } else {
      // A few instances among many groups: no pass over every group.
      for (std::uint32_t g : myPending) {
        myGroups[g].second.push_back(instance++);
        myPendingCounts[g] = 0;
      }
    }
    std::vector<std::uint32_t>().swap(myPending);
  }

  static constexpr std::uint32_t noGroup = 0xffffffffu;

  // A slot of the open-addressing table from value key to group (in the
  // order of first appearance); noGroup marks an empty slot.
  struct Slot {
    std::uint64_t key = 0;
    std::uint32_t group = noGroup;
  };

  // The value's identity for grouping: its bits, with every NaN one key and
  // -0.0 the key of 0.0. For double, the NaN key is itself a NaN pattern, so
  // no number has it; float keys use the low 32 bits only.
  static std::uint64_t keyOf(T value) {
    if constexpr (std::is_floating_point<T>::value) {
      if (std::isnan(value)) return ~std::uint64_t(0);
      if (value == T(0)) value = T(0);
      if constexpr (sizeof(T) == 4) {
        std::uint32_t bits;
        std::memcpy(&bits, &value, 4);
        return bits;
      } else {
        std::uint64_t bits;
        std::memcpy(&bits, &value, 8);
        return bits;
      }
    } else {
      return static_cast<std::uint64_t>(static_cast<long long>(value));
    }
  }

  // Spreads every bit of the key over the slot index (a 64-bit finaliser).
  static std::size_t hashOf(std::uint64_t key) {
    key ^= key >> 30;
    key *= 0xbf58476d1ce4e5b9ULL;
    key ^= key >> 27;
    key *= 0x94d049bb133111ebULL;
    key ^= key >> 31;
    return static_cast<std::size_t>(key);
  }

  std::uint32_t myLookUp(std::uint64_t key) const {
    std::size_t const mask = mySlots.size() - 1;
    for (std::size_t i = hashOf(key) & mask;; i = (i + 1) & mask) {
      Slot const& slot = mySlots[i];
      if (slot.group == noGroup) return noGroup;
      if (slot.key == key) return slot.group;
    }
  }

  // The group of the key, made (numbered next) when it is new.
  std::uint32_t myGroupOf(std::uint64_t key, T value) {
    std::size_t mask = mySlots.size() - 1;
    std::size_t i = hashOf(key) & mask;
    for (;; i = (i + 1) & mask) {
      Slot const& slot = mySlots[i];
      if (slot.group == noGroup) break;
      if (slot.key == key) return slot.group;
    }
    std::uint32_t const group = static_cast<std::uint32_t>(myValuesInOrder.size());
    // At most half full, so that probes stay short.
    if (2 * (myValuesInOrder.size() + 1) > mySlots.size()) {
      myGrow();
      mask = mySlots.size() - 1;
      for (i = hashOf(key) & mask; mySlots[i].group != noGroup; i = (i + 1) & mask) {
      }
    }
    mySlots[i].key = key;
    mySlots[i].group = group;
    myValuesInOrder.push_back(value);
    myPendingCounts.push_back(0);
    return group;
  }

  void myGrow() {
    std::vector<Slot> old(mySlots.size() * 2);
    old.swap(mySlots);
    std::size_t const mask = mySlots.size() - 1;
    for (Slot const& slot : old) {
      if (slot.group == noGroup) continue;
      std::size_t i = hashOf(slot.key) & mask;
      while (mySlots[i].group != noGroup) i = (i + 1) & mask;
      mySlots[i] = slot;
    }
  }

  // Completes the groups and brings those made since the last walk into the
  // ascending order: the new ones are sorted and merged with the others.
  void myOrderGroups() const {
    myFillLists();
    std::size_t const nOld = myOrder.size();
    std::size_t const n = myGroups.size();
    if (n == nOld) return;
    myOrder.resize(n);
    std::iota(myOrder.begin() + nOld, myOrder.end(), static_cast<std::uint32_t>(nOld));
    GroupValueLess<T> less;
    auto ascending = [&](std::uint32_t a, std::uint32_t b) { return less(myGroups[a].first, myGroups[b].first); };
    std::sort(myOrder.begin() + nOld, myOrder.end(), ascending);
    std::inplace_merge(myOrder.begin(), myOrder.begin() + nOld, myOrder.end(), ascending);
  }

  std::vector<Slot> mySlots;
  std::vector<T> myValuesInOrder;
  // The groups numbered in the order of first appearance (complete up to the
  // last finish), and their numbers in ascending order of value (up to the
  // last walk).
  mutable std::vector<Group> myGroups;
  mutable std::vector<std::uint32_t> myOrder;
  // Per group, the instances added since the last finish; and the group of
  // each of those instances, in instance order.
  mutable std::vector<std::uint32_t> myPendingCounts;
  mutable std::vector<std::uint32_t> myPending;
  unsigned int myNextInstance;
  bool myHasLast;
  std::uint64_t myLastKey;
  std::uint32_t myLastGroup;
};

#endif
