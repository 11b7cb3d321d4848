#ifndef BENCH_BIGTRACESTORE_H
#define BENCH_BIGTRACESTORE_H

// The store of the data-server read benchmarks: "big" in a project of the
// data-server stand-in, `instances` instances of a TRACE of `samples` Float32
// samples, sample k of instance t (from 0) holding t + k / samples; written
// through the client in slices of 4096 instances.

#include "client/ClientAttributeSet.h"
#include "client/ClientProject.h"
#include "model/Attribute.h"

namespace benchsupport {

// The value of sample k of instance t (from 0).
inline float bigTraceSample(unsigned int t, unsigned int k, unsigned int samples) {
  return float(t) + float(k) / float(samples);
}

inline void writeBigTraceStore(hHandle<ClientProject> const& project, unsigned int instances, unsigned int samples) {
  ClientAttributeSet set(project);
  set.create(hLCString("big"), hLCString("seismic"), hLCString("3d"), KeyList(), nullptr);
  set.addInstances(instances);
  set.addAttribute(Attribute("TRACE", "", hFLOAT32, int(samples), 0.0, 0.0));
  unsigned int const slice = 4096;
  Attribute values("TRACE", "", hFLOAT32, int(samples), 0.0, 0.0);
  values.resize(slice, nullptr, nullptr, nullptr);
  for (unsigned int first = 1; first <= instances; first += slice) {
    for (unsigned int i = 0; i < slice; ++i)
      for (unsigned int k = 0; k < samples; ++k)
        values.getFloat32Pointer(i + 1)[k] = bigTraceSample(first - 1 + i, k, samples);
    set.write(values, first, first + slice - 1);
  }
  set.close();
}

}  // namespace benchsupport

#endif
