/*
 * Gathers 256-byte records in one buffer and hands each full batch, or the final partial one, to
 * the sink at the running record number.
 */
#include "stores/trace/ZovIndexWriter.h"

ZovIndexWriter::ZovIndexWriter(Sink sink)
    : mySink(std::move(sink)), myBuffer(static_cast<size_t>(RECORD_BYTES) * RECORDS_PER_BATCH) {}

unsigned char* ZovIndexWriter::nextSlot() {
  return myBuffer.data() + static_cast<size_t>(RECORD_BYTES) * static_cast<size_t>(myHeld++);
}

bool ZovIndexWriter::writeIfFull() { return myHeld < RECORDS_PER_BATCH || myWrite(); }

bool ZovIndexWriter::writeRest() { return myHeld == 0 || myWrite(); }

bool ZovIndexWriter::myWrite() {
  if (!mySink(myBatchRecord, myBuffer.data(), myHeld * RECORD_BYTES)) return false;
  // Advances only after a successful write, so after a failure batchRecord still names the failed
  // batch.
  myBatchRecord += myHeld;
  myHeld = 0;
  return true;
}
