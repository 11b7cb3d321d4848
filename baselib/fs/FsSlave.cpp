// Remote-file slaves: settings, records, transport, restart and operator help.
#include "baselib/fs/FsSlave.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "baselib/base/ErFacility.h"
#include "baselib/base/FixedText.h"
#include "baselib/base/ItemList.h"
#include "baselib/base/SsStructure.h"
#include "baselib/base/SsWorkspace.h"
#include "baselib/comm/cc/CcInterface.h"
#include "baselib/comm/oc/OcInteract.h"
#include "baselib/comm/pc/PtThreads.h"
#include "baselib/fs/FsConstants.h"
#include "baselib/fs/FsDecode.h"
#include "baselib/fs/FsIdent.h"
#include "baselib/fs/FsRemote.h"
#include "baselib/fs/FsRoot.h"
#include "baselib/fs/SiteParameters.h"
#include "utility/AsciiCase.h"

using namespace Fs;

namespace {

// Names indexed by code - 1: the 53 entries follow the Code values in order, so exists (8) is
// entry 7, "FS_RF_EXISTS", and reopen (39) is entry 38, "FS_RF_REOPEN". codeName only indexes
// codes 1 to 53.
char const* const codeNames[] = {
    "FS_RF_OPEN",      "FS_RF_OPENED",   "FS_RF_READ",     "FS_RF_WRITE",    "FS_RF_CLOSE",     "FS_RF_EXIT",
    "FS_RF_DATA",      "FS_RF_EXISTS",   "FS_RF_SETINFO",  "FS_RF_SKIPREC",  "FS_RF_RSKIPPED",  "FS_RF_SKIPFILE",
    "FS_RF_FSKIPPED",  "FS_RF_PARAM",    "FS_RF_VLRREAD",  "FS_RF_SYNC",     "FS_RF_REWIND",    "FS_RF_REMOTESP",
    "FS_RF_UNKNOWN",   "FS_RF_REMOTEMS", "FS_RF_RM",       "FS_RF_SREAD",    "FS_RF_SWRITE",    "FS_RF_SDATA",
    "FS_RF_MV",        "FS_RF_INFO",     "FS_RF_RESEND",   "FS_RF_GETINFO",  "FS_RF_LSINFO",    "FS_RF_NOMORE",
    "FS_RF_STATUS",    "FS_RF_JUNK",     "FS_RF_LOCKIT",   "FS_RF_UNLOCKIT", "FS_RF_MKDIR",     "FS_RF_SSINPUT",
    "FS_RF_SSOUTPUT",  "FS_RF_SS",       "FS_RF_REOPEN",   "FS_RF_WEOF",     "FS_RF_DATAOK",    "FS_RF_WAITIO",
    "FS_RF_PARAMSS",   "FS_RF_PUTONLINE", "FS_RF_REMOUNT", "FS_RF_CHECKTAPE", "FS_RF_ISLOCKED", "FS_RF_PARTIALR",
    "FS_RF_LSINFO2",   "FS_RF_WRONGTAPE", "FS_RF_READERROR", "FS_RF_DISABLERL", "FS_RF_TYPE"};

// Turns a channel status into the words CC_translate gives for it. At most 255 bytes are written,
// and the last byte is forced to 0. The trailing blanks of the padded field are then cut.
std::string ccStatusNames(int32_t status) {
  char names[256];
  CC_translate(2, &status, names, sizeof names - 1);
  names[sizeof names - 1] = 0;
  std::string text = names;
  while (!text.empty() && (text.back() == ' ' || text.back() == 0)) text.pop_back();
  return text;
}

// A failure of the channel layer for one call: the text and the channel status.
[[noreturn]] void channelFailure(char const* module, int32_t number, int32_t status, std::string const& text) {
  // The report is the caller's text followed by the translated status, for example "Could not
  // start rfslave." followed by the status names.
  ErFacility::failCall(module, number, "%s %s", text.c_str(), ccStatusNames(status).c_str());
}

// The default Starter. The host is padded into a 20-character field and the command into a
// 128-character field. The trailing length arguments give the widths of the fields and literals in
// order: 1 for " " and 9 for "CC_STDOUT" and "CC_STDERR". The returned id becomes the slave's
// channel, and status is CC_RUNNING when the command started.
int32_t executeStarter(std::string const& host, std::string const& command, int32_t* status) {
  int32_t options = CcExec::useSystem | CcExec::background | CcExec::connection, number = 0, environment = 0, id = 0;
  char hostField[20], commandField[128];
  FixedText::fill(hostField, sizeof hostField, host);
  FixedText::fill(commandField, sizeof commandField, command);
  *status = 0;
  cc_execute_(&options, hostField, &number, commandField, " ", "CC_STDOUT", "CC_STDERR", &environment, " ", &id,
              status, sizeof hostField, sizeof commandField, 1, 9, 9, 1);
  return id;
}

// A function-local static, so setStarter can replace the starter, and every later start of any
// slave uses the replacement.
FsSlaves::Starter& starter() {
  static FsSlaves::Starter s = executeStarter;
  return s;
}

// The 40-character version banner that picks a slave among several FS_RFSLAVE values.
std::string versionBanner() {
  // The banner is padded with blanks to 40 characters. FsRfSettings::get takes an FS_RFSLAVE entry
  // only when the entry's first word occurs anywhere in this banner.
  std::string banner = "\\0FS File System Version (3.154)\\0";
  banner.resize(40, ' ');
  return banner;
}

// isatty returns 0 when descriptor 0 is not a terminal. fs_againrf_ then prints a restart line for
// the log.
bool withoutTerminal() { return ::isatty(0) == 0; }

}  // namespace

// --- bodies -------------------------------------------------------------------------

void FsSlave::Body::put(size_t offset, int32_t value) { std::memcpy(&bytes[offset], &value, 4); }

// Like put, this copies through memcpy so any offset works without alignment. The caller must keep
// offset + 4 within bytes, because nothing here checks the bounds.
int32_t FsSlave::Body::get(size_t offset) const {
  int32_t value;
  std::memcpy(&value, &bytes[offset], 4);
  return value;
}

// Eight bytes in this host's order. The caller keeps offset + 8 within the body.
void FsSlave::Body::putDouble(size_t offset, double value) { std::memcpy(&bytes[offset], &value, 8); }

double FsSlave::Body::getDouble(size_t offset) const {
  double value;
  std::memcpy(&value, &bytes[offset], 8);
  return value;
}

// Blank-pads value into width bytes at offset, through FixedText::fill.
void FsSlave::Body::text(size_t offset, size_t width, std::string const& value) {
  FixedText::fill(&bytes[offset], static_cast<int32_t>(width), value);
}

// Reads width bytes at offset as text, through FixedText::trimmed.
std::string FsSlave::Body::text(size_t offset, size_t width) const {
  return FixedText::trimmed(&bytes[offset], static_cast<int32_t>(width));
}

// --- settings --------------------------------------------------------------------------

FsRfSettings& FsRfSettings::get() {
  // One settings object is shared by every caller. It is filled again each time the root's
  // remoteSettingsRead flag is false.
  static FsRfSettings settings;
  // Read once per root: a root made again (after it was ended) reads them again.
  FsRoot& root = FsRoot::get();
  if (root.remoteSettingsRead) return settings;
  // Starts again from the defaults, so that values read under an earlier root cannot survive into
  // this one.
  settings = FsRfSettings();
  std::vector<std::string> commands;
  // The first FS_RFSLAVE entry is taken whole as the command. Each later entry must hold two
  // words: an entry "a run rf" whose "a" occurs in the banner sets the command to "run" only,
  // because the second word ends at its next blank. A one-word entry is skipped, and a later match
  // replaces an earlier one.
  if (SiteParameters::list("FS_RFSLAVE", commands) && !commands.empty()) {
    settings.command = commands[0];
    std::string banner = versionBanner();
    for (size_t k = 1; k < commands.size(); ++k) {
      std::string value = commands[k];
      size_t start = value.find_first_not_of(' ');
      if (start == std::string::npos) continue;
      size_t end = value.find(' ', start);
      std::string version = value.substr(start, end == std::string::npos ? std::string::npos : end - start);
      if (end == std::string::npos || banner.find(version) == std::string::npos) continue;
      size_t second = value.find_first_not_of(' ', end);
      if (second == std::string::npos) continue;
      size_t secondEnd = value.find(' ', second);
      settings.command = value.substr(second, secondEnd == std::string::npos ? std::string::npos : secondEnd - second);
    }
  }
  // The three integers are read after the command. Only FS_RFMAX and FS_RFBUFFER are range-checked
  // below.
  SiteParameters::integer("FS_RFMAX", settings.maxFiles);
  SiteParameters::integer("FS_RFBUFFER", settings.bufferSize);
  SiteParameters::integer("FS_RFSOCKET", settings.socketSize);
  std::string rembuf;
  // The value is compared in lower case, so "YES" and "No" are accepted. Any other word fails the
  // call.
  if (SiteParameters::text("FS_REMBUF", rembuf)) {
    rembuf = AsciiCase::lowered(rembuf);
    if (rembuf == "yes")
      settings.remoteBuffering = true;
    else if (rembuf == "no")
      settings.remoteBuffering = false;
    else
      ErFacility::failCall("FS_rfinit", 46, "SG parameter FS_REMBUF must be \"yes\" or \"no\", not \"%s\".",
                           rembuf.c_str());
  }
  // Examples of failing values are FS_RFMAX of 0 and FS_RFBUFFER of 32. FS_RFSOCKET is not checked
  // here; start only uses it when it is above 0.
  if (settings.maxFiles <= 0) ErFacility::failCall("FS_rfinit", 46, "SG parameter FS_RFMAX must be greater than 0.");
  if (settings.bufferSize < 64)
    ErFacility::failCall("FS_rfinit", 46, "SG parameter FS_RFBUFFER must be at least 64 bytes.");
  // The flag is set only after every check has passed, so a rejected value is read and reported
  // again on the next call.
  root.remoteSettingsRead = true;
  return settings;
}

// --- slave records ---------------------------------------------------------------------

std::vector<std::unique_ptr<FsSlave>>& FsSlave::all() {
  // The owning list of every slave record. The records are held by unique_ptr, so an FsSlave&
  // handed out stays valid when the vector grows. Only FsSlaves::forget removes records.
  static std::vector<std::unique_ptr<FsSlave>> slaves;
  return slaves;
}

// Example: 6 gives "FS_RF_EXIT", and 60 gives "FS_RF_?60".
std::string FsSlave::codeName(int32_t code) {
  if (code >= 1 && code <= 53) return codeNames[code - 1];
  return "FS_RF_?" + std::to_string(code);
}

// Only the first 20 characters of the name count. They are lowered and their trailing blanks
// dropped, so "NodeB   " and "nodeb" find the same record.
FsSlave& fs_useslave_(std::string const& given) {
  FsRfSettings& settings = FsRfSettings::get();
  std::string host = AsciiCase::lowered(given.substr(0, 20));
  while (!host.empty() && host.back() == ' ') host.pop_back();
  FsRoot* root = FsRoot::find();
  if (host == "nearline" && root != nullptr && !root->nearlineDirectory.empty())
    ErFacility::failCall("FS_useslave", 42,
                         "Trying to get to a machine called nearline, code should not have done that.");
  // Records are kept per thread: two threads naming one host get two slaves and two channels.
  intptr_t self = pt_self_();
  auto& slaves = FsSlave::all();
  // Searches from the newest record back. The name may match either the peer name or the asked
  // name. The k-- > 0 form stops after index 0 without wrapping the size_t.
  for (size_t k = slaves.size(); k-- > 0;) {
    FsSlave& s = *slaves[k];
    if ((s.host == host || s.askedHost == host) && s.thread == self) {
      if (s.channel == 0) s.start();
      return s;
    }
  }
  // An empty or blank first character of the address means CC_ipaddress did not resolve the name.
  char address[16] = {0};
  CC_ipaddress(host.c_str(), address);
  if (address[0] == 0 || address[0] == ' ')
    ErFacility::failCall("FS_useslave", 82, "The named host \"%s\" is not a known host, check spelling.",
                         host.c_str());
  // The record is filed before it starts. If start fails the call, the record stays with channel
  // 0, and the next fs_useslave_ for this host and thread starts it again.
  std::unique_ptr<FsSlave> fresh(new FsSlave);
  fresh->host = fresh->askedHost = host;
  fresh->thread = self;
  fresh->bufferSize = settings.bufferSize;
  slaves.push_back(std::move(fresh));
  FsSlave& s = *slaves.back();
  s.start();
  return s;
}

// Loops until the slave has taken its parameters. A send that fails on a closed or broken channel
// closes it and starts a new slave process. A failed start fails the call instead.
void FsSlave::start() {
  FsRfSettings& settings = FsRfSettings::get();
  for (;;) {
    int32_t status = 0;
    channel = starter()(askedHost, settings.command, &status);
    // Both a running status and a nonzero id are needed. channel is reset to 0 first, so the
    // record never keeps an id that did not start.
    if (status != CcStatus::running || channel == 0) {
      channel = 0;
      channelFailure("FS_useslave", 44, status, "Could not start rfslave.");
    }
    // A socket size of 0, the default, leaves the channel as it is. Failing to set the size only
    // warns.
    if (settings.socketSize > 0) {
      int32_t format = 1, size = settings.socketSize, about = CcAbout::socketSize, set = 0;
      int32_t list = ir_new_(&format);
      ir_puti_(&list, &size);
      cc_setinfo_(&channel, &about, &list, &set);
      ss_remove_(&list);
      if (set != CcStatus::success) ErFacility::warn("FS_useslave", 54, "Could not set socket buffer size.");
    }
    // The peer's name replaces host, so host can differ from askedHost. This is why fs_useslave_
    // matches either name.
    int32_t about = CcAbout::peer;
    int32_t list = cc_getinfo_(&channel, " ", &about, 1);
    if (list != 0) {
      char peer[20];
      ir_gettsr_(peer, sizeof peer, &list);
      std::string name = FixedText::trimmed(peer, sizeof peer);
      if (!name.empty()) host = name;
    }
    // The parameters: a structure of 9 elements (4 buffer size, 5 job
    // number, 6 job name, 7 read locks disabled, 8 the value 1).
    int32_t workspace = ss_init_(), length = 9;
    int32_t codes[2] = {0x11181141, 0x10000000};
    int32_t params = ss_define_(&workspace, &length, codes);
    FsRoot* root = FsRoot::find();
    // If JOB_NUMBER is unset, word 5 is 0, and atoi also gives 0 for text that is not a number.
    // Word 7 is -1 only when a root exists and has read locks disabled.
    int32_t values[4] = {bufferSize, 0, root != nullptr && root->readLocksDisabled ? -1 : 0, 1};
    int32_t elements[4] = {4, 5, 7, 8};
    char const* job = std::getenv("JOB_NUMBER");
    if (job != nullptr) values[1] = std::atoi(job);
    for (int k = 0; k < 4; ++k) Ss32::word(params + elements[k]) = values[k];
    // An unset or empty JOB_NAME is stored as one blank.
    std::string jobName = std::getenv("JOB_NAME") != nullptr ? std::getenv("JOB_NAME") : "";
    int32_t six = 6;
    ss_puttext_(&params, &six, jobName.empty() ? " " : jobName.c_str(),
                jobName.empty() ? 1 : static_cast<int32_t>(jobName.size()));
    // With scope ss, the structure params is what gets sent, so nbytes is 0.
    bool sent = fs_sendrf_(*this, paramss, &params, 0, CcScope::ss);
    // The structure is removed whether or not it was sent. A retry builds a new one.
    ss_remove_(&params);
    if (sent) return;
    int32_t closeScope = 0, closed = 0;
    cc_close_(&channel, &closeScope, &closed);
    channel = 0;
  }
}

// A linear search over every slave and slot; the first File with the ident wins.
FsSlave::File* FsSlave::fileOf(int32_t ident) {
  for (auto& s : all())
    for (auto& f : s->slots)
      if (f && f->ident == ident) return f.get();
  return nullptr;
}

// Returns a slot number from 1 and leaves it empty until attach fills it. For example, a full
// table of 3 returns 4 and grows to 9, which leaves slots 5 to 9 free. An empty table grows to 1
// and returns 1.
int32_t FsSlave::nextSlot() {
  for (size_t k = 0; k < slots.size(); ++k)
    if (!slots[k]) return static_cast<int32_t>(k + 1);
  int32_t slot = static_cast<int32_t>(slots.size()) + 1;
  slots.resize(slots.empty() ? 1 : static_cast<size_t>(slot + 5));
  return slot;
}

// Fails the call for a slot below 1. The table grows to the slot when needed, and a File already
// at that slot is destroyed and replaced.
FsSlave::File& FsSlave::attach(int32_t slot, int32_t ident) {
  if (slot < 1) ErFacility::failCall("FS_rfopen", 42, "Bad remote-file slot %d.", slot);
  if (static_cast<size_t>(slot) > slots.size()) slots.resize(static_cast<size_t>(slot));
  slots[slot - 1].reset(new File);
  File& f = *slots[slot - 1];
  f.slot = slot;
  f.ident = ident;
  f.slave = this;
  return f;
}

// Clears the slot only when it still holds this very File, so a stale File whose slot was refilled
// cannot erase the new one. When the slot is cleared, the File is destroyed, and file must not be
// used afterwards.
void FsSlave::detach(File& file) {
  int32_t slot = file.slot;
  if (slot >= 1 && static_cast<size_t>(slot) <= slots.size() && slots[slot - 1].get() == &file)
    slots[slot - 1].reset();
}

// --- transport ---------------------------------------------------------------------------

bool fs_sendrf_(FsSlave& slave, int32_t code, void const* body, int32_t nbytes, int32_t scope) {
  if (fsCommon().debugPrint) std::printf("FS_sendrf: Message %s\n", FsSlave::codeName(code).c_str());
  // Local copies, because cc_send_ takes every argument by pointer.
  int32_t status = 0, c = code, n = nbytes, s = scope;
  cc_send_(&slave.channel, &s, &c, const_cast<void*>(body), &n, &status);
  if (status == CcStatus::success) return true;
  // Only a closed or broken channel returns false for the caller to restart. Any other failed
  // status fails the call.
  if ((status & (CcStatus::closed | CcStatus::broken)) == 0)
    channelFailure("FS_sendrf", 64, status, FsSlave::codeName(code) + ": Error from CC_send.");
  return false;
}

bool fs_receiverf_(FsSlave& slave, int32_t& code, void* place, int32_t room, int32_t& nbytes, int32_t scope,
                   bool cut) {
  // code carries the expected code in and the received code out.
  int32_t expected = code, status = 0, got = 0, n = 0;
  CC_receivein(slave.channel, scope, &got, place, room, &n, &status);
  nbytes = n;
  // Closed or broken returns false quietly. No message warns and also returns false, so the caller
  // restarts the slave. Anything else fails the call.
  if (status != CcStatus::success) {
    if ((status & (CcStatus::closed | CcStatus::broken)) != 0) return false;
    if ((status & CcStatus::noMessage) != 0) {
      ErFacility::warn("FS_receiverf", 75, "CC_NOMESSAGE from rfslave process - restarting.");
      return false;
    }
    channelFailure("FS_receiverf", 44, status, "Need code for CC error.");
  }
  // lastCode and lastBytes are recorded before the checks below, so they are set even when a check
  // fails.
  slave.lastCode = code = got;
  slave.lastBytes = n;
  // The slave's body begins with the code it did not recognise. That word is read only when 4
  // bytes of it arrived and fit. The slave is told to exit before the call fails.
  if (got == FsSlave::unknown) {
    int32_t which = 0;
    if (n >= 4 && room >= 4) std::memcpy(&which, place, 4);
    fs_sendrf_(slave, FsSlave::exitCode, nullptr, 0);
    ErFacility::failCall("FS_receiverf", 42, "Rfslave did not recognize %s message.", FsSlave::codeName(which).c_str());
  }
  if (got == FsSlave::exitCode) ErFacility::failCall("FS_receiverf", 42, "Rfslave had to abort.");
  // An expected code of 0 accepts any reply.
  if (expected != 0 && got != expected)
    ErFacility::failCall("FS_receiverf", 56, "Unexpected message %s when expecting %s", FsSlave::codeName(got).c_str(),
                         FsSlave::codeName(expected).c_str());
  // n is the length the slave sent, which can exceed room. Only a caller that asked to cut accepts
  // the shortened copy.
  if (n > room && !cut)
    ErFacility::failCall("FS_receiverf", 44, "Rfslave sent %d bytes of %s where %d fit.", static_cast<int>(n),
                         FsSlave::codeName(got).c_str(), static_cast<int>(room));
  return true;
}

// Returns -1 for a closed, broken or empty channel, and fails the call for other statuses.
int32_t fs_receiverf_(FsSlave& slave, int32_t expected, int32_t parent) {
  int32_t scope = CcScope::ss, code = 0, n = 0, st = 0, structure = 0;
  cc_receive_(&slave.channel, &scope, &code, &parent, &structure, &n, &st);
  if (st != CcStatus::success) {
    if ((st & (CcStatus::closed | CcStatus::broken | CcStatus::noMessage)) == 0)
      ErFacility::failCall("FS_receiverf", 44, "Need code for CC error.");
    return -1;
  }
  slave.lastCode = code;
  if (code != expected) {
    // The unwanted structure is removed before the failure is reported.
    if (structure != 0) ss_remove_(&structure);
    ErFacility::failCall("FS_receiverf", 56, "Unexpected message %s when expecting %s",
                         FsSlave::codeName(code).c_str(), FsSlave::codeName(expected).c_str());
  }
  return structure;
}

bool fs_sendrecrf_(FsSlave& slave, FsSlave::File* file, int32_t sendCode, FsSlave::Body& body, int32_t replyCode) {
  bool trace = fsCommon().debugPrint;
  if (trace) {
    if (sendCode != 0)
      std::printf("FS_sendrecrf: Sending message %s\n", FsSlave::codeName(sendCode).c_str());
    else
      std::printf("FS_sendrecrf: No message to send.\n");
    if (replyCode != 0)
      std::printf("FS_sendrecrf: Expecting message %s\n", FsSlave::codeName(replyCode).c_str());
    else
      std::printf("FS_sendrecrf: No message to expect.\n");
  }
  // Each pass sends and then receives. After a restart, the same body is sent again, unless the
  // restart left the file a pending status; false then lets the caller report it.
  for (;;) {
    if (sendCode != 0 && !fs_sendrf_(slave, sendCode, body.data(), body.size())) {
      slave.restart();
      if (file != nullptr && file->pending != 0) return false;
      continue;
    }
    // A send-only exchange clears lastCode and lastBytes, so no earlier reply's values linger.
    if (replyCode == 0) {
      slave.lastBytes = slave.lastCode = 0;
      return true;
    }
    int32_t code = 0, n = 0;
    // The reply goes to a scratch buffer of the body's size. If the receive fails, the body is
    // kept intact for the resend after the restart.
    std::vector<char> reply(body.bytes.size());
    // Any code may come: the unknown and exit codes are handled in fs_receiverf_.
    if (!fs_receiverf_(slave, code, reply.data(), body.size(), n)) {
      slave.restart();
      if (file != nullptr && file->pending != 0) return false;
      continue;
    }
    if (code != replyCode)
      ErFacility::failCall("FS_sendrecrf", 44, "Unexpected message \"%s\" from rfslave.",
                           FsSlave::codeName(code).c_str());
    // n is at most the body's size, because cut is false. A shorter reply leaves the rest of the
    // body as it was sent.
    std::memcpy(body.data(), reply.data(), static_cast<size_t>(n));
    return true;
  }
}

// --- restart ---------------------------------------------------------------------------

void FsSlave::restart() { fs_againrf_(this); }

void FsSlave::operatorHelp() { fs_ophelp_(this); }

// A slave with channel 0 has nothing to stop.
void FsSlave::stop() {
  if (channel == 0) return;
  if (fs_sendrf_(*this, exitCode, nullptr, 0)) {
    // The slave answers before it ends; whatever comes is dropped.
    int32_t code = 0, n = 0, status = 0;
    char answer[64];
    // Up to 64 bytes of the answer are read, and the answer's status is ignored. The channel is
    // closed below whether or not the exit was sent.
    CC_receivein(channel, 0, &code, answer, sizeof answer, &n, &status);
  }
  int32_t scope = 0, status = 0;
  cc_close_(&channel, &scope, &status);
  channel = 0;
}

namespace FsSlaves {
// Passing null puts the default executeStarter back.
void setStarter(Starter s) { starter() = s != nullptr ? s : executeStarter; }
// Destroys every record without sending the exit message or closing channels.
void forget() { FsSlave::all().clear(); }
}  // namespace FsSlaves

extern "C" {

void fs_rfinit_() { FsRfSettings::get(); }

int32_t fs_rfnext_(FsSlave* slave) { return slave->nextSlot(); }

// Returns 0 when the ident has no remote file or nothing is pending. Otherwise it returns -1,
// hands the status over and clears it, so each status is reported once.
int32_t fs_nextstat_(int32_t* ident, int32_t* status) {
  FsSlave::File* f = FsSlave::fileOf(*ident);
  if (f == nullptr || f->pending == 0) return 0;
  *status = f->pending;
  f->pending = 0;
  return -1;
}

void fs_againrf_(FsSlave* slave) {
  FsCommon& common = fsCommon();
  // Each pass starts a new slave and reopens every file. A channel that breaks during the
  // reopening sends the loop round again, which counts one more restart.
  for (;;) {
    if (common.debugPrint) std::printf("FS_againrf: Restarting rfslave on %s\n", slave->host.c_str());
    if (slave->channel != 0) {
      int32_t scope = 0, status = 0;
      cc_close_(&slave->channel, &scope, &status);
    }
    ++slave->restarts;
    slave->channel = 0;
    // The operator is asked at the 5th, 10th, 15th and later restarts.
    if (slave->restarts % 5 == 0) fs_ophelp_(slave);
    // channel is now 0, so fs_useslave_ finds this same record through askedHost and starts it. A
    // different record fails the call.
    FsSlave& again = fs_useslave_(slave->askedHost);
    if (&again != slave) ErFacility::failCall("FS_againrf", 42, "Should have got my rfslave back.");
    if (withoutTerminal()) std::printf("FS_againrf:RF slave restarted on \"%s\".\n", slave->host.c_str());
    std::fflush(stdout);
    std::fflush(stderr);
    bool broken = false;
    for (auto& entry : slave->slots) {
      if (!entry) continue;
      FsSlave::File& f = *entry;
      FsIdent& i = FsIdent::of(f.ident);
      if (common.debugPrint) std::printf("Remote file: %d %s\n", f.slot, f.path.c_str());
      // The request takes 148 bytes: slot at 0, path at 4 (128 wide), option at 132, record length
      // at 136, 0 at 140 and position at 144. The body is 152 bytes, so the reply's status word at
      // 148 fits.
      FsSlave::Body body(152);
      body.put(0, f.slot);
      body.text(4, 128, f.path);
      // FS_CREATE, FS_DATA, FS_SPOOL and FS_SCR are cleared from the open options before the
      // reopen.
      int32_t option = i.option & ~(FS_CREATE | FS_DATA | FS_SPOOL | FS_SCR);
      body.put(132, option);
      int32_t position = 0, recordLength = 0;
      // Disk files send their record length and next record. When the disk record is null, the
      // position is 1. C and TIMAGE files send 0 for both. Tape files are marked FS_LOST with
      // position 0, and any other type fails the call.
      switch (i.type) {
        case FS_DISK:
          recordLength = f.recordLength;
          position = i.disk() != nullptr ? i.disk()->nextRecord : 1;
          break;
        case FS_VLR:
          // In testing, a VLR file is reported lost and reopened at record 1 instead of its next
          // record.
          if (common.testing) {
            std::printf("FS_againrf: Setting FS_LOST on VLR file.\n");
            f.pending = FS_LOST;
            position = 1;
          } else {
            position = i.vlr() != nullptr ? i.vlr()->nextRecord : 1;
          }
          break;
        case FS_C:
        case FS_TIMAGE:
          break;
        case FS_TAPE:
          f.pending = FS_LOST;
          break;
        default:
          ErFacility::failCall("FS_againrf", 42, "Unexpected file type.");
      }
      body.put(136, recordLength);
      body.put(140, 0);
      body.put(144, position);
      if (!fs_sendrf_(*slave, FsSlave::reopen, body.data(), 148)) {
        broken = true;
        break;
      }
      int32_t code = 0, n = 0;
      std::vector<char> reply(152);
      int32_t status = 0;
      {
        int32_t s = 0;
        // The reply is read directly. Any failure other than closed, broken or no message is
        // reported through channelFailure.
        CC_receivein(slave->channel, 0, &code, reply.data(), 152, &n, &s);
        status = s;
      }
      if (status != CcStatus::success) {
        if ((status & (CcStatus::closed | CcStatus::broken | CcStatus::noMessage)) != 0) {
          broken = true;
          break;
        }
        channelFailure("FS_againrf", 44, status, "Need code for CC error.");
      }
      slave->lastCode = code;
      slave->lastBytes = n;
      // A reply other than FS_RF_REOPEN tells the slave to exit, then fails the call.
      if (code != FsSlave::reopen) {
        fs_sendrf_(*slave, FsSlave::exitCode, nullptr, 0);
        ErFacility::failCall("FS_againrf", 42, "Unexpected message from rfslave:%-16s",
                             FsSlave::codeName(code).c_str());
      }
      if (n > 152) ErFacility::failCall("FS_againrf", 44, "Rfslave sent %d bytes of FS_RF_REOPEN.", n);
      int32_t replyStatus = 0;
      // A reply shorter than 152 bytes leaves the status at 0, which fails below.
      if (n >= 152) std::memcpy(&replyStatus, &reply[148], 4);
      // 1 is the only status accepted. Any other status is turned into words by fs_decode_ for the
      // report.
      if (replyStatus != 1) {
        char words[256];
        int32_t mode = 0;
        fs_decode_(&mode, &replyStatus, words, sizeof words);
        ErFacility::failCall("FS_againrf", 66, "Cannot reopen file %s %-128s",
                             FixedText::trimmed(words, sizeof words).c_str(), f.path.c_str());
      }
    }
    if (broken) continue;
    // Runs only after every file has been reopened. It restores the byte position of each C stream
    // file that has moved.
    for (auto& entry : slave->slots) {
      if (!entry) continue;
      FsIdent& i = FsIdent::of(entry->ident);
      FsStreamRecord* stream = i.type == FS_C ? i.stream() : nullptr;
      if (stream == nullptr || stream->position == 0) continue;
      // The position property counts bytes from 1: the file goes on at byte offset position.
      int64_t at = stream->position + 1;
      // The 64-bit offset is sent as its low and high halves. For example, position 5 sends {6,
      // 0}, and position 2^32 sends {1, 1}.
      int32_t format = 9, halves[2] = {static_cast<int32_t>(at & 0xffffffff), static_cast<int32_t>(at >> 32)};
      int32_t list = ir_new_(&format);
      for (int32_t& h : halves) ir_puti_(&list, &h);
      int32_t about = 10, status = 0, ident = entry->ident;
      fs_rfsetinfo_(" ", &ident, &about, &list, &status, 1);
      ss_remove_(&list);
      // Status 1 is the only value accepted from fs_rfsetinfo_.
      if (status != 1) ErFacility::failCall("FS_againrf", 79, "Error resetting positon of FS_c file.");
    }
    return;
  }
}

void fs_ophelp_(FsSlave* slave) {
  ErFacility::error("FS_ophelp", 68, "Too many restarted rfslaves, seeking operator advice.");
  // stdout is flushed so that what was printed before appears ahead of the operator's prompt.
  std::fflush(stdout);
  std::string lines[6] = {"The connection to the rfslave on " + slave->host,
                          "has been lost " + std::to_string(slave->restarts) + " times.",
                          "You should check the output from the process (usually a .tl file)",
                          "and try to ascertain the reason for the failures.",
                          "Then choose one of the options below.",
                          "It could be repeated network failures or a bug in the code."};
  int32_t workspace = ss_init_(), length = 5;
  int32_t codes[1] = {0x1118C000};
  int32_t message = ss_define_(&workspace, &length, codes);
  int32_t element = 4;
  // The six lines go into element 4, at positions 1 to 6.
  for (int32_t k = 1; k <= 6; ++k)
    ss_putatext_(&message, &element, &k, lines[k - 1].data(), static_cast<int32_t>(lines[k - 1].size()));
  char brief[128];
  FixedText::fill(brief, sizeof brief, std::string(" ATTENTION: rfslave keeps aborting."));
  char answers[2] = {'c', 'o'};
  char description[70];
  FixedText::fill(description, sizeof description, std::string("Continue - try the rfslave again."));
  int32_t kind = 4, count = 1, result = 0, list = 0;
  oc_interact_(&kind, brief, &message, &element, &count, answers, description, &result, &list, sizeof brief, 2,
               sizeof description);
  ss_remove_(&message);
  int32_t answer = 0;
  // The answer is read only when oc_interact_ returned a list, and that list is then removed.
  if (list != 0) answer = ir_getisr_(&list);
  if (list != 0) ss_remove_(&list);
  if (result == 4) ErFacility::failCall("FS_ophelp", 55, "Operator requested abort.");
  // Result 16 with answer 1 is the only outcome that returns, which lets fs_againrf_ start the
  // slave again. Every other outcome fails the call.
  if (result == 16) {
    if (answer == 1) return;
    ErFacility::failCall("FS_ophelp", 42, "Unknown FS response from OC_interact.");
  }
  // Result 0 is the case where no operator could be asked.
  if (result == 0)
    ErFacility::failCall("FS_ophelp", 42,
                         "The rfslave on %s was lost %d times and no operator could be asked whether to go on.",
                         slave->host.c_str(), static_cast<int>(slave->restarts));
  ErFacility::failCall("FS_ophelp", 42, "Unknown response from OC_interact.");
}
}
