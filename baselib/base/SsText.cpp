/*
 * Text blocks and text arrays on the 32-bit and 64-bit structure workspaces, through one template,
 * Texts, built for int32_t and int64_t words. The extern "C" routines unpack by-reference
 * arguments and forward to Texts32 or Texts64. Reads pass through element, arrayOf, entryText and
 * checkedText, and each checks the words it is about to read, so a bad id or number ends in fail
 * rather than a read outside the heap. Writes free the text a slot held before storing a new one.
 * Sorting is a heap sort that moves a companion array's entries in step with the texts.
 */
#include "baselib/base/SsText.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/base/ErFacility.h"
#include "baselib/base/FixedText.h"
#include "baselib/base/SsStructure.h"
#include "baselib/base/SsValueEntries.h"
#include "baselib/base/SsWorkspace.h"
#include "baselib/base/UtText.h"

namespace {

// Text blocks and text arrays on one workspace, with the bounds checks that
// keep a bad id or number from reaching outside the workspace's blocks.
template <typename Word>
struct Texts {
  using Ws = SsWorkspace<Word>;

  // Marked noreturn, so every check below can rely on control never continuing past a failed test;
  // the message carries the routine name as Ws::name renders it for this workspace.
  [[noreturn]] static void fail(char const* routine, char const* text) {
    ErFacility::failCall(Ws::name(routine).c_str(), 0, "%s", text);
  }

  // Element k of structure id.
  static Word& element(char const* routine, Word id, int32_t k) {
    if (!Ws::valid(id)) fail(routine, "Bad struct id");
    // Word id + 1 is the bound on k: only 0 <= k < word(id + 1) is accepted, and the id itself was
    // checked first so that this word can be read.
    if (k < 0 || k >= Ws::word(id + 1))
      ErFacility::failCall(Ws::name(routine).c_str(), 0, "Illegal element number %d", k);
    return Ws::word(id + k);
  }

  // A text array by its id (0 allowed), checked to lie in the workspace.
  static Word checkedArray(char const* routine, Word p) {
    // Two checks in order: the three header words below p first, so that Ws::entries can read the
    // header, and only then the header plus every entry.
    if (p != 0 && (!Ws::inHeap(p - 3, 3) || !Ws::inHeap(p - 3, 3 + Ws::entries(12, p))))
      fail(routine, "Illegal array id");
    return p;
  }

  // A 0 id reads as an array of no entries, so callers treat "no array" like an empty one.
  static int64_t entries(Word p) { return p == 0 ? 0 : Ws::entries(12, p); }

  // The text array held by element k, or 0.
  static Word arrayOf(char const* routine, Word id, int32_t k) {
    Word value = element(routine, id, k);
    if (value == 0) return 0;
    // A stored value of 0 means no array; otherwise Ws::arrayOf turns the element's code and value
    // into the array id, which is then bounds-checked.
    return checkedArray(routine, Ws::arrayOf(Ws::code(id, k), value));
  }

  // A text block checked to lie in the workspace with room for its count.
  static Word checkedText(char const* routine, Word t) {
    if (t == 0) return 0;
    // Checks grow in order: header plus count word, then the whole block, then the count against
    // the block's room. For example, a 6-word block on 4-byte words has (6 - 4) * 4 = 8 bytes, so
    // counts 0 to 8 pass.
    if (!Ws::inHeap(t - 3, 4) || !Ws::inHeap(t - 3, Ws::blockWords(4, t)) || Ws::word(t) < 0 ||
        Ws::word(t) > (Ws::blockWords(4, t) - 4) * static_cast<int64_t>(sizeof(Word)))
      fail(routine, "Illegal array id");
    return t;
  }

  static int64_t count(Word t) { return t == 0 ? 0 : Ws::word(t); }
  // The characters start in the word after the count and carry no terminator, so readers must use
  // count.
  static char const* chars(Word t) { return reinterpret_cast<char const*>(&Ws::word(t + 1)); }

  // The text of entry n of element k, or 0.
  static Word entryText(char const* routine, Word id, int32_t k, int32_t n) {
    Word p = arrayOf(routine, id, k);
    // An n outside 1..entries gives 0 (no text) rather than a failure, so lengths and reads past
    // the end come out empty.
    if (p == 0 || n < 1 || n > entries(p)) return 0;
    return checkedText(routine, Ws::word(p + n - 1));
  }

  static std::string entry(Word id, int32_t k, int32_t n, char const* routine) {
    Word t = entryText(routine, id, k, n);
    return t == 0 ? std::string() : std::string(chars(t), static_cast<size_t>(count(t)));
  }

  static void storeatext(Word* location, int32_t n, char const* text, int32_t length) {
    // Fails before the location is read or anything is allocated.
    if (n < 1) fail("storeatext", "Illegal nth value");
    Word p = checkedArray("storeatext", *location);
    // Only a block whose type word is -12 (a text array) is accepted at the location.
    if (p != 0 && Ws::word(p - 3) != -12) fail("storeatext", "Illegal array id");
    int64_t m = entries(p);
    if (n > m) {
      // Growing makes a fresh free-standing array of exactly n entries and copies the m old text
      // ids into it; only the old array block is freed, since its texts now belong to the new one.
      Word fresh = Ws::newArray(SsText::freeStandingOwner, 12, n, true);
      if (m > 0) std::memcpy(&Ws::word(fresh), &Ws::word(p), sizeof(Word) * static_cast<size_t>(m));
      if (p != 0) Ws::freeArray(p);
      p = fresh;
      *location = p;
    }
    Word& slot = Ws::word(p + n - 1);
    // The old text is freed and the slot zeroed first, so an all-blank text (trimmed length 0)
    // leaves the entry empty.
    if (slot != 0) Ws::freeArray(slot);
    slot = 0;
    int32_t c = FixedText::trimmedLength(text, length);
    if (c > 0) slot = Ws::newText(SsText::freeStandingOwner, text, c);
  }

  static int32_t lenatext(Word id, int32_t k, int32_t n) {
    return static_cast<int32_t>(count(entryText("lenatext", id, k, n)));
  }

  static int32_t texteq(Word id1, int32_t k1, Word id2, int32_t k2) {
    Word a = element("texteq", id1, k1);
    Word b = element("texteq", id2, k2);
    // Two empty elements count as equal, but an empty element never equals a text, even one of
    // count 0.
    if (a == 0 && b == 0) return -1;
    if (a == 0 || b == 0) return 0;
    checkedText("texteq", a);
    checkedText("texteq", b);
    if (count(a) != count(b)) return 0;
    return std::memcmp(chars(a), chars(b), static_cast<size_t>(count(a))) == 0 ? -1 : 0;
  }

  static void txtacpy(Word source, Word target, int32_t k, int32_t n) {
    // Both ids are checked before either structure is read.
    if (!Ws::valid(source) || !Ws::valid(target)) fail("txtacpy", "Illegal requesting struct");
    Word t = entryText("txtacpy", source, k, n);
    Word targetArray = arrayOf("txtacpy", target, k);
    // The target array is never grown: n must already lie within it.
    if (n < 1 || n > entries(targetArray)) fail("txtacpy", "Illegal nth value");
    Word copy = t == 0 ? 0 : Ws::newText(target, chars(t), count(t));
    Word& slot = Ws::word(targetArray + n - 1);
    Word old = slot;
    slot = copy;
    // The slot takes the copy (owned by the target) before the old text is freed; an empty source
    // entry makes the target entry 0.
    if (old != 0 && old != copy) Ws::freeArray(old);
  }

  // Text order; 0 reads as an empty text.
  static int32_t compare(Word a, Word b) {
    if (a == 0 || b == 0) {
      int64_t ca = count(a), cb = count(b);
      // With a 0 id only counts decide: 0 against a count-0 text gives 0, and 0 against "AB" gives
      // -1.
      return ca == cb ? 0 : (ca < cb ? -1 : 1);
    }
    if constexpr (Ws::wide) {
      return S8_textcmp(a, 0, b);
    } else {
      int64_t ca = count(a), cb = count(b);
      int64_t common = ca < cb ? ca : cb;
      unsigned char const* x = reinterpret_cast<unsigned char const*>(chars(a));
      unsigned char const* y = reinterpret_cast<unsigned char const*>(chars(b));
      for (int64_t i = 0; i < common; ++i) {
        // A differing byte returns the raw unsigned difference, not -1 or 1, so callers must test
        // only the sign.
        if (x[i] != y[i]) return static_cast<int32_t>(x[i]) - static_cast<int32_t>(y[i]);
        if (x[i] == '\0') break;
      }
      // Equal up to the shorter count: the shorter text is first, so "AB" against "ABC" gives -1.
      return ca == cb ? 0 : (ca < cb ? -1 : 1);
    }
  }

  // A companion array: any block of word entries with room for n of them.
  static void checkCompanion(char const* routine, Word b, int32_t n) {
    if (b == 0) return;
    if (!Ws::inHeap(b - 3, 3)) fail(routine, "Illegal array id");
    Word type = Ws::word(b - 3);
    // The entry room is read from the size word: on the wide workspace the size word itself, with
    // types -2 and -3 counted as no room; on the 32-bit one the size word minus its 3 header
    // words.
    int64_t words = Ws::wide ? ((type == -2 || type == -3) ? 0 : Ws::word(b - 2)) : Ws::word(b - 2) - 3;
    if (words < n || !Ws::inHeap(b - 3, 3 + n)) fail(routine, "Illegal array id");
  }

  static void hsort(int32_t n, Word a, Word b) {
    // Fewer than two entries returns at once, before any array is checked.
    if (n < 2) return;
    if (a == 0 || !Ws::inHeap(a - 3, 3) || Ws::word(a - 3) != -12 || entries(a) < n || !Ws::inHeap(a - 3, 3 + n))
      fail("hsortaitext", "Illegal array id");
    checkCompanion("hsortaitext", b, n);
    // Every text is checked up front so compare never reads a malformed block mid-sort.
    for (int32_t i = 1; i <= n; ++i) checkedText("hsortaitext", Ws::word(a + i - 1));
    auto at = [a](int32_t i) -> Word& { return Ws::word(a + i - 1); };
    auto companion = [b](int32_t i) -> Word& { return Ws::word(b + i - 1); };
    // One-based heap sort: while l > 1 each pass sifts entry l down to build a max-heap; after
    // that each pass moves the root to position r and shrinks r. For n = 3: l = 2, r = 3; entry 1
    // is sifted, then the largest goes to 3, the next to 2, and the last t lands in 1.
    int32_t l = n / 2 + 1, r = n;
    for (;;) {
      Word t, u = 0;
      if (l > 1) {
        --l;
        t = at(l);
        if (b) u = companion(l);
      } else {
        t = at(r);
        if (b) u = companion(r);
        at(r) = at(1);
        if (b) companion(r) = companion(1);
        if (--r == 1) {
          at(1) = t;
          if (b) companion(1) = u;
          return;
        }
      }
      int32_t i = l, j = 2 * l;
      while (j <= r) {
        // Picks the larger child; the strict test leaves an equal child in place.
        if (j < r && compare(at(j), at(j + 1)) < 0) ++j;
        if (compare(t, at(j)) < 0) {
          at(i) = at(j);
          if (b) companion(i) = companion(j);
          i = j;
          j = 2 * j;
        } else {
          break;
        }
      }
      // The held text and its companion value land in the same hole, keeping the pairs aligned.
      at(i) = t;
      if (b) companion(i) = u;
    }
  }

  static void sortaitext(Word id, int32_t k, Word companionId, int32_t companionK) {
    Word a = arrayOf("sortaitext", id, k);
    if (a == 0) return;
    Word b = 0;
    if (companionId != 0) {
      Word value = element("sortaitext", companionId, companionK);
      // A companion element holding 0 means no companion; its size against the texts is checked
      // later by hsort.
      b = value == 0 ? 0 : Ws::arrayOf(Ws::code(companionId, companionK), value);
    }
    hsort(static_cast<int32_t>(entries(a)), a, b);
  }
};

using Texts32 = Texts<int32_t>;
using Texts64 = Texts<int64_t>;

}  // namespace

namespace SsText {

std::string entry32(int32_t id, int32_t k, int32_t n, char const* routine) { return Texts32::entry(id, k, n, routine); }

std::string entry64(int64_t id, int32_t k, int32_t n, char const* routine) { return Texts64::entry(id, k, n, routine); }

}  // namespace SsText

extern "C" {

int32_t ss_storetext_(char const* text, int32_t length) {
  // Trailing blanks are dropped; an all-blank text still yields a block, with count 0.
  return Ss32::newText(SsText::freeStandingOwner, text, FixedText::trimmedLength(text, length));
}

void ss_storeatext_(int32_t* location, int32_t* n, char const* text, int32_t length) {
  Texts32::storeatext(location, *n, text, length);
}

void s8_storeatext_(int64_t* location, int32_t* n, char const* text, int32_t length) {
  Texts64::storeatext(location, *n, text, length);
}

void SS_putatextc(int32_t id, int32_t k, int32_t n, char const* text) {
  // n below 1 fails before the element is read.
  if (n < 1) Texts32::fail("putatextc", "Illegal array ordinal");
  int32_t value = Texts32::element("putatextc", id, k);
  int32_t p = value == 0 ? 0 : Texts32::checkedArray("putatextc", value);
  // When there is no array or it is too short, Ss32::alloc gives the array of n entries that is
  // used from here on.
  if (p == 0 || Texts32::entries(p) < n) p = Ss32::alloc(id, k, n);
  int32_t& slot = Ss32::word(p + n - 1);
  if (slot != 0) Ss32::freeArray(slot);
  slot = 0;
  // The whole C string is stored, blanks included, with the structure as owner.
  slot = Ss32::newText(id, text, static_cast<int64_t>(std::strlen(text)));
}

void SS_getatextc(int32_t id, int32_t k, int32_t n, char* buffer) {
  std::string text = Texts32::entry(id, k, n, "getatextc");
  // Copies the entry and its NUL, so the buffer needs the entry's length + 1 bytes; an empty entry
  // writes only the NUL.
  std::memcpy(buffer, text.c_str(), text.size() + 1);
}

int32_t ss_lenatext_(int32_t* id, int32_t* k, int32_t* n) { return Texts32::lenatext(*id, *k, *n); }
int32_t s8_lenatext_(int64_t* id, int32_t* k, int32_t* n) { return Texts64::lenatext(*id, *k, *n); }

int32_t ss_texteq_(int32_t* id1, int32_t* k1, int32_t* id2, int32_t* k2) {
  return Texts32::texteq(*id1, *k1, *id2, *k2);
}
int32_t s8_texteq_(int64_t* id1, int32_t* k1, int64_t* id2, int32_t* k2) {
  return Texts64::texteq(*id1, *k1, *id2, *k2);
}

int32_t ss_textacopy_(int32_t* sourceId, int32_t* sourceK, int32_t* targetId, int32_t* targetK) {
  // Copying an element onto itself would delete the texts it copies.
  if (*sourceId == *targetId && *sourceK == *targetK) return Texts32::element("textacopy", *targetId, *targetK);
  // Checks the source array before the target's array is deleted, so a bad source fails with the
  // target intact.
  Texts32::arrayOf("textacopy", *sourceId, *sourceK);
  if (Texts32::element("textacopy", *targetId, *targetK) != 0) ss_delete_(targetId, targetK);
  int32_t m = ss_asize_(sourceId, sourceK);
  // The target gets m entries, matching the source size, before any text is written.
  ss_alloc_(targetId, targetK, &m);
  for (int32_t i = 1; i <= m; ++i) {
    char* text = SS_getatext(*sourceId, *sourceK, i);
    // Empty source entries leave the target entry 0; each text from SS_getatext is released with
    // std::free.
    if (text[0] != '\0') SS_putatextc(*targetId, *targetK, i, text);
    std::free(text);
  }
  return Ss32::word(*targetId + *targetK);
}

void ss_txtacpy_(int32_t* source, int32_t* target, int32_t* k, int32_t* n) {
  Texts32::txtacpy(*source, *target, *k, *n);
}
void s8_txtacpy_(int64_t* source, int64_t* target, int32_t* k, int32_t* n) {
  Texts64::txtacpy(*source, *target, *k, *n);
}

int32_t SS_textcmp(int32_t text1, int32_t text2) {
  // Both ids are checked; 0 passes through and reads as an empty text.
  return Texts32::compare(Texts32::checkedText("textcmp", text1), Texts32::checkedText("textcmp", text2));
}

void SS_hsortaitext(int32_t n, int32_t texts, int32_t companion) { Texts32::hsort(n, texts, companion); }
void S8_hsortaitext(int32_t n, int64_t texts, int64_t companion) { Texts64::hsort(n, texts, companion); }
void ss_hsortaitext_(int32_t* n, int32_t* texts, int32_t* companion) { SS_hsortaitext(*n, *texts, *companion); }
void s8_hsortaitext_(int32_t* n, int64_t* texts, int64_t* companion) { S8_hsortaitext(*n, *texts, *companion); }

void ss_sortaitext_(int32_t* id, int32_t* k, int32_t* companionId, int32_t* companionK) {
  Texts32::sortaitext(*id, *k, *companionId, *companionK);
}
void s8_sortaitext_(int64_t* id, int32_t* k, int64_t* companionId, int32_t* companionK) {
  Texts64::sortaitext(*id, *k, *companionId, *companionK);
}
// The plain sort is sortaitext with no companion.
void ss_sortatext_(int32_t* id, int32_t* k) { Texts32::sortaitext(*id, *k, 0, 0); }
void s8_sortatext_(int64_t* id, int32_t* k) { Texts64::sortaitext(*id, *k, 0, 0); }

void SS_break(int32_t id, int32_t k, int32_t width) {
  if (width < 1) ErFacility::failCall("SS_break", 0, "Illegal width %d", width);
  auto blankAt = [](std::string const& text, size_t i) {
    return std::isspace(static_cast<unsigned char>(text[i])) != 0;
  };
  size_t const w = static_cast<size_t>(width);
  // The size is reread each pass because the pieces inserted below grow the array.
  for (int32_t i = 1; i <= ss_asize_(&id, &k); ++i) {
    std::string text = Texts32::entry(id, k, i, "break");
    if (text.size() <= w) continue;
    // The first piece ends at the last white space among the first w characters.
    size_t end = w;
    // Scans back from index w - 1. For "abcd efgh ijkl" with w = 10, index 9 is a blank, so end =
    // 10 and the first piece is "abcd efgh "; with no blank the break is hard at w.
    for (size_t j = w; j-- > 0;) {
      if (blankAt(text, j)) {
        end = j + 1;
        break;
      }
    }
    int32_t pieceLength = static_cast<int32_t>(end);
    // The first piece overwrites entry i itself.
    ss_putatext_(&id, &k, &i, text.data(), pieceLength);
    int32_t last = i;
    size_t start = end;
    while (start < text.size()) {
      size_t remaining = text.size() - start;
      if (remaining > w) {
        // Look back from the character just past the next w.
        end = start + w;
        // Starts one past the window, since remaining > w keeps index start + w in range. For
        // "aaaa bbbbbbbbbb cccc" with w = 10: start = 5, index 15 is a blank, so end = 16 and the
        // piece is "bbbbbbbbbb " of 11 characters.
        for (size_t j = start + w + 1; j-- > start;) {
          if (blankAt(text, j)) {
            end = j + 1;
            break;
          }
        }
      } else {
        end = text.size();
      }
      ++last;
      // Each further piece gets a new entry at position last before it is stored; later entries
      // follow after it, as the tests show.
      ss_makenth_(&id, &k, &last);
      pieceLength = static_cast<int32_t>(end - start);
      ss_putatext_(&id, &k, &last, text.data() + start, pieceLength);
      start = end;
    }
    // Skips the pieces just written so they are not wrapped again.
    i = last;
  }
}

void ss_break_(int32_t* id, int32_t* k, int32_t* width) { SS_break(*id, *k, *width); }
}
