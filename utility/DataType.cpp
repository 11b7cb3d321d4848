#include "utility/DataType.h"

#include <array>
#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <limits>
#include <tuple>
#include <type_traits>
#include <utility>

#include "utility/Message.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "utility/hDate.h"

namespace {

constexpr int dateSize = int(sizeof(hDate));

struct TypeEntry {
  char const* name;       // the enumerator's name
  int size;               // bytes of one element
  char const* className;  // null: the type has no class name
};

// Codes 0 to 24; the frame markers 126 and 127 follow separately.
constexpr TypeEntry typeTable[] = {
    {"hNOTYPE", 0, nullptr},
    {"hINT8", 1, "Int8"},
    {"hUINT8", 1, "UInt8"},
    {"hINT16", 2, "Int16"},
    {"hUINT16", 2, "UInt16"},
    {"hINT32", 4, "Int32"},
    {"hUINT32", 4, "UInt32"},
    {"hINT64", 8, "Int64"},
    {"hUINT64", 8, "UInt64"},
    {"hINT128", 16, "Int128"},
    {"hUINT128", 16, "UInt128"},
    {"hFLOAT32", 4, "Float32"},
    {"hFLOAT64", 8, "Float64"},
    {"hFLOAT128", 16, "Float128"},
    {"hCHAR8", 1, "Char8"},
    {"hUCHAR8", 1, "UChar8"},
    {"hBOOL8", 1, "Bool8"},
    {"hSTRING", int(sizeof(hString)), "hString"},
    {"hDATE", dateSize, "hDate"},
    {"hLOB", 1, nullptr},
    {"hCLOB", 1, nullptr},
    {"hCOMPLEX32", 8, "Complex32"},
    {"hCOMPLEX64", 16, "Complex64"},
    {"hFLOAT16", 2, "Float16"},
    {"hIBMFLOAT32", 4, "IBMFloat32"},
};
constexpr int nTableCodes = int(sizeof typeTable / sizeof typeTable[0]);
constexpr TypeEntry endFrameEntry = {"hENDFRAME", 0, nullptr};
constexpr TypeEntry packFrameEntry = {"hPACKFRAME", 2, nullptr};

// The entry of a bare code (no flags, no higher bits); null when there is none.
TypeEntry const* findEntry(int code) {
  if (code >= 0 && code < nTableCodes) return &typeTable[code];
  if (code == hENDFRAME) return &endFrameEntry;
  if (code == hPACKFRAME) return &packFrameEntry;
  return nullptr;
}

// The code of type without the by-address flag (when recognised) and without
// the array flag.
int bareCode(int type) {
  if (hUtl::dataTypeIsAddressOf(DataType(type))) type &= ~int(hADDRESSOF);
  return type & ~int(hARRAYOF);
}

// --- bulk conversion ------------------------------------------------------

// Element loads and stores through memcpy: the buffers need no alignment and
// the compiler turns each into one (vectorisable) move.
template <class T>
inline T load(unsigned char const* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <class T>
inline void store(unsigned char* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

// A float to integer type D, truncated toward zero. A value below D's minimum
// gives the minimum, one above its maximum the maximum (both counted when
// Count is set); a NaN gives 0 and is not counted. The bounds are those of
// the source value, so 127.5 is above the Int8 maximum. Written with selects
// only, so the loops around it vectorise; the conversion itself only ever
// sees values inside D's range.
template <class D, bool Count, class S, class Counter>
inline D floatToInt(S v, Counter& count) {
  using DL = std::numeric_limits<D>;
  using SL = std::numeric_limits<S>;
  constexpr S low = S(DL::min());  // a power of two: exact
  constexpr S top = -low;          // the maximum + 1, also a power of two
  // Whether the maximum itself is exact in S; when not, no S lies between
  // the maximum and the maximum + 1.
  constexpr bool maxExact = SL::digits >= DL::digits;
  // The largest S not above the maximum.
  constexpr S safeHigh = maxExact ? S(DL::max()) : top * (S(1) - SL::epsilon() / 2);
  S c = v < low ? low : v;
  c = c > safeHigh ? safeHigh : c;
  c = (c == c) ? c : S(0);
  D r = D(c);
  if constexpr (!maxExact) r = v >= top ? DL::max() : r;
  if constexpr (Count) count += Counter((v < low) | (maxExact ? v > safeHigh : v >= top));
  return r;
}

// One element from S to D; with Clip set, conversions to a narrower type
// clamp and count.
template <class S, class D, bool Clip, class Counter>
inline D convertOne(S v, Counter& count) {
  if constexpr (std::is_floating_point_v<D>) {
    if constexpr (Clip && std::is_same_v<S, double> && std::is_same_v<D, float>) {
      constexpr double high = FLT_MAX;
      double c = v < -high ? -high : v;  // a NaN passes both
      c = c > high ? high : c;
      count += Counter((v < -high) | (v > high));
      return float(c);
    } else {
      return D(v);  // an exact widening, or rounded to nearest even
    }
  } else if constexpr (std::is_floating_point_v<S>) {
    if constexpr (!Clip && sizeof(D) == 1) {
      // Through a 16-bit integer whose low-order byte is kept.
      Counter unused = 0;
      return D(floatToInt<std::int16_t, false>(v, unused));
    } else {
      return floatToInt<D, Clip>(v, count);
    }
  } else if constexpr (Clip && sizeof(D) < sizeof(S)) {
    constexpr S low = S(std::numeric_limits<D>::min());
    constexpr S high = S(std::numeric_limits<D>::max());
    bool const below = v < low;
    bool const above = v > high;
    S c = below ? low : v;
    c = above ? high : c;
    count += Counter(below | above);
    return D(c);
  } else {
    return D(v);  // sign extension, or the low-order bytes (two's complement)
  }
}

// The loop of one pair of types; returns the number of values clamped.
template <class S, class D, bool Clip>
int genericLoop(unsigned char const* s, unsigned char* d, std::size_t n) {
  // The count has the width of the source elements (at least 32 bits), so
  // that the vectorised loop keeps it in lanes beside them.
  using Counter = std::conditional_t<sizeof(S) == 8, std::int64_t, std::int32_t>;
  Counter count = 0;
  for (std::size_t i = 0; i < n; ++i)
    store<D>(d + i * sizeof(D), convertOne<S, D, Clip>(load<S>(s + i * sizeof(S)), count));
  return int(count);
}

#if defined(__x86_64__)
// Float32 to Int32 and Int64, Float64 to Int64 on x86-64. The processor's
// truncating conversion gives the right result for every value in range and
// the pattern of the minimum (0x80...0) for everything else (out of range,
// NaN), so only elements that come out as the minimum need a second look.
// This is several times faster than clamping every element first, and the
// results are the same as floatToInt's.

// The truncating conversion of the processor.
template <class D>
inline D truncate(float v) {
  if constexpr (sizeof(D) == 4)
    return D(_mm_cvttss_si32(_mm_set_ss(v)));
  else
    return D(_mm_cvttss_si64(_mm_set_ss(v)));
}
template <class D>
inline D truncate(double v) {
  if constexpr (sizeof(D) == 4)
    return D(_mm_cvttsd_si32(_mm_set_sd(v)));
  else
    return D(_mm_cvttsd_si64(_mm_set_sd(v)));
}

// A result of truncate that is the minimum: the true minimum, a value out of
// range or a NaN.
template <class D, bool Count, class S>
inline D fixMinimum(S v, D r, int& count) {
  constexpr S low = S(std::numeric_limits<D>::min());
  if (v != v) return 0;
  if (v > 0) {
    count += Count;
    return std::numeric_limits<D>::max();
  }
  if (v < low) count += Count;
  return r;
}

template <class S, class D, bool Clip>
int hardwareLoop(unsigned char const* s, unsigned char* d, std::size_t n) {
  int count = 0;
  std::size_t i = 0;
  if constexpr (std::is_same_v<S, float> && sizeof(D) == 4) {
    // Four at a time.
    __m128 const top = _mm_set1_ps(2147483648.0f);
    __m128 const low = _mm_set1_ps(-2147483648.0f);
    __m128i const minimum = _mm_set1_epi32(std::numeric_limits<std::int32_t>::min());
    __m128i counts = _mm_setzero_si128();
    for (; i + 4 <= n; i += 4) {
      __m128 const v = _mm_loadu_ps(reinterpret_cast<float const*>(s + i * 4));
      __m128i r = _mm_cvttps_epi32(v);
      if (__builtin_expect(_mm_movemask_epi8(_mm_cmpeq_epi32(r, minimum)) != 0, 0)) {
        __m128 const above = _mm_cmpge_ps(v, top);
        __m128 const below = _mm_cmplt_ps(v, low);
        __m128 const nan = _mm_cmpunord_ps(v, v);
        r = _mm_xor_si128(r, _mm_castps_si128(above));  // the minimum becomes the maximum
        r = _mm_andnot_si128(_mm_castps_si128(nan), r);
        if constexpr (Clip) counts = _mm_sub_epi32(counts, _mm_castps_si128(_mm_or_ps(above, below)));
      }
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i * 4), r);
    }
    if constexpr (Clip) {
      std::int32_t lanes[4];
      _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), counts);
      count = lanes[0] + lanes[1] + lanes[2] + lanes[3];
    }
  }
  for (; i < n; ++i) {
    S const v = load<S>(s + i * sizeof(S));
    D r = truncate<D>(v);
    if (__builtin_expect(r == std::numeric_limits<D>::min(), 0)) r = fixMinimum<D, Clip>(v, r, count);
    store<D>(d + i * sizeof(D), r);
  }
  return count;
}

// Float64 to Float32 with clipping, two at a time: the compiler turns the
// clamps of the generic loop into branches, which it cannot vectorise.
int clampToFloatLoop(unsigned char const* s, unsigned char* d, std::size_t n) {
  __m128d const high = _mm_set1_pd(FLT_MAX);
  __m128d const low = _mm_set1_pd(-FLT_MAX);
  __m128i counts = _mm_setzero_si128();
  std::size_t i = 0;
  for (; i + 2 <= n; i += 2) {
    __m128d const v = _mm_loadu_pd(reinterpret_cast<double const*>(s + i * 8));
    // max and min give their second operand for a NaN: the NaN passes.
    __m128d const c = _mm_min_pd(high, _mm_max_pd(low, v));
    __m128d const out = _mm_or_pd(_mm_cmplt_pd(v, low), _mm_cmpgt_pd(v, high));
    counts = _mm_sub_epi64(counts, _mm_castpd_si128(out));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d + i * 4), _mm_castps_si128(_mm_cvtpd_ps(c)));
  }
  std::int64_t lanes[2];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), counts);
  std::int64_t count = lanes[0] + lanes[1];
  for (; i < n; ++i) store<float>(d + i * 4, convertOne<double, float, true>(load<double>(s + i * 8), count));
  return int(count);
}
#endif

template <class S, class D, bool Clip>
int convertLoop(void const* src, void* dst, int n) {
  auto const* s = static_cast<unsigned char const*>(src);
  auto* d = static_cast<unsigned char*>(dst);
#if defined(__x86_64__)
  // Only where no source value lies between the maximum and the maximum + 1
  // (which the truncation would take for the maximum without a second look).
  if constexpr (std::is_floating_point_v<S> && std::is_integral_v<D> && sizeof(D) >= 4 &&
                std::numeric_limits<S>::digits < std::numeric_limits<D>::digits)
    return hardwareLoop<S, D, Clip>(s, d, std::size_t(n));
  if constexpr (Clip && std::is_same_v<S, double> && std::is_same_v<D, float>)
    return clampToFloatLoop(s, d, std::size_t(n));
#endif
  return genericLoop<S, D, Clip>(s, d, std::size_t(n));
}

using ConvertFn = int (*)(void const* src, void* dst, int n);

// The six types that take part, in the order of the tables' rows and columns.
using ConvertTypes = std::tuple<std::int8_t, std::int16_t, std::int32_t, std::int64_t, float, double>;
constexpr std::size_t nConvertTypes = std::tuple_size_v<ConvertTypes>;

template <bool Clip, std::size_t... I>
constexpr std::array<ConvertFn, sizeof...(I)> makeConvertTable(std::index_sequence<I...>) {
  return {{&convertLoop<std::tuple_element_t<I / nConvertTypes, ConvertTypes>,
                        std::tuple_element_t<I % nConvertTypes, ConvertTypes>, Clip>...}};
}

constexpr auto plainTable = makeConvertTable<false>(std::make_index_sequence<nConvertTypes * nConvertTypes>{});
constexpr auto clipTable = makeConvertTable<true>(std::make_index_sequence<nConvertTypes * nConvertTypes>{});

// The row or column of a type in the conversion tables; -1 for the others.
int convertIndex(DataType type) {
  switch (type) {
    case hINT8: return 0;
    case hINT16: return 1;
    case hINT32: return 2;
    case hINT64: return 3;
    case hFLOAT32: return 4;
    case hFLOAT64: return 5;
    default: return -1;
  }
}

}  // namespace

namespace hUtl {

bool dataTypeIsAddressOf(DataType type) { return (int(type) & 96) == 64; }

int dataTypeSize(DataType type) {
  int shown = int(type);
  if (dataTypeIsAddressOf(type)) shown &= ~int(hADDRESSOF);
  TypeEntry const* entry = findEntry(bareCode(int(type)));
  if (!entry) Message::fatal("hUtl::dataTypeSize", 0, "Unknown DataType %d.", shown);
  return entry->size;
}

hString dataTypeName(int type) {
  // Values beyond the eight bits of a code and its flags name nothing.
  TypeEntry const* entry = (type >= 0 && type <= 255) ? findEntry(bareCode(type)) : nullptr;
  if (!entry) Message::fatal("hUtl::dataTypeName", 0, "Unknown DataType %d.", type);
  hString name;
  if (dataTypeIsAddressOf(DataType(type))) name += "AddressOf";
  if (type & hARRAYOF) name += "ArrayOf";
  name += entry->name;
  return name;
}

DataType dataTypeFromName(hString const& text) {
  static constexpr struct {
    char const* name;
    int type;
  } names[] = {
      {"HINT32", hINT32},
      {"HFLOAT16", hFLOAT16},
      {"HFLOAT32", hFLOAT32},
      {"HIBMFLOAT32", hIBMFLOAT32},
      {"HFLOAT64", hFLOAT64},
      {"HINT16", hINT16},
      {"HINT8", hINT8},
      {"HINT64", hINT64},
      {"HUINT32", hUINT32},
      {"HUINT16", hUINT16},
      {"HUINT8", hUINT8},
      {"HUINT64", hUINT64},
      {"HINT128", hINT128},
      {"HUINT128", hUINT128},
      {"HFLOAT128", hFLOAT128},
      {"HCHAR8", hCHAR8},
      {"HUCHAR8", hUCHAR8},
      {"HBOOL8", hBOOL8},
      {"HSTRING", hSTRING},
      {"HDATE", hDATE},
      {"HLOB", hLOB},
      {"HCLOB", hCLOB},
      {"HCOMPLEX32", hCOMPLEX32},
      {"HCOMPLEX64", hCOMPLEX64},
      {"HENDFRAME", hENDFRAME},
      {"HPACKFRAME", hPACKFRAME},
      {"HARRAYOF", hARRAYOF},
      {"HSTRINGARRAY", hARRAYOF | hSTRING},
      {"HNUMBERARRAY", hARRAYOF | hFLOAT64},
      {"HBOOLEANARRAY", hARRAYOF | hBOOL8},
  };
  hString key(text);
  key.toUpperCase();
  key.strip();
  for (auto const& n : names)
    if (key == n.name) return DataType(n.type);
  return hNOTYPE;
}

hString dataTypeClass(int type) {
  TypeEntry const* entry = (type >= 0 && type <= 255) ? findEntry(bareCode(type)) : nullptr;
  if (!entry || !entry->className) Message::fatal("hUtl::dataTypeClass", 0, "Unknown DataType %d.", type);
  hString name(entry->className);
  if (type & hARRAYOF) name += "[]";
  return name;
}

void copyConvert(DataType srcType, void const* src, DataType dstType, void* dst, int n, bool clip, int& nClipped) {
  nClipped = 0;
  int const from = convertIndex(srcType);
  if (from < 0) Message::fatal("hUtl::copyConvert", 0, "Unknown DataType %d.", int(srcType));
  int const to = convertIndex(dstType);
  if (to < 0) Message::fatal("hUtl::copyConvert", 0, "Unknown DataType %d.", int(dstType));
  if (n < 0) Message::fatal("hUtl::copyConvert", 0, "Negative number of elements %d.", n);
  if (n == 0) return;
  if (from == to) {
    std::memmove(dst, src, std::size_t(n) * std::size_t(dataTypeSize(srcType)));
    return;
  }
  std::size_t const pair = std::size_t(from) * nConvertTypes + std::size_t(to);
  nClipped = (clip ? clipTable : plainTable)[pair](src, dst, n);
}

void copyConvert(DataType srcType, void const* src, DataType dstType, void* dst, int n) {
  int discarded = 0;
  copyConvert(srcType, src, dstType, dst, n, false, discarded);
}

}  // namespace hUtl
