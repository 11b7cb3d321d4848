#ifndef DECORATORS_TESTING_IDENTIFIERORDER_H
#define DECORATORS_TESTING_IDENTIFIERORDER_H

// Test support (included by tests only): the order in which maps keyed by
// interned name identifiers list names. The identifiers are the addresses of
// the interned entries, so that order depends on what the process interned
// before; a test computes it instead of writing it down.

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "model/Attribute.h"
#include "utility/hUCString.h"

// The names in ascending order of their identifiers (each interned if new).
inline std::vector<std::string> inIdentifierOrder(std::vector<std::string> names) {
  hUCStringTable& table = Attribute::getStringTable();
  std::stable_sort(names.begin(), names.end(), [&](std::string const& a, std::string const& b) {
    return std::less<hUCStringTable::ID>()(table.add(hUCString(a.c_str())), table.add(hUCString(b.c_str())));
  });
  return names;
}

// Both lists one after the other.
inline std::vector<std::string> joined(std::vector<std::string> first, std::vector<std::string> const& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

#endif
