// Variable-length-record files: records, index blocks, end codes and byte orders.
#include "baselib/fs/FsVlr.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include "baselib/fs/testing/FsTestSupport.h"

using namespace FsTest;

namespace {

// Reads count raw 32-bit words at a byte offset straight from the file, in the host's byte order
// and without the library, so the tests can check the on-disk layout; the pread must return all
// count * 4 bytes.
std::vector<int32_t> words(std::string const& file, int64_t offset, int32_t count) {
  std::vector<int32_t> w(static_cast<size_t>(count));
  int fd = ::open(file.c_str(), O_RDONLY);
  EXPECT_EQ(::pread(fd, w.data(), count * 4, offset), count * 4);
  ::close(fd);
  return w;
}

// Record lengths vary with k % 7 trailing '+' signs: for record 10, 10 % 7 = 3 gives "record
// 10+++", 12 bytes, so records end at every position within a word.
std::string record(int32_t k) { return "record " + std::to_string(k) + std::string(static_cast<size_t>(k % 7), '+'); }

// Writes records 1 .. n and closes the file.
void writeFileOf(std::string const& file, int32_t n) {
  Opened o = openFile(file, FS_VLR | FS_CREATE | FS_STATUS);
  ASSERT_EQ(o.status, FS_SUCCESS);
  for (int32_t k = 1; k <= n; ++k) {
    std::string r = record(k);
    int32_t done = 0;
    ASSERT_EQ(writeAt(o.ident, 0, r.data(), static_cast<int32_t>(r.size()), done), FS_SUCCESS);
  }
  EXPECT_EQ(closeFile(o.ident), FS_SUCCESS);
}

// The next record read: its text, or the end code and status.
std::string next(int32_t ident, int32_t count = 64) {
  // The buffer is rounded up to whole words (a count of 6 gives 8 bytes), because a read may fill
  // the padding of its last word, as OverrunsAndPaddedWords shows.
  std::vector<char> buffer(static_cast<size_t>((count + 3) / 4 * 4));
  int32_t done = 0;
  int32_t status = readAt(ident, 0, buffer.data(), count, done);
  // A done of 0 or below carries an end code, returned with the status name, as in "-3
  // FS_ENDVOLUME".
  if (done <= 0) return std::to_string(done) + " " + names(status);
  // Data that comes with a status other than FS_SUCCESS gets its name appended, as in "first
  // FS_ENDFILE".
  return std::string(buffer.data(), static_cast<size_t>(done)) + (status != FS_SUCCESS ? " " + names(status) : "");
}

}  // namespace

TEST(FsVlr, NewFilesHaveAHeaderAndAFirstBlock) {
  TestDirectory directory;
  std::string file = directory.file("new.vlr");
  Opened o = openFile(file, FS_VLR | FS_CREATE | FS_STATUS);
  ASSERT_EQ(o.status, FS_SUCCESS);
  EXPECT_EQ(closeFile(o.ident), FS_SUCCESS);
  // A fresh file is only the header and one empty index block: 16896 bytes and no data.
  EXPECT_EQ(fileSize(file), 512 + 16384);
  // The header's first words: the magic, 1, the header length (which is also the offset of block
  // 1) and the index block length.
  EXPECT_EQ(words(file, 0, 4), (std::vector<int32_t>{0x3d293d29, 1, 512, 16384}));
  // Bytes 16 to 35 of a fresh header are a text field of 20 blanks.
  EXPECT_EQ(readFile(file).substr(16, 20), std::string(20, ' '));
  // The index block head: the magic, block number 1, a head of 8 words, first record 1, room for
  // 1022 entries, and three zero words.
  EXPECT_EQ(words(file, 512, 8), (std::vector<int32_t>{0x3d283d28, 1, 8, 1, 1022, 0, 0, 0}));
  // The 1022 entries of 16 bytes fill the rest of the block, 32 + 1022 * 16 = 16384 bytes; in an
  // empty file every word is zero.
  std::vector<int32_t> entries = words(file, 512 + 32, 1022 * 4);
  EXPECT_EQ(std::count(entries.begin(), entries.end(), 0), 1022 * 4);
}

TEST(FsVlr, RecordsRoundTripAcrossIndexBlocks) {
  TestDirectory directory;
  std::string file = directory.file("many.vlr");
  writeFileOf(file, 1030);
  // Block 2 lies right after the data of record 1022.
  std::vector<int32_t> entry1022 = words(file, 512 + 32 + 1021 * 16, 4);
  // An entry's words are length, offset, status and in-use flag, so offset + length is where the
  // data of record 1022 ends.
  int64_t block2 = int64_t(entry1022[1]) + entry1022[0];
  // Block 2 starts numbering at record 1023, right after block 1's 1022 records.
  EXPECT_EQ(words(file, block2, 5), (std::vector<int32_t>{0x3d283d28, 2, 8, 1023, 1022}));
  std::vector<int32_t> entry1023 = words(file, block2 + 32, 4);
  // The data of record 1023 follows block 2 directly.
  EXPECT_EQ(entry1023[1], block2 + 16384);
  EXPECT_EQ(entry1023[3], 1);
  size_t longest = 0;
  for (int32_t k = 1; k <= 1030; ++k) longest = std::max(longest, record(k).size());
  // The header word at byte 300 keeps the longest length written: record 1000 has 1000 % 7 = 6
  // signs, "record 1000++++++", 17 bytes.
  EXPECT_EQ(words(file, 300, 1)[0], static_cast<int32_t>(longest));  // the longest record

  Opened o = openFile(file, FS_VLR | FS_READONLY | FS_STATUS);
  ASSERT_EQ(o.status, FS_SUCCESS);
  for (int32_t k = 1; k <= 1030; ++k) ASSERT_EQ(next(o.ident), record(k)) << k;
  EXPECT_EQ(next(o.ident), "-3 FS_ENDVOLUME");  // after the last record, the first time
  // Every read after that gives 0 and FS_AFTEREND.
  EXPECT_EQ(next(o.ident), "0 FS_AFTEREND");
  int64_t size = fileSize(file);
  EXPECT_EQ(closeFile(o.ident), FS_SUCCESS);
  EXPECT_EQ(fileSize(file), size);  // only read: nothing written
}

TEST(FsVlr, OverrunsAndPaddedWords) {
  TestDirectory directory;
  std::string file = directory.file("o.vlr");
  Opened o = openFile(file, FS_VLR | FS_CREATE | FS_STATUS);
  int32_t done = 0;
  writeAt(o.ident, 0, "0123456789", 10, done);
  closeFile(o.ident);
  Opened r = openFile(file, FS_VLR | FS_READONLY | FS_STATUS);
  char buffer[8];
  std::memset(buffer, 'x', sizeof buffer);
  // A 10-byte record read with a count of 6 fills 6 bytes and reports FS_OVERRUN; bytes 6 and 7
  // are zeroed to the word, and the 'x' fill shows it.
  EXPECT_EQ(readAt(r.ident, 0, buffer, 6, done), FS_OVERRUN);
  EXPECT_EQ(done, 6);
  EXPECT_EQ(std::string(buffer, 8), std::string("012345\0\0", 8));
  closeFile(r.ident);
  // With FS_OVERRUN_OPTION a short read is accepted and returns FS_SUCCESS.
  Opened accepted = openFile(file, FS_VLR | FS_READONLY | FS_OVERRUN_OPTION);
  EXPECT_EQ(readAt(accepted.ident, 0, buffer, 6, done), FS_SUCCESS);
  closeFile(accepted.ident);
}

TEST(FsVlr, FileMarksAndTheEndOfData) {
  TestDirectory directory;
  std::string file = directory.file("marks.vlr");
  Opened o = openFile(file, FS_VLR | FS_CREATE | FS_STATUS);
  int32_t done = 0;
  writeAt(o.ident, 0, "data", 4, done);
  // Two empty records, each marked FS_ENDFILE, stand for two file marks.
  for (int k = 0; k < 2; ++k) {
    writeAt(o.ident, 0, "", 0, done);
    EXPECT_EQ(setInfo(o.ident, FS_LASTSTATUS, {FS_ENDFILE}), FS_SUCCESS);
  }
  closeFile(o.ident);
  Opened quiet = openFile(file, FS_VLR | FS_READONLY);
  // FS_TAPENDEOF reads 2 here; the reads below give -1 at the first mark and -2 at the second.
  EXPECT_EQ(infoIntegers(quiet.ident, FS_TAPENDEOF), std::vector<int32_t>{2});
  EXPECT_EQ(next(quiet.ident), "data");
  // Without FS_STATUS the end codes come with FS_SUCCESS.
  EXPECT_EQ(next(quiet.ident), "-1 FS_SUCCESS");
  EXPECT_EQ(next(quiet.ident), "-2 FS_SUCCESS");
  closeFile(quiet.ident);
  Opened status = openFile(file, FS_VLR | FS_READONLY | FS_STATUS);
  // With FS_TAPENDEOF set to 1 the first mark already ends the data, so the read after "data"
  // gives -2.
  EXPECT_EQ(setInfo(status.ident, FS_TAPENDEOF, {1}), FS_SUCCESS);
  next(status.ident);
  EXPECT_EQ(next(status.ident), "-2 FS_ENDFILE");
  closeFile(status.ident);
}

TEST(FsVlr, RewritingARecordDropsTheOnesAfterIt) {
  TestDirectory directory;
  std::string file = directory.file("re.vlr");
  writeFileOf(file, 5);
  Opened o = openFile(file, FS_VLR | FS_STATUS);
  next(o.ident);
  next(o.ident);
  int32_t done = 0;
  // After two reads the write replaces record 3 and cuts records 4 and 5 from the file.
  EXPECT_EQ(writeAt(o.ident, 0, "new third", 9, done), FS_SUCCESS);
  closeFile(o.ident);
  Opened r = openFile(file, FS_VLR | FS_READONLY | FS_STATUS);
  EXPECT_EQ(next(r.ident), record(1));
  EXPECT_EQ(next(r.ident), record(2));
  EXPECT_EQ(next(r.ident), "new third");
  EXPECT_EQ(next(r.ident), "-3 FS_ENDVOLUME");
  closeFile(r.ident);
}

TEST(FsVlr, HeaderTextsAndParts) {
  TestDirectory directory;
  std::string file = directory.file("h.vlr");
  Opened o = openFile(file, FS_VLR | FS_CREATE | FS_STATUS);
  EXPECT_EQ(setInfo(o.ident, FS_PARTNO, {3}), FS_SUCCESS);
  EXPECT_EQ(setInfoTexts(o.ident, FS_TAPENAME, {"T00042"}), FS_SUCCESS);
  EXPECT_EQ(setInfoTexts(o.ident, FS_NEXT, {"/next/part.vlr"}), FS_SUCCESS);
  closeFile(o.ident);
  Opened r = openFile(file, FS_VLR | FS_READONLY | FS_STATUS);
  EXPECT_EQ(infoIntegers(r.ident, FS_PARTNO), std::vector<int32_t>{3});
  EXPECT_EQ(infoTexts(r.ident, FS_TAPENAME), std::vector<std::string>{"T00042"});
  EXPECT_EQ(infoTexts(r.ident, FS_NEXT), std::vector<std::string>{"/next/part.vlr"});
  // A text property never set reads as an empty text.
  EXPECT_EQ(infoTexts(r.ident, FS_PREVIOUS), std::vector<std::string>{""});
  // Header properties cannot be set on a file opened read-only.
  EXPECT_EQ(setInfo(r.ident, FS_PARTNO, {4}), FS_PROTECTED);
  EXPECT_EQ(infoTexts(r.ident, FS_DEVICE), std::vector<std::string>{"disk"});
  closeFile(r.ident);
  Opened fresh = openFile(directory.file("f.vlr"), FS_VLR | FS_CREATE | FS_STATUS);
  EXPECT_EQ(setInfo(fresh.ident, FS_LASTSTATUS, {FS_ENDFILE}), FS_ERROR);  // nothing written yet
  closeFile(fresh.ident);
}

TEST(FsVlr, FilesOfTheOtherByteOrder) {
  TestDirectory directory;
  std::string file = directory.file("swapped.vlr");
  writeFileOf(file, 1030);
  // Swap the header's integer words and every word of both index blocks.
  std::string bytes = readFile(file);
  auto swapAt = [&](int64_t offset, int32_t count) {
    for (int32_t k = 0; k < count; ++k) {
      uint32_t w;
      std::memcpy(&w, &bytes[offset + 4 * k], 4);
      w = __builtin_bswap32(w);
      std::memcpy(&bytes[offset + 4 * k], &w, 4);
    }
  };
  // The offset of block 2 is taken from the file before it is swapped, while its words are still
  // in host order.
  std::vector<int32_t> entry1022 = words(file, 512 + 32 + 1021 * 16, 4);
  int64_t block2 = int64_t(entry1022[1]) + entry1022[0];
  // The four integer words at the head of the header.
  swapAt(0, 4);
  // The single header word at byte 36.
  swapAt(36, 1);
  // Header words 74 to 127 (bytes 296 to 511), which include the longest length at byte 300.
  swapAt(296, 54);
  // All 4096 words of block 1, that is 16384 bytes; block 2 gets the same below.
  swapAt(512, 4096);
  swapAt(block2, 4096);
  writeFile(file, bytes);
  // The magic now reads with its bytes reversed on this host, which is how the other byte order is
  // found.
  EXPECT_EQ(words(file, 0, 1)[0], 0x293d293d);
  Opened o = openFile(file, FS_VLR | FS_READONLY | FS_STATUS);
  ASSERT_EQ(o.status, FS_SUCCESS);
  EXPECT_TRUE(FsIdent::of(o.ident).byteSwapped);
  // Records 1023 to 1025 come from block 2, so its swapped index is read as well.
  for (int32_t k = 1; k <= 1025; ++k) ASSERT_EQ(next(o.ident), record(k)) << k;
  closeFile(o.ident);
}

TEST(FsVlr, CorruptIndexBlocksAndIndexMisuse) {
  TestDirectory directory;
  std::string file = directory.file("bad.vlr");
  writeFileOf(file, 2);
  std::string bytes = readFile(file);
  // Spoiling the first byte of block 1's magic makes the open fail with the message below.
  bytes[512] = 'x';
  writeFile(file, bytes);
  EXPECT_EQ(openFile(file, FS_VLR | FS_READONLY | FS_STATUS).status, FS_ERROR);
  EXPECT_EQ(FsRoot::get().errorText, "Bad magic number in index block. This file is corrupted!!! " + file);
  // The failed open leaves no VLR file counted as open.
  EXPECT_EQ(FsRoot::get().openVlr, 0);
  writeFile(file, "not a vlr file");
  EXPECT_EQ(openFile(file, FS_VLR | FS_READONLY | FS_STATUS).status, FS_ERROR);
}

// The fatal message goes to standard output, so the child sends it to standard error with dup2,
// where EXPECT_EXIT matches it; block 0 is never a loaded block.
TEST(FsVlrDeathTest, WritingABlockThatIsNotLoadedIsAProgramError) {
  TestDirectory directory;
  Opened o = openFile(directory.file("w.vlr"), FS_VLR | FS_CREATE | FS_STATUS);
  EXPECT_EXIT(
      {
        dup2(2, 1);
        int32_t zero = 0;
        int32_t status = 0;
        fs_writeib_(&o.ident, &zero, &status);
      },
      testing::ExitedWithCode(1), "FATAL:FS_writeib:Asked to write bad index block number\\.");
}

TEST(FsVlr, AJumpAheadNeverReadsOutsideABlock) {
  TestDirectory directory;
  std::string file = directory.file("j.vlr");
  writeFileOf(file, 3);
  Opened o = openFile(file, FS_VLR | FS_READONLY | FS_STATUS);
  // block and entry start at -1 to show that the call writes 0 for a record past the last.
  int32_t record = 5000, block = -1, entry = -1, status = 0;
  fs_findib_(&o.ident, &record, &block, &entry, &status);
  EXPECT_EQ(block, 0);
  EXPECT_EQ(entry, 0);
  record = 2;
  fs_findib_(&o.ident, &record, &block, &entry, &status);
  // Record 2 is found in block 1 as entry 2, both counted from 1.
  EXPECT_EQ(block, 1);
  EXPECT_EQ(entry, 2);
  closeFile(o.ident);
}

TEST(FsVlr, LimitsOfVlrFiles) {
  TestDirectory directory;
  // These limits are read as SG_ variables, which override site parameters through sg_checkenv_:
  // here one VLR file may be open at a time.
  setenv("SG_FS_MAXVLR", "1", 1);
  setenv("SG_FS_MAXVLRSIZE", "20000", 1);
  Opened o = openFile(directory.file("l.vlr"), FS_VLR | FS_CREATE | FS_STATUS);
  ASSERT_EQ(o.status, FS_SUCCESS);
  // A second VLR file beyond the limit of one is refused with FS_OSHIT.
  EXPECT_EQ(openFile(directory.file("m.vlr"), FS_VLR | FS_CREATE | FS_STATUS).status, FS_OSHIT);
  std::string big(4000, 'b');
  int32_t done = 0;
  // The fresh file already has 16896 bytes, and 4000 more would make 20896, more than 20000.
  EXPECT_EQ(writeAt(o.ident, 0, big.data(), 4000, done), FS_ENDVOLUME);  // beyond the size limit
  // FS_DELETE removes the file at close.
  EXPECT_EQ(closeFile(o.ident, FS_DELETE), FS_SUCCESS);
  EXPECT_FALSE(exists(directory.file("l.vlr")));
  // FS_SYNC and FS_ASYNC together are a bad parameter.
  EXPECT_EQ(openFile(directory.file("n.vlr"), FS_VLR | FS_CREATE | FS_SYNC | FS_ASYNC | FS_STATUS).status,
            FS_BADPARAM);
}

TEST(FsVlr, IndexBlocksTakeWhatTheFileHoldsAndOnlyTheBlocksInUseStay) {
  TestDirectory directory;
  // A header that declares index blocks of 64 MiB in a file of 700 bytes:
  // a block the file cannot hold is a corrupt file, found before anything
  // of that size is made.
  std::vector<int32_t> head(128, 0);
  head[0] = 0x3d293d29;
  head[1] = 1;
  head[2] = 512;
  // 64 << 20 is 67108864 bytes per block, far more than the 732 bytes of the file.
  head[3] = 64 << 20;
  // The block's head declares room for 8 entries.
  std::vector<int32_t> block = {0x3d283d28, 1, 8, 1, 8, 0, 0, 0};
  // Eight in-use records of 4 bytes each, at 700, 704, ... 728.
  for (int32_t k = 0; k < 8; ++k) block.insert(block.end(), {4, 700 + 4 * k, 0, 1});
  std::string bytes(reinterpret_cast<char const*>(head.data()), 512);
  bytes += std::string(reinterpret_cast<char const*>(block.data()), block.size() * 4);
  // The 'r' fill makes the file 732 bytes, ending with the data of the eighth record.
  bytes.resize(700 + 32, 'r');
  std::string file = directory.write("huge-blocks.vlr", bytes);
  Opened o = openFile(file, FS_VLR | FS_READONLY | FS_STATUS);
  EXPECT_EQ(o.status, FS_ERROR);
  EXPECT_EQ(FsRoot::get().errorText, "Index block beyond the end of the file. This file is corrupted!!! " + file);

  // Four blocks read through: only the block in use and the last keep
  // their images (here the same block once the reader reaches it).
  std::string four = directory.file("four.vlr");
  // 3100 records need four blocks, since 3 * 1022 = 3066 is too few.
  writeFileOf(four, 3100);
  Opened r = openFile(four, FS_VLR | FS_READONLY | FS_STATUS);
  ASSERT_EQ(r.status, FS_SUCCESS);
  // The blocks whose image is held in memory.
  auto held = [&] {
    size_t n = 0;
    for (FsVlrRecord::Block const& b : FsIdent::of(r.ident).vlr()->blocks) n += b.image.empty() ? 0 : 1;
    return n;
  };
  for (int32_t k = 1; k <= 3100; ++k) {
    ASSERT_EQ(next(r.ident), record(k)) << k;
    // At most two images at any time: the block in use and the last.
    ASSERT_LE(held(), 2u) << k;
  }
  EXPECT_EQ(FsIdent::of(r.ident).vlr()->blocks.size(), 4u);
  // At the end the block in use is the last block, so one image is left.
  EXPECT_EQ(held(), 1u);
  closeFile(r.ident);

  // A status set on a record of a block that is no longer in use reaches the file.
  Opened u = openFile(four, FS_VLR | FS_STATUS);
  ASSERT_EQ(u.status, FS_SUCCESS);
  // After three reads the status goes on record 3, in block 1.
  for (int32_t k = 1; k <= 3; ++k) next(u.ident);
  EXPECT_EQ(setInfo(u.ident, FS_LASTSTATUS, {FS_ENDFILE}), FS_SUCCESS);
  // Reading on to the end moves to block 4, so block 1 is no longer in use.
  for (int32_t k = 4; k <= 3100; ++k) next(u.ident);
  EXPECT_EQ(closeFile(u.ident), FS_SUCCESS);
  // The status word (the third) of entry 3 in block 1, at 512 + 32 + 2 * 16.
  EXPECT_EQ(words(four, 512 + 32 + 2 * 16, 4)[2], FS_ENDFILE);
}

TEST(FsVlr, DataRecordsThatCarryFileMarksReadToTheirEnd) {
  TestDirectory directory;
  std::string file = directory.file("marked.vlr");
  Opened o = openFile(file, FS_VLR | FS_CREATE | FS_STATUS);
  ASSERT_EQ(o.status, FS_SUCCESS);
  for (std::string r : {"first", "second", "third"}) {
    int32_t done = 0;
    ASSERT_EQ(writeAt(o.ident, 0, r.data(), static_cast<int32_t>(r.size()), done), FS_SUCCESS);
    ASSERT_EQ(setInfo(o.ident, FS_LASTSTATUS, {FS_ENDFILE}), FS_SUCCESS);
  }
  ASSERT_EQ(closeFile(o.ident), FS_SUCCESS);
  // Without statuses the marks come as end codes after the data they carry:
  // the second reaches the end of the data, the third the end of the volume.
  Opened quiet = openFile(file, FS_VLR | FS_READONLY);
  ASSERT_EQ(quiet.status, FS_SUCCESS);
  std::vector<std::string> got;
  // Six reads: each record, followed by the end code its mark turns into.
  for (int k = 0; k < 6; ++k) got.push_back(next(quiet.ident));
  EXPECT_EQ(got, (std::vector<std::string>{"first", "-1 FS_SUCCESS", "second", "-2 FS_SUCCESS", "third",
                                           "-3 FS_SUCCESS"}));
  EXPECT_EQ(closeFile(quiet.ident), FS_SUCCESS);
  // With statuses each record comes with its mark.
  Opened status = openFile(file, FS_VLR | FS_READONLY | FS_STATUS);
  ASSERT_EQ(status.status, FS_SUCCESS);
  got.clear();
  // Four reads: the three records with their marks, then the end of the volume.
  for (int k = 0; k < 4; ++k) got.push_back(next(status.ident));
  EXPECT_EQ(got, (std::vector<std::string>{"first FS_ENDFILE", "second FS_ENDFILE", "third FS_ENDFILE",
                                           "-3 FS_ENDVOLUME"}));
  EXPECT_EQ(closeFile(status.ident), FS_SUCCESS);
}

TEST(FsVlr, ARecordThatRunsPastTheEndOfTheFileIsAnError) {
  TestDirectory directory;
  std::string file = directory.file("cut.vlr");
  writeFileOf(file, 3);
  // The last record loses its last two bytes.
  std::string bytes = readFile(file);
  // Cutting 2 bytes leaves records 1 and 2 whole and record 3 short.
  bytes.resize(bytes.size() - 2);
  writeFile(file, bytes);
  Opened o = openFile(file, FS_VLR | FS_READONLY | FS_STATUS);
  ASSERT_EQ(o.status, FS_SUCCESS);
  EXPECT_EQ(next(o.ident), record(1));
  EXPECT_EQ(next(o.ident), record(2));
  char buffer[64];
  int32_t done = 0;
  // The short record is not returned in part; the read fails with FS_ERROR.
  EXPECT_EQ(readAt(o.ident, 0, buffer, 64, done), FS_ERROR);
  EXPECT_EQ(FsIdent::of(o.ident).errorText, "Record 3 runs past the end of the file. This file is corrupted!!!");
  // The error stays on the ident and does not stop the close.
  EXPECT_EQ(closeFile(o.ident), FS_SUCCESS);
}
