/*
 * Converts arrays of fields between stored bytes, which are little-endian, and the caller's native
 * memory. It handles 32-bit integers, 32- and 64-bit floats, and fixed-width character fields.
 * load and store first check with convertible, then map the two runtime kinds onto one of nine
 * template instantiations through dispatch. When both kinds are the same on a little-endian host,
 * a block copy is used. Otherwise each element is converted: to int32 by rounding half away from
 * zero with saturation, to float32 with overflow going to infinity. Character fields are cut or
 * zero-padded to the target width.
 */
#include "qvd/QvdFormat.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "qvd/QvdCode.h"

namespace {

// Relies on the byte-order macros that GCC and Clang predefine.
constexpr bool hostIsLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

template <class U>
U swapBytes(U v) {
  // Takes byte i from the low end of v and shifts it in from the right, so 0x11223344 becomes
  // 0x44332211.
  U r = 0;
  for (std::size_t i = 0; i < sizeof(U); ++i) r = static_cast<U>((r << 8) | ((v >> (8 * i)) & 0xFF));
  return r;
}

// Native value <-> little-endian bytes.
template <class T>
T loadLittle(std::uint8_t const* p) {
  T v;
  // On big-endian hosts the bytes pass through an unsigned integer of the same size, so floats are
  // swapped by bit pattern; memcpy lets p be unaligned.
  if constexpr (hostIsLittleEndian || sizeof(T) == 1) {
    std::memcpy(&v, p, sizeof v);
  } else {
    using U = std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>;
    U u;
    std::memcpy(&u, p, sizeof u);
    u = swapBytes(u);
    std::memcpy(&v, &u, sizeof v);
  }
  return v;
}

template <class T>
void storeLittle(std::uint8_t* p, T v) {
  if constexpr (hostIsLittleEndian || sizeof(T) == 1) {
    std::memcpy(p, &v, sizeof v);
  } else {
    using U = std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>;
    U u;
    std::memcpy(&u, &v, sizeof u);
    u = swapBytes(u);
    std::memcpy(p, &u, sizeof u);
  }
}

std::int32_t toInt(double v) {
  // NaN gives 0; std::round takes halves away from zero, e.g. 2.5 → 3 and -2.5 → -3.
  if (std::isnan(v)) return 0;
  double const r = std::round(v);
  // Checking before the cast keeps out-of-range values and infinities from reaching it; they
  // saturate to INT32_MAX or INT32_MIN.
  if (r >= 2147483647.0) return INT32_MAX;
  if (r <= -2147483648.0) return INT32_MIN;
  return static_cast<std::int32_t>(r);
}

float toFloat(double v) {
  // Doubles beyond the float range become infinity of their sign; NaN and values in range pass to
  // the cast.
  if (v > FLT_MAX) return HUGE_VALF;
  if (v < -FLT_MAX) return -HUGE_VALF;
  return static_cast<float>(v);
}

// toInt for a float, in exact float steps and bit masks that the compiler
// vectorises (selects and float comparisons would stay branches): a value
// below 2^31 in magnitude truncates; its fraction is exact, and twice the
// fraction truncates to 1 or -1 exactly when the fraction reaches a half,
// which steps away from zero as rounding does. Larger values saturate by
// sign; NaN gives 0.
std::int32_t floatToInt(float v) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  std::uint32_t const magnitude = bits & 0x7FFFFFFFu;
  // inRange is all ones when |v| < 2^31 and zero otherwise.
  std::uint32_t const inRange = 0u - static_cast<std::uint32_t>(magnitude < 0x4F000000u);  // below 2^31
  // Out-of-range bits are zeroed to +0 so the truncating cast below always stays in range.
  std::uint32_t const kept = bits & inRange;
  float x;
  std::memcpy(&x, &kept, sizeof x);
  std::int32_t const truncated = static_cast<std::int32_t>(x);
  float const fraction = x - static_cast<float>(truncated);
  // For 2.5 the fraction is 0.5, and 2 × 0.5 truncates to 1, giving 3; for -2.5 it gives -2 + -1 =
  // -3; for 2.4, 0.8 truncates to 0 and leaves 2.
  std::uint32_t const rounded = static_cast<std::uint32_t>(truncated + static_cast<std::int32_t>(fraction * 2.0f));
  // A clear sign bit gives 0x7FFFFFFF (INT32_MAX); a set one gives 0x80000000 (INT32_MIN).
  std::uint32_t const saturated = 0x7FFFFFFFu ^ (0u - (bits >> 31));
  // Magnitudes above the infinity pattern are NaN, which this mask sends to 0; infinity itself
  // saturates.
  std::uint32_t const notNan = 0u - static_cast<std::uint32_t>(magnitude <= 0x7F800000u);
  return static_cast<std::int32_t>((rounded & inRange) | (saturated & notNan & ~inRange));
}

template <class To, class From>
To convertValue(From v) {
  // Picks the conversion at compile time; conversions to double are exact from int32 and float.
  if constexpr (std::is_same_v<To, From>) {
    return v;
  } else if constexpr (std::is_same_v<To, std::int32_t> && std::is_same_v<From, float>) {
    return floatToInt(v);
  } else if constexpr (std::is_same_v<To, std::int32_t>) {
    return toInt(static_cast<double>(v));
  } else if constexpr (std::is_same_v<To, float>) {
    return toFloat(static_cast<double>(v));
  } else {
    return static_cast<To>(v);
  }
}

// stored (little-endian From) -> caller (native To)
template <class From, class To>
void loadNumbers(std::uint8_t const* stored, void* caller, std::size_t n) {
  std::uint8_t* out = static_cast<std::uint8_t*>(caller);
  // Stored values are sizeof(From) apart and the caller's sizeof(To) apart; each element goes
  // through memcpy because either buffer may be unaligned.
  if constexpr (std::is_same_v<From, To> && hostIsLittleEndian) {
    std::memcpy(out, stored, n * sizeof(To));
  } else {
    for (std::size_t i = 0; i < n; ++i) {
      To const v = convertValue<To>(loadLittle<From>(stored + i * sizeof(From)));
      std::memcpy(out + i * sizeof(To), &v, sizeof v);
    }
  }
}

// caller (native From) -> stored (little-endian To)
template <class From, class To>
void storeNumbers(void const* caller, std::uint8_t* stored, std::size_t n) {
  std::uint8_t const* in = static_cast<std::uint8_t const*>(caller);
  // Mirrors loadNumbers: each native From is read by memcpy, converted, and written little-endian
  // at stride sizeof(To).
  if constexpr (std::is_same_v<From, To> && hostIsLittleEndian) {
    std::memcpy(stored, in, n * sizeof(To));
  } else {
    for (std::size_t i = 0; i < n; ++i) {
      From v;
      std::memcpy(&v, in + i * sizeof(From), sizeof v);
      storeLittle<To>(stored + i * sizeof(To), convertValue<To>(v));
    }
  }
}

template <template <class, class> class Op, class From, class... Args>
void dispatchTo(QvdFormat::Kind to, Args... args) {
  // load and store reach this only when both formats are numbers, so the default case is float64.
  switch (to) {
    case QvdFormat::int32: Op<From, std::int32_t>::run(args...); break;
    case QvdFormat::float32: Op<From, float>::run(args...); break;
    default: Op<From, double>::run(args...); break;
  }
}

template <template <class, class> class Op, class... Args>
void dispatch(QvdFormat::Kind from, QvdFormat::Kind to, Args... args) {
  // Maps the source kind to a type and dispatchTo the target kind, giving one of nine From/To
  // instantiations per Op.
  switch (from) {
    case QvdFormat::int32: dispatchTo<Op, std::int32_t>(to, args...); break;
    case QvdFormat::float32: dispatchTo<Op, float>(to, args...); break;
    default: dispatchTo<Op, double>(to, args...); break;
  }
}

// The load and store functions are wrapped in class templates so they can be passed as a template
// template parameter with a common run.
template <class From, class To>
struct LoadOp {
  static void run(std::uint8_t const* stored, void* caller, std::size_t n) { loadNumbers<From, To>(stored, caller, n); }
};
template <class From, class To>
struct StoreOp {
  static void run(void const* caller, std::uint8_t* stored, std::size_t n) { storeNumbers<From, To>(caller, stored, n); }
};

void copyFields(std::uint8_t const* from, int fromWidth, std::uint8_t* to, int toWidth, std::size_t n) {
  // Equal widths copy the whole block; otherwise each field keeps its first min(width) bytes and
  // the rest is zero-filled, so an 8-wide "ABCDEFGH" into width 4 gives "ABCD", without a NUL.
  if (fromWidth == toWidth) {
    std::memcpy(to, from, n * static_cast<std::size_t>(toWidth));
    return;
  }
  std::size_t const common = static_cast<std::size_t>(fromWidth < toWidth ? fromWidth : toWidth);
  for (std::size_t i = 0; i < n; ++i) {
    std::uint8_t* field = to + i * static_cast<std::size_t>(toWidth);
    std::memcpy(field, from + i * static_cast<std::size_t>(fromWidth), common);
    std::memset(field + common, 0, static_cast<std::size_t>(toWidth) - common);
  }
}

}  // namespace

QvdFormat QvdFormat::number(int code) {
  Kind const k = kindOf(code);
  // Only the three number codes get a format, with their fixed width; any other code gives a
  // default-constructed one.
  if (k == int32 || k == float32 || k == float64) return QvdFormat(code, requiredWidth(k));
  return QvdFormat();
}

QvdFormat::Kind QvdFormat::kindOf(int code) {
  // Any nonzero code other than the four named ones counts as characters; 0 is unknown.
  if (code == qvd::formatINT) return int32;
  if (code == qvd::formatFLT) return float32;
  if (code == qvd::formatDBL) return float64;
  if (code == qvd::formatPAR) return parameterSet;
  if (code == 0) return unknown;
  return characters;
}

int QvdFormat::requiredWidth(Kind kind) {
  switch (kind) {
    case int32:
    case float32: return 4;
    case float64: return 8;
    // A parameter set has width 0; characters and unknown have no fixed width and give -1.
    case parameterSet: return 0;
    default: return -1;
  }
}

bool QvdFormat::widthFits(int code, int width) {
  Kind const k = kindOf(code);
  if (k == unknown) return false;
  // Character widths may be anything from 1 to maxCharacterWidth; the other kinds must match their
  // required width exactly, and unknown never fits.
  if (k == characters) return width >= 1 && width <= maxCharacterWidth;
  return width == requiredWidth(k);
}

bool QvdFormat::isNumber() const {
  Kind const k = kind();
  return k == int32 || k == float32 || k == float64;
}

bool QvdFormat::convertible(QvdFormat const& from, QvdFormat const& to, std::string& why) {
  // A format with an impossible width or a parameter set cannot take part in a conversion at all.
  if (!widthFits(from.myCode, from.myWidth) || !widthFits(to.myCode, to.myWidth) || from.kind() == parameterSet ||
      to.kind() == parameterSet) {
    why = "format " + qvd::codeText(from.myCode) + " cannot be converted to " + qvd::codeText(to.myCode);
    return false;
  }
  // Numbers convert only to numbers and characters only to characters; character fields of
  // differing widths are allowed.
  if (from.isNumber() != to.isNumber()) {
    why = "format " + qvd::codeText(from.myCode) + " cannot be converted to " + qvd::codeText(to.myCode);
    return false;
  }
  return true;
}

bool QvdFormat::load(QvdFormat const& from, std::uint8_t const* stored, QvdFormat const& to, void* caller,
                     std::size_t n, std::string& why) {
  if (!convertible(from, to, why)) return false;
  // With no elements, success is returned after the check without touching either pointer.
  if (n == 0) return true;
  if (from.isNumber())
    dispatch<LoadOp>(from.kind(), to.kind(), stored, caller, n);
  else
    copyFields(stored, from.myWidth, static_cast<std::uint8_t*>(caller), to.myWidth, n);
  return true;
}

bool QvdFormat::store(QvdFormat const& from, void const* caller, QvdFormat const& to, std::uint8_t* stored,
                      std::size_t n, std::string& why) {
  if (!convertible(from, to, why)) return false;
  if (n == 0) return true;
  // The source format decides the path; convertible has already ensured that the target is of the
  // same family.
  if (from.isNumber())
    dispatch<StoreOp>(from.kind(), to.kind(), caller, stored, n);
  else
    copyFields(static_cast<std::uint8_t const*>(caller), from.myWidth, stored, to.myWidth, n);
  return true;
}
