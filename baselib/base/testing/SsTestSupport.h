#ifndef BASELIB_BASE_TESTING_SSTESTSUPPORT_H
#define BASELIB_BASE_TESTING_SSTESTSUPPORT_H

// Helpers shared by the tests of the structure system.

#include <cstdint>
#include <string>
#include <vector>

#include "baselib/base/ErFacility.h"
#include "baselib/base/SsStructure.h"
#include "baselib/base/UtMemory.h"

namespace SsTest {

// A packed code table: eight 4-bit codes per word, element 0 highest.
inline std::vector<int32_t> codes(std::vector<int> const& list) {
  std::vector<int32_t> packed((list.size() + 7) / 8 + 1, 0);
  size_t k = 0;
  for (int c : list) {
    packed[k / 8] |= static_cast<int32_t>(static_cast<uint32_t>(c) << (28 - 4 * (k % 8)));
    ++k;
  }
  return packed;
}

// A structure with one code per element (header codes included) under
// parent, the root of its workspace when 0.
inline int32_t define(std::vector<int> const& codeList, int32_t parent = 0) {
  if (parent == 0) parent = ss_init_();
  int32_t length = static_cast<int32_t>(codeList.size());
  std::vector<int32_t> table = codes(codeList);
  return ss_define_(&parent, &length, table.data());
}

inline int64_t define64(std::vector<int> const& codeList, int64_t parent = 0) {
  if (parent == 0) parent = s8_init_();
  int32_t length = static_cast<int32_t>(codeList.size());
  std::vector<int32_t> table = codes(codeList);
  return s8_define_(&parent, &length, table.data());
}

// The routines that take their arguments by reference, called with values.
inline int32_t alloc(int32_t id, int32_t k, int32_t n) { return ss_alloc_(&id, &k, &n); }
inline int64_t alloc8(int64_t id, int32_t k, int32_t n) { return s8_alloc_(&id, &k, &n); }
inline int32_t asize(int32_t id, int32_t k) { return ss_asize_(&id, &k); }
inline int32_t getnth(int32_t id, int32_t k, int32_t n) { return ss_getnth_(&id, &k, &n); }
inline void putnth(int32_t id, int32_t k, int32_t n, int32_t value) { ss_putnth_(&id, &k, &n, &value); }
inline int32_t slength(int32_t id) { return ss_slength_(&id); }
inline void puttext(int32_t id, int32_t k, std::string const& text) {
  ss_puttext_(&id, &k, text.data(), static_cast<int32_t>(text.size()));
}
inline void puttext8(int64_t id, int32_t k, std::string const& text) {
  s8_puttext_(&id, &k, text.data(), static_cast<int32_t>(text.size()));
}
inline void putatext(int32_t id, int32_t k, int32_t n, std::string const& text) {
  ss_putatext_(&id, &k, &n, text.data(), static_cast<int32_t>(text.size()));
}
inline void putatext8(int64_t id, int32_t k, int32_t n, std::string const& text) {
  s8_putatext_(&id, &k, &n, text.data(), static_cast<int32_t>(text.size()));
}

// Reports that reached the error and warning hooks: "E:module:text", "W:module:text".
inline std::vector<std::string>& reports() {
  static std::vector<std::string> list;
  return list;
}

inline void recordError(char const* module, int32_t*, char const* text, int32_t moduleLength, int32_t textLength) {
  reports().push_back("E:" + std::string(module, moduleLength) + ":" + std::string(text, textLength));
}

inline void recordWarning(char const* module, int32_t*, char const* text, int32_t moduleLength, int32_t textLength) {
  reports().push_back("W:" + std::string(module, moduleLength) + ":" + std::string(text, textLength));
}

// Starts the record empty and installs the hooks (which are removed when the case ends).
inline void hookReports() {
  reports().clear();
  er_seterror_(recordError);
  er_setwarn_(recordWarning);
}

// Blocks live in the workspace memory manager.
inline int32_t liveBlocks() { return UT_meminfo(1); }

// A text field of the given width read with a by-reference getter.
inline std::string field(void (*get)(char*, int32_t, int32_t*, int32_t*), int32_t id, int32_t k, int32_t width) {
  std::string text(static_cast<size_t>(width), '?');
  get(&text[0], width, &id, &k);
  return text;
}

inline std::string entryField(int32_t id, int32_t k, int32_t n, int32_t width) {
  std::string text(static_cast<size_t>(width), '?');
  ss_getatext_(&text[0], width, &id, &k, &n);
  return text;
}

}  // namespace SsTest

#endif
