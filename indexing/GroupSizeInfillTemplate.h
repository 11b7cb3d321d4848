#ifndef INDEXING_GROUPSIZEINFILLTEMPLATE_H
#define INDEXING_GROUPSIZEINFILLTEMPLATE_H

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <map>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "indexing/GroupSizeTemplate.h"
#include "utility/Message.h"

// The pairs (store instance, virtual instance) of the store positions of one
// group of the infilled grid, in position order (so by rising virtual
// instance).
typedef std::vector<std::pair<unsigned int, unsigned int>> InfillInstancePairs;
// One group of the infilled grid: (group value as a double, number of
// positions, store and padded) and the pairs of its store positions.
typedef std::pair<std::pair<double, unsigned int>, InfillInstancePairs> InfillGroupIndexEntry;
// The groups of the infilled grid in ascending group order.
typedef std::vector<InfillGroupIndexEntry> InfillGroupIndex;

// The grid test: true when |a - b| is a whole multiple of step or up to a
// thousandth of a step above one (fmod(|a - b|, step) / step < 0.001, in
// double; the difference of two integers is taken exactly). A step of 0 fails;
// a negative step passes.
template <class T>
bool boundsCheckOk(T a, T b, T step) {
  double distance;
  if constexpr (std::is_integral<T>::value) {
    unsigned long long const ua = static_cast<unsigned long long>(static_cast<long long>(a));
    unsigned long long const ub = static_cast<unsigned long long>(static_cast<long long>(b));
    distance = static_cast<double>(a >= b ? ua - ub : ub - ua);
  } else {
    distance = std::fabs(static_cast<double>(a) - static_cast<double>(b));
  }
  double const s = static_cast<double>(step);
  return std::fmod(distance, s) / s < 0.001;
}

// Helpers over the values of the infill templates.
namespace InfillValue {

// A group or attribute value as a double, for messages and the group index.
template <class T>
double toDouble(T value) {
  return static_cast<double>(value);
}

// A group value as the 32-bit number that the lay-out's messages print: an
// int64 gives its low 32 bits, a float its value truncated toward zero (held
// to the range of int, 0 for NaN).
template <class T>
int groupNumber(T value) {
  if constexpr (std::is_same<T, int>::value) {
    return value;
  } else if constexpr (std::is_integral<T>::value) {
    return static_cast<int>(static_cast<unsigned int>(static_cast<unsigned long long>(value)));
  } else {
    if (std::isnan(value)) return 0;
    if (value <= static_cast<T>(INT_MIN)) return INT_MIN;
    if (value >= static_cast<T>(INT_MAX)) return INT_MAX;
    return static_cast<int>(value);
  }
}

// later - earlier in T: exact for the integer types, rounded to T for the
// floats. False, for the integer types, when the difference does not fit T.
template <class T>
bool difference(T later, T earlier, T& result) {
  if constexpr (std::is_integral<T>::value) {
    return !__builtin_sub_overflow(later, earlier, &result);
  } else {
    result = later - earlier;
    return true;
  }
}

// value converted to T: truncated toward zero for the integer types, rounded
// for float. False when T cannot hold it: beyond the type's range, or NaN for
// the integer types.
template <class T>
bool fromDouble(double value, T& result) {
  if (std::isnan(value) && std::is_integral<T>::value) return false;
  if constexpr (std::is_same<T, int>::value) {
    if (!(value > -2147483649.0 && value < 2147483648.0)) return false;
    result = static_cast<int>(value);
  } else if constexpr (std::is_integral<T>::value) {
    // -2^63 and 2^63 are exact doubles.
    if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0)) return false;
    result = static_cast<T>(value);
  } else if constexpr (std::is_same<T, float>::value) {
    if (std::isfinite(value) && std::fabs(value) > static_cast<double>(std::numeric_limits<float>::max()))
      return false;
    result = static_cast<float>(value);
  } else {
    result = value;
  }
  return true;
}

// value converted from its type to To: for an integer To truncated toward
// zero, for the floats rounded. False when To cannot hold it: beyond To's
// range, or NaN for an integer To.
template <class To, class From>
bool convert(From value, To& result) {
  if constexpr (std::is_same<To, From>::value) {
    result = value;
    return true;
  } else if constexpr (std::is_floating_point<From>::value) {
    return fromDouble(static_cast<double>(value), result);
  } else if constexpr (std::is_integral<To>::value) {
    // Both are signed and at most 64 bits wide.
    long long const wide = static_cast<long long>(value);
    if (wide < static_cast<long long>(std::numeric_limits<To>::min()) ||
        wide > static_cast<long long>(std::numeric_limits<To>::max()))
      return false;
    result = static_cast<To>(value);
    return true;
  } else {
    result = static_cast<To>(value);
    return true;
  }
}

// value converted to To only when To holds it exactly: converted back it is
// the same value (NaN counts as equal to NaN, as the order of group values
// has it).
template <class To, class From>
bool convertExactly(From value, To& result) {
  From back;
  if (!convert(value, result) || !convert(result, back)) return false;
  GroupValueLess<From> const less;
  return !less(value, back) && !less(back, value);
}

}  // namespace InfillValue

// The groups of a template as laid onto one grid, indexed for reads by
// virtual instance: each group's vector in ascending group order and the
// running totals of their numbers of positions (virtual instance v lies in
// the first group whose total reaches v). It refers to the vectors of the
// template that made it, so a copy or an assignment of it is empty: a copied
// template is laid on no grid until it is laid again. The first range read
// also gathers the values of all positions into one array, kept until the
// runs are made again or cleared, so that later ranges are copied whole.
template <class Positions>
class InfillGroupRuns {
 public:
  typedef typename Positions::value_type::first_type Value;

  InfillGroupRuns() = default;
  InfillGroupRuns(InfillGroupRuns const&) {}
  InfillGroupRuns& operator=(InfillGroupRuns const&) {
    clear();
    return *this;
  }

  // The grid (a number from 1, given by the table) these runs were made on; 0
  // when none.
  unsigned int grid = 0;
  std::vector<Positions const*> groups;
  std::vector<unsigned long long> ends;

  void clear() {
    grid = 0;
    groups.clear();
    ends.clear();
    std::vector<Value>().swap(myValues);
    myValuesMade = false;
  }
  // Made from the groups of a map from group value to Positions.
  template <class GroupValues>
  void make(GroupValues const& groupValues, unsigned int onGrid) {
    clear();
    groups.reserve(groupValues.size());
    ends.reserve(groupValues.size());
    unsigned long long total = 0;
    for (auto const& group : groupValues) {
      total += group.second.size();
      groups.push_back(&group.second);
      ends.push_back(total);
    }
    grid = onGrid;
  }
  // The index (from 0) of the group that holds virtual instance v, from 1 to
  // the last position; ends.size() for any other v.
  std::size_t groupOf(unsigned long long v) const {
    if (v == 0) return ends.size();
    return static_cast<std::size_t>(std::lower_bound(ends.begin(), ends.end(), v) - ends.begin());
  }
  // The number of positions before group g.
  unsigned long long startOf(std::size_t g) const { return g == 0 ? 0 : ends[g - 1]; }
  // The number of positions of all groups.
  unsigned long long total() const { return ends.empty() ? 0 : ends.back(); }
  // The values of all positions, that of virtual instance v at v - 1,
  // gathered on the first call; null when there is no memory for them (the
  // reads then take the values from the groups). The groups must not have
  // changed since the runs were made (every change of a template's groups
  // clears its runs).
  Value const* values() const {
    if (!myValuesMade) {
      try {
        myValues.resize(static_cast<std::size_t>(total()));
      } catch (std::bad_alloc const&) {
        return nullptr;
      }
      Value* out = myValues.data();
      for (Positions const* group : groups)
        for (auto const& position : *group) *out++ = position.first;
      myValuesMade = true;
    }
    return myValues.data();
  }

 private:
  mutable std::vector<Value> myValues;
  mutable bool myValuesMade = false;
};

// The values of one attribute of a store, arranged by the groups of the
// store's primary key (T1) and, for the secondary key, completed to a regular
// run of values per group and numbered as virtual instances. T1 is the
// primary key's type, T2 the attribute's, each int, long long, float or double
// (the data types hINT32, hINT64, hFLOAT32, hFLOAT64). The infill table keeps
// one per attribute and type pair; the build (InfillBuild.h) fills it.
//
// A position is one (value, store instance) pair of a group's vector; a
// padded position, added by the completion, holds store instance 0.
template <class T1, class T2>
class GroupSizeInfillTemplate {
 public:
  typedef std::pair<T2, unsigned int> Position;
  typedef std::vector<Position> Positions;
  typedef std::map<T1, Positions, GroupValueLess<T1>> GroupValues;
  typedef std::map<T1, InfillInstancePairs, GroupValueLess<T1>> VirtualInstances;

  // Orders positions by value alone.
  struct InfillLess {
    bool operator()(Position const& a, Position const& b) const { return a.first < b.first; }
  };

  // No groups, not padded, the next store instance 1.
  GroupSizeInfillTemplate() : myPadded(0), myNextInstance(1), myNextVirtualInstance(1) {}

  // The secondary key's common range (the smallest and largest value of all
  // groups) and common increment (the smallest of the groups' smallest signed
  // differences between neighbouring positions in vector order). Refused,
  // fatal: a value that is no finite number, neighbours whose difference T2
  // cannot hold, a smallest difference of exactly 0 (a duplicate), a group
  // whose values both rise and fall, and a range that is not on the grid of
  // the increment. Without a group of two positions the increment is 0 and
  // the range is not tested; without groups the range is (0, 0).
  void findInclusiveRange(std::pair<T2, T2>& range, T2& increment) const;
  // Removes the padded positions from every group, keeping the order of the
  // rest.
  void removeNonStoreValues();
  // Lays the group onto the grid: its vector gets nPositions positions (all
  // cleared to (0, 0) when it had another number) and the store position of
  // each pair (s, v) goes to place v - firstVirtualInstance, holding the value
  // it held for s. Fatal when the group is missing, a store instance is not in
  // it or a place is not below nPositions; the group is then unchanged.
  void resizeGroupAndInstance(T1 group, unsigned int nPositions, unsigned int firstVirtualInstance,
                              InfillInstancePairs const& pairs);

  // Records that the template lies on grid number grid (from 1; the table
  // counts its grids) and indexes its groups for the reads.
  void markLaidOnGrid(unsigned int grid) { myRuns.make(myGroupValues, grid); }
  // The grid of the latest markLaidOnGrid; 0 when none, or when the groups
  // have been changed since by removeNonStoreValues or
  // resizeGroupAndInstance, or the template is a copy.
  unsigned int laidOnGrid() const { return myRuns.grid; }
  // The groups indexed by markLaidOnGrid (empty while laidOnGrid is 0).
  InfillGroupRuns<Positions> const& runs() const { return myRuns; }

  // 1 when the latest build had a pad type other than 0.
  int myPadded;
  // The attribute's values per group, ascending by group value.
  GroupValues myGroupValues;
  // The store instance that the next value read takes.
  unsigned int myNextInstance;
  // The virtual instance that the numbering gives next.
  unsigned int myNextVirtualInstance;
  // For the secondary key: the pairs (store instance, virtual instance) of
  // every group's store positions.
  VirtualInstances myVirtualInstances;

 private:
  InfillGroupRuns<Positions> myRuns;
};

// Fatal, unless every value of the group is a number (never NaN or infinite).
template <class T>
void infillMustBeNumbers(char const* origin, double group, std::vector<std::pair<T, unsigned int>> const& values) {
  if constexpr (std::is_floating_point<T>::value) {
    for (auto const& position : values) {
      if (!std::isfinite(position.first))
        Message::fatal(origin, 0, "Sub-set value %f in group <%f> is not a finite number", double(position.first),
                       group);
    }
  } else {
    (void)origin;
    (void)group;
    (void)values;
  }
}

// later - earlier, fatal when T cannot hold it.
template <class T>
T infillDifference(char const* origin, double group, T later, T earlier) {
  T result;
  if (!InfillValue::difference(later, earlier, result))
    Message::fatal(origin, 0, "Sub-set values %f and %f in group <%f> are too far apart for their data type",
                   InfillValue::toDouble(earlier), InfillValue::toDouble(later), group);
  return result;
}

template <class T1, class T2>
void GroupSizeInfillTemplate<T1, T2>::findInclusiveRange(std::pair<T2, T2>& range, T2& increment) const {
  static char const* const origin = "GroupSizeInfillTemplate::findInclusiveRange";
  bool haveRange = false;
  bool haveIncrement = false;
  T2 lower = T2(), upper = T2(), smallest = T2();
  for (auto const& group : myGroupValues) {
    Positions const& values = group.second;
    if (values.empty()) continue;
    double const groupValue = InfillValue::toDouble(group.first);
    infillMustBeNumbers(origin, groupValue, values);
    auto const bounds = std::minmax_element(values.begin(), values.end(), InfillLess());
    lower = haveRange ? std::min(lower, bounds.first->first) : bounds.first->first;
    upper = haveRange ? std::max(upper, bounds.second->first) : bounds.second->first;
    haveRange = true;
    if (values.size() < 2) continue;
    T2 candidate = T2();
    bool rises = false;
    bool falls = false;
    for (std::size_t k = 1; k < values.size(); ++k) {
      T2 const d = infillDifference(origin, groupValue, values[k].first, values[k - 1].first);
      if (k == 1 || d < candidate) candidate = d;
      rises = rises || d > T2();
      falls = falls || d < T2();
    }
    if (candidate == T2()) Message::fatal(origin, 0, "Duplicate sub-set value found in group <%f>\n", groupValue);
    if (rises && falls)
      Message::fatal(origin, 0, "Sub-set values in group <%f> both rise and fall: they must run one way\n",
                     groupValue);
    smallest = haveIncrement ? std::min(smallest, candidate) : candidate;
    haveIncrement = true;
  }
  if (haveIncrement && !boundsCheckOk(lower, upper, smallest)) {
    Message::fatal(origin, 0,
                   "The minumum <%f> and maximum <%f> of the attribute's values are incompatable with the determined "
                   "increment <%f>\n",
                   InfillValue::toDouble(lower), InfillValue::toDouble(upper), InfillValue::toDouble(smallest));
  }
  range = std::make_pair(lower, upper);
  increment = haveIncrement ? smallest : T2();
}

template <class T1, class T2>
void GroupSizeInfillTemplate<T1, T2>::removeNonStoreValues() {
  myRuns.clear();
  for (auto& group : myGroupValues) {
    Positions& values = group.second;
    values.erase(std::remove_if(values.begin(), values.end(), [](Position const& p) { return p.second == 0; }),
                 values.end());
  }
}

template <class T1, class T2>
void GroupSizeInfillTemplate<T1, T2>::resizeGroupAndInstance(T1 group, unsigned int nPositions,
                                                             unsigned int firstVirtualInstance,
                                                             InfillInstancePairs const& pairs) {
  static char const* const origin = "GroupSizeInfillTemplate::resizeGroupAndInstance(T1, Int32, list<...>)";
  auto it = myGroupValues.find(group);
  if (it == myGroupValues.end())
    Message::fatal(origin, 0, "Group %d does not exist.", InfillValue::groupNumber(group));
  Positions const& values = it->second;

  // The values of the store positions, found by store instance.
  std::vector<std::pair<unsigned int, T2>> byInstance;
  byInstance.reserve(values.size());
  for (Position const& p : values)
    if (p.second != 0) byInstance.emplace_back(p.second, p.first);
  std::sort(byInstance.begin(), byInstance.end(),
            [](std::pair<unsigned int, T2> const& a, std::pair<unsigned int, T2> const& b) { return a.first < b.first; });

  myRuns.clear();
  Positions placed = values.size() == nPositions ? values : Positions(nPositions, Position(T2(), 0));
  for (auto const& pair : pairs) {
    unsigned int const store = pair.first;
    auto found = std::lower_bound(
        byInstance.begin(), byInstance.end(), store,
        [](std::pair<unsigned int, T2> const& entry, unsigned int s) { return entry.first < s; });
    if (found == byInstance.end() || found->first != store || store == 0)
      Message::fatal("GroupSizeInfillTempaate::resizeGroupAndInstance", 0,
                     "Store instance <%d> not located in template infill vector", static_cast<int>(store));
    unsigned int const place = pair.second - firstVirtualInstance;
    if (place >= nPositions)
      Message::fatal(origin, 0, "Index <%d> beyond limit of container. Continer size <%d>", static_cast<int>(place),
                     static_cast<int>(nPositions));
    placed[place] = Position(found->second, store);
  }
  it->second.swap(placed);
}

#endif
