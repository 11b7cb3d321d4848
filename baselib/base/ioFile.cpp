/*
 * Adds writing to the handle. write checks the handle, reaches byte positions past 32 bits by
 * seeking, and keeps the status the way iFile's reads do. patchRecord uses read and write to
 * change part of one record.
 */
#include "baselib/base/ioFile.h"

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/fs/FsConstants.h"
#include "baselib/fs/FsEntries.h"
#include "baselib/fs/FsUtil.h"

using namespace Fs;

namespace FS {

int ioFile::write(long long record, void const* buffer, int count, int options) {
  if (myVerbose) say(formatted("ioFile::write : Record:%lld nToWrite:%d Options:%d\n", record, count, options));
  check("ioFile::write");
  int32_t done = 0, status = 0;
  // Other file types, and byte-stream positions that fit, go to FS_write with the record as given;
  // record numbers out of 32-bit range are refused with FS_BADRECNUM before any call.
  if (myFileType != FS_C || record <= INT32_MAX) {
    if (record < INT32_MIN || record > INT32_MAX) {
      myStatus = FS_BADRECNUM;  // the file system numbers records in 32 bits
    } else {
      FS_write(myIdent, static_cast<int32_t>(record), buffer, count, &done, options, &status);
      myStatus = status;
    }
  } else {
    // A larger byte-stream position is set by seekTo, and the bytes are written at the current
    // position 0 only when the seek succeeded.
    seekTo(record);
    if (isGood()) {
      FS_write(myIdent, 0, buffer, count, &done, options, &status);
      myStatus = status;
    }
  }
  if (myVerbose) say(formatted("       Status:%d nWritten:%d\n", myStatus, done));
  if (!isGood())
    return fail(formatted("ioFile::write Record: %s nToWrite:%d Options:%d", std::to_string(record).c_str(), count,
                          options)
                    .c_str());
  return done;
}

long long ioFile::patchRecord(char const* origin, char const* steps, long long record, int recordLength, int offset,
                              int count, void const* bytes) {
  std::vector<uint32_t> words(static_cast<size_t>((recordLength + 3) / 4), 0);
  char* image = reinterpret_cast<char*>(words.data());
  // Only a record inside the file is read first; one past the end keeps the zeros, so the bytes of
  // a new record that are not given stay zero.
  if (getNRecords() >= record) {
    long long got = read(record, image, recordLength, FS_SYNC);
    if (got != recordLength) {
      say(formatted("%s(%c) - stat != reclen (%lld,%d)\n", origin, steps[0], got, recordLength));
      return -1;
    }
  }
  // offset + count must stay within recordLength, since the copy goes into an image of that
  // length.
  std::memcpy(image + offset, bytes, static_cast<size_t>(count));
  long long put = write(record, image, recordLength, FS_SYNC);
  if (put != recordLength) {
    say(formatted("%s(%c) - stat != reclen (%lld,%d)\n", origin, steps[1], put, recordLength));
    return -2;
  }
  return count;
}

}  // namespace FS
