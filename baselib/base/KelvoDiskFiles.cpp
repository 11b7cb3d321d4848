/*
 * Maps three known first words of a disk file to kinds 1-3, others to 0.
 */
#include "baselib/base/KelvoDiskFiles.h"

int KelvoDiskFiles::getFileType(int32_t firstWord) {
  switch (static_cast<uint32_t>(firstWord)) {
    case 0x80000002u:
      return 1;
    case 0x80000001u:
      return 2;
    case 0x3d293d29u:
      return 3;
    default:
      return 0;
  }
}
