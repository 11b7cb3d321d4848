#ifndef UTILITY_HUTL_H
#define UTILITY_HUTL_H

#include <cstdio>
#include <list>

#include "utility/hString.h"

class hFilename;
struct stat;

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
// Directories returned here always end with '/'. Texts that these functions
// put into shell command lines (program names, hosts, users) are quoted for
// the shell unless they hold only letters, digits and "./-_".

// Dotted-decimal IPv4 address of the first address the resolver gives for
// host, or for this host when host is blank; an unknown host is fatal.
hString getIPAddress(hString const& host);
// HESK_DOMAIN when set and not blank, else the system's domain name.
hString getDomainName();
// HESK_NSD when set and not blank, else "Unknown CORBA".
hString getNameServiceAddress();
// The value of MACHINE, read again on every call; fatal when unset or empty.
hString const& getMachineType();
bool isLittleEndian();
bool isBigEndian();

// The text as one word of the POSIX shell: unchanged when it is not empty and
// holds only letters, digits, '.', '-', '_' and '/'; else in single quotes
// (a quote inside written as '\'').
hString shellQuote(hString const& text);
// The command line that system() runs: the command alone for this host (a
// null or blank host, or this host's own name), else
// "rsh HOST [-l $HUSER] -n  COMMAND" with the host resolved first.
// The integer argument has no effect.
hString systemCommand(char const* command, hString const* host, int);
// Runs systemCommand's line through the shell; the wait status.
int system(char const* command, hString const* host, int);
int system(hString const& command, hString const& host, int);
// Path of an executable as the which command reports it, "" when unknown.
hString which(hString const& program);
void beep();
void sleep(float seconds);
// Registers function to run at process exit (atexit).
int atExit(void (*function)());

// HREL, else $KLITE/dorudivar or $alt_root/dorudivar (also put into RELEASE);
// fatal when none of them is set.
hString releaseDirectory();
// HSRC; fatal when unset.
hString sourceDirectory();
// HDOC when set and not blank, else the release's "Doc".
hString documentationDirectory();
hString supportFilesDirectory();
hString systemFilesDirectory();
// HOME; "/" (after an error report) when unset.
hString homeDirectory();
// PWD when set, else the working directory.
hString currentDirectory();
// Looks for name as given, then in ./SystemFiles, then in the release's
// SystemFiles; found receives the first existing file. found is left alone
// when there is none.
bool locateSystemFile(char const* name, hFilename& found);
// HOME/app_user.pm, HOME/app_user.xml; name becomes app_user.cpt and the
// result is HOME/name.
hString getAppParameterFileName(hString app);
hString getAppXmlFileName(hString app);
hString getAppCptFileName(hString app, hString& name);

// Account name of uid; fatal when there is none.
hString username(int uid);
// USERNAME when set and not blank, else the account name of the real user id
// (cached), else that id in decimal.
hString username();
// HORACLEUSERNAME when set and not blank, else username().
hString getOracleUserName();

// Thin wrappers of the system calls; results are theirs.
int mkdir(hString const& path, int mode);
int rmdir(hString const& path);
int unlink(hString const& path);
int setAccess(hString const& path, int mode);
int stat(hString const& path, struct stat* status);
int open(hString const& path, int flags, int mode);
int close(int fd);
long read(int fd, void* buffer, unsigned count);
long write(int fd, void const* buffer, unsigned count);
long long lseek(int fd, int offset, int whence);
// The path is an existing directory / an existing file that is no directory.
bool directoryExists(hString const& path);
bool fileExists(hString const& path);
// Creates every missing directory along path; 0 when path is a directory
// afterwards, else the result of mkdir on path.
int mkdirRecursive(hString const& path, int mode);
// A copy with every '/' turned into '\'.
hString replaceBackSlash(hString const& path);
// The size of the file; -1 when its status cannot be read.
long long getFileSize(hString const& path);
// Not available: always fatal.
hString getTempFilename();


// --- numeric helpers, dumps and console prompts -------------------------------
// Current time: seconds since 1970; wall-clock seconds with microseconds;
// user plus system processor seconds of the process.
long unixTime();
double theTime();
double cpuTime();
// "H:MM:SS" (hours not limited to 24) and "H:MM:SS.ss".
hString timeToHHMMSS(unsigned seconds);
hString timeToHHMMSSss(double seconds);
// Reads "H:M:S" (seconds may have a fraction); -1.0 when it cannot.
double timeFromHHMMSS(hString const& text);

// The CRC-32 register (reflected, polynomial 0xEDB88320, no inversions)
// after feeding n bytes, starting from crc; chain calls starting from 0.
unsigned calculateCRC(unsigned char const* data, unsigned n, unsigned crc);
// Nearest integer, halves away from zero; NaN and values outside the
// target's range give its smallest value.
int nint(float value);
int nint(double value);
long long nint64(double value);
// The same over n elements; a count below 1 does nothing.
void nint(float const* in, int* out, int n);
void nint(double const* in, int* out, int n);
void nint64(float const* in, long long* out, int n);
void nint64(double const* in, long long* out, int n);
// Compares n bytes ignoring case; at the first difference, a's byte minus
// b's byte as they are; 0 when all agree.
int memicmp(void const* a, void const* b, unsigned n);
// "999 B", "1.500 KB", ... "2.000 PB" (decimal units); align puts two
// blanks before "B" so that it lines up with the two-letter units.
hString& formatByteSize(long long n, hString& out, bool align);
// Reads such a text back into n ("?" gives -1); an unknown unit or an
// unreadable number leaves n unchanged. Returns n.
long long unFormatByteSize(long long& n, hString const& text);
// -1, 0 or 1 as a's size is smaller than, equal to or greater than b's.
int compareFormatByteSize(hString const& a, hString const& b);
// Groups the digits in threes with separator (',' when it is NUL).
hString& formatNumber(long long n, hString& out, char separator);
// A hexadecimal and character dump, 16 bytes a line; runs of repeated lines
// are shortened.
hString& hexDump(void const* data, unsigned n, hString& out);
hString hexDump(void const* data, unsigned n);
// Console prompts: ask with text (and, when showValue is true, the current
// value as the default) and read one answer. An empty answer keeps value, a
// lone backslash empties it. On the standard streams the answer is read as
// a terminal line. The end of the input raises UtlExcept.
void prompt(char const* text, hString& value, std::istream& in, std::ostream& out, bool showValue);
void enterc(char const* text, hString& value, std::istream& in, std::ostream& out);
void enterd(char const* text, double& value, std::istream& in, std::ostream& out);
// Asks until the answer is an integer (or blank); raises UtlExcept after
// 102 bad answers in a row.
void enteri(char const* text, int& value, std::istream& in, std::ostream& out);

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
