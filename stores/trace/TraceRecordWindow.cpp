/*
 * Reads fixed-length trace records from a file into a RecordBuffer window. read and readOn both go
 * through readAt, which takes a 0-based byte offset plus one (0 means the current position) and
 * returns false for a failed or short read. Callers run checkRange or checkList before fillRange
 * or fillList, because the fills turn instance numbers straight into byte offsets. The fills skip
 * the file when the window already holds the instances; otherwise they allocate the window and
 * read into it.
 */
#include "stores/trace/TraceRecordWindow.h"

#include "framework/RecordBuffer.h"
#include "utility/Message.h"

namespace TraceRecordWindow {

namespace {

// count bytes from the record (byte position + 1, or 0 for the current position).
bool readAt(FS::iFile& file, long long record, void* buffer, long long count) {
  // A zero count succeeds without touching the file.
  if (count == 0) return true;
  long long const n = file.read(record, buffer, count, Fs::FS_SYNC);
  if (!file.isGood()) {
    // Every status bit is cleared so the same file can be read again. A short read that leaves the
    // file good still returns false below.
    file.clear(~0);
    return false;
  }
  return n == count;
}

}  // namespace

bool read(FS::iFile& file, long long offset, void* buffer, long long count) {
  // Offset 0 becomes position 1, which keeps position 0 free to mean "continue after the last
  // read".
  return readAt(file, offset + 1, buffer, count);
}

bool readOn(FS::iFile& file, void* buffer, long long count) { return readAt(file, 0, buffer, count); }

void checkRange(unsigned int first, unsigned int last, unsigned int nInstances, char const* origin) {
  // Unsigned comparisons: first 3, last 5 with nInstances 4 fails on last > nInstances.
  if (first == 0 || first > last || last > nInstances)
    Message::fatal(origin, 0, "Instance range %u,%u is bad, NInstances is %u", first, last, nInstances);
}

void checkList(std::vector<unsigned int> const& instances, unsigned int nInstances, char const* origin) {
  for (unsigned int instance : instances)
    if (instance == 0 || instance > nInstances)
      Message::fatal(origin, 0, "Instance %u is bad, NInstances is %u", instance, nInstances);
}

void fillRange(FS::iFile& file, RecordBuffer& window, long long dataOffset, unsigned int first, unsigned int last,
               char const* origin) {
  // A list window may hold the instances out of order; a range is served
  // only from a range window.
  if (!window.isEmpty() && window.isRange() && window.inside(first, last)) return;
  // One read fills every record; a failed one empties the window.
  void* buffer = window.allocateUnfilled(first, last);
  long long const length = window.getRecordLength();
  // Instance i starts (i - 1) record lengths past dataOffset. With dataOffset 3600, length 2240
  // and first 3, the read starts at byte 8080. The casts keep both products in 64 bits.
  if (!read(file, dataOffset + static_cast<long long>(first - 1) * length, buffer,
            static_cast<long long>(last - first + 1) * length)) {
    window.empty();
    Message::fatal(origin, 0, "Failed to read instances %u:%u", first, last);
  }
}

void fillList(FS::iFile& file, RecordBuffer& window, long long dataOffset, std::vector<unsigned int> const& instances,
              char const* origin) {
  if (!window.isEmpty() && window.inside(instances)) return;
  char* buffer = static_cast<char*>(window.allocate(instances));
  long long const length = window.getRecordLength();
  for (unsigned int instance : instances) {
    // Each listed instance is read on its own and appended after the previous record, so the
    // window holds them in list order and a repeated instance is read twice.
    if (!read(file, dataOffset + static_cast<long long>(instance - 1) * length, buffer, length)) {
      window.empty();
      Message::fatal(origin, 0, "Failed to read instance %u", instance);
    }
    buffer += length;
  }
}

}  // namespace TraceRecordWindow
