#ifndef STORES_TRACE_ZOVDISKSTORERECORD_H
#define STORES_TRACE_ZOVDISKSTORERECORD_H

#include <cstdint>

#include "model/Attribute.h"
#include "stores/trace/ZovDiskStore.h"

// The layout record of one Zov file: its kind, the coding of its samples,
// the lengths of a trace and a record as stored and as delivered (every
// delivered sample is a 4-byte float), the instance count, and one trace
// record's worth of memory (a 256-byte header and the samples). The store
// keeps the layout of the open file and a working copy whose buffer it aims
// at each record it decodes; opening fills the fields and then calls
// validateHeader, which derives every length and the count.
//
//   ZovDiskStore::Record r;
//   r.initialise();
//   r.validateHeader(0, 7, 1001, fileSize, 0, 0, 1);  // r.myNInstances
class ZovDiskStore::Record {
 public:
  // Formats, lengths and counts 0, no buffer, owning its data.
  Record();
  // Every field; an owned buffer is copied, a borrowed one shared.
  Record(Record const& other);
  Record& operator=(Record const&) = delete;
  // Frees the buffer when it owns it.
  ~Record();

  // The state of an opening or creation: delivered and physical record
  // lengths of 256 bytes and a zeroed, owned 256-byte buffer.
  void initialise();
  // Derives the stored and delivered lengths and the instance count from
  // the formats, the samples per trace and the data size (trace files: the
  // file size; tape images and sets, negative ff: the size behind the start
  // of the traces, in blocks of the block size, or of tracesPerBlock traces
  // behind 40-byte block headers when blockSize is 0). Resizes the buffer to
  // the delivered record and stores -1.0 in its float word 14. An unsupported
  // data format or a trace-file size that is not whole records is fatal.
  void validateHeader(int ff, int df, unsigned int numSamplesPerTrace, uint64_t fileSize,
                      uint64_t seismicStartPosition, int blockSize, int64_t tracesPerBlock);
  // Points the buffer at memory of someone else (not freed by this record).
  void borrow(unsigned char* data);
  // Bytes per stored sample of the data format; 0 for an unsupported code.
  static int bytesPerSample(int df);

  int32_t myFileFormat = 0;
  int32_t myDataFormat = 0;
  unsigned char* myData = nullptr;
  int32_t myIntRecordLengthB = 0;
  int32_t myIntTraceLengthW = 0;
  int32_t myIntTraceLengthB = 0;
  int32_t myExtRecordLengthB = 0;
  int32_t myExtTraceLengthW = 0;
  int32_t myExtTraceLengthB = 0;
  int32_t myPhysicalRecordLengthB = 0;
  uint32_t myNInstances = 0;
  int32_t myAllocatedLengthB = 0;
  uint32_t myNSamplesPerTrace = 0;
  bool myOwnData = true;
  Attribute myTraceAttribute;
  // Bytes from one trace to the next in a tape image or tape set (the block
  // header's bytes per trace); 0 means myIntRecordLengthB.
  int32_t myTraceStepB = 0;

 private:
  // Resizes an owned buffer to n bytes keeping its contents (new bytes zero).
  void myResize(int32_t n);
};

#endif
