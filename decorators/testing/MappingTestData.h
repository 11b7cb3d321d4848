#ifndef DECORATORS_TESTING_MAPPINGTESTDATA_H
#define DECORATORS_TESTING_MAPPINGTESTDATA_H

// For tests of the attribute mapping: trace samples to put into stores, and
// the names of a key list.

#include <string>
#include <vector>

#include "model/Attribute.h"
#include "model/KeyList.h"
#include "utility/testing/TestSupport.h"

// Trace samples: SAMPLES of class TRACE, three Float32 values an instance,
// 100 * instance + k. (Returned by value and so built in place: a copy of an
// Attribute would carry no values.)
inline Attribute samples(unsigned int n) {
  Attribute a("SAMPLES", "TRACE", hFLOAT32, 3, 4.0, 0.0);
  a.resize(n, nullptr, nullptr, nullptr);
  for (unsigned int i = 1; i <= n; ++i) {
    for (int k = 0; k < 3; ++k) a.getFloat32Pointer(i)[k] = static_cast<float>(100 * i + k);
  }
  return a;
}

// The names of the keys, in key order.
inline std::vector<std::string> keyNames(KeyList const& keys) {
  std::vector<std::string> names;
  for (auto it = keys.beginKey(); it != keys.endKey(); ++it) names.push_back(testText(it->getName()));
  return names;
}

#endif
