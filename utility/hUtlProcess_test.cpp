/*
 * Tests the hUtl helpers that deal with the process and its environment: directories taken from
 * environment variables, the system-file search, user and host names, building and running shell
 * commands, the which lookup, and thin file-system wrappers. The tests set environment variables,
 * the working directory and PATH directly, and InDirectory and StandInWhich put the working
 * directory and PATH back when their scope ends. Failures that throw UtlExcept are checked through
 * catchQuietUtlExcept by method name and reason text. Reported errors are checked through Message
 * counters and captured stderr. Small shell scripts placed first on PATH log each argument as one
 * bracketed line, so tests can see exactly which words a command received.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "utility/Message.h"
#include "utility/MessageHandling.h"
#include "utility/UtlExcept.h"
#include "utility/hFilename.h"
#include "utility/hUtl.h"
#include "utility/testing/TestSupport.h"
#include "utility/testing/UtilityTables.h"

#ifndef HOST_NAME_MAX
// Used only when the system headers do not define it; systemHostName sizes its buffer from it.
#define HOST_NAME_MAX 255
#endif

namespace {

namespace fs = std::filesystem;

// Makes dir the working directory (and PWD) until the end of the scope.
class InDirectory {
 public:
  // Saves the old directory before changing it. PWD is set as well because hUtl::currentDirectory
  // prefers PWD over the real working directory.
  explicit InDirectory(std::string const& dir) : myOld(fs::current_path()) {
    fs::current_path(dir);
    setenv("PWD", dir.c_str(), 1);
  }
  // Restores both the directory and PWD. Locals are destroyed in reverse order, so a nested
  // InDirectory, as at the end of the mkdirRecursive test, unwinds back to the outer one first.
  ~InDirectory() {
    fs::current_path(myOld);
    setenv("PWD", myOld.c_str(), 1);
  }

 private:
  fs::path myOld;
};

// Copies exactly length() characters rather than stopping at the first NUL, so the comparison
// covers the whole hString.
std::string str(hString const& s) { return std::string(s.c_str(), static_cast<std::size_t>(s.length())); }

// The temporary ofstream is flushed and closed at the end of its statement, so the file is
// complete before chmod. The executable bit lets the shell scripts below run from PATH.
void writeFile(std::string const& path, std::string const& text, bool executable = false) {
  std::ofstream(path) << text;
  if (executable) chmod(path.c_str(), 0755);
}

std::string readFile(std::string const& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The buffer is zeroed and gethostname gets one byte less than its size, so the result stays
// NUL-terminated even if the name is truncated.
std::string systemHostName() {
  char buf[HOST_NAME_MAX + 1] = {};
  gethostname(buf, HOST_NAME_MAX);
  return buf;
}

// --- release and other directories ------------------------------------------------

class hUtlProcessTest : public UtilityTablesTest {};

// HREL wins over KLITE, which wins over alt_root. HREL is used as given plus a slash, so
// "/opt/rel/" becomes "/opt/rel//" and "" becomes "/". KLITE and alt_root get "dorudivar"
// appended, and only those cases export RELEASE, without the trailing slash. An empty KLITE still
// beats alt_root and gives "/dorudivar/".
TEST_F(hUtlProcessTest, ReleaseDirectoryComesFromHrelThenKliteThenAltRoot) {
  struct Case {
    char const* hrel;
    char const* klite;
    char const* altRoot;
    char const* release;
    char const* releaseVariable;  // RELEASE afterwards; null: unset
  };
  Case const cases[] = {
      {"/opt/rel", "/k", "/a", "/opt/rel/", nullptr},
      {"/opt/rel/", nullptr, nullptr, "/opt/rel//", nullptr},
      {"", nullptr, nullptr, "/", nullptr},
      {nullptr, "/k", "/a", "/k/dorudivar/", "/k/dorudivar"},
      {nullptr, "", "/a", "/dorudivar/", "/dorudivar"},
      {nullptr, nullptr, "/a", "/a/dorudivar/", "/a/dorudivar"},
  };
  for (Case const& c : cases) {
    setOrUnsetEnv("HREL", c.hrel);
    setOrUnsetEnv("KLITE", c.klite);
    setOrUnsetEnv("alt_root", c.altRoot);
    // RELEASE is cleared on every pass, so a value left by an earlier case cannot satisfy the
    // check on this call.
    unsetenv("RELEASE");
    std::string release = c.release;
    EXPECT_EQ(str(hUtl::releaseDirectory()), release);
    // Both subdirectories are built on the release directory, so they follow the same precedence.
    EXPECT_EQ(str(hUtl::systemFilesDirectory()), release + "SystemFiles/");
    EXPECT_EQ(str(hUtl::supportFilesDirectory()), release + "SupportFiles/");
    char const* variable = std::getenv("RELEASE");
    if (c.releaseVariable == nullptr)
      EXPECT_EQ(variable, nullptr) << c.release;
    else
      EXPECT_STREQ(variable, c.releaseVariable);
  }
}

// With none of the three variables set, all three calls throw, and each names
// hUtl::releaseDirectory as the method. This shows that the other two go through it.
TEST_F(hUtlProcessTest, MissingReleaseDirectoryIsFatal) {
  unsetenv("HREL");
  unsetenv("KLITE");
  unsetenv("alt_root");
  // The loop can hold all three functions in one list only because they take no arguments and
  // share one function type.
  for (auto call : {&hUtl::releaseDirectory, &hUtl::systemFilesDirectory, &hUtl::supportFilesDirectory}) {
    UtlExcept e = catchQuietUtlExcept([&] { call(); });
    EXPECT_EQ(str(e.getMethod()), "hUtl::releaseDirectory");
    EXPECT_EQ(str(e.getReason()), "Environment variable alt_root or KLITE or HREL did not exist.");
  }
}

// HSRC gets a slash appended and has no fallback; when it is unset the call throws.
TEST_F(hUtlProcessTest, SourceDirectoryNeedsHsrc) {
  setenv("HSRC", "/src", 1);
  EXPECT_EQ(str(hUtl::sourceDirectory()), "/src/");
  unsetenv("HSRC");
  UtlExcept e = catchQuietUtlExcept([] { hUtl::sourceDirectory(); });
  EXPECT_EQ(str(e.getMethod()), "hUtl::sourceDirectory");
  EXPECT_EQ(str(e.getReason()), "Environment variable HSRC did not exist.");
}

// A non-blank HDOC wins and gets a slash only if it lacks one, unlike HREL. A blank HDOC counts as
// absent and falls back to the release directory plus "Doc/". No case reports an error.
TEST_F(hUtlProcessTest, DocumentationDirectory) {
  struct Case {
    char const* hdoc;
    char const* hrel;
    char const* expected;
  };
  Case const cases[] = {
      {"/doc", "/r", "/doc/"},
      {"/doc/", "/r", "/doc/"},
      {"  ", "/r", "/r/Doc/"},
      {nullptr, "/r", "/r/Doc/"},
  };
  unsetenv("KLITE");
  unsetenv("alt_root");
  // The Message counters are global, so the test compares against a baseline rather than against
  // zero.
  int errors = Message::getNErrors();
  for (Case const& c : cases) {
    setOrUnsetEnv("HDOC", c.hdoc);
    setOrUnsetEnv("HREL", c.hrel);
    EXPECT_EQ(str(hUtl::documentationDirectory()), c.expected);
  }
  EXPECT_EQ(Message::getNErrors(), errors);
}

// With no HDOC and no release, the result is "Doc/" with an empty prefix. One fatal report and
// then one error are counted and printed, in that order.
TEST_F(hUtlProcessTest, DocumentationDirectoryWithoutReleaseReportsAnError) {
  unsetenv("HDOC");
  unsetenv("HREL");
  unsetenv("KLITE");
  unsetenv("alt_root");
  int errors = Message::getNErrors();
  int fatals = Message::getNFatals();
  testing::internal::CaptureStderr();
  hString directory = hUtl::documentationDirectory();
  std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_EQ(str(directory), "Doc/");
  // The release directory's fatal report is raised and caught, then the error follows.
  EXPECT_EQ(Message::getNFatals(), fatals + 1);
  EXPECT_EQ(Message::getNErrors(), errors + 1);
  size_t fatal = printed.find("Environment variable alt_root or KLITE or HREL did not exist.");
  size_t error = printed.find("Environment HDOC and release directory not defined.");
  EXPECT_NE(fatal, std::string::npos) << printed;
  EXPECT_NE(error, std::string::npos) << printed;
  EXPECT_LT(fatal, error) << printed;
  EXPECT_NE(printed.find("hUtl::documentationDirectory"), std::string::npos) << printed;
}

// HOME gets a slash even when it is "/", giving "//". An unset HOME yields "/" and one reported
// error. The message text, with its unmatched quote, is matched exactly as printed.
TEST_F(hUtlProcessTest, HomeDirectory) {
  setenv("HOME", "/home/u", 1);
  EXPECT_EQ(str(hUtl::homeDirectory()), "/home/u/");
  setenv("HOME", "/", 1);
  EXPECT_EQ(str(hUtl::homeDirectory()), "//");

  unsetenv("HOME");
  int errors = Message::getNErrors();
  testing::internal::CaptureStderr();
  hString directory = hUtl::homeDirectory();
  std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_EQ(str(directory), "/");
  EXPECT_EQ(Message::getNErrors(), errors + 1);
  EXPECT_NE(printed.find("Environment variable 'HOME is not defined."), std::string::npos) << printed;
}

// PWD gets a slash only when it lacks one, and an empty PWD gives "/". Only an unset PWD falls
// back to the process's real working directory.
TEST_F(hUtlProcessTest, CurrentDirectory) {
  setenv("PWD", "/some/where", 1);
  EXPECT_EQ(str(hUtl::currentDirectory()), "/some/where/");
  setenv("PWD", "/some/where/", 1);
  EXPECT_EQ(str(hUtl::currentDirectory()), "/some/where/");
  setenv("PWD", "", 1);
  EXPECT_EQ(str(hUtl::currentDirectory()), "/");
  unsetenv("PWD");
  EXPECT_EQ(str(hUtl::currentDirectory()), fs::current_path().string() + "/");
}

// --- system files -------------------------------------------------------------------

TEST_F(hUtlProcessTest, LocateSystemFileSearchesHereThenSystemFilesThenTheRelease) {
  // The search tries the name relative to the working directory, then SystemFiles/ plus the base
  // name, then the release's SystemFiles/. On failure the output argument is left unchanged.
  TestDirectory dir;
  InDirectory here(dir.path());
  fs::create_directories(dir.path() + "/rel/SystemFiles");
  fs::create_directories(dir.path() + "/SystemFiles");
  setenv("HREL", (dir.path() + "/rel").c_str(), 1);

  hFilename found("untouched");
  EXPECT_FALSE(hUtl::locateSystemFile("x.txt", found));
  EXPECT_STREQ(found.c_str(), "untouched");

  // With only the release copy present, the result is absolute because it is built from HREL.
  writeFile(dir.path() + "/rel/SystemFiles/x.txt", "release");
  ASSERT_TRUE(hUtl::locateSystemFile("x.txt", found));
  EXPECT_EQ(std::string(found.c_str()), dir.path() + "/rel/SystemFiles/x.txt");
  EXPECT_EQ(readFile(found.c_str()), "release");

  // A local SystemFiles copy beats the release copy, and the result stays relative.
  writeFile(dir.path() + "/SystemFiles/x.txt", "local");
  ASSERT_TRUE(hUtl::locateSystemFile("x.txt", found));
  EXPECT_STREQ(found.c_str(), "SystemFiles/x.txt");
  // The directory of the name is replaced in the second and third try.
  ASSERT_TRUE(hUtl::locateSystemFile("no/such/dir/x.txt", found));
  EXPECT_STREQ(found.c_str(), "SystemFiles/x.txt");

  writeFile(dir.path() + "/x.txt", "as named");
  ASSERT_TRUE(hUtl::locateSystemFile("x.txt", found));
  EXPECT_STREQ(found.c_str(), "x.txt");

  // A directory of that name is no file.
  fs::create_directories(dir.path() + "/SystemFiles/d.txt");
  // The sentinel is reset so the next failure can be told apart from the earlier success.
  found = "untouched";
  EXPECT_FALSE(hUtl::locateSystemFile("d.txt", found));
  EXPECT_STREQ(found.c_str(), "untouched");
}

// The release directory is looked up only when the first two tries fail. Without any release
// variable, that lookup's UtlExcept then escapes locateSystemFile instead of a false return.
TEST_F(hUtlProcessTest, LocateSystemFileNeedsTheReleaseOnlyForTheLastTry) {
  TestDirectory dir;
  InDirectory here(dir.path());
  unsetenv("HREL");
  unsetenv("KLITE");
  unsetenv("alt_root");
  writeFile(dir.path() + "/x.txt", "here");
  hFilename found;
  EXPECT_TRUE(hUtl::locateSystemFile("x.txt", found));
  UtlExcept e = catchQuietUtlExcept([&] { hUtl::locateSystemFile("missing.txt", found); });
  EXPECT_EQ(str(e.getMethod()), "hUtl::releaseDirectory");
}

// --- users --------------------------------------------------------------------------

std::string accountName() {
  // Gives the passwd name for the current uid, or the uid in decimal when the passwd database has
  // no entry.
  struct passwd* entry = getpwuid(getuid());
  return entry != nullptr ? entry->pw_name : std::to_string(getuid());
}

// USERNAME is used only when it is not blank, and spaces count as blank. Otherwise the account
// name is used, which is also what the uid overload returns. HORACLEUSERNAME follows the same
// rule, with a tab as its blank case.
TEST_F(hUtlProcessTest, UserNames) {
  setenv("USERNAME", "alice", 1);
  EXPECT_EQ(str(hUtl::username()), "alice");
  setenv("USERNAME", "  ", 1);
  EXPECT_EQ(str(hUtl::username()), accountName());
  unsetenv("USERNAME");
  EXPECT_EQ(str(hUtl::username()), accountName());
  EXPECT_EQ(str(hUtl::username(static_cast<int>(getuid()))), accountName());

  setenv("HORACLEUSERNAME", "scott", 1);
  EXPECT_EQ(str(hUtl::getOracleUserName()), "scott");
  setenv("HORACLEUSERNAME", "\t", 1);
  EXPECT_EQ(str(hUtl::getOracleUserName()), accountName());
}

TEST_F(hUtlProcessTest, UnknownUserIdIsFatal) {
  int uid = 987654;
  // Checking first that the uid has no passwd entry keeps the test from passing wrongly on a host
  // that happens to have one.
  ASSERT_EQ(getpwuid(static_cast<uid_t>(uid)), nullptr);
  UtlExcept e = catchQuietUtlExcept([&] { hUtl::username(uid); });
  EXPECT_EQ(str(e.getMethod()), "hUtl::username(uid)");
  EXPECT_EQ(str(e.getReason()), std::string("System error 0 getting user name for uid=987654: ") + std::strerror(0));
}

// Each name is HOME, the application, "_", USERNAME and an extension. getAppCptFileName also
// overwrites its second argument with the bare file name.
TEST_F(hUtlProcessTest, ApplicationFileNames) {
  setenv("HOME", "/home/u", 1);
  setenv("USERNAME", "bob", 1);
  EXPECT_EQ(str(hUtl::getAppParameterFileName("viewer")), "/home/u/viewer_bob.pm");
  EXPECT_EQ(str(hUtl::getAppXmlFileName("viewer")), "/home/u/viewer_bob.xml");
  hString name("old");
  EXPECT_EQ(str(hUtl::getAppCptFileName("viewer", name)), "/home/u/viewer_bob.cpt");
  EXPECT_EQ(str(name), "viewer_bob.cpt");
}

// --- host ---------------------------------------------------------------------------

std::string resolvedAddress(std::string const& host) {
  // Takes the first IPv4 result from the resolver and formats it in dotted form. The address is
  // copied into a sockaddr_in so that it is read through the right type.
  struct addrinfo hints;
  std::memset(&hints, 0, sizeof hints);
  hints.ai_family = AF_INET;
  struct addrinfo* found = nullptr;
  // Returns an empty string when resolution fails, and callers treat that as "does not resolve".
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) return "";
  char text[INET_ADDRSTRLEN] = {};
  struct sockaddr_in address;
  std::memcpy(&address, found->ai_addr, sizeof address);
  inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
  freeaddrinfo(found);
  return text;
}

// Names are resolved, and a dotted address passes through unchanged. An empty or blank host means
// this machine's own name.
TEST_F(hUtlProcessTest, IpAddresses) {
  EXPECT_EQ(str(hUtl::getIPAddress("localhost")), "127.0.0.1");
  EXPECT_EQ(str(hUtl::getIPAddress("10.1.2.254")), "10.1.2.254");
  std::string own = resolvedAddress(systemHostName());
  if (own != "") {
    EXPECT_EQ(str(hUtl::getIPAddress("")), own);
    EXPECT_EQ(str(hUtl::getIPAddress(" ")), own);
  } else {  // a machine whose own name does not resolve
    catchQuietUtlExcept([] { hUtl::getIPAddress(""); });
  }

  // Names under .invalid never resolve, so this failure is deterministic.
  UtlExcept e = catchQuietUtlExcept([] { hUtl::getIPAddress("no-such-host.invalid"); });
  EXPECT_EQ(str(e.getMethod()), "hUtl::getIPAddress");
  EXPECT_EQ(str(e.getReason()),
            "Unable to get host no-such-host.invalid's IP Address. Check host spelling, watch out for l instead of 1 "
            "in host name.");
}

// HESK_DOMAIN is used when it is not blank, and otherwise getdomainname. An empty or unset
// HESK_NSD yields the fixed text "Unknown CORBA".
TEST_F(hUtlProcessTest, DomainAndNameService) {
  setenv("HESK_DOMAIN", "example.org", 1);
  EXPECT_EQ(str(hUtl::getDomainName()), "example.org");
  setenv("HESK_DOMAIN", " ", 1);
  char domain[100] = {};
  // Passing one byte less than the buffer size keeps a terminating NUL.
  ASSERT_EQ(getdomainname(domain, sizeof domain - 1), 0);
  EXPECT_EQ(str(hUtl::getDomainName()), domain);

  setenv("HESK_NSD", "ns.example.org:2809", 1);
  EXPECT_EQ(str(hUtl::getNameServiceAddress()), "ns.example.org:2809");
  setenv("HESK_NSD", "", 1);
  EXPECT_EQ(str(hUtl::getNameServiceAddress()), "Unknown CORBA");
  unsetenv("HESK_NSD");
  EXPECT_EQ(str(hUtl::getNameServiceAddress()), "Unknown CORBA");
}

// The value follows the current MACHINE on every call, even though a reference is returned. An
// unset or empty MACHINE throws.
TEST_F(hUtlProcessTest, MachineTypeIsReadOnEveryCall) {
  setenv("MACHINE", "linux64", 1);
  hString const& first = hUtl::getMachineType();
  EXPECT_EQ(str(first), "linux64");
  setenv("MACHINE", "x86", 1);
  EXPECT_EQ(str(hUtl::getMachineType()), "x86");

  // The cast gives the initializer list one element type for both nullptr and "".
  for (char const* value : {static_cast<char const*>(nullptr), ""}) {
    setOrUnsetEnv("MACHINE", value);
    UtlExcept e = catchQuietUtlExcept([] { hUtl::getMachineType(); });
    EXPECT_EQ(str(e.getMethod()), "hUtl::getMachineType");
    EXPECT_EQ(str(e.getReason()), "MACHINE environment variable not defined!");
  }
}

// The first byte of a 32-bit 1 is 1 only on a little-endian machine. The two predicates must
// always disagree.
TEST_F(hUtlProcessTest, ByteOrder) {
  std::uint32_t one = 1;
  unsigned char first = 0;
  std::memcpy(&first, &one, 1);
  EXPECT_EQ(hUtl::isLittleEndian(), first == 1);
  EXPECT_NE(hUtl::isBigEndian(), hUtl::isLittleEndian());
}

// --- commands -----------------------------------------------------------------------

TEST_F(hUtlProcessTest, ShellQuoteLeavesPlainWordsAndQuotesTheRest) {
  // Words made only of letters, digits and "-._/" are left bare. Everything else, the empty string
  // included, is wrapped in single quotes. Each embedded quote becomes '\'' (close, escaped quote,
  // reopen), so o'brien becomes 'o'\''brien'.
  struct Case {
    char const* text;
    char const* quoted;
  };
  Case const cases[] = {
      {"ls", "ls"},
      {"host-1.example_x/y", "host-1.example_x/y"},
      {"ABC019", "ABC019"},
      {"", "''"},
      {"a b", "'a b'"},
      {"x;rm -rf /", "'x;rm -rf /'"},
      {"$(id)", "'$(id)'"},
      {"`id`", "'`id`'"},
      {"o'brien", "'o'\\''brien'"},
      {"'", "''\\'''"},
      {"a\nb", "'a\nb'"},
      {"*", "'*'"},
      {"~root", "'~root'"},
      {"a|b&c>d<e", "'a|b&c>d<e'"},
  };
  // Streaming the input names the failing case in the message.
  for (Case const& c : cases) EXPECT_EQ(str(hUtl::shellQuote(c.text)), c.quoted) << c.text;
}

// A null, empty or blank host, or this host's exact name, leaves the command as it is. Any other
// host gives "rsh HOST [-l USER] -n  COMMAND", with two spaces before the command. The -l part is
// left out when HUSER is unset, and the user is passed through shellQuote, so an empty HUSER gives
// -l ''.
TEST_F(hUtlProcessTest, CommandLineForThisAndOtherHosts) {
  std::string own = systemHostName();
  struct Case {
    char const* host;  // null: no host
    char const* user;  // HUSER; null: unset
    std::string line;
  };
  Case const cases[] = {
      {nullptr, "bob", "ls -l"},
      {"", "bob", "ls -l"},
      {"  ", nullptr, "ls -l"},
      {own.c_str(), "bob", "ls -l"},
      {"localhost", nullptr, "rsh localhost -n  ls -l"},
      {"localhost", "bob", "rsh localhost -l bob -n  ls -l"},
      {"127.0.0.1", "b.o-b_1", "rsh 127.0.0.1 -l b.o-b_1 -n  ls -l"},
      {"localhost", "", "rsh localhost -l '' -n  ls -l"},
      {"localhost", "x; touch pwned", "rsh localhost -l 'x; touch pwned' -n  ls -l"},
      {"localhost", "o'brien", "rsh localhost -l 'o'\\''brien' -n  ls -l"},
  };
  // If this host were named localhost, the localhost cases would stay local.
  ASSERT_NE(own, "localhost");
  for (Case const& c : cases) {
    setOrUnsetEnv("HUSER", c.user);
    hString host(c.host != nullptr ? c.host : "");
    hString line = hUtl::systemCommand("ls -l", c.host != nullptr ? &host : nullptr, 0);
    EXPECT_EQ(str(line), c.line) << (c.host ? c.host : "(null)");
  }
  // The comparison with this host's name keeps case.
  std::string upper = own;
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  // Runs only when uppercasing changes the name and that form still resolves.
  if (upper != own && resolvedAddress(upper) != "") {
    unsetenv("HUSER");
    hString host(upper.c_str());
    EXPECT_EQ(str(hUtl::systemCommand("ls", &host, 0)), "rsh " + upper + " -n  ls");
  }
}

// The unknown host throws from getIPAddress. The missing marker file shows that the touch did not
// run.
TEST_F(hUtlProcessTest, CommandForAnUnknownHostIsFatalAndRunsNothing) {
  TestDirectory dir;
  std::string marker = dir.path() + "/ran";
  hString host("no-such-host.invalid");
  std::string command = "touch " + marker;
  UtlExcept e = catchQuietUtlExcept([&] { hUtl::system(command.c_str(), &host, 0); });
  EXPECT_EQ(str(e.getMethod()), "hUtl::getIPAddress");
  EXPECT_FALSE(fs::exists(marker));
}

// The command runs through a shell, so quoting, redirection and ';' work. The return value is a
// wait status, decoded with WIFEXITED and WEXITSTATUS. The hString overloads run locally for an
// empty host and for this host's own name.
TEST_F(hUtlProcessTest, SystemRunsLocalCommandsThroughTheShell) {
  TestDirectory dir;
  std::string out = dir.path() + "/out";
  std::string command = "echo \"a  b\" > '" + out + "'; exit 3";
  int status = hUtl::system(command.c_str(), nullptr, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  EXPECT_EQ(readFile(out), "a  b\n");

  status = hUtl::system(hString("exit 4"), hString(""), 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 4);

  hString own(systemHostName().c_str());
  status = hUtl::system(hString("exit 5"), own, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 5);
}

// A stand-in remote shell first on PATH records its arguments, one a line.
TEST_F(hUtlProcessTest, SystemRunsRemoteCommandsThroughTheRemoteShell) {
  TestDirectory dir;
  std::string log = dir.path() + "/rsh.log";
  // The script writes each argument on its own bracketed line to the log and exits with 7, so both
  // the status and the exact argument list can be checked.
  writeFile(dir.path() + "/rsh",
            "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"$KELVO_RSH_LOG\"\nexit 7\n", true);
  std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
  setenv("PATH", (dir.path() + ":" + oldPath).c_str(), 1);
  setenv("KELVO_RSH_LOG", log.c_str(), 1);
  InDirectory here(dir.path());

  struct Case {
    char const* user;
    std::string arguments;
  };
  // User names with quotes, ';' or $() must reach rsh as one unchanged argument. This means the
  // quoting added by shellQuote is removed by exactly one shell.
  Case const cases[] = {
      {nullptr, "[localhost]\n[-n]\n[echo]\n[hi]\n"},
      {"bob", "[localhost]\n[-l]\n[bob]\n[-n]\n[echo]\n[hi]\n"},
      {"o'brien; touch pwned", "[localhost]\n[-l]\n[o'brien; touch pwned]\n[-n]\n[echo]\n[hi]\n"},
      {"$(touch pwned)", "[localhost]\n[-l]\n[$(touch pwned)]\n[-n]\n[echo]\n[hi]\n"},
  };
  for (Case const& c : cases) {
    setOrUnsetEnv("HUSER", c.user);
    int status = hUtl::system(hString("echo hi"), hString("localhost"), 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 7);
    EXPECT_EQ(readFile(log), c.arguments);
    EXPECT_FALSE(fs::exists(dir.path() + "/pwned"));
  }
}

// Uses the real which: the result is an executable path ending in "/ls", with no trailing newline.
// An unknown program gives an empty string.
TEST_F(hUtlProcessTest, WhichFindsRealPrograms) {
  hString ls = hUtl::which("ls");
  std::string path = str(ls);
  ASSERT_GT(path.size(), 3u);
  EXPECT_EQ(path.substr(path.size() - 3), "/ls");
  EXPECT_EQ(path.find('\n'), std::string::npos);
  EXPECT_EQ(access(path.c_str(), X_OK), 0);
  EXPECT_EQ(str(hUtl::which("no-such-program-kelvo-xyz")), "");
}

// A stand-in which first on PATH prints the prepared output and records its
// arguments.
class StandInWhich {
 public:
  // myDir is declared before myOldPath, so it exists when the body writes the script. PATH is read
  // in the initializer, before the body changes it. The output file starts empty.
  StandInWhich() : myOldPath(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin") {
    writeFile(myDir.path() + "/which",
              "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"$KELVO_WHICH_LOG\"\n"
              "cat \"$KELVO_WHICH_OUTPUT\"\n",
              true);
    setenv("PATH", (myDir.path() + ":" + myOldPath).c_str(), 1);
    setenv("KELVO_WHICH_LOG", log().c_str(), 1);
    setenv("KELVO_WHICH_OUTPUT", (myDir.path() + "/output").c_str(), 1);
    output("");
  }
  // Only PATH is restored; the two script variables stay set.
  ~StandInWhich() { setenv("PATH", myOldPath.c_str(), 1); }
  // The script reads this file on every run, so a case can change the output without reinstalling
  // the script.
  void output(std::string const& text) { writeFile(myDir.path() + "/output", text); }
  std::string log() const { return myDir.path() + "/which.log"; }
  std::string const& dir() const { return myDir.path(); }

 private:
  TestDirectory myDir;
  std::string myOldPath;
};

// The result is the last output line, with spaces, tabs and CR trimmed. A not-found or alias
// message as the last line gives "", even after a good path, while a path after such a message
// wins. A colon inside a path is kept.
TEST_F(hUtlProcessTest, WhichReadsTheLastLineAndRejectsNotFoundMessages) {
  StandInWhich which;
  struct Case {
    char const* program;
    std::string output;
    std::string result;
  };
  Case const cases[] = {
      {"prog", "/usr/bin/prog\n", "/usr/bin/prog"},
      {"prog", " \t/opt/x/prog \t\r\n", "/opt/x/prog"},
      {"prog", "/first/prog\n/second/prog\n", "/second/prog"},
      {"prog", "/no/newline/prog", "/no/newline/prog"},
      {"prog", "", ""},
      {"prog", "prog: not found\n", ""},
      {"prog", "prog: aliased to x\n", ""},
      {"prog", "no prog in (/bin /usr/bin)\n", ""},
      {"prog", "prog not found\n", ""},
      {"prog", "prog nothing here\n", ""},  // " not" at the name's end
      {"prog", "/bin/prog\nprog: not found\n", ""},
      {"prog", "prog: not found\n/bin/prog\n", "/bin/prog"},
      {"p", "/x:y\n", "/x:y"},
      // A line longer than a path may be gives no piece of itself as a path.
      {"prog", "/" + std::string(2100, 'd') + "/prog\n", ""},
      {"prog", "/" + std::string(2100, 'd') + "/prog\n/bin/prog\n", "/bin/prog"},
      {"prog", "/bin/prog\n/" + std::string(2040, 'd') + "/prog\n", "/" + std::string(2040, 'd') + "/prog"},
  };
  // A line longer than the path limit is rejected whole. The 2100-character line gives "" but the
  // 2040-character one is accepted, and a later good line still wins over a rejected one.
  for (Case const& c : cases) {
    which.output(c.output);
    EXPECT_EQ(str(hUtl::which(c.program)), c.result) << c.output;
    // The log shows that the program name was the single argument on every run.
    EXPECT_EQ(readFile(which.log()), std::string("[") + c.program + "]\n");
  }
}

TEST_F(hUtlProcessTest, WhichPassesTheProgramNameAsOneWord) {
  StandInWhich which;
  InDirectory here(which.dir());
  which.output("/found/it\n");
  // Each name holds spaces, shell metacharacters, quotes, a glob or a leading dash. Each must
  // reach which as one literal argument.
  char const* names[] = {
      "a b", "x;touch pwned", "$(touch pwned)", "`touch pwned`", "it's", "a|touch pwned", "*", "a\"b", "-",
  };
  for (char const* name : names) {
    EXPECT_EQ(str(hUtl::which(name)), "/found/it") << name;
    EXPECT_EQ(readFile(which.log()), std::string("[") + name + "]\n");
    EXPECT_FALSE(fs::exists(which.dir() + "/pwned")) << name;
  }
}

// Only the value "1" turns on tracing. Each raw line is printed in quotes, newline included,
// followed by the chosen FILENAME.
TEST_F(hUtlProcessTest, WhichTracesWhenAsked) {
  StandInWhich which;
  which.output("one\n/bin/prog\n");
  setenv("MISCUTL_WHICHDEBUG", "1", 1);
  testing::internal::CaptureStdout();
  hString found = hUtl::which("prog");
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(str(found), "/bin/prog");
  EXPECT_EQ(printed, "\n'one\n'\n\n'/bin/prog\n'\n\nFILENAME: '/bin/prog'\n");

  setenv("MISCUTL_WHICHDEBUG", "yes", 1);
  testing::internal::CaptureStdout();
  hUtl::which("prog");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// The length check comes before any command is built, and the reason reports the length.
TEST_F(hUtlProcessTest, WhichOfAnOverlongNameIsFatal) {
  std::string name(2100, 'a');
  UtlExcept e = catchQuietUtlExcept([&] { hUtl::which(name.c_str()); });
  EXPECT_EQ(str(e.getMethod()), "hUtl::which");
  EXPECT_EQ(str(e.getReason()), "Program name of 2100 characters is too long for the command line.");
}

TEST_F(hUtlProcessTest, BeepWritesTheBell) {
  testing::internal::CaptureStdout();
  hUtl::beep();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\a");
}

// Writes to stderr because that is the stream EXPECT_EXIT matches against.
void atExitMarker() { std::fputs("at-exit ran\n", stderr); }

// EXPECT_EXIT runs the block in a child process, so exit code 0 together with the marker text
// proves that the registered function ran at std::exit. The fractional sleep is only exercised
// here.
TEST_F(hUtlProcessTest, AtExitRunsTheFunctionAtExit) {
  EXPECT_EXIT(
      {
        hUtl::sleep(0.01f);
        hUtl::atExit(&atExitMarker);
        std::exit(0);
      },
      testing::ExitedWithCode(0), "at-exit ran");
}

// --- files --------------------------------------------------------------------------

TEST_F(hUtlProcessTest, FileWrappers) {
  // Each wrapper returns what the underlying call returns: a descriptor, a byte count, an offset,
  // or 0 and -1. Closing the same descriptor twice fails the second time.
  TestDirectory dir;
  hString file((dir.path() + "/f.bin").c_str());
  int fd = hUtl::open(file, O_CREAT | O_RDWR | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(hUtl::write(fd, "hello world", 11), 11);
  EXPECT_EQ(hUtl::lseek(fd, 6, SEEK_SET), 6);
  char buf[8] = {};
  EXPECT_EQ(hUtl::read(fd, buf, 5), 5);
  EXPECT_STREQ(buf, "world");
  EXPECT_EQ(hUtl::close(fd), 0);
  EXPECT_EQ(hUtl::close(fd), -1);

  EXPECT_EQ(hUtl::getFileSize(file), 11);
  struct stat status;
  ASSERT_EQ(hUtl::stat(file, &status), 0);
  EXPECT_EQ(status.st_size, 11);
  EXPECT_EQ(hUtl::setAccess(file, 0600), 0);
  ASSERT_EQ(hUtl::stat(file, &status), 0);
  // Masking with 0777 drops the file-type bits from st_mode.
  EXPECT_EQ(status.st_mode & 0777, 0600u);

  hString sub((dir.path() + "/sub").c_str());
  EXPECT_EQ(hUtl::mkdir(sub, 0755), 0);
  EXPECT_EQ(hUtl::mkdir(sub, 0755), -1);
  EXPECT_TRUE(hUtl::directoryExists(sub));
  // fileExists is false for a directory, and directoryExists is false for a regular file.
  EXPECT_FALSE(hUtl::fileExists(sub));
  EXPECT_TRUE(hUtl::fileExists(file));
  EXPECT_FALSE(hUtl::directoryExists(file));
  EXPECT_EQ(hUtl::rmdir(sub), 0);
  EXPECT_FALSE(hUtl::directoryExists(sub));

  EXPECT_EQ(hUtl::unlink(file), 0);
  EXPECT_FALSE(hUtl::fileExists(file));
  // Once the file is gone, getFileSize reports -1, just as stat and unlink fail with -1.
  EXPECT_EQ(hUtl::getFileSize(file), -1);
  EXPECT_EQ(hUtl::stat(file, &status), -1);
  EXPECT_EQ(hUtl::unlink(file), -1);
}

// Accepts "./" prefixes, trailing slashes, absolute paths and "..". It returns 0 when the path
// already exists and -1 when a regular file blocks a level.
TEST_F(hUtlProcessTest, MkdirRecursiveCreatesEveryMissingLevel) {
  TestDirectory dir;
  InDirectory here(dir.path());
  EXPECT_EQ(hUtl::mkdirRecursive("./a/b/c", 0755), 0);
  EXPECT_TRUE(fs::is_directory(dir.path() + "/a/b/c"));
  EXPECT_EQ(hUtl::mkdirRecursive("./a/b/c", 0755), 0) << "existing path";
  EXPECT_EQ(hUtl::mkdirRecursive("x/y/", 0755), 0);
  EXPECT_TRUE(fs::is_directory(dir.path() + "/x/y"));

  std::string absolute = dir.path() + "/p/q/r";
  EXPECT_EQ(hUtl::mkdirRecursive(absolute.c_str(), 0700), 0);
  EXPECT_TRUE(fs::is_directory(absolute));
  // The mode is applied to intermediate levels too, not just the last one.
  EXPECT_EQ(fs::status(dir.path() + "/p").permissions() & fs::perms::all, fs::perms::owner_all);

  fs::create_directories(dir.path() + "/in");
  InDirectory deeper(dir.path() + "/in");
  EXPECT_EQ(hUtl::mkdirRecursive("../up/one", 0755), 0);
  EXPECT_TRUE(fs::is_directory(dir.path() + "/up/one"));

  // A file in the way: the path cannot be made.
  writeFile(dir.path() + "/in/file", "x");
  EXPECT_EQ(hUtl::mkdirRecursive("file/below", 0755), -1);
  EXPECT_FALSE(fs::exists(dir.path() + "/in/file/below"));
}

// Despite its name, it turns each forward slash into a backslash, one for one and without merging
// runs.
TEST_F(hUtlProcessTest, ReplaceBackSlashWritesBackslashes) {
  EXPECT_EQ(str(hUtl::replaceBackSlash("a/b")), "a\\b");
  EXPECT_EQ(str(hUtl::replaceBackSlash("/x//y/")), "\\x\\\\y\\");
  EXPECT_EQ(str(hUtl::replaceBackSlash("plain")), "plain");
}

// The call always throws. The method text, with a single colon, is matched exactly as reported.
TEST_F(hUtlProcessTest, TempFilenameIsNotAvailable) {
  UtlExcept e = catchQuietUtlExcept([] { hUtl::getTempFilename(); });
  EXPECT_EQ(str(e.getMethod()), "hUtl:getTempFilename");
  EXPECT_EQ(str(e.getReason()),
            "Function not implemented due to i686 issue with tempnam.   Use FS::getTempFilename instead.");
}

}  // namespace
