/*
 * Holds the 400-byte SEG-Y binary header in one owned buffer and reads its fields by offset. Every
 * field accessor goes through myInt32, myInt16 or myUInt16, and each of these first runs
 * myCheckHeader. On the first call the format code decides the byte order, and for the other order
 * myDoByteSwapped turns the integer fields in place. myIsChecked keeps the check and the swap from
 * running twice.
 */
#include "stores/trace/SegyBinaryHeader.h"

#include <cstdint>
#include <cstring>

#include "utility/ByteSwap.h"
#include "utility/Message.h"

const int SegyBinaryHeader::LENGTH = 400;

namespace {

// Where the format code lies, and the largest code a header in host order
// can show there (the swapped codes 1-8 read as 256 and above).
const int formatCodeOffset = 24;
// A host-order code of 1-8 reads at most 8; written in the other order, the same code reads as
// 0x0100-0x0800 (256-2048), well above 125.
const int largestHostOrderCode = 125;

}  // namespace

SegyBinaryHeader::SegyBinaryHeader(char* buffer)
    : myHeader(buffer ? buffer : new char[LENGTH]), myIsSwapped(false), myIsChecked(false) {}

SegyBinaryHeader::SegyBinaryHeader(std::nullptr_t) : SegyBinaryHeader(static_cast<char*>(nullptr)) {}

SegyBinaryHeader::SegyBinaryHeader(char const* buffer)
    : myHeader(new char[LENGTH]), myIsSwapped(false), myIsChecked(false) {
  std::memcpy(myHeader, buffer, LENGTH);
}

SegyBinaryHeader::~SegyBinaryHeader() { delete[] myHeader; }

char* SegyBinaryHeader::getHeader() const { return myHeader; }

bool SegyBinaryHeader::isByteSwapped() {
  myCheckHeader();
  return myIsSwapped;
}

void SegyBinaryHeader::myCheckHeader() const {
  if (myIsChecked) return;
  // Read as signed, so a host-order 0xFFFF is -1; that stays below the threshold and counts as
  // host order.
  int16_t code;
  std::memcpy(&code, myHeader + formatCodeOffset, sizeof code);
  if (code > largestHostOrderCode) {
    myDoByteSwapped();
    myIsSwapped = true;
  }
  // Set only after the swap, so later calls neither look at the code again nor turn the fields
  // back.
  myIsChecked = true;
}

void SegyBinaryHeader::myDoByteSwapped() const {
  hUtl::swapBytes(myHeader, 3, 4);         // bytes 0-11: job, line and reel numbers
  hUtl::swapBytes(myHeader + 12, 24, 2);   // bytes 12-59: the 16-bit fields
  hUtl::swapBytes(myHeader + 300, 5, 2);   // bytes 300-309: revision, fixed length, extended headers
}

int SegyBinaryHeader::myInt32(int offset) const {
  // Detection comes before the read, so the value is in host order even on the first call.
  myCheckHeader();
  int32_t v;
  std::memcpy(&v, myHeader + offset, sizeof v);
  return v;
}

short SegyBinaryHeader::myInt16(int offset) const {
  myCheckHeader();
  int16_t v;
  std::memcpy(&v, myHeader + offset, sizeof v);
  return v;
}

unsigned short SegyBinaryHeader::myUInt16(int offset) const {
  myCheckHeader();
  uint16_t v;
  std::memcpy(&v, myHeader + offset, sizeof v);
  return v;
}

int SegyBinaryHeader::getJobIdentNumber() const { return myInt32(0); }
int SegyBinaryHeader::getLineNumber() const { return myInt32(4); }
int SegyBinaryHeader::getReelNumber() const { return myInt32(8); }
short SegyBinaryHeader::getNumberDataTracesPerRecord() const { return myInt16(12); }
short SegyBinaryHeader::getNumberAuxiliaryTracesPerRecord() const { return myInt16(14); }
// Unsigned, so intervals up to 65535 microseconds are kept; 40000 reads as 40000, not as a
// negative short.
unsigned short SegyBinaryHeader::getSampleInterval() const { return myUInt16(16); }
short SegyBinaryHeader::getSampleIntervalInField() const { return myInt16(18); }
// Signed 16 bits: a count above 32767 comes back negative, so callers that want the whole count
// cast it to unsigned short.
short SegyBinaryHeader::getNumberSamplePerTrace() const { return myInt16(20); }
short SegyBinaryHeader::getNumberSamplePerTraceInField() const { return myInt16(22); }

unsigned short SegyBinaryHeader::getFormatCode() const {
  unsigned short code = myUInt16(formatCodeOffset);
  // Accepts 1-6 and 8; 0, 7 and anything above 8 are fatal.
  if (code < 1 || code == 7 || code > 8) {
    // The message casts through short, so a stored 0xFFFF is shown as -1.
    Message::fatal("SegyBinaryHeader::getFormatCode", 0, "Unexpected format code %d.",
                   static_cast<int>(static_cast<short>(code)));
  }
  return code;
}

short SegyBinaryHeader::getCdpFold() const { return myInt16(26); }
short SegyBinaryHeader::getTraceSortingCode() const { return myInt16(28); }
short SegyBinaryHeader::getVerticalSumCode() const { return myInt16(30); }
short SegyBinaryHeader::getSweepFrequencyStart() const { return myInt16(32); }
short SegyBinaryHeader::getSweepFrequencyEnd() const { return myInt16(34); }
short SegyBinaryHeader::getSweepLength() const { return myInt16(36); }
short SegyBinaryHeader::getSweepTypeCode() const { return myInt16(38); }
short SegyBinaryHeader::getSweepTraceNumber() const { return myInt16(40); }
short SegyBinaryHeader::getSweepTaperlengthStart() const { return myInt16(42); }
short SegyBinaryHeader::getSweepTaperlengthEnd() const { return myInt16(44); }
short SegyBinaryHeader::getSweepTaperType() const { return myInt16(46); }
short SegyBinaryHeader::getCorrelatedDataTraces() const { return myInt16(48); }
short SegyBinaryHeader::getBinaryGainRecovered() const { return myInt16(50); }
short SegyBinaryHeader::getAmplitudeRecoveryMethod() const { return myInt16(52); }
short SegyBinaryHeader::getMeasurementSystem() const { return myInt16(54); }
short SegyBinaryHeader::getImpulseSignalPolarity() const { return myInt16(56); }
short SegyBinaryHeader::getVibratoryPolarityCode() const { return myInt16(58); }
