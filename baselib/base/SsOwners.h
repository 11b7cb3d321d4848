#ifndef BASELIB_BASE_SSOWNERS_H
#define BASELIB_BASE_SSOWNERS_H

#include <cstdint>
#include <unordered_map>
#include <vector>

// The owners of the structures that a reader of outside words (structure
// images, structure files) meets in its checking pass, by their offsets in
// the words read: a structure may have one owner at most (so that removing
// the tree frees each structure once), following the owners must always
// end, and it must end within maxDepth owners (the workspace removes,
// checks and measures trees by walks that go down one call per level, on
// whatever stack the caller has). The reader reports what this finds.
class SsOwners {
 public:
  // Met only through references; the top, owned by the caller.
  static constexpr int64_t none = -1;
  static constexpr int64_t caller = -2;
  enum Link { added, seen, ownedTwice };
  enum Shape { tree, cycle, tooDeep };
  static constexpr int64_t maxDepth = 1000;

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

  // tree; cycle when some structures own each other; tooDeep when a chain
  // of owners is longer than maxDepth.
  Shape shape() const {
    // The number of owners above each structure; -1 while it is on the path.
    std::unordered_map<int64_t, int64_t> depth;
    for (auto const& entry : myOwners) {
      std::vector<int64_t> path;
      int64_t o = entry.first, above = 0;
      while (true) {
        auto known = depth.find(o);
        if (known != depth.end()) {
          if (known->second < 0) return cycle;
          above = known->second + 1;
          break;
        }
        depth[o] = -1;
        path.push_back(o);
        int64_t owner = myOwners.find(o)->second;
        if (owner < 0) break;
        o = owner;
      }
      // The last structure of the path has above owners over it (0 at a top).
      for (size_t i = path.size(); i-- > 0;) {
        if (above > maxDepth) return tooDeep;
        depth[path[i]] = above++;
      }
    }
    return tree;
  }

  // Every structure met, with its owner.
  std::unordered_map<int64_t, int64_t> const& owners() const { return myOwners; }

 private:
  std::unordered_map<int64_t, int64_t> myOwners;
};

#endif
