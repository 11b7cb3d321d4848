#ifndef INDEXING_INFILLREADS_H
#define INDEXING_INFILLREADS_H

// The reads of the infill table by virtual instance, as function templates
// over the type pair (T1, T2) of a GroupSizeInfillTemplate (T1 the primary
// key's type, T2 the attribute's; each int, long long, float or double). The
// table lays the attribute's template onto the grid first (mySetInstancesLists2,
// InfillBuild.h), so that its groups hold the grid's positions in grid order;
// virtual instance v is then position v - S - 1 of the group in which it
// lies, S the number of positions of the groups before it:
//   myReadRangeTemplate(values, map, first, last);   // values sized to last - first + 1
//   myReadListTemplate(values, map, virtualInstances);
//
// At a padded position the primary key reads its group value, the secondary
// key its completed value and any other attribute 0. A template marked as
// laid on a grid (markLaidOnGrid) finds its groups by binary search; any
// other is indexed for the one read. Reads change no template; the first
// range read of a laid template gathers its values into its runs.

#include <algorithm>
#include <cstring>
#include <vector>

#include "indexing/GroupSizeInfillTemplate.h"
#include "indexing/IndexValueType.h"
#include "indexing/InfillBuild.h"
#include "model/Attribute.h"
#include "utility/Message.h"

// Fatal with the origin unless v is a virtual instance of a grid of
// nVirtual positions (1 to nVirtual): "Virtual instance <%d> is outside the
// grid of <%d> virtual instances".
void infillMustBeOnGrid(char const* origin, unsigned int v, unsigned long long nVirtual);

// The output storage of a read: the values of values (sized by the caller to
// n instances of type T2, one value an instance); null when n is 0. Fatal,
// with the origin, when values is not of that shape.
template <class T2>
T2* infillReadOutput(char const* origin, Attribute& values, unsigned long long n) {
  if (values.getDataType() != IndexValueType<T2>::dataType || values.isVariableLength() || values.getLength() != 1 ||
      values.getNInstances() != n)
    Message::fatal(origin, 0, "Attribute %s must hold %d values of type %s, one an instance", values.getName().c_str(),
                   static_cast<int>(n), hUtl::dataTypeName(IndexValueType<T2>::dataType).c_str());
  return n == 0 ? nullptr : static_cast<T2*>(values.getPointer(1));
}

// The template of the attribute's name in map; fatal, with the origin,
// "Requested attribute name <%s> is not in the map" when absent.
template <class T1, class T2>
GroupSizeInfillTemplate<T1, T2> const& infillTemplateToRead(char const* origin, Attribute const& values,
                                                           InfillTemplateMap<T1, T2> const& map) {
  auto found = map.find(values.getName());
  if (found == map.end())
    Message::fatal(origin, 0, "Requested attribute name <%s> is not in the map", values.getName().c_str());
  return found->second;
}

// The runs of the template: its own when it is marked as laid on a grid,
// else made into scratch.
template <class T1, class T2>
InfillGroupRuns<typename GroupSizeInfillTemplate<T1, T2>::Positions> const& infillRunsOf(
    GroupSizeInfillTemplate<T1, T2> const& infill,
    InfillGroupRuns<typename GroupSizeInfillTemplate<T1, T2>::Positions>& scratch) {
  if (infill.laidOnGrid() != 0) return infill.runs();
  scratch.make(infill.myGroupValues, 0);
  return scratch;
}

// Output instance k of values (from 1) gets the value at virtual instance
// first + k - 1, for first to last (last >= first; values sized to
// last - first + 1 instances). Places whose virtual instance lies outside the
// grid (0, or beyond its last position) get 0.
template <class T1, class T2>
void myReadRangeTemplate(Attribute& values, GroupSizeInfillTemplate<T1, T2> const& infill, unsigned int first,
                         unsigned int last) {
  static char const* const origin = "myReadRangeTemplate";
  unsigned long long const n = static_cast<unsigned long long>(last) - first + 1;
  T2* out = infillReadOutput<T2>(origin, values, n);
  InfillGroupRuns<typename GroupSizeInfillTemplate<T1, T2>::Positions> scratch;
  auto const& runs = infillRunsOf(infill, scratch);

  unsigned long long v = first;
  if (v == 0) {
    *out++ = T2();
    ++v;
  }
  unsigned long long const end = std::min<unsigned long long>(runs.total(), last);
  // A laid template: its values gathered once, the range copied whole.
  T2 const* const gathered = v <= end && runs.grid != 0 ? runs.values() : nullptr;
  if (gathered != nullptr) {
    std::size_t const n = static_cast<std::size_t>(end + 1 - v);
    std::memcpy(out, gathered + (v - 1), n * sizeof(T2));
    out += n;
    v = end + 1;
  }
  for (std::size_t g = runs.groupOf(v); v <= end && g < runs.groups.size(); ++g) {
    unsigned long long const groupEnd = std::min<unsigned long long>(runs.ends[g], end);
    auto const* position = runs.groups[g]->data() + (v - runs.startOf(g) - 1);
    for (T2* const stop = out + (groupEnd + 1 - v); out != stop; ++out, ++position) *out = position->first;
    v = groupEnd + 1;
  }
  for (; v <= last; ++v) *out++ = T2();
}

// The same for the template of the attribute's name in map.
template <class T1, class T2>
void myReadRangeTemplate(Attribute& values, InfillTemplateMap<T1, T2> const& map, unsigned int first,
                         unsigned int last) {
  myReadRangeTemplate(values, infillTemplateToRead("myReadRangeTemplate", values, map), first, last);
}

// Output instance k of values (from 1) gets the value at the k-th virtual
// instance of the list (values sized to the list's length); the list may be
// in any order and repeat. An entry outside the grid gets 0.
template <class T1, class T2>
void myReadListTemplate(Attribute& values, GroupSizeInfillTemplate<T1, T2> const& infill,
                        std::vector<unsigned int> const& virtualInstances) {
  static char const* const origin = "myReadListTemplate";
  T2* out = infillReadOutput<T2>(origin, values, virtualInstances.size());
  InfillGroupRuns<typename GroupSizeInfillTemplate<T1, T2>::Positions> scratch;
  auto const& runs = infillRunsOf(infill, scratch);
  for (unsigned int v : virtualInstances) {
    std::size_t const g = runs.groupOf(v);
    *out++ = g < runs.groups.size() ? (*runs.groups[g])[v - runs.startOf(g) - 1].first : T2();
  }
}

// The same for the template of the attribute's name in map.
template <class T1, class T2>
void myReadListTemplate(Attribute& values, InfillTemplateMap<T1, T2> const& map,
                        std::vector<unsigned int> const& virtualInstances) {
  myReadListTemplate(values, infillTemplateToRead("myReadListTemplate", values, map), virtualInstances);
}

#endif
