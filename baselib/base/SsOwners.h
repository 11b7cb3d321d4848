#ifndef BASELIB_BASE_SSOWNERS_H
#define BASELIB_BASE_SSOWNERS_H

#include <cstdint>
#include <unordered_map>
#include <vector>

// The owners of the structures that a reader of outside words (structure
// images, structure files) meets in its checking pass, by their offsets in
// the words read: a structure may have one owner at most (so that removing
// the tree frees each structure once), and following the owners must always
// end. The reader reports what this finds.
class SsOwners {
 public:
  // Met only through references; the top, owned by the caller.
  static constexpr int64_t none = -1;
  static constexpr int64_t caller = -2;
  enum Link { added, seen, ownedTwice };

  // Records that owner (an offset, none or caller) links to target: added
  // when the target is new, ownedTwice when it has an owner already.
  Link link(int64_t target, int64_t owner) {
    auto found = myOwners.find(target);
    if (found == myOwners.end()) {
      myOwners.emplace(target, owner);
      return added;
    }
    if (owner == none) return seen;
    if (found->second != none) return ownedTwice;
    found->second = owner;
    return seen;
  }

  // False when some structures own each other.
  bool acyclic() const {
    std::unordered_map<int64_t, int> state;  // 1 on the path, 2 done
    for (auto const& entry : myOwners) {
      std::vector<int64_t> path;
      int64_t o = entry.first;
      while (true) {
        int& s = state[o];
        if (s == 2) break;
        if (s == 1) return false;
        s = 1;
        path.push_back(o);
        int64_t owner = myOwners.find(o)->second;
        if (owner < 0) break;
        o = owner;
      }
      for (int64_t p : path) state[p] = 2;
    }
    return true;
  }

  // Every structure met, with its owner.
  std::unordered_map<int64_t, int64_t> const& owners() const { return myOwners; }

 private:
  std::unordered_map<int64_t, int64_t> myOwners;
};

#endif
