// The by-reference routines of the structure operations and of the
// consistency check.
#include <cstring>

#include "baselib/base/ErFacility.h"
#include "baselib/base/SsStructure.h"
#include "baselib/base/SsWorkspace.h"
#include "baselib/base/UtMemory.h"

extern "C" {

// Each by-reference entry dereferences its pointer arguments and forwards to Ss32 for the ss_
// names or Ss64 for the s8_ names. Code tables and text buffers are passed through as pointers.
int32_t ss_allocate_(int32_t* id, int32_t* k, int32_t* n, int32_t* clear) {
  return Ss32::allocate(*id, *k, *n, *clear);
}
int64_t s8_allocate_(int64_t* id, int32_t* k, int32_t* n, int32_t* clear) {
  return Ss64::allocate(*id, *k, *n, *clear);
}
int32_t ss_calloc_(int32_t* id, int32_t* k, int32_t* n) { return Ss32::calloc(*id, *k, *n); }
int64_t s8_calloc_(int64_t* id, int32_t* k, int32_t* n) { return Ss64::calloc(*id, *k, *n); }
void ss_balloc_(int32_t* id, int32_t* k, int32_t* i, int32_t* bytes) { Ss32::balloc(*id, *k, *i, *bytes); }
void s8_balloc_(int64_t* id, int32_t* k, int32_t* i, int32_t* bytes) { Ss64::balloc(*id, *k, *i, *bytes); }
int32_t ss_allocb_(int32_t* id, int32_t* k, int32_t* n) { return Ss32::allocb(*id, *k, *n); }
int64_t s8_allocb_(int64_t* id, int32_t* k, int32_t* n) { return Ss64::allocb(*id, *k, *n); }
// The struct id is checked here, before bitload reads the code array, and a bad id is reported
// under the routine's own name.
void ss_bitload_(int32_t* id, int32_t* codes) {
  if (!Ss32::valid(*id)) ErFacility::failCall("SS_bitload", 0, "Bad struct id");
  Ss32::bitload(*id, codes);
}
void s8_bitload_(int64_t* id, int32_t* codes) {
  if (!Ss64::valid(*id)) ErFacility::failCall("S8_bitload", 0, "Bad struct id");
  Ss64::bitload(*id, codes);
}
void ss_putcode_(int32_t* id, int32_t* k, int32_t* j, int32_t* code) { Ss32::putcode(*id, *k, *j, *code); }
void s8_putcode_(int64_t* id, int32_t* k, int32_t* j, int32_t* code) { Ss64::putcode(*id, *k, *j, *code); }
void ss_unalloc_(int32_t* id, int32_t* k) { Ss32::unalloc(*id, *k); }
void s8_unalloc_(int64_t* id, int32_t* k) { Ss64::unalloc(*id, *k); }
void ss_adopt_(int32_t* id, int32_t* parent) { Ss32::adopt(*id, *parent); }
void s8_adopt_(int64_t* id, int64_t* parent) { Ss64::adopt(*id, *parent); }
void ss_adoptarray_(int32_t* sourceId, int32_t* sourceK, int32_t* targetId, int32_t* targetK) {
  Ss32::adoptarray(*sourceId, *sourceK, *targetId, *targetK);
}
void s8_adoptarray_(int64_t* sourceId, int32_t* sourceK, int64_t* targetId, int32_t* targetK) {
  Ss64::adoptarray(*sourceId, *sourceK, *targetId, *targetK);
}
int32_t ss_relocate_(int32_t* id, int32_t* parent) { return Ss32::relocate(*id, *parent); }
int64_t s8_relocate_(int64_t* id, int64_t* parent) { return Ss64::relocate(*id, *parent); }
int32_t ss_makenth_(int32_t* id, int32_t* k, int32_t* n) { return Ss32::makenth(*id, *k, *n); }
int64_t s8_makenth_(int64_t* id, int32_t* k, int32_t* n) { return Ss64::makenth(*id, *k, *n); }
int32_t ss_remnth_(int32_t* id, int32_t* k, int32_t* n) { return Ss32::remnth(*id, *k, *n); }
int64_t s8_remnth_(int64_t* id, int32_t* k, int32_t* n) { return Ss64::remnth(*id, *k, *n); }
// Only the code table stays a pointer. parent, k, link and length are dereferenced.
int32_t ss_subdefine_(int32_t* parent, int32_t* k, int32_t* link, int32_t* length, int32_t* codes) {
  return Ss32::subdefine(*parent, *k, *link, *length, codes);
}
int64_t s8_subdefine_(int64_t* parent, int32_t* k, int32_t* link, int32_t* length, int32_t* codes) {
  return Ss64::subdefine(*parent, *k, *link, *length, codes);
}
int32_t ss_smatch_(int32_t* id, int32_t* length, int32_t* codes) { return Ss32::smatch(*id, *length, codes); }
int32_t s8_smatch_(int64_t* id, int32_t* length, int32_t* codes) { return Ss64::smatch(*id, *length, codes); }

int64_t ss_getlong_(int32_t* id, int32_t* k) {
  // Word id + 1 holds the element count. The check therefore needs both k and k + 1 inside it:
  // with 10 elements, k may run from 0 to 8.
  if (!Ss32::valid(*id) || *k < 0 || *k + 1 >= Ss32::word(*id + 1))
    ErFacility::failCall("SS_getlong", 0, "Illegal element number %d", *k);
  int64_t value;
  // memcpy joins the two 32-bit words, element k first, into an int64 without needing 8-byte
  // alignment of the workspace address. This routine exists only for the 32-bit workspace.
  std::memcpy(&value, &Ss32::word(*id + *k), sizeof value);
  return value;
}

int32_t ss_parent_(int32_t* id) { return Ss32::parent(*id); }
int64_t s8_parent_(int64_t* id) { return Ss64::parent(*id); }
void ss_null_(int32_t* id) { Ss32::null(*id); }
// The 64-bit form accepts an id and has an empty body.
void s8_null_(int64_t*) {}
// Returns 0 until the workspace arena reports ready, and the root structure's id after that.
int32_t ss_base_() { return WorkspaceArena::instance().isReady() ? Ss32::root() : 0; }
int64_t s8_base_() { return WorkspaceArena::instance().isReady() ? Ss64::root() : 0; }
void* ss_loc_() { return UtMemory::base32(); }

void ss_ih_() {
  char* base = UtMemory::base32();
  // The views point one word before the base, so ih[1] is the first workspace word and index 0 is
  // never used.
  ih = reinterpret_cast<int32_t*>(base) - 1;
  rh = reinterpret_cast<float*>(base) - 1;
  // The debug flag is taken from workspace word 2 when the views are set. A later change to that
  // word does not reach SSDEBUG until ss_ih_ runs again.
  SSDEBUG = ih[2];
}

// The base comes from the caller, and i4h, r4h, i8h and r8h all start one unit of their own width
// before it. SSDEBUG is not touched here.
void s8_ih_(void* block) {
  char* base = static_cast<char*>(block);
  i4h = reinterpret_cast<int32_t*>(base) - 1;
  r4h = reinterpret_cast<float*>(base) - 1;
  i8h = reinterpret_cast<int64_t*>(base) - 1;
  r8h = reinterpret_cast<double*>(base) - 1;
}

// Returns the result of the consistency check on the tree at id. The tests expect 0 for a whole
// tree.
int32_t ss_verifyc_(int32_t* id) { return Ss32::verifyc(*id); }
int32_t s8_verifyc_(int64_t* id) { return Ss64::verifyc(*id); }
}
