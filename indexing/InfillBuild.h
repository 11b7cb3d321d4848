#ifndef INDEXING_INFILLBUILD_H
#define INDEXING_INFILLBUILD_H

// The build of the infill table's templates and of its grid, as function
// templates over the type pair (T1, T2) of a GroupSizeInfillTemplate (T1 the
// primary key's type, T2 the attribute's; each int, long long, float or
// double).
//
// myBuildInfillGroup reads an attribute with the primary key into its
// template (once per template), and for the secondary key completes every
// group to a regular run of values and numbers all positions, store and
// padded, as virtual instances 1, 2, 3 ... group after group in ascending
// group order. myGetGroupsAndInstancesLists2 turns the secondary key's
// template into the grid's group index, and mySetInstancesLists2 lays any
// other attribute's template onto that grid:
//   myBuildInfillGroup(adaptor, primary, secondary, keyMap, batch, true, limits, increment, padType);
//   myGetGroupsAndInstancesLists2(keyMap.find(secondary.getName())->second, index);
//   mySetInstancesLists2(otherMap.find(name)->second, index);
//
// Every failure is fatal (Message::fatal) and leaves the template as it was:
// a key build commits the completed template, the numbering and the written
// back pad limits only when it has succeeded, and a template is kept only
// when all its values were read.

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "indexing/AttrPadType.h"
#include "indexing/BasicDataAdaptor.h"
#include "indexing/GroupSizeInfillTemplate.h"
#include "indexing/IndexValueType.h"
#include "model/Attribute.h"
#include "utility/DataType.h"
#include "utility/Message.h"
#include "utility/hUCString.h"

// The templates of one type pair, by attribute name.
template <class T1, class T2>
using InfillTemplateMap = std::map<hUCString, GroupSizeInfillTemplate<T1, T2>>;

// The index (from 0) of the group that holds the 1-based position, given the
// groups' sizes in order: the first group at which the running total of the
// sizes reaches the position (group 0 for position 0). All 32 bits set when
// the sizes are empty or the position lies beyond their total.
unsigned int findGroupNumber(unsigned int position, std::vector<unsigned int> const& sizes);

// The most positions a grid may hold: virtual instances are unsigned 32-bit
// and the counter ends one above the last.
constexpr unsigned int infillMaxPositions = 0xfffffffeU;

// What a position of the grid costs while the secondary key is completed and
// the primary key laid onto it: the key's position, its working copies and
// the primary key's value there, in bytes.
constexpr unsigned long long infillBytesPerPosition = 40;

// The most bytes an infilled grid may take: the system property
// MAXGRIDMEGABYTES of the package INFILLATTRIBUTESETINDEXINGTABLE (megabytes,
// a whole number above 0; anything else is fatal) when it is set, else a
// quarter of the physical memory. Read at every key build.
unsigned long long infillGridBoundBytes();

// The fatal report of a grid that would pass the bound at the group of that
// value, whose run goes from lower to upper by step.
[[noreturn]] void infillGridTooLarge(Attribute const& attribute, double group, double lower, double upper,
                                     double step, unsigned long long positions, unsigned long long boundBytes);

// The regular run that completes one group: its direction, step, ends and
// number of values (count 0: no run, the group keeps its positions).
template <class T2>
struct InfillRun {
  bool downward = false;
  T2 step = T2();
  T2 lower = T2();
  T2 upper = T2();
  unsigned long long count = 0;
};

// The run of one group's vector (values of its positions, for the group value
// group, printed in messages), checked but not made. The group runs downward
// when its last value is below its first; it is taken ascending. The step is
// the smallest difference of neighbouring values, refined to |increment| when
// that is smaller and divides it exactly. When both limits are non-zero the
// run spans them (which must hold the group and lie on its grid); otherwise it
// spans the group's own values. A group of one position, or with two equal
// neighbours, has no run.
template <class T2>
InfillRun<T2> infillRunOf(double group, std::vector<std::pair<T2, unsigned int>> const& values,
                          std::pair<T2, T2> const& limits, T2 increment) {
  static char const* const origin = "GroupSizeInfillTemplate::templateInfillValues";
  InfillRun<T2> run;
  if (values.empty()) return run;
  infillMustBeNumbers(origin, group, values);
  std::size_t const n = values.size();
  run.downward = values.back().first < values.front().first;
  // Position k of the group taken ascending.
  auto at = [&](std::size_t k) { return run.downward ? values[n - 1 - k].first : values[k].first; };

  for (std::size_t k = 1; k < n; ++k) {
    T2 const d = infillDifference(origin, group, at(k), at(k - 1));
    if (k == 1 || d < run.step) run.step = d;
  }
  // Only a group whose values rise or fall throughout is in order here.
  if (run.step < T2())
    Message::fatal(origin, 0, "Sub-set values in group <%f> both rise and fall: they must run one way\n", group);
  run.lower = at(0);
  run.upper = at(n - 1);

  if (increment != T2()) {
    if constexpr (std::is_integral<T2>::value) {
      // The most negative value has no absolute value in T2; it refines nothing.
      if (increment != std::numeric_limits<T2>::min()) {
        T2 const a = increment < 0 ? T2(-increment) : increment;
        if (a < run.step && run.step % a == 0) run.step = a;
      }
    } else {
      T2 const a = std::fabs(increment);
      if (a < run.step && std::fmod(run.step, a) == 0) run.step = a;
    }
  }

  if (limits.first != T2() && limits.second != T2()) {
    T2 const lo = std::min(limits.first, limits.second);
    T2 const hi = std::max(limits.first, limits.second);
    double const dLo = InfillValue::toDouble(lo), dHi = InfillValue::toDouble(hi);
    double const dStep = InfillValue::toDouble(run.step);
    if (run.lower < lo)
      Message::fatal(origin, 0, "User set limit %f is greater than attribute's lower value %f", dLo,
                     InfillValue::toDouble(run.lower));
    if (run.upper > hi)
      Message::fatal(origin, 0, "User set limit %f is less than attribute's upper value %f", dHi,
                     InfillValue::toDouble(run.upper));
    if (!boundsCheckOk(run.lower, lo, run.step))
      Message::fatal(origin, 0, "User set limit %f is not on a %f boundary", dLo, dStep);
    if (!boundsCheckOk(run.upper, hi, run.step))
      Message::fatal(origin, 0, "User set limit %f is not on a %f boundary. Determined end value <%f>", dHi, dStep,
                     InfillValue::toDouble(run.upper));
    run.lower = lo;
    run.upper = hi;
  }

  if (run.step != T2()) {
    // The run holds count values, lower + k x step for k = 0 .. count - 1.
    if constexpr (std::is_integral<T2>::value) {
      unsigned long long const span = static_cast<unsigned long long>(static_cast<long long>(run.upper)) -
                                      static_cast<unsigned long long>(static_cast<long long>(run.lower));
      unsigned long long const steps = span / static_cast<unsigned long long>(run.step);
      if (steps >= infillMaxPositions)
        Message::fatal(origin, 0, "Group <%f> would hold more than %u positions", group, infillMaxPositions);
      run.count = steps + 1;
    } else {
      double const steps = std::floor(
          (static_cast<double>(run.upper) - static_cast<double>(run.lower)) / static_cast<double>(run.step) + 0.001);
      if (!(steps < static_cast<double>(infillMaxPositions)))
        Message::fatal(origin, 0, "Group <%f> would hold more than %u positions", group, infillMaxPositions);
      run.count = static_cast<unsigned long long>(steps) + 1;
    }
  }
  return run;
}

// The positions a group of stored positions holds once completed by its
// run: the run's values (stored values off the run, which the completion
// keeps beside it, are rare and not counted).
template <class T2>
unsigned long long infillPositionsOf(InfillRun<T2> const& run, std::size_t stored) {
  return std::max<unsigned long long>(run.count, stored);
}

// Completes one group's vector to its run (infillRunOf) and orders it: each
// missing value of the run, lower + k x step, is added as a padded position
// (store instance 0); a stored value within a thousandth of a step of it
// (floats; exact for integers) counts as present. A group without a run gets
// no padded position.
template <class T2>
void templateInfillValues(double group, std::vector<std::pair<T2, unsigned int>>& values,
                          std::pair<T2, T2> const& limits, T2 increment) {
  typedef std::pair<T2, unsigned int> Position;
  InfillRun<T2> const run = infillRunOf(group, values, limits, increment);
  if (values.empty()) return;
  std::vector<Position> work(values);
  if (run.downward) std::reverse(work.begin(), work.end());
  if (run.step != T2()) {
    T2 const lower = run.lower, upper = run.upper, step = run.step;
    unsigned long long const count = run.count;
    std::vector<Position> padded;
    std::size_t const nStored = work.size();
    for (unsigned long long k = 0; k < count; ++k) {
      T2 candidate;
      bool present;
      if constexpr (std::is_integral<T2>::value) {
        candidate = static_cast<T2>(static_cast<long long>(static_cast<unsigned long long>(static_cast<long long>(lower)) +
                                                           k * static_cast<unsigned long long>(step)));
        present = std::binary_search(work.begin(), work.begin() + nStored, Position(candidate, 0),
                                     [](Position const& a, Position const& b) { return a.first < b.first; });
      } else {
        double const exact = static_cast<double>(lower) + static_cast<double>(k) * static_cast<double>(step);
        double const tolerance = 0.001 * static_cast<double>(step);
        // The run ends on upper itself, never beside it.
        bool const atUpper = exact > static_cast<double>(upper) ||
                             (k + 1 == count && static_cast<double>(upper) - exact <= tolerance);
        candidate = atUpper ? upper : static_cast<T2>(exact);
        auto near = std::lower_bound(work.begin(), work.begin() + nStored, candidate - tolerance,
                                     [](Position const& a, double v) { return static_cast<double>(a.first) < v; });
        present = near != work.begin() + nStored &&
                  static_cast<double>(near->first) <= static_cast<double>(candidate) + tolerance;
      }
      if (!present) padded.emplace_back(candidate, 0);
    }
    work.insert(work.end(), padded.begin(), padded.end());
    std::stable_sort(work.begin(), work.end(), [](Position const& a, Position const& b) { return a.first < b.first; });
  }
  if (run.downward) std::reverse(work.begin(), work.end());
  values.swap(work);
}

// Numbers the positions of one group (in vector order) from counter on: the
// group's list in virtualInstances (made empty when absent) gets a pair
// (store instance, virtual instance) per store position; every position,
// padded ones too, advances the counter. Fatal when the grid would pass
// infillMaxPositions.
template <class T1, class T2>
void templateMakeInstanceToInfillIdxGroup(unsigned int& counter, T1 group,
                                          std::vector<std::pair<T2, unsigned int>> const& values,
                                          typename GroupSizeInfillTemplate<T1, T2>::VirtualInstances& virtualInstances) {
  InfillInstancePairs& pairs = virtualInstances[group];
  for (auto const& position : values) {
    if (counter > infillMaxPositions)
      Message::fatal("GroupSizeInfillTemplate::templateMakeInstanceToInfillIdxGroup", 0,
                     "The infilled grid would hold more than %u positions", infillMaxPositions);
    if (position.second != 0) pairs.emplace_back(position.second, counter);
    ++counter;
  }
}

// A new template holding the primary key's groups with the attribute's values
// and their store instances, read over all instances of the source in batches
// (both must be in the source with one value per instance).
template <class T1, class T2>
GroupSizeInfillTemplate<T1, T2> readInfillTemplate(BasicDataAdaptor const& adaptor, Attribute const& primary,
                                                   Attribute const& attribute, unsigned int batch) {
  static char const* const origin = "InfillAttributeSetIndexingTable::myBuildInfillGroup";
  adaptor.mustHaveAttribute(origin, primary.getName());
  adaptor.mustHaveAttribute(origin, attribute.getName());
  GroupSizeInfillTemplate<T1, T2> filled;
  unsigned long long const n = adaptor.getNInstances();
  unsigned long long const perBatch = std::max(batch, 1U);
  Attribute groups(primary);
  Attribute values(attribute);
  for (unsigned long long first = 1; first <= n; first += perBatch) {
    unsigned long long const last = std::min(first + perBatch - 1, n);
    adaptor.readExactly(origin, groups, static_cast<unsigned int>(first), static_cast<unsigned int>(last));
    adaptor.readExactly(origin, values, static_cast<unsigned int>(first), static_cast<unsigned int>(last));
    T1 const* g = static_cast<T1 const*>(groups.getPointer(1));
    T2 const* v = static_cast<T2 const*>(values.getPointer(1));
    for (unsigned long long i = 0; i <= last - first; ++i) {
      filled.myGroupValues[g[i]].emplace_back(v[i], filled.myNextInstance);
      ++filled.myNextInstance;
    }
  }
  return filled;
}

// A pad limit or increment as T2; fatal when T2 cannot hold it.
template <class T2>
T2 infillPadValue(double value, Attribute const& attribute) {
  T2 result = T2();
  if (!InfillValue::fromDouble(value, result))
    Message::fatal("InfillAttributeSetIndexingTable::myBuildInfillGroup", 0,
                   "Pad limit %f can't be held by data type %s of attribute %s", value,
                   hUtl::dataTypeName(IndexValueType<T2>::dataType).c_str(), attribute.getName().c_str());
  return result;
}

// Creates or updates the attribute's template in map. A new template is read
// from the source (readInfillTemplate); a template that exists is never read
// again. Every build sets myPadded (1 for a pad type other than 0). For the
// secondary key (isKey) it goes on: findInclusiveRange gives the common range
// and increment; with PAD_COMMON_RANGE they are written back to padLimits and
// padIncrement (as doubles) and used, with the other pad types the pad limits
// and increment converted to T2 are used; then every group, in ascending
// order, is completed (templateInfillValues) and numbered from 1
// (templateMakeInstanceToInfillIdxGroup), replacing any earlier numbering.
template <class T1, class T2>
void myBuildInfillGroup(BasicDataAdaptor const& adaptor, Attribute const& primary, Attribute const& attribute,
                        InfillTemplateMap<T1, T2>& map, unsigned int batch, bool isKey,
                        std::pair<double, double>& padLimits, double& padIncrement, AttrPadType padType) {
  int const padded = padType != PAD_OWN_RANGE ? 1 : 0;
  auto found = map.find(attribute.getName());
  GroupSizeInfillTemplate<T1, T2> built;
  if (found == map.end()) {
    built = readInfillTemplate<T1, T2>(adaptor, primary, attribute, batch);
    if (!isKey) {
      built.myPadded = padded;
      map.emplace(attribute.getName(), std::move(built));
      return;
    }
  } else {
    if (!isKey) {
      found->second.myPadded = padded;
      return;
    }
    built = found->second;
  }

  built.myPadded = padded;
  std::pair<T2, T2> range;
  T2 increment;
  built.findInclusiveRange(range, increment);
  if (padType != PAD_COMMON_RANGE) {
    range.first = infillPadValue<T2>(padLimits.first, attribute);
    range.second = infillPadValue<T2>(padLimits.second, attribute);
    increment = infillPadValue<T2>(padIncrement, attribute);
  }
  // The grid is measured against the bound before any of it is made.
  unsigned long long const boundBytes = infillGridBoundBytes();
  unsigned long long positions = 0;
  for (auto const& group : built.myGroupValues) {
    double const groupValue = InfillValue::toDouble(group.first);
    InfillRun<T2> const run = infillRunOf(groupValue, group.second, range, increment);
    positions += infillPositionsOf(run, group.second.size());
    if (positions > boundBytes / infillBytesPerPosition)
      infillGridTooLarge(attribute, groupValue, InfillValue::toDouble(run.lower), InfillValue::toDouble(run.upper),
                         InfillValue::toDouble(run.step), positions, boundBytes);
  }
  built.myVirtualInstances.clear();
  built.myNextVirtualInstance = 1;
  for (auto& group : built.myGroupValues) {
    templateInfillValues(InfillValue::toDouble(group.first), group.second, range, increment);
    templateMakeInstanceToInfillIdxGroup<T1, T2>(built.myNextVirtualInstance, group.first, group.second,
                                                 built.myVirtualInstances);
  }

  if (padType == PAD_COMMON_RANGE) {
    padLimits = std::make_pair(InfillValue::toDouble(range.first), InfillValue::toDouble(range.second));
    padIncrement = InfillValue::toDouble(increment);
  }
  if (found == map.end())
    map.emplace(attribute.getName(), std::move(built));
  else
    found->second = std::move(built);
}

// Sets the value of every position of every group, store or padded, to the
// group's own value: the primary key's template then reads its group value
// everywhere on the grid.
template <class T>
void myResetAllGroupValuesTemplate(GroupSizeInfillTemplate<T, T>& primary) {
  for (auto& group : primary.myGroupValues)
    for (auto& position : group.second) position.first = group.first;
}

// Rebuilds the grid's group index from the secondary key's template: one
// element per group, ascending, holding (group value as a double, number of
// positions) and the group's pairs (store instance, virtual instance) without
// padded positions. Fatal, leaving the index as it was, when a group has no
// numbering.
template <class T1, class T2>
void myGetGroupsAndInstancesLists2(GroupSizeInfillTemplate<T1, T2> const& key, InfillGroupIndex& index) {
  InfillGroupIndex rebuilt;
  rebuilt.reserve(key.myGroupValues.size());
  for (auto const& group : key.myGroupValues) {
    auto numbered = key.myVirtualInstances.find(group.first);
    if (numbered == key.myVirtualInstances.end())
      Message::fatal("GroupSizeInfillTemplate::InstanceToInfillIdxList", 0,
                     "Requested group number %d not locate in map", InfillValue::groupNumber(group.first));
    InfillInstancePairs pairs;
    for (auto const& pair : numbered->second)
      if (pair.first != 0) pairs.push_back(pair);
    rebuilt.emplace_back(
        std::make_pair(InfillValue::toDouble(group.first), static_cast<unsigned int>(group.second.size())),
        std::move(pairs));
  }
  index.swap(rebuilt);
}

// Lays a template onto the grid of the group index, group by group
// (GroupSizeInfillTemplate::resizeGroupAndInstance): each store position goes
// to its place in the grid, v - S - 1 for virtual instance v of a group whose
// predecessors hold S positions. Fatal "Inconsistent sizes" before any group
// is touched when the template has another number of groups than the index.
template <class T1, class T2>
void mySetInstancesLists2(GroupSizeInfillTemplate<T1, T2>& infill, InfillGroupIndex const& index) {
  if (index.size() != infill.myGroupValues.size()) Message::fatal("mySetInstanceList2", 0, "Inconsistent sizes");
  unsigned long long first = 1;
  for (InfillGroupIndexEntry const& entry : index) {
    T1 group = T1();
    if (!InfillValue::fromDouble(entry.first.first, group))
      Message::fatal("GroupSizeInfillTemplate::resizeGroupAndInstance(T1, Int32, list<...>)", 0,
                     "Group %d does not exist.", InfillValue::groupNumber(entry.first.first));
    infill.resizeGroupAndInstance(group, entry.first.second, static_cast<unsigned int>(first), entry.second);
    first += entry.first.second;
  }
}

#endif
