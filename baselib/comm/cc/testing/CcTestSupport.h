#ifndef BASELIB_COMM_CC_TESTING_CCTESTSUPPORT_H
#define BASELIB_COMM_CC_TESTING_CCTESTSUPPORT_H

// Test support of CC: the routines that take their arguments by reference
// called with values, elements of CC objects, names of codes, and a daemon's
// bookkeeping structure (which only a process acting as CC daemon keeps) for
// the scenarios that need one. CC's state is process-wide and read once, so
// scenarios run in forked children (commtest::runChild).

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "baselib/base/FixedText.h"
#include "baselib/base/SsCodeTable.h"
#include "baselib/base/SsStructure.h"
#include "baselib/comm/cc/CcInterface.h"
#include "baselib/comm/cc/CcState.h"
#include "baselib/comm/testing/CommChild.h"

namespace cctest {

// Starts CC as a routine that may start it.
inline int32_t start() {
  CC_init(CcRoutine::socket, 0);
  return cc_common_.base;
}

inline int32_t element(int32_t id, int32_t k) { return CcState::word(id, k); }
inline std::string text(int32_t id, int32_t k) { return CcState::text(id, k); }

inline int32_t newone(int32_t kind, int32_t parent = 0) { return cc_newone_(&kind, &parent); }

// The entries of a list or array element.
inline int32_t count(int32_t id, int32_t k) { return ss_n_(&id, &k); }
inline int32_t entry(int32_t id, int32_t k, int32_t n) { return ss_getnth_(&id, &k, &n); }

// Forward translation into a field of the width, as it stands (blanks kept).
inline std::string forward(int32_t scope, int32_t code, int32_t width = 128) {
  std::string field(static_cast<size_t>(width), '?');
  cc_translate_(&scope, &code, &field[0], width);
  return field;
}

// The same without trailing blanks.
inline std::string names(int32_t scope, int32_t code, int32_t width = 128) {
  std::string field = forward(scope, code, width);
  return FixedText::trimmed(field.data(), width);
}

// Back translation of a text.
inline int32_t back(int32_t scope, std::string text) {
  int32_t code = 0;
  cc_translate_(&scope, &code, &text[0], static_cast<int32_t>(text.size()));
  return code;
}

// A CC socket made by cc_socket_ with its status, port and path.
struct Made {
  int32_t id = 0;
  int32_t status = 0;
  int32_t port = 0;
  std::string name;
};

inline Made makeSocket(int32_t scope, std::string name = "", int32_t port = 0) {
  Made m;
  m.port = port;
  std::string field = name;
  field.resize(128, ' ');
  cc_socket_(&scope, &field[0], &m.port, &m.id, &m.status, 128);
  m.name = FixedText::trimmed(field.data(), 128);
  return m;
}

// The sockets and connections listed in the base object.
inline int32_t liveSockets() {
  int32_t base = cc_common_.base, n = 0;
  for (int32_t k = 1; k <= count(base, CcState::sockets); ++k) n += entry(base, CcState::sockets, k) != 0;
  return n;
}

// True when the output holds the whole line.
inline bool sawLine(commtest::Outcome const& o, std::string const& line) {
  return ("\n" + o.out).find("\n" + line + "\n") != std::string::npos;
}

// Expects a child that ended well and printed every line.
inline void expectLines(commtest::Outcome const& o, std::vector<std::string> const& lines) {
  EXPECT_TRUE(o.exited(0)) << o.describe();
  for (std::string const& line : lines) EXPECT_TRUE(sawLine(o, line)) << line << "\n" << o.describe();
}

// A daemon's bookkeeping structure under the base object, recorded in the
// shared block: lists of remote (11), local (12) and pending (18) records,
// its interrupt flag (13) and pending count (17).
inline int32_t makeBookkeeping() {
  int32_t base = cc_common_.base, length = 19;
  SsCodeTable<3> codes({{11, 13}, {12, 13}, {13, 1}, {17, 1}, {18, 13}});
  int32_t id = ss_define_(&base, &length, codes.words);
  cc_common_.bookkeeping = id;
  return id;
}

// A member of a daemon record for the child pid with the execute options:
// 5 options, 13 process id, 18 end value, 19 end state.
inline int32_t addMember(int32_t record, int32_t pid, int32_t options) {
  int32_t k = 6, slot = cc_spare_(&record, &k), length = 20;
  SsCodeTable<3> codes({{4, 1}, {5, 1}, {13, 1}, {18, 1}, {19, 1}});
  int32_t id = ss_defnth_(&record, &k, &slot, &length, codes.words);
  CcState::word(id, 5) = options;
  CcState::word(id, 13) = pid;
  return id;
}

// An executed command recorded for the child pid.
inline int32_t recordCommand(int32_t pid) {
  int32_t id = newone(CcKind::execute);
  CcState::word(id, 15) = pid;
  return id;
}

}  // namespace cctest

#endif
