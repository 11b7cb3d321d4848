#ifndef BASELIB_BASE_TRACEBACK_H
#define BASELIB_BASE_TRACEBACK_H

#include <cstddef>
#include <cstdint>

// The traceback of the running process, printed on standard error when the
// base library aborts or reports a damaged heap:
//
//    Traceback:
//     #0  0x000055d0c4a1b2c9  ut_abort_+0x19  (/path/of/the/object)
//     ...
//
// one line per frame, at most the traceback level's number of frames
// (BTRACE_LEVEL when set, else the level given to linux_btrace_set_level,
// else 40). Frame addresses are named from the function symbols of the
// object they lie in: the running executable (read through "/proc/<pid>/exe",
// a 64-bit executable, position-independent or not) or a shared library,
// each read from its ELF file. Because the heap may be damaged when it runs,
// the traceback allocates nothing from it: its tables live in pages mapped
// from "/dev/zero" for the time of one traceback.
//
// A traceback is a diagnostic: when a file cannot be read or is not a
// usable ELF file, a line saying why is printed and the frames of that
// object go unnamed; it never ends the process.
extern "C" {

void traceback_();
void linux_btrace_set_level(int32_t level);
// Nothing to prepare: the frames are printed as they are named.
void linux_btrace_print();

// The tracer's memory: chunks of whole pages, each headed by its page count,
// its used bytes and a link to the chunk made before it (8 bytes each). A
// request of two pages or more gets a chunk of its own; smaller ones are
// carved, 8-byte aligned, from the first chunk with room, searching from the
// newest back (a request of n bytes takes n rounded down to a multiple of 8,
// plus 8). Null when no memory can be mapped.
int32_t trace_init_();  // 0, or -1 when "/dev/zero" cannot be opened
void trace_clean_();    // unmaps every chunk
void* trace_malloc(size_t size);
// Copies count bytes one by one.
void trace_memcpy(void* destination, void const* source, size_t count);
}

namespace Traceback {

// One function symbol: its name (in the tracer's memory) and its addresses
// in the running process.
struct Symbol {
  char const* name;
  uint64_t start;
  uint64_t end;
};

struct Table {
  Symbol* symbols = nullptr;
  size_t count = 0;
};

// Reads the function symbols (those defined in a section) of the ELF file
// at path, loaded at bias, into the tracer's memory (trace_init_ first).
// False, with a line on standard error saying why, when the file cannot be
// read or is no usable 64-bit ELF executable or library; the file is never
// read outside its length.
bool readSymbols(char const* path, uint64_t bias, Table& table);

// The traceback level in effect.
int32_t level();

}  // namespace Traceback

#endif
