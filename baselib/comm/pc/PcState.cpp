// PC's process-wide state: start-up and settings, the socket list, the id
// check, statistics and the signal handler.
#include "baselib/comm/pc/PcState.h"

#include <signal.h>

#include <cstdarg>
#include <cstdio>
#include <utility>

#include "baselib/base/ErFacility.h"
#include "baselib/base/SsCode.h"
#include "baselib/base/SsCodeTable.h"
#include "baselib/base/SsStructure.h"
#include "baselib/base/SsWorkspace.h"
#include "baselib/base/UtProcess.h"
#include "baselib/comm/pc/PcInterface.h"
#include "baselib/fs/SiteParameters.h"

namespace {

// Id of the state structure; 0 until init completes, which check and PC_stats take as not
// initialised.
int32_t theBase = 0;
bool theCollecting = false;
// The signal counter's word, reached by the handler without a workspace look-up.
int32_t volatile* theSignalCounter = nullptr;

// Short names for the field types used in the code tables below.
constexpr int32_t anInteger = SsCode::FT_INT, aText = SsCode::FT_TEXTA, anOwned = SsCode::FT_STRUCT,
                  integers = SsCode::FT_INTA, structures = SsCode::FT_STRUCTA;

// Only counts the signal, through PC_sigio; interrupted calls see EINTR and are repeated by the
// caller.
void signalHandler(int signal) { PC_sigio(signal, 0); }

// Adds as unsigned 32-bit values, so a counter that passes 2147483647 wraps around instead of
// overflowing a signed int.
void add(int32_t& word, int32_t n) {
  word = static_cast<int32_t>(static_cast<uint32_t>(word) + static_cast<uint32_t>(n));
}

}  // namespace

int32_t PcState::base() { return theBase; }

bool PcState::collecting() { return theCollecting; }

int32_t& PcState::word(int32_t id, int32_t k) { return Ss32::word(id + k); }

// Trailing blanks are removed, so a blank-padded stored value reads back as just its content.
std::string PcState::text(int32_t id, int32_t k) {
  std::string value = Ss32::text(id, k);
  while (!value.empty() && value.back() == ' ') value.pop_back();
  return value;
}

// An empty value deletes the field instead of storing empty text.
void PcState::setText(int32_t id, int32_t k, std::string const& value) {
  if (value.empty()) {
    ss_delete_(&id, &k);
    return;
  }
  ss_puttext_(&id, &k, value.data(), static_cast<int32_t>(value.size()));
}

void PcState::init() {
  // Once the base exists, later calls do nothing.
  if (theBase != 0) return;
  // The settings are read and checked first, so that a bad one leaves PC
  // uninitialised (and fails every later start the same way).
  int32_t split = 0;
  // From the cases handled here, yesNo gives 1 for yes and -2 for a bad value; flags are stored as
  // -1 for on.
  switch (SiteParameters::yesNo("PC_SPLIT")) {
    case 1: split = -1; break;
    case -2: ErFacility::failCall("PC_init", 12, "SG parameter PC_SPLIT should be 'yes' or 'no'.");
    default: break;
  }
  int32_t twinning = 0, twinBuffer = 0, maxTwin = 2147483647;
  std::string twinNet;
  switch (SiteParameters::yesNo("PC_TWINNING")) {
    case 1: {
      twinning = -1;
      SiteParameters::text("PC_TWINNET", twinNet);
      twinBuffer = 100000;
      // PC_TWINBUFFER defaults to 100000 and, when given, must be at least 1000.
      if (SiteParameters::integer("PC_TWINBUFFER", twinBuffer) && twinBuffer < 1000)
        ErFacility::failCall("PC_init", 12, "SG parameter PC_TWINBUFFER must be at least 1000.");
      // A PC_MAXTWIN below 1 falls back to the largest int32 value.
      if (SiteParameters::integer("PC_MAXTWIN", maxTwin) && maxTwin < 1) maxTwin = 2147483647;
      break;
    }
    case -2: ErFacility::failCall("PC_init", 12, "Bad value for SG parameter PC_TWINNING.");
    default: break;
  }
  // PC_TWINSIZE defaults to 3000 and must be at least 1; it is also the size that separates medium
  // from large reads and writes in the statistics.
  int32_t twinSize = 3000;
  if (SiteParameters::integer("PC_TWINSIZE", twinSize) && twinSize < 1)
    ErFacility::failCall("PC_init", 12, "Bad value (%d) for SG parameter PC_TWINSIZE.", twinSize);
  // -2 fails init; only values of 0 or more set collecting (on only for 1), so any other negative
  // value leaves the setting as it was.
  int collect = SiteParameters::yesNo("PC_STATISTICS");
  if (collect == -2) ErFacility::failCall("PC_init", 12, "Bad value for SG parameter PC_STATISTICS.");

  int32_t root = ss_init_();
  int32_t length = baseLength;
  SsCodeTable<3> codes({{sockets, structures}, {signals, anInteger}, {nameCounter, anInteger}, {PcState::twinning, anInteger},
                  {PcState::twinSize, anInteger}, {PcState::twinNet, aText}, {PcState::twinBuffer, anInteger},
                  {PcState::maxTwin, anInteger}, {sendBuffer, integers}, {requestBuffer, integers},
                  {PcState::split, anInteger}, {smallReads, anInteger}, {mediumReads, anInteger}, {largeReads, anInteger},
                  {bytesRead, anInteger}, {smallWrites, anInteger}, {mediumWrites, anInteger}, {largeWrites, anInteger},
                  {bytesWritten, anInteger}});
  // The code table gives each field of the base structure its type.
  int32_t id = ss_define_(&root, &length, codes.words);
  word(id, signals) = 0;
  // Generated socket names start at number 1, the number tried first.
  word(id, nameCounter) = 1;
  word(id, PcState::twinning) = twinning;
  word(id, PcState::twinSize) = twinSize;
  setText(id, PcState::twinNet, twinNet);
  word(id, PcState::twinBuffer) = twinBuffer;
  word(id, PcState::maxTwin) = maxTwin;
  word(id, PcState::split) = split;
  if (collect >= 0) theCollecting = collect == 1;
  // The handler's counter pointer is set before theBase, so the base only marks PC as initialised
  // once every field is in place.
  theSignalCounter = &word(id, signals);
  theBase = id;

  // A writer to a closed peer gets EPIPE instead of the signal; SIGALRM and
  // (unless the program handles it itself) SIGIO interrupt blocking calls,
  // which PC repeats, instead of ending the process.
  UT_signal(SIGPIPE, nullptr, 0);
  int32_t action = 0;
  UT_qsignal(SIGIO, &action);
  // When the query returns -1 the program's own SIGIO handling is kept; otherwise PC installs its
  // counting handler.
  if (action != -1) UT_signal(SIGIO, signalHandler, -1);
  UT_signal(SIGALRM, signalHandler, -1);
}

void PcState::check(int32_t id) {
  if (theBase == 0) ErFacility::failCall("PC_check", 1, "PC has not been initialised.");
  int32_t list = theBase, element = sockets;
  // The socket list is scanned from the end; id 0 never matches, so it always fails with "Invalid
  // id.".
  for (int32_t n = ss_n_(&list, &element); n >= 1; --n)
    if (id != 0 && ss_getnth_(&list, &element, &n) == id) return;
  ErFacility::failCall("PC_check", 2, "Invalid id.");
}

int32_t PcState::newSocket(int32_t kindOfSocket) {
  int32_t list = theBase, element = sockets, length = socketLength;
  // The new socket is appended after the last one in the list.
  int32_t n = ss_n_(&list, &element) + 1;
  SsCodeTable<3> codes({{kind, anInteger}, {listener, anInteger}, {path, aText}, {channel, anInteger}, {port, anInteger},
                  {made, anInteger}, {socketTwinning, anInteger}, {twin, anOwned}, {socketTwinSize, anInteger},
                  {failures, anInteger}, {peer, aText}, {swapped, anInteger}, {broken, anInteger}});
  int32_t id = ss_defnth_(&list, &element, &n, &length, codes.words);
  word(id, kind) = kindOfSocket;
  // Listener and channel -1 mean no descriptor yet; mustBeConnected relies on a negative channel.
  word(id, listener) = -1;
  word(id, channel) = -1;
  word(id, made) = 1;
  return id;
}

void PcState::removeSocket(int32_t id) {
  int32_t list = theBase, element = sockets;
  // An id that is not in the list is ignored.
  for (int32_t n = ss_n_(&list, &element); n >= 1; --n) {
    if (ss_getnth_(&list, &element, &n) == id) {
      ss_remnth_(&list, &element, &n);
      return;
    }
  }
}

void PcState::failBroken(int32_t id, char const* routine, int32_t number, char const* format, ...) {
  char message[1024];
  va_list args;
  va_start(args, format);
  // The message is formatted into 1024 bytes, so a longer one is cut short.
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  // The connection is marked broken before the failure is raised, so later calls through
  // mustBeConnected refuse it until it is closed.
  word(id, broken) = -1;
  ErFacility::failCall(routine, number, "%s", message);
}

void PcState::mustBeConnected(int32_t id, char const* routine) {
  if (word(id, channel) < 0) ErFacility::failCall(routine, 6, "Socket is not connected.");
  if (word(id, broken) != 0)
    ErFacility::failCall(routine, 6, "Connection is broken by an earlier failure; it must be closed.");
}

// Reads of up to 16 bytes count as small, below twinSize as medium and the rest as large; with
// twinSize 3000, sizes 16, 17 and 3000 land in small, medium and large.
void PcState::countRead(int32_t n) {
  if (!theCollecting) return;
  int32_t size = word(theBase, PcState::twinSize);
  add(word(theBase, n <= 16 ? smallReads : n < size ? mediumReads : largeReads), 1);
  add(word(theBase, bytesRead), n);
}

void PcState::countWrite(int32_t n) {
  if (!theCollecting) return;
  int32_t size = word(theBase, PcState::twinSize);
  add(word(theBase, n <= 16 ? smallWrites : n < size ? mediumWrites : largeWrites), 1);
  add(word(theBase, bytesWritten), n);
}

extern "C" {

void PC_init() { PcState::init(); }

void PC_check(int32_t id) { PcState::check(id); }

void PC_sigio(int32_t, int32_t) {
  // Signals that arrive before init are not counted, since the counter does not exist yet.
  if (theSignalCounter != nullptr) *theSignalCounter = *theSignalCounter + 1;
}

void pc_sigio_(int32_t* signal, int32_t* code, void*) { PC_sigio(*signal, *code); }

// Prints nothing before init; otherwise it prints either how to turn collecting on or the eight
// counters, then flushes stdout so the lines come out before any later output.
void PC_stats() {
  if (theBase == 0) return;
  if (!theCollecting) {
    std::printf("PC statistics are not being collected.\n");
    std::printf("Set the SG parameter PC_STATISTICS to 'yes'\n");
    std::printf("    to collect statistics.\n");
  } else {
    auto w = [](int32_t k) { return PcState::word(theBase, k); };
    std::printf("PC statistics:\n");
    std::printf(" Small reads  : %d\n", w(PcState::smallReads));
    std::printf(" Medium reads : %d\n", w(PcState::mediumReads));
    std::printf(" Large reads  : %d\n", w(PcState::largeReads));
    std::printf(" Total read   : %d\n", w(PcState::bytesRead));
    std::printf(" Small writes : %d\n", w(PcState::smallWrites));
    std::printf(" Medium writes: %d\n", w(PcState::mediumWrites));
    std::printf(" Large writes : %d\n", w(PcState::largeWrites));
    std::printf(" Total written: %d\n", w(PcState::bytesWritten));
  }
  std::fflush(stdout);
}

void pc_stats_() { PC_stats(); }
}
