// CC objects: their layouts and creation, free slots of the object lists,
// the checks of ids and scope bits, and the common error and exit routines.
//
// The layouts below give each kind's length and element codes; the elements
// are named in CcLayout.h (CcTwin.h for twins, CcState.h for the base object).
#include <errno.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>

#include "baselib/base/ErFacility.h"
#include "baselib/base/FixedText.h"
#include "baselib/base/SsCode.h"
#include "baselib/base/SsCodeTable.h"
#include "baselib/base/SsStructure.h"
#include "baselib/base/SsWorkspace.h"
#include "baselib/comm/cc/CcInterface.h"
#include "baselib/comm/cc/CcLayout.h"
#include "baselib/comm/cc/CcState.h"
#include "baselib/comm/cc/CcTwin.h"

namespace {

// Short names for the element type codes, so each layout below fits on a few lines.
constexpr int32_t I = SsCode::FT_INT, T = SsCode::FT_TEXTA, OWNED = SsCode::FT_STRUCT, REF = SsCode::FT_REF,
                  INTS = SsCode::FT_INTA, TEXTS = SsCode::FT_TEXTPA, LIST = SsCode::FT_STRUCTA;
constexpr char const* newModule = "CC_newone";

// length is the object's size in words for ss_defnth_/ss_define_; codes is the element table
// passed as words.
struct Layout {
  int32_t length;
  SsCodeTable<5> codes;
};

// Element 4 (the kind) is an integer in every layout.
Layout layoutOf(int32_t kind) {
  // An unknown kind gives length 0 and an empty table.
  switch (kind) {
    case CcKind::socket:
    case CcKind::connect:
      return {34, {{4, I}, {5, I}, {6, I}, {7, I}, {8, OWNED}, {9, T}, {11, I}, {12, LIST}, {13, LIST}, {14, I},
                   {15, INTS}, {17, I}, {18, T}, {19, I}, {20, OWNED}, {21, I}, {22, I}, {23, INTS}, {24, I},
                   {25, I}, {26, T}, {27, I}, {28, I}, {29, I}, {30, I}, {31, I}, {32, T}, {33, INTS}}};
    case CcKind::control: return {10, {{4, I}, {6, I}, {7, I}, {8, T}, {9, I}}};
    case CcKind::twin:
      return {23, {{4, I}, {5, I}, {6, I}, {7, T}, {8, T}, {9, I}, {10, I}, {11, I}, {12, OWNED}, {13, I}, {14, I},
                   {15, I}, {16, I}, {17, I}, {18, I}, {19, I}, {21, I}, {22, I}}};
    case CcKind::group: return {7, {{4, I}, {5, INTS}, {6, I}}};
    // The network layout: name text at 5, member list at 9.
    case CcKind::network: return {13, {{4, I}, {5, T}, {6, I}, {7, I}, {8, I}, {9, LIST}, {10, I}, {12, I}}};
    // The member layout: connection at 7, host text at 8, port at 10.
    case CcKind::member: return {11, {{4, I}, {5, I}, {7, I}, {8, T}, {10, I}}};
    case CcKind::service: return {10, {{4, I}, {5, I}, {6, T}, {7, I}, {8, REF}, {9, INTS}}};
    case CcKind::contact:
      return {13, {{4, I}, {5, I}, {6, T}, {7, T}, {8, I}, {9, T}, {10, I}, {11, REF}, {12, INTS}}};
    case CcKind::client: return {11, {{4, I}, {7, REF}, {9, T}, {10, INTS}}};
    case CcKind::execute:
      return {29, {{4, I},  {5, I},  {6, T},  {7, T},  {8, T},    {9, T},  {10, T},   {11, I},  {12, TEXTS},
                   {13, I}, {14, T}, {15, I}, {16, I}, {19, I},   {20, I}, {21, REF}, {22, T},  {23, T},
                   {24, T}, {25, I}, {26, I}, {27, I}, {28, INTS}}};
    case CcKind::local:
    case CcKind::remote: return {8, {{4, I}, {5, REF}, {6, LIST}, {7, T}}};
    case CcKind::pending: return {7, {{4, I}, {5, I}, {6, REF}}};
    default: return {0, {}};
  }
}

int32_t& word(int32_t id, int32_t k) { return CcState::word(id, k); }

// Defines an object of the kind in a free slot of the list element k of
// the container.
int32_t inList(int32_t container, int32_t k, int32_t kind, int32_t* at = nullptr) {
  // The object goes into the slot cc_spare_ finds: the first empty one, or the first new one after
  // growing the list. at receives that slot number.
  Layout layout = layoutOf(kind);
  int32_t slot = cc_spare_(&container, &k);
  if (at != nullptr) *at = slot;
  int32_t id = ss_defnth_(&container, &k, &slot, &layout.length, layout.codes.words);
  word(id, CcState::kind) = kind;
  return id;
}

// Defines an object of the kind directly under the parent.
int32_t under(int32_t parent, int32_t kind) {
  Layout layout = layoutOf(kind);
  int32_t id = ss_define_(&parent, &layout.length, layout.codes.words);
  word(id, CcState::kind) = kind;
  return id;
}

// The kind of an object, 0 when the id is none.
int32_t kindOf(int32_t id) { return CcState::isObject(id) ? word(id, CcState::kind) : 0; }

// Fails the call of cc_newone_ when the parent is not of an allowed kind.
void needParent(int32_t parent, int32_t allowed, char const* what) {
  int32_t kind = kindOf(parent);
  // The parent's kind must be positive and all its bits must lie within allowed. For example, a
  // group parent fails when twin|socket|connect is allowed.
  if (kind > 0 && (kind & allowed) == kind) return;
  ErFacility::failCall(newModule, 5, "Bad object type (%s) cannot have %s.", CcState::names(6, parent, 40).c_str(),
                       what);
}

// Marks the control as not listening (-1) and stores its id in the parent. Twins and sockets keep
// it in different elements.
int32_t newControl(int32_t parent) {
  needParent(parent, CcKind::twin | CcKind::socket | CcKind::connect, "control object");
  int32_t id = under(parent, CcKind::control);
  word(id, CcLayout::Control::listening) = -1;
  int32_t element = kindOf(parent) == CcKind::twin ? int32_t{CcTwin::control} : int32_t{CcLayout::Socket::control};
  word(parent, element) = id;
  return id;
}

// Defines the channel in the base's sockets list. The channel and hanging words start at -1, the
// twinning setting and, for sockets only, the buffer size are copied from the base, and a 7-entry
// record is allocated. Only the socket kind also gets a control object.
int32_t newChannel(int32_t kind) {
  int32_t base = CcState::base();
  int32_t id = inList(base, CcState::sockets, kind);
  using Socket = CcLayout::Socket;
  word(id, Socket::dataChannel) = -1;
  word(id, Socket::twinning) = word(base, CcState::twinning);
  word(id, Socket::hanging) = -1;
  word(id, Socket::queueing) = 0;
  word(id, Socket::userKinds) = CcKind::base;
  word(id, Socket::broken) = 0;
  word(id, Socket::bufferSize) = kind == CcKind::socket ? word(base, CcState::bufferSize) : 0;
  int32_t element = Socket::record, entries = 7;
  ss_calloc_(&id, &element, &entries);
  if (kind == CcKind::socket) newControl(id);
  return id;
}

int32_t newTwin(int32_t parent) {
  needParent(parent, CcKind::socket | CcKind::connect, "twin object");
  // When twinning is off for this parent, no twin is made and 0 comes back.
  if (word(parent, CcLayout::Socket::twinning) == 0) return 0;
  int32_t base = CcState::base();
  int32_t id = under(parent, CcKind::twin);
  word(parent, CcLayout::Socket::twin) = id;
  // The new twin copies the base's current twin settings, so later changes to the base do not
  // reach it.
  word(id, CcTwin::threshold) = word(base, CcState::trigger);
  word(id, CcTwin::size) = word(base, CcState::twinSize);
  CcState::setText(id, CcTwin::suffix, CcState::text(base, CcState::twinNet));
  word(id, CcTwin::firstFew) = word(base, CcState::firstFew);
  word(id, CcTwin::retries) = word(base, CcState::tryAgain);
  word(id, CcTwin::delay) = word(base, CcState::delay);
  word(id, CcTwin::channel) = -1;
  word(id, CcTwin::state) = CcTwin::none;
  word(id, CcTwin::hanging) = -1;
  newControl(id);
  return id;
}

// The daemon records live in a daemon process's bookkeeping structure.
int32_t newRecord(int32_t kind, int32_t list) {
  // Only a process with a bookkeeping structure can keep these records; elsewhere the call fails.
  int32_t books = cc_common_.bookkeeping;
  if (books == 0)
    ErFacility::failCall(newModule, 5, "Object type (%s) is kept only by a CC daemon.",
                         CcState::names(7, kind, 40).c_str());
  int32_t id = inList(books, list, kind);
  // The pending count is kept in step with each pending record made.
  if (kind == CcKind::pending) ++word(books, CcLayout::Books::pendingCount);
  return id;
}

}  // namespace

extern "C" {

int32_t cc_newone_(int32_t* kind, int32_t* parent) {
  int32_t base = CcState::base();
  // Every kind needs the base object, so any call before start-up fails.
  if (base == 0) ErFacility::failCall(newModule, 4, "The CC routine was called out of order.");
  switch (*kind) {
    case CcKind::socket:
    case CcKind::connect: return newChannel(*kind);
    case CcKind::group: return inList(base, CcState::groups, *kind);
    case CcKind::network: {
      int32_t id = inList(base, CcState::networks, *kind);
      word(id, CcLayout::Network::state) = CcLayout::Network::made;
      return id;
    }
    case CcKind::service:
    case CcKind::contact: return inList(base, CcState::services, *kind);
    case CcKind::client: return inList(base, CcState::clients, *kind);
    case CcKind::execute:
      // The daemon is set up on the first execute object, if not already running.
      if (cc_common_.daemon == 0) cc_initccd_();
      return inList(base, CcState::executes, *kind);
    case CcKind::member: {
      needParent(*parent, CcKind::network, "member object");
      int32_t slot = 0;
      int32_t id = inList(*parent, CcLayout::Network::members, *kind, &slot);
      // A member's number is its slot. The first member of an empty list gets 1, and a freed slot
      // 2 is reused along with its number.
      word(id, CcLayout::Member::number) = slot;
      return id;
    }
    case CcKind::twin: return newTwin(*parent);
    case CcKind::control: return newControl(*parent);
    case CcKind::local: return newRecord(*kind, CcLayout::Books::localRecords);
    case CcKind::remote: return newRecord(*kind, CcLayout::Books::remoteRecords);
    case CcKind::pending: return newRecord(*kind, CcLayout::Books::pendingRecords);
    default:
      ErFacility::failCall(newModule, 5, "Unknown object type (%s).", CcState::names(7, *kind, 128).c_str());
  }
}

// Returns the first empty slot of the list. When none is free, it grows the list by ten and
// returns the first new slot: 3 full slots become 13, and 4 is returned.
int32_t cc_spare_(int32_t* id, int32_t* element) {
  int32_t n = ss_n_(id, element);
  for (int32_t k = 1; k <= n; ++k)
    if (ss_getnth_(id, element, &k) == 0) return k;
  int32_t grown = n + 10;
  ss_calloc_(id, element, &grown);
  return n + 1;
}

// Gives yes when every slot is 0, an empty list included.
int32_t cc_clear_(int32_t* id, int32_t* element) {
  int32_t n = ss_n_(id, element);
  for (int32_t k = 1; k <= n; ++k)
    if (ss_getnth_(id, element, &k) != 0) return CcState::no;
  return CcState::yes;
}

// Keeps the current block when it already holds count entries; otherwise it allocates a new block
// and frees the old one.
int32_t cc_alloc_(int32_t* id, int32_t* element, int32_t* count) {
  int32_t& value = word(*id, *element);
  if (value != 0 && ss_asize_(id, element) >= *count) return value;
  // A new block first, then the old one goes: the caller sees the change.
  int32_t old = value;
  value = 0;
  int32_t clear = 0;
  int32_t block = ss_allocate_(id, element, count, &clear);
  if (old != 0) {
    // The element's code is needed to find the old array to free.
    int32_t code = Ss32::code(*id, *element);
    Ss32::freeArray(Ss32::arrayOf(code, old));
  }
  return block;
}

void cc_chkobj_(int32_t* routine, int32_t* id, int32_t* allowed) {
  std::string module = CcState::routineName(*routine);
  // A zero id fails with number 1 before its kind is looked at.
  if (*id == 0) ErFacility::failCall(module.c_str(), 1, "Object id is zero.");
  // An id outside the workspace and one of kind 0 are no objects.
  int32_t kind = kindOf(*id);
  if (kind != 0 && (kind & *allowed) == kind) return;
  ErFacility::failCall(module.c_str(), 1, "Bad object (%s).", CcState::names(6, *id, 40).c_str());
}

void cc_chkscope_(int32_t* routine, int32_t* scope, int32_t* bits, int32_t* allowed) {
  std::string module = CcState::routineName(*routine);
  // Any requested bit outside allowed fails the call; with bits 0b101 and allowed 0b100, bit 0b001
  // is the one named in the message.
  int32_t bad = *bits & ~*allowed;
  if (bad != 0)
    ErFacility::failCall(module.c_str(), 1, "Invalid (or bad combination of) scope bits:%s",
                         CcState::names(*scope, bad, 128).c_str());
  if (CcState::logging()) CcState::trace("%s: Scope-%s", module.c_str(), CcState::names(*scope, *bits, 128).c_str());
}

void cc_fatal_(char const* module, int32_t* number, int32_t* status, char const* text, int32_t moduleLength,
               int32_t textLength) {
  // The text is trimmed and kept to at most 128 characters; the status's names are appended in
  // parentheses.
  std::string message = FixedText::trimmed(text, textLength < 128 ? textLength : 128);
  std::string where = FixedText::trimmed(module, moduleLength);
  ErFacility::failCall(where.c_str(), *number, "%s (%s)", message.c_str(), CcState::names(2, *status, 128).c_str());
}

void cc_finish_(int32_t* routine, int32_t* status) {
  // A status left at 0 is reported as success.
  if (*status == 0) *status = CcStatus::success;
  if (CcState::logging())
    CcState::trace("%s: Status-%s", CcState::routineName(*routine).c_str(), CcState::names(2, *status, 128).c_str());
}

int32_t CC_errno() { return errno; }

void CC_perror(char const* prefix) { std::perror(prefix); }
}
