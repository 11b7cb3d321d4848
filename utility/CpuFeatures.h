#ifndef UTILITY_CPUFEATURES_H
#define UTILITY_CPUFEATURES_H

// What the processor offers beyond the build's baseline, asked once: loops
// compiled for wider vectors are taken only where it has them.
namespace hUtl {

inline bool hasAvx2() {
#if defined(__x86_64__) && defined(__GNUC__)
  static bool const has = __builtin_cpu_supports("avx2");
  return has;
#else
  return false;
#endif
}

// AVX-512 with its byte and word instructions.
inline bool hasAvx512bw() {
#if defined(__x86_64__) && defined(__GNUC__)
  static bool const has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
  return has;
#else
  return false;
#endif
}

}  // namespace hUtl

#endif
