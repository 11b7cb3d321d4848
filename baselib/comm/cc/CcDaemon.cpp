// The services around command execution and the process's children: the CC
// daemon's description and service name, the environment handed to
// commands, the child-process handler and the wait for a recorded child,
// the interrupt and broken-pipe handlers, close-on-exec, and the blocking
// mode of sockets and their twins.
//
// CC waits only for children it recorded itself (the process ids of its
// executed commands, and of the members of a daemon's records): the process
// it lives in has other children (the virtual machine's, the caller's own)
// whose exit status is theirs to collect.
#include <errno.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "baselib/base/ErFacility.h"
#include "baselib/base/SsCode.h"
#include "baselib/base/SsCodeTable.h"
#include "baselib/base/SsStructure.h"
#include "baselib/base/SsValueEntries.h"
#include "baselib/base/UtEnvironment.h"
#include "baselib/comm/cc/CcInterface.h"
#include "baselib/comm/cc/CcLayout.h"
#include "baselib/comm/cc/CcState.h"
#include "baselib/comm/cc/CcTwin.h"
#include "baselib/comm/pc/SocketCalls.h"
#include "baselib/fs/SiteParameters.h"

extern char** environ;

namespace {

constexpr int32_t anInteger = SsCode::FT_INT, aText = SsCode::FT_TEXTA, aReference = SsCode::FT_REF;

// Daemon description and records.
constexpr int32_t useDaemon = 5, serviceName = CcLayout::Daemon::serviceName, daemonContact = CcLayout::Daemon::contact;
constexpr int32_t remoteRecords = CcLayout::Books::remoteRecords, localRecords = CcLayout::Books::localRecords,
                  booksInterrupt = CcLayout::Books::interrupt, recordMembers = 6;
constexpr int32_t memberOptions = 5, memberPid = 13, memberValue = 18, memberState = 19;
// Sockets and twins.
constexpr int32_t socketChannel = CcLayout::Socket::dataChannel, socketTwin = CcLayout::Socket::twin,
                  hangingFlag = CcLayout::Socket::hanging, twinChannel = CcTwin::channel;
// Executed commands.
constexpr int32_t executePid = CcLayout::Execute::processId;

int32_t& word(int32_t id, int32_t k) { return CcState::word(id, k); }

// The live objects of a list element.
std::vector<int32_t> entries(int32_t id, int32_t k) {
  std::vector<int32_t> found;
  if (id == 0) return found;
  int32_t n = ss_n_(&id, &k);
  for (int32_t j = 1; j <= n; ++j) {
    int32_t sub = ss_getnth_(&id, &k, &j);
    if (sub != 0 && CcState::isObject(sub)) found.push_back(sub);
  }
  return found;
}

// The members of the live daemon records of a list of the bookkeeping structure.
std::vector<int32_t> recordMembersOf(int32_t k) {
  std::vector<int32_t> members;
  for (int32_t record : entries(cc_common_.bookkeeping, k))
    if (word(record, CcState::kind) > 0)
      for (int32_t member : entries(record, recordMembers)) members.push_back(member);
  return members;
}

// The process ids of the children CC recorded.
std::vector<pid_t> recordedChildren() {
  std::vector<pid_t> pids;
  if (cc_common_.base != 0)
    for (int32_t command : entries(cc_common_.base, CcState::executes))
      if (word(command, CcState::kind) == CcKind::execute && word(command, executePid) > 0)
        pids.push_back(word(command, executePid));
  for (int32_t k : {localRecords, remoteRecords})
    for (int32_t member : recordMembersOf(k))
      if (word(member, memberPid) > 0) pids.push_back(word(member, memberPid));
  return pids;
}

bool isRecorded(pid_t pid) {
  for (pid_t p : recordedChildren())
    if (p == pid) return true;
  return false;
}

// Marks a member found ended; true when it was one of the list's.
bool settle(int32_t k, int32_t pid, int32_t state, int32_t value, bool local) {
  for (int32_t member : recordMembersOf(k)) {
    if (word(member, memberPid) != pid) continue;
    word(member, memberState) = state;
    word(member, memberValue) = value;
    if (!local || (word(member, memberOptions) & CcExec::background) == 0) {
      if (local && CcState::verbose()) CcState::trace("CC_sigchild: Add to pending.");
      int32_t kind = CcKind::pending, none = 0;
      int32_t pending = cc_newone_(&kind, &none);
      word(pending, CcLayout::Pending::code) = local ? 2 : 1;
      word(pending, CcLayout::Pending::object) = member;
    }
    if (CcState::verbose()) CcState::trace("CC_sigchild: Found process.");
    return true;
  }
  return false;
}

int fcntlCall(int fd, int command, int argument) { return SocketCalls::get().fcntl(fd, command, argument); }

// Switches one channel to the mode when its flag says otherwise.
void toggle(int32_t id, int32_t channelElement, bool noWait, char const* trace) {
  int32_t flag = word(id, hangingFlag), fd = word(id, channelElement);
  if (fd == -1 || flag == (noWait ? 0 : -1)) return;
  if (CcState::verbose()) CcState::trace("%s", trace);
  int32_t zero = 0;
  CC_hang(zero, fd, noWait ? CcChild::nonHanging : CcChild::hanging);
  word(id, hangingFlag) = noWait ? 0 : -1;
}

}  // namespace

extern "C" {

void cc_initccd_() {
  // The setting is checked first, so that a bad one leaves no description
  // behind and fails every later command the same way.
  std::string use;
  if (SiteParameters::text("CC_USEDAEMON", use)) {
    for (char& c : use) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (use != "yes" && use != "no")
      ErFacility::failCall("CC_initccd", 7, "SG parameter CC_USEDAEMON must be \"yes\" or \"no\".");
  }
  int32_t base = CcState::base();
  if (base == 0) ErFacility::failCall("CC_initccd", 4, "The CC routine was called out of order.");
  int32_t length = 8;
  SsCodeTable<1> codes({{4, anInteger}, {useDaemon, anInteger}, {serviceName, aText}, {daemonContact, aReference}});
  int32_t id = ss_define_(&base, &length, codes.words);
  word(base, CcState::daemonId) = id;
  cc_common_.daemon = id;
  // The daemon route stays off whatever the setting says.
  word(id, useDaemon) = 0;
}

void cc_locald_(int32_t* id, int32_t* element) {
  std::string name;
  if (!SiteParameters::text("CC_LOCALD", name) || name.empty()) {
    std::string release;
    if (!SiteParameters::text("RELEASE", release))
      ErFacility::failCall("CC_locald", 6, "The SG parameter \"CC_LOCALD\" or \"RELEASE\" or required.");
    char host[129] = "";
    if (UT_hostname(host, 128) != 0) host[0] = '\0';
    name = release + "/rdw/ccdaemon_" + host;
  }
  if (name.size() > 128) name.resize(128);
  CcState::setText(*id, *element, name);
}

int32_t CC_env() {
  int32_t count = 0;
  while (environ != nullptr && environ[count] != nullptr) ++count;
  int32_t array = 0;
  for (int32_t i = count - 1; i >= 0; --i) SS_storeatext(&array, i + 1, environ[i]);
  return array;
}

int32_t cc_env_() { return CC_env(); }

void cc_sigchild_() {
  if (cc_common_.bookkeeping == 0) return;
  if (CcState::verbose()) CcState::trace("CC_sigchild: SIGCHILD received.");
  if (cc_common_.base != 0) word(cc_common_.base, CcState::interrupt) = -1;
  int32_t pid = 0, state = 0, value = 0;
  CC_findchild(&pid, &state, &value);
  if (pid != 0 && (settle(localRecords, pid, state, value, true) || settle(remoteRecords, pid, state, value, false)))
    return;
  if (CcState::verbose()) CcState::trace("CC_sigchild: Could not find pid %d", pid);
}

void CC_findchild(int32_t* pid, int32_t* state, int32_t* value) {
  pid_t asked = *pid;
  int status = 0;
  pid_t done = 0;
  if (asked > 0) {
    if (!isRecorded(asked)) {
      *pid = 0;
      ErFacility::failCall("CC_findchild", 8, "Error (%d) from wait().", ECHILD);
    }
    do done = ::waitpid(asked, &status, 0);
    while (done < 0 && errno == EINTR);
    if (done < 0) {
      int e = errno;
      *pid = 0;
      ErFacility::failCall("CC_findchild", 8, "Error (%d) from wait().", e);
    }
  } else {
    for (pid_t child : recordedChildren()) {
      pid_t r = ::waitpid(child, &status, WNOHANG);
      if (r == child) {
        done = r;
        break;
      }
    }
    if (done <= 0) {
      // No recorded child has ended.
      *pid = *state = *value = 0;
      return;
    }
  }
  *pid = done;
  if (WIFEXITED(status)) {
    *state = CcChild::exited;
    *value = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    *state = CcChild::aborted;
    *value = WTERMSIG(status);
  } else {
    ErFacility::failCall("CC_findchild", 2, " Child pid=%d, stat_loc=%d.", static_cast<int>(done), status);
  }
  if (CcState::verbose())
    CcState::trace("CC_findchild: PID=%d State=%s value=%d", *pid,
                   *state == CcChild::exited ? "CC_EX_EXITED" : "CC_EX_ABORTED", *value);
}

void cc_findchild_(int32_t* pid, int32_t* state, int32_t* value) { CC_findchild(pid, state, value); }

void cc_sigint_() {
  int32_t books = cc_common_.bookkeeping;
  if (books == 0) return;
  word(books, booksInterrupt) = -1;
  if (cc_common_.base != 0) word(cc_common_.base, CcState::interrupt) = -1;
}

void CC_sigint(int, int, void*) { cc_sigint_(); }

void cc_sigpipe_(int32_t* signal, int32_t* code) {
  if (CcState::verbose()) CcState::trace("CC_sigpipe: %d %d", *signal, *code);
}

void CC_sigpipe(int signal, int code, void*) {
  int32_t s = signal, c = code;
  cc_sigpipe_(&s, &c);
}

void CC_closeexec(int32_t fd) {
  int flags = fcntlCall(fd, F_GETFD, 0);
  if (flags < 0 || fcntlCall(fd, F_SETFD, flags | FD_CLOEXEC) < 0) {
    char text[64];
    std::snprintf(text, sizeof text, "CC_closeexec: Error %d from fcntl().", errno);
    std::perror(text);
  }
}

int32_t CC_hang(int32_t, int32_t fd, int32_t state) {
  int flags = fcntlCall(fd, F_GETFL, 0);
  if (flags < 0) {
    int e = errno;
    CC_perror(" CC_hang");
    ErFacility::failCall("CC_hang", 8, "Error %d from fcntl, F_GETFL.", e);
  }
  if (state == CcChild::hanging) {
    flags &= ~O_NONBLOCK;
  } else if (state == CcChild::nonHanging) {
    if ((flags & O_NONBLOCK) != 0) return flags;
    flags |= O_NONBLOCK;
  } else {
    ErFacility::failCall("CC_hang", 1, "Bad state argument (%d).", state);
  }
  int result = fcntlCall(fd, F_SETFL, flags);
  if (result < 0) {
    int e = errno;
    CC_perror(" CC_hang");
    ErFacility::failCall("CC_hang", 8, "Error %d from fcntl(), F_SETFL.", e);
  }
  return result;
}

int32_t cc_hang_(int32_t* id, int32_t* fd, int32_t* state) { return CC_hang(*id, *fd, *state); }

void cc_htoggle_(int32_t* id, int32_t* scope) {
  bool noWait = (*scope & CcScope::noWait) != 0;
  toggle(*id, socketChannel, noWait, noWait ? "CC_htoggle: Set non-hanging." : "CC_htoggle: Set hanging.");
  int32_t twin = word(*id, socketTwin);
  if (twin != 0)
    toggle(twin, twinChannel, noWait, noWait ? "CC_htoggle: Set twin non-hanging." : "CC_htoggle: Set twin hanging.");
}
}
