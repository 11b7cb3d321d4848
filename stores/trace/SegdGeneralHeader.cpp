/*
 * Wraps the 32-byte general header block 1 of a SEG-D file, plus an optional copy of block 2, and
 * decodes from them the format code, record length, sample interval and total header size. Format
 * code, record length and interval are decoded on first request and cached in members where zero
 * means not yet decoded. getHeader hands out the raw buffer for filling and clears the cached
 * format code. setGeneralHeader2 must come before getHeaderSize whenever block 1 marks a header
 * count as held in block 2.
 */
#include "stores/trace/SegdGeneralHeader.h"

#include <cstring>

#include "utility/Message.h"

const int SegdGeneralHeader::LENGTH = 32;

// A supplied buffer is used in place; either way the destructor deletes myHeader with delete[].
SegdGeneralHeader::SegdGeneralHeader(unsigned char* buffer)
    : myHeader(buffer ? buffer : new unsigned char[LENGTH]),
      myFormatCode(0),
      myTraceLength(0),
      mySampleRate(0.0f),
      myHeader2(),
      myHasHeader2(false) {}

SegdGeneralHeader::SegdGeneralHeader(std::nullptr_t) : SegdGeneralHeader(static_cast<unsigned char*>(nullptr)) {}

// Copies the 32 bytes, so the caller's buffer stays its own.
SegdGeneralHeader::SegdGeneralHeader(unsigned char const* header)
    : myHeader(new unsigned char[LENGTH]),
      myFormatCode(0),
      myTraceLength(0),
      mySampleRate(0.0f),
      myHeader2(),
      myHasHeader2(false) {
  std::memcpy(myHeader, header, LENGTH);
}

SegdGeneralHeader::~SegdGeneralHeader() { delete[] myHeader; }

unsigned char* SegdGeneralHeader::getHeader() const {
  myFormatCode = 0;
  return myHeader;
}

void SegdGeneralHeader::setGeneralHeader2(unsigned char const* block2) {
  std::memcpy(myHeader2, block2, sizeof myHeader2);
  myHasHeader2 = true;
}

// Reads two decimal digits per byte, high nibble first: bytes 0x80 0x36 give 8036.
int SegdGeneralHeader::getBCD(unsigned char const* bytes, int offset, int count) {
  int value = 0;
  for (int i = 0; i < count; ++i) {
    unsigned char const v = bytes[offset + i];
    value = (value * 10 + (v >> 4)) * 10 + (v & 0x0F);
  }
  return value;
}

int SegdGeneralHeader::getFormatCode() const {
  // A code that decodes to zero is decoded again on every call.
  if (myFormatCode == 0) myFormatCode = getBCD(myHeader, 2, 2);
  return myFormatCode;
}

int SegdGeneralHeader::getTraceLength() const {
  if (myTraceLength == 0) {
    // Three digits: the low nibble of byte 25 gives the hundreds, byte 26 the last two. Example: r
    // = 5 gives 5/10 · 0.512 · 1000 = 256 ms.
    int const r = (myHeader[25] & 0x0F) * 100 + getBCD(myHeader, 26, 1);
    // The length unit is 0.512 s held as a single-precision factor; the rest
    // in extended precision, so that r = 125 gives 6400 ms.
    long double const factor = 0.512f;
    myTraceLength = static_cast<int>(static_cast<long double>(r) / 10 * factor * 1000);
  }
  return myTraceLength;
}

int SegdGeneralHeader::getHeaderSize() const {
  char const* const origin = "SegdGeneralHeader::getHeaderSize";
  // The high nibble of byte 11 gives the count of additional blocks.
  int const additional = myHeader[11] >> 4;
  bool const extendedInBlock2 = myHeader[30] == 0xFF;
  bool const externalInBlock2 = myHeader[31] == 0xFF;
  if (extendedInBlock2 && additional == 0)
    Message::fatal(origin, 0,
                   "Header format mismatch ... been told to use the number of extended headers in the 2nd general "
                   "header but we don't have one!");
  if (externalInBlock2 && additional == 0)
    Message::fatal(origin, 0,
                   "Header format mismatch ... been told to use the number of external headers in the 2nd general "
                   "header but we don't have one!");
  if ((extendedInBlock2 || externalInBlock2) && !myHasHeader2)
    Message::fatal(origin, 0, "The 2nd general header has not been read.");
  int const channelSets = getBCD(myHeader, 28, 1);
  int const scanTypes = getBCD(myHeader, 27, 1);
  int const skew = getBCD(myHeader, 29, 1);
  // A count held in block 2 is a 16-bit big-endian value: bytes 5–6 for extended headers, 7–8 for
  // external ones.
  int const extended = extendedInBlock2 ? (myHeader2[5] << 8 | myHeader2[6]) : getBCD(myHeader, 30, 1);
  int const external = externalInBlock2 ? (myHeader2[7] << 8 | myHeader2[8]) : getBCD(myHeader, 31, 1);
  // Each counted block is 32 bytes, plus block 1. Example: 2 channel sets, 1 scan type and nothing
  // else give (2 · 1) · 32 + 32 = 96.
  return ((channelSets + skew) * scanTypes + extended + external + additional) * LENGTH + LENGTH;
}

float SegdGeneralHeader::getSampleRate() const {
  static const float intervals[8] = {0.0625f, 0.125f, 0.25f, 0.5f, 1.0f, 2.0f, 4.0f, 8.0f};
  // The lowest set bit of byte 22 picks the interval (bit 5 gives 2.0 ms); with no bit set the
  // rate stays 0 and is searched again on each call.
  if (mySampleRate == 0.0f) {
    for (int k = 0; k < 8; ++k) {
      if (myHeader[22] & (1 << k)) {
        mySampleRate = intervals[k];
        break;
      }
    }
  }
  return mySampleRate;
}
