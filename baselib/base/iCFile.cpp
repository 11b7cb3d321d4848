/*
 * iCFile::cread forwards offset, buffer and count to byteRangeRead and returns its result.
 */
#include "baselib/base/iCFile.h"

namespace FS {

long long iCFile::cread(long long offset, void* buffer, long long count) {
  return byteRangeRead("iCFile::cread()", offset, buffer, count);
}

}  // namespace FS
