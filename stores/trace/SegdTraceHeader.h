#ifndef STORES_TRACE_SEGDTRACEHEADER_H
#define STORES_TRACE_SEGDTRACEHEADER_H

// A view of the 20-byte header that leads every demultiplexed trace record
// of a SEG-D file, decoding one field at a time: file number, scan type,
// channel set, trace number (BCD, the file and channel-set numbers switching
// to their extended binary fields when they read FF), first timing word and
// sample skew (binary), trace header extensions (BCD) and trace edit (2
// marks a dead trace). The SEG-D store's trace header.
//
//   SegdTraceHeader header;
//   header.setHeader(record);            // refuses header extensions
//   int trace = header.getHeaderValue(SegdTraceHeader::TRACE_NUMBER);
//
// The record stays the caller's and must outlive the view.
class SegdTraceHeader {
 public:
  // Bytes of the header.
  static const int LENGTH = 20;
  // Selectors of getHeaderValue.
  enum Selector {
    FILE_NUMBER = 0,
    SCAN_TYPE = 1,
    CHANNEL_SET = 2,
    TRACE_NUMBER = 3,
    FIRST_TIMING_WORD = 4,
    EXTENSIONS = 5,
    SAMPLE_SKEW = 6,
    TRACE_EDIT = 7
  };

  // No record attached.
  SegdTraceHeader();
  // Attaches record (at least LENGTH bytes); fatal "Extended trace headers
  // is not supported!" when it announces trace header extensions.
  void setHeader(unsigned char const* record);
  // The field chosen by selector (0-7, see Selector); fatal with no record
  // attached or for another selector.
  int getHeaderValue(int selector) const;

 private:
  unsigned char const* myHeader;
};

#endif
