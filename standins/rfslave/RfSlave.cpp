/*
 * Runs the remote-file slave: it connects back to its parent over a CC channel, takes a parameter
 * structure first, then receives one plain message at a time and dispatches it to the matching
 * request handler until a handler returns false, the channel fails or the scripted drop is due.
 * Message bodies are not copied on receipt: Message::bytes points into element bodyElement of the
 * holder structure that run defines before the first receive. myReceived counts messages for
 * dropNow. The Options, read from the environment, make the slave misbehave on purpose. These are
 * a scripted answer to one request, a dropped connection, malformed data or batches, or failing
 * closes.
 */
#include "standins/rfslave/RfSlave.h"

#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <utility>

#include "baselib/base/SsCodeTable.h"
#include "baselib/base/SsStructure.h"
#include "baselib/base/SsWorkspace.h"
#include "baselib/comm/cc/CcInterface.h"
#include "baselib/comm/cc/CcState.h"
#include "baselib/fs/FsConstants.h"
#include "baselib/fs/FsLock.h"
#include "standins/rfslave/RfLayout.h"
#include "utility/UtlExcept.h"

using namespace Fs;
namespace Code = RfLayout::Code;
using RfLayout::name;
using RfLayout::putWord;

namespace {

// The holder element that cc_receive_ fills with each plain message body; receive passes it as the
// element argument and then reads the body from it.
constexpr int32_t bodyElement = 4;
// The largest buffer size a client may ask for.
constexpr int32_t largestBuffer = 1 << 30;

// An unset variable and an empty one both give "", so callers test empty() for both.
std::string env(char const* name) {
  char const* v = std::getenv(name);
  return v != nullptr ? v : "";
}

// Used only to put a channel status into log lines.
std::string statusNames(int32_t status) { return CcState::names(2, status, 128); }

// Formats a caught error as "method: reason" for the log.
std::string reasonOf(UtlExcept const& e) { return std::string(e.getMethod().c_str()) + ": " + e.getReason().c_str(); }

}  // namespace

// Each option keeps its default when its variable is unset or empty.
RfSlave::Options RfSlave::Options::fromEnvironment() {
  Options o;
  o.log = env("KELVO_RFSLAVE_LOG");
  std::string drop = env("KELVO_RFSLAVE_DROP_AFTER");
  // atoi gives 0 for text that is not a number, and a dropAfter of 0 makes the drop due at the
  // first check.
  if (!drop.empty()) o.dropAfter = std::atoi(drop.c_str());
  o.dropOnce = env("KELVO_RFSLAVE_DROP_ONCE");
  o.answer = env("KELVO_RFSLAVE_ANSWER");
  o.answerOn = RfLayout::codeOf(env("KELVO_RFSLAVE_ANSWER_ON"));
  o.data = env("KELVO_RFSLAVE_DATA");
  o.vlr = env("KELVO_RFSLAVE_VLR");
  // Any non-empty value turns the option on, even "0".
  o.failClose = !env("KELVO_RFSLAVE_FAILCLOSE").empty();
  return o;
}

RfSlave::RfSlave(Options options) : myOptions(std::move(options)) {
  // When the log cannot be opened, myLog stays null and every log call does nothing.
  if (!myOptions.log.empty()) myLog = std::fopen(myOptions.log.c_str(), "a");
}

RfSlave::~RfSlave() {
  if (myLog != nullptr) std::fclose(myLog);
}

void RfSlave::log(char const* format, ...) {
  if (myLog == nullptr) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(myLog, format, args);
  va_end(args);
  std::fputc('\n', myLog);
  // The flush after each line keeps the log complete up to the last request even if the process
  // ends abruptly.
  std::fflush(myLog);
}

// --- the channel -----------------------------------------------------------------------

bool RfSlave::receive(Message& m) {
  int32_t scope = 0, element = bodyElement;
  // The reset clears nbytes and bytes, so a failed receive leaves no body from the previous
  // message.
  m = Message();
  cc_receive_(&myConnection, &scope, &m.code, &myHolder, &element, &m.nbytes, &m.status);
  if ((m.status & CcStatus::success) == 0) {
    log("channel: receive %s", statusNames(m.status).c_str());
    return false;
  }
  // With an empty body, bytes stays null and Message::body() yields an empty string.
  if (m.nbytes > 0)
    m.bytes = reinterpret_cast<char const*>(
        &Ss32::word(Ss32::arrayOf(Ss32::code(myHolder, bodyElement), Ss32::word(myHolder + bodyElement))));
  // Only successful receives count toward the scripted drop.
  ++myReceived;
  return true;
}

// Scope ss asks the channel for a whole structure, whose id goes into structure.
bool RfSlave::receiveStructure(int32_t& structure, Message& m) {
  int32_t scope = CcScope::ss;
  structure = 0;
  m = Message();
  cc_receive_(&myConnection, &scope, &m.code, &myHolder, &structure, &m.nbytes, &m.status);
  if ((m.status & CcStatus::notSs) != 0) {
    // Not a structure: it waits in the queue and is taken as a plain message.
    if (!receive(m)) return false;
    // receive has already counted this message; the decrement makes the increment below count it
    // once.
    --myReceived;
  } else if ((m.status & CcStatus::success) == 0) {
    log("channel: receive %s", statusNames(m.status).c_str());
    return false;
  }
  ++myReceived;
  return true;
}

bool RfSlave::send(int32_t code, void const* bytes, int32_t nbytes) {
  int32_t scope = 0, status = 0;
  // An empty body is sent as a null pointer.
  cc_send_(&myConnection, &scope, &code, nbytes > 0 ? const_cast<void*>(bytes) : nullptr, &nbytes, &status);
  if ((status & CcStatus::success) != 0) return true;
  log("channel: sending %s: %s", name(code).c_str(), statusNames(status).c_str());
  return false;
}

bool RfSlave::sendStructure(int32_t code, int32_t structure) {
  int32_t scope = CcScope::ss, status = 0, nbytes = 0;
  // The structure id goes where a body pointer would, with a byte count of 0.
  cc_send_(&myConnection, &scope, &code, &structure, &nbytes, &status);
  if ((status & CcStatus::success) != 0) return true;
  log("channel: sending %s: %s", name(code).c_str(), statusNames(status).c_str());
  return false;
}

// --- the serving loop ---------------------------------------------------------------------

int RfSlave::run() {
  try {
    // The trailing 1 is the length of the one-blank name, in the same way the file-system calls
    // end with the text width.
    int32_t scope = CcScope::parent, port = 0, network = 0, status = 0;
    cc_connect_(&scope, " ", &port, &network, &myConnection, &status, 1);
    // Only an exact success status is accepted here, not merely the success bit.
    if (status != CcStatus::success) {
      log("error: cannot reach the parent: %s", statusNames(status).c_str());
      return 1;
    }
    int32_t parent = cc_common_.base, length = 5;
    SsCodeTable<1> codes({{bodyElement, 9}});
    // The holder must exist before the first receive, because every receive reads bodies out of
    // it.
    myHolder = ss_define_(&parent, &length, codes.words);
    log("connected");

    // The parameters come first, as a whole structure.
    Message m;
    int32_t structure = 0;
    // A parent that is gone before sending anything counts as a normal end; no files are open yet.
    if (!receiveStructure(structure, m)) return 0;
    bool serving = true;
    // When the first message is not the parameters, the defaults (such as the 1048576-byte buffer)
    // stay and the message is served as a request.
    if (m.code == Code::paramss && structure != 0) {
      params(structure);
    } else {
      log("error: expected FS_RF_PARAMSS first, got %s", name(m.code).c_str());
      serving = serve(m);
    }
    // The drop is also checked after the first message, so a dropAfter of 1 ends the slave right
    // after the parameters.
    if (dropNow()) serving = false;
    while (serving) {
      // The drop check follows the receive, so the message that reaches the count is never served:
      // with dropAfter 3, the parameters and one request are served, and the third message is
      // dropped.
      if (!receive(m) || dropNow()) break;
      serving = serve(m);
    }
    // Files still open in slots are closed before the channel, whichever way the loop ended.
    closeAll();
    int32_t none = 0, status2 = 0;
    cc_close_(&myConnection, &none, &status2);
    log("ended");
    return 0;
  } catch (UtlExcept const& e) {
    log("error: %s", reasonOf(e).c_str());
    return 1;
  }
}

// Due once myReceived reaches dropAfter; a negative dropAfter turns the drop off.
bool RfSlave::dropNow() {
  if (myOptions.dropAfter < 0 || myReceived < myOptions.dropAfter) return false;
  if (!myOptions.dropOnce.empty()) {
    // O_EXCL makes the create succeed only when the marker is absent, and the marker it leaves
    // stops later runs from dropping.
    int fd = ::open(myOptions.dropOnce.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) {
      // A marker that already exists, or cannot be created, turns the drop off for the rest of
      // this run.
      myOptions.dropAfter = -1;
      return false;
    }
    ::close(fd);
  }
  log("dropping the connection after %d messages", myReceived);
  return true;
}

// The body must be exactly the expected size; a longer body is refused as well.
bool RfSlave::sized(Message const& m, int32_t bytes) {
  if (m.nbytes == bytes) return true;
  log("error: %s with a body of %d bytes, expected %d", name(m.code).c_str(), m.nbytes, bytes);
  return false;
}

RfSlave::Slot* RfSlave::slotOf(int32_t slot, char const* request) {
  auto it = mySlots.find(slot);
  if (it != mySlots.end()) return &it->second;
  log("error: %s for slot %d, which holds no open file", request, slot);
  return nullptr;
}

// Gives the scripted answer instead of serving, at most once per run, to the request with code
// answerOn or to the first request that reaches serve when answerOn is 0.
bool RfSlave::scripted(Message const& m) {
  if (myAnswered || myOptions.answer.empty()) return false;
  if (myOptions.answerOn != 0 && myOptions.answerOn != m.code) return false;
  myAnswered = true;
  // The FS_RF_UNKNOWN body is the one word of the request's code, as serve's refusal sends it.
  if (myOptions.answer == "unknown") {
    log("scripted: %s answered FS_RF_UNKNOWN", name(m.code).c_str());
    std::string body(4, '\0');
    putWord(body, 0, m.code);
    send(Code::unknown, body);
  } else if (myOptions.answer == "exit") {
    log("scripted: %s answered FS_RF_EXIT", name(m.code).c_str());
    send(Code::exit, nullptr, 0);
  } else if (myOptions.answer.compare(0, 11, "unexpected:") == 0) {
    int32_t code = RfLayout::codeOf(myOptions.answer.substr(11));
    log("scripted: %s answered %s", name(m.code).c_str(), name(code).c_str());
    send(code, m.body());
  } else {
    log("error: unknown scripted answer %s", myOptions.answer.c_str());
    // An unrecognised answer is not marked as given, so it is logged again for the next request.
    myAnswered = false;
    return false;
  }
  return true;
}

// Returns false only after FS_RF_EXIT, a scripted exit or a failed send, which all end serving.
bool RfSlave::serve(Message const& m) {
  if (scripted(m)) return myOptions.answer != "exit";
  std::string body = m.body();
  // A request of the wrong size cannot be read: it is refused as not understood.
  auto refuse = [&]() {
    std::string reply(4, '\0');
    putWord(reply, 0, m.code);
    return send(Code::unknown, reply);
  };
  auto need = [&](int32_t bytes) { return sized(m, bytes); };
  switch (m.code) {
    case Code::open: return need(RfLayout::Open::bytes) ? open(body) : refuse();
    case Code::read: return need(RfLayout::Read::bytes) ? read(body) : refuse();
    // FS_RF_WRITE and FS_RF_VLRREAD bodies have the same layout as FS_RF_READ, so the same size is
    // required.
    case Code::write: return need(RfLayout::Read::bytes) ? write(body) : refuse();
    case Code::vlrread: return need(RfLayout::Read::bytes) ? vlrRead(body, false) : refuse();
    case Code::resend: return need(RfLayout::Resend::bytes) ? vlrRead(body, true) : refuse();
    case Code::partialr: return need(RfLayout::PartialR::bytes) ? partialRead(body) : refuse();
    case Code::close: return need(RfLayout::Close::bytes) ? close(body) : refuse();
    case Code::exists: return need(RfLayout::Exists::bytes) ? exists(body) : refuse();
    case Code::mkdir: return need(RfLayout::Mkdir::bytes) ? mkdir(body) : refuse();
    case Code::mv: return need(RfLayout::Mv::bytes) ? mv(body) : refuse();
    case Code::rm: return need(RfLayout::Rm::bytes) ? rm(body) : refuse();
    case Code::lockit: return need(RfLayout::LockIt::bytes) ? lockIt(body, true) : refuse();
    case Code::unlockit: return need(RfLayout::LockIt::bytes) ? lockIt(body, false) : refuse();
    case Code::islocked: return need(RfLayout::IsLocked::bytes) ? isLocked(body) : refuse();
    case Code::lsinfo: return need(RfLayout::LsInfo::bytes) ? lsInfo(body) : refuse();
    case Code::lsinfo2: return need(RfLayout::LsInfo2::bytes) ? lsInfo2(body) : refuse();
    case Code::getinfo: return need(RfLayout::GetInfo::bytes) ? getInfo(body) : refuse();
    case Code::setinfo: return need(RfLayout::SetInfo::bytes) ? setInfo(body) : refuse();
    case Code::waitio: return need(RfLayout::WaitIo::bytes) ? waitIo(body) : refuse();
    case Code::sync: return need(RfLayout::Sync::bytes) ? sync(body) : refuse();
    case Code::reopen: return need(RfLayout::Reopen::bytes) ? reopen(body) : refuse();
    case Code::disablerl: {
      if (!need(RfLayout::DisableRl::bytes)) return true;  // no reply is awaited
      // The flag goes straight to the file system; an error is only logged, since no reply is
      // awaited.
      int32_t flag = RfLayout::word(body, RfLayout::DisableRl::flag);
      log("FS_RF_DISABLERL flag=%d", flag);
      try {
        fs_readlocks_(&flag);
      } catch (UtlExcept const& e) {
        log("error: %s", reasonOf(e).c_str());
      }
      return true;
    }
    case Code::exit:
      log("FS_RF_EXIT");
      // The exit is echoed before serving ends; its send result does not matter because serving
      // stops either way.
      send(Code::exit, nullptr, 0);
      return false;
    // Only run reads the parameters; a later FS_RF_PARAMSS changes nothing.
    case Code::paramss: log("error: FS_RF_PARAMSS again, ignored"); return true;
    case Code::data:
    case Code::dataok:
    case Code::nomore:
    case Code::info:
      // Data and item lists come only inside the exchange that announced them.
      log("error: %s of %d bytes outside an exchange, ignored", name(m.code).c_str(), m.nbytes);
      return true;
    default:
      log("%s: not served, answered FS_RF_UNKNOWN", name(m.code).c_str());
      return refuse();
  }
}

// Reads the buffer size, job, job name and read-lock setting from the parameter structure and
// removes the structure on every path.
void RfSlave::params(int32_t structure) {
  // The structure's header holds its element count in word 1.
  int32_t elements = Ss32::word(structure + 1);
  // A structure with too few elements is not read at all, so no out-of-range element is accessed.
  if (elements < RfLayout::Params::length) {
    log("error: FS_RF_PARAMSS of %d elements, expected %d; defaults kept", elements, RfLayout::Params::length);
    ss_remove_(&structure);
    return;
  }
  int32_t size = Ss32::word(structure + RfLayout::Params::bufferSize);
  int32_t job = Ss32::word(structure + RfLayout::Params::jobNumber);
  int32_t off = Ss32::word(structure + RfLayout::Params::readLocksOff);
  int32_t one = Ss32::word(structure + RfLayout::Params::one);
  // The job name is taken as text only when its element has code 4; otherwise it is logged as
  // empty.
  std::string jobName = Ss32::code(structure, RfLayout::Params::jobName) == 4
                            ? Ss32::text(structure, RfLayout::Params::jobName)
                            : std::string();
  log("FS_RF_PARAMSS buffer=%d job=%d name=%s readlocks=%d one=%d", size, job, jobName.c_str(), off, one);
  // A size of 0, a negative size or one above 1 << 30 is logged, and the current buffer size is
  // kept.
  if (size < 1 || size > largestBuffer)
    log("error: FS_RF_PARAMSS buffer size %d outside 1 to %d, kept %d", size, largestBuffer, myBufferSize);
  else
    myBufferSize = size;
  // A value of 0 leaves the read locks as they are.
  if (off != 0) {
    try {
      fs_readlocks_(&off);
    } catch (UtlExcept const& e) {
      log("error: %s", reasonOf(e).c_str());
    }
  }
  // The structure belongs to the slave once received, so it is removed after it has been read.
  ss_remove_(&structure);
}
