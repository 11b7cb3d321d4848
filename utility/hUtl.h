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

// --- ping and spawn commands --------------------------------------------------
// Runs the command on this host, after the first value of the system property
// UTL / HSPAWNSCRIPT and a blank when that property is set.
void vspawn(hString const& command);
// Runs the ping command of the property table (UTL / PING, else "hping %s",
// read on the first call and kept) with the host quoted for the shell; true
// when it exits with status 1.
bool ping(char const* host);

// --- job context and process helpers -------------------------------------------
// The job context of a batch job, passed in the environment: the numbers are
// read as signed 64-bit decimals (unset or blank gives 0), the texts as they
// stand (unset gives empty).
long long getHeskJobNumber();
long long getHeskJobID();
long long getHeskJobDeckID();
void setHeskJobNumber(long long number);
void setHeskJobID(long long id);
void setHeskJobDeckID(long long id);
hString getHeskJobDeckName();
void setHeskJobDeckName(hString const& name);
hString getHeskFullProjectName();
void setHeskFullProjectName(hString const& name);
// Kept in the process.
int getHeskJobStep();
void setHeskJobStep(int step);
bool isHeskBatchJob();
void setHeskBatchJob(bool batch);

// HESKSERVER (HESKDEVSERVER) when not blank, else the production (development)
// database of the default database entry, else the built-in server of this
// host's domain; fatal for a domain not in the built-in table.
hString getDefaultServer();
hString getDefaultDevServer();
// The name of the directory above "rel" in the release directory
// (/a/b/rel/ gives b); empty when there is none.
hString getRelease();

// The handler of fatal signals: reports the signal and a stack trace on
// standard error, then aborts (SIGSEGV) or exits with the signal number.
void signalHandler(int signal);
// The new-handler of exhausted memory: uninstalls itself, reports on standard
// error and throws std::bad_alloc.
void outOfMemoryHandler();
// Start-up of a host program: umask 0, no memory-mapped allocator blocks,
// the new-handler; on the first call also MORVAT_FONT_PATH and, when asked,
// the signal handler for SIGHUP, SIGQUIT, SIGILL, SIGFPE, SIGSEGV, SIGTERM,
// SIGBUS and SIGSYS. Nothing of it runs unless a host program calls it.
void startHesk(bool installSignalHandler);

// --- build stamp --------------------------------------------------------------
// The build number of the library, a text of digits.
hString getBuildNumber();
// "Linked on <machine> for <platform> by <user> on <date time> using rel/lib
// from build <number>".
hString getLinkDate();

}  // namespace hUtl

#endif
