// Feeds arbitrary bytes to the rebuilding of structure images, which come
// from other processes. The first byte chooses the workspace (bit 0: the
// 64-bit one) and the byte order (bit 1: the caller says the image is in the
// other order; otherwise the 32-bit rebuilding decides from the root's length
// word); the rest is the image, read where it lies (not aligned). A tree that
// is rebuilt is removed again.
#include <cstddef>
#include <cstdint>

#include "baselib/base/SsImage.h"
#include "baselib/base/SsStructure.h"
#include "utility/MessageHandling.h"
#include "utility/UtlExcept.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  // Fatal reports raise UtlExcept without printing; notices vanish.
  static MessageHandling quiet(MessageHandling::optionException, nullptr);
  if (size < 1) return 0;
  bool wide = (data[0] & 1) != 0;
  int32_t swap = (data[0] & 2) != 0 ? 1 : 0;
  ++data;
  --size;
  try {
    if (wide) {
      int64_t parent = s8_init_(), offset = 0, words = static_cast<int64_t>(size / 8);
      int64_t id = swap ? s8_locates_(data, &offset, &parent, &swap, &words) : s8_locate_(data, &offset, &parent, &words);
      s8_remove_(&id);
    } else {
      int32_t parent = ss_init_(), offset = 0, words = static_cast<int32_t>(size / 4);
      int32_t id = swap ? ss_locates_(data, &offset, &parent, &swap, &words) : ss_locate_(data, &offset, &parent, &words);
      ss_remove_(&id);
    }
  } catch (UtlExcept const&) {
  }
  return 0;
}
