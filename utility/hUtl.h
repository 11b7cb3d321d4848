#ifndef UTILITY_HUTL_H
#define UTILITY_HUTL_H

#include <cstdio>
#include <list>

#include "utility/hString.h"

// Process-wide helpers of the utility library.
namespace hUtl {

// --- 64-bit format fix-up and formatted output -----------------------------
// Rewrites "%lld" (also with a width or flags: "%8lld", "%-8lld") into "%d"
// so that formats may print 32-bit instance numbers with "%lld". Returns -1.
int reformatInt64(hString& format);
// A copy of format passed through reformatInt64; when that raises, the fatal
// report "Exception while printing format ..." with the given origin.
hString rewriteFormat(char const* origin, char const* format);
int sprintf(char* out, char const* format, ...);
int fprintf(FILE* stream, char const* format, ...);
int printf(char const* format, ...);

// --- process basics ---------------------------------------------------------
// True and value set when the variable exists (an empty value counts).
bool getenv(char const* name, hString& value);
// Puts name=value into the environment; the block is kept by the C library.
int putenv(char const* name, hString const& value);
int gethostname(char* buf, unsigned len);
// This host's name, lower case, read once per process.
hString const& gethostname();
int getpid();
// Runs the stack-dump program on this process (the stack print of fatal reports).
void printStack();
int getStack(hString& text);
int getStackDumpWin32(hString& text, bool full);
void setProgramArguments(int argc, char const* const* argv);
std::list<hString> const& getProgramArguments();
hString getProgramName();

// --- process, host and file utilities ----------------------------------------

// --- numeric helpers, dumps and console prompts -------------------------------

}  // namespace hUtl

#endif
