#ifndef STORES_TRACE_TRACERECORDWINDOW_H
#define STORES_TRACE_TRACERECORDWINDOW_H

#include <vector>

#include "baselib/base/FS.h"

class RecordBuffer;

// The record window of the flat trace-file stores (SEG-Y, SEG-D): trace
// records of fixed length lying back to back from a data offset of the
// file, instance i (from 1) at dataOffset + (i - 1) x record length. A
// store keeps one RecordBuffer as the window; a range or list already held
// is served from it without a file read, a range is one read of whole
// records, a list one read per element. A failed read empties the window
// (so that no partly filled records are served later) and is fatal with the
// store's origin.
//
//   TraceRecordWindow::checkRange(first, last, nInstances, "SegdDiskStore::read");
//   TraceRecordWindow::fillRange(file, *buffer, dataOffset, first, last, "SegdDiskStore::myAllocateRecordBuffer(range)");
namespace TraceRecordWindow {

// count bytes at byte offset (0-based) of the file; false when the read
// failed or fell short (a failed read's status is cleared).
bool read(FS::iFile& file, long long offset, void* buffer, long long count);
// The count bytes that follow those of the file's last read, without
// positioning the file again (a range read in pieces); as read.
bool readOn(FS::iFile& file, void* buffer, long long count);

// Fatal "Instance range %u,%u is bad, NInstances is %u" unless
// 1 <= first <= last <= nInstances.
void checkRange(unsigned int first, unsigned int last, unsigned int nInstances, char const* origin);
// Fatal "Instance %u is bad, NInstances is %u" for the first element
// outside 1 .. nInstances.
void checkList(std::vector<unsigned int> const& instances, unsigned int nInstances, char const* origin);

// Puts the records of first..last into the window unless a range window
// holds them; fatal "Failed to read instances %u:%u" when the read fails.
void fillRange(FS::iFile& file, RecordBuffer& window, long long dataOffset, unsigned int first, unsigned int last,
               char const* origin);
// Puts the listed records into the window, in list order, unless it holds
// them all; fatal "Failed to read instance %u" for a read that fails.
void fillList(FS::iFile& file, RecordBuffer& window, long long dataOffset, std::vector<unsigned int> const& instances,
              char const* origin);

}  // namespace TraceRecordWindow

#endif
