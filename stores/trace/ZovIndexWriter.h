#ifndef STORES_TRACE_ZOVINDEXWRITER_H
#define STORES_TRACE_ZOVINDEXWRITER_H

#include <cstdint>
#include <functional>
#include <vector>

// The batching of the instance records of a Zov index file: trace headers
// of 256 bytes are gathered in a buffer of 16,384 records (4 MiB) and handed
// to the sink in one write per full buffer, starting at record 2 (record 1
// is the header record) and going on at 16,386, 32,770 and so on. The
// caller fills each slot that nextSlot gives, calls writeIfFull after every
// record and writeRest after the last.
//
//   ZovIndexWriter w([&](long long record, void const* data, int bytes) { return put(record, data, bytes); });
//   for (k = 1..n) { readHeader(k, w.nextSlot()); if (!w.writeIfFull()) fail(w.batchRecord()); }
//   if (!w.writeRest()) fail(w.batchRecord());
class ZovIndexWriter {
 public:
  static const int RECORD_BYTES = 256;
  static const int RECORDS_PER_BATCH = 16384;
  // Writes bytes (whole records) at the record number; false on failure.
  using Sink = std::function<bool(long long record, void const* data, int bytes)>;

  // An empty buffer whose first batch goes to record 2.
  explicit ZovIndexWriter(Sink sink);
  // The next free 256-byte slot of the buffer (the buffer must not be full).
  unsigned char* nextSlot();
  // Writes the buffer when it holds a whole batch; false when the sink failed.
  bool writeIfFull();
  // Writes what the buffer holds, if anything; false when the sink failed.
  bool writeRest();
  // The record number at which the batch held (or last written) begins.
  long long batchRecord() const { return myBatchRecord; }

 private:
  bool myWrite();

  Sink mySink;
  std::vector<unsigned char> myBuffer;
  int myHeld = 0;
  long long myBatchRecord = 2;
};

#endif
