#ifndef BASELIB_BASE_IOFILE_H
#define BASELIB_BASE_IOFILE_H

#include "baselib/base/iFile.h"

namespace FS {

// A handle on a file opened for reading and writing (FS::update, FS::create):
// the read handle with write. The uncleared-error rule of iFile holds.
class ioFile : public iFile {
 public:
  using iFile::iFile;

  // count bytes from the record on (a byte-stream file: the byte position + 1;
  // positions past 2^31 are set first): the bytes written or FS::failed.
  int write(long long record, void const* buffer, int count, int options);

 protected:
  // Read-modify-write of count bytes at byte offset of one record of length
  // L (a record beyond the end starts as zeros); origin and the two step
  // letters name the lines printed when a step falls short. The bytes placed,
  // or -1 when reading the record fell short, -2 when writing it back did.
  long long patchRecord(char const* origin, char const* steps, long long record, int recordLength, int offset,
                        int count, void const* bytes);
};

}  // namespace FS

#endif
