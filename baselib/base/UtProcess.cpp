/*
 * Implements the process services: a one-time start-up, floating-point traps, the exit and abort
 * paths, fork, sleep, signal actions and masks, and commands run without a shell. A command's text
 * goes to parse, which turns blank-separated words, quotes, redirections and a trailing "&" into a
 * Command. UT_runcommand then builds the argument vector and forks; runChild redirects and execs
 * in the child while the parent waits through reap. UT_IAMACHILD, set by ut_fork_, is shared with
 * ut_exit_, which skips accounting and unwinding in a child.
 */
#include "baselib/base/UtProcess.h"

#include <errno.h>
#include <fcntl.h>
#include <fenv.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <string>
#include <vector>

#include "baselib/base/BaseSeams.h"
#include "baselib/base/ErFacility.h"
#include "baselib/base/FixedText.h"
#include "baselib/base/SsStructure.h"
#include "baselib/base/Traceback.h"
#include "baselib/base/UtEnvironment.h"
#include "baselib/base/UtMemory.h"

extern "C" {
// Set to -1 only where ut_fork_ returned 0; ut_fork_ sets it to 0 in the parent.
int32_t UT_IAMACHILD = 0;
}

namespace {

// The library's identification, kept in the program by the start-up.
__attribute__((used)) char const theVersion[256] =
    "\0UT Utilities Version (3.89)\0                                                                            "
    "                                                                                                            "
    "                                   ";

// Cleared by the first ut_kelvo_, so the start-up runs once per process.
std::atomic<bool> theFirstStart{true};

int32_t logical(bool value) { return value ? -1 : 0; }

// --- commands without a shell ---------------------------------------------------

struct Command {
  // UT_runcommand hands execvp pointers into these strings, so they must not change after the
  // vector is built.
  std::vector<std::string> arguments;  // the program first
  std::string input;
  // Empty when standard output is not redirected; append chooses ">>" over ">", and errorsToo
  // sends standard error here as well.
  std::string output;
  bool append = false;
  bool errorsToo = false;
  bool background = false;
  // Cleared by each later unquoted word that is not a redirection, so it describes the last
  // argument. It decides whether a trailing "&" may be cut from that argument.
  bool lastQuoted = false;  // the last argument was written in quotes
};

// Cuts the first "&" and what follows it from the text; true when there was one.
bool cutBackground(std::string& text) {
  size_t at = text.find('&');
  if (at == std::string::npos) return false;
  text.erase(at);
  return true;
}

// Splits on blanks after skipping runs of them; a null text gives an empty command. Words starting
// with "<" or ">" are redirections and never become arguments, and a later redirection of the same
// kind replaces an earlier one.
Command parse(char const* text) {
  Command command;
  std::string line = text == nullptr ? std::string() : std::string(text);
  size_t i = 0, n = line.size();
  while (i < n) {
    while (i < n && line[i] == ' ') ++i;
    if (i >= n) break;
    char first = line[i];
    if (first == '"' || first == '\'') {
      command.lastQuoted = true;
      // A quoted argument: to the end of its word when the word ends with
      // the same quote, otherwise on to the next such quote, blanks and all.
      size_t start = i + 1;
      // For "'x'y z" the word "'x'y" does not end with its quote, so the argument runs to the next
      // quote, giving "x", and parsing resumes at "y" as a new word. For "' lead'" a blank follows
      // the quote at once, so end equals start, and the search for the closing quote keeps the
      // leading blank.
      size_t end = line.find(' ', start);
      if (end == std::string::npos) end = n;
      if (end > start && line[end - 1] == first) {
        command.arguments.push_back(line.substr(start, end - 1 - start));
        i = end;
        continue;
      }
      size_t close = line.find(first, start);
      // An unclosed quote takes the rest of the line as one argument.
      if (close == std::string::npos) {
        command.arguments.push_back(line.substr(start));
        i = n;
      } else {
        command.arguments.push_back(line.substr(start, close - start));
        i = close + 1;
      }
      continue;
    }
    size_t end = line.find(' ', i);
    if (end == std::string::npos) end = n;
    std::string word = line.substr(i, end - i);
    i = end;
    // The word is never empty: blanks were skipped and the next blank lies beyond i.
    if (word[0] != '<' && word[0] != '>') command.lastQuoted = false;
    if (word[0] == '<') {
      command.input = word.substr(1);
    } else if (word[0] == '>') {
      size_t at = 1;
      // Checked in this order, the code accepts ">", ">>", ">&" and ">>&", but not a "&" before a
      // second ">".
      if (at < word.size() && word[at] == '>') {
        command.append = true;
        ++at;
      }
      if (at < word.size() && word[at] == '&') {
        command.errorsToo = true;
        ++at;
      }
      command.output = word.substr(at);
    } else {
      command.arguments.push_back(word);
    }
  }
  // A leading "exec" only tells a shell to replace itself by the program:
  // the program is the next word.
  if (command.arguments.size() > 1 && command.arguments[0] == "exec")
    command.arguments.erase(command.arguments.begin());
  // An "&" inside quotes belongs to the argument (a remote command's ">&").
  if (!command.arguments.empty() && !command.lastQuoted && cutBackground(command.arguments.back())) {
    // For "true &" the "&" word becomes empty and is dropped, leaving "true". A lone "&" as the
    // only argument stays as an empty program, which UT_runcommand refuses.
    command.background = true;
    // A lone "&" only marks the background.
    if (command.arguments.back().empty() && command.arguments.size() > 1) command.arguments.pop_back();
  } else if (cutBackground(command.input) || cutBackground(command.output)) {
    // Also reached when the last argument was quoted, so ">name&" or "<name&" still puts the
    // command in the background. The input is tried first, and only one of the two names is cut.
    command.background = true;
  }
  return command;
}

// Writes a line on standard error without the standard streams (after a fork).
void childSay(char const* format, char const* name, int number) {
  char line[1024];
  // snprintf returns the length it wanted, so a longer line is written truncated to 1023 bytes,
  // without the terminator.
  int length = std::snprintf(line, sizeof line, format, name, number);
  if (length > 0) {
    ssize_t written = write(STDERR_FILENO, line, static_cast<size_t>(length) < sizeof line ? length : sizeof line - 1);
    (void)written;
  }
}

void childError() {
  char text[256];
  // The GNU form of strerror_r, which returns a pointer to the text.
  char const* reason = strerror_r(errno, text, sizeof text);
  childSay("UT_newsystem: %s\n", reason, 0);
}

// In the child: redirections, then the program; never returns.
[[noreturn]] void runChild(Command const& command, char* const* argv) {
  // Redirections happen only in the child, so the parent's descriptors stay as they were.
  if (!command.input.empty()) {
    int fd = open(command.input.c_str(), O_RDONLY);
    if (fd < 0 || dup2(fd, STDIN_FILENO) < 0) {
      childError();
      _exit(1);
    }
    // A descriptor that already is standard input, as when it was closed before the open, must
    // stay open.
    if (fd != STDIN_FILENO) close(fd);
  }
  if (!command.output.empty()) {
    int flags = O_WRONLY | O_CREAT | (command.append ? O_APPEND : O_TRUNC);
    int fd = open(command.output.c_str(), flags, 0666);
    if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) {
      childError();
      _exit(1);
    }
    if (fd != STDOUT_FILENO) close(fd);
    // Standard error is copied from the already redirected standard output, so this must follow
    // the output's dup2.
    if (command.errorsToo && dup2(STDOUT_FILENO, STDERR_FILENO) < 0) {
      childError();
      _exit(1);
    }
  }
  // On success execvp does not return, so everything below runs only on failure; errno is saved
  // before the reports that follow can change it.
  execvp(argv[0], argv);
  int failure = errno;
  childError();
  if (failure == EACCES)
    childSay("UT_newsystem: Check permissions for %s\n", argv[0], 0);
  else if (failure == ENOENT)
    childSay("UT_newsystem: %s does not exist\n", argv[0], 0);
  else
    childSay("UT_newsystem: %s failed (%d)\n", argv[0], failure);
  // _exit rather than exit, so the child runs no exit handlers and does not flush the stdio
  // buffers it copied from the parent.
  _exit(1);
}

// Waits for the child, resuming after interruptions; its wait status (0
// when it cannot be had).
int reap(pid_t child) {
  int status = 0;
  // Retries after EINTR; any other failure is reported as status 0.
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return 0;
  }
  return status;
}

// --- signals ----------------------------------------------------------------------

constexpr int32_t lastSignal = 31;

// Bit s - 1 stands for signal s, for signals 1 to 32: the mask 0x5 names signals 1 and 3.
void fillSet(sigset_t& set, uint32_t mask) {
  sigemptyset(&set);
  for (int s = 1; s <= 32; ++s)
    if ((mask & (uint32_t(1) << (s - 1))) != 0) sigaddset(&set, s);
}

uint32_t maskOf(sigset_t const& set) {
  uint32_t mask = 0;
  for (int s = 1; s <= 32; ++s)
    if (sigismember(&set, s) == 1) mask |= uint32_t(1) << (s - 1);
  return mask;
}

}  // namespace

extern "C" {

// --- start-up ---------------------------------------------------------------------

void ut_kelvo_(char const* site, int32_t siteLength) {
  // exchange tests and clears in one step, so of concurrent callers only one runs the start-up.
  // The others return at once, even before that one has finished.
  if (!theFirstStart.exchange(false)) return;
  (void)theVersion;
  ss_init_();
  s8_init_();
  int32_t status = 0;
  BaseSeams::current().siteOpen(site, &status, siteLength);
  // -5 is let through and the start-up goes on. Any other status fails the call; for -3 the text
  // reads " Unsuccessful SG_open." followed by "       -3".
  if (status != 0 && status != -5) {
    char text[81];
    std::snprintf(text, sizeof text, " Unsuccessful SG_open.%9d", status);
    ErFacility::failCall("UT_kelvo", 0, "%s", text);
  }
  // Runs after the site parameters are opened, because it reads UT_FPECHECK among them.
  ut_fpmode_();
  if (std::getenv("OPDEBUG") != nullptr) BaseSeams::current().operatorDebug();
  BaseSeams::current().accountingStart();
}

void UT_kelvo(char const* site) {
  // A null or empty name is passed as one blank, so the length is never 0.
  if (site == nullptr || *site == '\0')
    ut_kelvo_(" ", 1);
  else
    ut_kelvo_(site, static_cast<int32_t>(std::strlen(site)));
}

void UT_fpmode() {
  std::string value;
  if (!UtEnvironment::siteParameter("UT_FPECHECK", value)) return;
  for (char& c : value) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The comparison is exact after upper-casing: "yes" and "Yes" enable the traps, while " yes" and
  // "yess" do not. feenableexcept is a GNU extension and acts on the calling thread.
  if (value == "YES") feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
}

void ut_fpmode_() { UT_fpmode(); }

// --- stop and exit -------------------------------------------------------------------

void ut_abort_() {
  // Both the C++ streams and the C streams are flushed, so buffered output comes out before the
  // traceback.
  std::cout.flush();
  std::fflush(stdout);
  std::cerr.flush();
  std::fflush(stderr);
  traceback_();
  int32_t status = 1;
  ut_exit_(&status);
}

void UT_abort() { ut_abort_(); }

void ut_exit_(int32_t* status) {
  int32_t code = *status;
  // Accounting and UT_smunwind run only outside a child made by ut_fork_; a child just ends.
  if (UT_IAMACHILD == 0) {
    BaseSeams::current().accountingEnd(&code);
    UT_smunwind();
  }
  std::exit(code);
}

void UT_exit(int32_t status) { std::exit(status); }

int32_t ut_fork_() {
  // Flushing every stream before the fork keeps buffered output from being written by both
  // processes.
  std::fflush(nullptr);
  pid_t child = fork();
  if (child < 0) ErFacility::failCall("UT_fork", 7, "Error %d forking process.", errno);
  UT_IAMACHILD = child == 0 ? -1 : 0;
  return static_cast<int32_t>(child);
}

void UT_sleep(int32_t seconds) {
  if (seconds <= 0) return;
  // nanosleep writes the remaining time back into left, so after an interruption the sleep resumes
  // with only what is left.
  timespec left{seconds, 0};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

void ut_sleep_(int32_t* seconds) { UT_sleep(*seconds); }

// --- signals ---------------------------------------------------------------------------

void UT_signal(int32_t signal, UtSignalHandler handler, int32_t action) {
  struct sigaction wanted;
  std::memset(&wanted, 0, sizeof wanted);
  sigemptyset(&wanted.sa_mask);
  wanted.sa_flags = 0;
  // The action is checked before the signal number, so an unknown action fails even for a signal
  // above 31.
  switch (action) {
    case -1:
      wanted.sa_handler = handler;
      break;
    case 0:
      wanted.sa_handler = SIG_IGN;
      break;
    case 1:
      wanted.sa_handler = SIG_DFL;
      break;
    default:
      ErFacility::failCall("UT_signal", 0, "Unknown action (%d) requested.", action);
  }
  // Signals above lastSignal are left alone without error; signal 40 keeps its default.
  if (signal > lastSignal) return;
  if (sigaction(signal, &wanted, nullptr) != 0)
    ErFacility::failCall("UT_signal", 0, "Error %d installing signal action.", errno);
}

void ut_signal_(int32_t* signal, UtSignalHandler handler, int32_t* action) { UT_signal(*signal, handler, *action); }

UtSignalHandler UT_qsignal(int32_t signal, int32_t* action) {
  struct sigaction current;
  std::memset(&current, 0, sizeof current);
  if (sigaction(signal, nullptr, &current) != 0)
    ErFacility::failCall("UT_qsignal", 0, "Error %d querying signal action.", errno);
  // Only the handler field is compared; a handler equal to neither constant gives -1 and is
  // returned.
  if (current.sa_handler == SIG_DFL) {
    *action = 1;
    return nullptr;
  }
  if (current.sa_handler == SIG_IGN) {
    *action = 0;
    return nullptr;
  }
  *action = -1;
  return current.sa_handler;
}

UtSignalHandler ut_qsignal_(int32_t* signal, int32_t* action) { return UT_qsignal(*signal, action); }

int32_t UT_sigblock(int32_t mask) {
  sigset_t wanted, previous;
  fillSet(wanted, static_cast<uint32_t>(mask));
  sigemptyset(&previous);
  // SIG_SETMASK replaces the whole mask rather than adding to it, so passing back the returned
  // value restores the earlier mask.
  pthread_sigmask(SIG_SETMASK, &wanted, &previous);
  return static_cast<int32_t>(maskOf(previous));
}

int32_t ut_sigblock_(int32_t* mask) { return UT_sigblock(*mask); }

// --- commands --------------------------------------------------------------------------

int32_t UT_newsystem(char const* text) { return UT_runcommand(text, nullptr); }

int32_t UT_runcommand(char const* text, int* waitStatus) {
  // Cleared first, so every early return leaves 0.
  if (waitStatus != nullptr) *waitStatus = 0;
  Command command = parse(text);
  // Empty for "   ", for a line with only redirections, and for a lone "&".
  if (command.arguments.empty() || command.arguments[0].empty()) {
    ErFacility::error("UT_newsystem", 0, "No program to run.");
    return -1;
  }
  // The argument vector is made before the fork: the child only runs the program.
  std::vector<char*> argv;
  // Built before the fork, so the child only execs; the pointers stay valid because command is not
  // changed afterwards.
  for (std::string& argument : command.arguments) argv.push_back(&argument[0]);
  argv.push_back(nullptr);
  std::fflush(nullptr);
  pid_t child = fork();
  if (child < 0) {
    std::perror("UT_newsystem");
    return -1;
  }
  if (child == 0) {
    if (command.background) {
      // The program runs in a grandchild that nobody waits for: its parent
      // ends at once, so it is adopted and reaped by the system.
      pid_t runner = fork();
      // The middle child exits 0 at once, or 1 if the second fork failed, in which case nothing
      // runs. This lets the reap below return quickly.
      if (runner != 0) _exit(runner < 0 ? 1 : 0);
    }
    runChild(command, argv.data());
  }
  // For a background command this reaps the middle child, not the program, so its status is not
  // reported.
  int status = reap(child);
  if (waitStatus != nullptr && !command.background) *waitStatus = status;
  // 0 whatever the program's exit status. A program that cannot be run is reported by the child
  // and still gives 0 here.
  return 0;
}

int32_t UT_system(char const* command) { return UT_newsystem(command); }

int32_t ut_system_(char const* command, int32_t length) {
  // Trailing blanks are trimmed before parsing; blanks inside still separate words.
  return UT_newsystem(FixedText::trimmed(command, length).c_str());
}

int32_t ut_rsystem_(int32_t* mode, char const* host, char const* command, int32_t hostLength,
                    int32_t commandLength) {
  return UT_runremote(*mode, host, command, hostLength, commandLength, nullptr);
}

int32_t UT_runremote(int32_t mode, char const* host, char const* command, int32_t hostLength, int32_t commandLength,
                     int* waitStatus) {
  // The shell's name is fetched once under the lock and kept for the process, so later changes to
  // REMOTE_SHELL are not seen.
  static std::mutex lock;
  static std::string remoteShell;
  {
    std::lock_guard<std::mutex> guard(lock);
    if (remoteShell.empty()) {
      std::string value;
      if (!UtEnvironment::siteParameter("REMOTE_SHELL", value) || value.empty())
        ErFacility::failCall("UT_rsystem", 0, "Need SG parameter REMOTE_SHELL.");
      // At most the first 20 characters of the parameter, trimmed.
      remoteShell = FixedText::trimmed(value.data(), static_cast<int32_t>(value.size() < 20 ? value.size() : 20));
    }
  }
  // Shell kelvo_rsh, host "otherhost   " and command "ls -l /tmp   " give kelvo_rsh otherhost -n
  // "ls -l /tmp", where the quoted command is one argument.
  std::string text = remoteShell + " " + FixedText::trimmed(host, hostLength) + " -n" + " " + "\"" +
                     FixedText::trimmed(command, commandLength) + "\"";
  // The "&" after the closing quote is parsed as a word of its own. It therefore marks the
  // background even though the command argument is quoted.
  if (mode == 1) text += "&";
  return UT_runcommand(text.c_str(), waitStatus);
}

// --- batch printer, terminals, errors ------------------------------------------------------

void ut_batchp_(char const* text, int32_t length) {
  // A local static, decided on the first call and kept.
  static bool const batch = isatty(STDOUT_FILENO) == 0 || std::getenv("UT_ISNOTATTY") != nullptr;
  if (!batch) return;
  std::string line = FixedText::trimmed(text, length);
  // Flushing cout first keeps lines written through C++ and through C in order.
  std::cout.flush();
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

int32_t ut_isatty_(int32_t* unit) { return logical(isatty(*unit) == 1); }

int32_t UT_checkWinsock() { return 0; }

char const* UT_strerror(int32_t number) {
  // thread_local gives each thread its own text; a thread's next call overwrites it.
  static thread_local char buffer[512];
  char text[256];
  char const* reason = strerror_r(number, text, sizeof text);
  std::snprintf(buffer, sizeof buffer, "%s, errno = %d", reason, number);
  return buffer;
}
}
