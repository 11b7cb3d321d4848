#ifndef BASELIB_BASE_UTPROCESS_H
#define BASELIB_BASE_UTPROCESS_H

#include <cstdint>

// The utility library's start-up and the process services of the base
// library: orderly stop and exit, fork, sleep, signal actions and the
// blocked-signal mask, commands run without a shell or on another host, the
// batch printer, the terminal test and the text of a system error. The
// lower-case routines take every argument by reference (texts blank padded,
// their lengths last); the upper-case ones take values and terminated texts.
// A logical result is -1 for true and 0 for false.
//
// The library lives inside the application's process: nothing here acts at
// load. Floating-point traps are set only by the start-up (through
// UT_fpmode, when the site asks for them) and signal actions only by an
// explicit UT_signal. A request that fails (an unknown action, a fork the
// system refuses, a site parameter that is missing) fails the call with a
// fatal report of the message facility (UtlExcept); only the abort and the
// exit routines end the process.
extern "C" {

// The child flag: -1 in a process made by ut_fork_, 0 otherwise.
extern int32_t UT_IAMACHILD;

// Start-up, first call only: the 32-bit and 64-bit structure workspaces,
// the site parameters (sg_open_ with the site name; a status other than 0 or
// -5 fails the call " Unsuccessful SG_open." with the status in 9 columns),
// the floating-point mode, operator debugging when OPDEBUG is set, and usage
// accounting. UT_kelvo passes an empty name on as one blank.
void ut_kelvo_(char const* site, int32_t siteLength);
void UT_kelvo(char const* site);

// Enables the traps for invalid operation, division by zero and overflow
// when the site parameter UT_FPECHECK, upper-cased, is exactly "YES" (for
// the calling thread, as the processor keeps the mode per thread).
void UT_fpmode();
void ut_fpmode_();

// Flushes standard output and standard error, prints a traceback and ends
// the process through ut_exit_ with status 1.
[[noreturn]] void ut_abort_();
[[noreturn]] void UT_abort();
// Ends the process with the status; outside a child made by ut_fork_ the
// accounting record is closed and the shared-memory segments removed first.
[[noreturn]] void ut_exit_(int32_t* status);
// Ends the process with the status, nothing else.
[[noreturn]] void UT_exit(int32_t status);
// fork: 0 in the child (which gets the child flag), the child's id in the
// parent; failure fails the call "Error %d forking process." (UT_fork, 7).
int32_t ut_fork_();
// Sleeps the whole time, resuming after interruptions.
void ut_sleep_(int32_t* seconds);
void UT_sleep(int32_t seconds);

// Signal actions: -1 installs the handler, 0 ignores the signal, 1 restores
// the default (empty mask, no flags); signals above 31 are left alone. An
// unknown action or a refused installation fails the call.
typedef void (*UtSignalHandler)(int);
void UT_signal(int32_t signal, UtSignalHandler handler, int32_t action);
void ut_signal_(int32_t* signal, UtSignalHandler handler, int32_t* action);
// The action in place (1 default, 0 ignored, -1 handled) and the handler (null
// unless handled).
UtSignalHandler UT_qsignal(int32_t signal, int32_t* action);
UtSignalHandler ut_qsignal_(int32_t* signal, int32_t* action);
// Replaces the calling thread's blocked-signal mask (bit s - 1 for signal s)
// and returns the previous one.
int32_t UT_sigblock(int32_t mask);
int32_t ut_sigblock_(int32_t* mask);

// Runs a command without a shell: blank-separated words, the first the
// program (looked for along PATH); a word in double (single) quotes is one
// argument, blanks included; "<name" reads standard input from the file;
// ">name" writes standard output to it (created with 0666 before the
// file-creation mask, emptied first), ">>name" appends, ">&name" and ">>&name"
// send standard error there too; a "&" in the last argument (unless it is
// quoted; else in the input, then the output name) runs the command in the
// background and is cut off with what follows it. Returns 0 once the command has ended (at
// once for a background command, which is never left as a zombie), whatever
// its exit status; -1 when no process could be made or there is no program.
// A program that cannot be run is reported by the child on standard error.
// A leading "exec" word is dropped, as a shell would drop it.
int32_t UT_system(char const* command);
int32_t UT_newsystem(char const* command);
int32_t ut_system_(char const* command, int32_t length);
// Runs the command on the host through the remote shell named by the site
// parameter REMOTE_SHELL: shell host -n "command" (mode 1: in the background).
int32_t ut_rsystem_(int32_t* mode, char const* host, char const* command, int32_t hostLength,
                    int32_t commandLength);
// The same two runners giving a foreground command's wait status (as
// waitpid fills it) in *waitStatus: 0 for a background command or when no
// process was made; waitStatus may be null.
int32_t UT_runcommand(char const* command, int* waitStatus);
int32_t UT_runremote(int32_t mode, char const* host, char const* command, int32_t hostLength, int32_t commandLength,
                     int* waitStatus);

// Writes the text without trailing blanks as one line on standard output
// when the process runs in batch: standard output is no terminal, or
// UT_ISNOTATTY is set (decided once).
void ut_batchp_(char const* text, int32_t length);
// True when the descriptor of the unit's number is a terminal.
int32_t ut_isatty_(int32_t* unit);
int32_t UT_checkWinsock();
// "%s, errno = %d" with the system's text for the number, in a buffer of the
// calling thread that the next call overwrites.
char const* UT_strerror(int32_t number);
}

#endif
