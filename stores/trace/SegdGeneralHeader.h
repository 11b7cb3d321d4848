#ifndef STORES_TRACE_SEGDGENERALHEADER_H
#define STORES_TRACE_SEGDGENERALHEADER_H

#include <cstddef>

// General header block 1 of a SEG-D file: the first 32 bytes of the file,
// which give the sample format code, the record length, the base scan
// interval and the counts of the header blocks that come before the first
// trace record. Most fields are binary-coded decimal (two digits a byte,
// high nibble first); getBCD decodes them for this class and for the trace
// headers (SegdTraceHeader).
//
//   SegdGeneralHeader general(nullptr);
//   file.read(general.getHeader(), SegdGeneralHeader::LENGTH);  // at byte 0
//   int firstTrace = general.getHeaderSize();
//
// Decoded values are cached; nibbles above 9 are not refused and enter the
// sums as they are. When the extended or external header count reads FF,
// the count lies in general header block 2 (binary, bytes 6-7 and 8-9),
// which the caller hands over with setGeneralHeader2. Not copyable; one
// thread at a time (the accessors fill the caches).
class SegdGeneralHeader {
 public:
  // Bytes of a general header block.
  static const int LENGTH;

  // Adopts buffer (LENGTH bytes from new[], released by the destructor), or
  // allocates LENGTH bytes of its own (contents unset) for null.
  explicit SegdGeneralHeader(unsigned char* buffer);
  // LENGTH bytes of its own, contents unset.
  explicit SegdGeneralHeader(std::nullptr_t);
  // Copies LENGTH bytes from header, which stays the caller's.
  explicit SegdGeneralHeader(unsigned char const* header);
  virtual ~SegdGeneralHeader();
  SegdGeneralHeader(SegdGeneralHeader const&) = delete;
  SegdGeneralHeader& operator=(SegdGeneralHeader const&) = delete;

  // The LENGTH header bytes, writable; forgets the decoded format code so
  // that bytes written through the pointer are decoded again.
  unsigned char* getHeader() const;
  // Copies general header block 2 (LENGTH bytes), where the counts of
  // extended and external header blocks lie when block 1 gives FF for them.
  void setGeneralHeader2(unsigned char const* block2);
  // The sample format code, bytes 2-3 (8015, 8058, ...).
  int getFormatCode() const;
  // The record length in milliseconds: r (hundreds digit from the low
  // nibble of byte 25, tens and units from byte 26) times 51.2, truncated.
  int getTraceLength() const;
  // Bytes of all header blocks before the first trace record: general,
  // channel-set, skew, extended and external blocks, 32 bytes each. Fatal
  // when a count is in block 2 and the file has no block 2, or when block 2
  // was not handed over.
  int getHeaderSize() const;
  // The base scan interval in milliseconds from byte 22 (lowest set bit k
  // gives 2^(k-4)); 0 when no bit is set.
  float getSampleRate() const;

  // The decimal value of the 2 x count BCD digits from byte offset on.
  static int getBCD(unsigned char const* bytes, int offset, int count);

 private:
  unsigned char* myHeader;
  mutable int myFormatCode;
  mutable int myTraceLength;
  mutable float mySampleRate;
  unsigned char myHeader2[32];
  bool myHasHeader2;
};

#endif
