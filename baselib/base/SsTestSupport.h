#ifndef BASELIB_BASE_SSTESTSUPPORT_H
#define BASELIB_BASE_SSTESTSUPPORT_H

// Helpers shared by the tests of the structure system.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "baselib/base/ErFacility.h"
#include "baselib/base/SsStructure.h"
#include "baselib/base/UtMemory.h"

namespace SsTest {

// A packed code table: eight 4-bit codes per word, element 0 highest.
inline std::vector<int32_t> codes(std::initializer_list<int> list) {
  std::vector<int32_t> packed((list.size() + 7) / 8 + 1, 0);
  size_t k = 0;
  for (int c : list) {
    packed[k / 8] |= static_cast<int32_t>(static_cast<uint32_t>(c) << (28 - 4 * (k % 8)));
    ++k;
  }
  return packed;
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

inline void hookReports() {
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
