#ifndef BASELIB_BASE_SSVALUEENTRIES_H
#define BASELIB_BASE_SSVALUEENTRIES_H

#include <cstdint>

// Value entry points of the structure system, for the base library's C
// callers: each takes values and NUL-terminated texts, hands the routine of
// the same name (SS_define -> ss_define_, S8_define -> s8_define_) the
// addresses of its own copies and the texts' lengths (strlen), and returns
// the routine's result unchanged. They add no checks of their own.
//
// The SS_ forms work on the 32-bit workspace, the S8_ forms on the 64-bit
// workspace with 64-bit ids (the 64-bit routines already answer 64-bit ids,
// which pass through as they are). Element numbers, entry numbers, counts
// and codes are 32-bit in both.
//
// The text getters (SS_gettext, S8_gettext, SS_getatext, S8_getatext) return
// a buffer from the system allocator holding the stored text and a NUL; the
// caller frees it.
extern "C" {

void SS_adopt(int32_t id, int32_t parent);
void SS_adoptarray(int32_t sourceId, int32_t sourceK, int32_t targetId, int32_t targetK);
int32_t SS_alloc(int32_t id, int32_t k, int32_t n);
int64_t S8_alloc(int64_t id, int32_t k, int32_t n);
int32_t SS_calloc(int32_t id, int32_t k, int32_t n);
int64_t S8_calloc(int64_t id, int32_t k, int32_t n);
int32_t SS_asize(int32_t id, int32_t k);
void SS_balloc(int32_t id, int32_t k, int32_t n, int32_t bytes);
void S8_balloc(int64_t id, int32_t k, int32_t n, int32_t bytes);
int32_t SS_define(int32_t parent, int32_t length, int32_t* codes);
int64_t S8_define(int64_t parent, int32_t length, int32_t* codes);
int32_t SS_defnth(int32_t id, int32_t k, int32_t n, int32_t length, int32_t* codes);
int64_t S8_defnth(int64_t id, int32_t k, int32_t n, int32_t length, int32_t* codes);
void SS_delete(int32_t id, int32_t k);
void S8_delete(int64_t id, int32_t k);
void SS_delnth(int32_t id, int32_t k, int32_t sub);
int32_t SS_getcode(int32_t id, int32_t k);
int32_t S8_getcode(int64_t id, int32_t k);
int32_t SS_getnth(int32_t id, int32_t k, int32_t n);
int64_t S8_getnth(int64_t id, int32_t k, int32_t n);
void SS_putnth(int32_t id, int32_t k, int32_t n, int32_t value);
int32_t SS_makenth(int32_t id, int32_t k, int32_t n);
int32_t SS_remnth(int32_t id, int32_t k, int32_t n);
int64_t S8_remnth(int64_t id, int32_t k, int32_t n);
int32_t SS_n(int32_t id, int32_t k);
int32_t S8_n(int64_t id, int32_t k);
int32_t SS_gettype(int32_t id, int32_t k);
void SS_puttype(int32_t id, int32_t k, int32_t code);
void S8_puttype(int64_t id, int32_t k, int32_t code);
double SS_getdouble(int32_t id, int32_t k);
void SS_putdouble(int32_t id, int32_t k, double value);
void SS_putadouble(int32_t id, int32_t k, int32_t n, double value);
void SS_puttext(int32_t id, int32_t k, char const* text);
void S8_puttext(int64_t id, int32_t k, char const* text);
char* SS_gettext(int32_t id, int32_t k);
char* S8_gettext(int64_t id, int32_t k);
int32_t SS_lentext(int32_t id, int32_t k);
void SS_putatext(int32_t id, int32_t k, int32_t n, char const* text);
char* SS_getatext(int32_t id, int32_t k, int32_t n);
char* S8_getatext(int64_t id, int32_t k, int32_t n);
int32_t SS_lenatext(int32_t id, int32_t k, int32_t n);
int32_t SS_storetext(char const* text);
void SS_storeatext(int32_t* location, int32_t n, char const* text);
void S8_storeatext(int64_t* location, int32_t n, char const* text);
void SS_sortatext(int32_t id, int32_t k);
void SS_sortaitext(int32_t id, int32_t k, int32_t companionId, int32_t companionK);
int32_t SS_textacopy(int32_t sourceId, int32_t sourceK, int32_t targetId, int32_t targetK);
int32_t SS_texteq(int32_t id1, int32_t k1, int32_t id2, int32_t k2);
int32_t SS_smatch(int32_t id, int32_t length, int32_t* codes);
int32_t SS_relocate(int32_t id, int32_t parent);
int32_t SS_parent(int32_t id);
int64_t S8_parent(int64_t id);
int32_t SS_size(int32_t id);
int64_t S8_size(int64_t id);
void SS_remove(int32_t id);
void S8_remove(int64_t id);
// The image (imageWords words from its offset 0) passes through as it is.
int32_t SS_locate(void const* image, int32_t rootOffset, int32_t parent, int32_t imageWords);
int64_t S8_locate(void const* image, int64_t rootOffset, int64_t parent, int64_t imageWords);
void SS_unlocate(int32_t id, int32_t base);
void S8_unlocate(int64_t id, int64_t base);
int32_t SS_attach(int32_t parent, int32_t options, char const* name);
int32_t SS_import(int32_t parent, int32_t attachment);
void SS_export(int32_t id, int32_t attachment);
void SS_commit(int32_t attachment);
void SS_inputopt(char const* name, int32_t options, int32_t* result);

// Direct readers of the workspace.
// The length word of a structure (0 for an id that names none).
int32_t SS_slength(int32_t id);
// The first user element: 4.
int32_t SS_first();
// Entry i (from 1) of the array held in element k (64-bit: its low 32 bits).
int32_t SS_getabuf(int32_t id, int32_t k, int32_t i);
int32_t S8_getabuf(int64_t id, int32_t k, int32_t i);

// By-reference entries into value routines.
void ss_getdoublec_(int32_t* id, int32_t* k, double* out);
void ss_getlongc_(int32_t* id, int32_t* k, int64_t* out);
}

#endif
