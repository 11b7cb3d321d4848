// The daemon's description and service name, the environment for commands,
// recorded children and their reaping, the handlers, close-on-exec and the
// blocking modes of sockets and twins.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "baselib/base/SsStructure.h"
#include "baselib/base/UtEnvironment.h"
#include "baselib/comm/cc/testing/CcTestSupport.h"
#include "baselib/comm/testing/ScriptedCalls.h"

namespace {

using commtest::Outcome;
using commtest::say;
using commtest::Settings;
using namespace cctest;

// The output gets a leading newline so that its first line can match too. Only a whole line that
// ends in a newline counts: for "a\nb\n", "b" matches through "\nb\n", but "a\nb" without its
// final newline would not.
bool sawLine(Outcome const& o, std::string const& line) { return ("\n" + o.out).find("\n" + line + "\n") != std::string::npos; }

// The lines may appear in any order and among other output, but the child must have exited with
// code 0.
void expectLines(Outcome const& o, std::vector<std::string> const& lines) {
  EXPECT_TRUE(o.exited(0)) << o.describe();
  for (std::string const& line : lines) EXPECT_TRUE(sawLine(o, line)) << line << "\n" << o.describe();
}

// Only the start of the report is compared, and the child must end with kRaised because the
// failure propagated out of the scenario.
void expectFailure(Outcome const& o, std::string const& report) {
  EXPECT_TRUE(o.exited(commtest::kRaised)) << o.describe();
  EXPECT_TRUE(o.reported(report)) << report << "\n" << o.describe();
}

// A child that ends with the exit code at once.
pid_t childExiting(int code) {
  // The child uses _exit so it runs no atexit handlers and flushes no inherited stdio buffers,
  // which keeps its parent's output from being written twice.
  pid_t pid = ::fork();
  if (pid == 0) ::_exit(code);
  return pid;
}

// A child that waits until it is killed.
pid_t childWaiting() {
  pid_t pid = ::fork();
  if (pid == 0) {
    // pause returns after any signal that is caught, so the loop keeps the child alive until a
    // signal kills it.
    for (;;) ::pause();
  }
  return pid;
}

// Waits until the child has ended, leaving it to be reaped.
void awaitEnd(pid_t pid) {
  siginfo_t info;
  // WNOWAIT leaves the child waitable, so CC or reap can still collect its status afterwards. The
  // call is retried on EINTR because a SIGCHLD handler may interrupt it.
  while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
}

// The exit code of a child reaped here; -1 when it could not be reaped.
int reap(pid_t pid) {
  int status = 0;
  pid_t done;
  do done = ::waitpid(pid, &status, 0);
  while (done < 0 && errno == EINTR);
  // A child that was killed, or one that someone else already reaped, gives -1 instead of a
  // status.
  return done == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string hostName() {
  // The array is zero-filled and only 128 of its 129 bytes are handed over, so the last byte stays
  // zero and the string is always terminated.
  char host[129] = "";
  UT_hostname(host, 128);
  return host;
}

// With the setting unset, "YES", "no" or "No", the daemon object is made with 8 words. Word 5
// stays 0, the base holds its id, and its name (word 6) stays empty.
TEST(CcDaemon, TheDaemonSettingIsCheckedAndTheRouteStaysOff) {
  // The empty value stands for the setting being absent.
  for (char const* value : {"", "YES", "no", "No"}) {
    Settings settings;
    if (*value != '\0') settings.push_back({"CC_USEDAEMON", value});
    Outcome o = commtest::runChild(settings, [] {
      int32_t base = start();
      cc_initccd_();
      int32_t daemon = cc_common_.daemon, length = ss_slength_(&daemon);
      say("daemon %s length %d use %d held %d", daemon != 0 ? "made" : "missing", length, element(daemon, 5),
          element(base, CcState::daemonId) == daemon);
      say("name [%s]", text(daemon, 6).c_str());
      return 0;
    });
    expectLines(o, {"daemon made length 8 use 0 held 1", "name []"});
  }
  // After a rejected value the daemon id stays 0. A second attempt reports again instead of
  // remembering the failure, and that second throw ends the child with kRaised.
  Outcome bad = commtest::runChild({{"CC_USEDAEMON", "maybe"}}, [] {
    start();
    try {
      newone(CcKind::execute);
    } catch (UtlExcept const&) {
      say("daemon %d", cc_common_.daemon);
    }
    newone(CcKind::execute);
    return 0;
  });
  expectFailure(bad, "fatal:CC_initccd:7:SG parameter CC_USEDAEMON must be \"yes\" or \"no\".");
  EXPECT_TRUE(sawLine(bad, "daemon 0")) << bad.describe();
  size_t failures = 0;
  // Two reports with this prefix show that each newone re-runs and re-fails the daemon check.
  for (std::string const& r : bad.reports) failures += r.rfind("fatal:CC_initccd:", 0) == 0;
  EXPECT_EQ(2u, failures) << bad.describe();
}

TEST(CcDaemon, TheLocalDaemonsServiceName) {
  struct Case {
    Settings settings;
    std::string name;
  };
  // If CC_LOCALD is set and not blank, it wins. Otherwise the name is RELEASE + "/rdw/ccdaemon_" +
  // host, a trailing slash in RELEASE is kept, and the result is cut to 128 characters.
  std::string host = hostName();
  Case const cases[] = {
      {{{"CC_LOCALD", "/var/run/ccd"}, {"RELEASE", "/rel"}}, "/var/run/ccd"},
      {{{"RELEASE", "/opt/rel"}}, "/opt/rel/rdw/ccdaemon_" + host},
      {{{"RELEASE", "/opt/rel/"}}, "/opt/rel//rdw/ccdaemon_" + host},
      {{{"CC_LOCALD", " "}, {"RELEASE", "/r"}}, "/r/rdw/ccdaemon_" + host},
      {{{"RELEASE", std::string(120, 'r')}}, (std::string(120, 'r') + "/rdw/ccdaemon_" + host).substr(0, 128)},
  };
  for (Case const& c : cases) {
    Outcome o = commtest::runChild(c.settings, [] {
      start();
      cc_initccd_();
      int32_t daemon = cc_common_.daemon, k = 6;
      // k = 6 selects the name word of the daemon object, the same slot that text(daemon, 6) reads
      // back.
      cc_locald_(&daemon, &k);
      say("name [%s]", text(daemon, 6).c_str());
      return 0;
    });
    expectLines(o, {"name [" + c.name + "]"});
  }
  // With neither CC_LOCALD nor RELEASE set, cc_locald_ has nothing to build the name from and
  // fails.
  Outcome missing = commtest::runChild([] {
    start();
    cc_initccd_();
    int32_t daemon = cc_common_.daemon, k = 6;
    cc_locald_(&daemon, &k);
    return 0;
  });
  expectFailure(missing, "fatal:CC_locald:6:The SG parameter \"CC_LOCALD\" or \"RELEASE\" or required.");
}

// The entries of a free-standing text array (a block of n entries is n + 3
// words with its header).
std::vector<std::string> freeTexts(int32_t array) {
  std::vector<std::string> texts;
  if (array == 0) return texts;
  // The header word two before the array holds the block size. A 5-word block therefore holds 5 -
  // 3 = 2 entries.
  int32_t n = ih[array - 2] - 3;
  for (int32_t k = 0; k < n; ++k) {
    // Each entry is the index of a text block whose first word is its byte length, with the bytes
    // starting at the next word. An entry of 0 stands for an empty text.
    int32_t t = ih[array + k];
    texts.push_back(t == 0 ? "" : std::string(reinterpret_cast<char const*>(&ih[t + 1]), static_cast<size_t>(ih[t])));
  }
  return texts;
}

TEST(CcDaemon, TheEnvironmentForCommands) {
  Outcome o = commtest::runChild([] {
    start();
    ::clearenv();
    // An empty environment yields no array at all (0), not an empty one.
    say("empty %d", CC_env());
    ::setenv("FIRST", "1", 1);
    ::setenv("SECOND", "two words", 1);
    std::vector<std::string> texts = freeTexts(cc_env_());
    for (std::string const& t : texts) say("entry %s", t.c_str());
    say("count %zu", texts.size());
    return 0;
  });
  expectLines(o, {"empty 0", "entry FIRST=1", "entry SECOND=two words", "count 2"});
  // The entries keep the order in which the variables were set.
  EXPECT_LT(o.out.find("entry FIRST"), o.out.find("entry SECOND"));
}

TEST(CcDaemon, RecordedChildrenAreFoundWithTheirEnd) {
  // The verbose debug setting makes CC print the State= and CC_findchild trace lines that are
  // checked at the end.
  Outcome o = commtest::runChild({{"CC_DEBUG", "verbose"}}, [] {
    start();
    pid_t exiting = childExiting(3);
    recordCommand(exiting);
    int32_t pid = exiting, state = 0, value = 0;
    CC_findchild(&pid, &state, &value);
    // A normal exit gives state 502 with the exit code as value; a SIGKILL gives state 503 with
    // the signal number 9.
    say("exited %s %d %d", pid == exiting ? "pid" : "other", state, value);

    pid_t killed = childWaiting();
    recordCommand(killed);
    ::kill(killed, SIGKILL);
    pid = killed;
    cc_findchild_(&pid, &state, &value);
    say("killed %s %d %d", pid == killed ? "pid" : "other", state, value);

    // Without a pid: the first recorded child that has ended, none when none has.
    pid_t waiting = childWaiting();
    recordCommand(waiting);
    pid = 0;
    CC_findchild(&pid, &state, &value);
    say("none ended %d %d %d", pid, state, value);
    pid_t ended = childExiting(5);
    recordCommand(ended);
    // The child is known to have ended but is left unreaped, so the pid-0 scan can find and
    // collect it.
    awaitEnd(ended);
    pid = 0;
    CC_findchild(&pid, &state, &value);
    say("ended %s %d %d", pid == ended ? "pid" : "other", state, value);
    ::kill(waiting, SIGKILL);
    return 0;
  });
  expectLines(o, {"exited pid 502 3", "killed pid 503 9", "none ended 0 0 0", "ended pid 502 5"});
  EXPECT_NE(std::string::npos, o.out.find("State=CC_EX_EXITED value=3\n")) << o.out;
  EXPECT_NE(std::string::npos, o.out.find("State=CC_EX_ABORTED value=9\n")) << o.out;
  EXPECT_NE(std::string::npos, o.out.find(" CC_findchild: PID=")) << o.out;
}

TEST(CcDaemon, AChildCcDidNotRecordIsNeverWaitedFor) {
  // A child that CC never recorded is skipped by the pid-0 scan. Asking for it by pid raises a
  // wait error and resets pid to 0, and the child's status stays for its owner to reap (exit 7).
  Outcome o = commtest::runChild([] {
    start();
    pid_t other = childExiting(7);
    awaitEnd(other);
    int32_t pid = 0, state = 0, value = 0;
    CC_findchild(&pid, &state, &value);
    say("scan %d", pid);
    pid = other;
    try {
      CC_findchild(&pid, &state, &value);
    } catch (UtlExcept const&) {
      say("refused, pid %d", pid);
    }
    say("own wait %d", reap(other));
    return 0;
  });
  expectLines(o, {"scan 0", "refused, pid 0", "own wait 7"});
  EXPECT_TRUE(o.reported("fatal:CC_findchild:8:Error (10) from wait().")) << o.describe();
}

TEST(CcDaemon, TheCallersOwnChildKeepsItsStatusAfterTheHandler) {
  Outcome o = commtest::runChild([] {
    start();
    pid_t own = childExiting(7);
    pid_t recorded = childExiting(3);
    recordCommand(recorded);
    awaitEnd(own);
    awaitEnd(recorded);
    // The handler has had its signals; CC then looks for its own child.
    ::raise(SIGCHLD);
    int32_t pid = 0, state = 0, value = 0;
    CC_findchild(&pid, &state, &value);
    say("cc found %s %d %d", pid == recorded ? "its child" : "other", state, value);
    say("own wait %d", reap(own));
    return 0;
  });
  expectLines(o, {"cc found its child 502 3", "own wait 7"});
}

// A daemon's records: a member for a child, the handler settling it.
struct RecordCase {
  char const* name;
  // kind is the object kind passed to newone, CcKind::local or CcKind::remote.
  int32_t kind;     // local or remote record
  int32_t options;  // the member's execute options
  // pending is the line the test expects to describe the bookkeeping's pending record, or its
  // absence.
  char const* pending;
};

TEST(CcDaemon, TheHandlerSettlesADaemonsRecordedChild) {
  // With no options a local member yields a pending record with code 2. A local background member
  // yields no pending record. A remote background member yields one with code 1.
  RecordCase const cases[] = {
      {"local", CcKind::local, 0, "pending 1 code 2 member yes"},
      {"local background", CcKind::local, CcExec::background, "pending 0"},
      {"remote", CcKind::remote, CcExec::background, "pending 1 code 1 member yes"},
  };
  for (RecordCase const& c : cases) {
    Outcome o = commtest::runChild({{"CC_DEBUG", "verbose"}}, [c] {
      int32_t base = start();
      int32_t books = makeBookkeeping();
      int32_t record = newone(c.kind);
      sigset_t childSignal, before;
      sigemptyset(&childSignal);
      sigaddset(&childSignal, SIGCHLD);
      ::sigprocmask(SIG_BLOCK, &childSignal, &before);
      pid_t own = childExiting(7);
      pid_t member = childExiting(3);
      int32_t id = addMember(record, member, c.options);
      awaitEnd(own);
      awaitEnd(member);
      // The signal held back arrives now, once.
      ::sigprocmask(SIG_SETMASK, &before, nullptr);
      // Word 19 of the member gets the child's state (502) and word 18 its exit value (3).
      say("member %d %d", element(id, 19), element(id, 18));
      say("interrupt %d", element(base, CcState::interrupt));
      // Word 18 of the bookkeeping lists the pending records, and the first one is examined. Word
      // 17 is printed either way.
      int32_t k = 18, pending = count(books, k) > 0 ? entry(books, k, 1) : 0;
      if (pending == 0)
        say("pending %d", element(books, 17));
      else
        say("pending %d code %d member %s", element(books, 17), element(pending, 5),
            element(pending, 6) == id ? "yes" : "no");
      say("own wait %d", reap(own));
      return 0;
    });
    expectLines(o, {"member 502 3", "interrupt -1", c.pending, "own wait 7", " CC_sigchild: SIGCHILD received.",
                    " CC_sigchild: Found process."});
  }
}

TEST(CcDaemon, InterruptsOnlyWithADaemonsRecords) {
  Outcome o = commtest::runChild([] {
    int32_t base = start();
    // Without bookkeeping, the interrupt handler leaves the base's interrupt word at 0.
    CC_sigint(SIGINT, 0, nullptr);
    say("without %d", element(base, CcState::interrupt));
    int32_t books = makeBookkeeping();
    cc_sigint_();
    // Once bookkeeping exists, the handler sets both the base's interrupt word and the
    // bookkeeping's word 13 to -1.
    say("with %d %d", element(base, CcState::interrupt), element(books, 13));
    return 0;
  });
  expectLines(o, {"without 0", "with -1 -1"});
}

TEST(CcDaemon, CloseOnExec) {
  Outcome o = commtest::runChild([] {
    int fds[2];
    if (::pipe(fds) != 0) return 1;
    CC_closeexec(fds[0]);
    say("marked %d unmarked %d", (::fcntl(fds[0], F_GETFD) & FD_CLOEXEC) != 0,
        (::fcntl(fds[1], F_GETFD) & FD_CLOEXEC) != 0);
    ::close(fds[1]);
    // On a closed descriptor, CC_closeexec reports fcntl's EBADF (9) on stderr and returns instead
    // of raising.
    CC_closeexec(fds[1]);
    say("returned");
    return 0;
  });
  expectLines(o, {"marked 1 unmarked 0", "returned"});
  EXPECT_NE(std::string::npos, o.err.find("CC_closeexec: Error 9 from fcntl().")) << o.err;
}

struct HangCase {
  char const* name;
  bool nonBlocking;  // the descriptor's mode before
  int32_t state;
  // Each scripted answer serves one fcntl call in turn, and 0 lets that call succeed: {0, EINVAL}
  // passes F_GETFL and fails F_SETFL.
  std::vector<int> steps;  // scripted fcntl answers
  char const* result;      // "blocking", "non-blocking", or the failure report
  // setFlags is the number of F_SETFL calls the script counted, including a failed one.
  int setFlags;
};

TEST(CcDaemon, BlockingModes) {
  std::vector<HangCase> const cases = {
      {"to non-blocking", false, CcChild::nonHanging, {}, "non-blocking", 1},
      {"already non-blocking", true, CcChild::nonHanging, {}, "non-blocking", 0},
      {"to blocking", true, CcChild::hanging, {}, "blocking", 1},
      {"blocking again", false, CcChild::hanging, {}, "blocking", 1},
      {"bad state", false, 107, {}, "fatal:CC_hang:1:Bad state argument (107).", 0},
      {"flags not read", false, CcChild::nonHanging, {EBADF}, "fatal:CC_hang:8:Error 9 from fcntl, F_GETFL.", 0},
      {"flags not written", false, CcChild::nonHanging, {0, EINVAL}, "fatal:CC_hang:8:Error 22 from fcntl(), F_SETFL.",
       1},
  };
  for (HangCase const& c : cases) {
    Outcome o = commtest::runChild([&c] {
      int fds[2];
      if (::pipe(fds) != 0) return 1;
      // The starting mode is set with the real fcntl, before the script starts counting calls.
      if (c.nonBlocking) ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
      commtest::useScript();
      commtest::script().fcntl.assign(c.steps.begin(), c.steps.end());
      try {
        CC_hang(0, fds[0], c.state);
      } catch (UtlExcept const&) {
        // The count is printed before rethrowing, so the failing cases can check it; the rethrow
        // ends the child with kRaised.
        say("setfl %d", commtest::script().setFlags);
        throw;
      }
      say("%s", (::fcntl(fds[0], F_GETFL) & O_NONBLOCK) != 0 ? "non-blocking" : "blocking");
      say("setfl %d", commtest::script().setFlags);
      return 0;
    });
    std::string result = c.result;
    if (result.rfind("fatal:", 0) == 0)
      expectFailure(o, result);
    else
      EXPECT_TRUE(o.exited(0) && sawLine(o, result)) << c.name << "\n" << o.describe();
    EXPECT_TRUE(sawLine(o, "setfl " + std::to_string(c.setFlags))) << c.name << "\n" << o.describe();
  }
}

TEST(CcDaemon, SocketsAndTwinsSwitchOnlyWhenAsked) {
  // Twinning is on, so newone can make a twin for the socket, and the verbose debug setting
  // produces the CC_htoggle trace lines.
  Outcome o = commtest::runChild({{"CC_TWINNING", "yes"}, {"CC_TWINNET", " "}, {"CC_DEBUG", "verbose"}}, [] {
    start();
    int main[2], fast[2];
    if (::pipe(main) != 0 || ::pipe(fast) != 0) return 1;
    int32_t socket = newone(CcKind::socket);
    int32_t twin = newone(CcKind::twin, socket);
    // Word 11 of the socket and word 10 of the twin hold the descriptors that cc_htoggle_
    // switches.
    CcState::word(socket, 11) = main[0];
    CcState::word(twin, 10) = fast[0];
    commtest::useScript();
    auto report = [&](char const* when) {
      say("%s: setfl %d flags %d %d modes %d %d", when, commtest::script().setFlags, element(socket, 21),
          element(twin, 21), (::fcntl(main[0], F_GETFL) & O_NONBLOCK) != 0,
          (::fcntl(fast[0], F_GETFL) & O_NONBLOCK) != 0);
    };
    int32_t noWait = CcScope::noWait | CcScope::ss, wait = CcScope::ss;
    cc_htoggle_(&socket, &noWait);
    cc_htoggle_(&socket, &noWait);
    // Two no-wait calls make only 2 writes, one per descriptor, because the second call finds both
    // already non-blocking. Word 21 of each object then reads 0.
    report("no wait twice");
    cc_htoggle_(&socket, &wait);
    cc_htoggle_(&socket, &wait);
    // Each wait call writes both descriptors again, which brings the count to 4, and word 21
    // becomes -1 on both objects.
    report("wait twice");
    // A socket without a channel costs nothing.
    int32_t idle = newone(CcKind::socket);
    // A socket with no descriptor set makes no fcntl call, so the count stays at 4.
    cc_htoggle_(&idle, &noWait);
    report("no channel");
    return 0;
  });
  expectLines(o, {"no wait twice: setfl 2 flags 0 0 modes 1 1", "wait twice: setfl 4 flags -1 -1 modes 0 0",
                  "no channel: setfl 4 flags -1 -1 modes 0 0", " CC_htoggle: Set non-hanging.",
                  " CC_htoggle: Set twin non-hanging.", " CC_htoggle: Set hanging.", " CC_htoggle: Set twin hanging."});
}

}  // namespace
