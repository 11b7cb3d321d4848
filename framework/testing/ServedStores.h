#ifndef FRAMEWORK_TESTING_SERVEDSTORES_H
#define FRAMEWORK_TESTING_SERVEDSTORES_H

// Test support (included by tests only) for the tests of the Java entry
// points, with and without a Java virtual machine: the attribute tables of
// the stores the data-server stand-in serves to them, and a SEG-Y file with
// its layout.

#include <string>

#include "stores/trace/testing/SegyTestSupport.h"

namespace kelvojni {

// The names the served stores use, kept by the Kelvo translations (a defined
// name without one is shown as KELVO.<name>), and the Rulm translations the
// SEG-Y layouts go through.
inline char const* definitions() {
  return "ATTRIBUTESET.SEQUENCE HINT32 1\nTRACE HFLOAT32 vector\nINLINE HINT32 1\nCROSSLINE HINT32 1\n"
         "CMP HINT32 1\nCDP HINT32 1\nOFFSET HFLOAT32 1\nAMP HFLOAT64 1\n";
}
inline char const* kelvoTranslations() {
  return "TRACE Hesk(float32()) Local(float32()) TRACE HFLOAT32 vector\n"
         "INLINE Hesk(int32()) Local(int32()) INLINE HINT32 1\n"
         "CROSSLINE Hesk(int32()) Local(int32()) CROSSLINE HINT32 1\n"
         "CMP Hesk(int32()) Local(int32()) CMP HINT32 1\n"
         "CDP Hesk(int32()) Local(int32()) CDP HINT32 1\n"
         "OFFSET Hesk(float32()) Local(float32()) OFFSET HFLOAT32 1\n";
}
inline char const* rulmTranslations() {
  return "INLINE Hesk(int32()) Local(int32()) INLINE HINT32 1\n"
         "CROSSLINE Hesk(int32()) Local(int32()) CROSSLINE HINT32 1\n"
         "CMP Hesk(int32()) Local(int32()) CMP HINT32 1\n";
}

// A SEG-Y file of traces x samples IEEE samples (value 100 x trace + sample,
// traces from 0), two inlines from 1 and crosslines from 10 at bytes 189
// and 193, CMP = trace + 1, sample interval 2 ms; and its layout.
inline segytest::SegyFileBytes segyTraces(int traces, int samples) {
  segytest::SegyFileBytes file(true, 5, samples, traces);
  for (int t = 0; t < traces; ++t) {
    file.field(t, 20, 4, t + 1).field(t, 188, 4, 1 + t / 3).field(t, 192, 4, 10 + t % 3);
    for (int k = 0; k < samples; ++k) file.sample(t, k, float(100 * t + k));
  }
  return file;
}
inline std::string segyLayout() {
  return "FORMAT RULM\nSTORECLASS seismic\nSTORESUBCLASS 3d\nKEYNAMES INLINE CROSSLINE\n"
         "INLINE a trace 189 int4\nCROSSLINE b trace 193 int4\n";
}

}  // namespace kelvojni

#endif
