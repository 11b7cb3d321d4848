// CC objects: their layouts and creation, free slots of the object lists,
// the checks of ids and scope bits, and the common error and exit routines.
//
// Layouts (element: content; integers unless noted):
//   socket, connection (34): 5 readiness, 6 side, 7 scope, 8 control (owned,
//     sockets), 9 path or host (text), 11 data channel, 12, 13 send and
//     receive queues (lists), 14 buffer size, 15 groups (array), 17 port,
//     18 peer host (text), 19 twinning, 20 twin (owned), 21 hanging flag,
//     22 queueing, 23 networks (array), 24 user kinds, 25 network type,
//     26 network suffix (text), 27-29 sequence numbers, 30 switched,
//     31 broken, 32 peer address (text), 33 message record (array)
//   control (10): 6 multiple, 7 listening channel, 8 path (text), 9 port
//   twin (23): 5 readiness, 6 threshold, 7 suffix (text), 8 host (text),
//     9 port, 10 channel, 11 size, 12 control (owned), 13 attempts, 14 first
//     few, 15 last failure, 16 delay, 17 sends since, 18 retries, 19 state,
//     21 hanging flag, 22 drops
//   group (7): 5 members (array), 6 next member
//   network (13): 5 name (text), 6 type, 7 state, 8 own number, 9 members
//     (list), 10 member scope, 12 next member
//   member (11): 5 number, 7 connection, 8 host (text), 10 port
//   service (10): 5 scope, 6 name (text), 7 port, 8 socket (reference),
//     9 groups (array)
//   contact (13): 5 scope, 6 service (text), 7 host (text), 8 port, 9 reply
//     path (text), 10 reply port, 11 reply socket (reference), 12 groups
//   client (11): 7 connection (reference), 9 name (text), 10 groups
//   executed command (29): 5 options, 6-10 host, command, input, output,
//     error (texts), 11 number, 12 environment (texts), 13, 16 daemon
//     values, 14 calling host (text), 15 process id, 19 state, 20 user id,
//     21 socket (reference), 22 text argument (text), 23, 24 collected
//     output and error (texts), 25 time-out, 26 restarts, 27 restart limit,
//     28 groups (array)
//   daemon records: local and remote (8): 5 reference, 6 members (list),
//     7 text; pending (7): 5 code, 6 object (reference)
#include <errno.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>

#include "baselib/base/ErFacility.h"
#include "baselib/base/FixedText.h"
#include "baselib/base/SsCodeTable.h"
#include "baselib/base/SsStructure.h"
#include "baselib/base/SsWorkspace.h"
#include "baselib/comm/cc/CcInterface.h"
#include "baselib/comm/cc/CcState.h"

namespace {

constexpr int32_t I = 1, T = 4, OWNED = 5, REF = 6, INTS = 9, TEXTS = 12, LIST = 13;
constexpr char const* newModule = "CC_newone";

struct Layout {
  int32_t length;
  SsCodeTable<5> codes;
};

// Element 4 (the kind) is an integer in every layout.
Layout layoutOf(int32_t kind) {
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
    case CcKind::network: return {13, {{4, I}, {5, T}, {6, I}, {7, I}, {8, I}, {9, LIST}, {10, I}, {12, I}}};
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
  Layout layout = layoutOf(kind);
  int32_t slot = cc_spare_(&container, &k);
  if (at != nullptr) *at = slot;
  int32_t id = ss_defnth_(&container, &k, &slot, &layout.length, layout.codes.words);
  word(id, 4) = kind;
  return id;
}

// Defines an object of the kind directly under the parent.
int32_t under(int32_t parent, int32_t kind) {
  Layout layout = layoutOf(kind);
  int32_t id = ss_define_(&parent, &layout.length, layout.codes.words);
  word(id, 4) = kind;
  return id;
}

// The kind of an object, 0 when the id is none.
int32_t kindOf(int32_t id) { return CcState::isObject(id) ? word(id, 4) : 0; }

// Fails the call of cc_newone_ when the parent is not of an allowed kind.
void needParent(int32_t parent, int32_t allowed, char const* what) {
  int32_t kind = kindOf(parent);
  if (kind > 0 && (kind & allowed) == kind) return;
  ErFacility::failCall(newModule, 5, "Bad object type (%s) cannot have %s.", CcState::names(6, parent, 40).c_str(),
                       what);
}

int32_t newControl(int32_t parent) {
  needParent(parent, CcKind::twin | CcKind::socket | CcKind::connect, "control object");
  int32_t id = under(parent, CcKind::control);
  word(id, 7) = -1;
  word(parent, kindOf(parent) == CcKind::twin ? 12 : 8) = id;
  return id;
}

int32_t newChannel(int32_t kind) {
  int32_t base = CcState::base();
  int32_t id = inList(base, CcState::sockets, kind);
  word(id, 11) = -1;
  word(id, 19) = word(base, CcState::twinning);
  word(id, 21) = -1;
  word(id, 22) = 0;
  word(id, 24) = CcKind::base;
  word(id, 31) = 0;
  word(id, 14) = kind == CcKind::socket ? word(base, CcState::bufferSize) : 0;
  int32_t element = 33, entries = 7;
  ss_calloc_(&id, &element, &entries);
  if (kind == CcKind::socket) newControl(id);
  return id;
}

int32_t newTwin(int32_t parent) {
  needParent(parent, CcKind::socket | CcKind::connect, "twin object");
  if (word(parent, 19) == 0) return 0;
  int32_t base = CcState::base();
  int32_t id = under(parent, CcKind::twin);
  word(parent, 20) = id;
  word(id, 6) = word(base, CcState::trigger);
  word(id, 11) = word(base, CcState::twinSize);
  CcState::setText(id, 7, CcState::text(base, CcState::twinNet));
  word(id, 14) = word(base, CcState::firstFew);
  word(id, 18) = word(base, CcState::tryAgain);
  word(id, 16) = word(base, CcState::delay);
  word(id, 10) = -1;
  word(id, 19) = 1000;
  word(id, 21) = -1;
  newControl(id);
  return id;
}

// The daemon records live in a daemon process's bookkeeping structure.
int32_t newRecord(int32_t kind, int32_t list) {
  int32_t books = cc_common_.bookkeeping;
  if (books == 0)
    ErFacility::failCall(newModule, 5, "Object type (%s) is kept only by a CC daemon.",
                         CcState::names(7, kind, 40).c_str());
  int32_t id = inList(books, list, kind);
  if (kind == CcKind::pending) ++word(books, 17);
  return id;
}

}  // namespace

extern "C" {

int32_t cc_newone_(int32_t* kind, int32_t* parent) {
  int32_t base = CcState::base();
  if (base == 0) ErFacility::failCall(newModule, 4, "The CC routine was called out of order.");
  switch (*kind) {
    case CcKind::socket:
    case CcKind::connect: return newChannel(*kind);
    case CcKind::group: return inList(base, CcState::groups, *kind);
    case CcKind::network: {
      int32_t id = inList(base, CcState::networks, *kind);
      word(id, 7) = 701;
      return id;
    }
    case CcKind::service:
    case CcKind::contact: return inList(base, CcState::services, *kind);
    case CcKind::client: return inList(base, CcState::clients, *kind);
    case CcKind::execute:
      if (cc_common_.daemon == 0) cc_initccd_();
      return inList(base, CcState::executes, *kind);
    case CcKind::member: {
      needParent(*parent, CcKind::network, "member object");
      int32_t slot = 0;
      int32_t id = inList(*parent, 9, *kind, &slot);
      word(id, 5) = slot;
      return id;
    }
    case CcKind::twin: return newTwin(*parent);
    case CcKind::control: return newControl(*parent);
    case CcKind::local: return newRecord(*kind, 12);
    case CcKind::remote: return newRecord(*kind, 11);
    case CcKind::pending: return newRecord(*kind, 18);
    default:
      ErFacility::failCall(newModule, 5, "Unknown object type (%s).", CcState::names(7, *kind, 128).c_str());
  }
}

int32_t cc_spare_(int32_t* id, int32_t* element) {
  int32_t n = ss_n_(id, element);
  for (int32_t k = 1; k <= n; ++k)
    if (ss_getnth_(id, element, &k) == 0) return k;
  int32_t grown = n + 10;
  ss_calloc_(id, element, &grown);
  return n + 1;
}

int32_t cc_clear_(int32_t* id, int32_t* element) {
  int32_t n = ss_n_(id, element);
  for (int32_t k = 1; k <= n; ++k)
    if (ss_getnth_(id, element, &k) != 0) return CcState::no;
  return CcState::yes;
}

int32_t cc_alloc_(int32_t* id, int32_t* element, int32_t* count) {
  int32_t& value = word(*id, *element);
  if (value != 0 && ss_asize_(id, element) >= *count) return value;
  // A new block first, then the old one goes: the caller sees the change.
  int32_t old = value;
  value = 0;
  int32_t clear = 0;
  int32_t block = ss_allocate_(id, element, count, &clear);
  if (old != 0) {
    int32_t code = Ss32::code(*id, *element);
    Ss32::freeArray(Ss32::arrayOf(code, old));
  }
  return block;
}

void cc_chkobj_(int32_t* routine, int32_t* id, int32_t* allowed) {
  std::string module = CcState::routineName(*routine);
  if (*id == 0) ErFacility::failCall(module.c_str(), 1, "Object id is zero.");
  // An id outside the workspace and one of kind 0 are no objects.
  int32_t kind = kindOf(*id);
  if (kind != 0 && (kind & *allowed) == kind) return;
  ErFacility::failCall(module.c_str(), 1, "Bad object (%s).", CcState::names(6, *id, 40).c_str());
}

void cc_chkscope_(int32_t* routine, int32_t* scope, int32_t* bits, int32_t* allowed) {
  std::string module = CcState::routineName(*routine);
  int32_t bad = *bits & ~*allowed;
  if (bad != 0)
    ErFacility::failCall(module.c_str(), 1, "Invalid (or bad combination of) scope bits:%s",
                         CcState::names(*scope, bad, 128).c_str());
  if (CcState::logging()) CcState::trace("%s: Scope-%s", module.c_str(), CcState::names(*scope, *bits, 128).c_str());
}

void cc_fatal_(char const* module, int32_t* number, int32_t* status, char const* text, int32_t moduleLength,
               int32_t textLength) {
  std::string message = FixedText::trimmed(text, textLength < 128 ? textLength : 128);
  std::string where = FixedText::trimmed(module, moduleLength);
  ErFacility::failCall(where.c_str(), *number, "%s (%s)", message.c_str(), CcState::names(2, *status, 128).c_str());
}

void cc_finish_(int32_t* routine, int32_t* status) {
  if (*status == 0) *status = CcStatus::success;
  if (CcState::logging())
    CcState::trace("%s: Status-%s", CcState::routineName(*routine).c_str(), CcState::names(2, *status, 128).c_str());
}

int32_t CC_errno() { return errno; }

void CC_perror(char const* prefix) { std::perror(prefix); }
}
