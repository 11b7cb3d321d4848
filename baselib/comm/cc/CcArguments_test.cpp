// The parent's address from the program arguments, read in this test
// program started again with the arguments of each case.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "baselib/base/UtEnvironment.h"
#include "baselib/comm/cc/testing/CcTestSupport.h"

namespace {

// Set only in the re-executed child, so DISABLED_Report does its work there and skips in any other
// run.
constexpr char const* childFlag = "KELVO_CC_ARGUMENTS_CHILD";

// Runs the reporting test below in a new process of this program with the
// arguments; its standard output.
std::string runWith(std::vector<std::string> arguments, bool connect = false) {
  // The program runs itself again through /proc/self/exe, with the case's arguments before two
  // gtest flags that run the disabled reporting test and nothing else.
  std::vector<std::string> words{"/proc/self/exe"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  words.push_back("--gtest_filter=CcArgumentsChild.DISABLED_Report");
  words.push_back("--gtest_also_run_disabled_tests");
  // The pointers point into words, which stays alive until execv has run.
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(&word[0]);
  argv.push_back(nullptr);
  // The file is unlinked at once: it stays usable through the descriptor, which the child inherits
  // and puts on its standard output, and leaves no name behind. An empty answer means no file
  // could be made.
  char path[] = "/tmp/cc_arguments_XXXXXX";
  int out = ::mkstemp(path);
  if (out < 0) return "";
  ::unlink(path);
  // Flushing before the fork keeps output still buffered in this process from being written a
  // second time by the child.
  std::fflush(nullptr);
  pid_t child = ::fork();
  // In the child; 127 is its exit status when execv fails.
  if (child == 0) {
    ::dup2(out, 1);
    ::setenv(childFlag, "1", 1);
    if (connect) ::setenv("KELVO_CC_CONNECT_PARENT", "1", 1);
    ::execv("/proc/self/exe", argv.data());
    ::_exit(127);
  }
  // The parent waits for the child to end before reading. The child's writes moved the shared file
  // offset to the end, so reading goes through pread from offset 0.
  int status = 0;
  ::waitpid(child, &status, 0);
  std::string text;
  char buffer[4096];
  ssize_t n;
  off_t at = 0;
  while ((n = ::pread(out, buffer, sizeof buffer, at)) > 0) {
    text.append(buffer, static_cast<size_t>(n));
    at += n;
  }
  ::close(out);
  return text;
}

std::string lineOf(std::string const& out, std::string const& name) {
  size_t at = out.find("\n" + name + "=");
  if (at == std::string::npos) return "<none>";
  at += name.size() + 2;
  return out.substr(at, out.find('\n', at) - at);
}

// Run only through runWith: searches the arguments twice and reports.
TEST(CcArgumentsChild, DISABLED_Report) {
  if (std::getenv(childFlag) == nullptr) GTEST_SKIP();
  // Searching twice shows that the second call answers from the recorded result without searching
  // again.
  int32_t first = 0, second = 0;
  cc_checkargs_(&first);
  cc_checkargs_(&second);
  int32_t base = cc_common_.base;
  std::string arguments;
  // Joins the arguments that are still listed, less the gtest flags, each followed by "|": "a",
  // "b" gives "a|b|".
  for (int32_t i = 1, n = ut_iargc_(); i <= n; ++i) {
    char text[128];
    ut_getarg_(&i, text, sizeof text);
    std::string word = FixedText::trimmed(text, sizeof text);
    if (word.rfind("--gtest", 0) != 0) arguments += word + "|";
  }
  // Connecting to the parent, when the case asks for it.
  if (std::getenv("KELVO_CC_CONNECT_PARENT") != nullptr) {
    int32_t scope = CcScope::parent, port = 0, network = 0, ident = 0, status = 0;
    cc_connect_(&scope, " ", &port, &network, &ident, &status, 1);
    // Prints the status name, the connection's element 6 (0 when no ident was given) and whether
    // its element 11 is non-negative.
    std::printf("\nconnect=%s side %d open %d\n", cctest::names(2, status).c_str(),
                ident == 0 ? 0 : cctest::element(ident, 6), ident != 0 && cctest::element(ident, 11) >= 0);
  }
  // Every value starts on a new line, the form lineOf looks for.
  std::printf("\nfirst=%s\nsecond=%s\nfound=%d\nport=%d\nname=%s\naddress=%s\narguments=%s\n",
              cctest::names(2, first).c_str(), cctest::names(2, second).c_str(),
              cctest::element(base, CcState::parentFound), cctest::element(base, CcState::parentPort),
              cctest::text(base, CcState::parentName).c_str(), cctest::text(base, CcState::parentAddress).c_str(),
              arguments.c_str());
  // Standard output is a file here, so it is flushed before the test ends.
  std::fflush(stdout);
}

struct Case {
  char const* what;
  std::vector<std::string> arguments;
  char const* status;  // of both searches
  int port;
  char const* name;
  char const* address;
  // Listed as "w1|w2|", the form the child reports.
  char const* left;  // the arguments the program sees afterwards
};

// Each case needs its own process, because the search runs once per process and takes the argument
// out of the list.
TEST(CcArguments, TheParentsAddressIsTakenFromItsArgumentWhichLeavesTheList) {
  std::vector<Case> const cases = {
      {"local form in quotes", {"a", "'CC(local:/tmp/CC_job_00042.1)'", "b"}, "CC_SUCCESS", 0,
       "/tmp/CC_job_00042.1", "", "a|b|"},
      {"remote form", {"CC(port:5123,host:alpha,ipaddress:10.1.2.3,pid:77)", "x"}, "CC_SUCCESS", 5123, "alpha",
       "10.1.2.3", "x|"},
      {"remote form without an address", {"'CC(port:7,host:beta)'"}, "CC_SUCCESS", 7, "beta", "", ""},
      {"a host whose name holds local", {"CC(port:5000,host:localhost,ipaddress:127.0.0.1,pid:1)"}, "CC_SUCCESS",
       5000, "localhost", "127.0.0.1", ""},
      {"two arguments: the first one's values", {"CC(local:/tmp/first)", "y", "CC(local:/tmp/second)"},
       "CC_SUCCESS", 0, "/tmp/first", "", "y|"},
      {"no argument", {"plain", "CC"}, "CC_NOTFOUND", 0, "", "", "plain|CC|"},
      {"lower case is not recognised", {"cc(local:/tmp/x)"}, "CC_NOTFOUND", 0, "", "", "cc(local:/tmp/x)|"},
      {"an empty port counts as no argument", {"CC(port:,host:h)"}, "CC_NOTFOUND", 0, "", "", "CC(port:,host:h)|"},
      {"a port of twelve digits counts as no argument", {"CC(port:123456789012,host:h)"}, "CC_NOTFOUND", 0, "", "",
       "CC(port:123456789012,host:h)|"},
      {"no host counts as no argument", {"CC(port:12,ipaddress:1.2.3.4)"}, "CC_NOTFOUND", 0, "", "",
       "CC(port:12,ipaddress:1.2.3.4)|"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    std::string out = runWith(c.arguments);
    EXPECT_EQ(lineOf(out, "first"), c.status) << out;
    EXPECT_EQ(lineOf(out, "second"), c.status);
    // A found parent is recorded as CcState::yes, which the child prints as -1.
    EXPECT_EQ(lineOf(out, "found"), std::string(c.status) == "CC_SUCCESS" ? "-1" : "0");
    EXPECT_EQ(lineOf(out, "port"), std::to_string(c.port));
    EXPECT_EQ(lineOf(out, "name"), c.name);
    EXPECT_EQ(lineOf(out, "address"), c.address);
    EXPECT_EQ(lineOf(out, "arguments"), c.left);
  }
}

// A listening local socket in a new temporary directory and a listening loopback TCP socket stand
// in for the parent.
TEST(CcArguments, AChildConnectsToItsParent) {
  char directory[] = "/tmp/cc_parent_XXXXXX";
  ASSERT_NE(::mkdtemp(directory), nullptr);
  std::string path = std::string(directory) + "/parent";
  int local = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  ASSERT_EQ(::bind(local, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(local, 1), 0);
  int remote = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in inet{};
  inet.sin_family = AF_INET;
  inet.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof inet;
  // The zeroed port lets the system choose one, which getsockname then reads back into inet.
  ASSERT_EQ(::bind(remote, reinterpret_cast<sockaddr*>(&inet), sizeof inet), 0);
  ASSERT_EQ(::listen(remote, 1), 0);
  ::getsockname(remote, reinterpret_cast<sockaddr*>(&inet), &length);
  std::string port = std::to_string(ntohs(inet.sin_port));
  struct Connect {
    std::vector<std::string> arguments;
    char const* result;
  };
  // The "-gone" path has nothing listening, so the connection fails while still reporting side 1.
  // With no argument nothing is found and the ident stays 0, which prints side 0.
  std::vector<Connect> const cases = {
      {{"'CC(local:" + path + ")'"}, "CC_SUCCESS side 1 open 1"},
      {{"CC(port:" + port + ",host:localhost,ipaddress:127.0.0.1,pid:1)"}, "CC_SUCCESS side 2 open 1"},
      {{"CC(local:" + path + "-gone)"}, "CC_NOTFOUND side 1 open 0"},
      {{"no-parent"}, "CC_NOTFOUND side 0 open 0"},
  };
  for (Connect const& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    std::string out = runWith(c.arguments, true);
    EXPECT_EQ(lineOf(out, "connect"), c.result) << out;
  }
  ::close(local);
  ::close(remote);
  ::unlink(path.c_str());
  ::rmdir(directory);
}

}  // namespace
