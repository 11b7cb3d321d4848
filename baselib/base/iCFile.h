#ifndef BASELIB_BASE_ICFILE_H
#define BASELIB_BASE_ICFILE_H

#include "baselib/base/iFile.h"

namespace FS {

// A read handle that reads byte ranges over the fixed-length records of a
// disk file (FS::copen): a range is read as a head within its first record,
// whole records, and a tail within its last record. Parts that come back
// short are reported on standard output and the read goes on.
class iCFile : public iFile {
 public:
  using iFile::iFile;

  // count bytes from byte offset (from 0) of the file: the bytes read.
  long long cread(long long offset, void* buffer, long long count);
};

}  // namespace FS

#endif
