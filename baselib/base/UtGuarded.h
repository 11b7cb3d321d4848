#ifndef BASELIB_BASE_UTGUARDED_H
#define BASELIB_BASE_UTGUARDED_H

#include <cstdint>

// Guarded heap blocks for the rest of kelvoaccess. Every block comes from the
// process heap with guard words around the caller's bytes, laid out in 8-byte
// words:
//
//   offset 0               the size n (64-bit)
//   offset 8               head guard 0xF0F0F0F0F0F0F0F0
//   offset 16              the caller's n bytes, rounded up to a multiple of 8
//   offset 16 + round8(n)  tail guard 0xF1F1F1F1F1F1F1F1
//   offset 24 + round8(n)  the size n again
//
// so a block takes round8(n) + 32 bytes. A released block gets the guards
// 0x70707070... and 0x71717171... before its memory goes back to the heap.
//
// The allocator also keeps the set of blocks it has handed out, so that a
// pointer it never returned, or one released already, is refused without
// reading the memory in front of it (which may no longer be mapped).
//
// Failures are fatal reports of the message facility (Message::fatal, which
// raises UtlExcept with the default handler chain).
namespace UT {

// Blocks of n bytes; the heap refusing is a fatal report.
void* malloc(uint32_t n);
void* bigMalloc(uint32_t n);
// n x m zeroed bytes, guarded as one block of n x m.
void* calloc(uint32_t n, uint32_t m);
// As malloc, but null when the heap refuses.
void* tryAlloc(uint32_t n);
// Checks the guards and releases the block.
void free(void* p);
// Checks the old block like free (null: none), resizes it to n bytes and
// returns the new user pointer; when the heap refuses, the old block stays
// valid and the report is fatal.
void* realloc(void* p, uint32_t n);
void* bigRealloc(void* p, uint32_t n);
// Checks the workspace memory (UT_verify).
void verify();
// Flushes the output unit of that number (6 standard output, 0 standard error).
void fortranFlush(int unit);
// Flushes unit 6, then standard output and standard error.
void flushPrintOutputs();

}  // namespace UT

#endif
