#ifndef INDEXING_GROUPSIZETEMPLATE_H
#define INDEXING_GROUPSIZETEMPLATE_H

#include <cmath>
#include <map>
#include <type_traits>
#include <vector>

// The order of group values: the ordinary order of numbers, with every NaN
// equal to every other NaN and above every number. A plain < would make NaN
// equivalent to every value and break the ordered map.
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
// T is int, long long, float or double.
template <class T>
class GroupSizeTemplate {
 public:
  typedef std::vector<unsigned int> InstanceList;
  typedef std::map<T, InstanceList, GroupValueLess<T>> Map;

  GroupSizeTemplate() : myNextInstance(1) {}

  // Appends the next instance number to the value's group, creating the group
  // (and recording the value's first appearance) when it is new.
  void add(T value) {
    auto it = myInstances.lower_bound(value);
    if (it == myInstances.end() || myInstances.key_comp()(value, it->first)) {
      it = myInstances.emplace_hint(it, value, InstanceList());
      myValuesInOrder.push_back(value);
    }
    it->second.push_back(myNextInstance);
    ++myNextInstance;
  }

  // The instances of the value's group, or null when the value is no group.
  InstanceList const* find(T value) const {
    auto it = myInstances.find(value);
    return it == myInstances.end() ? nullptr : &it->second;
  }

  // A copy of the instances of the value's group; empty when it is no group.
  InstanceList getInstanceList(T value) const {
    InstanceList const* list = find(value);
    return list ? *list : InstanceList();
  }

  unsigned int getNGroups() const { return static_cast<unsigned int>(myInstances.size()); }

  // The groups in ascending order of their values.
  typename Map::const_iterator begin() const { return myInstances.begin(); }
  typename Map::const_iterator end() const { return myInstances.end(); }

  // Each distinct value once, in the order of its first addition.
  std::vector<T> const& getValuesInOrder() const { return myValuesInOrder; }

 private:
  Map myInstances;
  std::vector<T> myValuesInOrder;
  unsigned int myNextInstance;
};

#endif
