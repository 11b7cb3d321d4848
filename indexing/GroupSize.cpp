#include "indexing/GroupSize.h"

#include "utility/Message.h"

GroupSize::GroupSize() : myNextInstance(1) {}

GroupSize::~GroupSize() {}

unsigned int GroupSize::getNGroups() const { return static_cast<unsigned int>(myInstances.size()); }

void GroupSize::getGroups(int* groups) const {
  for (auto const& group : myInstances) *groups++ = group.first;
}

void GroupSize::getGroupsAndSizes(int* groups, unsigned int* sizes) const {
  for (auto const& group : myInstances) {
    *groups++ = group.first;
    *sizes++ = static_cast<unsigned int>(group.second.size());
  }
}

unsigned int GroupSize::getGroupSize(int group) const {
  auto it = myInstances.find(group);
  return it == myInstances.end() ? 0 : static_cast<unsigned int>(it->second.size());
}

bool GroupSize::hasGroup(int group) const { return myInstances.find(group) != myInstances.end(); }

std::vector<unsigned int> GroupSize::getInstanceList(int group) const {
  auto it = myInstances.find(group);
  if (it == myInstances.end()) Message::fatal("GroupSize::getInstanceList()", 0, "Group %d does not exist.", group);
  return it->second;
}

void GroupSize::addData(int const* values, unsigned int n) {
  for (unsigned int i = 0; i < n; ++i) {
    myInstances[values[i]].push_back(myNextInstance);
    ++myNextInstance;
  }
}
