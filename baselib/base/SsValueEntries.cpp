/*
 * Gives C callers entry points that take their arguments by value and hand the addresses of those
 * arguments to the by-reference ss_*_ and s8_*_ routines. SS_ names take 32-bit ids and S8_ names
 * take 64-bit ids. Texts going in are passed with their strlen as a trailing length argument.
 * Texts coming out are copied into NUL-ended buffers from malloc that the caller must free. Array
 * entries read by SS_getabuf and S8_getabuf come straight from the workspace words.
 */
#include "baselib/base/SsValueEntries.h"

#include <cstdlib>
#include <cstring>

#include "baselib/base/ErFacility.h"
#include "baselib/base/SsImage.h"
#include "baselib/base/SsStructure.h"
#include "baselib/base/SsText.h"
#include "baselib/base/SsWorkspace.h"
#include "baselib/base/SsFile.h"

namespace {

// strlen, so the text must be NUL-ended; the NUL itself is not counted, and the count goes in as
// the trailing length argument.
int32_t length(char const* text) { return static_cast<int32_t>(std::strlen(text)); }

// A buffer of length + 1 bytes from the system allocator, filled by the
// getter when length > 0 and ended with a NUL; the caller frees it.
template <typename Fill>
char* textOut(char const* routine, int32_t length, Fill fill) {
  // A negative length from the length routine is treated as an empty text, which gives a one-byte
  // buffer holding only the NUL.
  if (length < 0) length = 0;
  char* buffer = static_cast<char*>(std::malloc(static_cast<size_t>(length) + 1));
  if (buffer == nullptr) ErFacility::failCall(routine, 0, "No memory for a text of %d characters.", length);
  // The getter is called only when there is something to copy; it writes exactly length bytes and
  // no terminator.
  if (length > 0) fill(buffer, length);
  // The NUL goes after the copied bytes, so length 5 gives a 6-byte buffer with buffer[5] == 0.
  buffer[length] = '\0';
  return buffer;
}

// Entry i of the array held in element k, read straight from the workspace
// (32-bit arrays of the 64-bit workspace by their 32-bit positions).
template <typename Word>
int32_t arrayWord(char const* routine, Word id, int32_t k, int32_t i) {
  using Ws = SsWorkspace<Word>;
  // Word id+1 holds the structure's length, so k must name one of its elements, counting from 0.
  if (!Ws::valid(id) || k < 0 || k >= Ws::word(id + 1)) ErFacility::failCall(routine, 0, "Bad struct id");
  Word value = Ws::word(id + k);
  int32_t code = Ws::code(id, k);
  // The element's value is turned into the array's data position p according to the element's
  // code.
  Word p = Ws::arrayOf(code, value);
  // Both the three header words before p and the whole block must lie in the heap before any entry
  // is read; a value of 0 means there is no array.
  if (value == 0 || !Ws::inHeap(p - 3, 3) || !Ws::inHeap(p - 3, Ws::blockWords(code, p)))
    ErFacility::failCall(routine, 0, "Illegal array id");
  int64_t dataWords = Ws::blockWords(code, p) - 3;
  // In the 64-bit workspace these two codes hold two 32-bit entries a word, so the number of
  // entries is double the data words: 5 data words allow i from 1 to 10.
  bool packed = Ws::wide && (code == 3 || code == 11);
  int64_t limit = packed ? 2 * dataWords : dataWords;
  // i counts from 1.
  if (i < 1 || i > limit) ErFacility::failCall(routine, 0, "Illegal nth value");
  // Packed entries are addressed from the element's value in 32-bit units, not from p.
  if (packed) return Ws::half(value + i - 1);
  // Otherwise entry i is word p + i - 1, cut to 32 bits.
  return static_cast<int32_t>(Ws::word(p + i - 1));
}

}  // namespace

extern "C" {

// Each wrapper below copies nothing; it passes the addresses of its own parameters, so the called
// routine sees and may change only these local copies.
void SS_adopt(int32_t id, int32_t parent) { ss_adopt_(&id, &parent); }
void SS_adoptarray(int32_t sourceId, int32_t sourceK, int32_t targetId, int32_t targetK) {
  ss_adoptarray_(&sourceId, &sourceK, &targetId, &targetK);
}
int32_t SS_alloc(int32_t id, int32_t k, int32_t n) { return ss_alloc_(&id, &k, &n); }
int64_t S8_alloc(int64_t id, int32_t k, int32_t n) { return s8_alloc_(&id, &k, &n); }
int32_t SS_calloc(int32_t id, int32_t k, int32_t n) { return ss_calloc_(&id, &k, &n); }
int64_t S8_calloc(int64_t id, int32_t k, int32_t n) { return s8_calloc_(&id, &k, &n); }
int32_t SS_asize(int32_t id, int32_t k) { return ss_asize_(&id, &k); }
void SS_balloc(int32_t id, int32_t k, int32_t n, int32_t bytes) { ss_balloc_(&id, &k, &n, &bytes); }
void S8_balloc(int64_t id, int32_t k, int32_t n, int32_t bytes) { s8_balloc_(&id, &k, &n, &bytes); }
int32_t SS_define(int32_t parent, int32_t length, int32_t* codes) { return ss_define_(&parent, &length, codes); }
int64_t S8_define(int64_t parent, int32_t length, int32_t* codes) { return s8_define_(&parent, &length, codes); }
int32_t SS_defnth(int32_t id, int32_t k, int32_t n, int32_t length, int32_t* codes) {
  return ss_defnth_(&id, &k, &n, &length, codes);
}
int64_t S8_defnth(int64_t id, int32_t k, int32_t n, int32_t length, int32_t* codes) {
  return s8_defnth_(&id, &k, &n, &length, codes);
}
void SS_delete(int32_t id, int32_t k) { ss_delete_(&id, &k); }
void S8_delete(int64_t id, int32_t k) { s8_delete_(&id, &k); }
void SS_delnth(int32_t id, int32_t k, int32_t sub) { ss_delnth_(&id, &k, &sub); }
int32_t SS_getcode(int32_t id, int32_t k) { return ss_getcode_(&id, &k); }
int32_t S8_getcode(int64_t id, int32_t k) { return s8_getcode_(&id, &k); }
int32_t SS_getnth(int32_t id, int32_t k, int32_t n) { return ss_getnth_(&id, &k, &n); }
int64_t S8_getnth(int64_t id, int32_t k, int32_t n) { return s8_getnth_(&id, &k, &n); }
void SS_putnth(int32_t id, int32_t k, int32_t n, int32_t value) { ss_putnth_(&id, &k, &n, &value); }
int32_t SS_makenth(int32_t id, int32_t k, int32_t n) { return ss_makenth_(&id, &k, &n); }
int32_t SS_remnth(int32_t id, int32_t k, int32_t n) { return ss_remnth_(&id, &k, &n); }
int64_t S8_remnth(int64_t id, int32_t k, int32_t n) { return s8_remnth_(&id, &k, &n); }
int32_t SS_n(int32_t id, int32_t k) { return ss_n_(&id, &k); }
int32_t S8_n(int64_t id, int32_t k) { return s8_n_(&id, &k); }
int32_t SS_gettype(int32_t id, int32_t k) { return ss_gettype_(&id, &k); }
void SS_puttype(int32_t id, int32_t k, int32_t code) { ss_puttype_(&id, &k, &code); }
void S8_puttype(int64_t id, int32_t k, int32_t code) { s8_puttype_(&id, &k, &code); }

// The double is fetched through ss_getdoublec_, which stores ss_getdouble_'s result into value.
double SS_getdouble(int32_t id, int32_t k) {
  double value;
  ss_getdoublec_(&id, &k, &value);
  return value;
}
void SS_putdouble(int32_t id, int32_t k, double value) { ss_putdouble_(&id, &k, &value); }
void SS_putadouble(int32_t id, int32_t k, int32_t n, double value) { ss_putadouble_(&id, &k, &n, &value); }

void SS_puttext(int32_t id, int32_t k, char const* text) { ss_puttext_(&id, &k, text, length(text)); }
void S8_puttext(int64_t id, int32_t k, char const* text) { s8_puttext_(&id, &k, text, length(text)); }
// The length is asked for first and sizes the buffer; the getter then fills that many bytes, and
// the caller frees the result.
char* SS_gettext(int32_t id, int32_t k) {
  return textOut("SS_gettext", ss_lentext_(&id, &k), [&](char* buffer, int32_t n) { ss_gettext_(buffer, n, &id, &k); });
}
char* S8_gettext(int64_t id, int32_t k) {
  return textOut("S8_gettext", s8_lentext_(&id, &k), [&](char* buffer, int32_t n) { s8_gettext_(buffer, n, &id, &k); });
}
int32_t SS_lentext(int32_t id, int32_t k) { return ss_lentext_(&id, &k); }
void SS_putatext(int32_t id, int32_t k, int32_t n, char const* text) { ss_putatext_(&id, &k, &n, text, length(text)); }
// As SS_gettext, for entry n of the text array held in element k.
char* SS_getatext(int32_t id, int32_t k, int32_t n) {
  return textOut("SS_getatext", ss_lenatext_(&id, &k, &n),
                 [&](char* buffer, int32_t m) { ss_getatext_(buffer, m, &id, &k, &n); });
}
char* S8_getatext(int64_t id, int32_t k, int32_t n) {
  return textOut("S8_getatext", s8_lenatext_(&id, &k, &n),
                 [&](char* buffer, int32_t m) { s8_getatext_(buffer, m, &id, &k, &n); });
}
int32_t SS_lenatext(int32_t id, int32_t k, int32_t n) { return ss_lenatext_(&id, &k, &n); }
int32_t SS_storetext(char const* text) { return ss_storetext_(text, length(text)); }
void SS_storeatext(int32_t* location, int32_t n, char const* text) { ss_storeatext_(location, &n, text, length(text)); }
void S8_storeatext(int64_t* location, int32_t n, char const* text) { s8_storeatext_(location, &n, text, length(text)); }
void SS_sortatext(int32_t id, int32_t k) { ss_sortatext_(&id, &k); }
void SS_sortaitext(int32_t id, int32_t k, int32_t companionId, int32_t companionK) {
  ss_sortaitext_(&id, &k, &companionId, &companionK);
}
int32_t SS_textacopy(int32_t sourceId, int32_t sourceK, int32_t targetId, int32_t targetK) {
  return ss_textacopy_(&sourceId, &sourceK, &targetId, &targetK);
}
int32_t SS_texteq(int32_t id1, int32_t k1, int32_t id2, int32_t k2) { return ss_texteq_(&id1, &k1, &id2, &k2); }
int32_t SS_smatch(int32_t id, int32_t length, int32_t* codes) { return ss_smatch_(&id, &length, codes); }
int32_t SS_relocate(int32_t id, int32_t parent) { return ss_relocate_(&id, &parent); }
int32_t SS_parent(int32_t id) { return ss_parent_(&id); }
int64_t S8_parent(int64_t id) { return s8_parent_(&id); }
int32_t SS_size(int32_t id) { return ss_size_(&id); }
int64_t S8_size(int64_t id) { return s8_size_(&id); }
void SS_remove(int32_t id) { ss_remover_(&id); }
void S8_remove(int64_t id) { s8_remover_(&id); }
int32_t SS_locate(void const* image, int32_t rootOffset, int32_t parent, int32_t imageWords) {
  return ss_locate_(image, &rootOffset, &parent, &imageWords);
}
int64_t S8_locate(void const* image, int64_t rootOffset, int64_t parent, int64_t imageWords) {
  return s8_locate_(image, &rootOffset, &parent, &imageWords);
}
void SS_unlocate(int32_t id, int32_t base) { ss_unlocate_(&id, &base); }
void S8_unlocate(int64_t id, int64_t base) { s8_unlocate_(&id, &base); }
int32_t SS_attach(int32_t parent, int32_t options, char const* name) {
  return ss_attach_(&parent, &options, name, length(name));
}
int32_t SS_import(int32_t parent, int32_t attachment) { return ss_import_(&parent, &attachment); }
void SS_export(int32_t id, int32_t attachment) { ss_export_(&id, &attachment); }
void SS_commit(int32_t attachment) { ss_commit_(&attachment); }
void SS_inputopt(char const* name, int32_t options, int32_t* result) {
  ss_inputopt_(name, &options, result, length(name));
}

int32_t SS_slength(int32_t id) { return Ss32::slength(id); }
// Elements 0 to 3 are a structure's header words, so element 4 is the first one a caller can use.
int32_t SS_first() { return 4; }
int32_t SS_getabuf(int32_t id, int32_t k, int32_t i) { return arrayWord<int32_t>("SS_getabuf", id, k, i); }
int32_t S8_getabuf(int64_t id, int32_t k, int32_t i) { return arrayWord<int64_t>("S8_getabuf", id, k, i); }

// Returns the routine's value through the out pointer, which SS_getdouble relies on.
void ss_getdoublec_(int32_t* id, int32_t* k, double* out) { *out = ss_getdouble_(id, k); }
// Same pattern for the 64-bit integer value.
void ss_getlongc_(int32_t* id, int32_t* k, int64_t* out) { *out = ss_getlong_(id, k); }
}
