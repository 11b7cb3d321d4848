// Bulk conversion (hUtl::copyConvert) and byte-order reversal (hUtl::swapBytes)
// on 64 MiB arrays, each against memcpy of the same 64 MiB in the same run.
// The time reported is that of the project's path; the counter "vs_memcpy"
// is its time divided by the memcpy time, measured in alternation. Each
// path's output must be what its contract gives (worked out value by value
// here), and the copy its source.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <type_traits>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "utility/ByteSwap.h"
#include "utility/DataType.h"

namespace {

constexpr std::size_t arrayBytes = std::size_t(64) << 20;

// A buffer of n bytes, every page touched before any timing.
struct Buffer {
  explicit Buffer(std::size_t n) : bytes(n, 0) {}
  unsigned char* data() { return bytes.data(); }
  std::vector<unsigned char> bytes;
};

// The buffers, shared by the benchmarks: a source, a destination of up to
// twice its size and the pair that memcpy copies.
Buffer& source() {
  static Buffer b(arrayBytes);
  return b;
}
Buffer& destination() {
  static Buffer b(2 * arrayBytes);
  return b;
}
Buffer& copyFrom() {
  static Buffer b(arrayBytes);
  return b;
}
Buffer& copyTo() {
  static Buffer b(arrayBytes);
  return b;
}

// Fills the source with values of type T: mostly in range of every integer
// type, with every 64th value out of the Int16 range (so clipping has work).
template <class T>
void fillSource() {
  std::size_t const n = arrayBytes / sizeof(T);
  unsigned char* p = source().data();
  for (std::size_t i = 0; i < n; ++i) {
    T v = T(double(int(i % 200) - 100) * 1.25);
    if (i % 64 == 0) v = T(40000);
    std::memcpy(p + i * sizeof(T), &v, sizeof v);
  }
}

// One value as the conversion's contract gives it: floats to integers
// truncated toward zero and held to the target's bounds (NaN 0); integers
// narrowed clamped with clip, else their low-order bytes; a double narrowed
// to a float held to the float's range with clip.
template <class D, class S>
D convertedValue(S v, bool clip) {
  if constexpr (std::is_floating_point<S>::value && std::is_integral<D>::value) {
    if (std::isnan(v)) return 0;
    long double const t = std::trunc(static_cast<long double>(v));
    if (t < static_cast<long double>(std::numeric_limits<D>::min())) return std::numeric_limits<D>::min();
    if (t > static_cast<long double>(std::numeric_limits<D>::max())) return std::numeric_limits<D>::max();
    return static_cast<D>(t);
  } else if constexpr (std::is_integral<S>::value && std::is_integral<D>::value) {
    if (clip && sizeof(D) < sizeof(S)) {
      if (v < S(std::numeric_limits<D>::min())) return std::numeric_limits<D>::min();
      if (v > S(std::numeric_limits<D>::max())) return std::numeric_limits<D>::max();
    }
    return static_cast<D>(v);
  } else if constexpr (std::is_floating_point<S>::value && std::is_floating_point<D>::value) {
    if (clip && sizeof(D) < sizeof(S) && !std::isnan(v)) {
      if (v < -S(std::numeric_limits<D>::max())) return -std::numeric_limits<D>::max();
      if (v > S(std::numeric_limits<D>::max())) return std::numeric_limits<D>::max();
    }
    return static_cast<D>(v);
  } else {
    return static_cast<D>(v);
  }
}

// "" when the n converted values at dst are those of the contract; else
// the first that is not.
template <class S, class D>
std::string differenceOfConversion(S const* src, void const* dst, std::size_t n, bool clip) {
  std::vector<D> expected(n);
  for (std::size_t i = 0; i < n; ++i) expected[i] = convertedValue<D>(src[i], clip);
  return benchsupport::firstDifference("the converted values", static_cast<D const*>(dst), expected.data(), n);
}

template <class S>
std::string differenceOfConversion(DataType to, S const* src, void const* dst, std::size_t n, bool clip) {
  switch (to) {
    case hINT16:
      return differenceOfConversion<S, std::int16_t>(src, dst, n, clip);
    case hINT32:
      return differenceOfConversion<S, std::int32_t>(src, dst, n, clip);
    case hINT64:
      return differenceOfConversion<S, std::int64_t>(src, dst, n, clip);
    case hFLOAT32:
      return differenceOfConversion<S, float>(src, dst, n, clip);
    default:
      return differenceOfConversion<S, double>(src, dst, n, clip);
  }
}

// The bytes of each element of size bytes reversed.
std::vector<unsigned char> reversed(unsigned char const* from, std::size_t bytes, int size) {
  std::vector<unsigned char> r(from, from + bytes);
  for (std::size_t at = 0; at + std::size_t(size) <= bytes; at += std::size_t(size))
    std::reverse(r.begin() + std::ptrdiff_t(at), r.begin() + std::ptrdiff_t(at) + size);
  return r;
}

// Times op per iteration, and a memcpy of arrayBytes after it; after the
// first and the last, check tells whether op's output is right, and the
// copy must be its source.
void runAgainstMemcpy(benchmark::State& state, std::string const& name, std::function<void()> const& op,
                      std::function<std::string()> const& check) {
  benchsupport::Steps steps;
  steps.op = op;
  steps.baseline = [] { std::memcpy(copyTo().data(), copyFrom().data(), arrayBytes); };
  steps.compare = [&] {
    std::string const d = check();
    return d.empty() ? benchsupport::firstDifference("the copy", copyTo().data(), copyFrom().data(), arrayBytes) : d;
  };
  benchsupport::runAgainst(state, name, "vs_memcpy", std::int64_t(arrayBytes), steps);
}

template <class S>
void convert(benchmark::State& state, std::string const& name, DataType from, DataType to, bool clip) {
  fillSource<S>();
  int const n = int(arrayBytes / sizeof(S));
  int nClipped = 0;
  runAgainstMemcpy(
      state, name, [&] { hUtl::copyConvert(from, source().data(), to, destination().data(), n, clip, nClipped); },
      [&] {
        return differenceOfConversion(to, reinterpret_cast<S const*>(source().data()), destination().data(),
                                      std::size_t(n), clip);
      });
  benchmark::DoNotOptimize(nClipped);
}

// The source turned over in place again and again: after an odd number of
// turns it holds the reversed bytes of what it held at the start.
void swapInPlace(benchmark::State& state, std::string const& name, int size) {
  int const n = int(arrayBytes / std::size_t(size));
  std::vector<unsigned char> const start(source().data(), source().data() + arrayBytes);
  long long turns = 0;
  runAgainstMemcpy(
      state, name,
      [&] {
        hUtl::swapBytes(source().data(), n, size);
        ++turns;
      },
      [&] {
        std::vector<unsigned char> const expected = turns % 2 ? reversed(start.data(), arrayBytes, size) : start;
        return benchsupport::firstDifference("the bytes turned in place", source().data(), expected.data(), arrayBytes);
      });
}

// Strided copy with reversal: nPerGroup elements of size bytes at the start
// of each record of recordBytes into packed slots (contiguous when the group
// fills the record). The baseline copies the same 64 MiB of records.
void swapStrided(benchmark::State& state, std::string const& name, int size, int nPerGroup, int recordBytes) {
  unsigned const nGroups = unsigned(arrayBytes / std::size_t(recordBytes));
  int const slot = nPerGroup * size;
  runAgainstMemcpy(
      state, name,
      [&] { hUtl::swapBytes(source().data(), nPerGroup, recordBytes, nGroups, size, destination().data(), slot); },
      [&] {
        for (unsigned g = 0; g < nGroups; ++g) {
          std::vector<unsigned char> const expected =
              reversed(source().data() + std::size_t(g) * std::size_t(recordBytes), std::size_t(slot), size);
          if (std::memcmp(destination().data() + std::size_t(g) * std::size_t(slot), expected.data(), std::size_t(slot)) != 0)
            return "group " + std::to_string(g) + " was not copied reversed";
        }
        return std::string();
      });
}

void registerAll() {
  struct Conversion {
    char const* name;
    DataType from, to;
    bool clip;
    void (*run)(benchmark::State&, std::string const&, DataType, DataType, bool);
  };
  Conversion const conversions[] = {
      {"Int32->Int32 (block copy)", hINT32, hINT32, false, &convert<std::int32_t>},
      {"Int32->Float32", hINT32, hFLOAT32, false, &convert<std::int32_t>},
      {"Float32->Int32", hFLOAT32, hINT32, false, &convert<float>},
      {"Float32->Int32 clip", hFLOAT32, hINT32, true, &convert<float>},
      {"Int64->Float64", hINT64, hFLOAT64, false, &convert<std::int64_t>},
      {"Float64->Int64", hFLOAT64, hINT64, false, &convert<double>},
      {"Float64->Int64 clip", hFLOAT64, hINT64, true, &convert<double>},
      {"Int16->Float32", hINT16, hFLOAT32, false, &convert<std::int16_t>},
      {"Int32->Int16 clip", hINT32, hINT16, true, &convert<std::int32_t>},
      {"Float32->Int16 clip", hFLOAT32, hINT16, true, &convert<float>},
      {"Float64->Float32 clip", hFLOAT64, hFLOAT32, true, &convert<double>},
      {"Float32->Float64", hFLOAT32, hFLOAT64, false, &convert<float>},
  };
  for (Conversion const& c : conversions) {
    std::string const name = std::string("copyConvert ") + c.name;
    benchmark::RegisterBenchmark(name.c_str(), c.run, name, c.from, c.to, c.clip)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  for (int size : {2, 4, 8}) {
    std::string const name = "swapBytes in place size " + std::to_string(size);
    benchmark::RegisterBenchmark(name.c_str(), &swapInPlace, name, size)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  struct Strided {
    char const* name;
    int size, nPerGroup, recordBytes;
  };
  Strided const strided[] = {
      {"swapBytes copy contiguous size 4", 4, 1, 4},
      {"swapBytes copy contiguous size 8", 8, 1, 8},
      {"swapBytes copy 2x4 bytes of 16-byte records", 4, 2, 16},
  };
  for (Strided const& c : strided)
    benchmark::RegisterBenchmark(c.name, &swapStrided, std::string(c.name), c.size, c.nPerGroup, c.recordBytes)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
  registerAll();
  if (!benchsupport::runBenchmarks(argc, argv)) return 1;
  benchsupport::printRatios("Time relative to memcpy of the same 64 MiB", 55);
  return 0;
}
