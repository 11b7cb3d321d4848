#ifndef BASELIB_BASE_SSCODE_H
#define BASELIB_BASE_SSCODE_H

// The element codes of structures: what each element of a structure holds,
// 4 bits an element in the structure's code table (eight codes a 32-bit code
// word, element k in word k / 8 at bits 28 - 4 * (k % 8), element 0 in the
// most significant four bits). Elements 0 to 2 are always integers and
// element 3 the code table itself.
//
//   switch (SsCode::of(codes, k)) { case SsCode::text: ...; case SsCode::owned: ... }

#include <cstdint>

namespace SsCode {

constexpr int32_t none = 0;      // undefined: holds nothing
constexpr int32_t integer = 1;   // an integer (64-bit in the 64-bit workspace)
constexpr int32_t real = 2;      // a real (a double in the 64-bit workspace)
// 32-bit workspace: a double, this element and the next together, low word
// first; 64-bit workspace: i4(*), an array of 32-bit integers packed two a
// word, held by its position in 32-bit units.
constexpr int32_t doubleOrI4s = 3;
constexpr int32_t text = 4;          // a text block
constexpr int32_t owned = 5;         // a sub-structure, owned
constexpr int32_t reference = 6;     // a structure referred to, not owned
constexpr int32_t byteBuffer = 7;    // temp(*): one byte buffer (64-bit: in 32-bit units)
constexpr int32_t bitmap = 8;        // a bitmap block (a code table)
constexpr int32_t integers = 9;      // int(*)
constexpr int32_t reals = 10;        // float(*)
// 32-bit workspace: double(*), two words an entry; 64-bit workspace: r4(*),
// 32-bit reals packed two a word, held by its position in 32-bit units.
constexpr int32_t doublesOrR4s = 11;
constexpr int32_t texts = 12;       // text(*): entries are text blocks
constexpr int32_t structures = 13;  // struct(*): entries are owned sub-structures
// SD array: sub-structures in two halves, the first the members in memory,
// the second their positions in the structure file they were read from.
constexpr int32_t sdArray = 14;
constexpr int32_t buffers = 15;  // buffer(*): entries are byte buffers

// The codes of the packed 32-bit arrays of the 64-bit workspace (i4(*) and
// r4(*)), whose elements hold positions in 32-bit units.
constexpr bool packs32(int32_t code) { return code == doubleOrI4s || code == doublesOrR4s; }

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
