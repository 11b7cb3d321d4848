#ifndef BASELIB_BASE_KELVODISKFILES_H
#define BASELIB_BASE_KELVODISKFILES_H

#include <cstdint>

// The kinds of the base library's own disk files, told from the first
// 32-bit word of the file (as read in this machine's byte order).
class KelvoDiskFiles {
 public:
  // 1 a multi-volume header (0x80000002), 2 a disk volume header
  // (0x80000001), 3 a variable-length-record header (0x3d293d29); 0 for any
  // other word, a byte-swapped header word among them.
  static int getFileType(int32_t firstWord);
};

#endif
