/*
 * Implements the ir_ and i8_ item-list routines with one template, Lists, whose Word parameter
 * picks the workspace, the root and how an unknown format is handled. Each getter checks the id,
 * derives a Store from the format word and the value element's code, reads one Item (moving the
 * get cursor for arrays) and converts it to the caller's type. Each putter wraps the caller's
 * value in a Given, converts it to the Store and writes it at the put cursor. The first ir_new_ or
 * i8_new_ of a width builds that width's root, and every later list of that width hangs under it.
 * The convert routines copy a list across widths by getting and putting its items one by one.
 */
#include "baselib/base/ItemList.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "baselib/base/ErFacility.h"
#include "baselib/base/FixedText.h"
#include "baselib/base/SsCode.h"
#include "baselib/base/SsStructure.h"
#include "baselib/base/SsText.h"
#include "baselib/base/SsWorkspace.h"
#include "baselib/base/UtNumbers.h"
#include "baselib/base/UtText.h"

namespace {

// A list has 10 elements; check rejects an id whose second word is below this count.
constexpr int32_t listLength = 10;
constexpr int32_t valueElement = 4;
constexpr int32_t getCursorElement = 6;
constexpr int32_t putCursorElement = 7;
constexpr int32_t formatElement = 9;
// Getters hand out itemWidth characters and number parsing reads at most that many, while
// number-to-text conversion first writes into the wider work field.
constexpr int32_t itemWidth = 128;    // texts handed out
constexpr int32_t numberWidth = 256;  // work field of the number conversions

// Element codes handed to Ws::define for the root structure and for each list structure, used as
// they stand.
int32_t rootCodes[] = {0x11181000, 0};
int32_t listCodes[] = {0x11180011, 0x41000000, 0};

// The item-list common area: the roots of the 32-bit and 64-bit lists.
int32_t theRoot32 = 0;
// Both roots start at 0, which create reads as not yet built; this file sets each one once and
// never resets it.
int64_t theRoot64 = 0;

// --- numbers -----------------------------------------------------------------

// Nearest integer, halves away from zero, held at the 32-bit range's ends.
int32_t nearest(double value) {
  // NaN gives 0; std::round takes halves away from zero, so 2.5 gives 3 and -2.5 gives -3, and 3e9
  // is held at INT32_MAX instead of overflowing the cast.
  if (std::isnan(value)) return 0;
  double r = std::round(value);
  if (r >= 2147483647.0) return INT32_MAX;
  if (r <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(r);
}

// Truncated toward zero, held at the range's ends.
int32_t truncated(double value) {
  // Used on put: 2.7 gives 2 and -2.7 gives -2; NaN gives 0 and values past either end are
  // clamped, so the cast only sees values inside the range.
  if (std::isnan(value)) return 0;
  double t = std::trunc(value);
  if (t >= 2147483647.0) return INT32_MAX;
  if (t <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(t);
}

// The bounds are the doubles nearest the 64-bit limits, so any value reaching the cast lies
// strictly inside the 64-bit range.
int64_t truncated64(double value) {
  if (std::isnan(value)) return 0;
  double t = std::trunc(value);
  if (t >= 9223372036854775807.0) return INT64_MAX;
  if (t <= -9223372036854775808.0) return INT64_MIN;
  return static_cast<int64_t>(t);
}

// Rounded to a 32-bit real; beyond its range an infinity.
float narrowed(double value) {
  // Only finite values above FLT_MAX in magnitude become infinities (1e39 gives +inf); infinities
  // and NaN go through the cast unchanged.
  if (std::isfinite(value) && std::fabs(value) > static_cast<double>(FLT_MAX))
    return value > 0 ? HUGE_VALF : -HUGE_VALF;
  return static_cast<float>(value);
}

// Texts are read as numbers over their first 128 characters.
int32_t cut(std::string const& text) {
  // A 200-character text is parsed over its first 128 characters; a shorter text over its whole
  // length.
  return static_cast<int32_t>(text.size() < size_t(itemWidth) ? text.size() : size_t(itemWidth));
}
int32_t textToInteger(std::string const& text) {
  int32_t value = 0;
  ut_atoi_(text.data(), &value, cut(text));
  return value;
}
float textToReal(std::string const& text) {
  float value = 0;
  ut_atof_(text.data(), &value, cut(text));
  return value;
}
double textToDouble(std::string const& text) {
  double value = 0;
  ut_atod_(text.data(), &value, cut(text));
  return value;
}
bool textToLogical(std::string const& text) {
  // The word goes through ut_lower_ and is trimmed, then only t, true, y and yes count as true, so
  // "YES   " is true while "1" or "on" is false.
  std::string word = text.substr(0, static_cast<size_t>(cut(text)));
  if (!word.empty()) ut_lower_(&word[0], static_cast<int32_t>(word.size()));
  word = FixedText::trimmed(word.data(), static_cast<int32_t>(word.size()));
  return word == "t" || word == "true" || word == "y" || word == "yes";
}

std::string field(std::string const& text) {
  // Blank padded or cut to exactly 128 characters, the width every getter's text has before
  // FixedText::fill fits it to the caller's field.
  std::string result(static_cast<size_t>(itemWidth), ' ');
  FixedText::fill(&result[0], itemWidth, text);
  return result;
}

// A number written right-justified into the 256-character work field, from
// its first non-blank character on, as a 128-character text.
template <typename Write>
std::string leftJustified(Write write) {
  char work[numberWidth];
  write(work, numberWidth);
  // The result is used as the 1-based position of the first character to keep: if it is 250, the
  // last 7 characters of the 256-character work field are taken, then padded to 128 by field.
  int32_t first = ut_ljust_(work, numberWidth);
  return field(std::string(work + first - 1, static_cast<size_t>(numberWidth - first + 1)));
}

// A number right-justified in a 128-character text (as stored in text lists).
template <typename Write>
std::string rightJustified(Write write) {
  std::string text(static_cast<size_t>(itemWidth), ' ');
  // The conversion writes straight into the 128-character text, so the digits keep whatever
  // placement the conversion gives them within that width, unlike leftJustified.
  write(&text[0], itemWidth);
  return text;
}

// --- items -------------------------------------------------------------------

// One item read from a list.
struct Item {
  // Kind None marks a read that found nothing (unknown format, or an array cursor past the end);
  // each to* conversion turns it into 0, false or a blank text.
  enum Kind { None, Integer, Real, Double, Text } kind = None;
  int64_t integer = 0;
  double real = 0;   // Real (a 32-bit value) and Double
  std::string text;  // 128 characters
};

int32_t toInteger(Item const& item) {
  switch (item.kind) {
    case Item::Integer:
      // Keeps the low 32 bits of a 64-bit integer: 4294967301 (2^32 + 5) gives 5.
      return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(item.integer)));
    case Item::Real:
    case Item::Double:
      // Reals and doubles go to the nearest integer, so 2.5 read from a real list gives 3.
      return nearest(item.real);
    case Item::Text:
      return textToInteger(item.text);
    default:
      return 0;
  }
}

float toReal(Item const& item) {
  switch (item.kind) {
    case Item::Integer:
      return static_cast<float>(item.integer);
    case Item::Real:
    case Item::Double:
      // A double from a 64-bit real list beyond the float range comes out as an infinity.
      return narrowed(item.real);
    case Item::Text:
      return textToReal(item.text);
    default:
      return 0;
  }
}

double toDouble(Item const& item) {
  switch (item.kind) {
    case Item::Integer:
      return static_cast<double>(item.integer);
    case Item::Real:
    case Item::Double:
      return item.real;
    case Item::Text:
      return textToDouble(item.text);
    default:
      return 0;
  }
}

// Numbers are true when non-zero, so 0.5 is true; texts follow textToLogical.
bool toLogical(Item const& item) {
  switch (item.kind) {
    case Item::Integer:
      return item.integer != 0;
    case Item::Real:
    case Item::Double:
      return item.real != 0.0;
    case Item::Text:
      return textToLogical(item.text);
    default:
      return false;
  }
}

std::string toText(Item const& item) {
  switch (item.kind) {
    case Item::Integer: {
      int32_t value = toInteger(item);
      // toInteger first cuts a 64-bit value to its low 32 bits, so the text shows that cut value.
      return leftJustified([&](char* work, int32_t n) { ut_itoa_(&value, work, n); });
    }
    case Item::Real: {
      float value = static_cast<float>(item.real);
      return leftJustified([&](char* work, int32_t n) { ut_ftoa_(&value, work, n); });
    }
    case Item::Double: {
      double value = item.real;
      return leftJustified([&](char* work, int32_t n) { ut_dtoa_(&value, work, n); });
    }
    case Item::Text:
      return field(item.text);
    default:
      return field("");
  }
}

// One value given to a putter.
struct Given {
  // A putter's value keeps the caller's kind so each as* conversion can treat it by what was
  // passed; only the member matching kind carries the value.
  enum Kind { Integer, Real, Double, Logical, Text } kind = Integer;
  int32_t integer = 0;
  float real = 0;
  double dbl = 0;
  bool logical = false;
  std::string text;
};

Given givenInteger(int32_t value) {
  Given g;
  g.kind = Given::Integer;
  g.integer = value;
  return g;
}
Given givenReal(float value) {
  Given g;
  g.kind = Given::Real;
  g.real = value;
  return g;
}
Given givenDouble(double value) {
  Given g;
  g.kind = Given::Double;
  g.dbl = value;
  return g;
}
Given givenLogical(int32_t value) {
  Given g;
  g.kind = Given::Logical;
  // Only the lowest bit counts: 1 and -1 give true, 2 and 0 give false.
  g.logical = (value & 1) != 0;
  return g;
}
Given givenText(std::string text) {
  Given g;
  g.kind = Given::Text;
  g.text = std::move(text);
  return g;
}

int32_t asInt32(Given const& g) {
  switch (g.kind) {
    case Given::Integer:
      return g.integer;
    case Given::Real:
      return truncated(g.real);
    case Given::Double:
      return truncated(g.dbl);
    case Given::Logical:
      // A true logical puts -1 into an integer list.
      return g.logical ? -1 : 0;
    default:
      return textToInteger(g.text);
  }
}

int64_t asInt64(Given const& g) {
  switch (g.kind) {
    case Given::Real:
      return truncated64(g.real);
    case Given::Double:
      return truncated64(g.dbl);
    default:
      // Reals and doubles were truncated over the 64-bit range above; integers, logicals and texts
      // come through asInt32, so a text put into a 64-bit integer list is parsed as a 32-bit
      // integer.
      return asInt32(g);
  }
}

float asFloat(Given const& g) {
  switch (g.kind) {
    case Given::Integer:
      return static_cast<float>(g.integer);
    case Given::Real:
      return g.real;
    case Given::Double:
      return narrowed(g.dbl);
    case Given::Logical:
      return g.logical ? -1.0f : 0.0f;
    default:
      return textToReal(g.text);
  }
}

// A text read into a double: as a double in the 32-bit lists, as a 32-bit
// real widened in the 64-bit lists.
double asDouble(Given const& g, bool textAsReal) {
  switch (g.kind) {
    case Given::Integer:
      return g.integer;
    case Given::Real:
      return g.real;
    case Given::Double:
      return g.dbl;
    case Given::Logical:
      return g.logical ? -1.0 : 0.0;
    default:
      // textAsReal is true for the 64-bit lists, so "0.1" put there is parsed as a 32-bit real and
      // widened, keeping only float precision.
      return textAsReal ? textToReal(g.text) : textToDouble(g.text);
  }
}

std::string asText(Given const& g) {
  switch (g.kind) {
    case Given::Integer: {
      int32_t value = g.integer;
      return rightJustified([&](char* work, int32_t n) { ut_itoa_(&value, work, n); });
    }
    case Given::Real: {
      float value = g.real;
      return rightJustified([&](char* work, int32_t n) { ut_ftoa_(&value, work, n); });
    }
    case Given::Double: {
      double value = g.dbl;
      return rightJustified([&](char* work, int32_t n) { ut_dtoa_(&value, work, n); });
    }
    case Given::Logical:
      // Logicals are stored in text lists as T and F, which textToLogical reads back as true and
      // false after lower-casing.
      return g.logical ? "T" : "F";
    default:
      // A text is passed on whole; ir_putt_ and i8_putt_ hand over all textLength characters,
      // trailing blanks included.
      return g.text;
  }
}

// How a list's format keeps its values.
enum class Store { None, Int32, Int64, Float, Double, Text };

// --- lists on one workspace ------------------------------------------------------

template <typename Word>
struct Lists {
  using Ws = SsWorkspace<Word>;
  static constexpr bool wide = Ws::wide;

  // Failure names carry the width's prefix: "geti" becomes "IR_geti" or "I8_geti".
  static std::string name(char const* routine) { return std::string(wide ? "I8_" : "IR_") + routine; }

  [[noreturn]] static void fail(char const* routine, char const* text) {
    ErFacility::failCall(name(routine).c_str(), 0, "%s", text);
  }

  // Each width has its own root, shared by every list of that width.
  static Word& root() {
    if constexpr (wide)
      return theRoot64;
    else
      return theRoot32;
  }

  static Word create(int32_t format) {
    if constexpr (wide) {
      // The 64-bit aliases: -2 becomes 3 (the 32-bit integer array), -3 becomes 11, -4 becomes 12;
      // other negative formats on either width use their absolute value, so -9 gives 9.
      if (format == -2) format = 3;
      if (format == -3) format = 11;
      if (format == -4) format = 12;
    }
    int32_t code = format < 0 ? -format : format;
    // Codes above 15 fail the call; this runs before the root is built, so a failing first call
    // builds nothing.
    if (code > 15) ErFacility::failCall(name("new").c_str(), 0, "Illegal format %d", format);
    // The first create of a width builds the workspace top, defines the 5-element root under it
    // and runs ir_init_; later creates reuse that root.
    if (root() == 0) {
      Word top = Ws::init();
      root() = Ws::define(top, 5, rootCodes, "define");
      ir_init_();
    }
    Word list = Ws::define(root(), listLength, listCodes, "define");
    // The value element gets the format as its element code, which store later compares with the
    // format word; both cursors start at the first entry.
    Ws::puttype(list, valueElement, code);
    Ws::word(list + getCursorElement) = 1;
    Ws::word(list + putCursorElement) = 1;
    Ws::word(list + formatElement) = code;
    return list;
  }

  static void check(char const* routine, Word list) {
    // The id must be valid in the workspace and its second word at least 10, else the call fails
    // with "Bad list id" on both widths.
    if (!Ws::valid(list) || Ws::word(list + 1) < listLength) fail(routine, "Bad list id");
  }

  static int32_t format(Word list) {
    Word word = Ws::word(list + formatElement);
    // A format word in -16..16 is taken as it stands; any other value falls back to the value
    // element's code.
    if (word >= -16 && word <= 16) return static_cast<int32_t>(word);
    return Ws::code(list, valueElement);
  }

  static bool scalar(int32_t f) {
    // FT_DOUBLE is scalar only on the 32-bit workspace; on the 64-bit one the same code names an
    // array.
    return f == SsCode::FT_INT || f == SsCode::FT_REAL || f == SsCode::FT_TEXTA || (!wide && f == SsCode::FT_DOUBLE);
  }
  static bool array(int32_t f) {
    return (f >= SsCode::FT_INTA && f <= SsCode::FT_TEXTPA) || (wide && f == SsCode::FT_I4A);
  }

  // The store of a list's values; None for an unknown format (or one that
  // its value element's code does not match).
  static Store store(Word list, int32_t f) {
    if (!scalar(f) && !array(f)) return Store::None;
    if (Ws::code(list, valueElement) != f) return Store::None;
    switch (f) {
      case SsCode::FT_INT:
      case SsCode::FT_INTA:
        return wide ? Store::Int64 : Store::Int32;
      case SsCode::FT_REAL:
      case SsCode::FT_FLOATA:
        return wide ? Store::Double : Store::Float;
      case SsCode::FT_DOUBLE:  // FT_I4A in the 64-bit workspace
        return wide ? Store::Int32 : Store::Double;
      case SsCode::FT_DOUBLEA:  // FT_R4A in the 64-bit workspace
        return wide ? Store::Float : Store::Double;
      default:
        return Store::Text;
    }
  }

  // Entries of an array format.
  static int32_t entries(Word list) { return Ws::asize(list, valueElement); }

  static Word& value(Word list) { return Ws::word(list + valueElement); }
  static Word arrayId(Word list) { return Ws::arrayOf(Ws::code(list, valueElement), value(list)); }
  // The 32-bit entry n of an integer or real array (64-bit: the i4(*) and r4(*) arrays).
  static void* entry32(Word list, int32_t n) {
    // n is 1-based. On the 64-bit workspace the 32-bit entries are reached through Ws::half from
    // the id held in the value element; on the 32-bit workspace through the array id, one word per
    // entry.
    if constexpr (wide)
      return &Ws::half(value(list) + n - 1);
    else
      return &Ws::word(arrayId(list) + n - 1);
  }

  // The next item; arrays move their get cursor.
  static Item read(Word list, Store store, int32_t f) {
    Item item;
    int32_t n = 0;
    if (array(f)) {
      Word c = Ws::word(list + getCursorElement);
      // A cursor outside 1..entries returns the None item without moving, so after the last of 3
      // entries every further get gives defaults with the cursor left at 4.
      if (c < 1 || c > entries(list)) return item;
      n = static_cast<int32_t>(c);
    }
    switch (store) {
      case Store::Int32: {
        int32_t v;
        // n is 0 for scalars, whose value sits in the value element itself; only its first 4 bytes
        // are read.
        std::memcpy(&v, n == 0 ? static_cast<void*>(&value(list)) : entry32(list, n), sizeof v);
        item.kind = Item::Integer;
        item.integer = v;
        break;
      }
      case Store::Int64:
        item.kind = Item::Integer;
        item.integer = n == 0 ? value(list) : Ws::word(arrayId(list) + n - 1);
        break;
      case Store::Float: {
        float v;
        std::memcpy(&v, n == 0 ? static_cast<void*>(&value(list)) : entry32(list, n), sizeof v);
        item.kind = Item::Real;
        item.real = v;
        break;
      }
      case Store::Double: {
        double v;
        if (n == 0) {
          std::memcpy(&v, &value(list), sizeof v);
        } else if constexpr (wide) {
          std::memcpy(&v, &Ws::word(arrayId(list) + n - 1), sizeof v);
        } else {
          // The 32-bit workspace reads double array entries through ss_getadouble_ with the list
          // id, the element and the 1-based entry.
          int32_t id = list, k = valueElement;
          v = ss_getadouble_(&id, &k, &n);
        }
        item.kind = Item::Double;
        item.real = v;
        break;
      }
      case Store::Text: {
        item.kind = Item::Text;
        // The buffer is set to 128 blanks before the text routines fill it.
        item.text.assign(static_cast<size_t>(itemWidth), ' ');
        if (n == 0)
          Ws::gettext(&item.text[0], itemWidth, list, valueElement, "gettext");
        else
          Ws::getatext(&item.text[0], itemWidth, list, valueElement, n, "getatext");
        break;
      }
      default:
        break;
    }
    // Only arrays advance: after entry 2 the next get reads entry 3, while a scalar can be read
    // any number of times.
    if (n != 0) Ws::word(list + getCursorElement) = n + 1;
    return item;
  }

  // Puts one value: replaces a scalar, or stores the entry at the put cursor.
  static void write(char const* routine, Word list, Store store, int32_t f, Given const& g) {
    int32_t n = 0;
    if (array(f)) {
      Word p = Ws::word(list + putCursorElement);
      // A put cursor below 1, or beyond the 32-bit range on the 64-bit workspace, fails the call
      // under the routine's name.
      if (p < 1 || p > INT32_MAX)
        ErFacility::failCall(name(routine).c_str(), 0, "Illegal put position %lld", static_cast<long long>(p));
      n = static_cast<int32_t>(p);
      // Non-text arrays grow to n entries when the cursor is past their end, so a put at cursor 5
      // into a 3-entry array leaves 5 entries; text entries go to putatext without growing here.
      if (store != Store::Text && entries(list) < n) Ws::alloc(list, valueElement, n);
    }
    switch (store) {
      case Store::Int32: {
        int32_t v = asInt32(g);
        if (n == 0)
          value(list) = v;
        else
          std::memcpy(entry32(list, n), &v, sizeof v);
        break;
      }
      case Store::Int64: {
        int64_t v = asInt64(g);
        if (n == 0)
          value(list) = static_cast<Word>(v);
        else
          Ws::word(arrayId(list) + n - 1) = static_cast<Word>(v);
        break;
      }
      case Store::Float: {
        float v = asFloat(g);
        if (n == 0) {
          // The word is cleared before the 4 float bytes go in, so no older bytes stay beside
          // them.
          value(list) = 0;
          std::memcpy(&value(list), &v, sizeof v);
        } else {
          std::memcpy(entry32(list, n), &v, sizeof v);
        }
        break;
      }
      case Store::Double: {
        double v = asDouble(g, wide);
        if (n == 0) {
          std::memcpy(&value(list), &v, sizeof v);
        } else if constexpr (wide) {
          std::memcpy(&Ws::word(arrayId(list) + n - 1), &v, sizeof v);
        } else {
          int32_t id = list, k = valueElement;
          ss_putadouble_(&id, &k, &n, &v);
        }
        break;
      }
      case Store::Text: {
        std::string text = asText(g);
        int32_t length = static_cast<int32_t>(text.size());
        if (n == 0)
          Ws::puttext(list, valueElement, text.data(), length, true);
        else
          Ws::putatext(list, valueElement, n, text.data(), length);
        break;
      }
      default:
        return;
    }
    // As in read, only arrays move the cursor, so successive puts fill entries 1, 2, 3; a scalar
    // put replaces the value.
    if (n != 0) Ws::word(list + putCursorElement) = n + 1;
  }

  // The getters: routine names the failure of a 64-bit list of an unknown
  // format, with its text.
  static Item get(char const* routine, char const* unknown, Word list, bool logical = false) {
    check(routine, list);
    int32_t f = format(list);
    Store s = store(list, f);
    // On the 64-bit workspace a logical get from a format that SsCode::packs32 accepts is refused
    // like an unknown format; the 32-bit workspace returns the None item quietly.
    if (s == Store::None || (wide && logical && SsCode::packs32(f))) {
      if (wide) fail(routine, unknown);
      return Item();
    }
    return read(list, s, f);
  }

  static void put(char const* routine, char const* unknown, Word list, Given const& g) {
    check(routine, list);
    int32_t f = format(list);
    Store s = store(list, f);
    // A logical put into such a format is refused the same way.
    if (s == Store::None || (wide && g.kind == Given::Logical && SsCode::packs32(f))) {
      if (wide) fail(routine, unknown);
      return;
    }
    write(routine, list, s, f, g);
  }

  static int32_t count(Word list) {
    check("n", list);
    int32_t f = format(list);
    Store s = store(list, f);
    if (s == Store::None && wide) fail("n", "Unknown type");
    // The get cursor is rewound before counting, so calling n before a run of gets starts it at
    // entry 1, which the convert routines rely on; an unknown format on the 32-bit side is rewound
    // and counts 0.
    Ws::word(list + getCursorElement) = 1;
    if (s == Store::None) return 0;
    // A scalar counts as 1 item, an array as its entries.
    return scalar(f) ? 1 : entries(list);
  }

  static void setn(Word list, int32_t n) {
    check("setn", list);
    int32_t f = format(list);
    // Only a known array format is resized; every format gets its get cursor rewound, and the put
    // cursor stays where it was.
    if (array(f) && store(list, f) != Store::None) Ws::alloc(list, valueElement, n);
    Ws::word(list + getCursorElement) = 1;
  }

  static void setput(Word list, int32_t p) {
    check("setput", list);
    // The cursor is stored unchecked; an out-of-range value fails only at the next put.
    Ws::word(list + putCursorElement) = p;
  }

  // The removal rule of the single reads.
  static void checksr(Word* list) {
    // An id of 0 stands for a list already removed and is left alone.
    if (*list == 0) return;
    check("checksr", *list);
    int32_t f = format(*list);
    if (store(*list, f) == Store::None) return;
    // An array stays while entries remain: with 3 entries it is removed only once the cursor
    // reaches 4. A scalar is removed after its one read; an unknown format is kept.
    if (array(f) && Ws::word(*list + getCursorElement) <= entries(*list)) return;
    // Clearing the caller's id makes later single reads of it give the defaults.
    Ws::remove(*list);
    *list = 0;
  }

  static void putnt(Word list, Word id, int32_t k, int32_t n) {
    check("putnt", list);
    int32_t f = format(list);
    Store s = store(list, f);
    // On the 64-bit workspace formats that SsCode::packs32 accepts are refused as well and the
    // call fails; the 32-bit side refuses only unknown formats, without failing.
    bool accepted = s != Store::None && !(wide && SsCode::packs32(f));
    if (!accepted) {
      if (wide) fail("putnt", "Unknown code.");
      return;
    }
    // Entries are fetched as texts from element k of structure id through SsText, by 1-based entry
    // number.
    auto entry = [&](int32_t i) {
      if constexpr (wide)
        return SsText::entry64(id, k, i, "putnt");
      else
        return SsText::entry32(id, k, i, "putnt");
    };
    // A scalar format takes entry 1 alone, whatever n is, and its put cursor does not move.
    if (scalar(f)) {
      write("putnt", list, s, f, givenText(entry(1)));
      return;
    }
    if (n < 1) return;
    Word p = Ws::word(list + putCursorElement);
    if (p < 1 || p + n - 1 > INT32_MAX)
      ErFacility::failCall(name("putnt").c_str(), 0, "Illegal put position %lld", static_cast<long long>(p));
    int32_t last = static_cast<int32_t>(p + n - 1);
    // Grows once to the last entry written: cursor 3 and n 2 give at least 4 entries, then source
    // entries 1 and 2 go to 3 and 4 and the put cursor ends at 5; numeric lists parse each text.
    if (entries(list) < last) Ws::alloc(list, valueElement, last);
    for (int32_t i = 1; i <= n; ++i) write("putnt", list, s, f, givenText(entry(i)));
  }
};

using Lists32 = Lists<int32_t>;
using Lists64 = Lists<int64_t>;

// get receives a copy of the id, so only checksr clears the caller's; id 0 returns none without
// touching the workspace.
template <typename Word, typename Result, typename Get>
Result singleRead(Word* list, Result none, Get get) {
  if (*list == 0) return none;
  Result result = get(*list);
  Lists<Word>::checksr(list);
  return result;
}

// The 128-character text in a buffer of 129 bytes, without trailing blanks.
char* terminated(char* buffer) {
  // trimmedLength is at most 128, so the terminator lands at index 128 at most, which is why the
  // buffer needs 129 bytes.
  buffer[FixedText::trimmedLength(buffer, itemWidth)] = '\0';
  return buffer;
}

}  // namespace

extern "C" {

int32_t ir_new_(int32_t* format) { return Lists32::create(*format); }
int64_t i8_new_(int32_t* format) { return Lists64::create(*format); }

int32_t ir_format_(int32_t* list) {
  Lists32::check("format", *list);
  return Lists32::format(*list);
}
int32_t i8_format_(int64_t* list) {
  Lists64::check("format", *list);
  return Lists64::format(*list);
}

int32_t ir_n_(int32_t* list) { return Lists32::count(*list); }
int32_t i8_n_(int64_t* list) { return Lists64::count(*list); }
void ir_setn_(int32_t* list, int32_t* n) { Lists32::setn(*list, *n); }
void i8_setn_(int64_t* list, int32_t* n) { Lists64::setn(*list, *n); }
void ir_setput_(int32_t* list, int32_t* p) { Lists32::setput(*list, *p); }
void i8_setput_(int64_t* list, int32_t* p) { Lists64::setput(*list, *p); }

// The 32-bit getters pass an empty failure text because they never fail on an unknown format.
int32_t ir_geti_(int32_t* list) { return toInteger(Lists32::get("geti", "", *list)); }
int32_t i8_geti_(int64_t* list) { return toInteger(Lists64::get("geti", "Unknown type", *list)); }
float ir_getf_(int32_t* list) { return toReal(Lists32::get("getf", "", *list)); }
float i8_getf_(int64_t* list) { return toReal(Lists64::get("getf", "Unknown type.", *list)); }
double ir_getd_(int32_t* list) { return toDouble(Lists32::get("getd", "", *list)); }
double i8_getd_(int64_t* list) { return toDouble(Lists64::get("getd", "Unknown type", *list)); }
// The extra true lets get refuse packs32 formats on the 64-bit side; the result is -1 for true and
// 0 for false.
int32_t ir_getl_(int32_t* list) { return toLogical(Lists32::get("getl", "", *list, true)) ? -1 : 0; }
int32_t i8_getl_(int64_t* list) { return toLogical(Lists64::get("getl", "Unknown type.", *list, true)) ? -1 : 0; }
void ir_gett_(char* field, int32_t fieldLength, int32_t* list) {
  // The 128-character text is cut or blank padded to the caller's field.
  FixedText::fill(field, fieldLength, toText(Lists32::get("gett", "", *list)));
}
void i8_gett_(char* field, int32_t fieldLength, int64_t* list) {
  FixedText::fill(field, fieldLength, toText(Lists64::get("gett", "Unknown type", *list)));
}

int32_t ir_getisr_(int32_t* list) {
  return singleRead(list, 0, [](int32_t id) { return ir_geti_(&id); });
}
int32_t i8_getisr_(int64_t* list) {
  return singleRead(list, 0, [](int64_t id) { return i8_geti_(&id); });
}
float ir_getfsr_(int32_t* list) {
  return singleRead(list, 0.0f, [](int32_t id) { return ir_getf_(&id); });
}
float i8_getfsr_(int64_t* list) {
  return singleRead(list, 0.0f, [](int64_t id) { return i8_getf_(&id); });
}
int32_t ir_getlsr_(int32_t* list) {
  return singleRead(list, 0, [](int32_t id) { return ir_getl_(&id); });
}
int32_t i8_getlsr_(int64_t* list) {
  return singleRead(list, 0, [](int64_t id) { return i8_getl_(&id); });
}
void ir_gettsr_(char* field, int32_t fieldLength, int32_t* list) {
  // The field is blanked first, so id 0 leaves it all blanks.
  FixedText::fill(field, fieldLength, "", 0);
  if (*list == 0) return;
  ir_gett_(field, fieldLength, list);
  Lists32::checksr(list);
}
void i8_gettsr_(char* field, int32_t fieldLength, int64_t* list) {
  FixedText::fill(field, fieldLength, "", 0);
  if (*list == 0) return;
  i8_gett_(field, fieldLength, list);
  Lists64::checksr(list);
}
void i8_checksr_(int64_t* list) { Lists64::checksr(list); }

void ir_puti_(int32_t* list, int32_t* value) { Lists32::put("puti", "", *list, givenInteger(*value)); }
void i8_puti_(int64_t* list, int32_t* value) { Lists64::put("puti", "Unknown code.", *list, givenInteger(*value)); }
void ir_putf_(int32_t* list, float* value) { Lists32::put("putf", "", *list, givenReal(*value)); }
void i8_putf_(int64_t* list, float* value) { Lists64::put("putf", "Unknown code.", *list, givenReal(*value)); }
void ir_putd_(int32_t* list, double* value) { Lists32::put("putd", "", *list, givenDouble(*value)); }
void i8_putd_(int64_t* list, double* value) { Lists64::put("putd", "Unknown code.", *list, givenDouble(*value)); }
void ir_putl_(int32_t* list, int32_t* value) { Lists32::put("putl", "", *list, givenLogical(*value)); }
void i8_putl_(int64_t* list, int32_t* value) { Lists64::put("putl", "Unknown type.", *list, givenLogical(*value)); }
void ir_putt_(int32_t* list, char const* text, int32_t textLength) {
  // All textLength characters are taken, trailing blanks included.
  Lists32::put("putt", "", *list, givenText(FixedText::whole(text, textLength)));
}
void i8_putt_(int64_t* list, char const* text, int32_t textLength) {
  Lists64::put("putt", "Unknown type", *list, givenText(FixedText::whole(text, textLength)));
}
void ir_putnt_(int32_t* list, int32_t* id, int32_t* k, int32_t* n) { Lists32::putnt(*list, *id, *k, *n); }
void i8_putnt_(int64_t* list, int64_t* id, int32_t* k, int32_t* n) { Lists64::putnt(*list, *id, *k, *n); }

// Id 0 gives 0 without checking anything.
int32_t ir_convert_(int64_t* list) {
  if (*list == 0) return 0;
  Lists64::check("convert", *list);
  int32_t from = Lists64::format(*list);
  // An unknown format fails under the name IR_convert.
  if (Lists64::store(*list, from) == Store::None) ErFacility::failCall("IR_convert", 0, "Unknown type");
  enum { Integer, Real, Double, Text } by;
  int32_t to;
  // Each 64-bit format picks a 32-bit one and a getter and putter pair: 64-bit integers keep their
  // low 32 bits, 64-bit doubles become 32-bit doubles, the 32-bit integer and real arrays become
  // the plain 32-bit arrays, and texts keep their format.
  switch (from) {
    case SsCode::FT_INT:
    case SsCode::FT_INTA:
      to = from, by = Integer;
      break;
    case SsCode::FT_REAL:
      to = SsCode::FT_DOUBLE, by = Double;
      break;
    case SsCode::FT_FLOATA:
      to = SsCode::FT_DOUBLEA, by = Double;
      break;
    case SsCode::FT_I4A:
      to = SsCode::FT_INTA, by = Integer;
      break;
    case SsCode::FT_R4A:
      to = SsCode::FT_FLOATA, by = Real;
      break;
    default:
      to = from, by = Text;
      break;
  }
  int32_t copy = ir_new_(&to);
  // i8_n_ rewinds the source, so the loop reads entries 1..n in order; a scalar source gives a
  // single pass.
  int32_t n = i8_n_(list);
  for (int32_t i = 1; i <= n; ++i) {
    if (by == Integer) {
      int32_t v = i8_geti_(list);
      ir_puti_(&copy, &v);
    } else if (by == Real) {
      float v = i8_getf_(list);
      ir_putf_(&copy, &v);
    } else if (by == Double) {
      double v = i8_getd_(list);
      ir_putd_(&copy, &v);
    } else {
      // The 128-character buffer has no terminator: i8_gett_ fills all 128 characters and ir_putt_
      // takes exactly that length.
      char text[itemWidth];
      i8_gett_(text, itemWidth, list);
      ir_putt_(&copy, text, itemWidth);
    }
  }
  // The source is removed through s8_remove_ after copying, while *list keeps its old value.
  s8_remove_(list);
  return copy;
}

int64_t ir_convert8_(int32_t* list) {
  if (*list == 0) return 0;
  Lists32::check("convert8", *list);
  int32_t from = Lists32::format(*list);
  if (Lists32::store(*list, from) == Store::None) ErFacility::failCall("IR_convert8", 0, "Unknown type");
  enum { Integer, Real, Double, Text } by;
  int32_t to;
  // 32-bit doubles become the 64-bit lists' double (FT_REAL) and double(*) (FT_FLOATA); integer
  // and real arrays become the 32-bit arrays FT_I4A and FT_R4A; other scalars keep their code.
  switch (from) {
    case SsCode::FT_INT:
      to = SsCode::FT_INT, by = Integer;
      break;
    case SsCode::FT_INTA:
      to = SsCode::FT_I4A, by = Integer;
      break;
    case SsCode::FT_REAL:
      to = SsCode::FT_REAL, by = Real;
      break;
    case SsCode::FT_FLOATA:
      to = SsCode::FT_R4A, by = Real;
      break;
    case SsCode::FT_DOUBLE:
      to = SsCode::FT_REAL, by = Double;
      break;
    case SsCode::FT_DOUBLEA:
      to = SsCode::FT_FLOATA, by = Double;
      break;
    default:
      to = from, by = Text;
      break;
  }
  int64_t copy = i8_new_(&to);
  // ir_n_ rewinds the source; after the copy an array source's get cursor stands past its last
  // entry, and the source is not removed.
  int32_t n = ir_n_(list);
  for (int32_t i = 1; i <= n; ++i) {
    if (by == Integer) {
      int32_t v = ir_geti_(list);
      i8_puti_(&copy, &v);
    } else if (by == Real) {
      float v = ir_getf_(list);
      i8_putf_(&copy, &v);
    } else if (by == Double) {
      double v = ir_getd_(list);
      i8_putd_(&copy, &v);
    } else {
      char text[itemWidth];
      ir_gett_(text, itemWidth, list);
      i8_putt_(&copy, text, itemWidth);
    }
  }
  return copy;
}

void ir_init_() {
  // Built once, on the first call: a 41-byte text blank padded to 255 characters.
  static std::string const identification = [] {
    std::string text("\0IR Information Retrieval Version (3.11)\0", 41);
    text.resize(255, ' ');
    return text;
  }();
  // Storing its address through a volatile pointer on each call keeps the text referenced, so it
  // is not dropped as unused.
  [[maybe_unused]] static char const* volatile kept;
  kept = identification.data();
}

int32_t IR_new(int32_t format) { return ir_new_(&format); }
int64_t I8_new(int32_t format) { return i8_new_(&format); }

// Writes 128 characters into the caller's 129-byte buffer, then ends the text after its last
// non-blank.
char* IR_gett(int32_t list, char* buffer) {
  ir_gett_(buffer, itemWidth, &list);
  return terminated(buffer);
}
char* IR_gettsr(int32_t list, char* buffer) {
  ir_gettsr_(buffer, itemWidth, &list);
  return terminated(buffer);
}
char* I8_gett(int64_t list, char* buffer) {
  i8_gett_(buffer, itemWidth, &list);
  return terminated(buffer);
}
char* I8_gettsr(int64_t list, char* buffer) {
  i8_gettsr_(buffer, itemWidth, &list);
  return terminated(buffer);
}
void IR_putnt(int32_t list, int32_t id, int32_t k, int32_t n) { ir_putnt_(&list, &id, &k, &n); }
void I8_putnt(int64_t list, int64_t id, int32_t k, int32_t n) { i8_putnt_(&list, &id, &k, &n); }
}
