/*
 * Keeps a GroupSizeTemplate<int> of group values and forwards each query to it: addData feeds
 * values in, and the getters read groups, sizes and instance lists back out.
 */
#include "indexing/GroupSize.h"

#include "utility/Message.h"

GroupSize::GroupSize() {}

GroupSize::~GroupSize() {}

unsigned int GroupSize::getNGroups() const { return myTable.getNGroups(); }

void GroupSize::getGroups(int* groups) const {
  // Writes one entry per group in the table's iteration order, so the caller's array must hold
  // getNGroups() ints.
  for (auto const& group : myTable) *groups++ = group.first;
}

void GroupSize::getGroupsAndSizes(int* groups, unsigned int* sizes) const {
  for (auto const& group : myTable) {
    *groups++ = group.first;
    *sizes++ = static_cast<unsigned int>(group.second.size());
  }
}

unsigned int GroupSize::getGroupSize(int group) const {
  auto const* instances = myTable.find(group);
  // A null result from find means the value is no group, which gives a size of 0.
  return instances == nullptr ? 0 : static_cast<unsigned int>(instances->size());
}

bool GroupSize::hasGroup(int group) const { return myTable.find(group) != nullptr; }

std::vector<unsigned int> GroupSize::getInstanceList(int group) const {
  auto const* instances = myTable.find(group);
  if (instances == nullptr) Message::fatal("GroupSize::getInstanceList()", 0, "Group %d does not exist.", group);
  return *instances;
}

void GroupSize::addData(int const* values, unsigned int n) {
  myTable.reserve(n);
  for (unsigned int i = 0; i < n; ++i) myTable.add(values[i]);
}
