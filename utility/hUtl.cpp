/*
 * Process-wide helpers: printf-style output that rewrites "%lld" conversions before handing the
 * format to C stdio, environment access, host name and process id, stack dumps, and storage of the
 * program arguments. Format text flows reformatInt64, then rewriteFormat, then each output
 * wrapper, and a failure during rewriting is reported through Message::fatal. The host name and
 * the argument list are allocated once and never freed, so messages printed during exit can still
 * use them. getProgramName gives an empty text until setProgramArguments has run.
 */
#include "utility/hUtl.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/wait.h>

#include "utility/Message.h"
#include "utility/hStackDump.h"

#ifndef HOST_NAME_MAX
#define HOST_NAME_MAX 255
#endif

namespace {

std::list<hString>& programArguments() {
  // Never destroyed, so that messages printed while the process exits can
  // still name the program.
  static std::list<hString>* const arguments = new std::list<hString>();
  return *arguments;
}

hString const& readHostName() {
  // One byte beyond the longest host name leaves room for the terminating NUL.
  char buf[HOST_NAME_MAX + 1];
  hUtl::gethostname(buf, sizeof buf);
  // gethostname need not terminate a truncated name, so the last byte is forced to NUL.
  buf[HOST_NAME_MAX] = '\0';
  // Converting to unsigned char first keeps tolower defined for bytes above 127.
  for (char* p = buf; *p != '\0'; ++p) *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
  // Never freed, so the reference cached in gethostname() stays valid for the rest of the process.
  return *new hString(buf);
}

}  // namespace

namespace hUtl {

// Example: in "%8lld", "lld" is found at index 2 and the preceding character is '8', so the 4
// characters "8lld" become "8d", giving "%8d". A match at index 0 has no preceding character and
// is skipped.
int reformatInt64(hString& format) {
  static hString const conversion("lld");
  int p = format.search(conversion, 0);
  while (p >= 0) {
    if (p > 0) {
      char before = format[p - 1];
      if (before == '%' || (before >= '0' && before <= '9')) {
        char replacement[3] = {before, 'd', '\0'};
        format.replace(static_cast<unsigned>(p - 1), 4u, hString(replacement), 0u, 2u);
      }
    }
    // Searching again from p + 1 continues after the shortened replacement, so each occurrence is
    // visited once.
    p = format.search(conversion, p + 1);
  }
  return -1;
}

hString rewriteFormat(char const* origin, char const* format) {
  // A null format is handled as an empty one.
  if (!format) format = "";
  try {
    hString rewritten(format);
    reformatInt64(rewritten);
    return rewritten;
  } catch (...) {
    // The hint is formatted here and handed over as an argument, so that the
    // report's own fix-up cannot turn its "%lld" into "%d".
    char hint[10240];
    std::snprintf(hint, sizeof hint,
                  "Exception while printing format '%s'. Check for using %%d when printing hInstances, use "
                  "%%lld instead.",
                  format);
    Message::fatal(origin, 0, "%s", hint);
  }
}

int sprintf(char* out, char const* format, ...) {
  hString rewritten = rewriteFormat("hUtl::sprintf", format);
  va_list args;
  va_start(args, format);
  int n = std::vsprintf(out, rewritten.c_str(), args);
  va_end(args);
  return n;
}

int fprintf(FILE* stream, char const* format, ...) {
  hString rewritten = rewriteFormat("hUtl::fprintf", format);
  va_list args;
  va_start(args, format);
  int n = std::vfprintf(stream, rewritten.c_str(), args);
  va_end(args);
  return n;
}

int printf(char const* format, ...) {
  hString rewritten = rewriteFormat("hUtl::printf", format);
  va_list args;
  va_start(args, format);
  int n = std::vprintf(rewritten.c_str(), args);
  va_end(args);
  return n;
}

// A null name counts as unset. value is emptied on a miss, so it never holds an older result.
bool getenv(char const* name, hString& value) {
  char const* found = name != nullptr ? std::getenv(name) : nullptr;
  if (found == nullptr) {
    value = "";
    return false;
  }
  value = found;
  return true;
}

int putenv(char const* name, hString const& value) {
  std::size_t nameLength = name != nullptr ? std::strlen(name) : 0;
  std::size_t valueLength = std::strlen(value.c_str());
  // The C library keeps this block as part of the environment, and earlier
  // getenv() results may still point into a block that a later putenv of the
  // same name replaced: blocks are never freed, and are kept listed so that
  // they stay reachable.
  static std::list<char*>* const blocks = new std::list<char*>();
  // Room for name, '=', value and the NUL: "A" and "bc" need 5 bytes for "A=bc".
  char* entry = static_cast<char*>(std::malloc(nameLength + valueLength + 2));
  if (entry == nullptr) return -1;
  blocks->push_back(entry);
  // An empty or null name still yields "=value".
  if (nameLength > 0) std::memcpy(entry, name, nameLength);
  entry[nameLength] = '=';
  std::memcpy(entry + nameLength + 1, value.c_str(), valueLength + 1);
  return ::putenv(entry);
}

int gethostname(char* buf, unsigned len) {
  int result = ::gethostname(buf, len);
  if (result != 0) {
    // errno is saved before Message::fatal can run other calls that change it.
    int error = errno;
    Message::fatal("hUtl::gethostname", 0, "hostname points to an illegal address:%p errno:%d",
                   static_cast<void*>(buf), error);
  }
  return result;
}

hString const& gethostname() {
  // Initialised on the first call only, so the host is read once per process.
  static hString const& name = readHostName();
  return name;
}

int getpid() { return static_cast<int>(::getpid()); }

void printStack() {
  char command[64];
  std::snprintf(command, sizeof command, "hStackDump %d", getpid());
  // Flushing first keeps this process's buffered output ahead of the child program's output.
  std::fflush(stdout);
  std::fflush(stderr);
  int status = std::system(command);
  // Failure covers three cases: system could not run, the child did not exit normally, or it
  // exited with a nonzero status.
  if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fputs("\nhUtl::printStack:  Failed call to hStackDump!\n", stdout);
    std::fflush(stdout);
  }
}

int getStack(hString& text) {
  hStackDump::get(text);
  return 0;
}

int getStackDumpWin32(hString&, bool) {
  Message::fatal("hUtl::getStackDumpWin32", 0, "Only supported on WIN32 platforms!");
}

// Any earlier list is replaced. A null argv gives an empty list, and null entries become empty
// texts.
void setProgramArguments(int argc, char const* const* argv) {
  std::list<hString>& arguments = programArguments();
  arguments.clear();
  for (int i = 0; i < argc && argv != nullptr; ++i) arguments.push_back(hString(argv[i] != nullptr ? argv[i] : ""));
}

std::list<hString> const& getProgramArguments() { return programArguments(); }

hString getProgramName() {
  std::list<hString> const& arguments = programArguments();
  return arguments.empty() ? hString() : arguments.front();
}

}  // namespace hUtl
