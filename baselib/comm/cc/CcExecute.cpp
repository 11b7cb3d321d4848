// Command execution: cc_execute_ runs a command line on this host with the
// base library's own runner or on another host through the remote shell, in
// the foreground or in the background, optionally with a CC connection from
// the started program back to the caller (the executed-command object is
// then the caller's end of it). A background command that does not connect
// back within the time-out is started again, on the same listening socket,
// then on a new one, and at last the operator is asked (cc_opexec_).
// cc_collect_ and cc_coll_ copy a finished command's output files.
//
// Only a peer that can be the started command is taken as its connection
// back: over TCP one from an address of the host the command was started
// on, over the local socket (made owner-only) one of this user.
#include <arpa/inet.h>
#include <errno.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/base/ErFacility.h"
#include "baselib/base/FixedText.h"
#include "baselib/base/ItemList.h"
#include "baselib/base/SsStructure.h"
#include "baselib/base/UtDate.h"
#include "baselib/base/UtEnvironment.h"
#include "baselib/base/UtProcess.h"
#include "baselib/comm/cc/CcHosts.h"
#include "baselib/comm/cc/CcInterface.h"
#include "baselib/comm/cc/CcLayout.h"
#include "baselib/comm/cc/CcState.h"
#include "baselib/comm/oc/OcInteract.h"
#include "baselib/comm/pc/TcpPeerOwner.h"
#include "baselib/fs/FsConstants.h"
#include "baselib/fs/FsEntries.h"
#include "baselib/fs/FsReport.h"

namespace {

// Executed-command elements.
constexpr int32_t optionsWord = CcLayout::Execute::options, hostText = CcLayout::Execute::host,
                  commandText = CcLayout::Execute::command, inputText = CcLayout::Execute::input,
                  outputText = CcLayout::Execute::output, errorText = CcLayout::Execute::error,
                  numberWord = CcLayout::Execute::number, environmentArray = CcLayout::Execute::environment,
                  callingHost = CcLayout::Execute::callingHost, callerPid = CcLayout::Execute::processId,
                  userWord = CcLayout::Execute::userId, socketRef = CcLayout::Execute::socket,
                  textArgument = CcLayout::Execute::argument, outputDestination = CcLayout::Execute::collectedOutput,
                  errorDestination = CcLayout::Execute::collectedError, timeoutWord = CcLayout::Execute::timeOut,
                  restartCount = CcLayout::Execute::restarts, restartLimit = CcLayout::Execute::restartLimit;
// Socket elements.
constexpr int32_t socketPath = CcLayout::Socket::path, socketUsers = CcLayout::Socket::userKinds;

// The option bits cc_chkscope_ accepts for cc_execute_, handed over as its allowed mask.
constexpr int32_t allowedOptions = 65791;
// Command lines are cut to longestCommand characters both on entry and again once the connection
// argument is added; messageCopy bounds text copied into messages, and hostField is the width of
// host-name fields.
constexpr int32_t longestCommand = 1024, messageCopy = 128, hostField = 20;
constexpr char const* module = "CC_execute";
// An output or error name equal to one of these leaves that stream unredirected in the runner's
// line; as a collection destination, either one means copying to descriptor 1.
constexpr char const* standardOutput = "CC_STDOUT";
constexpr char const* standardError = "CC_STDERR";

// Returns a reference, so assigning to it writes straight into the object's element.
int32_t& word(int32_t id, int32_t k) { return CcState::word(id, k); }

// Cuts first, then drops trailing blanks: cut("ab  c", 4) keeps "ab  " and returns "ab".
std::string cut(std::string text, size_t most) {
  if (text.size() > most) text.resize(most);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The name comes from ut_hostname_ in a hostField-wide buffer, so at most 20 characters survive.
std::string thisHost() {
  char name[hostField];
  ut_hostname_(name, hostField);
  return FixedText::trimmed(name, hostField);
}

// Host names go into a command line (through a shell on the other host):
// letters, digits, dots, hyphens and underscores only.
bool hostNameCharacters(std::string const& host) {
  // An empty name is refused; cc_execute_ treats a blank host as this host and checks only other
  // hosts here.
  if (host.empty()) return false;
  for (char c : host)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_') return false;
  return true;
}

// File names of the standard streams go into the line as words: no quote,
// blank or character a shell would act on.
bool plainFileName(std::string const& name) {
  // An empty name passes, since the loop never runs; cc_execute_ puts /dev/null in place of an
  // empty input or output name.
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && std::strchr("._-/+,:@%=", c) == nullptr) return false;
  return true;
}

// Reports error 1 through ErFacility::failCall; cc_execute_ calls this before cc_newone_, so a
// refused name leaves no executed-command object.
void checkStreamName(char const* what, std::string const& name) {
  if (plainFileName(name)) return;
  ErFacility::failCall(module, 1, "The %s name \"%s\" holds a quote, blank or shell character.", what, name.c_str());
}

// Plain lines on standard output, after what stdio holds.
void plainLine(std::string const& text) {
  // The line is written straight to descriptor 1, so stdout is flushed first to keep what stdio
  // buffered ahead of it; the write's result is ignored.
  std::fflush(stdout);
  std::string line = text + "\n";
  ssize_t ignored = ::write(1, line.data(), line.size());
  (void)ignored;
}

// Called on units 6 and 0 before a restart and before the operator prompt, through fs_tprint_ with
// operation 2 and a single blank.
void flushUnit(int32_t unit) {
  int32_t operation = 2;
  fs_tprint_(&operation, &unit, " ", 1);
}

// The status of a run: CC_ERROR when no process was made; a background
// command is running; a foreground one reports how it ended.
int32_t runStatus(int32_t returned, bool background, int waitStatus) {
  // A non-zero return from the runner wins. A background command is running whatever the wait
  // status says. In the foreground "false" exits with 1 and gives CC_EXITED, "kill -9" gives
  // CC_ABORTED, and any other ending counts as success.
  if (returned != 0) return CcStatus::error;
  if (background) return CcStatus::running;
  if (WIFSIGNALED(waitStatus)) return CcStatus::aborted;
  if (WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) != 0) return CcStatus::exited;
  return CcStatus::success;
}

// Compares the first octet in host order, so any 127.x.y.z counts.
bool isLoopback(in_addr_t address) { return (ntohl(address) >> 24) == 127; }

// True when a TCP peer at the address can be a command started on the host:
// one of the host's addresses, or, when the host is this machine (its own
// name or a name of the loopback), any address of this machine.
bool fromHost(in_addr_t peer, std::string const& host, std::string const& here) {
  std::vector<in_addr_t> allowed = CcHosts::addressesOf(host);
  bool thisMachine = host == here;
  for (in_addr_t a : allowed) thisMachine = thisMachine || isLoopback(a);
  if (std::find(allowed.begin(), allowed.end(), peer) != allowed.end()) return true;
  if (!thisMachine) return false;
  // Past this point the peer is not one of the host's own addresses, but the host is this machine.
  if (isLoopback(peer)) return true;
  std::vector<in_addr_t> own = CcHosts::addressesOf(here);
  if (std::find(own.begin(), own.end(), peer) != own.end()) return true;
  ifaddrs* interfaces = nullptr;
  bool found = false;
  // When getifaddrs fails, found stays false and the peer is refused.
  if (::getifaddrs(&interfaces) == 0) {
    for (ifaddrs* i = interfaces; i != nullptr && !found; i = i->ifa_next)
      if (i->ifa_addr != nullptr && i->ifa_addr->sa_family == AF_INET)
        found = reinterpret_cast<sockaddr_in const*>(i->ifa_addr)->sin_addr.s_addr == peer;
    ::freeifaddrs(interfaces);
  }
  return found;
}

// The executed command listening on the socket; 0 when none.
int32_t commandOf(int32_t socket) {
  // Returns 0 when the base state is not set up yet.
  int32_t base = CcState::base(), k = CcState::executes;
  if (base == 0) return 0;
  // Entries are looked up by position. Empty slots, non-objects and objects of another kind are
  // skipped, so a foreground command, whose kind is negated before it is removed, never matches.
  for (int32_t n = 1, count = ss_n_(&base, &k); n <= count; ++n) {
    int32_t command = ss_getnth_(&base, &k, &n);
    if (command != 0 && CcState::isObject(command) && word(command, CcState::kind) == CcKind::execute &&
        word(command, socketRef) == socket)
      return command;
  }
  return 0;
}

// --- one call of cc_execute_ ----------------------------------------------------------------

class Execution {
 public:
  Execution(int32_t command, bool local, std::string host, std::string here)
      : myCommand(command), myLocal(local), myHost(std::move(host)), myHere(std::move(here)) {}

  // Runs the command until it is done; the status of the call.
  int32_t run();

 private:
  // start builds the line, with a new socket when a connection is wanted, and runs it; run reruns
  // the remembered line on the same socket; after only waits again on the kept socket.
  enum class Step { start, run, after };

  bool option(int32_t bit) const { return (word(myCommand, optionsWord) & bit) != 0; }
  std::string element(int32_t k) const { return CcState::text(myCommand, k); }
  bool elementIs(int32_t k, char const* name) const { return element(k) == name; }

  void start();
  void runLine();
  void after();
  bool waitForConnection();
  Step restart();

  int32_t myCommand;
  bool myLocal;
  std::string myHost;  // the host argument without trailing blanks
  std::string myHere;  // this host's name
  // The full line from start, connection argument included, reused unchanged by a rerun on the
  // same socket.
  std::string myRemembered;
  // start sets this to true; only a connection wait that times out sets it to false, which sends
  // run() into restart().
  bool myDone = true;
  int32_t myStatus = 0;
};

// With a time-out of 1 and a retry limit of 2, the first run times out, the same line reruns, then
// a new socket is made and the line runs a third time; only after that does restart() ask the
// operator.
int32_t Execution::run() {
  Step step = Step::start;
  for (;;) {
    if (step == Step::start) start();
    if (step != Step::after) runLine();
    after();
    if (myDone) return myStatus;
    step = restart();
  }
}

// The command is cut to longestCommand before the connection argument is added.
void Execution::start() {
  std::string line = cut(element(commandText), longestCommand);
  if (option(CcExec::connection)) {
    int32_t options = word(myCommand, optionsWord);
    // The scope is local or remote by where the command runs, keeping only the noTwin and queue
    // bits of the caller's options.
    int32_t scope = (myLocal ? CcScope::local : CcScope::remote) | (options & (CcScope::noTwin | CcScope::queue));
    if (CcState::verbose())
      CcState::trace("CC_execute: With a %s connection.", myLocal ? "CC_LOCAL" : "CC_REMOTE");
    // The socket name is a 128-character blank-padded field; it holds the host only for a remote
    // command.
    std::string name(128, ' ');
    if (!myLocal) FixedText::fill(&name[0], 128, myHost);
    int32_t port = 0, socket = 0, status = 0;
    // A status other than success ends the call through cc_fatal_ with number 2.
    cc_socket_(&scope, &name[0], &port, &socket, &status, 128);
    if (status != CcStatus::success) {
      int32_t number = 2;
      std::string text = "Need code - error setting up socket.";
      cc_fatal_(module, &number, &status, text.data(), 10, static_cast<int32_t>(text.size()));
    }
    word(myCommand, socketRef) = socket;
    // Marks the socket as used by an executed command.
    word(socket, socketUsers) = CcKind::execute;
    std::string argument;
    if (myLocal) {
      // Only this user's processes may connect to it.
      std::string path = CcState::text(socket, socketPath);
      ::chmod(path.c_str(), S_IRUSR | S_IWUSR);
      // The argument is wrapped in single quotes, so the shell passes it to the command as one
      // word.
      argument = "'CC(local:" + path + ")'";
    } else {
      std::string here = cut(myHere, hostField);
      // Sixteen bytes hold the longest dotted IPv4 address and its terminator.
      char address[16] = "";
      CC_ipaddress(here.c_str(), address);
      // The started program gets this host's port, name, address and the caller's pid to connect
      // back with.
      argument = "'CC(port:" + std::to_string(port) + ",host:" + here + ",ipaddress:" + cut(address, hostField) +
                 ",pid:" + std::to_string(word(myCommand, callerPid)) + ")'";
    }
    line += " " + argument;
    if (CcState::verbose()) CcState::trace("CC_execute: Modified command \"%s\"", line.c_str());
  }
  // The line is cut again after the argument is appended.
  myRemembered = cut(line, longestCommand);
  myDone = true;
}

void Execution::runLine() {
  std::string line = myRemembered;
  bool background = option(CcExec::background);
  // A non-zero restart count only changes the printed wording to "Retry to execute".
  bool again = word(myCommand, restartCount) != 0;
  int returned = 0, waitStatus = 0;
  if (myLocal) {
    // Only an '&' at the very end is dropped, and it is put back below when the command runs in
    // the background; an '&' before the connection argument stays where it is.
    if (!line.empty() && line.back() == '&') line = cut(line.substr(0, line.size() - 1), longestCommand);
    line += " <" + element(inputText);
    if (!elementIs(outputText, standardOutput)) line += " >" + element(outputText);
    // An error name of CC_STDOUT or CC_STDERR leaves standard error as it is.
    if (!elementIs(errorText, standardError) && !elementIs(errorText, standardOutput))
      line += " 2>" + element(errorText);
    if (background) line += " &";
    plainLine(std::string(again ? " CC_execute: Retry to execute " : " CC_execute: Execute ") + line);
    // The printed line carries a leading blank; the line itself goes to UT_runcommand.
    returned = UT_runcommand(line.c_str(), &waitStatus);
  } else {
    line += " <" + element(inputText);
    // A separate error file is not named on the remote line: with ">&" both streams go to the
    // output file. With output o and error e the line ends ">&o".
    if (!elementIs(errorText, standardError) && !elementIs(errorText, standardOutput)) {
      // Standard error joins the output file.
      if (!elementIs(outputText, standardOutput)) line += " >&" + element(outputText);
    } else if (!elementIs(outputText, standardOutput)) {
      line += " >" + element(outputText);
    }
    // The text is traced when logging is on and always goes to the batch printer before the remote
    // shell is started.
    std::string text = "CC_execute: On " + myHost + (again ? " retry to execute " : " execute ") + line;
    if (CcState::logging()) CcState::trace("%s", text.c_str());
    ut_batchp_(text.data(), static_cast<int32_t>(text.size()));
    std::fflush(stdout);
    returned = UT_runremote(background ? 1 : 0, myHost.data(), line.data(), static_cast<int32_t>(myHost.size()),
                            static_cast<int32_t>(line.size()), &waitStatus);
  }
  // Sets only the status; myDone is left to start() and after().
  myStatus = runStatus(returned, background, waitStatus);
}

void Execution::after() {
  // A foreground command has ended by now, so its output is collected at once; the collection
  // status is ignored.
  if (!option(CcExec::background)) {
    int32_t ignored = 0;
    cc_collect_(&myCommand, &ignored);
    return;
  }
  // Nothing is waited for when there is no connection or the runner failed, so myDone keeps its
  // value.
  if (!option(CcExec::connection) || myStatus != CcStatus::running) return;
  myDone = waitForConnection();
}

// Waits up to the time-out for the connection back; a peer that cannot be
// the command is refused by the accept and the wait goes on.
bool Execution::waitForConnection() {
  using Clock = std::chrono::steady_clock;
  // With a time-out of 0 the deadline has already passed and the wait fails at once.
  Clock::time_point deadline = Clock::now() + std::chrono::seconds(word(myCommand, timeoutWord));
  for (;;) {
    // The remaining time is taken afresh on each pass, so a refused peer uses up part of the
    // time-out: with 3 s, a refusal after 1.2 s leaves 1.8 s.
    auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()).count();
    int32_t ready = 0, object = 0;
    if (left > 0) {
      int32_t scope = CcScope::read | CcScope::exception, bytes = 0;
      // The remainder is split for cc_waiton_: 1800000 µs becomes 1 s and 800000 µs.
      int32_t seconds = static_cast<int32_t>(left / 1000000), micro = static_cast<int32_t>(left % 1000000);
      cc_waiton_(&myCommand, &scope, &bytes, &seconds, &micro, &ready, &object);
    }
    // ready also stays 0 once no time is left.
    if (ready == 0) {
      if (CcState::verbose()) CcState::trace("CC_execute: Connection timed out");
      return false;
    }
    // The accept does not wait, since cc_waiton_ has already reported the socket ready.
    int32_t scope = CcScope::noWait, accepted = 0;
    cc_accept_(&myCommand, &scope, &accepted);
    if (accepted == CcStatus::success) return true;
  }
}

Execution::Step Execution::restart() {
  // Called on unit 6 before the restart's trace lines and the rerun.
  flushUnit(6);
  int32_t count = ++word(myCommand, restartCount);
  // The first restart reruns on the same socket, so a run that connects late is still taken. For
  // another host, the host is checked again first and a failed check ends the call with error 14.
  if (count == 1) {
    if (CcState::verbose()) CcState::trace("CC_execute: Try restarting with the same socket again.");
    // A command of this host runs again whatever its host name resolves to.
    if (!myLocal && ut_ishostvalid_(myHost.data(), static_cast<int32_t>(myHost.size())) == 0)
      ErFacility::failCall(module, 14, "\"%s\" is not a valid host.", cut(myHost, messageCopy).c_str());
    return Step::run;
  }
  if (CcState::verbose()) CcState::trace("CC_execute: Try retrarting command with new socket.");
  // Up to the limit, the socket is closed and start() makes a new one with a new argument; past it
  // the operator is asked.
  if (count <= word(myCommand, restartLimit)) {
    int32_t socket = word(myCommand, socketRef), none = 0, status = 0;
    cc_closes_(&socket, &none, &myCommand, &status);
    word(myCommand, socketRef) = 0;
    return Step::start;
  }
  // The operator is shown the remembered line, connection argument included.
  std::string shown = myRemembered;
  cc_opexec_(&myCommand, shown.data(), static_cast<int32_t>(shown.size()));
  // A kept socket means the operator started the command by hand, so the code only waits again; a
  // cleared one means a retry from start().
  return word(myCommand, socketRef) != 0 ? Step::after : Step::start;
}

}  // namespace

extern "C" {

// Texts are blank-padded fields whose lengths come last; id and status are zeroed first, so a call
// that fails early leaves both 0.
void cc_execute_(int32_t* options, char const* host, int32_t* number, char const* command, char const* input,
                 char const* output, char const* error, int32_t* environment, char const* text, int32_t* id,
                 int32_t* status, int32_t hostLength, int32_t commandLength, int32_t inputLength,
                 int32_t outputLength, int32_t errorLength, int32_t textLength) {
  *id = 0;
  *status = 0;
  std::string commandLine = cut(FixedText::trimmed(command, commandLength), longestCommand);
  std::string hostName = FixedText::trimmed(host, hostLength);
  // Copies cut to 128 characters, used only in traces and messages.
  std::string commandCopy = cut(commandLine, messageCopy), hostCopy = cut(hostName, messageCopy);
  int32_t pid = static_cast<int32_t>(::getpid());
  int32_t routine = CcRoutine::execute, no = 0;
  cc_init_(&routine, &no);
  int32_t scopeBits = 5, allowed = allowedOptions;
  // The options are checked against allowedOptions, with scope bits 5, before anything else is
  // done.
  cc_chkscope_(&routine, &scopeBits, options, &allowed);
  if (commandLine.empty()) ErFacility::failCall(module, 1, "A command must be given.");

  // Each field is 24 characters wide, and both are joined whole into the batch printer's stamp
  // line.
  char date[24], timeOfDay[24];
  ut_date_(date, timeOfDay, "standard", "standard", 24, 24, 8, 8);
  std::string started = "CC_execute: " + std::string(date, 24) + std::string(timeOfDay, 24);
  ut_batchp_(started.data(), static_cast<int32_t>(started.size()));
  if (CcState::logging()) {
    CcState::trace("CC_execute: Command %s", commandCopy.c_str());
    CcState::trace("CC_execute: on host %s", hostCopy.c_str());
  }

  cc_inite_();
  std::string here = thisHost();
  // A blank host, or this host's own name, runs the command with the local runner.
  bool local = hostName.empty() || hostName == here;
  // What goes into the runner's line is checked before anything is made.
  if (!local && (!hostNameCharacters(hostName) ||
                 ut_ishostvalid_(hostName.data(), static_cast<int32_t>(hostName.size())) == 0))
    ErFacility::failCall(module, 14, "\"%s\" is not a valid host.", hostCopy.c_str());
  // The stream names are trimmed and checked before cc_newone_, so a refused name leaves no object
  // behind.
  std::string inputName = FixedText::trimmed(input, inputLength);
  std::string outputName = FixedText::trimmed(output, outputLength);
  std::string errorName = FixedText::trimmed(error, errorLength);
  checkStreamName("standard input", inputName);
  checkStreamName("standard output", outputName);
  checkStreamName("standard error", errorName);

  int32_t base = CcState::base();
  int32_t kind = CcKind::execute, none = 0;
  int32_t id0 = cc_newone_(&kind, &none);
  word(id0, optionsWord) = *options;
  word(id0, numberWord) = *number;
  // The time-out and the retry limit are copied from the base state at the time of the call.
  word(id0, timeoutWord) = word(base, CcState::exTimeout);
  word(id0, restartLimit) = word(base, CcState::retries);
  word(id0, restartCount) = 0;
  CcState::setText(id0, commandText, commandLine);
  // An empty input or output name becomes /dev/null.
  CcState::setText(id0, inputText, inputName.empty() ? "/dev/null" : inputName);
  CcState::setText(id0, outputText, outputName.empty() ? "/dev/null" : outputName);
  // An error name that is empty or equal to the output name is not stored.
  if (!errorName.empty() && errorName != outputName) CcState::setText(id0, errorText, errorName);
  // A blank host is stored as this host's name, which is what the operator message shows.
  CcState::setText(id0, hostText, hostName.empty() ? here : hostName);
  word(id0, callerPid) = pid;
  CcState::setText(id0, callingHost, cut(here, hostField));
  // The object takes the caller's array over; without one it gets the environment.
  word(id0, environmentArray) = *environment != 0 ? *environment : cc_env_();
  word(id0, userWord) = static_cast<int32_t>(::getuid());
  std::string textArg = FixedText::trimmed(text, textLength);
  if (!textArg.empty()) CcState::setText(id0, textArgument, textArg);
  *id = id0;

  // Every command takes the own runner or the remote shell: nothing turns
  // the daemon's use flag on.
  Execution execution(id0, local, hostName, here);
  *status = execution.run();
  // A foreground command's object does not outlive the call.
  if ((*options & CcExec::background) == 0) {
    int32_t list = CcState::executes;
    // The kind is negated before removal, so commandOf no longer matches this object.
    word(id0, CcState::kind) = -CcKind::execute;
    ss_delnth_(&base, &list, &id0);
    *id = 0;
  } else {
    // A background command leaves with its restart count back at 0.
    word(*id, restartCount) = 0;
  }
  cc_finish_(&routine, status);
}

void cc_collect_(int32_t* id, int32_t* status) {
  (void)status;
  // Output first, then error, each through cc_coll_ from its source element to its
  // collected-destination element.
  int32_t destination = outputDestination, source = outputText;
  cc_coll_(id, &destination, &source);
  destination = errorDestination;
  source = errorText;
  cc_coll_(id, &destination, &source);
}

void cc_coll_(int32_t* id, int32_t* destination, int32_t* source) {
  std::string to = CcState::text(*id, *destination);
  // An empty destination means nothing is collected and the source file stays.
  if (to.empty()) return;
  std::string from = CcState::text(*id, *source);
  bool toStandard = to == standardOutput || to == standardError;
  // FS_STATUS is added to every open, and the lambda reports only FS_SUCCESS as success.
  auto open = [](std::string name, int32_t options, int32_t* ident) {
    int32_t length = 0, size = 0, status = 0;
    options |= Fs::FS_STATUS;
    fs_open_(&options, &name[0], &length, &size, ident, &status, static_cast<int32_t>(name.size()));
    return status == Fs::FS_SUCCESS;
  };
  auto close = [](int32_t* ident, int32_t option) {
    int32_t status = 0;
    fs_close_(ident, &option, &status);
  };
  int32_t target = 0, input = 0;
  if (toStandard) {
    if (CcState::verbose()) CcState::trace("CC_coll: Collect from %s", from.c_str());
  } else {
    if (CcState::verbose()) CcState::trace("CC_coll: Output to %s", to.c_str());
    // A destination that cannot be created is reported as error 8, and the output stays where it
    // is.
    if (!open(to, Fs::FS_C | Fs::FS_CREATE, &target)) {
      ErFacility::error("CC_coll", 8, "Cannot open %s; the output stays in %s.", to.c_str(), from.c_str());
      return;
    }
    if (CcState::verbose()) CcState::trace("CC_coll: from %s", from.c_str());
  }
  // When the source will not open, a destination already opened is closed and kept.
  if (!open(from, Fs::FS_C, &input)) {
    ErFacility::error("CC_coll", 8, "Cannot open the output %s.", from.c_str());
    if (target != 0) close(&target, Fs::FS_KEEP);
    return;
  }
  // The output goes only when all of it has been copied.
  bool copied = true;
  // A buffer of 256 words is 1024 bytes, so a 2500-byte file is read in pieces of 1024, 1024 and
  // 452 bytes.
  int32_t piece[256];
  for (;;) {
    int32_t position = 0, count = static_cast<int32_t>(sizeof piece), done = 0, sync = Fs::FS_SYNC, status = 0;
    fs_read_(&input, &position, piece, &count, &done, &sync, &status);
    // An end status holds only these bits; only with no bytes read does it end the copy normally.
    constexpr int32_t endOfData = Fs::FS_SUCCESS | Fs::FS_ENDFILE | Fs::FS_AFTEREND | Fs::FS_ENDVOLUME;
    if (done <= 0 && (status & ~endOfData) == 0) break;
    // Any other status, or an empty read, stops the copy as failed.
    if (status != Fs::FS_SUCCESS || done <= 0) {
      copied = false;
      break;
    }
    if (toStandard) {
      std::fflush(stdout);
      char const* bytes = reinterpret_cast<char const*>(piece);
      // Partial writes continue from where they stopped, and EINTR retries; a write of 0 or any
      // other error fails the copy.
      for (ssize_t left = done; left > 0 && copied;) {
        ssize_t written = ::write(1, bytes, static_cast<size_t>(left));
        if (written < 0 && errno == EINTR) continue;
        copied = written > 0;
        bytes += written > 0 ? written : 0;
        left -= written > 0 ? written : 0;
      }
    } else {
      int32_t wrote = 0;
      status = 0;
      fs_write_(&target, &position, piece, &done, &wrote, &sync, &status);
      copied = status == Fs::FS_SUCCESS;
    }
    if (!copied) break;
  }
  // The destination is kept even after a failed copy.
  if (target != 0) close(&target, Fs::FS_KEEP);
  if (!copied) ErFacility::error("CC_coll", 8, "Copying %s failed; it is kept.", from.c_str());
  // The source is deleted only when all of it was copied; otherwise it is kept and reported.
  close(&input, copied ? Fs::FS_DELETE : Fs::FS_KEEP);
}

void cc_opexec_(int32_t* id, char const* command, int32_t length) {
  // Units 6 and 0 are handled before the operator's lines are written.
  flushUnit(6);
  flushUnit(0);
  int32_t base = CcState::base(), k = CcState::operatorLines;
  // The command is cut to 128 characters and the host to 20, and a negative length counts as an
  // empty command.
  std::string const lines[11] = {
      "This process is having problems starting a child process.",
      "The command it is trying to start is:",
      " ",
      "  " + cut(std::string(command, static_cast<size_t>(length < 0 ? 0 : length)), messageCopy),
      "  on " + cut(CcState::text(*id, hostText), hostField),
      " ",
      "You should check the .kvl file as it may contain information",
      "as to what has gone wrong.",
      "You should contact you supervisor and possibly systems as",
      "it could indicate a network problem.",
      "You might have to start the command manually."};
  // Exactly these lines, whatever an earlier call left.
  ss_delete_(&base, &k);
  // Positions are 1-based, and lines[n - 1] goes to position n.
  for (int32_t n = 1; n <= 11; ++n)
    ss_putatext_(&base, &k, &n, lines[n - 1].data(), static_cast<int32_t>(lines[n - 1].size()));
  plainLine(" CC_opexec: Requesting operator assistance.");

  int32_t scope = 4, own = 2, choice = 0, reply = 0;
  std::string brief = " ATTENTION: Problems starting child process.";
  // Two 80-character option texts, answered with "rt" for a retry or "mn" when the command was
  // started by hand.
  char mnemonics[] = "rtmn";
  char options[160];
  FixedText::fill(options, 80, std::string("Retry the command."));
  FixedText::fill(options + 80, 80, std::string("If you have started the command manually."));
  oc_interact_(&scope, brief.data(), &base, &k, &own, mnemonics, options, &choice, &reply,
               static_cast<int32_t>(brief.size()), 2, 80);
  switch (choice) {
    // Choice 4 ends the call with error 13.
    case 4: ErFacility::failCall("CC_opexec", 13, "The operator requested an abort.");
    case 16: {
      // Choice 16 carries a reply; with no reply, picked stays 0 and the call fails as an
      // unexpected choice.
      int32_t picked = reply != 0 ? ir_getisr_(&reply) : 0;
      if (picked == 1) {
        plainLine("CC_execute: Operator requested a retry.");
        // On a retry the socket is closed and cleared, and the count and limit are reset, so
        // restart() goes back to start() with the full number of retries.
        int32_t socket = word(*id, socketRef), none = 0, status = 0;
        if (socket != 0) cc_closes_(&socket, &none, id, &status);
        word(*id, socketRef) = 0;
        word(*id, restartCount) = 0;
        word(*id, restartLimit) = word(base, CcState::retries);
      } else if (picked == 2) {
        plainLine("CC_execute: Operator started command manually.");
        // Started by hand: the socket is kept and the limit set to 1, so restart() waits again,
        // and one more time-out reruns the line there before the operator is asked again.
        word(*id, restartCount) = 0;
        word(*id, restartLimit) = 1;
      } else {
        ErFacility::failCall("CC_opexec", 5, "Unexpected choice from OC_interact.");
      }
      return;
    }
    case 0:
      // Nobody answered: the command cannot be started, and the call fails.
      ErFacility::failCall("CC_opexec", 5, "No operator answered (or none could be asked): the command cannot be started.");
    default: ErFacility::failCall("CC_opexec", 5, "Unexpected return status from OC_interact.");
  }
}

// Returns -1 to take the connection and 0 to refuse it; any failed query refuses it.
int32_t cc_execpeer_(int32_t* socket, int32_t* fd) {
  sockaddr_storage peer;
  socklen_t length = sizeof peer;
  std::memset(&peer, 0, sizeof peer);
  if (::getpeername(*fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0) return 0;
  // On the local socket only the peer's user counts: its uid must equal this process's effective
  // uid.
  if (peer.ss_family == AF_UNIX) {
    ucred credentials;
    socklen_t size = sizeof credentials;
    if (::getsockopt(*fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return 0;
    if (credentials.uid == ::geteuid()) return -1;
    ErFacility::warn(module, 15, "Connection from user %d refused: not this user's command.",
                     static_cast<int>(credentials.uid));
    return 0;
  }
  // A peer of any family other than local or IPv4 is refused without a message.
  if (peer.ss_family != AF_INET) return 0;
  // With no command listening on this socket the host is empty, and the peer is refused by the
  // message below.
  int32_t command = commandOf(*socket);
  in_addr_t address = reinterpret_cast<sockaddr_in const*>(&peer)->sin_addr.s_addr;
  std::string host = command != 0 ? CcState::text(command, hostText) : std::string();
  // The dotted address is used only in the messages.
  char dotted[INET_ADDRSTRLEN] = "";
  ::inet_ntop(AF_INET, &address, dotted, sizeof dotted);
  // After the host check, whether the peer may be taken is left to TcpPeerOwner::mayTake on the
  // descriptor.
  if (command != 0 && fromHost(address, host, thisHost())) {
    // From the right host, and on this host from a process of this user only.
    if (TcpPeerOwner::mayTake(*fd)) return -1;
    ErFacility::warn(module, 15, "Connection from %s refused: not this user's command.", dotted);
    return 0;
  }
  ErFacility::warn(module, 15, "Connection from %s refused: not the host %s the command was started on.", dotted,
                   host.c_str());
  return 0;
}

}  // extern "C"
