#ifndef BASELIB_BASE_SSSTRUCTURE_H
#define BASELIB_BASE_SSSTRUCTURE_H

#include <cstdint>

// The structure system: every object of the base library is a structure in
// one of two process-wide word workspaces, named by the index of its first
// word (its id; 0 means none). The ss_ routines work on the 32-bit
// workspace, the s8_ twins on the 64-bit workspace (64-bit ids; element
// numbers, entry numbers and counts stay 32-bit). Every argument is passed
// by reference; texts are blank-padded fields whose lengths follow the other
// arguments, and a text-valued routine takes its result field and length
// first. Element numbers count from 0 (user elements from 4), entries from 1.
// A logical result is -1 for true and 0 for false.
//
// Element codes: 0 undefined, 1 integer, 2 real, 3 double (64-bit: i4(*)),
// 4 text, 5 sub-structure, 6 reference, 7 byte buffer, 8 code table,
// 9 int(*), 10 float(*), 11 double(*) (64-bit: r4(*)), 12 text(*),
// 13 struct(*), 14 SD array, 15 buffer(*).
extern "C" {

// The C views of the workspaces: element i is word i counted from 1.
extern int32_t* ih;
extern float* rh;
extern int32_t* i4h;
extern float* r4h;
extern int64_t* i8h;
extern double* r8h;
extern int32_t SSDEBUG;

// --- structures -------------------------------------------------------------
int32_t ss_init_();
int64_t s8_init_();
void SS_initc(int32_t* root);
int32_t ss_define_(int32_t* parent, int32_t* length, int32_t* codes);
int64_t s8_define_(int64_t* parent, int32_t* length, int32_t* codes);
int32_t ss_def_(int32_t* length, int32_t* codes);
int64_t s8_def_(int32_t* length, int32_t* codes);
int32_t ss_defnth_(int32_t* id, int32_t* k, int32_t* n, int32_t* length, int32_t* codes);
int64_t s8_defnth_(int64_t* id, int32_t* k, int32_t* n, int32_t* length, int32_t* codes);
int32_t ss_alloc_(int32_t* id, int32_t* k, int32_t* n);
int64_t s8_alloc_(int64_t* id, int32_t* k, int32_t* n);
int32_t ss_asize_(int32_t* id, int32_t* k);
int32_t s8_asize_(int64_t* id, int32_t* k);
int32_t ss_n_(int32_t* id, int32_t* k);
int32_t s8_n_(int64_t* id, int32_t* k);
int32_t ss_getnth_(int32_t* id, int32_t* k, int32_t* n);
int64_t s8_getnth_(int64_t* id, int32_t* k, int32_t* n);
void ss_putnth_(int32_t* id, int32_t* k, int32_t* n, int32_t* value);
void s8_putnth_(int64_t* id, int32_t* k, int32_t* n, int32_t* value);
void s8_putnth8_(int64_t* id, int32_t* k, int32_t* n, int64_t* value);
void ss_delnth_(int32_t* id, int32_t* k, int32_t* sub);
void s8_delnth_(int64_t* id, int32_t* k, int64_t* sub);
double ss_getdouble_(int32_t* id, int32_t* k);
void ss_putdouble_(int32_t* id, int32_t* k, double* value);
double ss_getadouble_(int32_t* id, int32_t* k, int32_t* n);
void ss_putadouble_(int32_t* id, int32_t* k, int32_t* n, double* value);

// --- texts --------------------------------------------------------------------
void ss_puttext_(int32_t* id, int32_t* k, char const* text, int32_t length);
void s8_puttext_(int64_t* id, int32_t* k, char const* text, int32_t length);
void ss_gettext_(char* field, int32_t fieldLength, int32_t* id, int32_t* k);
void ss_gettextn_(char* field, int32_t fieldLength, int32_t* id, int32_t* k);
void s8_gettext_(char* field, int32_t fieldLength, int64_t* id, int32_t* k);
void s8_gettextn_(char* field, int32_t fieldLength, int64_t* id, int32_t* k);
int32_t ss_lentext_(int32_t* id, int32_t* k);
int32_t s8_lentext_(int64_t* id, int32_t* k);
void ss_putatext_(int32_t* id, int32_t* k, int32_t* n, char const* text, int32_t length);
void s8_putatext_(int64_t* id, int32_t* k, int32_t* n, char const* text, int32_t length);
void ss_getatext_(char* field, int32_t fieldLength, int32_t* id, int32_t* k, int32_t* n);
void ss_getatextn_(char* field, int32_t fieldLength, int32_t* id, int32_t* k, int32_t* n);
void s8_getatext_(char* field, int32_t fieldLength, int64_t* id, int32_t* k, int32_t* n);
void s8_getatextn_(char* field, int32_t fieldLength, int64_t* id, int32_t* k, int32_t* n);
// Value forms with NUL-terminated texts (the buffer holds length + 1 bytes);
// SS_puttextc keeps trailing blanks and stores an empty text as length 0.
void SS_gettextc(int32_t id, int32_t k, char* buffer);
void S8_gettextc(int64_t id, int32_t k, char* buffer);
void SS_puttextc(int32_t id, int32_t k, char const* text);
void S8_puttextc(int64_t id, int32_t k, char const* text);

// --- codes, deleting, removing --------------------------------------------------
int32_t ss_getcode_(int32_t* id, int32_t* k);
int32_t s8_getcode_(int64_t* id, int32_t* k);
int32_t ss_gettype_(int32_t* id, int32_t* k);
int32_t s8_gettype_(int64_t* id, int32_t* k);
void ss_puttype_(int32_t* id, int32_t* k, int32_t* code);
void s8_puttype_(int64_t* id, int32_t* k, int32_t* code);
void ss_delete_(int32_t* id, int32_t* k);
void s8_delete_(int64_t* id, int32_t* k);
void ss_remove_(int32_t* id);
void ss_remover_(int32_t* id);
void s8_remove_(int64_t* id);
void s8_remover_(int64_t* id);
void ss_subremove_(int32_t* id, int32_t* k, int32_t* link, int32_t* sub);
void s8_subremove_(int64_t* id, int32_t* k, int32_t* link, int64_t* sub);
void ss_untalloc_(int32_t* id, int32_t* k);
void s8_untalloc_(int64_t* id, int32_t* k);
int32_t ss_size_(int32_t* id);
int64_t s8_size_(int64_t* id);
int32_t ss_slength_(int32_t* id);
int32_t s8_slength_(int64_t* id);
void ss_root_(int32_t* id);
void s8_root_(int64_t* id);
// Checks the common area and the root and walks the workspace; a damaged
// heap ends the process.
void ss_verify_();
void s8_verify_();

// --- structure operations ---------------------------------------------------------
int32_t ss_allocate_(int32_t* id, int32_t* k, int32_t* n, int32_t* clear);
int64_t s8_allocate_(int64_t* id, int32_t* k, int32_t* n, int32_t* clear);
int32_t ss_calloc_(int32_t* id, int32_t* k, int32_t* n);
int64_t s8_calloc_(int64_t* id, int32_t* k, int32_t* n);
void ss_balloc_(int32_t* id, int32_t* k, int32_t* i, int32_t* bytes);
void s8_balloc_(int64_t* id, int32_t* k, int32_t* i, int32_t* bytes);
int32_t ss_allocb_(int32_t* id, int32_t* k, int32_t* n);
int64_t s8_allocb_(int64_t* id, int32_t* k, int32_t* n);
void ss_bitload_(int32_t* id, int32_t* codes);
void s8_bitload_(int64_t* id, int32_t* codes);
void ss_putcode_(int32_t* id, int32_t* k, int32_t* j, int32_t* code);
void s8_putcode_(int64_t* id, int32_t* k, int32_t* j, int32_t* code);
void ss_unalloc_(int32_t* id, int32_t* k);
void s8_unalloc_(int64_t* id, int32_t* k);
void ss_adopt_(int32_t* id, int32_t* parent);
void s8_adopt_(int64_t* id, int64_t* parent);
void ss_adoptarray_(int32_t* sourceId, int32_t* sourceK, int32_t* targetId, int32_t* targetK);
void s8_adoptarray_(int64_t* sourceId, int32_t* sourceK, int64_t* targetId, int32_t* targetK);
int32_t ss_relocate_(int32_t* id, int32_t* parent);
int64_t s8_relocate_(int64_t* id, int64_t* parent);
int32_t ss_makenth_(int32_t* id, int32_t* k, int32_t* n);
int64_t s8_makenth_(int64_t* id, int32_t* k, int32_t* n);
int32_t ss_remnth_(int32_t* id, int32_t* k, int32_t* n);
int64_t s8_remnth_(int64_t* id, int32_t* k, int32_t* n);
int32_t ss_subdefine_(int32_t* parent, int32_t* k, int32_t* link, int32_t* length, int32_t* codes);
int64_t s8_subdefine_(int64_t* parent, int32_t* k, int32_t* link, int32_t* length, int32_t* codes);
int32_t ss_smatch_(int32_t* id, int32_t* length, int32_t* codes);
int32_t s8_smatch_(int64_t* id, int32_t* length, int32_t* codes);
int64_t ss_getlong_(int32_t* id, int32_t* k);
int32_t ss_parent_(int32_t* id);
int64_t s8_parent_(int64_t* id);
void ss_null_(int32_t* id);
void s8_null_(int64_t* id);
int32_t ss_base_();
int64_t s8_base_();
void* ss_loc_();
void ss_ih_();
void s8_ih_(void* block);

// --- consistency check ------------------------------------------------------------
// Faults found in the tree of id, one printed line each.
int32_t ss_verifyc_(int32_t* id);
int32_t s8_verifyc_(int64_t* id);
}

#endif
