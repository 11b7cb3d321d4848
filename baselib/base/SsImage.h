#ifndef BASELIB_BASE_SSIMAGE_H
#define BASELIB_BASE_SSIMAGE_H

#include <cstdint>

// Structure images: a tree of structures flattened into one run of words
// that another process can rebuild, every id replaced by the word offset of
// what it names inside the image (ss_ on the 32-bit workspace, s8_ on the
// 64-bit one; the image's words have the workspace's width).
//
// Every structure of the tree appears once, as its L words: its own offset,
// L, the offset of the structure it was reached from (the root: its own
// offset) and the offset of its code table, then its elements. Every block
// it owns appears once, whole: type, size as in the workspace, the offset
// of the structure it was reached from, then its data words; the element
// holds the offset of the block's first data word (in the 64-bit image the
// i4(*) and r4(*) positions are in 32-bit units: 2q - 1 for offset q).
// References are followed like sub-structures and flattened once; byte
// buffers and buffer(*) arrays are not carried (their elements are 0), nor
// are the words of elements of codes 0, 7 and 8 (written as 0). The image
// fits in ss_size_ words as long as every reference points into the tree.
//
// An image comes from another process, so rebuilding trusts nothing in it:
// every offset, length, block type and size is checked against the image's
// length before anything is built, each block and each owned structure may
// be used once only, and the structures' ownership must form a tree. A bad
// image is refused (the call fails with "Bad structure image (...)."),
// nothing of it is built, and nothing outside it is read. The image itself
// is never written.
extern "C" {

// Flattens the tree of the structure into the workspace, offset o at word
// base + o (0-based offsets, the root's parent word 0).
void ss_unlocate_(int32_t* id, int32_t* base);
void s8_unlocate_(int64_t* id, int64_t* base);
// The same with 1-based offsets: offset o at word base - 1 + o.
void ss_unlocate1_(int32_t* id, int32_t* base);
void s8_unlocate1_(int64_t* id, int64_t* base);

// Rebuilds the tree whose root lies at the root offset of the image (the
// address of offset 0, imageWords words long from there) as new structures
// under the parent; returns the new root's id. ss_locate_ takes the image as
// written in the other byte order when the root's length word, read as it
// stands, exceeds 1,000,000 (or is below 4 while its byte reversal is a
// length from 4 to 1,000,000); s8_locate_ never swaps. The locates forms take
// the byte order from the caller (swap not 0: the other order).
int32_t ss_locate_(void const* image, int32_t* rootOffset, int32_t* parent, int32_t* imageWords);
int64_t s8_locate_(void const* image, int64_t* rootOffset, int64_t* parent, int64_t* imageWords);
int32_t ss_locates_(void const* image, int32_t* rootOffset, int32_t* parent, int32_t* swap, int32_t* imageWords);
int64_t s8_locates_(void const* image, int64_t* rootOffset, int64_t* parent, int32_t* swap, int64_t* imageWords);

// Reverses the four bytes of each of count 32-bit words in place.
void big2lit(void* words, int32_t count);
// Writes each of count 32-bit words (8-byte values) of the source, bytes
// reversed, to the destination.
void SS_big2lito(void const* source, void* destination, int32_t count);
void SS_big2lit8o(void const* source, void* destination, int32_t count);
}

#endif
