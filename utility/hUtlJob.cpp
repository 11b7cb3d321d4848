// Job context, default servers, the release name and the process start-up
// helpers of hUtl.
#include <sys/stat.h>
#include <sys/types.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>

#include "baselib/base/UtMemory.h"
#include "baselib/base/WorkspaceArena.h"
#include "utility/Message.h"
#include "utility/UtlExcept.h"
#include "utility/hDatabases.h"
#include "utility/hSignal.h"
#include "utility/hUtl.h"

namespace {

// The job step and the batch flag live only in these process globals. The job numbers and names,
// by contrast, go through the environment and are read back from it on every call.
int gJobStep = 0;
bool gBatchJob = false;
// The first startHesk call clears this whatever its argument, so the once-only steps run at most
// once per process.
bool gFirstStart = true;

// Allocator lock hook actions.
constexpr int kLockingOn = 3;
// Passed to malloc_action. signalHandler switches locking off before it writes its report, and
// switches it back on only on the paths that reach exit.
constexpr int kLockingOff = 4;

// An unset or blank variable gives 0. Otherwise hString::readi64 decides; per the tests, "12abc"
// reads as 12 and "-5" as -5.
long long readNumber(char const* variable) {
  hString value;
  if (!hUtl::getenv(variable, value) || value.isBlank()) return 0;
  return value.readi64();
}

// The result of getenv is ignored, so an unset variable yields an empty hString.
hString readText(char const* variable) {
  hString value;
  hUtl::getenv(variable, value);
  return value;
}

void putNumber(char const* variable, long long number) { hUtl::putenv(variable, hString::number(number)); }

// The servers of the site domains, for hosts without a database configuration.
struct DomainServers {
  char const* domain;
  char const* server;
  char const* devSuffix;
};
// findDomain matches the domain without regard to case. The development server name is
// kDevServerPrefix followed by devSuffix, so the suffix "n" gives "kvdevn".
DomainServers const kDomainServers[] = {
    {"north.kelvo.net", "kvsrv01", "n"},  {"south.kelvo.net", "kvsrv01", "s"},
    {"east.kelvo.net", "kvsrv02", "e"},   {"west.kelvo.net", "kvsrv02", "w"},
    {"lab.kelvo.net", "kvsrv03", "lab"},  {"field.kelvo.net", "kvsrv04", "fld"},
};
char const* const kDevServerPrefix = "kvdev";

// Linear scan in which the first match wins; returns null when the domain is not listed.
DomainServers const* findDomain(hString const& domain) {
  for (DomainServers const& entry : kDomainServers)
    if (domain.stricmp(entry.domain) == 0) return &entry;
  return nullptr;
}

// The first of: the variable when not blank, the default database entry's
// database, the built-in table of this host's domain.
hString defaultServer(char const* variable, bool development) {
  // A blank value such as "  " falls through to the configuration, just as an unset one does.
  hString value;
  if (hUtl::getenv(variable, value) && !value.isBlank()) return value;
  // Any std::exception from the lookup, such as one for a missing configuration file or for no
  // entry for this host, sends control to the built-in table. An entry that exists but has no
  // databases returns empty names instead.
  try {
    hDatabase const& entry = hDatabases::getDefaultDatabaseEntry();
    return development ? entry.getDevelopmentDatabase() : entry.getProductionDatabase();
  } catch (std::exception const&) {
    // No usable configuration: the built-in table decides.
  }
  hString domain = hUtl::getDomainName();
  DomainServers const* entry = findDomain(domain);
  if (development) {
    // Message::fatal ends the call by throwing; the tests catch it as a UtlExcept carrying this
    // method name and text.
    if (entry == nullptr)
      Message::fatal("hUtl::getDefaultDevServer", 0, "Unknown domain name %s. Try setenv HESKDEVSERVER servername.",
                     domain.c_str());
    return hString(kDevServerPrefix) + entry->devSuffix;
  }
  if (entry == nullptr)
    Message::fatal("hUtl::getDefaultServer", 0, "Unknown domain name %s. Try setenv HESKSERVER servername.",
                   domain.c_str());
  return hString(entry->server);
}

// Keyed by fixed numbers, not by the SIG constants. A number with no case, such as 16, 28, 30 or
// anything above 31, gives null, and signalHandler then prints the number itself.
char const* signalText(int signal) {
  switch (signal) {
    case 1: return "SIGHUP Hangup detected on controlling terminal or death of controlling process.";
    case 2: return "SIGINT Interrupt from keyboard.";
    case 3: return "SIGQUIT Quit from keyboard.";
    case 4: return "SIGILL Illegal Instruction.";
    case 5: return "SIGTRAP Trace/breakpoint trap.";
    case 6: return "SIGABRT Abort signal from abort(3).";
    case 7: return "SIGBUS Bus error (bad memory access).";
    case 8: return "SIGFPE Floating point exception.";
    case 9: return "SIGKILL Kill signal.";
    case 10: return "SIGUSR1 User-defined signal 1.";
    case 11: return "SIGSEGV Invalid memory reference.";
    case 12: return "SIGUSR2 User-defined signal 2.";
    case 13: return "SIGPIPE Broken pipe:write to pipe with no readers.";
    case 14: return "SIGALRM Timer signal from alarm(2).";
    case 15: return "SIGTERM Termination signal.";
    case 17: return "SIGCHLD Child stopped or terminated.";
    case 18: return "SIGCONT Continue if stopped.";
    case 19: return "SIGSTOP Stop process.";
    case 20: return "SIGTSTP Stop typed at tty.";
    case 21: return "SIGTTIN tty input for background process.";
    case 22: return "SIGTTOU tty output for background process.";
    case 23: return "SIGURG Urgent condition on socket (4.2 BSD).";
    case 24: return "SIGXCPU CPU time limit exceeded (4.2 BSD).";
    case 25: return "SIGXFSZ File size limit exceeded (4.2 BSD).";
    case 26: return "SIGVTALRM Virtual alarm clock (4.2 BSD).";
    case 27: return "SIGPROF Profiling timer expired.";
    case 29: return "SIGPOLL Pollable event (Sys V). Synonym of SIGIO.";
    case 31: return "SIGSYS Bad argument to routine (SVID).";
    default: return nullptr;
  }
}

}  // namespace

namespace hUtl {

long long getHeskJobNumber() { return readNumber("HESK_JOBNUMBER"); }
long long getHeskJobID() { return readNumber("HESK_JOBID"); }
long long getHeskJobDeckID() { return readNumber("HESK_JOBDECKID"); }
void setHeskJobNumber(long long number) { putNumber("HESK_JOBNUMBER", number); }
void setHeskJobID(long long id) { putNumber("HESK_JOBID", id); }
void setHeskJobDeckID(long long id) { putNumber("HESK_JOBDECKID", id); }

hString getHeskJobDeckName() { return readText("HESK_JOBDECKNAME"); }
void setHeskJobDeckName(hString const& name) { hUtl::putenv("HESK_JOBDECKNAME", name); }
hString getHeskFullProjectName() { return readText("HESK_FULLPROJECTNAME"); }
void setHeskFullProjectName(hString const& name) { hUtl::putenv("HESK_FULLPROJECTNAME", name); }

int getHeskJobStep() { return gJobStep; }
void setHeskJobStep(int step) { gJobStep = step; }
bool isHeskBatchJob() { return gBatchJob; }
void setHeskBatchJob(bool batch) { gBatchJob = batch; }

hString getDefaultServer() { return defaultServer("HESKSERVER", false); }
hString getDefaultDevServer() { return defaultServer("HESKDEVSERVER", true); }

// Returns the path component just before the first "rel". Example "/a/b/rel": "rel" is found at 5,
// so end = 4, the scan finds '/' at 2, and the length is 4-2-1 = 1, giving "b". If there is no
// "rel", or no '/' before the character preceding it, the result is empty.
hString getRelease() {
  hString directory = releaseDirectory();
  // Only the first occurrence counts, so "/home/u/release/rel" yields "u" by way of "release".
  int at = directory.search("rel", 0);
  if (at < 0) return hString();
  // The text before "rel" less the separator in front of it, from its last '/' on.
  int end = at - 1;
  char const* text = directory.c_str();
  for (int k = end - 1; k >= 0; --k)
    if (text[k] == '/') return hString(end - k - 1, text + k + 1);
  return hString();
}

// stdout is flushed first so that pending normal output appears before the report on stderr.
void signalHandler(int signal) {
  malloc_action(kLockingOff);
  std::fflush(stdout);
  std::fprintf(stderr, "\n ***** Signal caught on %s **** \nReceived Signal:", gethostname().c_str());
  // SIGTERM is reported as a plain termination, without a stack dump.
  if (signal == SIGTERM) {
    std::fprintf(stderr, "%s\n", signalText(signal));
  } else {
    char const* text = signalText(signal);
    if (text != nullptr)
      std::fprintf(stderr, "%s\n", text);
    else
      std::fprintf(stderr, "%d\n", signal);
    std::fflush(stderr);
    printStack();
  }
  std::fflush(stderr);
  // SIGSEGV ends in abort, so the process dies by SIGABRT. Every other signal exits with its own
  // number as the status; SIGQUIT, for example, gives 3.
  if (signal == SIGSEGV) std::abort();
  malloc_action(kLockingOn);
  std::exit(signal);
}

void outOfMemoryHandler() {
  // The handler is cleared before the throw, so any later failing allocation throws bad_alloc at
  // once without printing again. Throwing also ends the retry loop in operator new.
  std::set_new_handler(nullptr);
  std::fputs("\nMEMORY: process could not allocate any more memory.\n\n", stderr);
  std::fflush(stderr);
  throw std::bad_alloc();
}

void startHesk(bool installSignalHandler) {
  ::umask(0);
  UT_mallopt_setDefaultMmapMax(0);
  if (gFirstStart) {
    gFirstStart = false;
    hString fonts;
    // Only an unset font path variable is filled, with releaseDirectory() followed by the fonts
    // subpath; a value already set is kept.
    if (!hUtl::getenv("MORVAT_FONT_PATH", fonts)) hUtl::putenv("MORVAT_FONT_PATH", releaseDirectory() + "/Morvat/fonts");
    if (installSignalHandler) {
      // SIGINT is not in this list, so an interrupt keeps its previous disposition.
      for (int signal : {SIGHUP, SIGQUIT, SIGILL, SIGFPE, SIGSEGV, SIGTERM, SIGBUS, SIGSYS})
        setSignalHandler(signal, signalHandler);
    }
  }
  // Installed on every call, so clearing the new-handler between calls does not last past the next
  // startHesk.
  std::set_new_handler(outOfMemoryHandler);
}

}  // namespace hUtl
