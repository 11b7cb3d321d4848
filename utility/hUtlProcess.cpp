// hUtl: the environment, this host, users, shell commands, the release
// directories and thin wrappers of file-system calls.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "utility/LineReader.h"
#include "utility/Message.h"
#include "utility/UtlExcept.h"
#include "utility/hFilename.h"
#include "utility/hUtl.h"

#ifndef HOST_NAME_MAX
// Sets the size of the host name buffer used in systemHostName.
#define HOST_NAME_MAX 255
#endif

namespace {

// The command line of which(), and each line of its answer, hold fewer than
// this many characters.
constexpr int whichLineSize = 2048;

// The variable's value when it is set and not blank.
bool getNonBlank(char const* name, hString& value) { return hUtl::getenv(name, value) && !value.isBlank(); }

// The host name as the system reports it (case kept).
std::string systemHostName() {
  char buf[HOST_NAME_MAX + 1];
  hUtl::gethostname(buf, sizeof buf);
  // gethostname need not end a truncated name with NUL, so the last byte is forced to one.
  buf[HOST_NAME_MAX] = '\0';
  return buf;
}

bool endsWithSlash(hString const& text) { return text.length() > 0 && text.c_str()[text.length() - 1] == '/'; }

// The release directory with its trailing '/', false when none of the
// variables naming it is set. Finding it through KLITE or alt_root also sets
// RELEASE.
bool findReleaseDirectory(hString& directory) {
  hString value;
  // HREL counts when set, even if empty; an empty HREL gives "/".
  if (hUtl::getenv("HREL", value)) {
    directory = value;
    directory += '/';
    return true;
  }
  // KLITE is preferred to alt_root; e.g. KLITE=/opt/k sets RELEASE to "/opt/k/dorudivar" and
  // returns "/opt/k/dorudivar/".
  if (hUtl::getenv("KLITE", value) || hUtl::getenv("alt_root", value)) {
    directory = value;
    directory += "/dorudivar";
    hUtl::putenv("RELEASE", directory);
    directory += '/';
    return true;
  }
  return false;
}

// Reads the password entry of uid; 0 and name set when found, 0 and name
// untouched when there is none, else the error number of the look-up.
int lookUpUser(uid_t uid, hString& name, bool& found) {
  found = false;
  long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // Starts at the size suggested by sysconf, or 16384 bytes when none is given.
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
  for (;;) {
    struct passwd entry;
    struct passwd* result = nullptr;
    int error = ::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &result);
    // When the buffer is too small it is doubled, up to 1 MiB (1u << 20); past that, ERANGE is
    // returned as the error.
    if (error == ERANGE && buffer.size() < (1u << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    // An error returns with found false and name untouched.
    if (error != 0) return error;
    if (result != nullptr) {
      name = result->pw_name;
      found = true;
    }
    return 0;
  }
}

std::map<int, hString>& userNameCache() {
  // Kept until the process ends.
  static std::map<int, hString>* const cache = new std::map<int, hString>();
  return *cache;
}

bool isPlainShellWord(hString const& text) {
  // Empty text is not plain, so shellQuote turns it into ''.
  if (text.length() == 0) return false;
  char const* p = text.c_str();
  for (int i = 0; i < text.length(); ++i) {
    char c = p[i];
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                 c == '-' || c == '_' || c == '/';
    if (!plain) return false;
  }
  return true;
}

}  // namespace

namespace hUtl {

// --- host and process ----------------------------------------------------------

hString getIPAddress(hString const& host) {
  // A blank host means this host.
  std::string name = host.isBlank() ? systemHostName() : std::string(host.c_str());
  struct addrinfo hints;
  std::memset(&hints, 0, sizeof hints);
  // Only IPv4 addresses are asked for.
  hints.ai_family = AF_INET;
  struct addrinfo* found = nullptr;
  if (::getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
    Message::fatal("hUtl::getIPAddress", 0,
                   "Unable to get host %s's IP Address. Check host spelling, watch out for l instead of 1 in host "
                   "name.",
                   name.c_str());
  }
  unsigned char bytes[4];
  struct sockaddr_in address;
  // Only the first address found is used.
  std::memcpy(&address, found->ai_addr, sizeof address);
  ::freeaddrinfo(found);
  std::memcpy(bytes, &address.sin_addr.s_addr, sizeof bytes);  // network order: first byte first
  char text[16];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", bytes[0], bytes[1], bytes[2], bytes[3]);
  return hString(text);
}

hString getDomainName() {
  hString value;
  // A non-blank HESK_DOMAIN is returned without asking the system.
  if (getNonBlank("HESK_DOMAIN", value)) return value;
  char buf[100];
  if (::getdomainname(buf, sizeof buf) != 0) {
    int error = errno;
    Message::fatal("hUtl::getDomainName", 0, "Unable to get domain name, errno=%d", error);
  }
  // Ensures termination should the name fill the buffer.
  buf[sizeof buf - 1] = '\0';
  return hString(buf);
}

hString getNameServiceAddress() {
  hString value;
  if (getNonBlank("HESK_NSD", value)) return value;
  // The domain name itself is discarded; the call still makes it fatal when none can be read.
  getDomainName();
  return hString("Unknown CORBA");
}

hString const& getMachineType() {
  // One shared object, refilled from MACHINE on every call, so a later call changes what earlier
  // returned references show.
  static hString* const machine = new hString();
  if (!getenv("MACHINE", *machine) || machine->length() == 0)
    Message::fatal("hUtl::getMachineType", 0, "MACHINE environment variable not defined!");
  return *machine;
}

// Fixed when compiled, from the compiler's byte-order macros.
bool isLittleEndian() { return __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__; }

bool isBigEndian() { return !isLittleEndian(); }

// --- commands ------------------------------------------------------------------

hString shellQuote(hString const& text) {
  // Plain words go out unquoted.
  if (isPlainShellWord(text)) return text;
  hString quoted("'");
  char const* p = text.c_str();
  for (int i = 0; i < text.length(); ++i) {
    // A quote inside the text becomes '\'' (close, escaped quote, reopen): it's gives 'it'\''s'.
    if (p[i] == '\'')
      quoted += "'\\''";
    else
      quoted += p[i];
  }
  quoted += '\'';
  return quoted;
}

hString systemCommand(char const* command, hString const* host, int) {
  hString commandText(command != nullptr ? command : "");
  // Runs locally when host is null, blank or equal to the system host name; the comparison is
  // case-sensitive.
  if (host == nullptr || host->isBlank() || *host == systemHostName().c_str()) return commandText;
  getIPAddress(*host);  // an unknown host is fatal before anything runs
  hString line("rsh ");
  line += shellQuote(*host);
  hString user;
  if (getenv("HUSER", user)) {
    line += " -l ";
    line += shellQuote(user);
  }
  // The command is appended unquoted, so the shell on the remote host parses it.
  line += " -n  ";
  line += commandText;
  return line;
}

int system(char const* command, hString const* host, int) {
  hString line = systemCommand(command, host, 0);
  // Flushes both streams so that output already buffered appears before the command's own.
  std::fflush(stdout);
  std::fflush(stderr);
  int status = std::system(line.c_str());
  // -1 means the command could not be run at all; any other status is returned as std::system
  // gives it.
  if (status == -1) {
    int error = errno;
    Message::fatal("hUtl::system", 0, "Error executing command '%s', errno=%d", line.c_str(), error);
  }
  return status;
}

// host is passed by address, never null here, so an empty host string means a local command.
int system(hString const& command, hString const& host, int) { return system(command.c_str(), &host, 0); }

hString which(hString const& program) {
  char commandLine[whichLineSize];
  int n = std::snprintf(commandLine, sizeof commandLine, "which %s 2>/dev/null </dev/null",
                        shellQuote(program).c_str());
  // snprintf returns the length it needed; n at or above the buffer size means the command line
  // was cut.
  if (n < 0 || n >= whichLineSize)
    Message::fatal("hUtl::which", 0, "Program name of %d characters is too long for the command line.",
                   program.length());

  hString debug;
  // Tracing only when MISCUTL_WHICHDEBUG is exactly "1".
  bool tracing = getenv("MISCUTL_WHICHDEBUG", debug) && debug == "1";

  std::fflush(stdout);
  FILE* pipe = ::popen(commandLine, "r");
  if (pipe == nullptr) return hString();
  // The answer is the last line; one longer than a path may be names none
  // (a piece of it would name another file).
  LineReader lines(pipe, whichLineSize - 1);
  std::string line;
  hString last;
  bool readAny = false;
  bool cut = false;
  // Only the last line is kept, and cut records whether that line was cut by the reader.
  while (lines.next(line)) {
    readAny = true;
    last = line.c_str();
    cut = lines.cut();
    if (tracing) std::printf("\n'%s\n'\n", line.c_str());
  }
  ::pclose(pipe);
  if (tracing) std::fflush(stdout);
  // No output, or a cut last line, gives an empty result.
  if (!readAny || cut) return hString();

  // Messages of the which programs: "prog: not found", "no prog in (...)",
  // "prog not found".
  char const* text = last.c_str();
  int length = last.length();
  // at is the unquoted name's length: for "foo", "foo: not found" has ':' at 3, and "foo not
  // found" has " not" at 3.
  int at = program.length();
  if (at < length && text[at] == ':') return hString();
  if (std::strncmp(text, "no ", 3) == 0) return hString();
  if (at <= length && std::strncmp(text + at, " not", 4) == 0) return hString();

  int begin = 0;
  // Trims line ends and then blanks and tabs on both sides; what remains is the path.
  int end = length;
  while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == '\r')) --end;
  while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
  while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
  hString path(end - begin, '\0');
  if (end > begin) std::memcpy(path.spointer(), text + begin, static_cast<std::size_t>(end - begin));
  if (tracing) {
    std::printf("\nFILENAME: '%s'\n", path.c_str());
    std::fflush(stdout);
  }
  return path;
}

void beep() {
  // Writes the BEL character (7) and flushes so it sounds at once.
  std::fputc(7, stdout);
  std::fflush(stdout);
}

void sleep(float seconds) {
  // Zero, negative values and NaN (every comparison with it is false) return at once.
  if (!(seconds > 0.0f)) return;
  struct timespec wait;
  wait.tv_sec = static_cast<time_t>(seconds);
  // e.g. 1.25 gives 1 second and 250000000 nanoseconds; the clamps below keep float rounding
  // inside what nanosleep accepts.
  wait.tv_nsec = static_cast<long>((seconds - static_cast<float>(wait.tv_sec)) * 1e9f);
  if (wait.tv_nsec < 0) wait.tv_nsec = 0;
  if (wait.tv_nsec > 999999999L) wait.tv_nsec = 999999999L;
  // After an interruption, rest holds the time left and the loop sleeps again for that.
  struct timespec rest;
  while (::nanosleep(&wait, &rest) != 0 && errno == EINTR) wait = rest;
}

// atexit's answer: 0 when function was registered.
int atExit(void (*function)()) { return std::atexit(function); }

// --- directories and system files -------------------------------------------------

hString releaseDirectory() {
  hString directory;
  // The only way an empty result could come back is ruled out: without HREL, KLITE or alt_root
  // this is fatal.
  if (!findReleaseDirectory(directory))
    Message::fatal("hUtl::releaseDirectory", 0, "Environment variable alt_root or KLITE or HREL did not exist.");
  return directory;
}

hString sourceDirectory() {
  hString directory;
  if (!getenv("HSRC", directory))
    Message::fatal("hUtl::sourceDirectory", 0, "Environment variable HSRC did not exist.");
  // The slash is added even when HSRC already ends in one.
  directory += '/';
  return directory;
}

hString documentationDirectory() {
  hString directory;
  // Order: a non-blank HDOC, else the release directory plus "Doc"; without a release directory
  // the error is reported and the relative "Doc/" returned.
  if (!getNonBlank("HDOC", directory)) {
    // A missing release directory is reported and the name built on an
    // empty one.
    try {
      directory = releaseDirectory();
    } catch (UtlExcept const&) {
      Message::error("hUtl::documentationDirectory", 0, "Environment HDOC and release directory not defined.");
      directory = "";
    }
    directory += "Doc";
  }
  if (!endsWithSlash(directory)) directory += '/';
  return directory;
}

hString supportFilesDirectory() {
  // Fatal, like releaseDirectory, when no release variable is set.
  hString directory = releaseDirectory();
  directory += "SupportFiles/";
  return directory;
}

hString systemFilesDirectory() {
  hString directory = releaseDirectory();
  directory += "SystemFiles/";
  return directory;
}

hString homeDirectory() {
  hString directory;
  // A missing HOME is reported and "/" returned in its place.
  if (!getenv("HOME", directory)) {
    Message::error("hUtl::homeDirectory", 0, "Environment variable 'HOME is not defined.");
    return hString("/");
  }
  directory += '/';
  return directory;
}

hString currentDirectory() {
  hString directory;
  // PWD is preferred; otherwise getcwd into 300 bytes, and on failure the empty text becomes "/".
  if (!getenv("PWD", directory)) {
    char buf[300];
    directory = ::getcwd(buf, sizeof buf) != nullptr ? buf : "";
  }
  if (!endsWithSlash(directory)) directory += '/';
  return directory;
}

bool locateSystemFile(char const* name, hFilename& found) {
  if (name == nullptr) return false;
  hFilename candidate{hString(name)};
  // Looks in order at the name as given, then with its directory set to "SystemFiles", then to
  // systemFilesDirectory(); found changes only on success.
  if (fileExists(candidate.getFilename())) {
    found = candidate;
    return true;
  }
  candidate.setDirectory("SystemFiles");
  if (fileExists(candidate.getFilename())) {
    found = candidate;
    return true;
  }
  // systemFilesDirectory is fatal when no release variable is set, so this last step can raise.
  candidate.setDirectory(systemFilesDirectory());
  if (fileExists(candidate.getFilename())) {
    found = candidate;
    return true;
  }
  return false;
}

namespace {

hString appFileName(hString const& app, char const* extension) {
  // app, '_', the user name and the extension: app "edit" for user u with ".pm" gives "edit_u.pm".
  hString name(app);
  name += '_';
  name += username();
  name += extension;
  return name;
}

}  // namespace

hString getAppParameterFileName(hString app) { return homeDirectory() + appFileName(app, ".pm"); }

hString getAppXmlFileName(hString app) { return homeDirectory() + appFileName(app, ".xml"); }

hString getAppCptFileName(hString app, hString& name) {
  // name receives the bare file name; the return value is the full path in the home directory.
  name = appFileName(app, ".cpt");
  return homeDirectory() + name;
}

// --- users -------------------------------------------------------------------------

hString username(int uid) {
  hString name;
  bool found = false;
  int error = lookUpUser(static_cast<uid_t>(uid), name, found);
  // Fatal whenever no entry is found, including a missing entry with error 0.
  if (!found)
    Message::fatal("hUtl::username(uid)", 0, "System error %d getting user name for uid=%d: %s", error, uid,
                   std::strerror(error));
  return name;
}

hString username() {
  hString name;
  // A non-blank USERNAME wins and is not cached.
  if (getNonBlank("USERNAME", name)) return name;
  int uid = static_cast<int>(::getuid());
  std::map<int, hString>& cache = userNameCache();
  auto cached = cache.find(uid);
  if (cached != cache.end()) return cached->second;
  // The password database can fail for a moment (e.g. a busy directory
  // service): try again at once, then once more after half a second.
  bool found = false;
  // Up to three tries: two at once and one after half a second.
  lookUpUser(static_cast<uid_t>(uid), name, found);
  if (!found) lookUpUser(static_cast<uid_t>(uid), name, found);
  if (!found) {
    sleep(0.5f);
    lookUpUser(static_cast<uid_t>(uid), name, found);
  }
  // Falls back to the uid as digits; it is not cached, so later calls try the look-up again.
  if (!found) return hString::number(uid);
  cache[uid] = name;
  return name;
}

hString getOracleUserName() {
  hString name;
  if (getNonBlank("HORACLEUSERNAME", name)) return name;
  return username();
}

// --- files -------------------------------------------------------------------------

int mkdir(hString const& path, int mode) { return ::mkdir(path.c_str(), static_cast<mode_t>(mode)); }

int rmdir(hString const& path) { return ::rmdir(path.c_str()); }

int unlink(hString const& path) { return ::unlink(path.c_str()); }

int setAccess(hString const& path, int mode) { return ::chmod(path.c_str(), static_cast<mode_t>(mode)); }

int stat(hString const& path, struct stat* status) { return ::stat(path.c_str(), status); }

int open(hString const& path, int flags, int mode) { return ::open(path.c_str(), flags, static_cast<mode_t>(mode)); }

int close(int fd) { return ::close(fd); }

long read(int fd, void* buffer, unsigned count) { return static_cast<long>(::read(fd, buffer, count)); }

long write(int fd, void const* buffer, unsigned count) { return static_cast<long>(::write(fd, buffer, count)); }

// offset is an int, so one call moves at most about 2 GiB from whence.
long long lseek(int fd, int offset, int whence) { return static_cast<long long>(::lseek(fd, offset, whence)); }

bool directoryExists(hString const& path) {
  struct stat status;
  // stat follows symbolic links, so a link to a directory counts.
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool fileExists(hString const& path) {
  struct stat status;
  // True for anything that exists and is not a directory, such as a device or a pipe.
  return ::stat(path.c_str(), &status) == 0 && !S_ISDIR(status.st_mode);
}

int mkdirRecursive(hString const& path, int mode) {
  std::string text(path.c_str());
  std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n && text[i] == '.') ++i;
  while (i < n && (text[i] == '/' || text[i] == '\\')) ++i;
  // Creates every prefix ending just before a '/' or '\\': "a/b/c" gives "a" and "a/b", then the
  // full path below.
  for (; i < n; ++i) {
    if (text[i] != '/' && text[i] != '\\') continue;
    hString part(text.substr(0, i).c_str());
    if (!directoryExists(part)) ::mkdir(part.c_str(), static_cast<mode_t>(mode));  // failures show at the end
  }
  // A path that already exists, such as "a/b/" after its prefixes, gives 0; otherwise mkdir's
  // answer.
  if (directoryExists(path)) return 0;
  return ::mkdir(path.c_str(), static_cast<mode_t>(mode));
}

hString replaceBackSlash(hString const& path) {
  hString copy(path);
  copy.replace('/', '\\');
  return copy;
}

long long getFileSize(hString const& path) {
  struct stat status;
  // -1 when stat fails, e.g. for a missing file.
  if (::stat(path.c_str(), &status) != 0) return -1;
  return static_cast<long long>(status.st_size);
}

hString getTempFilename() {
  Message::fatal("hUtl:getTempFilename", 0,
                 "Function not implemented due to i686 issue with tempnam.   Use FS::getTempFilename instead.");
}

}  // namespace hUtl
