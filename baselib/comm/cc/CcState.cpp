// CC's process-wide state: the shared block with its name tables, the
// start-up gate and the settings, the execution settings, the start-up of
// the by-value routines and the trace flags.
#include "baselib/comm/cc/CcState.h"

#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "baselib/base/ErFacility.h"
#include "baselib/base/FixedText.h"
#include "baselib/base/ItemList.h"
#include "baselib/base/SsCode.h"
#include "baselib/base/SsCodeTable.h"
#include "baselib/base/SsStructure.h"
#include "baselib/base/SsWorkspace.h"
#include "baselib/base/UtProcess.h"
#include "baselib/base/UtText.h"
#include "baselib/comm/cc/CcInterface.h"
#include "baselib/comm/oc/OcDaemon.h"
#include "baselib/fs/FsConstants.h"
#include "baselib/fs/SiteParameters.h"
#include "utility/AsciiCase.h"

namespace {

// The version mark the library carries.
[[gnu::used]] char const theVersion[] = "\\0CC Command and Communication Version (3.38)\\0           ";
// The doubled backslashes put a literal backslash followed by '0' into the text rather than NUL
// bytes; the assert fixes the size at 59 bytes, terminator included, and gnu::used keeps the
// unreferenced array in the object file.
static_assert(sizeof theVersion == 59, "the version mark is 58 characters");

// The entry at index k is copied into slot k of cc_common_.codeNames, so the order of entries
// matters; some names appear more than once and some entries are "Unknown".
char const* const theCodeNames[79] = {
    // about codes
    "CC_NETID", "CC_NETTYPE", "CC_MYNUMBER", "CC_NETIDS", "CC_PEER", "CC_SOCKETSIZE", "CC_SWITCHED",
    // status bits
    "CC_SUCCESS", "CC_CLOSED", "CC_BROKEN", "CC_ERROR", "CC_NOMESSAGE", "CC_NOCONNECTION", "CC_RUNNING", "CC_GONE",
    "CC_ABORTED", "CC_EXITED", "CC_NOTFOUND", "CC_REFUSED", "CC_NOACCOUNT", "CC_NOTSS", "CC_INCOMPLETE",
    "CC_NOSERVICE", "CC_INUSE", "CC_NORESOURCES", "CC_QUEUED", "CC_EMPTY", "CC_LOST", "CC_HOSTDOWN",
    // network types
    "CC_SLOWNET", "CC_FASTNET", "CC_LOOP", "CC_CHAIN", "CC_WEB",
    // scope bits
    "CC_LOCAL", "CC_REMOTE", "CC_NOTWIN", "CC_MULTIPLE", "CC_QUEUE", "CC_NOWAIT", "CC_MAKETWIN", "CC_UNGROUP",
    "CC_ADD", "CC_NEW", "CC_REMOVE", "CC_SS", "CC_DIRECT", "CC_REQUEST", "CC_REPLY", "CC_ESTABLISH",
    "CC_CONNECTION", "CC_PARENT", "CC_SOLEUSER", "CC_READ", "CC_WRITE", "CC_EXCEPTION", "CC_NEXT", "CC_END",
    "CC_INTERNAL", "CC_NOBYTESWAP", "CC_S8", "CC_USES8",
    // execute options
    "CC_USESYSTEM", "CC_BACKGROUND", "CC_QUEUE", "CC_ASGUEST", "CC_NOTWIN", "CC_ASROOT", "CC_EXPORTENV",
    "CC_MONITOR", "CC_CHECK", "CC_WAIT", "CC_KILL", "CC_ORPHAN", "Unknown", "Unknown", "Unknown", "Unknown",
    "CC_CONNECTION"};

// Routine number n, counting from 1, is named by entry n-1; routineName reads the copy of these
// names held in cc_common_.
char const* const theRoutineNames[21] = {
    "CC_socket",  "CC_accept", "CC_connect", "CC_close",   "CC_send",     "CC_receive",   "CC_group",
    "CC_execute", "CC_child",  "CC_getinfo", "CC_network", "CC_setinfo",  "CC_service",   "CC_stats",
    "CC_waiton",  "CC_flush",  "CC_daemon",  "CC_client",  "CC_checkargs", "CC_getport", "CC_ipaddress"};

char const* const theKindNames[18] = {
    "CC_O_SOCKET", "CC_O_GROUP",   "CC_O_NETWORK", "CC_O_CONNECT", "CC_O_TWIN",   "CC_O_BASE",
    "CC_O_CONTROL", "CC_O_EXECUTE", "CC_O_DAEMON", "CC_O_CCD",     "CC_O_SERVICE", "CC_O_CONTACT",
    "CC_O_CLIENT", "CC_O_LOCAL",   "CC_O_REMOTE",  "CC_O_ERROR",   "CC_O_PENDING", "CC_O_MEMBER"};

// Runs once, during the static initialization of cc_common_, and copies each table into fixed
// slots of widths 16, 12 and 12.
CcCommon initialCommon() {
  CcCommon c{};
  for (int k = 0; k < 79; ++k) FixedText::fill(c.codeNames[k], 16, std::string(theCodeNames[k]));
  for (int k = 0; k < 21; ++k) FixedText::fill(c.routineNames[k], 12, std::string(theRoutineNames[k]));
  for (int k = 0; k < 18; ++k) FixedText::fill(c.kindNames[k], 12, std::string(theKindNames[k]));
  return c;
}

constexpr int32_t anInteger = SsCode::FT_INT, aText = SsCode::FT_TEXTA, integers = SsCode::FT_INTA,
                  texts = SsCode::FT_TEXTPA, structures = SsCode::FT_STRUCTA;
constexpr char const* startModule = "CC_init";
// The error number passed with every invalid-setting failure in this file; a missing CC_TWINNET
// uses 6 instead.
constexpr int32_t settingNumber = 7;

// A logical setting of the base object; anything but yes or no fails the call.
void logicalSetting(int32_t id, int32_t k, char const* name) {
  // yesNo gives 1 for yes, 0 for no and -2 for any other text; every other result leaves the word
  // as it was.
  switch (SiteParameters::yesNo(name)) {
    case 1: CcState::word(id, k) = CcState::yes; break;
    case 0: CcState::word(id, k) = CcState::no; break;
    case -2: ErFacility::failCall(startModule, settingNumber, "The SG parameter \"%s\" must be yes or no.", name);
    default: break;
  }
}

// A number setting; false when absent.
bool number(char const* name, int32_t& value) { return SiteParameters::integer(name, value); }

// A name setting: its text as it stands, or the default when absent or blank.
std::string nameSetting(char const* name, std::string const& otherwise) {
  std::string value;
  // An unset name and a set but empty name both give the default, so an unset CC_SLOWNAME gives
  // "Ethernet".
  if (!SiteParameters::text(name, value) || value.empty()) return otherwise;
  return value;
}

// Called only when CC_TWINNING is yes; CC_TWINNET is required, and each numeric setting replaces
// its default only after its range check.
void readTwinSettings(int32_t id) {
  // The twin defaults, before the settings that change them.
  CcState::word(id, CcState::twinSize) = 50000;
  CcState::word(id, CcState::threshold) = 4097;
  CcState::word(id, CcState::trigger) = 4097;
  CcState::word(id, CcState::tryAgain) = 10;
  CcState::word(id, CcState::delay) = 600;
  CcState::word(id, CcState::firstFew) = 3;
  CcState::word(id, CcState::twinSplit) = CcState::no;

  std::string net;
  if (!SiteParameters::text("CC_TWINNET", net))
    ErFacility::failCall(startModule, 6, "The SG parameter \"CC_TWINNET\" is required.");
  CcState::setText(id, CcState::twinNet, net);

  int32_t value = 0;
  // A valid CC_THRESHOLD sets the trigger as well, and CC_TRIGGER is read afterwards, so the
  // trigger never ends below the threshold: a threshold of 8000 with a trigger of 5000 gives a
  // trigger of 8000.
  if (number("CC_THRESHOLD", value)) {
    if (value <= 0) ErFacility::failCall(startModule, settingNumber, "The SG parameter CC_THRESHOLD must be greater than 0.");
    CcState::word(id, CcState::threshold) = value;
    CcState::word(id, CcState::trigger) = value;
  }
  if (number("CC_TRIGGER", value)) {
    int32_t threshold = CcState::word(id, CcState::threshold);
    CcState::word(id, CcState::trigger) = value > threshold ? value : threshold;
  }
  if (number("CC_TWINSIZE", value)) {
    if (value < 0) ErFacility::failCall(startModule, settingNumber, "The SG parameter CC_TWINSIZE must be zero or more.");
    CcState::word(id, CcState::twinSize) = value;
  }
  if (number("CC_DELAY", value)) {
    if (value < 0) ErFacility::failCall(startModule, settingNumber, "The SG parameter CC_DELAY must be zero or more.");
    // Minutes to seconds, held within 32 bits.
    CcState::word(id, CcState::delay) = value > INT32_MAX / 60 ? INT32_MAX : value * 60;
  }
  if (number("CC_TRYAGAIN", value)) {
    if (value < 0) ErFacility::failCall(startModule, settingNumber, "The SG parameter CC_TRYAGAIN must be zero or more.");
    CcState::word(id, CcState::tryAgain) = value;
  }
  if (number("CC_FIRSTFEW", value)) {
    if (value <= 0)
      ErFacility::failCall(startModule, settingNumber, "The SG parameter CC_FIRSTFEW must be greater than zero.");
    CcState::word(id, CcState::firstFew) = value;
  }
  logicalSetting(id, CcState::twinSplit, "CC_TWINSPLIT");
}

void readPortRange(int32_t id) {
  // A result of 0 means CC_PORTRANGE is not set, and then portFirst and portLast keep their
  // values.
  int32_t list = SG_getinfo("CC_PORTRANGE");
  if (list == 0) return;
  int32_t count = ir_n_(&list);
  int32_t first = count == 2 ? ir_geti_(&list) : 0;
  int32_t last = count == 2 ? ir_geti_(&list) : 0;
  // The list is removed before any check can fail, so a bad range does not leave the list
  // allocated; equal numbers are accepted and give a range of one port.
  ss_remove_(&list);
  if (count != 2)
    ErFacility::failCall(startModule, settingNumber, "The SG parameter \"CC_PORTRANGE\" must contain two numbers.");
  if (last < first)
    ErFacility::failCall(startModule, settingNumber,
                         "The SG parameter \"CC_PORTRANGE\" is invalid.   The first number must be less than the "
                         "last number.");
  CcState::word(id, CcState::portFirst) = first;
  CcState::word(id, CcState::portLast) = last;
}

void readSettings(int32_t id) {
  int32_t value = 0;
  if (number("CC_BUFFERSIZE", value)) {
    if (value < 0) ErFacility::failCall(startModule, settingNumber, "The SG parameter CC_BUFFERSIZE must be zero or more.");
    CcState::word(id, CcState::bufferSize) = value;
  }

  // 107 is the value when CC_METHOD is not set; the text is lowercased first, so "WriteV" also
  // selects 107.
  CcState::word(id, CcState::method) = 107;
  std::string method;
  if (SiteParameters::text("CC_METHOD", method)) {
    method = AsciiCase::lowered(method);
    if (method == "writev")
      CcState::word(id, CcState::method) = 107;
    else if (method == "single")
      CcState::word(id, CcState::method) = 103;
    else if (method == "split")
      CcState::word(id, CcState::method) = 105;
    else
      ErFacility::failCall(startModule, settingNumber, "The SG parameter \"CC_METHOD\" must be writev, single or split.");
  }

  logicalSetting(id, CcState::twinning, "CC_TWINNING");
  // The twin settings are read only when twinning is on, so their defaults and the CC_TWINNET
  // requirement apply only then.
  if (CcState::word(id, CcState::twinning) == CcState::yes) readTwinSettings(id);

  logicalSetting(id, CcState::outOfBand, "CC_OOB");

  std::string debug;
  if (SiteParameters::text("CC_DEBUG", debug) && !debug.empty()) {
    int32_t set = CcState::yes;
    // Passing yes makes cc_debug_ set the verbose, debug and log flags from the words in the text.
    cc_debug_(&set, &debug[0], static_cast<int32_t>(debug.size()));
  }

  // Only an explicit yes turns statistics on; a no, a missing value or any other value leaves them
  // off.
  CcState::word(id, CcState::statistics) = SiteParameters::yesNo("CC_STATISTICS") == 1 ? CcState::yes : CcState::no;

  std::string slowNet;
  if (SiteParameters::text("CC_SLOWNET", slowNet)) CcState::setText(id, CcState::slowNet, slowNet);
  CcState::setText(id, CcState::slowName, nameSetting("CC_SLOWNAME", "Ethernet"));
  CcState::setText(id, CcState::twinName, nameSetting("TWINNAME", "UltraNet"));

  readPortRange(id);

  // TCP_NODELAY is on unless CC_NODELAY is exactly "no" after lowercasing; any other value fails
  // the start.
  CcState::word(id, CcState::noDelay) = CcState::yes;
  std::string noDelay;
  if (SiteParameters::text("CC_NODELAY", noDelay)) {
    noDelay = AsciiCase::lowered(noDelay);
    if (noDelay == "yes")
      CcState::word(id, CcState::noDelay) = CcState::yes;
    else if (noDelay == "no")
      CcState::word(id, CcState::noDelay) = CcState::no;
    else
      ErFacility::failCall(startModule, settingNumber,
                           "The SG parameter \"CC_NODELAY\" is invalid. It must be yes or no, not %s",
                           noDelay.c_str());
  }
}

// Each handler forwards its signal to CC's own handler for that signal.
void onChild(int) { cc_sigchild_(); }
void onPipe(int signal) { CC_sigpipe(signal, 0, nullptr); }
void onUrgent(int signal) { CC_sigurg(signal, 0, nullptr); }

}  // namespace

extern "C" {
// Built from the name tables before main runs; a base of 0 marks CC as not started, and cc_init_
// and cc_inite_ check for it.
CcCommon cc_common_ = initialCommon();
int32_t cc_base = 0;
int32_t* cc_verbose = nullptr;
}

int32_t CcState::base() { return cc_common_.base; }

// Gives access to the word at offset k from the object's id in Ss32 storage, so a write through
// the result changes the object.
int32_t& CcState::word(int32_t id, int32_t k) { return Ss32::word(id + k); }

std::string CcState::text(int32_t id, int32_t k) {
  std::string value = Ss32::text(id, k);
  while (!value.empty() && value.back() == ' ') value.pop_back();
  return value;
}

void CcState::setText(int32_t id, int32_t k, std::string const& value) {
  std::string trimmed = value;
  while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
  // A blank value deletes the element instead of storing it, so reading it back gives empty text.
  if (trimmed.empty()) {
    ss_delete_(&id, &k);
    return;
  }
  ss_puttext_(&id, &k, trimmed.data(), static_cast<int32_t>(trimmed.size()));
}

std::string CcState::routineName(int32_t routine) {
  // A routine number outside 1 to 21 gives the plain name "CC".
  if (routine < 1 || routine > 21) return "CC";
  return FixedText::trimmed(cc_common_.routineNames[routine - 1], 12);
}

bool CcState::verbose() { return cc_common_.verbose != 0; }

int32_t& CcState::directRoom() {
  // Each thread has its own value, which starts at -1.
  static thread_local int32_t room = -1;
  return room;
}

bool CcState::logging() { return cc_common_.log != 0; }

// Writes the line straight to descriptor 1, without stdio buffering, with one leading blank and a
// trailing newline.
void CcState::trace(char const* format, ...) {
  char line[1024];
  line[0] = ' ';
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(line + 1, sizeof line - 2, format, args);
  va_end(args);
  // vsnprintf is given 1022 bytes, so it writes at most 1021 characters; a longer message is cut
  // there, and the newline goes at index 1022, so at most 1023 bytes are written. A formatting
  // error writes only " \n".
  size_t length = n < 0 ? 1 : 1 + (static_cast<size_t>(n) < sizeof line - 2 ? static_cast<size_t>(n) : sizeof line - 3);
  line[length++] = '\n';
  ssize_t ignored = ::write(1, line, length);
  (void)ignored;
}

std::string CcState::names(int32_t scope, int32_t code, int32_t width) {
  // A code of 0 has no names (the translation would read names back instead).
  if (code == 0 || width <= 0) return " ";
  std::string field(static_cast<size_t>(width), ' ');
  cc_translate_(&scope, &code, &field[0], width);
  int32_t n = FixedText::trimmedLength(field.data(), width);
  // The code's names are translated into a blank field of the given width and trailing blanks are
  // trimmed; an empty result gives " ".
  return n == 0 ? std::string(" ") : field.substr(0, static_cast<size_t>(n));
}

// An id counts as an object when Ss32 accepts it and the word after it is greater than the kind
// offset.
bool CcState::isObject(int32_t id) { return Ss32::valid(id) && Ss32::word(id + 1) > kind; }

void CcState::start() {
  int32_t root = ss_init_();
  int32_t length = baseLength;
  SsCodeTable<9> codes({{kind, anInteger}, {bufferSize, anInteger}, {twinning, anInteger}, {twinNet, aText},
                        {trigger, anInteger}, {threshold, anInteger}, {twinSize, anInteger}, {delay, anInteger},
                        {tryAgain, anInteger}, {firstFew, anInteger}, {twinSplit, anInteger}, {sockets, structures},
                        {groups, structures}, {nameCounter, anInteger}, {services, structures},
                        {clients, structures}, {internalBuffer, integers}, {freeQueues, structures},
                        {outOfBand, anInteger}, {23, anInteger}, {daemonId, anInteger}, {method, anInteger},
                        {interrupt, anInteger}, {networks, structures}, {argsSearched, anInteger},
                        {parentFound, anInteger}, {parentPort, anInteger}, {parentName, aText}, {slowNet, aText},
                        {contactBuffer, integers}, {tmpDirectory, aText}, {tmpArea, anInteger}, {36, anInteger},
                        {execRead, anInteger}, {executes, structures}, {exTimeout, anInteger},
                        {retries, anInteger}, {slowName, aText}, {twinName, aText}, {operatorLines, texts},
                        {parentAddress, aText}, {statistics, anInteger}, {46, anInteger}, {47, anInteger},
                        {48, anInteger}, {49, anInteger}, {50, anInteger}, {51, anInteger}, {52, anInteger},
                        {53, anInteger}, {54, anInteger}, {55, anInteger}, {56, anInteger}, {57, anInteger},
                        {58, anInteger}, {59, anInteger}, {60, anInteger}, {61, anInteger}, {62, anInteger},
                        {portFirst, anInteger}, {portLast, anInteger}, {65, anInteger}, {noDelay, anInteger}});
  int32_t id = ss_define_(&root, &length, codes.words);
  word(id, kind) = CcKind::base;
  // The base is published before the settings are read; if any setting fails, the catch block sets
  // it back to 0.
  cc_common_.base = id;
  word(id, interrupt) = 0;
  int32_t element = internalBuffer, entries = 7;
  // Allocates seven entries for the base object's internal buffer.
  ss_calloc_(&id, &element, &entries);
  try {
    readSettings(id);
  } catch (...) {
    // A bad setting leaves CC not started, so that every later start fails
    // the same way instead of running on half the settings.
    cc_common_.base = 0;
    cc_common_.debug = cc_common_.verbose = cc_common_.log = 0;
    ss_remove_(&id);
    throw;
  }
  // Comes after readSettings because CC_cinit reads the outOfBand word to decide whether SIGURG is
  // handled.
  cc_cinit_(&id, &cc_common_.verbose);
  UT_signal(SIGCHLD, onChild, -1);
}

extern "C" {

void cc_init_(int32_t* routine, int32_t* outOfOrder) {
  // Once CC has started, the call does nothing; before that, a nonzero outOfOrder fails the call
  // under the calling routine's name.
  if (cc_common_.base != 0) return;
  if (*outOfOrder != 0)
    ErFacility::failCall(CcState::routineName(*routine).c_str(), 4, "The CC routine was called out of order.");
  CcState::start();
}

void CC_init(int32_t routine, int32_t outOfOrder) { cc_init_(&routine, &outOfOrder); }

void cc_inite_() {
  int32_t id = cc_common_.base;
  // The execution settings are read at most once, guarded by execRead, and only after CC has
  // started.
  if (id == 0 || CcState::word(id, CcState::execRead) != 0) return;
  CcState::word(id, CcState::tmpArea) = 0;
  std::string area;
  SiteParameters::text("CC_TMPAREA", area);
  std::string upper = area;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The comparison ignores case, and an empty area means FS_SCR; any other text is taken as a
  // directory, and "/work/tmp" is stored as "/work/tmp/" with tmpArea left at 0.
  if (area.empty() || upper == "FS_SCR") {
    CcState::word(id, CcState::tmpArea) = Fs::FS_SCR;
  } else if (upper == "FS_SPOOL") {
    CcState::word(id, CcState::tmpArea) = Fs::FS_SPOOL;
  } else if (upper == "FS_DATA") {
    CcState::word(id, CcState::tmpArea) = Fs::FS_DATA;
  } else {
    if (area.back() != '/') area += '/';
    CcState::setText(id, CcState::tmpDirectory, area);
  }

  int32_t value = 300;
  // A value of zero or less is replaced by the default of 300, with a warning.
  if (SiteParameters::integer("CC_EXTIMEOUT", value) && value <= 0) {
    ErFacility::warn(startModule, settingNumber, "CC_EXTIMEOUT value must be greater than 0, default=300 used");
    value = 300;
  }
  CcState::word(id, CcState::exTimeout) = value;
  value = 2;
  // The parameter is looked up under the name CC_RETIRES; a value of zero or less falls back to 2,
  // with a warning.
  if (SiteParameters::integer("CC_RETIRES", value) && value <= 0) {
    ErFacility::warn(startModule, settingNumber, "CC_RETIRES value must be greater than 0, default=2 used");
    value = 2;
  }
  CcState::word(id, CcState::retries) = value;
  CcState::word(id, CcState::execRead) = CcState::yes;
}

// The base id and the address of the verbose flag are kept in C globals, and SIGURG is caught only
// when the out-of-band setting is on.
void CC_cinit(int32_t base, int32_t* verbose) {
  cc_base = base;
  cc_verbose = verbose;
  UT_signal(SIGPIPE, onPipe, -1);
  if (base != 0 && CcState::word(base, CcState::outOfBand) != 0) UT_signal(SIGURG, onUrgent, -1);
}

void cc_cinit_(int32_t* base, int32_t* verbose) { CC_cinit(*base, verbose); }

void cc_debug_(int32_t* set, char* text, int32_t length) {
  if (length <= 0) return;
  // A nonzero set parses the text, which is lowercased in place in the caller's buffer; "verbose"
  // also turns logging on.
  if (*set != 0) {
    ut_lower_(text, length);
    std::string words(text, static_cast<size_t>(length));
    bool verbose = words.find("verbose") != std::string::npos;
    bool debug = words.find("debug") != std::string::npos;
    bool log = verbose || words.find("log") != std::string::npos;
    cc_common_.verbose = verbose ? CcState::yes : CcState::no;
    cc_common_.debug = debug ? CcState::yes : CcState::no;
    cc_common_.log = log ? CcState::yes : CcState::no;
    if (debug) {
      // No operator daemon is contacted while CC is debugged.
      oc_debug_();
      oc_fake_();
    }
    return;
  }
  // With set equal to 0, the current flags are written back as words into the caller's text, which
  // is blanked to its full length first.
  std::memset(text, ' ', static_cast<size_t>(length));
  auto append = [&](char const* word, bool atStart) {
    int32_t at = atStart ? 0 : FixedText::trimmedLength(text, length);
    if (!atStart && at == 0) at = 1;  // a blank text counts as one character
    for (size_t k = 0; word[k] != '\0' && at < length; ++k) text[at++] = word[k];
  };
  // When verbose is off, the first word written is placed after one blank, so debug alone gives "
  // debug".
  if (cc_common_.verbose != 0) append("verbose", true);
  if (cc_common_.debug != 0) append("debug", false);
  if (cc_common_.log != 0) append("log", false);
}
}
