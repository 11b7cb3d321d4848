#ifndef BASELIB_BASE_IOCFILE_H
#define BASELIB_BASE_IOCFILE_H

#include "baselib/base/ioFile.h"

namespace FS {

// A read and write handle on byte ranges over the fixed-length records of a
// disk file (FS::cupdate, FS::ccreate). Reads are those of iCFile; a write
// puts whole records at once and the partial first and last records by
// read-modify-write (a record beyond the end of the file starts as zeros).
class ioCFile : public ioFile {
 public:
  using ioFile::ioFile;

  // count bytes from byte offset (from 0) of the file: the bytes read.
  long long cread(long long offset, void* buffer, long long count);
  // count bytes at byte offset: the bytes written (0 when the first part
  // failed, the bytes written so far when a later part failed).
  long long cwrite(long long offset, void const* buffer, long long count);
};

}  // namespace FS

#endif
