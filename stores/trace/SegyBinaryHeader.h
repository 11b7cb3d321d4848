#ifndef STORES_TRACE_SEGYBINARYHEADER_H
#define STORES_TRACE_SEGYBINARYHEADER_H

#include <cstddef>

// The 400-byte binary file header of a SEG-Y file (file bytes 3201-3600,
// behind the 3200-byte textual header), with typed access to the fields the
// trace stores need: samples per trace and sample interval (the TRACE
// attribute of every trace-header layout), data traces per record (blocked
// files), the sample format code and the file's byte order.
//
// The byte order is found once, on the first accessor or isByteSwapped call:
// a format code (bytes 24-25) that reads above 125 in host order marks a
// header written in the other order, whose integer fields (bytes 0-59 and
// 300-309) are then brought into host order in place. The buffer must hold
// the file's bytes before that first call; nothing is looked at again.
// Nothing is validated but the format code.
//
//   hHandle<SegyBinaryHeader> header(new SegyBinaryHeader(nullptr));
//   file.read(header->getHeader(), SegyBinaryHeader::LENGTH);  // at byte 3200
//   int samples = header->getNumberSamplePerTrace();
//
// Shared through hHandle, never copied; one thread at a time (detection
// changes the object inside the const accessors).
class SegyBinaryHeader {
 public:
  // Bytes in the header.
  static const int LENGTH;

  // Adopts buffer (LENGTH bytes from new[], released by the destructor), or
  // allocates LENGTH bytes of its own (contents unset) for null.
  explicit SegyBinaryHeader(char* buffer);
  // LENGTH bytes of its own, contents unset.
  explicit SegyBinaryHeader(std::nullptr_t);
  // Copies LENGTH bytes from buffer, which stays the caller's.
  explicit SegyBinaryHeader(char const* buffer);
  ~SegyBinaryHeader();
  SegyBinaryHeader(SegyBinaryHeader const&) = delete;
  SegyBinaryHeader& operator=(SegyBinaryHeader const&) = delete;

  // The LENGTH bytes themselves, as read until the first accessor call and
  // with the swapped fields in host order after it. Runs no detection.
  char* getHeader() const;
  // Whether the header was written in the other byte order than the host's.
  bool isByteSwapped();

  // Fields in host order (offsets within the header).
  int getJobIdentNumber() const;                      // 0, 32-bit
  int getLineNumber() const;                          // 4, 32-bit
  int getReelNumber() const;                          // 8, 32-bit
  short getNumberDataTracesPerRecord() const;         // 12
  short getNumberAuxiliaryTracesPerRecord() const;    // 14
  unsigned short getSampleInterval() const;           // 16, microseconds
  short getSampleIntervalInField() const;             // 18
  short getNumberSamplePerTrace() const;              // 20
  short getNumberSamplePerTraceInField() const;       // 22
  // 24: the sample format code 1-6 or 8; any other value is fatal
  // ("Unexpected format code %d.").
  unsigned short getFormatCode() const;
  short getCdpFold() const;                           // 26
  short getTraceSortingCode() const;                  // 28
  short getVerticalSumCode() const;                   // 30
  short getSweepFrequencyStart() const;               // 32
  short getSweepFrequencyEnd() const;                 // 34
  short getSweepLength() const;                       // 36
  short getSweepTypeCode() const;                     // 38
  short getSweepTraceNumber() const;                  // 40
  short getSweepTaperlengthStart() const;             // 42
  short getSweepTaperlengthEnd() const;               // 44
  short getSweepTaperType() const;                    // 46
  short getCorrelatedDataTraces() const;              // 48
  short getBinaryGainRecovered() const;               // 50
  short getAmplitudeRecoveryMethod() const;           // 52
  short getMeasurementSystem() const;                 // 54
  short getImpulseSignalPolarity() const;             // 56
  short getVibratoryPolarityCode() const;             // 58

 private:
  // Byte-order detection, once.
  void myCheckHeader() const;
  // Brings the integer fields of a header of the other byte order into host order.
  void myDoByteSwapped() const;
  int myInt32(int offset) const;
  short myInt16(int offset) const;
  unsigned short myUInt16(int offset) const;

  char* myHeader;
  mutable bool myIsSwapped;
  mutable bool myIsChecked;
};

#endif
