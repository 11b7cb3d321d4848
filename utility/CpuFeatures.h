#ifndef UTILITY_CPUFEATURES_H
#define UTILITY_CPUFEATURES_H

#include <atomic>

// What the processor offers beyond the build's baseline, asked once: loops
// compiled for wider vectors are taken only where it has them.
//
// The widest extension taken can be capped (capVectorExtensions), so that
// the tests run every copy of such a loop that the processor can run, not
// only the widest, and compare each with the plain one.
// The attributes of a loop that has copies for wider vector extensions (and
// of the inline functions it calls), and of each such copy. The sanitizers'
// checks inside a loop keep the compiler from vectorising it: the loop goes
// without the undefined-behaviour checks, and each copy for a wider extension
// without the address checks as well, so that it holds the instructions of
// its extension in a sanitized build too. The plain copy keeps the address
// checks, and the tests run every copy against it.
//   KELVO_VECTOR_LOOP void convertLoop(float const* in, float* out, size_t n) { ... }
//   KELVO_VECTOR_COPY("avx2") void convertAvx2(float const* in, float* out, size_t n) { convertLoop(in, out, n); }
#define KELVO_VECTOR_LOOP inline __attribute__((always_inline, no_sanitize("undefined")))
#define KELVO_VECTOR_COPY(extensions) __attribute__((target(extensions), no_sanitize("address")))

namespace hUtl {

// The vector extensions that loops have copies for, narrowest first.
enum class VectorExtension { Baseline, Avx2, Avx512bw };

namespace CpuFeaturesDetail {
// The widest extension the loops may take (all unless capped).
inline std::atomic<VectorExtension> theCap{VectorExtension::Avx512bw};

inline bool allowed(VectorExtension extension) { return theCap.load(std::memory_order_relaxed) >= extension; }
}  // namespace CpuFeaturesDetail

// Whether the processor has the extension (the baseline it always has).
inline bool processorHas(VectorExtension extension) {
#if defined(__x86_64__) && defined(__GNUC__)
  static bool const avx2 = __builtin_cpu_supports("avx2");
  // AVX-512 with its byte and word instructions.
  static bool const avx512bw = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
  switch (extension) {
    case VectorExtension::Avx2:
      return avx2;
    case VectorExtension::Avx512bw:
      return avx512bw;
    default:
      return true;
  }
#else
  return extension == VectorExtension::Baseline;
#endif
}

// Loops take no extension wider than widest from now on (process-wide);
// the cap before is returned, for the caller to put back.
inline VectorExtension capVectorExtensions(VectorExtension widest) {
  return CpuFeaturesDetail::theCap.exchange(widest);
}

// Whether loops take their AVX2 copies: the processor has AVX2, and the
// copies are not capped below it.
inline bool hasAvx2() {
  return processorHas(VectorExtension::Avx2) && CpuFeaturesDetail::allowed(VectorExtension::Avx2);
}

// The same for the AVX-512 copies (byte and word instructions).
inline bool hasAvx512bw() {
  return processorHas(VectorExtension::Avx512bw) && CpuFeaturesDetail::allowed(VectorExtension::Avx512bw);
}

}  // namespace hUtl

#endif
