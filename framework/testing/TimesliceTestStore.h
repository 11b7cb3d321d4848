#ifndef FRAMEWORK_TESTING_TIMESLICETESTSTORE_H
#define FRAMEWORK_TESTING_TIMESLICETESTSTORE_H

// For tests: in-memory time-slice stores (class "seismic", subclass
// "timeslice") laid out slice after slice, one trace per line value within a
// slice, and the attribute-definition table that the time-slice decorator
// needs in a release of the test's own.

#include <string>
#include <vector>

#include "framework/InMemoryStore.h"
#include "framework/Project.h"
#include "naming/testing/TestSystemFiles.h"
#include "utility/hHandle.h"

namespace timeslicetest {

struct Layout {
  char const* lineName = "CROSSLINE";
  std::vector<int> lines;         // line values, in store order within a slice
  std::vector<float> sliceTimes;  // slice times, in store order
  int nSamples = 4;
  double firstTime = 100.0;
  double sampleRate = 2.0;
};

// The sample value stored at 0-based position sample of trace instance trace.
inline float sampleOf(unsigned int trace, int sample) { return static_cast<float>(trace * 100 + sample); }

// A release whose attribute-definition table defines the two line attributes.
inline void writeDefinitions(TestSystemFiles const& files) {
  files.releaseDefinitions("CROSSLINE HINT32 1\nINLINE HINT32 1\n");
}

// Writes an attribute of Int32 or Float32 scalars, or of Float32 vectors.
inline void writeInts(Store& store, char const* name, std::vector<int> const& values) {
  Attribute a(name, "", hINT32, 1, 0.0, 0.0);
  store.addAttribute(a);
  a.resize(static_cast<unsigned int>(values.size()), nullptr, nullptr, nullptr);
  for (unsigned int i = 0; i < values.size(); ++i) a.setInt32(i + 1, values[i]);
  if (!values.empty()) store.write(a, 1, static_cast<unsigned int>(values.size()));
}

inline void writeFloats(Store& store, char const* name, std::vector<float> const& values) {
  Attribute a(name, "", hFLOAT32, 1, 0.0, 0.0);
  store.addAttribute(a);
  a.resize(static_cast<unsigned int>(values.size()), nullptr, nullptr, nullptr);
  for (unsigned int i = 0; i < values.size(); ++i) a.setFloat32(i + 1, values[i]);
  if (!values.empty()) store.write(a, 1, static_cast<unsigned int>(values.size()));
}

// The store of the layout: for each slice (in the given order) one trace per
// line value (in the given order); trace instance i holds sampleOf(i, j).
inline hHandle<Store> makeStore(Layout const& layout) {
  InMemoryStore* store = new InMemoryStore(hHandle<Project>());
  hHandle<Store> handle(store);
  store->create(hLCString("slices"), hLCString("seismic"), hLCString("timeslice"), KeyList(), nullptr);
  unsigned int n = static_cast<unsigned int>(layout.lines.size() * layout.sliceTimes.size());
  store->addInstances(n);
  std::vector<int> lines;
  std::vector<float> times;
  for (float t : layout.sliceTimes) {
    for (int line : layout.lines) {
      lines.push_back(line);
      times.push_back(t);
    }
  }
  writeInts(*store, layout.lineName, lines);
  writeFloats(*store, "SLICE.TIME", times);
  Attribute trace("TRACE", "", hFLOAT32, layout.nSamples, layout.sampleRate, layout.firstTime);
  store->addAttribute(trace);
  if (n > 0) {
    trace.resize(n, nullptr, nullptr, nullptr);
    float* samples = trace.getFloat32Pointer(1);
    for (unsigned int i = 1; i <= n; ++i) {
      for (int j = 0; j < layout.nSamples; ++j) samples[(i - 1) * layout.nSamples + j] = sampleOf(i, j);
    }
    store->write(trace, 1, n);
  }
  return handle;
}

}  // namespace timeslicetest

#endif
