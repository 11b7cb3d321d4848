// The engine of the blocked trace files: layouts and data formats written and
// read back, files built from the layout alone (either byte order, label
// blocks, text headers, radionavigation words), the unit table, buffering
// and re-blocking, and the failures that must not pass as success.
#include "stores/trace/Ystgio.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "stores/trace/Yfswrapper.h"
#include "stores/trace/testing/TraceFileImage.h"
#include "utility/testing/TestSupport.h"

using tracetest::record;

namespace {

// Records carry their samples as the bit patterns of 32-bit floats in int32 words; these two
// helpers move between a pattern and its float without any numeric conversion.
float floatOf(uint32_t bits) { return __builtin_bit_cast(float, bits); }
uint32_t bitsOf(float f) { return __builtin_bit_cast(uint32_t, f); }

// A record in memory: 64 header words (sample interval 4 ms, the trace
// length for the samples) and the samples.
std::vector<int32_t> trace(std::vector<float> const& samples, int32_t marker = 7) {
  // Word 8 is the sample interval (4, taken as milliseconds) and word 9 the trace length in
  // milliseconds, so the header's sample count equals samples.size(): for three samples, 12 / 4 =
  // 3.
  std::vector<int32_t> r(64 + samples.size(), 0);
  r[8] = 4;
  r[9] = static_cast<int32_t>(4 * samples.size());
  // The low bits of word 10 are what opening a file checks for byte order (a marker of 9 is
  // recognised in neither order); 7 is the value every file here uses.
  r[10] = marker;
  for (size_t k = 0; k < samples.size(); ++k) r[64 + k] = static_cast<int32_t>(bitsOf(samples[k]));
  return r;
}

// Every word from 64 on is read as a float, so the vector must hold exactly the record's samples,
// as readBack sizes it.
std::vector<float> samplesOf(std::vector<int32_t> const& r) {
  std::vector<float> s;
  for (size_t k = 64; k < r.size(); ++k) s.push_back(floatOf(static_cast<uint32_t>(r[k])));
  return s;
}

// Returns -1 when stat fails, which lets the deletion checks tell a removed file from an empty
// one.
int64_t sizeOf(std::string const& path) {
  struct stat s;
  return ::stat(path.c_str(), &s) == 0 ? static_cast<int64_t>(s.st_size) : -1;
}

// Reads the whole file so that block headers and control words can be checked byte by byte.
std::string bytesOf(std::string const& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Reads a word in the processor's byte order at any byte offset; memcpy is used because offsets
// such as 34 are not 4-byte aligned.
int32_t wordAt(std::string const& bytes, size_t offset) {
  int32_t w;
  std::memcpy(&w, bytes.data() + offset, 4);
  return w;
}

class YstgioTest : public QuietTest {
 protected:
  // The unit table is process-wide, so units a test leaves open, including after a failed
  // assertion, would otherwise still hold their slots and names in the next test.
  void TearDown() override { tracetest::closeEveryUnit(); }

  // Record n read back whole (64 header words and the samples), or empty.
  static std::vector<int32_t> readBack(int32_t unit, int32_t n, size_t samples) {
    // The vector is sized for the header and exactly `samples` samples, so Ystgread never writes
    // past it; any result other than 1 (0 past the end, -1 on an error) yields an empty vector
    // that callers assert on.
    std::vector<int32_t> r(64 + samples, 0);
    if (Ystgread(unit, n, static_cast<int32_t>(r.size()), r.data()) != 1) return {};
    return r;
  }

  // Writes the given bytes as a file in the test directory and returns its path, for files built
  // from the layout rather than through Ystgcreate.
  std::string file(std::string const& name, std::string const& bytes) { return directory.write(name, bytes); }

  TestDirectory directory;
};

}  // namespace

// --- layouts and data formats ----------------------------------------------------------

TEST_F(YstgioTest, EveryDataFormatWrittenAndReadBackInBothFileFormats) {
  // Values each coding holds exactly, and what they read back as.
  std::vector<float> const exact = {0.0f, 96.0f, -96.0f, 1.0f, -2.0f, 100.0f, 15.0f, 4.0f};
  // Data format 19 reads a stored byte back without removing the 127 added on writing, so 0 comes
  // back as 127 and -96 as 31.
  std::vector<float> const offset = {127, 223, 31, 128, 125, 227, 142, 131};  // x + 127
  std::vector<float> const eightBit = {0, 96, -96, 1, -2, 96, 15, 4};       // 100 keeps its top bits: 96
  struct Case {
    int32_t ff, df, reopened;  // data format asked for, and found on reopening
    std::vector<float> back;   // samples read back
    bool sameCoding;           // whether the reopened file decodes them so too
  };
  // In file format 1 the data format is recorded as 21 → 5 and 17, 18, 19 → 1, 2, 3, so those
  // reopened files decode with another coding and only their header words are compared.
  std::vector<Case> const cases = {
      {2, 1, 1, exact, true},       {2, 2, 2, exact, true},         {2, 3, 7, exact, false},
      {2, 7, 7, exact, true},       {2, 5, 21, exact, true},        {2, 0, 7, exact, true},
      {2, 17, 17, eightBit, true},  {2, 18, 18, eightBit, true},    {2, 19, 19, offset, true},
      {2, 21, 21, exact, true},     {1, 1, 1, exact, true},         {1, 2, 2, exact, true},
      {1, 3, 3, exact, true},       {1, 7, 7, exact, true},         {1, 21, 5, exact, true},
      {1, 17, 1, eightBit, false},  {1, 18, 2, eightBit, false},    {1, 19, 3, offset, false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE("file format " + std::to_string(c.ff) + ", data format " + std::to_string(c.df));
    std::string const path = directory.file("f" + std::to_string(c.ff) + "d" + std::to_string(c.df));
    // With blocking factor 2 and five records, records 1 to 4 fill two blocks that reach the file,
    // while record 5 stays in the buffer of the third.
    int32_t unit = Ystgcreate(path.c_str(), c.ff, c.df, 2);
    ASSERT_GE(unit, 0);
    for (int n = 1; n <= 5; ++n) {
      std::vector<int32_t> r = trace(exact);
      r[0] = n;
      ASSERT_EQ(Ystgwrite(unit, 0, 0, r.data()), 0);
    }
    // Read back through the unit's buffer, before the file has it all.
    EXPECT_EQ(samplesOf(readBack(unit, 5, exact.size())), c.back);
    // Closing writes out the third block, so the reopened file counts all five records.
    ASSERT_EQ(Ystgclose(unit, 1), 0);

    // A blocking factor of 0 means the default.
    unit = Ystgopen(path.c_str(), 0);
    ASSERT_GE(unit, 0);
    int32_t ff = 0, df = 0;
    Ystggetunitinfo(unit, &ff, &df);
    EXPECT_EQ(ff, c.ff);
    EXPECT_EQ(df, c.reopened);
    EXPECT_EQ(Ystggetnor(unit), 5);
    for (int n = 1; n <= 5; ++n) {
      std::vector<int32_t> const r = readBack(unit, n, exact.size());
      ASSERT_FALSE(r.empty()) << n;
      EXPECT_EQ(r[0], n);
      EXPECT_EQ(r[8], 4000);  // 4 ms stored as microseconds
      if (c.sameCoding) {
        EXPECT_EQ(samplesOf(r), c.back) << n;
      }
    }
    Ystgclose(unit, 1);
  }
}

TEST_F(YstgioTest, RecordAndBlockLengths) {
  std::vector<float> const thousand(1000, 1.0f);
  // 1000 16-bit samples: 2256 bytes in file format 1, 2560 in file format 2.
  for (auto const& c : {std::pair<int32_t, int32_t>{1, 2256}, {2, 2560}}) {
    // In file format 1 the record length is 256 header bytes plus 2000 sample bytes, 2256; file
    // format 2 rounds it up to a multiple of 512, giving 2560 = 5 × 512.
    int32_t const unit = Ystgcreate(directory.file("rl" + std::to_string(c.first)).c_str(), c.first, 1, 3);
    ASSERT_EQ(Ystgwrite(unit, 0, 0, trace(thousand).data()), 0);
    EXPECT_EQ(Ystg::unitInUse(unit)->stgrl, c.second);
    // A file-format-1 block adds 48 bytes to its records: the 40-byte block header and a 4-byte
    // control word before and after it.
    EXPECT_EQ(Ystg::unitInUse(unit)->stgbl, 3 * c.second + (c.first == 1 ? 48 : 0));
    Ystgclose(unit, 0);
  }
  // 25 IEEE records of 1000 samples, blocking factor 10: 2 x 46080 + 5 x 4608 bytes.
  std::string const path = directory.file("ieee");
  int32_t unit = Ystgcreate(path.c_str(), 2, 21, 10);
  for (int n = 0; n < 25; ++n) ASSERT_EQ(Ystgwrite(unit, 0, 0, trace(thousand).data()), 0);
  // 256 + 4000 bytes rounds up to 4608, nine units of 512.
  EXPECT_EQ(Ystg::unitInUse(unit)->stgrl, 4608);
  ASSERT_EQ(Ystgclose(unit, 1), 0);
  // The last block is written with its five records only, not padded to ten: 2 × 46080 + 5 × 4608
  // = 115200.
  EXPECT_EQ(sizeOf(path), 115200);
  // On opening, the record count comes from the file size: 115200 / 4608 = 25.
  unit = Ystgopen(path.c_str(), 10);
  EXPECT_EQ(Ystggetnor(unit), 25);
  EXPECT_EQ(Ystggethrn(unit), 25);
}

TEST_F(YstgioTest, ControlWordBlocksAsWritten) {
  // 7 records of 16 IEEE samples (rl 320), 3 to a block: two full blocks and a short one.
  std::string const path = directory.file("cw");
  int32_t const unit = Ystgcreate(path.c_str(), 1, 21, 3);
  for (int n = 0; n < 7; ++n) ASSERT_EQ(Ystgwrite(unit, 0, 0, trace(std::vector<float>(16, 2.0f)).data()), 0);
  ASSERT_EQ(Ystgclose(unit, 1), 0);
  std::string const bytes = bytesOf(path);
  // A full block holds the 40-byte block header plus 3 × 320 record bytes. The file is the 38-byte
  // file header, then two blocks of 1000 content bytes plus 8 for control words, then a short
  // block of 360 + 8: 2422 bytes in all.
  int32_t const full = 40 + 3 * 320;
  ASSERT_EQ(bytes.size(), size_t(38 + 2 * (full + 8) + (40 + 320 + 8)));
  // The 38-byte file header is itself framed by control words holding its content length, 30, at
  // byte 0 and at byte 34.
  EXPECT_EQ(wordAt(bytes, 0), 30);
  EXPECT_EQ(wordAt(bytes, 34), 30);
  for (int b = 0; b < 3; ++b) {
    // Blocks start after the file header, and each takes 8 bytes more than its content.
    size_t const at = size_t(38 + b * (full + 8));
    int32_t const content = b < 2 ? full : 40 + 320;
    EXPECT_EQ(wordAt(bytes, at), content) << b;
    // The trailing control word repeats the block's own content length, 360 for the short block
    // and not that of a full one.
    EXPECT_EQ(wordAt(bytes, at + 4 + size_t(content)), content) << b;
    std::vector<int32_t> const header = {wordAt(bytes, at + 4), wordAt(bytes, at + 8), wordAt(bytes, at + 12),
                                         wordAt(bytes, at + 16), wordAt(bytes, at + 20)};
    // Block header words as this layout writes them: 10, the number of records in the block, the
    // block number counted from 1, 7, and the record length.
    EXPECT_EQ(header, (std::vector<int32_t>{10, b < 2 ? 3 : 1, b + 1, 7, 320})) << b;
    // Skipping 44 bytes passes the leading control word and the 40-byte block header to the
    // block's first record; 60 bytes into that record is word 15.
    EXPECT_EQ(wordAt(bytes, at + 44 + 60) & 7, 5) << b;  // word 15 holds 21 & 7
  }
}

TEST_F(YstgioTest, AFullLastBlockCountsAllItsRecords) {
  std::string const path = directory.file("full");
  int32_t const unit = Ystgcreate(path.c_str(), 1, 7, 2);
  for (int n = 0; n < 4; ++n) ASSERT_EQ(Ystgwrite(unit, 0, 0, trace({1, 2}).data()), 0);
  ASSERT_EQ(Ystgclose(unit, 1), 0);
  std::string const bytes = bytesOf(path);
  // Two 4-byte samples give records of 264 bytes; the second block starts after the 38-byte file
  // header and the first block of 40 + 2 × 264 + 8 bytes.
  size_t const second = 38 + (40 + 2 * 264 + 8);
  // The word 8 bytes into the block is the block header's second word, its record count: the last
  // block is full, so it must read 2.
  EXPECT_EQ(wordAt(bytes, second + 8), 2);
  EXPECT_EQ(wordAt(bytes, second), 40 + 2 * 264);
}

TEST_F(YstgioTest, SampleCountsAndDataFormatCodes) {
  struct Nos {
    int32_t si, tl, nos;
  };
  // The rows show intervals up to 64 taken as milliseconds and 65 or more as microseconds: 4000 /
  // 4 = 1000, 4000 ms / 4 ms = 1000, 640 / 64 = 10, 650 ms / 0.065 ms = 10000. An interval of zero
  // or below gives -1.
  for (Nos const& c : std::vector<Nos>{{4, 4000, 1000}, {4000, 4000, 1000}, {0, 4000, -1}, {-3, 10, -1}, {64, 640, 10},
                                       {65, 650, 10000}}) {
    std::vector<int32_t> h(64, 0);
    h[8] = c.si;
    h[9] = c.tl;
    EXPECT_EQ(Ystggetnos(h.data()), c.nos) << c.si << " " << c.tl;
  }
  struct Df {
    int32_t ff, word2, word10, word15, df;
  };
  // In file format 2 the code sits in bits 20 and up of word 10 (3 → 7, 1 → 1, 4 → 17, 6 → 19, 8 →
  // 21, 7 → 23), then in word 2 when word 10 has none, and is 7 when neither has one. In file
  // format 1, word 15 gives it: 17 → 1, 3 → 3, 0x10 → 7.
  for (Df const& c : std::vector<Df>{{2, 0, 0x300007, 0, 7},
                                     {2, 0, 0x100007, 0, 1},
                                     {2, 0, 0x400000, 0, 17},
                                     {2, 0, 0x600000, 0, 19},
                                     {2, 0, 0x800000, 0, 21},
                                     {2, 0, 0x700000, 0, 23},
                                     {2, 0x200000, 7, 0, 2},  // word 10 carries none: word 2
                                     {2, 0x300000, 7, 0, 7},
                                     {2, 0x400000, 7, 0, 17},
                                     {2, 0, 7, 0, 7},
                                     {1, 0, 0, 0x10, 7},
                                     {1, 0, 0, 17, 1},
                                     {1, 0, 0, 3, 3}}) {
    std::vector<int32_t> h(64, 0);
    h[2] = c.word2;
    h[10] = c.word10;
    h[15] = c.word15;
    EXPECT_EQ(Ystggetdf(c.ff, h.data()), c.df) << c.ff << " " << c.word2 << " " << c.word10 << " " << c.word15;
  }
}

TEST_F(YstgioTest, HeaderWordsTheFileLayerChanges) {
  std::string const path = directory.file("words");
  int32_t unit = Ystgcreate(path.c_str(), 2, 21, 0);
  // The marker carries 0x7FF in bits 20 to 31, which a read removes and a write replaces with the
  // unit's own code.
  std::vector<int32_t> r = trace({1, 2, 3, 4}, 0x7FF00007);
  r[9] = 2000;  // 4 ms and 2000 ms: 500 samples
  // The vector is grown to the 500 samples the header counts, because a write with words 0 takes
  // all of them from the source.
  r.resize(64 + 500, 0);
  r[15] = 0x1234;
  ASSERT_EQ(Ystgwrite(unit, 0, 0, r.data()), 0);
  std::vector<int32_t> back(64 + 500, -1);
  // The record is still in the buffer; words 0 asks for all 564 words, so the destination is sized
  // to match.
  ASSERT_EQ(Ystgread(unit, 1, 0, back.data()), 1);
  EXPECT_EQ(back[8], 4000);
  EXPECT_EQ(back[10], 7);       // bits 20-31 (the code) removed
  EXPECT_EQ(back[15], 0x1237);  // word 15 with its low bits set
  ASSERT_EQ(Ystgread_wrnet(unit, 1, 0, back.data()), 1);
  EXPECT_EQ(back[10], 0x800007);  // as stored: code 8 for data format 21
  // Ten words wanted: words 0 to 9 only.
  std::vector<int32_t> ten(20, -1);
  // Words 8 and 9 come back converted and as given; word 10 lies outside the ten asked for, so the
  // read leaves it untouched.
  ASSERT_EQ(Ystgread(unit, 1, 10, ten.data()), 1);
  EXPECT_EQ(ten[8], 4000);
  EXPECT_EQ(ten[9], 2000);
  EXPECT_EQ(ten[10], -1);
}

// --- files built from the layout ---------------------------------------------------------

TEST_F(YstgioTest, PlainFilesInEitherByteOrder) {
  // IEEE bit patterns of 1.0 and -0.5.
  uint32_t const one = 0x3F800000u, minusHalf = 0xBF000000u;
  struct Case {
    int df;
    std::vector<uint32_t> units;
    std::vector<float> floats;
    size_t rl;
  };
  // Each row gives the data format, the sample units as the file stores them, the floats they
  // decode to, and the 512-byte record length the builder uses.
  std::vector<Case> const cases = {
      {21, {one, minusHalf, 0, one}, {1.0f, -0.5f, 0.0f, 1.0f}, 512},
      {2, {0x001Fu, 0xFFEFu, 0x3E8Fu, 0x4E2Du}, {1.0f, -2.0f, 1000.0f, 5000.0f}, 512},
      {1, {1, 0xFFFE, 300, 0x8000}, {1.0f, -2.0f, 300.0f, -32768.0f}, 512},
      {19, {0, 127, 200, 255}, {0.0f, 127.0f, 200.0f, 255.0f}, 512},
      {17, {0x46, 0xC9, 0x00, 0x7F}, {96.0f, -96.0f, 0.0f, 15360.0f}, 512},
  };
  for (bool other : {false, true}) {
    for (Case const& c : cases) {
      SCOPED_TRACE("data format " + std::to_string(c.df) + (other ? ", other byte order" : ""));
      // Maps the data format to its word-10 code: 21 → 8, 19 → 6, 17 → 4, while 1 and 2 stand for
      // themselves.
      int32_t const code = c.df == 21 ? 8 : c.df == 19 ? 6 : c.df == 17 ? 4 : c.df;
      std::vector<tracetest::Record> records;
      for (int n = 0; n < 3; ++n) {
        tracetest::Record r = record(1, 4, (code << 20) | 7, c.units);
        r.header[0] = n + 1;
        records.push_back(r);
      }
      std::string const path = file("plain", tracetest::plainFile(c.df, records, c.rl, other));
      // The byte order must be found from the records alone; blocking factor 2 puts the three
      // records in two blocks, the second one short.
      int32_t const unit = Ystgopen(path.c_str(), 2);
      ASSERT_GE(unit, 0);
      EXPECT_EQ(Ystg::unitInUse(unit)->stgswap != 0, other);
      EXPECT_EQ(Ystggetnor(unit), 3);
      for (int n = 1; n <= 3; ++n) {
        std::vector<int32_t> const r = readBack(unit, n, 4);
        ASSERT_FALSE(r.empty());
        EXPECT_EQ(r[0], n);
        EXPECT_EQ(samplesOf(r), c.floats);
      }
      // Written back in the file's own byte order.
      std::vector<int32_t> r = readBack(unit, 2, 4);
      r[0] = 42;
      // Rewriting record 2 of a file opened read-write goes through the buffer and reaches byte
      // 512 at close.
      ASSERT_EQ(Ystgwrite(unit, 2, 0, r.data()), 0);
      ASSERT_EQ(Ystgclose(unit, 1), 0);
      std::string const bytes = bytesOf(path);
      // With no file header, record 2 starts at byte rl; in the other byte order the stored word
      // is swapped before it is compared.
      int32_t stored = wordAt(bytes, c.rl);
      if (other) stored = static_cast<int32_t>(__builtin_bswap32(static_cast<uint32_t>(stored)));
      EXPECT_EQ(stored, 42);
      // The samples go back as they were (offset bytes are written with 127 added).
      if (c.df != 19) {
        // Record 2's sample bytes follow its 256 header bytes. Their rewritten form must equal the
        // builder's, so decoding and re-encoding are exact in both byte orders.
        EXPECT_EQ(bytes.substr(c.rl + 256, 16), tracetest::plainFile(c.df, records, c.rl, other).substr(c.rl + 256, 16));
      }
    }
  }
}

TEST_F(YstgioTest, ControlWordFilesWithLabelsAndAShortLastBlock) {
  for (bool other : {false, true}) {
    SCOPED_TRACE(other ? "other byte order" : "processor's byte order");
    std::vector<tracetest::Record> records;
    for (int n = 0; n < 5; ++n) {
      // Two 16-bit samples: n, and 0xFFFF, which reads back as -1.
      tracetest::Record r = record(1, 2, 0, {static_cast<uint32_t>(n), 0xFFFF});
      r.header[0] = n + 1;
      r.header[15] = 1;
      records.push_back(r);
    }
    size_t const rl = 256 + 4;  // two 16-bit samples
    std::string const path = file("labelled", tracetest::controlWordFile(1, records, rl, 2, other, true));
    int32_t const unit = Ystgopen(path.c_str(), 0);
    ASSERT_GE(unit, 0);
    Ystg::Unit const& u = *Ystg::unitInUse(unit);
    EXPECT_EQ(u.stgff, 1);
    EXPECT_EQ(u.stgdf, 1);
    // The file header length spans the 38-byte file header and the label blocks after it (128 and
    // 2264 bytes here), so record 1 starts right after them.
    EXPECT_EQ(u.stgfhl, 38 + 128 + 2264);
    EXPECT_EQ(u.stgrl, 260);
    EXPECT_EQ(u.stgbhl, 40);
    // Five records at two per block leave one record in the last block.
    EXPECT_EQ(Ystggetnor(unit), 5);
    for (int n = 1; n <= 5; ++n) {
      std::vector<int32_t> const r = readBack(unit, n, 2);
      ASSERT_FALSE(r.empty()) << n;
      EXPECT_EQ(r[0], n);
      EXPECT_EQ(samplesOf(r), (std::vector<float>{static_cast<float>(n - 1), -1.0f}));
    }
    std::vector<int32_t> none(66);
    // A record beyond the last gives 0, not -1.
    EXPECT_EQ(Ystgread(unit, 6, 0, none.data()), 0);
    Ystgclose(unit, 1);
  }
}

TEST_F(YstgioTest, TextHeaderFiles) {
  for (bool other : {false, true}) {
    SCOPED_TRACE(other ? "other byte order" : "processor's byte order");
    std::string const text = tracetest::textFields({{0, "HEADER"}, {1, "F3"}, {3, "700"}}, 700);
    std::vector<tracetest::Record> records = {record(1, 2, 0x300007, {0x41100000u, 0xC1100000u}),
                                              record(1, 2, 0x300007, {0, 0x41100000u})};
    std::string const path = file("text", tracetest::plainFile(3, records, 512, other, text));
    int32_t const unit = Ystgopen(path.c_str(), 0);
    ASSERT_GE(unit, 0);
    // The text header is counted whole in the file header length, 1024 bytes here, so records
    // start right after it.
    EXPECT_EQ(Ystg::unitInUse(unit)->stgfhl, 1024);
    // Word 10 carries code 3 (0x300007), so the unit decodes IBM floats.
    EXPECT_EQ(Ystg::unitInUse(unit)->stgdf, 3);
    EXPECT_EQ(Ystggetnor(unit), 2);
    EXPECT_EQ(samplesOf(readBack(unit, 1, 2)), (std::vector<float>{1.0f, -1.0f}));
    EXPECT_EQ(samplesOf(readBack(unit, 2, 2)), (std::vector<float>{0.0f, 1.0f}));
    Ystgclose(unit, 1);
  }
}

TEST_F(YstgioTest, RadionavigationWords) {
  tracetest::Record r = record(4, 8, 0x800007, {0, 0});
  // A word 6 of 99999 only prints a banner to standard error; the file still opens.
  r.header[6] = 99999;
  std::string const good = file("radio", tracetest::plainFile(21, {r}, 512, false));
  testing::internal::CaptureStderr();
  EXPECT_GE(Ystgopen(good.c_str(), 0), 0);
  std::string const banner = capturedStderr();
  EXPECT_NE(banner.find("|                RADIONAVIGATION TAPES ?             |\n"), std::string::npos) << banner;

  r.header[6] = 9;
  // With word 8 zeroed, the header has no sample count (Ystggetnos gives -1), the record length
  // cannot be fixed, and the open fails with -3.
  r.header[8] = 0;  // no sample count
  std::string const bad = file("badradio", tracetest::plainFile(21, {r}, 512, false));
  testing::internal::CaptureStderr();
  EXPECT_EQ(Ystgopen(bad.c_str(), 0), -3);
  std::string const box = capturedStderr();
  EXPECT_NE(box.find("\nstggettype : NUMBER OF SAMPLES = -1 \n"), std::string::npos) << box;
  EXPECT_NE(box.find("|  RADIONAVIGATION TAPES : record length badly defined  |\n"), std::string::npos) << box;

  int32_t const unit = Ystgcreate(directory.file("w").c_str(), 2, 21, 0);
  std::vector<int32_t> record(64, 0);
  record[6] = 99999;
  testing::internal::CaptureStderr();
  // Writing a record with word 6 at 99999 but no sample count fails in the same way, with -1.
  EXPECT_EQ(Ystgwrite(unit, 0, 0, record.data()), -1);
  EXPECT_NE(capturedStderr().find("record length badly defined"), std::string::npos);
}

TEST_F(YstgioTest, UnrecognisedFiles) {
  testing::internal::CaptureStderr();
  // A file that cannot be opened gives -2, and the message names unit -1 because no unit was
  // taken.
  EXPECT_EQ(Ystgopen(directory.file("missing").c_str(), 0), -2);
  std::string const missing = capturedStderr();
  EXPECT_NE(missing.find("Ystgopen: File " + directory.file("missing") + " open failure on unit -1.\n"),
            std::string::npos);
  tracetest::Record r = record(4, 8, 0x800009, {0, 0});  // marker 9: neither byte order
  std::string const path = file("odd", tracetest::plainFile(21, {r}, 512, false));
  testing::internal::CaptureStderr();
  EXPECT_EQ(Ystgopen(path.c_str(), 0), -3);
  std::string const err = capturedStderr();
  EXPECT_NE(err.find("For file " + path + ", byte order is not available - assumed to be as CPU byte order \n"),
            std::string::npos);
  // The failure is reported against unit 254, the unit the open tried, and that unit is freed
  // again, so afterwards the name is held by no unit.
  EXPECT_NE(err.find("Ystgopen: File " + path + " read failure on unit 254.\n"), std::string::npos) << err;
  EXPECT_EQ(Ystgfntounit(path.c_str()), -1);
  // An empty file opens but shows no format: -3, not -2.
  EXPECT_EQ(Ystgopen(file("empty", "").c_str(), 0), -3);
}

// --- units ---------------------------------------------------------------------------------

TEST_F(YstgioTest, UnitsAreHandedOutFromTheTopAndNamesFindThem) {
  std::string const a = directory.file("a"), b = directory.file("b");
  // Units are handed out from 254 downward.
  EXPECT_EQ(Ystgcreate(a.c_str(), 2, 21, 0), 254);
  int32_t const ub = Ystgcreate(b.c_str(), 2, 21, 0);
  EXPECT_EQ(ub, 253);
  ASSERT_EQ(Ystgwrite(ub, 0, 0, trace({1, 2}).data()), 0);
  ASSERT_EQ(Ystgwrite(ub, 0, 0, trace({3, 4}).data()), 0);
  // The held name: the same unit, the file (and its buffered records) untouched.
  EXPECT_EQ(Ystgcreate(b.c_str(), 1, 3, 0), 253);
  EXPECT_EQ(Ystgopen(b.c_str(), 0), 253);
  EXPECT_EQ(Ystgfntounit(b.c_str()), 253);
  EXPECT_EQ(Ystgclose(ub, 1), 0);
  // The two records of two IEEE samples each take 512 bytes and reach the file at close.
  EXPECT_EQ(sizeOf(b), 2 * 512);
  EXPECT_EQ(Ystgclose(ub, 1), 1);
  EXPECT_EQ(Ystgclose(255, 1), 3);
  EXPECT_EQ(Ystgclose(-1, 1), 3);
  int32_t ff = 0, df = 0;
  Ystggetunitinfo(ub, &ff, &df);
  EXPECT_EQ(ff, -1);
  EXPECT_EQ(df, -1);
  // With 254 still held, the freed 253 is the highest free unit and is handed out again.
  EXPECT_EQ(Ystgcreate(directory.file("c").c_str(), 2, 21, 0), 253);
}

TEST_F(YstgioTest, RecordZeroWalksOn) {
  std::string const path = directory.file("walk");
  int32_t unit = Ystgcreate(path.c_str(), 2, 21, 2);
  for (int n = 1; n <= 5; ++n) {
    std::vector<int32_t> r = trace({static_cast<float>(n)});
    ASSERT_EQ(Ystgwrite(unit, 0, 0, r.data()), 0);
  }
  Ystgclose(unit, 1);
  unit = Ystgopen(path.c_str(), 2);
  std::vector<int32_t> r(65);
  for (int n = 1; n <= 5; ++n) {
    // Record 0 means the one after the last accessed, and a freshly opened unit starts before
    // record 1.
    ASSERT_EQ(Ystgread(unit, 0, 0, r.data()), 1) << n;
    EXPECT_EQ(floatOf(static_cast<uint32_t>(r[64])), static_cast<float>(n));
  }
  EXPECT_EQ(Ystgread(unit, 0, 0, r.data()), 0);
  // A negative record number other than 0 is an error (-1), as is reading through a unit not in
  // use.
  EXPECT_EQ(Ystgread(unit, -2, 0, r.data()), -1);
  EXPECT_EQ(Ystgread(200, 1, 0, r.data()), -1);
}

TEST_F(YstgioTest, OpenAndReadTheFirstHeader) {
  std::string const path = directory.file("first");
  int32_t unit = Ystgcreate(path.c_str(), 2, 21, 0);
  for (int n = 1; n <= 3; ++n) {
    std::vector<int32_t> r = trace({1, 2, 3});
    r[0] = n;
    Ystgwrite(unit, 0, 0, r.data());
  }
  Ystgclose(unit, 1);
  std::vector<int32_t> header(64, -1);
  int32_t words = 0;
  // words 0 means 64 header words; it comes back as 64 + 3 = 67 for three samples.
  ASSERT_EQ(Ystggetfil(&unit, path.c_str(), header.data(), &words, 0), 0);
  EXPECT_EQ(header[0], 1);
  EXPECT_EQ(words, 67);
  std::vector<int32_t> r(67);
  ASSERT_EQ(Ystgread(unit, 0, 0, r.data()), 1);
  EXPECT_EQ(r[0], 1);  // the unit stands before record 1
  // A missing file gives -1 and leaves no unit.
  EXPECT_EQ(Ystggetfil(&unit, directory.file("none").c_str(), header.data(), &words, 0), -1);
  EXPECT_LT(unit, 0);
}

TEST_F(YstgioTest, CloseKeepsOrDeletes) {
  std::string const kept = directory.file("kept"), gone = directory.file("gone");
  int32_t const k = Ystgcreate(kept.c_str(), 2, 21, 0);
  int32_t const g = Ystgcreate(gone.c_str(), 2, 21, 0);
  EXPECT_EQ(Ystgclose(k, 1), 0);
  EXPECT_EQ(Ystgclose(g, 0), 0);
  EXPECT_GE(sizeOf(kept), 0);
  EXPECT_EQ(sizeOf(gone), -1);
  // A deletion that fails still frees the unit.
  int32_t const u = Ystgcreate(gone.c_str(), 2, 21, 0);
  // Removing the file behind the unit makes the deletion at close fail.
  ASSERT_EQ(std::remove(gone.c_str()), 0);
  EXPECT_EQ(Ystgclose(u, 0), -1);
  EXPECT_EQ(Ystg::unitInUse(u), nullptr);
}

TEST_F(YstgioTest, BlockingFactors) {
  // Ystgsetdefbf(0) sets 256 and returns the previous default; the next call sets 16 and returns
  // that 256.
  EXPECT_EQ(Ystgsetdefbf(0), 256);
  EXPECT_EQ(Ystgsetdefbf(16), 256);
  std::string const path = directory.file("bf");
  int32_t unit = Ystgcreate(path.c_str(), 2, 21, 0);
  EXPECT_EQ(Ystgsetbf(unit, 0), 16);  // the default
  EXPECT_EQ(Ystggetbf(unit), 16);     // handed out once
  // The pending factor has been handed out, and nothing has been written yet to fix a layout, so
  // there is nothing to report.
  EXPECT_EQ(Ystggetbf(unit), -1);     // no layout yet
  EXPECT_EQ(Ystgsetbf(unit, 4), 4);
  // 300 lies outside the table.
  EXPECT_EQ(Ystgsetbf(300, 4), -1);
  for (int n = 1; n <= 10; ++n) {
    std::vector<int32_t> r = trace({static_cast<float>(n)});
    ASSERT_EQ(Ystgwrite(unit, 0, 0, r.data()), 0);
  }
  // With no pending factor left, this is the records per block of the layout now fixed.
  EXPECT_EQ(Ystggetbf(unit), 4);
  // Re-blocking writes out what is buffered and keeps every record.
  EXPECT_EQ(Ystgnewbf(unit, 3), 4);
  EXPECT_EQ(sizeOf(path), 10 * 512);
  EXPECT_EQ(Ystggetbf(unit), 3);
  for (int n = 1; n <= 10; ++n)
    EXPECT_EQ(samplesOf(readBack(unit, n, 1)), (std::vector<float>{static_cast<float>(n)})) << n;
  EXPECT_EQ(Ystgnewbf(-1, 3), -1);
  Ystgclose(unit, 1);

  // File format 1 keeps its blocks.
  unit = Ystgcreate(directory.file("bf1").c_str(), 1, 21, 4);
  for (int n = 1; n <= 6; ++n) ASSERT_EQ(Ystgwrite(unit, 0, 0, trace({1}).data()), 0);
  int32_t const bl = Ystg::unitInUse(unit)->stgbl;
  // Re-blocking file format 1 still returns the previous factor, but the block length stays as
  // written.
  EXPECT_EQ(Ystgnewbf(unit, 2), 4);
  EXPECT_EQ(Ystg::unitInUse(unit)->stgbl, bl);
}

TEST_F(YstgioTest, ADirtyBufferReachesTheFileOnlyOnABlockChangeOrClose) {
  std::string const path = directory.file("dirty");
  int32_t const unit = Ystgcreate(path.c_str(), 2, 21, 2);
  std::vector<int32_t> const r = trace({5});
  ASSERT_EQ(Ystgwrite(unit, 0, 0, r.data()), 0);
  ASSERT_EQ(Ystgwrite(unit, 0, 0, r.data()), 0);
  // Both records lie in block 1, which is still only in the buffer.
  EXPECT_EQ(sizeOf(path), 0);
  ASSERT_EQ(Ystgwrite(unit, 0, 0, r.data()), 0);  // record 3: block 2
  // Record 3 needs block 2, so block 1 is written out first: 1024 bytes.
  EXPECT_EQ(sizeOf(path), 2 * 512);
  std::vector<int32_t> back(65);
  ASSERT_EQ(Ystgread(unit, 1, 0, back.data()), 1);  // block 1 again
  // Reading record 1 changes blocks, so block 2, holding only record 3, is written out first: 1536
  // bytes.
  EXPECT_EQ(sizeOf(path), 3 * 512);
  // Records written into a block in the middle keep their neighbours.
  std::vector<int32_t> changed = trace({9});
  // The buffer now holds block 1 as read from the file, so writing record 2 keeps record 1 beside
  // it.
  ASSERT_EQ(Ystgwrite(unit, 2, 0, changed.data()), 0);
  ASSERT_EQ(Ystgclose(unit, 1), 0);
  int32_t const again = Ystgopen(path.c_str(), 2);
  EXPECT_EQ(samplesOf(readBack(again, 1, 1)), std::vector<float>{5});
  EXPECT_EQ(samplesOf(readBack(again, 2, 1)), std::vector<float>{9});
  EXPECT_EQ(samplesOf(readBack(again, 3, 1)), std::vector<float>{5});
}

// --- failures that are not success -------------------------------------------------------

TEST_F(YstgioTest, AFailedWriteOutIsAFailure) {
  std::string const path = directory.file("lost");
  int32_t unit = Ystgcreate(path.c_str(), 2, 21, 1);
  ASSERT_EQ(Ystgwrite(unit, 0, 0, trace({1}).data()), 0);
  // The file goes away under the unit: the block cannot reach it.
  ZOVFSclose(Ystg::unitInUse(unit)->stgfd);
  EXPECT_EQ(Ystgwrite(unit, 0, 0, trace({2}).data()), -1);
  // The failed write-out of the buffer makes close report -1, yet the unit is freed.
  EXPECT_EQ(Ystgclose(unit, 1), -1);
  EXPECT_EQ(Ystg::unitInUse(unit), nullptr);

  // Data format 4 has no coding, so even the first write fails.
  unit = Ystgcreate(directory.file("nocoding").c_str(), 2, 4, 1);
  EXPECT_EQ(Ystgwrite(unit, 0, 0, trace({1}).data()), -1);
}

TEST_F(YstgioTest, ABlockReadThatFindsNothingDeliversNothing) {
  std::string const path = directory.file("short");
  int32_t unit = Ystgcreate(path.c_str(), 2, 21, 1);
  for (int n = 0; n < 3; ++n) Ystgwrite(unit, 0, 0, trace({7}).data());
  Ystgclose(unit, 1);
  unit = Ystgopen(path.c_str(), 1);
  std::vector<int32_t> r(65);
  ASSERT_EQ(Ystgread(unit, 1, 0, r.data()), 1);
  // Truncation keeps only record 1, and the buffer still holds record 1's block.
  ASSERT_EQ(::truncate(path.c_str(), 512), 0);
  // Record 3's block read finds no bytes, and the read gives 0 instead of handing out the buffer's
  // old contents.
  EXPECT_EQ(Ystgread(unit, 3, 0, r.data()), 0);
}

TEST_F(YstgioTest, ControlWordFilesOfThisProcessorReopen) {
  // Word 10 of such files lies on a block header; the leading control word
  // gives the format and byte order.
  std::string const path = directory.file("reopen");
  int32_t unit = Ystgcreate(path.c_str(), 1, 1, 0);
  ASSERT_EQ(Ystgwrite(unit, 0, 0, trace({3, -4}).data()), 0);
  Ystgclose(unit, 1);
  unit = Ystgopen(path.c_str(), 0);
  ASSERT_GE(unit, 0);
  // The file was written in the processor's byte order, so opening must not take it for the other
  // one.
  EXPECT_EQ(Ystg::unitInUse(unit)->stgswap, 0);
  EXPECT_EQ(samplesOf(readBack(unit, 1, 2)), (std::vector<float>{3, -4}));
}

TEST_F(YstgioTest, AHeaderOfABlockOrMoreCountsRight) {
  std::string const text = tracetest::textFields({{0, "HEADER"}, {1, "IEEE"}, {3, "1500"}}, 1500);
  std::vector<tracetest::Record> records(5, record(1, 1, 0x800007, {0x3F800000u}));
  std::string const path = file("big", tracetest::plainFile(21, records, 512, false, text));
  // The file header of 1536 bytes is longer than a 1024-byte block of two 512-byte records, yet
  // the record count must still come out at 5.
  int32_t const unit = Ystgopen(path.c_str(), 2);  // fhl 1536, bl 1024
  ASSERT_GE(unit, 0);
  EXPECT_EQ(Ystggetnor(unit), 5);
}

TEST_F(YstgioTest, AFullTableAndLongNamesAreRefused) {
  // 256 characters plus the terminator do not fit the 256-byte name field: create gives -1 and
  // open gives -2.
  EXPECT_EQ(Ystgcreate(std::string(256, 'x').c_str(), 2, 21, 0), -1);
  EXPECT_EQ(Ystgopen(std::string(300, 'x').c_str(), 0), -2);
  for (int32_t k = 0; k < Ystg::UNITS; ++k)
    ASSERT_EQ(Ystgcreate(directory.file("u" + std::to_string(k)).c_str(), 2, 21, 0), Ystg::UNITS - 1 - k);
  EXPECT_EQ(Ystgcreate(directory.file("one-more").c_str(), 2, 21, 0), -1);
  EXPECT_EQ(sizeOf(directory.file("one-more")), 0);  // created, then given back
}

TEST_F(YstgioTest, RecordsPastTwoGigabytes) {
  // Record n of 512 bytes starts at 512 (n - 1): the last one here lies past 4 GiB, in a sparse file.
  std::string const path = directory.file("large");
  // far = 2^23 + 3 = 8388611; its record starts at 512 × 8388610 = 4294968320, past 2^32, so
  // positions must be computed in 64 bits.
  int32_t const far = (int32_t(1) << 23) + 3;
  int32_t unit = Ystgcreate(path.c_str(), 2, 21, 1);
  std::vector<int32_t> r = trace({1.5f});
  ASSERT_EQ(Ystgwrite(unit, 1, 0, r.data()), 0);
  r[0] = far;
  // With blocking factor 1, record far is written directly, leaving a gap after record 1.
  ASSERT_EQ(Ystgwrite(unit, far, 0, r.data()), 0);
  ASSERT_EQ(Ystgclose(unit, 1), 0);
  // far × 512 = 4294968832 bytes.
  EXPECT_EQ(sizeOf(path), int64_t(far) * 512);
  unit = Ystgopen(path.c_str(), 1);
  ASSERT_GE(unit, 0);
  // The record count comes from the file size, so the gap counts too.
  EXPECT_EQ(Ystggetnor(unit), far);
  std::vector<int32_t> const back = readBack(unit, far, 1);
  ASSERT_FALSE(back.empty());
  EXPECT_EQ(back[0], far);
  EXPECT_EQ(samplesOf(back), std::vector<float>{1.5f});
}

TEST_F(YstgioTest, SamplesWithoutACodingAreAFailure) {
  tracetest::Record r = record(1, 2, (7 << 20) | 7, {1, 2});  // code 7: data format 23
  r.header[0] = 5;
  std::string const path = file("nocoding", tracetest::plainFile(23, {r}, 512, false));
  int32_t const unit = Ystgopen(path.c_str(), 1);
  ASSERT_GE(unit, 0);
  EXPECT_EQ(Ystg::unitInUse(unit)->stgdf, 23);
  std::vector<int32_t> back(66, 0);
  // Code 7 means data format 23, which has no coding, so reading samples fails.
  EXPECT_EQ(Ystgread(unit, 1, 0, back.data()), -1);
  EXPECT_EQ(back[0], 5);  // the header is delivered all the same
  std::vector<int32_t> header(64, 0);
  // With exactly 64 words asked for, no samples need decoding and the read succeeds.
  EXPECT_EQ(Ystgread(unit, 1, 64, header.data()), 1);  // no samples asked for
}

// --- runs of records --------------------------------------------------------------------

TEST_F(YstgioTest, RunsOfRecordsReadAsSingleRecordsDo) {
  // 2,500 records of 512 bytes: more than one read of a run at every blocking factor.
  constexpr int32_t n = 2500;
  struct Case {
    int df;
    int32_t code;
    std::vector<uint32_t> units;
  };
  std::vector<Case> const cases = {
      {21, 8, {0x3F800000u, 0xBF000000u, 0, 0x3F800000u}},
      {19, 6, {0, 127, 200, 255}},
  };
  for (bool other : {false, true}) {
    for (Case const& c : cases) {
      std::vector<tracetest::Record> records;
      for (int32_t k = 1; k <= n; ++k) {
        std::vector<uint32_t> units = c.units;
        // Sample 3 of each IEEE record holds k, so records are told apart by their samples as
        // well.
        if (c.df == 21) units[2] = bitsOf(static_cast<float>(k));
        tracetest::Record r = record(1, 4, (c.code << 20) | 7, units);
        r.header[0] = k;
        // Word 20 = 3k gives each header a second word that differs between records.
        r.header[20] = 3 * k;
        records.push_back(r);
      }
      std::string const path = file("run" + std::to_string(c.df), tracetest::plainFile(c.df, records, 512, other));
      // Blocking factor 300 gives nine blocks for 2500 records, the last holding 100 (2500 − 8 ×
      // 300).
      for (int32_t bf : {1, 300}) {
        SCOPED_TRACE("data format " + std::to_string(c.df) + ", blocking factor " + std::to_string(bf) +
                     (other ? ", other byte order" : ""));
        int32_t const unit = Ystgopen(path.c_str(), bf);
        ASSERT_GE(unit, 0);
        // The reference: 68 words per record, as single reads give them.
        std::vector<int32_t> single(size_t(n) * 68);
        for (int32_t k = 1; k <= n; ++k) {
          std::vector<int32_t> const r = readBack(unit, k, 4);
          ASSERT_EQ(r.size(), 68u);
          std::copy(r.begin(), r.end(), single.begin() + (k - 1) * 68);
        }
        // Headers and samples apart, from record 2 to the end, and asked for past it.
        constexpr int64_t stride = 300;
        std::vector<unsigned char> headers(size_t(n) * stride, 0xAB);
        std::vector<float> samples(size_t(n) * 5, -7.0f);
        // Asked for n + 10 records from record 2, only records 2 to 2500 exist, so the run
        // delivers n − 1.
        ASSERT_EQ(Ystgreadrun(unit, 2, n + 10, headers.data(), stride, reinterpret_cast<unsigned char*>(samples.data()),
                              5 * 4, 5),
                  n - 1);
        for (int32_t k = 2; k <= n; ++k) {
          std::vector<int32_t> header(64);
          std::memcpy(header.data(), headers.data() + (k - 2) * stride, 256);
          auto const from = single.begin() + (k - 1) * 68;
          ASSERT_EQ(header, std::vector<int32_t>(from, from + 64)) << "record " << k;
          std::vector<uint32_t> got(5), expected(5, 0);
          std::memcpy(got.data(), samples.data() + (k - 2) * 5, 20);
          for (int j = 0; j < 4; ++j) expected[size_t(j)] = static_cast<uint32_t>(from[64 + j]);
          ASSERT_EQ(got, expected) << "record " << k;  // the fifth sample is past the record's own: zero
          // The byte right after each header must stay 0xAB: a run writes exactly 256 header
          // bytes.
          EXPECT_EQ(headers[size_t(k - 2) * stride + 256], 0xAB);
        }
        // The unit is left at the run's last record; a run past it reads nothing.
        EXPECT_EQ(Ystgread(unit, 0, 64, single.data()), 0);
        EXPECT_EQ(Ystgreadrun(unit, n + 1, 3, headers.data(), stride, nullptr, 0, 0), 0);
        // Headers alone, a run inside one block.
        ASSERT_EQ(Ystgreadrun(unit, 7, 2, headers.data(), stride, nullptr, 0, 0), 2);
        int32_t word0 = 0;
        std::memcpy(&word0, headers.data() + stride, 4);
        // The second slot of the run from 7 holds record 8.
        EXPECT_EQ(word0, 8);
        ASSERT_EQ(Ystgclose(unit, 1), 0);
      }
    }
  }
}

// --- files that end within a block, writes into a block being read, runs into records ---

namespace {

// n records of data format 21 in 512 bytes each: record k has word 0 = k and
// the four samples k, k + 0.25, k + 0.5, k + 0.75.
std::vector<tracetest::Record> numberedRecords(int32_t n) {
  std::vector<tracetest::Record> records;
  for (int32_t k = 1; k <= n; ++k) {
    std::vector<uint32_t> units;
    for (int j = 0; j < 4; ++j) units.push_back(bitsOf(static_cast<float>(k) + 0.25f * static_cast<float>(j)));
    // Code 8 in word 10 marks data format 21.
    tracetest::Record r = record(1, 4, (8 << 20) | 7, units);
    r.header[0] = k;
    records.push_back(r);
  }
  return records;
}

// The samples record k of numberedRecords holds, the first `present` of them.
std::vector<float> numberedSamples(int32_t k, int present = 4) {
  // Samples past `present` stay 0.0, as a record cut short delivers them.
  std::vector<float> s(4, 0.0f);
  for (int j = 0; j < present; ++j) s[size_t(j)] = static_cast<float>(k) + 0.25f * static_cast<float>(j);
  return s;
}

}  // namespace

TEST_F(YstgioTest, AFileEndingWithinABlockServesEveryRecordAndEndsWithZeros) {
  // One block of 1,000 records (512,000 bytes); the file ends 8 bytes into
  // the samples of record 701.
  std::string bytes = tracetest::plainFile(21, numberedRecords(1000), 512, false);
  // 700 × 512 + 256 + 8 bytes: records 1 to 700 whole, then record 701's header and its first two
  // samples.
  bytes.resize(700 * 512 + 256 + 8);
  std::string const path = file("cut.trc", bytes);
  // Blocking factor 1000 puts the whole file within one block, which the read finds short.
  int32_t const unit = Ystgopen(path.c_str(), 1000);
  ASSERT_GE(unit, 0);
  // Far into the block first, then back and on.
  for (int32_t k : {600, 3, 4, 257, 256, 699, 1, 700}) {
    SCOPED_TRACE("record " + std::to_string(k));
    std::vector<int32_t> const r = readBack(unit, k, 4);
    ASSERT_EQ(r.size(), 68u);
    EXPECT_EQ(r[0], k);
    EXPECT_EQ(samplesOf(r), numberedSamples(k));
  }
  std::vector<int32_t> const cut = readBack(unit, 701, 4);
  ASSERT_EQ(cut.size(), 68u);
  EXPECT_EQ(cut[0], 701);
  // Record 701 is still delivered, with its two samples and zeros for the rest.
  EXPECT_EQ(samplesOf(cut), numberedSamples(701, 2));
  ASSERT_EQ(Ystgclose(unit, 1), 0);
}

TEST_F(YstgioTest, AWriteIntoABlockBeingReadKeepsItsOtherRecords) {
  std::string const path = file("rw.trc", tracetest::plainFile(21, numberedRecords(1000), 512, false));
  int32_t unit = Ystgopen(path.c_str(), 1000);
  ASSERT_GE(unit, 0);
  // Reading record 2 loads the single 1000-record block into the buffer.
  ASSERT_EQ(readBack(unit, 2, 4).size(), 68u);
  std::vector<int32_t> changed = trace({-1.0f, -2.0f, -3.0f, -4.0f});
  // Word 8 = 1 with word 9 = 16 makes the header count 16 samples, more than the vector holds;
  // words 68 limits the write to the 64 header words and 4 samples.
  changed[8] = 1;
  changed[0] = 9999;
  ASSERT_EQ(Ystgwrite(unit, 900, 68, changed.data()), 0);
  // A run inside the buffered block reads from the buffer.
  std::vector<unsigned char> headers(size_t(5) * 256);
  std::vector<float> samples(size_t(5) * 4);
  // Records 898 to 902: slot 2 is record 900, whose change is taken from the buffer, not from the
  // file.
  ASSERT_EQ(Ystgreadrun(unit, 898, 5, headers.data(), 256, reinterpret_cast<unsigned char*>(samples.data()), 16, 4), 5);
  int32_t word0 = 0;
  std::memcpy(&word0, headers.data() + 2 * 256, 4);
  EXPECT_EQ(word0, 9999);
  EXPECT_EQ(std::vector<float>(samples.begin() + 8, samples.begin() + 12), (std::vector<float>{-1, -2, -3, -4}));
  EXPECT_EQ(std::vector<float>(samples.begin() + 12, samples.begin() + 16), numberedSamples(901));
  ASSERT_EQ(Ystgclose(unit, 1), 0);
  // Reopened with blocking factor 1, every record is read separately from the file, which shows
  // that writing out the block at close kept the other 999 records.
  unit = Ystgopen(path.c_str(), 1);
  ASSERT_GE(unit, 0);
  for (int32_t k = 1; k <= 1000; ++k) {
    std::vector<int32_t> const r = readBack(unit, k, 4);
    ASSERT_EQ(r.size(), 68u) << "record " << k;
    ASSERT_EQ(r[0], k == 900 ? 9999 : k) << "record " << k;
    std::vector<float> const expected = k == 900 ? std::vector<float>{-1, -2, -3, -4} : numberedSamples(k);
    ASSERT_EQ(samplesOf(r), expected) << "record " << k;
  }
  ASSERT_EQ(Ystgclose(unit, 1), 0);
}

TEST_F(YstgioTest, RunsIntoRecordsOrApartAndAFileCutWithinARun) {
  // Blocks of 10 records; a run of 95 records from record 3 reads blocks 1
  // to 9 at once and the last into the unit's buffer. The file ends 8 bytes
  // into the samples of record 88, within the ninth block: the read of
  // blocks comes back short and record 88 is read on its own.
  std::string bytes = tracetest::plainFile(21, numberedRecords(100), 512, false);
  std::string const whole = file("whole.trc", bytes);
  // 87 × 512 + 256 + 8 bytes: records 1 to 87 whole and two samples of record 88.
  bytes.resize(87 * 512 + 256 + 8);
  std::string const cut = file("cut.trc", bytes);
  struct Case {
    char const* name;
    bool together;  // each record's samples right behind its header
    std::string path;
    int32_t read;   // records the run delivers
  };
  // The whole file delivers records 3 to 97; the cut file delivers 3 to 88, that is 86.
  for (Case const& c : {Case{"apart", false, whole, 95}, Case{"together", true, whole, 95},
                        Case{"cut file", true, cut, 86}}) {
    SCOPED_TRACE(c.name);
    int32_t const unit = Ystgopen(c.path.c_str(), 10);
    ASSERT_GE(unit, 0);
    // Together, each slot is 256 header bytes, 16 sample bytes and 4 spare bytes (276); apart,
    // each 260-byte header slot leaves 4 spare bytes.
    int64_t const stride = c.together ? 256 + 16 + 4 : 260;  // 4 bytes left alone after each
    std::vector<unsigned char> headers(size_t(95) * stride, 0xAB);
    std::vector<unsigned char> apart(size_t(95) * 20, 0xAB);
    // Together, each record's samples go into its own header slot, right after the 256 header
    // bytes.
    unsigned char* samples = c.together ? headers.data() + 256 : apart.data();
    int64_t const sampleStride = c.together ? stride : 20;
    ASSERT_EQ(Ystgreadrun(unit, 3, 95, headers.data(), stride, samples, sampleStride, 4), c.read);
    for (int32_t k = 3; k < 3 + c.read; ++k) {
      int32_t h[64];
      std::memcpy(h, headers.data() + (k - 3) * stride, 256);
      ASSERT_EQ(h[0], k);
      ASSERT_EQ(h[8], 1000);  // as a read gives the header
      ASSERT_EQ(h[10], 7);
      std::vector<float> s(4);
      std::memcpy(s.data(), samples + (k - 3) * sampleStride, 16);
      ASSERT_EQ(s, numberedSamples(k, c.path == cut && k == 88 ? 2 : 4)) << "record " << k;  // the cut one: zeros
      // The byte after the four samples must stay 0xAB: a run writes exactly nSamples floats.
      ASSERT_EQ(samples[(k - 3) * sampleStride + 16], 0xAB) << "record " << k;
    }
    ASSERT_EQ(Ystgclose(unit, 1), 0);
  }
}
