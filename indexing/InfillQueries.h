#ifndef INDEXING_INFILLQUERIES_H
#define INDEXING_INFILLQUERIES_H

// The queries of the infill table over its templates, as function templates
// over the type pair (T1, T2) of a GroupSizeInfillTemplate (T1 the primary
// key's type, T2 the attribute's; each int, long long, float or double):
// the distinct values of an attribute over the grid, the groups with their
// numbers of positions, and the store instances of wanted groups. The table
// builds each template and lays it onto the grid before it asks (a laid
// template has the grid's groups, each holding all its positions, store and
// padded, in grid order); the queries change no template.
//   myGetUniqueTemplate(values, map, hUtlSort::SortOrder::ASCENDING);
//   myGetGroupsAndSizes(groups, sizes, order, map);
//   myListOfAttributeWanted(wanted, list, 1, wanted.getNInstances(), map.find(name)->second);
//
// Values go into the caller's attribute, and come out of it, in the
// attribute's own data type (T2), converted from or to the group values'
// type. Failures are fatal (Message::fatal).

#include <algorithm>
#include <vector>

#include "indexing/GroupSizeInfillTemplate.h"
#include "indexing/IndexValueType.h"
#include "indexing/InfillBuild.h"
#include "model/Attribute.h"
#include "utility/Message.h"
#include "utility/hUtlSort.h"

// The storage of the n instances of values (of type T, one value an
// instance), after it has been resized to n; values.getPointer(1) decides
// when n is 0 (the attribute's own fatal report "has no data").
template <class T>
T* infillValuesOf(Attribute& values) {
  return static_cast<T*>(values.getPointer(1));
}

// values gets the distinct values of its attribute over all positions of the
// grid, store and padded, each once, ascending (descending for the order
// DESCENDING), in its own type T2: the secondary key gives its completed
// values too, the primary key its group values, another attribute its stored
// values and 0 when the grid pads a position. NaN values count as one value,
// above every number. Without a template of that name values is left as it
// is; without groups it is sized to 0 and the attribute's own report of an
// attribute without data ends the query.
template <class T1, class T2>
void myGetUniqueTemplate(Attribute& values, InfillTemplateMap<T1, T2> const& map,
                         hUtlSort::SortOrder::SortOrderType order) {
  auto found = map.find(values.getName());
  if (found == map.end()) return;
  GroupValueLess<T2> const less;
  auto const same = [&less](T2 a, T2 b) { return !less(a, b) && !less(b, a); };
  std::vector<T2> distinct;
  std::vector<T2> group;
  for (auto const& entry : found->second.myGroupValues) {
    group.clear();
    for (auto const& position : entry.second) group.push_back(position.first);
    std::sort(group.begin(), group.end(), less);
    group.erase(std::unique(group.begin(), group.end(), same), group.end());
    distinct.insert(distinct.end(), group.begin(), group.end());
  }
  std::sort(distinct.begin(), distinct.end(), less);
  distinct.erase(std::unique(distinct.begin(), distinct.end(), same), distinct.end());
  values.resize(static_cast<unsigned int>(distinct.size()), nullptr, nullptr, nullptr);
  if (order == hUtlSort::SortOrder::DESCENDING) std::reverse(distinct.begin(), distinct.end());
  T2* out = infillValuesOf<T2>(values);
  std::copy(distinct.begin(), distinct.end(), out);
}

// groups gets the group values of the grid (converted to its own type T2)
// and sizes the number of positions of each group, store and padded,
// ascending by group value, both reversed for the order DESCENDING. Without
// groups both are left as they are. Fatal when the attribute has no template
// or a group value does not fit T2.
template <class T1, class T2>
void myGetGroupsAndSizes(Attribute& groups, std::vector<unsigned int>& sizes, hUtlSort::SortOrder::SortOrderType order,
                         InfillTemplateMap<T1, T2> const& map) {
  static char const* const origin = "InfillAttributeSetIndexingTable::myGetGroupsAndSizes";
  auto found = map.find(groups.getName());
  if (found == map.end()) Message::fatal(origin, 0, "Attribute %s is not in map", groups.getName().c_str());
  auto const& groupValues = found->second.myGroupValues;
  if (groupValues.empty()) return;
  std::vector<T2> converted;
  std::vector<unsigned int> counts;
  converted.reserve(groupValues.size());
  counts.reserve(groupValues.size());
  for (auto const& entry : groupValues) {
    T2 value;
    if (!InfillValue::convert(entry.first, value))
      Message::fatal(origin, 0, "Group value %f can't be held by data type %s of attribute %s",
                     InfillValue::toDouble(entry.first), hUtl::dataTypeName(IndexValueType<T2>::dataType).c_str(),
                     groups.getName().c_str());
    converted.push_back(value);
    counts.push_back(static_cast<unsigned int>(entry.second.size()));
  }
  if (order == hUtlSort::SortOrder::DESCENDING) {
    std::reverse(converted.begin(), converted.end());
    std::reverse(counts.begin(), counts.end());
  }
  groups.resize(static_cast<unsigned int>(converted.size()), nullptr, nullptr, nullptr);
  std::copy(converted.begin(), converted.end(), infillValuesOf<T2>(groups));
  sizes.swap(counts);
}

// list gets, for each value at positions first to last of wanted (1 <=
// first <= last <= its number of values, read in its own type T2), the
// store instances of every position of that group of the template, in grid
// order, with 0 for a padded position. A value that is no group, also one
// that the primary key's type T1 does not hold exactly, adds nothing.
template <class T1, class T2>
void myListOfAttributeWanted(Attribute const& wanted, std::vector<unsigned int>& list, unsigned int first,
                             unsigned int last, GroupSizeInfillTemplate<T1, T2> const& infill) {
  T2 const* values = static_cast<T2 const*>(wanted.getPointer(1));
  std::vector<unsigned int> runs;
  for (unsigned long long p = first; p <= last; ++p) {
    T1 group;
    if (!InfillValue::convertExactly(values[p - 1], group)) continue;
    auto found = infill.myGroupValues.find(group);
    if (found == infill.myGroupValues.end()) continue;
    for (auto const& position : found->second) runs.push_back(position.second);
  }
  list.swap(runs);
}

#endif
