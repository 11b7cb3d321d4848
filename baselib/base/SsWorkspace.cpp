/*
 * Implements a heap of structures and arrays addressed by 1-based word ids from the arena base,
 * built once for 32-bit and once for 64-bit words. A structure's first four words hold its own id,
 * its length, its parent and the id of a code bitmap that gives each element a 4-bit type. User
 * elements start at 4 and hold scalars, sub-structure ids or array values. Each array block
 * carries three header words (negated type, size, owner) before its data, and an array id points
 * at its first data word. init must run first: it fills reserved words 1 to 20 and builds the root
 * and its registry.
 */
#include "baselib/base/SsWorkspace.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "baselib/base/ErFacility.h"
#include "baselib/base/FixedText.h"
#include "baselib/base/SsCode.h"
#include "baselib/base/SsStructure.h"
#include "baselib/base/SsText.h"
#include "baselib/base/UtEnvironment.h"
#include "baselib/base/UtMemory.h"

namespace {

// Fills reserved words 3 to 20; verify treats any other value there as heap corruption.
constexpr int32_t guardWord = 0x1DEADBAD;
// Code word bitloaded into the root structure, one nibble per element starting from the most
// significant end.
constexpr int32_t rootCodes = 0x11181DD0;    // 1 1 1 8 1 13 13 0
// ORed into code word 0 of every new bitmap, so the nibbles of elements 0 to 3 are always set
// while other elements keep whatever they had.
constexpr uint32_t headerCodes = 0x11180000;  // 1 1 1 8 in elements 0 to 3
// Slots the top-level registry gets at init, and the step by which registerTop grows it when full.
constexpr int32_t registryEntries = 10;

// Rounds up for positive b, e.g. ceilDiv(10, 4) = 3.
int64_t ceilDiv(int64_t a, int64_t b) { return (a + b - 1) / b; }

}  // namespace

// Every word, half and array index below is measured from this byte address; wide selects the
// 64-bit view.
template <typename Word>
char* SsWorkspace<Word>::base() {
  return wide ? UtMemory::base64() : UtMemory::base32();
}

// Ids are 1-based: word(1) is the first Word at base(), so word(k) lies at byte (k - 1) *
// sizeof(Word). There is no bounds check here; callers use inHeap or valid first.
template <typename Word>
Word& SsWorkspace<Word>::word(Word k) {
  return *reinterpret_cast<Word*>(base() + sizeof(Word) * static_cast<int64_t>(k - 1));
}

// 1-based 32-bit halves over the same bytes: in the 64-bit workspace, half(2k - 1) and half(2k)
// are the lower- and higher-addressed halves of word(k), e.g. word 10 covers halves 19 and 20.
template <typename Word>
int32_t& SsWorkspace<Word>::half(Word j) {
  return *reinterpret_cast<int32_t*>(base() + 4 * static_cast<int64_t>(j - 1));
}

// True only if words k to k + count - 1 all lie in the arena's committed bytes. The division bound
// is tested first, so the multiplication in the last check is only formed for a count that fits in
// the remaining space.
template <typename Word>
bool SsWorkspace<Word>::inHeap(Word k, int64_t count) {
  if (k < 1 || count < 1) return false;
  WorkspaceArena& arena = WorkspaceArena::instance();
  char* first = base() + sizeof(Word) * static_cast<int64_t>(k - 1);
  if (!arena.owns(first)) return false;
  return count <= (arena.base() + arena.committedBytes() - first) / static_cast<int64_t>(sizeof(Word)) &&
         arena.owns(first + sizeof(Word) * count - 1);
}

// Valid means the first word holds the id itself and all length words, taken as at least 4, lie in
// the heap. The order matters: word(id) and word(id + 1) are read only after inHeap(id, 4) passed.
template <typename Word>
bool SsWorkspace<Word>::valid(Word id) {
  return id != 0 && inHeap(id, 4) && word(id) == id && inHeap(id, word(id + 1) < 4 ? 4 : word(id + 1));
}

// Debug mode is bit 0 of reserved word 2, which init clears; when the arena is not ready it is off
// and no word is read.
template <typename Word>
bool SsWorkspace<Word>::debug() {
  return WorkspaceArena::instance().isReady() && (word(2) & 1) != 0;
}

// Reserved word 1 holds the root structure id, 0 before init.
template <typename Word>
Word SsWorkspace<Word>::root() {
  return word(1);
}

// Prefix for routine names in messages, e.g. "SS_alloc" or "S8_alloc".
template <typename Word>
std::string SsWorkspace<Word>::name(char const* routine) {
  return std::string(wide ? "S8_" : "SS_") + routine;
}

// Text longer than 511 characters is cut by vsnprintf; the result is then passed under "%s" so
// percent signs in it are not read as format directives.
template <typename Word>
void SsWorkspace<Word>::fail(char const* routine, int32_t mnemonic, char const* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  ErFacility::failCall(name(routine).c_str(), mnemonic, "%s", text);
}

// Reports only; callers carry on after it.
template <typename Word>
void SsWorkspace<Word>::warn(char const* routine, int32_t mnemonic, char const* text) {
  ER_warn(name(routine).c_str(), mnemonic, text);
}

// --- blocks -----------------------------------------------------------------

template <typename Word>
Word SsWorkspace<Word>::allocWords(int64_t n, bool clear) {
  // The allocator takes a 32-bit count by pointer, so counts outside 1..INT32_MAX are refused
  // before narrowing. The result is used as the word id of the block's first word.
  if (n < 1 || n > INT32_MAX) fail("allocate", 10, "Illegal allocate attempt");
  int32_t count = static_cast<int32_t>(n);
  if constexpr (wide)
    return clear ? ut_wcalloc64_(&count) : ut_walloc64_(&count);
  else
    return clear ? ut_wcalloc_(&count) : ut_walloc_(&count);
}

// Takes the id of a block's first word, as allocWords returned it, not an array id.
template <typename Word>
void SsWorkspace<Word>::freeWords(Word k) {
  if constexpr (wide)
    ut_wfree64_(&k);
  else
    ut_wfree_(&k);
}

// Same count limits as allocWords; the block may move, so callers must use the returned id.
template <typename Word>
Word SsWorkspace<Word>::reallocWords(Word k, int64_t n) {
  if (n < 1 || n > INT32_MAX) fail("alloc", 6, "Illegal allocate attempt");
  int32_t count = static_cast<int32_t>(n);
  if constexpr (wide)
    return ut_wrealloc64_(&k, &count);
  else
    return ut_wrealloc_(&k, &count);
}

// --- codes ------------------------------------------------------------------

template <typename Word>
uint32_t& SsWorkspace<Word>::codeWord(Word bitmap, int32_t j) {
  // The j-th 32-bit code word of a bitmap array. In the 64-bit workspace two code words share one
  // Word, so halves are indexed: bitmap 10 with j = 1 gives half 20, the second half of word 10.
  // In the 32-bit workspace it is word(bitmap + j).
  if constexpr (wide)
    return reinterpret_cast<uint32_t&>(half(2 * bitmap - 1 + j));
  else
    return reinterpret_cast<uint32_t&>(word(bitmap + j));
}

// Eight 4-bit codes per code word, element 0 in the top nibble: k = 9 gives code word 1 and shift
// 28 - 4 = 24. A structure without a bitmap, or a negative k, reads as code 0.
template <typename Word>
int32_t SsWorkspace<Word>::code(Word id, int32_t k) {
  Word bitmap = word(id + 3);
  if (bitmap == 0 || k < 0) return 0;
  return static_cast<int32_t>((codeWord(bitmap, k / 8) >> (28 - 4 * (k % 8))) & 0xF);
}

// --- arrays -----------------------------------------------------------------

template <typename Word>
Word SsWorkspace<Word>::arrayOf(int32_t code, Word value) {
  // In the 64-bit workspace, element values of packed 32-bit arrays and FT_TEMPA arrays are half
  // indexes; this turns one back into the array id, e.g. value 19 gives (19 + 1) / 2 = 10. All
  // other values are the array id itself.
  if (wide && (SsCode::packs32(code) || code == SsCode::FT_TEMPA)) return (value + 1) / 2;
  return value;
}

// Inverse of arrayOf: such an array with id 10 is stored as half 19, its first data half.
template <typename Word>
Word SsWorkspace<Word>::valueOf(int32_t code, Word p) {
  if (wide && (SsCode::packs32(code) || code == SsCode::FT_TEMPA)) return 2 * p - 1;
  return p;
}

// Data Words, header excluded, for n entries: SD arrays take two per entry (two halves of n each),
// packed 32-bit arrays take ceil(n / 2) in the 64-bit workspace, and doubles take two in the
// 32-bit one, e.g. five 32-bit FT_DOUBLEA entries give 10.
template <typename Word>
int64_t SsWorkspace<Word>::dataWords(int32_t code, int64_t n) {
  if (code == SsCode::FT_SDA) return 2 * n;
  if (wide) return SsCode::packs32(code) ? ceilDiv(n, 2) : n;
  return code == SsCode::FT_DOUBLEA ? 2 * n : n;
}

namespace {
// The header size word: the entry count in the 64-bit workspace, but the whole block in words in
// the 32-bit one, e.g. 10 data words for five doubles plus 3 gives 13. entries, blockWords and n
// all decode it by this rule.
template <typename Word>
Word sizeWordFor(int32_t code, int64_t n) {
  return static_cast<Word>(sizeof(Word) == 8 ? n : SsWorkspace<Word>::dataWords(code, n) + 3);
}


// Codes whose element may be given a block by allocate: text, the range from FT_BITMAPA to
// FT_BUFFERA, and FT_I4A only in the 64-bit workspace.
template <typename Word>
bool allocatable(int32_t code) {
  return code == SsCode::FT_TEXTA || (code >= SsCode::FT_BITMAPA && code <= SsCode::FT_BUFFERA) ||
         (sizeof(Word) == 8 && code == SsCode::FT_I4A);
}
}  // namespace

// In the 32-bit workspace the size word counts the whole block, so the 3 header words come off and
// two-word entries are halved: size 13 for FT_DOUBLEA gives 5.
template <typename Word>
int64_t SsWorkspace<Word>::entries(int32_t code, Word p) {
  Word size = word(p - 2);
  if (wide) return size;
  return (code == SsCode::FT_DOUBLEA || code == SsCode::FT_SDA) ? (size - 3) / 2 : size - 3;
}

// Words of the block and its header.
template <typename Word>
int64_t SsWorkspace<Word>::blockWords(int32_t code, Word p) {
  // In the 64-bit workspace the size word is the entry count, so 5 packed entries give ceil(5 / 2)
  // + 3 = 6 words.
  Word size = word(p - 2);
  if (!wide) return size;
  if (SsCode::packs32(code)) return ceilDiv(size, 2) + 3;
  if (code == SsCode::FT_SDA) return 2 * size + 3;
  return size + 3;
}

// The returned id skips the three header words, so p - 3 to p - 1 hold type, size and owner. An
// empty array still gets its 3-word header.
template <typename Word>
Word SsWorkspace<Word>::newArray(Word owner, int32_t code, int64_t n, bool clear) {
  int64_t data = dataWords(code, n);
  Word p = allocWords(data + 3, clear) + 3;
  word(p - 3) = SsWorkspace<Word>::typeWord(code);
  word(p - 2) = sizeWordFor<Word>(code, n);
  word(p - 1) = owner;
  // A fresh bitmap gets the header codes in its first code word; one with no data has no code word
  // to mark.
  if (code == SsCode::FT_BITMAPA && data > 0) codeWord(p, 0) |= headerCodes;
  return p;
}

// Array ids point past the header, so the block starts at p - 3.
template <typename Word>
void SsWorkspace<Word>::freeArray(Word p) {
  freeWords(p - 3);
}

// One word for the length plus enough for the characters: 10 characters in 4-byte words give 3 + 1
// = 4 data words. The block is typed -4 and its size word follows the same rule as newArray's.
template <typename Word>
Word SsWorkspace<Word>::newText(Word owner, char const* chars, int64_t length) {
  int64_t data = ceilDiv(length, static_cast<int64_t>(sizeof(Word))) + 1;
  Word p = allocWords(data + 3, false) + 3;
  word(p - 3) = -4;
  word(p - 2) = static_cast<Word>(wide ? data : data + 3);
  word(p - 1) = owner;
  word(p + data - 1) = 0;  // no stray bytes after the characters
  // Written after the tail word is cleared because for length 0 both are the same word and the
  // length must win.
  word(p) = static_cast<Word>(length);
  if (length > 0) std::memcpy(&word(p + 1), chars, static_cast<size_t>(length));
  return p;
}

// Every element access checks the structure and then 0 <= k < length, so header elements 0 to 3
// can be reached too, e.g. element 2 as the parent.
template <typename Word>
Word& SsWorkspace<Word>::element(char const* routine, Word id, int32_t k) {
  if (!valid(id)) fail(routine, 0, "Bad struct id");
  if (k < 0 || k >= word(id + 1)) fail(routine, 0, "Illegal element number %d", k);
  return word(id + k);
}

// The array id of a non-zero element value, checked to lie in the workspace.
template <typename Word>
Word SsWorkspace<Word>::checkedArray(char const* routine, int32_t code, Word value) {
  // Only the three header words are checked, not the data.
  Word p = arrayOf(code, value);
  if (!inHeap(p - 3, 3)) fail(routine, 0, "Illegal array id");
  return p;
}

// Frees or removes what entries from..to (from 1) of the array own.
template <typename Word>
void SsWorkspace<Word>::releaseEntries(int32_t code, Word p, int64_t from, int64_t to) {
  // Text-pointer and buffer entries are blocks to free, while structure and SD entries are
  // structures to remove recursively. Zero entries are empty, and other codes own nothing.
  if (code != SsCode::FT_TEXTPA && code != SsCode::FT_STRUCTA && code != SsCode::FT_SDA && code != SsCode::FT_BUFFERA)
    return;
  for (int64_t i = from; i <= to; ++i) {
    Word entry = word(p + i - 1);
    if (entry == 0) continue;
    if (code == SsCode::FT_TEXTPA || code == SsCode::FT_BUFFERA)
      freeArray(entry);
    else
      remove(entry);
  }
}

// Gives the array m entries -> n entries where it lies (the block may move):
// what dropped entries own is released first, added entries are cleared, and
// the second half of an SD array moves with the size.
template <typename Word>
Word SsWorkspace<Word>::resizeArray(int32_t code, Word p, int64_t m, int64_t n) {
  // Dropped entries are released while they can still be read, before the block shrinks. For SD
  // arrays the second half, which starts at entry m, slides down to start at n before realloc cuts
  // the tail: m = 5, n = 3 moves p + 5..p + 7 to p + 3..p + 5.
  if (n < m) {
    releaseEntries(code, p, n + 1, m);
    if (code == SsCode::FT_SDA) std::memmove(&word(p + n), &word(p + m), sizeof(Word) * static_cast<size_t>(n));
  }
  // The size word is rewritten because realloc leaves the old header.
  p = reallocWords(p - 3, dataWords(code, n) + 3) + 3;
  word(p - 2) = sizeWordFor<Word>(code, n);
  // Only new space is cleared. SD example m = 2, n = 5: the second half moves from p + 2..p + 3 to
  // p + 5..p + 6, then p + 2..p + 4 and p + 7..p + 9 are zeroed. Packed arrays are cleared from
  // half m to the end of the last Word, padding half included.
  if (n > m) {
    if (code == SsCode::FT_SDA) {
      std::memmove(&word(p + n), &word(p + m), sizeof(Word) * static_cast<size_t>(m));
      std::memset(&word(p + m), 0, sizeof(Word) * static_cast<size_t>(n - m));
      std::memset(&word(p + n + m), 0, sizeof(Word) * static_cast<size_t>(n - m));
    } else if (wide && SsCode::packs32(code)) {
      int64_t halves = 2 * dataWords(code, n);
      std::memset(&half(2 * p - 1 + m), 0, 4 * static_cast<size_t>(halves - m));
    } else {
      int64_t from = dataWords(code, m), to = dataWords(code, n);
      std::memset(&word(p + from), 0, sizeof(Word) * static_cast<size_t>(to - from));
    }
  }
  return p;
}

// --- structures -------------------------------------------------------------

template <typename Word>
Word SsWorkspace<Word>::init() {
  // Fails if the arena could not be reserved; a later call returns the existing root untouched.
  if (!WorkspaceArena::instance().isReady())
    fail("init", 0, "The workspace region could not be reserved.");
  if (word(1) != 0) return word(1);
  // The root takes 7 cleared words. Its length must be set before bitload, and its bitmap before
  // alloc, because element and code read them.
  Word id = allocWords(7, true);
  word(1) = id;
  word(2) = 0;
  // The guard pattern verify checks.
  for (Word i = 3; i <= 20; ++i) word(i) = guardWord;
  word(id) = id;
  word(id + 1) = 7;
  word(id + 2) = 0;
  word(id + 3) = 0;
  bitload(id, &rootCodes);
  if constexpr (!wide) {
    // Element 4 of the 32-bit root gets a machine kind from the first 8 characters of MACHINE,
    // blank padded before comparison: 2 or 1 for the two names tested, otherwise 0.
    char machine[64] = {};
    UT_getenv("MACHINE", machine, sizeof machine - 1);
    std::string field(machine, strnlen(machine, 8));
    field.resize(8, ' ');
    word(id + 4) = field == "convex  " ? 2 : (field == "sun4    " ? 1 : 0);
  }
  // The top-level registry: element 5 in the 32-bit workspace, 6 in the 64-bit one.
  alloc(id, wide ? 6 : 5, registryEntries);
  // Called last, once the root and registry exist.
  if constexpr (wide)
    s8_ih_(base());
  else
    ss_ih_();
  return id;
}

// The parent is checked only in debug mode. The length must cover the four header words. The block
// is cleared, so every user element starts as 0.
template <typename Word>
Word SsWorkspace<Word>::define(Word parent, int32_t length, int32_t const* codes, char const* routine) {
  if (debug() && !valid(parent)) fail(routine, 1, "Illegal parent");
  if (length < 4) fail(routine, 1, "Illegal structure length %d", length);
  Word id = allocWords(length, true);
  word(id) = id;
  word(id + 1) = length;
  word(id + 2) = parent;
  word(id + 3) = 0;
  bitload(id, codes);
  // Only in 32-bit debug mode does define itself register a structure made under the root; def
  // covers the non-debug case.
  if (!wide && debug() && parent == root() && parent != 0) registerTop(id);
  return id;
}

// Creates the root on first use, so def needs no prior init.
template <typename Word>
Word SsWorkspace<Word>::def(int32_t length, int32_t const* codes) {
  Word id = define(init(), length, codes, "def");
  if (!wide && !debug()) registerTop(id);  // in debug mode define has entered it
  return id;
}

// Grows element k's array only if it is empty or holds fewer than n entries; an occupied entry n
// is an error and is not replaced. The array is reread after alloc because the block may have
// moved.
template <typename Word>
Word SsWorkspace<Word>::defnth(Word id, int32_t k, int32_t n, int32_t length, int32_t const* codes) {
  if (n < 1) fail("defnth", 11, "Illegal nth value");
  Word value = element("defnth", id, k);
  if (value == 0 || entries(code(id, k), checkedArray("defnth", code(id, k), value)) < n) alloc(id, k, n);
  Word p = arrayOf(code(id, k), word(id + k));
  if (word(p + n - 1) != 0) fail("defnth", 11, "nth struct already defined");
  Word sub = define(id, length, codes, "define");
  word(p + n - 1) = sub;
  return sub;
}

// The new block simply takes the element's place. Arrays whose entries are ids or codes are always
// cleared, since the release and size walks read a zero entry as empty. Others are cleared only
// when bit 0 of clear is set; calloc passes -1.
template <typename Word>
Word SsWorkspace<Word>::allocate(Word id, int32_t k, int32_t n, int32_t clear) {
  Word& value = element("allocate", id, k);
  int32_t c = code(id, k);
  if (!allocatable<Word>(c)) fail("allocate", 10, "Illegal allocate attempt");
  if (n < 0) fail("allocate", 10, "Illegal allocate attempt");
  bool alwaysCleared = c == SsCode::FT_BITMAPA || c == SsCode::FT_TEXTPA || c == SsCode::FT_STRUCTA ||
                       c == SsCode::FT_SDA || c == SsCode::FT_BUFFERA;
  Word p = newArray(id, c, n, alwaysCleared || (clear & 1) != 0);
  value = valueOf(c, p);
  return value;
}

// Resizes element k's array to n entries where it lies, or creates it if empty. Kept entries keep
// their values, added ones read 0 and dropped ones are released.
template <typename Word>
Word SsWorkspace<Word>::alloc(Word id, int32_t k, int32_t n) {
  if (debug() && !valid(id)) fail("alloc", 6, "id mismatch");
  if (n < 0) fail("alloc", 6, "Illegal allocate attempt");
  Word& value = element("alloc", id, k);
  if (value == 0) return allocate(id, k, n, 0);
  int32_t c = code(id, k);
  Word p = checkedArray("alloc", c, value);
  int64_t m = entries(c, p);
  // Same count: the value comes back unchanged with no realloc.
  if (n == m) return value;
  value = valueOf(c, resizeArray(c, p, m, n));
  return value;
}

// Like alloc, but in the 32-bit workspace a resize builds a new cleared block and copies into it,
// so the element's value always changes.
template <typename Word>
Word SsWorkspace<Word>::calloc(Word id, int32_t k, int32_t n) {
  if (debug() && !valid(id)) fail("calloc", 6, "id mismatch");
  if (n < 0) fail("calloc", 6, "Illegal allocate attempt");
  Word& value = element("calloc", id, k);
  if (value == 0) return allocate(id, k, n, -1);
  int32_t c = code(id, k);
  Word p = checkedArray("calloc", c, value);
  int64_t m = entries(c, p);
  if (n == m) return value;
  if constexpr (wide) {
    value = valueOf(c, resizeArray(c, p, m, n));
    return value;
  }
  // A new block: the array id always changes.
  Word fresh = newArray(id, c, n, true);
  if (n < m) releaseEntries(c, p, n + 1, m);
  int64_t kept = n < m ? n : m;
  // SD arrays are copied as two halves because the second half starts at entry m in the old block
  // but at n in the new one.
  if (c == SsCode::FT_SDA) {
    std::memcpy(&word(fresh), &word(p), sizeof(Word) * static_cast<size_t>(kept));
    std::memcpy(&word(fresh + n), &word(p + m), sizeof(Word) * static_cast<size_t>(kept));
  } else {
    // dataWords turns kept entries into words, so doubles copy two words each.
    std::memcpy(&word(fresh), &word(p), sizeof(Word) * static_cast<size_t>(dataWords(c, kept)));
  }
  freeArray(p);
  value = valueOf(c, fresh);
  return value;
}

// Entry count of element k's array; 0 for id 0 or an empty element.
template <typename Word>
int32_t SsWorkspace<Word>::asize(Word id, int32_t k) {
  if (id == 0) return 0;
  if (debug() && !valid(id)) fail("asize", 0, "Bad struct id");
  Word value = element("asize", id, k);
  if (value == 0) return 0;
  int32_t c = code(id, k);
  return static_cast<int32_t>(entries(c, checkedArray("asize", c, value)));
}

// Unlike asize, gives raw data words in the 32-bit workspace: five doubles read 10 here and 5 from
// asize. In the 64-bit workspace both give the entry count.
template <typename Word>
int32_t SsWorkspace<Word>::n(Word id, int32_t k) {
  if (id == 0) return 0;
  Word value = element("n", id, k);
  if (value == 0) return 0;
  int32_t c = code(id, k);
  Word p = checkedArray("n", c, value);
  return static_cast<int32_t>(wide ? word(p - 2) : word(p - 2) - 3);
}

template <typename Word>
Word SsWorkspace<Word>::getnth(Word id, int32_t k, int32_t n) {
  // A non-positive n is reported and yields 0.
  if (n <= 0) {
    ErFacility::error(name("getnth").c_str(), 0, "Illegal nth value");
    return 0;
  }
  if (id == 0) return 0;
  Word value = element("getnth", id, k);
  if (value == 0) return 0;
  int32_t c = code(id, k);
  Word p = checkedArray("getnth", c, value);
  bool packed = wide && SsCode::packs32(c);
  // Limit in slots: entries for packed arrays and data Words otherwise in the 64-bit workspace, so
  // both halves of an SD array are reachable; data words in the 32-bit one. Beyond the limit, 0 is
  // returned.
  int64_t limit = wide ? (packed ? word(p - 2) : dataWords(c, word(p - 2))) : word(p - 2) - 3;
  if (n > limit) return 0;
  // A packed entry is 32-bit and is widened to Word with its sign.
  return packed ? static_cast<Word>(half(2 * p - 1 + n - 1)) : word(p + n - 1);
}

template <typename Word>
void SsWorkspace<Word>::putnth(Word id, int32_t k, int32_t n, Word value) {
  Word held = element("putnth", id, k);
  int32_t c = code(id, k);
  // Only a user element that holds an array has entries to store into (a
  // sub-structure's id, say, names another structure's words, and so may the
  // word of a text element; the code table is written by putcode).
  if (k < 4 || c == SsCode::FT_TEXTA || !allocatable<Word>(c)) fail("putnth", 0, "Illegal array id");
  // Nothing grows here: an empty element, or n beyond the same limit getnth uses, fails.
  if (held == 0 || n < 1) fail("putnth", 0, "Illegal nth value");
  Word p = checkedArray("putnth", c, held);
  bool packed = wide && SsCode::packs32(c);
  int64_t limit = wide ? (packed ? word(p - 2) : dataWords(c, word(p - 2))) : word(p - 2) - 3;
  if (n > limit) fail("putnth", 0, "Illegal nth value");
  if (packed)
    half(2 * p - 1 + n - 1) = static_cast<int32_t>(value);
  else
    word(p + n - 1) = value;
}

template <typename Word>
void SsWorkspace<Word>::delnth(Word id, int32_t k, Word sub) {
  Word value = element("delnth", id, k);
  if (value == 0) return;
  int32_t c = code(id, k);
  Word p = checkedArray("delnth", c, value);
  // SD arrays count entries and others count data words; packed arrays then leave before any slot
  // is read.
  int64_t count = c == SsCode::FT_SDA ? entries(c, p) : (wide ? dataWords(c, word(p - 2)) : word(p - 2) - 3);
  if (wide && SsCode::packs32(c)) return;  // packed 32-bit entries hold no ids
  bool removed = false;
  // Every matching slot is zeroed, but a structure array removes sub only once.
  for (int64_t i = 1; i <= count; ++i) {
    if (word(p + i - 1) != sub) continue;
    word(p + i - 1) = 0;
    if (c == SsCode::FT_STRUCTA && !removed && sub != 0) {
      removed = true;
      remove(sub);
    }
  }
}

// --- texts ------------------------------------------------------------------

template <typename Word>
void SsWorkspace<Word>::puttext(Word id, int32_t k, char const* text, int32_t length, bool trimBlanks) {
  if (debug() && !valid(id)) fail("puttext", 0, "Bad struct id");
  // Only k is checked here; the text then goes into the element's block through alloc, which keeps
  // the block when its entry count already matches.
  element("puttext", id, k);
  if (length < 0) length = 0;
  if (trimBlanks) {
    // If trimming leaves nothing, the element is deleted instead of being given an empty text.
    length = FixedText::trimmedLength(text, length);
    if (length == 0) {
      del(id, k);
      return;
    }
  }
  // Same layout as newText: 9 characters in 8-byte words give 2 + 1 = 3 words. A text array's
  // entry count equals its data words in both widths, so alloc(..., data) sizes it exactly.
  int64_t data = ceilDiv(length, static_cast<int64_t>(sizeof(Word))) + 1;
  if (data > INT32_MAX) fail("puttext", 0, "Text too long");
  int32_t c = code(id, k);
  Word p = arrayOf(c, alloc(id, k, static_cast<int32_t>(data)));
  // The tail word is cleared first so bytes after the characters are 0, and when data is 1 the
  // length written next wins.
  word(p + data - 1) = 0;
  word(p) = length;
  if (length > 0) std::memcpy(&word(p + 1), text, static_cast<size_t>(length));
}

// Copies the text of block p into the field, blank padded or cut.
template <typename Word>
void SsWorkspace<Word>::copyText(char* field, int32_t fieldLength, Word p) {
  // The room leaves out the three header words and the length word, so a 7-word 32-bit block holds
  // 12 bytes. The stored length is clamped to 0..room so the copy never reads past the block.
  int64_t length = word(p);
  int64_t room = (blockWords(SsCode::FT_TEXTA, p) - 4) * static_cast<int64_t>(sizeof(Word));
  if (length < 0) length = 0;
  if (length > room) length = room;
  FixedText::fill(field, fieldLength, reinterpret_cast<char const*>(&word(p + 1)), static_cast<size_t>(length));
}

template <typename Word>
void SsWorkspace<Word>::gettext(char* field, int32_t fieldLength, Word id, int32_t k, char const* routine) {
  if (debug() && !valid(id)) fail(routine, 0, "Bad struct id");
  Word value = element(routine, id, k);
  // An empty element fills the field as an empty text would.
  if (value == 0) {
    FixedText::fill(field, fieldLength, "", 0);
    return;
  }
  copyText(field, fieldLength, checkedArray(routine, 4, value));
}

// Starts as blanks, so if copyText clamps the length the rest stays blank.
template <typename Word>
std::string SsWorkspace<Word>::text(Word id, int32_t k) {
  int32_t length = lentext(id, k);
  std::string result(static_cast<size_t>(length), ' ');
  if (length > 0) gettext(&result[0], length, id, k, "gettextc");
  return result;
}

// Returns the stored length word without the clamp copyText applies.
template <typename Word>
int32_t SsWorkspace<Word>::lentext(Word id, int32_t k) {
  Word value = element("lentext", id, k);
  if (value == 0) return 0;
  Word p = checkedArray("lentext", SsCode::FT_TEXTA, value);
  return static_cast<int32_t>(word(p));
}

// Grows the text-pointer array to n entries if needed, frees any text entry n held and stores a
// new block, owned by id, of the blank-trimmed text; an all-blank text leaves entry n as 0.
template <typename Word>
void SsWorkspace<Word>::putatext(Word id, int32_t k, int32_t n, char const* text, int32_t length) {
  if (debug() && !valid(id)) fail("putatext", 0, "Bad struct id");
  if (n < 1) fail("putatext", 0, "Illegal array ordinal");
  Word value = element("putatext", id, k);
  int32_t c = code(id, k);
  if (value == 0 || entries(c, checkedArray("putatext", c, value)) < n) value = alloc(id, k, n);
  Word p = arrayOf(c, value);
  if (word(p + n - 1) != 0) freeArray(word(p + n - 1));
  word(p + n - 1) = 0;
  int32_t trimmed = FixedText::trimmedLength(text, length);
  if (trimmed > 0) word(p + n - 1) = newText(id, text, trimmed);
}

template <typename Word>
void SsWorkspace<Word>::getatext(char* field, int32_t fieldLength, Word id, int32_t k, int32_t n,
                                 char const* routine) {
  if (debug() && !valid(id)) fail(routine, 0, "Bad struct id");
  Word value = element(routine, id, k);
  // Blanked first, so each early return (empty element, n out of range, empty entry) leaves a
  // blank field.
  FixedText::fill(field, fieldLength, "", 0);
  if (value == 0 || n < 1) return;
  int32_t c = code(id, k);
  Word p = checkedArray(routine, c, value);
  if (n > entries(c, p)) return;
  Word t = word(p + n - 1);
  if (t == 0) return;
  // A text block needs its three header words and its length word inside the heap.
  if (!inHeap(t - 3, 4)) fail(routine, 0, "Illegal array id");
  copyText(field, fieldLength, t);
}

// --- codes and types ----------------------------------------------------------

template <typename Word>
int32_t SsWorkspace<Word>::getcode(Word id, int32_t k) {
  // Validates id and k, which code alone does not.
  element("getcode", id, k);
  return code(id, k);
}

// For block codes with an array, the type word stored in the array header is returned instead of
// the code, with a warning if it differs from typeWord(c). Scalars and empty elements return the
// code.
template <typename Word>
int32_t SsWorkspace<Word>::gettype(Word id, int32_t k) {
  Word value = element("gettype", id, k);
  int32_t c = code(id, k);
  bool blockCode = c >= SsCode::FT_TEMPA || (wide && c == SsCode::FT_I4A);
  if (!blockCode || value == 0) return c;
  Word type = word(checkedArray("gettype", c, value) - 3);
  if (type != SsWorkspace<Word>::typeWord(c)) warn("gettype", 8, "Mis-matched array type");
  return static_cast<int32_t>(type);
}

// Only magnitudes up to 15 fit in a nibble, and the sign is dropped. Unlike putcode, the old
// nibble is cleared before the new one is set, so puttype can also lower a code.
template <typename Word>
void SsWorkspace<Word>::puttype(Word id, int32_t k, int32_t newCode) {
  element("puttype", id, k);
  int32_t magnitude = newCode < 0 ? -newCode : newCode;
  if (magnitude > 15) fail("puttype", 7, "Illegal code");
  uint32_t& codes = codeWord(word(id + 3), k / 8);
  int shift = 28 - 4 * (k % 8);
  codes = (codes & ~(0xFu << shift)) | (static_cast<uint32_t>(magnitude) << shift);
}

// --- deleting and removing ---------------------------------------------------

template <typename Word>
void SsWorkspace<Word>::del(Word id, int32_t k) {
  // The length bounds the two-word clear below, which never goes past the structure.
  Word& value = element("delete", id, k);
  int32_t c = code(id, k);
  Word length = word(id + 1);
  switch (c) {
    case SsCode::FT_INT:
    case SsCode::FT_REAL:
      value = 0;
      return;
    case SsCode::FT_REF:
      warn("delete", 7, "Illegal code");
      return;
    case SsCode::FT_STRUCT:
      if (value != 0) {
        Word sub = value;
        remove(sub);
      }
      value = 0;
      return;
    case SsCode::FT_UNDEF:
    case SsCode::FT_DOUBLE:  // (i4(*) in the 64-bit workspace: an array, below)
      if (c == SsCode::FT_UNDEF || !wide) {
        // The next element goes too, but never past the structure.
        value = 0;
        if (k + 1 < length) word(id + k + 1) = 0;
        return;
      }
      break;
    default:
      break;
  }
  // What is left names a block; codes from FT_TEXTPA up release their entries before the block is
  // freed.
  if (value == 0) return;
  Word p = checkedArray("delete", c, value);
  if (c >= SsCode::FT_TEXTPA) releaseEntries(c, p, 1, entries(c, p));
  freeArray(p);
  value = 0;
}

// A zero id does nothing. The self word is tested apart from valid so that a structure already
// removed, whose self word was set to 0, gets its own message.
template <typename Word>
void SsWorkspace<Word>::remove(Word id) {
  if (id == 0) return;
  if (!inHeap(id, 4)) fail("remove", 6, "Bad struct id");
  if (word(id) == 0) fail("remove", 6, "Illegal call to SS_remove!");
  if (!valid(id)) fail("remove", 6, "Bad struct id");
  Word length = word(id + 1);
  // Walks user elements only; the bitmap in element 3 is freed after the loop because code reads
  // it throughout.
  for (int32_t k = 4; k < length; ++k) {
    int32_t c = code(id, k);
    Word value = word(id + k);
    // A 32-bit double spans this element and the next, so both are skipped.
    if (c == SsCode::FT_DOUBLE && !wide) {
      ++k;
      continue;
    }
    if (value == 0 || c == SsCode::FT_UNDEF || c == SsCode::FT_INT || c == SsCode::FT_REAL || c == SsCode::FT_REF)
      continue;
    if (c == SsCode::FT_STRUCT) {
      remove(value);
    } else if (c == SsCode::FT_TEMPA) {
      untalloc(id, k);
    } else {
      Word p = checkedArray("remove", c, value);
      if (c >= SsCode::FT_TEXTPA) releaseEntries(c, p, 1, entries(c, p));
      freeArray(p);
    }
  }
  if (word(id + 3) != 0) freeArray(word(id + 3));
  // A 32-bit top-level structure leaves the registry.
  if (!wide && word(id + 2) == root()) null(id);
  // Zeroing the self word before freeing makes valid reject the stale id.
  word(id) = 0;
  freeWords(id);
}

// Unlinks sub from a chain that starts at element k of id and continues through element link of
// each structure, then removes sub; a sub not found in the chain is left alone.
template <typename Word>
void SsWorkspace<Word>::subremove(Word id, int32_t k, int32_t link, Word sub) {
  if (sub == 0) return;
  if (!valid(id) || !valid(sub)) fail("subremove", 1, "Illegal struct");
  Word owner = id;
  Word* slot = &element("subremove", id, k);
  while (*slot != 0 && *slot != sub) {
    owner = *slot;
    slot = &element("subremove", owner, link);
  }
  if (*slot == 0) return;
  // The structure that pointed at sub now points at sub's successor, which takes that structure as
  // its parent.
  Word next = element("subremove", sub, link);
  *slot = next;
  if (next != 0 && valid(next)) word(next + 2) = owner;
  // Cleared so remove cannot reach the rest of the chain through it.
  word(sub + link) = 0;
  remove(sub);
}

template <typename Word>
void SsWorkspace<Word>::untalloc(Word id, int32_t k) {
  Word& value = element("untalloc", id, k);
  if (value == 0) return;
  Word p = checkedArray("untalloc", SsCode::FT_TEMPA, value);
  // Only blocks of type -7, the type balloc writes, owned by this structure are freed.
  if (word(p - 3) != -7) fail("untalloc", 5, "Bad array type");
  if (word(p - 1) != id) fail("untalloc", 5, "Illegal array id");
  freeArray(p);
  value = 0;
}

// Words used by a structure and all it owns: its length, each array block with header from element
// 3 on (so the bitmap counts), each sub-structure's size, and each text block or structure a
// pointer array names. Invalid or zero ids count 0.
template <typename Word>
Word SsWorkspace<Word>::size(Word id) {
  if (id == 0 || !valid(id)) return 0;
  Word length = word(id + 1);
  Word total = length;
  for (int32_t k = 3; k < length; ++k) {
    int32_t c = code(id, k);
    Word value = word(id + k);
    if (c == SsCode::FT_DOUBLE && !wide) {
      ++k;
      continue;
    }
    if (value == 0) continue;
    switch (c) {
      case SsCode::FT_I4A:  // (a double of the 32-bit workspace is skipped above)
      case SsCode::FT_TEXTA:
      case SsCode::FT_BITMAPA:
      case SsCode::FT_INTA:
      case SsCode::FT_FLOATA:
      case SsCode::FT_DOUBLEA:
      case SsCode::FT_BUFFERA:
        total += blockWords(c, checkedArray("size", c, value));
        break;
      case SsCode::FT_STRUCT:
        total += size(value);
        break;
      case SsCode::FT_TEXTPA:
      case SsCode::FT_STRUCTA:
      case SsCode::FT_SDA: {
        Word p = checkedArray("size", c, value);
        total += blockWords(c, p);
        // For SD arrays entries gives n, so only the first n slots are followed.
        int64_t count = entries(c, p);
        for (int64_t i = 1; i <= count; ++i) {
          Word entry = word(p + i - 1);
          if (entry == 0) continue;
          total += c == SsCode::FT_TEXTPA ? blockWords(SsCode::FT_TEXTA, checkedArray("size", SsCode::FT_TEXTA, entry))
                                          : size(entry);
        }
        break;
      }
      default:
        break;
    }
  }
  return total;
}

// 0 for any id that fails valid.
template <typename Word>
int32_t SsWorkspace<Word>::slength(Word id) {
  return valid(id) ? static_cast<int32_t>(word(id + 1)) : 0;
}

// 32-bit only: puts a top-level id in the first free slot of the root registry (element 5). If
// none is free the registry grows by registryEntries and the id takes the first new slot; a full
// 10-slot registry becomes 20 with the id at entry 11.
template <typename Word>
void SsWorkspace<Word>::registerTop(Word id) {
  if constexpr (wide) {
    (void)id;
  } else {
    Word r = init();
    Word p = word(r + 5);
    int64_t m = p == 0 ? 0 : entries(13, p);
    for (int64_t i = 1; i <= m; ++i) {
      if (word(p + i - 1) == 0) {
        word(p + i - 1) = id;
        return;
      }
    }
    p = alloc(r, 5, static_cast<int32_t>(m + registryEntries));
    word(p + m) = id;
  }
}

// 32-bit only: clears the first registry slot holding id; with no root, no registry or an
// unregistered id it does nothing.
template <typename Word>
void SsWorkspace<Word>::null(Word id) {
  if constexpr (wide) {
    (void)id;
  } else {
    Word r = root();
    if (r == 0 || word(r + 5) == 0) return;
    Word p = word(r + 5);
    int64_t m = entries(13, p);
    for (int64_t i = 1; i <= m; ++i) {
      if (word(p + i - 1) == id) {
        word(p + i - 1) = 0;
        return;
      }
    }
  }
}

// --- operations ---------------------------------------------------------------

template <typename Word>
void SsWorkspace<Word>::balloc(Word id, int32_t k, int32_t i, int32_t bytes) {
  // Gives entry i of element k's array a new buffer, not cleared, of bytes rounded up to whole
  // Words, typed -7 and owned by id; the array grows to i entries if shorter. 10 bytes in 4-byte
  // words take 3 data words, size word 6.
  if (i < 1) fail("balloc", 0, "Illegal nth value");
  if (bytes < 0) fail("balloc", 10, "Illegal allocate attempt");
  Word value = element("balloc", id, k);
  int32_t c = code(id, k);
  if (value == 0 || entries(c, checkedArray("balloc", c, value)) < i) value = alloc(id, k, i);
  Word p = arrayOf(c, value);
  // A buffer that the entry already holds is given back first.
  if (word(p + i - 1) != 0) freeArray(word(p + i - 1));
  int64_t data = ceilDiv(bytes, static_cast<int64_t>(sizeof(Word)));
  Word b = allocWords(data + 3, false) + 3;
  word(b - 3) = -7;
  word(b - 2) = static_cast<Word>(wide ? data : data + 3);
  word(b - 1) = id;
  // The entry holds the buffer's array id itself.
  word(p + i - 1) = b;
}

// Replaces element k's bitmap by a new cleared one of n Words, freeing the old one first.
template <typename Word>
Word SsWorkspace<Word>::allocb(Word id, int32_t k, int32_t n) {
  if (n < 0) fail("allocb", 10, "Illegal allocate attempt");
  Word& value = element("allocb", id, k);
  if (value != 0) freeArray(checkedArray("allocb", SsCode::FT_BITMAPA, value));
  value = 0;
  Word p = newArray(id, 8, n, true);
  value = p;
  return p;
}

// Builds a structure's bitmap from codes, one 32-bit code word per 8 elements: length 20 needs 3
// code words, in 3 Words of the 32-bit workspace or 2 of the 64-bit one. Null codes gives all
// zeros. Elements 0 to 3 always get the header codes ORed in.
template <typename Word>
void SsWorkspace<Word>::bitload(Word id, int32_t const* codes) {
  Word length = word(id + 1);
  int64_t codeWords = ceilDiv(length, 8);
  Word p = allocb(id, 3, static_cast<int32_t>(wide ? ceilDiv(length, 16) : codeWords));
  for (int64_t j = 0; j < codeWords; ++j) codeWord(p, static_cast<int32_t>(j)) = codes ? codes[j] : 0;
  codeWord(p, 0) |= headerCodes;
}

// Sets element j's code in the bitmap held by element k (bitload keeps it in element 3). Each Word
// holds 2 code words in the 64-bit workspace and 1 in the 32-bit one. The nibble is ORed in, so a
// code can gain bits but never lose them; j = 10 touches code word 1 at shift 20.
template <typename Word>
void SsWorkspace<Word>::putcode(Word id, int32_t k, int32_t j, int32_t newCode) {
  Word bitmap = element("putcode", id, k);
  if (bitmap == 0 || j < 0) fail("putcode", 0, "Illegal element number %d", j);
  Word p = checkedArray("putcode", SsCode::FT_BITMAPA, bitmap);
  int64_t codeWordsHeld = wide ? 2 * word(p - 2) : word(p - 2) - 3;
  if (j / 8 >= codeWordsHeld) fail("putcode", 0, "Illegal element number %d", j);
  codeWord(p, j / 8) |= (static_cast<uint32_t>(newCode) & 0xFu) << (28 - 4 * (j % 8));
}

// Frees element k's block only if it belongs to id or to freeStandingOwner; an empty element does
// nothing.
template <typename Word>
void SsWorkspace<Word>::unalloc(Word id, int32_t k) {
  Word& value = element("unalloc", id, k);
  if (value == 0) return;
  Word p = checkedArray("unalloc", code(id, k), value);
  if (word(p - 1) != id && word(p - 1) != freeStandingOwner) fail("unalloc", 5, "Illegal array id");
  freeArray(p);
  value = 0;
}

// Changes only element 2, the parent word. A structure leaving the root leaves the 32-bit
// registry, but one moved under the root is not registered here.
template <typename Word>
void SsWorkspace<Word>::adopt(Word id, Word newParent) {
  if (debug() && !valid(id)) fail("adopt", 1, "Illegal struct id");
  if (debug() && !valid(newParent)) fail("adopt", 1, "Illegal new parent id");
  Word& parentWord = element("adopt", id, 2);
  if (!wide && parentWord == root()) null(id);
  parentWord = newParent;
}

// Moves the block of one element into another, possibly in another structure, for the codes
// listed. The target's old block is deleted first and the source element ends as 0. The owner
// word, and for structure arrays each entry's parent word, become the target structure.
template <typename Word>
void SsWorkspace<Word>::adoptarray(Word sourceId, int32_t sourceK, Word targetId, int32_t targetK) {
  Word& source = element("adoptarray", sourceId, sourceK);
  element("adoptarray", targetId, targetK);
  int32_t c = code(sourceId, sourceK);
  if (c != code(targetId, targetK))
    fail("adoptarray", 0, "The array codes for the adopter and adoptee do not match.");
  if (c != SsCode::FT_TEMPA && c != SsCode::FT_INTA && c != SsCode::FT_FLOATA && c != SsCode::FT_DOUBLEA &&
      c != SsCode::FT_STRUCTA)
    fail("adoptarray", 0, "%s only works for int(*), float(*), double(*) and point(*).", name("adoptarray").c_str());
  // Nothing to move from an empty source or onto itself.
  if (source == 0 || (sourceId == targetId && sourceK == targetK)) return;
  Word p = checkedArray("adoptarray", c, source);
  word(p - 1) = targetId;
  if (c == SsCode::FT_STRUCTA) {
    int64_t count = entries(c, p);
    for (int64_t i = 1; i <= count; ++i)
      if (word(p + i - 1) != 0 && valid(word(p + i - 1))) word(word(p + i - 1) + 2) = targetId;
  }
  if (word(targetId + targetK) != 0) del(targetId, targetK);
  word(targetId + targetK) = source;
  source = 0;
}

// Deep-copies id and all it owns under newParent and returns the copy; 0 for id 0 or a structure
// already removed.
template <typename Word>
Word SsWorkspace<Word>::relocate(Word id, Word newParent) {
  if (id == 0) return 0;
  if (!inHeap(id, 4)) fail("relocate", 0, "Bad struct id");
  if (word(id) == 0) return 0;
  if (!valid(id)) fail("relocate", 0, "Bad struct id");
  Word length = word(id + 1);
  // The code words are copied out first because define builds the new bitmap from them.
  std::vector<int32_t> codes(static_cast<size_t>(ceilDiv(length, 8)));
  for (size_t j = 0; j < codes.size(); ++j)
    codes[j] = static_cast<int32_t>(codeWord(word(id + 3), static_cast<int32_t>(j)));
  Word copy = define(newParent, static_cast<int32_t>(length), codes.data(), "relocate");
  for (int32_t k = 4; k < length; ++k) {
    int32_t c = code(id, k);
    Word value = word(id + k);
    if (c == SsCode::FT_DOUBLE && !wide) {
      word(copy + k) = value;
      if (k + 1 < length) word(copy + k + 1) = word(id + k + 1);
      ++k;
      continue;
    }
    if (c == SsCode::FT_INT || c == SsCode::FT_REAL || c == SsCode::FT_REF) {
      word(copy + k) = value;
      continue;
    }
    if (value == 0) continue;
    switch (c) {
      case SsCode::FT_I4A:  // (a double of the 32-bit workspace is copied above)
      case SsCode::FT_TEXTA:
      case SsCode::FT_INTA:
      case SsCode::FT_FLOATA:
      case SsCode::FT_DOUBLEA: {
        // Flat arrays are copied word for word into a new block owned by the copy.
        Word p = checkedArray("relocate", c, value);
        int64_t count = entries(c, p);
        Word q = newArray(copy, c, count, false);
        std::memcpy(&word(q), &word(p), sizeof(Word) * static_cast<size_t>(dataWords(c, count)));
        word(copy + k) = valueOf(c, q);
        break;
      }
      case SsCode::FT_STRUCT:
        word(copy + k) = relocate(value, copy);
        break;
      case SsCode::FT_TEXTPA: {
        // Text-pointer arrays get a cleared array of the same count; each text is copied by
        // ss_txtacpy_ (s8_txtacpy_ in the 64-bit workspace), which takes its arguments by pointer.
        int32_t count = static_cast<int32_t>(entries(c, checkedArray("relocate", c, value)));
        allocate(copy, k, count, -1);
        for (int32_t i = 1; i <= count; ++i) {
          Word source = id, target = copy;
          int32_t elementNumber = k, entry = i;
          if constexpr (wide)
            s8_txtacpy_(&source, &target, &elementNumber, &entry);
          else
            ss_txtacpy_(&source, &target, &elementNumber, &entry);
        }
        break;
      }
      case SsCode::FT_STRUCTA:
      case SsCode::FT_SDA: {
        Word p = checkedArray("relocate", c, value);
        int64_t count = entries(c, p);
        // Each nonzero entry is relocated recursively with the copy as its parent.
        Word q = arrayOf(c, allocate(copy, k, static_cast<int32_t>(count), -1));
        for (int64_t i = 1; i <= count; ++i)
          if (word(p + i - 1) != 0) word(q + i - 1) = relocate(word(p + i - 1), copy);
        break;
      }
      case SsCode::FT_BUFFERA:
        // Buffer arrays get a cleared array of the same count; the buffers are not copied.
        allocate(copy, k, static_cast<int32_t>(entries(c, checkedArray("relocate", c, value))), -1);
        break;
      default:
        break;  // 7 and 8 stay 0
    }
  }
  return copy;
}

// Inserts an empty entry at n, shifting entries from n on up by one, in a new block that replaces
// the old: count 4, n = 2 copies entry 1, sets entry 2 to 0 and moves entries 2 to 4 to 3 to 5. An
// absent or short array is simply grown to n entries.
template <typename Word>
Word SsWorkspace<Word>::makenth(Word id, int32_t k, int32_t n) {
  Word value = element("makenth", id, k);
  if (n < 1) {
    warn("makenth", 0, "Illegal nth value");
    return value;
  }
  int32_t c = code(id, k);
  if (value == 0 || entries(c, checkedArray("makenth", c, value)) < n) return alloc(id, k, n);
  if (c != SsCode::FT_INTA && c != SsCode::FT_FLOATA && c != SsCode::FT_TEXTPA && c != SsCode::FT_STRUCTA) {
    warn("makenth", 0, "Illegal array format for operation");
    return value;
  }
  Word p = arrayOf(c, value);
  int64_t count = entries(c, p);
  Word q = newArray(id, c, count + 1, false);
  std::memcpy(&word(q), &word(p), sizeof(Word) * static_cast<size_t>(n - 1));
  word(q + n - 1) = 0;
  std::memcpy(&word(q + n), &word(p + n - 1), sizeof(Word) * static_cast<size_t>(count - n + 1));
  freeArray(p);
  word(id + k) = q;
  return q;
}

// Removes entry n, releasing the structure or text it names, and closes the gap in a new block one
// entry shorter: count 4, n = 2 keeps entry 1 and moves entries 3 and 4 to 2 and 3. An n beyond
// the count leaves the array as it is.
template <typename Word>
Word SsWorkspace<Word>::remnth(Word id, int32_t k, int32_t n) {
  Word value = element("remnth", id, k);
  if (value == 0) return value;
  int32_t c = code(id, k);
  Word p = checkedArray("remnth", c, value);
  int64_t count = entries(c, p);
  if (n > count) return value;
  if (n < 1) {
    warn("remnth", 0, "Illegal nth value");
    return value;
  }
  if (c != SsCode::FT_INTA && c != SsCode::FT_FLOATA && c != SsCode::FT_TEXTPA && c != SsCode::FT_STRUCTA) {
    warn("remnth", 0, "Illegal array format for operation");
    return value;
  }
  Word entry = word(p + n - 1);
  if (entry != 0 && c == SsCode::FT_STRUCTA) remove(entry);
  if (entry != 0 && c == SsCode::FT_TEXTPA) freeArray(entry);
  Word q = newArray(id, c, count - 1, false);
  std::memcpy(&word(q), &word(p), sizeof(Word) * static_cast<size_t>(n - 1));
  std::memcpy(&word(q + n - 1), &word(p + n), sizeof(Word) * static_cast<size_t>(count - n));
  freeArray(p);
  word(id + k) = q;
  return q;
}

// Appends a new structure to a chain: starting at element k of parent, it follows element link of
// each structure to the first empty slot. The new structure's parent is the last structure in the
// chain, or parent itself if the chain was empty; element() validates each structure on the way.
template <typename Word>
Word SsWorkspace<Word>::subdefine(Word parent, int32_t k, int32_t link, int32_t length, int32_t const* codes) {
  if (debug() && !valid(parent)) fail("subdefine", 1, "Illegal parent");
  Word owner = parent;
  Word slot = parent + k;
  element("subdefine", parent, k);
  while (word(slot) != 0) {
    owner = word(slot);
    element("subdefine", owner, link);
    slot = owner + link;
  }
  Word sub = define(owner, length, codes, "subdefine");
  word(slot) = sub;
  return sub;
}

// Returns -1 if id has this length and exactly these code words, else 0. Stored code word 0
// carries the header codes, so codes must carry them too.
template <typename Word>
int32_t SsWorkspace<Word>::smatch(Word id, int32_t length, int32_t const* codes) {
  if (!valid(id) || word(id + 1) != length || word(id + 3) == 0) return 0;
  int64_t codeWords = ceilDiv(length, 8);
  for (int64_t j = 0; j < codeWords; ++j)
    if (codeWord(word(id + 3), static_cast<int32_t>(j)) != static_cast<uint32_t>(codes[j])) return 0;
  return -1;
}

// Element 2 is the parent word.
template <typename Word>
Word SsWorkspace<Word>::parent(Word id) {
  return element("parent", id, 2);
}

// --- heap check -----------------------------------------------------------------

template <typename Word>
void SsWorkspace<Word>::verify() {
  // A damaged workspace heap ends the process.
  auto corrupted = [](char const* what) {
    std::printf(" %s\n", what);
    std::fflush(nullptr);
    std::exit(1);
  };
  // Checks in order: the arena and root pointer, the root's self word, the guard words, then the
  // structure walk in verifyc, which returns an error count.
  if (!WorkspaceArena::instance().isReady() || word(1) < 1) corrupted("Heap base corrupted");
  Word r = word(1);
  if (!inHeap(r, 4) || word(r) != r) corrupted("Root struct corrupted");
  for (Word i = 3; i <= 20; ++i)
    if (word(i) != guardWord) corrupted("Heap magic numbers corrupted");
  int32_t errors = verifyc(r);
  if (errors != 0)
    std::printf(" %d Errors found\n", errors);
  else
    std::printf(" %s heap OK\n", wide ? "S8" : "SS");
  std::fflush(stdout);
}

// Type word for array headers: the negated code, except FT_I4A and FT_R4A in the 64-bit workspace,
// which get -2 and -3. gettype compares headers against it.
template <typename Word>
Word SsWorkspace<Word>::typeWord(int32_t code) {
  if (sizeof(Word) == 8 && code == SsCode::FT_I4A) return -2;
  if (sizeof(Word) == 8 && code == SsCode::FT_R4A) return -3;
  return -code;
}

// Builds both workspaces here, one with 32-bit words and one with 64-bit words.
template class SsWorkspace<int32_t>;
template class SsWorkspace<int64_t>;
