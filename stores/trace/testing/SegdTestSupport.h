#ifndef STORES_TRACE_TESTING_SEGDTESTSUPPORT_H
#define STORES_TRACE_TESTING_SEGDTESTSUPPORT_H

// Test support for the SEG-D classes (included by tests only): a generator of
// small SEG-D files of demultiplexed traces, written from the published
// layout, whose values serve as the expectation of what is read back.
//
// The general header block 1 carries the format code (BCD), the record
// length r in units of 51.2 ms (BCD, hundreds digit in the low nibble of
// byte 25), the base scan interval as one set bit of byte 22, one scan type
// and the number of channel sets (BCD), and optionally one additional
// general header block (block 2) with the extended and external counts in
// binary. Each trace is a 20-byte header (BCD file, channel-set and trace
// numbers, or FF with the extended numbers in binary; the trace-edit byte)
// followed by its samples in 8015 (four samples in 10 bytes: two bytes of
// exponents, high nibble first, then four big-endian 16-bit mantissas) or
// 8058 (big-endian IEEE). Samples given to the 8015 coding must be whole
// numbers from -32767 to 32767, which it codes with exponent 15 (a factor
// of 1), negative mantissas in one's complement as demultiplexed data holds
// them (the decoder's adjustment of 1 brings them back).

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace segdtest {

struct Trace {
  int fileNumber;    // above 9999: FF FF and the extended file number
  int channelSet;    // above 99: FF and the extended channel-set number
  int traceNumber;   // 0 to 9999
  bool dead;         // trace edit 2
  std::vector<float> samples;
};

class FileImage {
 public:
  // format 8015 or 8058; r the record length in units of 51.2 ms (0 to 999);
  // intervalBit the bit of byte 22 that is set (4: 1 ms, 5: 2 ms; -1: none).
  FileImage(int format, int r, int intervalBit, int channelSets) : myFormat(format), myBytes(32, 0) {
    putBcd(2, 2, format);
    myBytes[22] = intervalBit < 0 ? 0 : static_cast<unsigned char>(1 << intervalBit);
    myBytes[25] = static_cast<unsigned char>(r / 100);
    putBcd(26, 1, r % 100);
    putBcd(27, 1, 1);
    putBcd(28, 1, channelSets);
    myBytes.resize(static_cast<std::size_t>(32 * (1 + channelSets)), 0);  // channel-set headers, left zero
  }

  // Puts a block 2 behind block 1 with the extended and external header
  // counts in binary (FF in block 1), followed by as many empty blocks.
  FileImage& withBlock2(int extended, int external) {
    myBytes[11] = 0x10;
    myBytes[30] = myBytes[31] = 0xFF;
    std::vector<unsigned char> block2(32, 0);
    block2[5] = static_cast<unsigned char>(extended >> 8);
    block2[6] = static_cast<unsigned char>(extended);
    block2[7] = static_cast<unsigned char>(external >> 8);
    block2[8] = static_cast<unsigned char>(external);
    myBytes.insert(myBytes.begin() + 32, block2.begin(), block2.end());
    myBytes.resize(myBytes.size() + 32 * static_cast<std::size_t>(extended + external), 0);
    return *this;
  }

  // The 2048-byte block of the blocked variant, before the first trace.
  FileImage& withBlock() {
    myBytes.resize(myBytes.size() + 2048, 0);
    return *this;
  }

  // Bytes of the header blocks so far (call before the first trace).
  std::size_t headerBytes() const { return myBytes.size(); }

  FileImage& add(Trace const& t) {
    std::size_t const at = myBytes.size();
    myBytes.resize(at + 20, 0);
    if (t.fileNumber > 9999) {
      myBytes[at] = myBytes[at + 1] = 0xFF;
      putBinary(at + 17, 3, t.fileNumber);
    } else {
      putBcd(at, 2, t.fileNumber);
    }
    putBcd(at + 2, 1, 1);
    if (t.channelSet > 99) {
      myBytes[at + 3] = 0xFF;
      putBinary(at + 15, 2, t.channelSet);
    } else {
      putBcd(at + 3, 1, t.channelSet);
    }
    putBcd(at + 4, 2, t.traceNumber);
    myBytes[at + 11] = t.dead ? 2 : 0;
    if (myFormat == 8058) {
      for (float f : t.samples) {
        std::uint32_t bits;
        std::memcpy(&bits, &f, 4);
        putBinary(myBytes.size(), 4, static_cast<long long>(bits), true);
      }
    } else {
      for (std::size_t g = 0; g < t.samples.size(); g += 4) {
        std::size_t const inGroup = t.samples.size() - g < 4 ? t.samples.size() - g : 4;
        myBytes.push_back(0xFF);  // exponent 15 for all four samples
        myBytes.push_back(0xFF);
        for (std::size_t k = 0; k < inGroup; ++k)
          putBinary(myBytes.size(), 2, oneComplement(static_cast<long long>(t.samples[g + k])), true);
      }
    }
    return *this;
  }

  std::vector<unsigned char> const& bytes() const { return myBytes; }

 private:
  void putBcd(std::size_t at, int count, int value) {
    for (int i = count - 1; i >= 0; --i) {
      int const two = value % 100;
      value /= 100;
      myBytes[at + i] = static_cast<unsigned char>((two / 10) << 4 | two % 10);
    }
  }
  static long long oneComplement(long long v) { return v < 0 ? v - 1 : v; }
  // The low count bytes of value, big-endian, at at (appended when at is
  // the end).
  void putBinary(std::size_t at, int count, long long value, bool append = false) {
    if (append) myBytes.resize(at + count, 0);
    for (int i = 0; i < count; ++i) myBytes[at + i] = static_cast<unsigned char>(value >> (8 * (count - 1 - i)));
  }

  int myFormat;
  std::vector<unsigned char> myBytes;
};

}  // namespace segdtest

#endif
