// The by-reference routines of the structure system and their value forms.
#include "baselib/base/SsStructure.h"

#include <cstring>
#include <string>

#include "baselib/base/ErFacility.h"
#include "baselib/base/SsWorkspace.h"
#include "baselib/base/UtMemory.h"

extern "C" {

// The workspace views stay null until ss_ih_ or s8_ih_ sets them. Each points one element before
// its base, so indexing is one-based.
int32_t* ih = nullptr;
float* rh = nullptr;
int32_t* i4h = nullptr;
float* r4h = nullptr;
int64_t* i8h = nullptr;
double* r8h = nullptr;
// ss_ih_ copies this flag from workspace word 2.
int32_t SSDEBUG = 0;

int32_t ss_init_() { return Ss32::init(); }
int64_t s8_init_() { return Ss64::init(); }
// C form of ss_init_, which returns the root id through the pointer instead of as the result.
void SS_initc(int32_t* root) { *root = Ss32::init(); }

// The shared define routine is also given the name "define".
int32_t ss_define_(int32_t* parent, int32_t* length, int32_t* codes) {
  return Ss32::define(*parent, *length, codes, "define");
}
int64_t s8_define_(int64_t* parent, int32_t* length, int32_t* codes) {
  return Ss64::define(*parent, *length, codes, "define");
}
int32_t ss_def_(int32_t* length, int32_t* codes) { return Ss32::def(*length, codes); }
int64_t s8_def_(int32_t* length, int32_t* codes) { return Ss64::def(*length, codes); }
int32_t ss_defnth_(int32_t* id, int32_t* k, int32_t* n, int32_t* length, int32_t* codes) {
  return Ss32::defnth(*id, *k, *n, *length, codes);
}
int64_t s8_defnth_(int64_t* id, int32_t* k, int32_t* n, int32_t* length, int32_t* codes) {
  return Ss64::defnth(*id, *k, *n, *length, codes);
}
int32_t ss_alloc_(int32_t* id, int32_t* k, int32_t* n) { return Ss32::alloc(*id, *k, *n); }
int64_t s8_alloc_(int64_t* id, int32_t* k, int32_t* n) { return Ss64::alloc(*id, *k, *n); }
int32_t ss_asize_(int32_t* id, int32_t* k) { return Ss32::asize(*id, *k); }
int32_t s8_asize_(int64_t* id, int32_t* k) { return Ss64::asize(*id, *k); }
int32_t ss_n_(int32_t* id, int32_t* k) { return Ss32::n(*id, *k); }
int32_t s8_n_(int64_t* id, int32_t* k) { return Ss64::n(*id, *k); }
int32_t ss_getnth_(int32_t* id, int32_t* k, int32_t* n) { return Ss32::getnth(*id, *k, *n); }
int64_t s8_getnth_(int64_t* id, int32_t* k, int32_t* n) { return Ss64::getnth(*id, *k, *n); }
void ss_putnth_(int32_t* id, int32_t* k, int32_t* n, int32_t* value) { Ss32::putnth(*id, *k, *n, *value); }
void s8_putnth_(int64_t* id, int32_t* k, int32_t* n, int32_t* value) { Ss64::putnth(*id, *k, *n, *value); }
// Same as s8_putnth_, but the value passed on is 64 bits wide.
void s8_putnth8_(int64_t* id, int32_t* k, int32_t* n, int64_t* value) { Ss64::putnth(*id, *k, *n, *value); }
// The 64-bit form takes sub as an int64 to match its ids.
void ss_delnth_(int32_t* id, int32_t* k, int32_t* sub) { Ss32::delnth(*id, *k, *sub); }
void s8_delnth_(int64_t* id, int32_t* k, int64_t* sub) { Ss64::delnth(*id, *k, *sub); }

}

namespace {

// The two words of elements k and k + 1, low word first.
int32_t* doubleElement(char const* routine, int32_t id, int32_t k) {
  // Element k + 1 must also lie below the element count in word id + 1. With 10 elements, k may
  // run from 0 to 8.
  if (!Ss32::valid(id) || k < 0 || k + 1 >= Ss32::word(id + 1))
    ErFacility::failCall(routine, 0, "Illegal element number %d", k);
  return &Ss32::word(id + k);
}

// The two words of entry n of the double(*) array of element k.
int32_t* doubleEntry(char const* routine, int32_t id, int32_t k, int32_t n) {
  // n is checked against the array's current count, 1 through asize. An empty array rejects every
  // n.
  int32_t entries = Ss32::asize(id, k);
  if (n < 1 || n > entries) ErFacility::failCall(routine, 0, "Illegal nth value");
  // Each entry takes two words from the array start, at p + 2n - 2: entry 1 is at p and entry 3 at
  // p + 4.
  return &Ss32::word(Ss32::word(id + k) + 2 * n - 2);
}

}  // namespace

extern "C" {

// The doubles are copied with memcpy because the two words need not be 8-byte aligned.
double ss_getdouble_(int32_t* id, int32_t* k) {
  double value;
  std::memcpy(&value, doubleElement("SS_getdouble", *id, *k), sizeof value);
  return value;
}

void ss_putdouble_(int32_t* id, int32_t* k, double* value) {
  std::memcpy(doubleElement("SS_putdouble", *id, *k), value, sizeof *value);
}

double ss_getadouble_(int32_t* id, int32_t* k, int32_t* n) {
  double value;
  std::memcpy(&value, doubleEntry("SS_getadouble", *id, *k, *n), sizeof value);
  return value;
}

void ss_putadouble_(int32_t* id, int32_t* k, int32_t* n, double* value) {
  std::memcpy(doubleEntry("SS_putadouble", *id, *k, *n), value, sizeof *value);
}

// The text length arrives by value after the pointers. The last argument is true here and false in
// the C forms below, which pass strlen instead.
void ss_puttext_(int32_t* id, int32_t* k, char const* text, int32_t length) {
  Ss32::puttext(*id, *k, text, length, true);
}
void s8_puttext_(int64_t* id, int32_t* k, char const* text, int32_t length) {
  Ss64::puttext(*id, *k, text, length, true);
}
// gettext and gettextn share one routine and differ only in the name they pass.
void ss_gettext_(char* field, int32_t fieldLength, int32_t* id, int32_t* k) {
  Ss32::gettext(field, fieldLength, *id, *k, "gettext");
}
void ss_gettextn_(char* field, int32_t fieldLength, int32_t* id, int32_t* k) {
  Ss32::gettext(field, fieldLength, *id, *k, "gettextn");
}
void s8_gettext_(char* field, int32_t fieldLength, int64_t* id, int32_t* k) {
  Ss64::gettext(field, fieldLength, *id, *k, "gettext");
}
void s8_gettextn_(char* field, int32_t fieldLength, int64_t* id, int32_t* k) {
  Ss64::gettext(field, fieldLength, *id, *k, "gettextn");
}
int32_t ss_lentext_(int32_t* id, int32_t* k) { return Ss32::lentext(*id, *k); }
int32_t s8_lentext_(int64_t* id, int32_t* k) { return Ss64::lentext(*id, *k); }
void ss_putatext_(int32_t* id, int32_t* k, int32_t* n, char const* text, int32_t length) {
  Ss32::putatext(*id, *k, *n, text, length);
}
void s8_putatext_(int64_t* id, int32_t* k, int32_t* n, char const* text, int32_t length) {
  Ss64::putatext(*id, *k, *n, text, length);
}
void ss_getatext_(char* field, int32_t fieldLength, int32_t* id, int32_t* k, int32_t* n) {
  Ss32::getatext(field, fieldLength, *id, *k, *n, "getatext");
}
void ss_getatextn_(char* field, int32_t fieldLength, int32_t* id, int32_t* k, int32_t* n) {
  Ss32::getatext(field, fieldLength, *id, *k, *n, "getatextn");
}
void s8_getatext_(char* field, int32_t fieldLength, int64_t* id, int32_t* k, int32_t* n) {
  Ss64::getatext(field, fieldLength, *id, *k, *n, "getatext");
}
void s8_getatextn_(char* field, int32_t fieldLength, int64_t* id, int32_t* k, int32_t* n) {
  Ss64::getatext(field, fieldLength, *id, *k, *n, "getatextn");
}

// The text is copied with its terminating NUL, so buffer must hold at least text.size() + 1 bytes.
void SS_gettextc(int32_t id, int32_t k, char* buffer) {
  std::string text = Ss32::text(id, k);
  std::memcpy(buffer, text.c_str(), text.size() + 1);
}
void S8_gettextc(int64_t id, int32_t k, char* buffer) {
  std::string text = Ss64::text(id, k);
  std::memcpy(buffer, text.c_str(), text.size() + 1);
}
void SS_puttextc(int32_t id, int32_t k, char const* text) {
  Ss32::puttext(id, k, text, static_cast<int32_t>(std::strlen(text)), false);
}
void S8_puttextc(int64_t id, int32_t k, char const* text) {
  Ss64::puttext(id, k, text, static_cast<int32_t>(std::strlen(text)), false);
}

int32_t ss_getcode_(int32_t* id, int32_t* k) { return Ss32::getcode(*id, *k); }
int32_t s8_getcode_(int64_t* id, int32_t* k) { return Ss64::getcode(*id, *k); }
int32_t ss_gettype_(int32_t* id, int32_t* k) { return Ss32::gettype(*id, *k); }
int32_t s8_gettype_(int64_t* id, int32_t* k) { return Ss64::gettype(*id, *k); }
void ss_puttype_(int32_t* id, int32_t* k, int32_t* code) { Ss32::puttype(*id, *k, *code); }
void s8_puttype_(int64_t* id, int32_t* k, int32_t* code) { Ss64::puttype(*id, *k, *code); }
void ss_delete_(int32_t* id, int32_t* k) { Ss32::del(*id, *k); }
void s8_delete_(int64_t* id, int32_t* k) { Ss64::del(*id, *k); }
// ss_remove_ and ss_remover_ both call the same remove, as do the two s8_ forms.
void ss_remove_(int32_t* id) { Ss32::remove(*id); }
void ss_remover_(int32_t* id) { Ss32::remove(*id); }
void s8_remove_(int64_t* id) { Ss64::remove(*id); }
void s8_remover_(int64_t* id) { Ss64::remove(*id); }
void ss_subremove_(int32_t* id, int32_t* k, int32_t* link, int32_t* sub) { Ss32::subremove(*id, *k, *link, *sub); }
void s8_subremove_(int64_t* id, int32_t* k, int32_t* link, int64_t* sub) { Ss64::subremove(*id, *k, *link, *sub); }
void ss_untalloc_(int32_t* id, int32_t* k) { Ss32::untalloc(*id, *k); }
void s8_untalloc_(int64_t* id, int32_t* k) { Ss64::untalloc(*id, *k); }
int32_t ss_size_(int32_t* id) { return Ss32::size(*id); }
int64_t s8_size_(int64_t* id) { return Ss64::size(*id); }
int32_t ss_slength_(int32_t* id) { return Ss32::slength(*id); }
int32_t s8_slength_(int64_t* id) { return Ss64::slength(*id); }
// Hands the id to registerTop. The 64-bit form below has an empty body.
void ss_root_(int32_t* id) { Ss32::registerTop(*id); }
void s8_root_(int64_t*) {}
void ss_verify_() { Ss32::verify(); }
void s8_verify_() { Ss64::verify(); }
}
