#ifndef INDEXING_TESTING_INFILLTESTSUPPORT_H
#define INDEXING_TESTING_INFILLTESTSUPPORT_H

// Test support (included by tests only) for the infill table: in-memory
// attribute sets made from small row tables (instance: group, secondary),
// which record the reads that reach them, and a peer that shows the table's
// grid and templates, and the type pairs of the templates for typed tests.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "framework/InMemoryAttributeSet.h"
#include "framework/Project.h"
#include "indexing/InfillAttributeSetIndexingTable.h"
#include "model/KeyList.h"
#include "model/testing/AttributeTestSupport.h"
#include "utility/hHandle.h"
#include "utility/hString.h"

// One row of a row table: the primary (group) key's and the secondary key's
// value of one instance.
typedef std::pair<double, double> InfillRow;

// An in-memory attribute set "rows", keyed by GROUP (the primary key) and
// VALUE (the secondary key), one instance per row. Every range read that
// reaches it is recorded as "NAME first last"; onRead, when set, runs before
// each read and may fail it.
class RowTableSet : public InMemoryAttributeSet {
 public:
  RowTableSet(DataType groupType, DataType valueType, std::vector<InfillRow> const& rows)
      : InMemoryAttributeSet(hHandle<Project>()) {
    KeyList keys;
    keys.addKey(Attribute("GROUP", "", groupType, 1, 0.0, 0.0));
    keys.addKey(Attribute("VALUE", "", valueType, 1, 0.0, 0.0));
    create(hLCString("rows"), hLCString("test"), hLCString("infill"), keys, nullptr);
    addInstances(static_cast<unsigned int>(rows.size()));
    std::vector<double> groups, values;
    for (InfillRow const& row : rows) {
      groups.push_back(row.first);
      values.push_back(row.second);
    }
    setColumn("GROUP", groupType, groups);
    setColumn("VALUE", valueType, values);
  }

  // Adds (or fills) an attribute of one value per instance with the values.
  void addColumn(char const* name, DataType type, std::vector<double> const& values) {
    addAttribute(Attribute(name, "", type, 1, 0.0, 0.0));
    setColumn(name, type, values);
  }

  // The descriptions of the two keys, as the store gives them.
  Attribute group() const { return getAttribute(hUCString("GROUP")); }
  Attribute value() const { return getAttribute(hUCString("VALUE")); }

  // The reads of the named attribute, as "NAME first last".
  std::vector<std::string> readsOf(char const* name) const {
    std::vector<std::string> out;
    for (std::string const& r : reads)
      if (r.compare(0, std::string(name).size() + 1, std::string(name) + " ") == 0) out.push_back(r);
    return out;
  }

  mutable std::vector<std::string> reads;
  std::function<void(std::string const& name, unsigned int first, unsigned int last)> onRead;

 protected:
  void doReadRange(Attribute& values, unsigned int first, unsigned int last) const override {
    std::string const name = values.getName().c_str();
    reads.push_back(name + " " + std::to_string(first) + " " + std::to_string(last));
    if (onRead) onRead(name, first, last);
    InMemoryAttributeSet::doReadRange(values, first, last);
  }

 private:
  void setColumn(char const* name, DataType type, std::vector<double> const& values) {
    if (values.empty()) return;
    write(scalars(name, "", type, values), 1, static_cast<unsigned int>(values.size()));
  }
};

// What tests look at inside an infill table.
class InfillAttributeSetIndexingTablePeer {
 public:
  static InfillGroupIndex const& groupIndex(InfillAttributeSetIndexingTable const& table) {
    return table.myGroupIndex;
  }
  // The template of the name in the map of the type pair; null when absent.
  template <class T1, class T2>
  static GroupSizeInfillTemplate<T1, T2> const* find(InfillAttributeSetIndexingTable const& table, char const* name) {
    auto const& map = std::get<IndexValueType<T1>::index * 4 + IndexValueType<T2>::index>(table.myTemplateMaps);
    if (!map) return nullptr;
    auto found = map->find(hUCString(name));
    return found == map->end() ? nullptr : &found->second;
  }
  // The number of maps made so far.
  static int nMaps(InfillAttributeSetIndexingTable const& table) {
    int n = 0;
    countMaps(table, n, std::make_index_sequence<16>());
    return n;
  }
  static AttrPadType padType(InfillAttributeSetIndexingTable const& table) { return table.myPadType; }

 private:
  template <std::size_t... K>
  static void countMaps(InfillAttributeSetIndexingTable const& table, int& n, std::index_sequence<K...>) {
    int const made[] = {(std::get<K>(table.myTemplateMaps) ? 1 : 0)...};
    for (int m : made) n += m;
  }
};

// The sixteen type pairs (primary key's C++ type, attribute's C++ type) of
// the infill templates, for typed tests.
typedef ::testing::Types<std::pair<int, int>, std::pair<int, long long>, std::pair<int, float>, std::pair<int, double>,
                         std::pair<long long, int>, std::pair<long long, long long>, std::pair<long long, float>,
                         std::pair<long long, double>, std::pair<float, int>, std::pair<float, long long>,
                         std::pair<float, float>, std::pair<float, double>, std::pair<double, int>,
                         std::pair<double, long long>, std::pair<double, float>, std::pair<double, double>>
    InfillTypePairs;

// A group's positions as (value, store instance) pairs of doubles, for
// comparing with expected tables whatever the template's types.
template <class T1, class T2>
std::vector<std::pair<double, unsigned int>> positionsOf(GroupSizeInfillTemplate<T1, T2> const& infill, T1 group) {
  std::vector<std::pair<double, unsigned int>> out;
  auto found = infill.myGroupValues.find(group);
  if (found == infill.myGroupValues.end()) return out;
  for (auto const& p : found->second) out.emplace_back(static_cast<double>(p.first), p.second);
  return out;
}

#endif
