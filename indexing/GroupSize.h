#ifndef INDEXING_GROUPSIZE_H
#define INDEXING_GROUPSIZE_H

#include <vector>

#include "indexing/GroupSizeTemplate.h"

// The group table of signed 32-bit group values fed in batches: each distinct
// value with the 1-based numbers of the instances that carry it. Values are
// numbered in the order they are added, across all calls of addData.
class GroupSize {
 public:
  GroupSize();
  ~GroupSize();

  unsigned int getNGroups() const;
  // Writes the group values ascending into groups, which has room for
  // getNGroups() values.
  void getGroups(int* groups) const;
  // As getGroups, and the number of instances of each group at the same
  // position of sizes.
  void getGroupsAndSizes(int* groups, unsigned int* sizes) const;
  // 0 for a value that is no group.
  unsigned int getGroupSize(int group) const;
  bool hasGroup(int group) const;
  // A copy of the group's instances; a value that is no group is fatal.
  std::vector<unsigned int> getInstanceList(int group) const;
  // Adds n values in order, numbering them from the next instance number on.
  void addData(int const* values, unsigned int n);

 private:
  GroupSizeTemplate<int> myTable;
};

#endif
