#ifndef BASELIB_BASE_SSCODE_H
#define BASELIB_BASE_SSCODE_H

// The element codes of structures: what each element of a structure holds,
// 4 bits an element in the structure's code table (eight codes a 32-bit code
// word, element k in word k / 8 at bits 28 - 4 * (k % 8), element 0 in the
// most significant four bits). Elements 0 to 2 are always integers and
// element 3 the code table itself. An array's block type word is the
// negative of its code (SsWorkspace::typeWord).
//
// FT_DOUBLE, FT_TEXTA, FT_BITMAPA, FT_INTA, FT_FLOATA, FT_DOUBLEA, FT_TEXTPA,
// FT_SDA and FT_BUFFERA (with FT_I4A and FT_R4A for the 64-bit workspace)
// are the codes' own names; the others follow their pattern.
//
//   switch (SsCode::of(codes, k)) { case SsCode::FT_TEXTA: ...; case SsCode::FT_STRUCT: ... }

#include <cstdint>

namespace SsCode {

constexpr int32_t FT_UNDEF = 0;  // undefined: holds nothing
constexpr int32_t FT_INT = 1;    // an integer (64-bit in the 64-bit workspace)
constexpr int32_t FT_REAL = 2;   // a real (a double in the 64-bit workspace)
// 32-bit workspace: a double, this element and the next together, low word first.
constexpr int32_t FT_DOUBLE = 3;
// 64-bit workspace: i4(*), an array of 32-bit integers packed two a word,
// held by its position in 32-bit units.
constexpr int32_t FT_I4A = 3;
constexpr int32_t FT_TEXTA = 4;    // a text block
constexpr int32_t FT_STRUCT = 5;   // a sub-structure, owned
constexpr int32_t FT_REF = 6;      // a structure referred to, not owned
constexpr int32_t FT_TEMPA = 7;    // temp(*): one byte buffer (64-bit: held in 32-bit units)
constexpr int32_t FT_BITMAPA = 8;  // a bitmap block (a code table)
constexpr int32_t FT_INTA = 9;     // int(*)
constexpr int32_t FT_FLOATA = 10;  // float(*)
// 32-bit workspace: double(*), two words an entry.
constexpr int32_t FT_DOUBLEA = 11;
// 64-bit workspace: r4(*), 32-bit reals packed two a word, held by its
// position in 32-bit units.
constexpr int32_t FT_R4A = 11;
constexpr int32_t FT_TEXTPA = 12;   // text(*): entries are text blocks
constexpr int32_t FT_STRUCTA = 13;  // struct(*): entries are owned sub-structures
// SD array: sub-structures in two halves, the first the members in memory,
// the second their positions in the structure file they were read from.
constexpr int32_t FT_SDA = 14;
constexpr int32_t FT_BUFFERA = 15;  // buffer(*): entries are byte buffers

// The codes of the packed 32-bit arrays of the 64-bit workspace (i4(*) and
// r4(*)), whose elements hold positions in 32-bit units.
constexpr bool packs32(int32_t code) { return code == FT_I4A || code == FT_R4A; }

// The code of element k in a table of 32-bit code words.
constexpr int32_t of(uint32_t const* words, int32_t k) {
  return static_cast<int32_t>((words[k / 8] >> (28 - 4 * (k % 8))) & 0xF);
}

// Sets the code of element k in a table of 32-bit code words.
inline void set(uint32_t* words, int32_t k, int32_t code) {
  int shift = 28 - 4 * (k % 8);
  words[k / 8] = (words[k / 8] & ~(uint32_t(0xF) << shift)) | (static_cast<uint32_t>(code & 0xF) << shift);
}

}  // namespace SsCode

#endif
