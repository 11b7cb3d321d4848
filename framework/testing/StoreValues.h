#ifndef FRAMEWORK_TESTING_STOREVALUES_H
#define FRAMEWORK_TESTING_STOREVALUES_H

// For tests of stores and decorators: the values of one attribute read from
// a store, described as the store describes it (getAttribute), every value of
// every instance read in order.
//   EXPECT_EQ(valuesRead(*store, "OFFSET", 1, 3), (std::vector<double>{10, 20, 30}));

#include <vector>

#include "framework/Store.h"
#include "model/testing/AttributeTestSupport.h"

// Instances first to last.
inline std::vector<double> valuesRead(Store const& store, char const* name, unsigned int first, unsigned int last) {
  Attribute values = store.getAttribute(hUCString(name));
  store.read(values, first, last);
  return attributeValues(values);
}

// The listed instances, in list order.
inline std::vector<double> valuesRead(Store const& store, char const* name, std::vector<unsigned int> const& list) {
  Attribute values = store.getAttribute(hUCString(name));
  store.read(values, list);
  return attributeValues(values);
}

#endif
