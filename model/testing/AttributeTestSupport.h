#ifndef MODEL_TESTING_ATTRIBUTETESTSUPPORT_H
#define MODEL_TESTING_ATTRIBUTETESTSUPPORT_H

// Test support (included by tests only): attributes made with values and
// their values and lengths read back.

#include <vector>

#include "model/Attribute.h"

// An attribute of length 1 with the values, one an instance.
inline Attribute scalars(char const* name, char const* className, DataType type, std::vector<double> const& values) {
  Attribute a(name, className, type, 1, 0.0, 0.0);
  a.resize(static_cast<unsigned int>(values.size()), nullptr, nullptr, nullptr);
  for (unsigned int i = 0; i < values.size(); ++i) a.setValue(i + 1, values[i]);
  return a;
}

// Every value of every instance, in order; none without instances.
inline std::vector<double> attributeValues(Attribute const& a) {
  std::vector<double> v;
  if (a.getNInstances() != 0) a.getValues(v);
  return v;
}

// The length of each instance.
inline std::vector<int> attributeLengths(Attribute const& a) {
  std::vector<int> v;
  for (unsigned int i = 1; i <= a.getNInstances(); ++i) v.push_back(a.getLength(i));
  return v;
}

#endif
