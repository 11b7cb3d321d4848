/*
 * Decodes single fields of a SEG-D trace header from a record the caller keeps: setHeader attaches
 * the record after refusing header extensions, and getHeaderValue reads BCD or big-endian binary
 * bytes chosen by selector.
 */
#include "stores/trace/SegdTraceHeader.h"

#include "stores/trace/SegdGeneralHeader.h"
#include "utility/Message.h"

namespace {

// The unsigned big-endian binary number of count bytes from offset on.
int binary(unsigned char const* bytes, int offset, int count) {
  int value = 0;
  // Shifts in one byte at a time, so bytes 17-19 = 01 23 45 give 0x012345.
  for (int i = 0; i < count; ++i) value = value << 8 | bytes[offset + i];
  return value;
}

}  // namespace

SegdTraceHeader::SegdTraceHeader() : myHeader(nullptr) {}

void SegdTraceHeader::setHeader(unsigned char const* record) {
  // A null record passes this check and is refused only by getHeaderValue; the pointer is set
  // after the check, so a refused record is never attached.
  if (record && SegdGeneralHeader::getBCD(record, 9, 1) != 0)
    Message::fatal("SegdDiskStore::TraceHeader::setHeader", 0, "Extended trace headers is not supported!");
  myHeader = record;
}

int SegdTraceHeader::getHeaderValue(int selector) const {
  char const* const origin = "SegdDiskStore::TraceHeader::getHeaderValue";
  if (!myHeader) Message::fatal(origin, 0, "Invalid pointer to header block supplied!");
  unsigned char const* h = myHeader;
  switch (selector) {
    case FILE_NUMBER:
      // Only when both bytes are FF does the file number come from its three-byte binary field; a
      // single FF byte is still read as BCD digits.
      return h[0] == 0xFF && h[1] == 0xFF ? binary(h, 17, 3) : SegdGeneralHeader::getBCD(h, 0, 2);
    case SCAN_TYPE:
      return SegdGeneralHeader::getBCD(h, 2, 1);
    case CHANNEL_SET:
      return h[3] == 0xFF ? binary(h, 15, 2) : SegdGeneralHeader::getBCD(h, 3, 1);
    case TRACE_NUMBER:
      return SegdGeneralHeader::getBCD(h, 4, 2);
    case FIRST_TIMING_WORD:
      return binary(h, 6, 3);
    case EXTENSIONS:
      return SegdGeneralHeader::getBCD(h, 9, 1);
    case SAMPLE_SKEW:
      return h[10];
    case TRACE_EDIT:
      return h[11];
    default:
      Message::fatal(origin, 0, "Unsupported header value: %d!", selector);
  }
}
