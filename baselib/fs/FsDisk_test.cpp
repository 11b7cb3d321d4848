// Multi-volume and no-header disk files: layouts, volumes, transfers,
// removal, renaming and record helpers.
#include "baselib/fs/FsDisk.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "baselib/fs/FsAreas.h"
#include "baselib/fs/SiteParameters.h"
#include "baselib/fs/testing/FsTestSupport.h"

using namespace FsTest;

namespace {

// 256 bytes of a file at an offset, as 64 words.
std::vector<int32_t> image(std::string const& file, int64_t offset) {
  // The words start at 0, so after a failed expectation a short read leaves zeros.
  std::vector<int32_t> words(64, 0);
  int fd = ::open(file.c_str(), O_RDONLY);
  EXPECT_EQ(::pread(fd, words.data(), 256, offset), 256) << file;
  ::close(fd);
  return words;
}

// The offset is in bytes from the start of the image, as for the texts at 48, 20 and 44.
std::string text(std::vector<int32_t> const& words, int32_t offset) { return FsDisk::textOf(words.data(), offset); }

// A scratch area with small volumes: record size 100, 10 records per volume.
class DiskFiles : public testing::Test {
 protected:
  void SetUp() override {
    // Each test gets its own data directory for volumes and a volume size of 1000 bytes.
    myData = myDirectory.path() + "/data";
    ::mkdir(myData.c_str(), 0755);
    setenv("SG_FS_DATADIR", myData.c_str(), 1);
    setenv("SG_FS_DVSIZE", "1000", 1);
  }
  std::string header(std::string const& name) { return myDirectory.path() + "/" + name; }
  // New files have 100-byte records. size records are laid out at the open, and the caller's
  // options are added to the create flags.
  int32_t create(std::string const& name, int32_t size = 0, int32_t options = 0) {
    Opened o = openFile(header(name), FS_DISK | FS_CREATE | FS_STATUS | options, 100, size);
    EXPECT_EQ(o.status, FS_SUCCESS) << FsRoot::get().errorText;
    return o.ident;
  }
  int32_t open(std::string const& name, int32_t options = 0) {
    Opened o = openFile(header(name), FS_DISK | FS_STATUS | options);
    EXPECT_EQ(o.status, FS_SUCCESS) << FsRoot::get().errorText;
    return o.ident;
  }
  // Writes records first .. first + count - 1, each filled with its number.
  int32_t writeRecords(int32_t ident, int32_t first, int32_t count) {
    std::string bytes;
    // The fill byte is 'A' + r % 26, so record 1 is 'B', record 9 'J', record 21 'V' and record 25
    // 'Z'; the expected texts below follow this.
    for (int32_t r = first; r < first + count; ++r) bytes += std::string(100, static_cast<char>('A' + r % 26));
    int32_t done = 0;
    return writeAt(ident, first, bytes.data(), static_cast<int32_t>(bytes.size()), done);
  }
  std::string recordBytes(int32_t ident, int32_t first, int32_t count, int32_t* status = nullptr) {
    // The buffer starts as '?' so that bytes the read did not fill stay visible.
    std::string bytes(static_cast<size_t>(count) * 100, '?');
    int32_t done = 0;
    int32_t s = readAt(ident, first, &bytes[0], count * 100, done);
    if (status != nullptr) *status = s;
    return bytes;
  }
  // Takes words 0, 2, 3 and 4 of each volume record. As the tests below read them, these are the
  // volume number, its first record, its highest record and its lowest written record.
  std::vector<std::vector<int32_t>> volumes(int32_t ident) {
    std::vector<std::vector<int32_t>> v;
    for (FsDiskRecord::Volume const& volume : FsIdent::of(ident).disk()->volumes)
      v.push_back({volume.record[0], volume.record[2], volume.record[3], volume.record[4]});
    return v;
  }
  TestDirectory myDirectory;
  std::string myData;
};

}  // namespace

TEST_F(DiskFiles, HeaderImagesOfANewFile) {
  // Three records are laid out at the open, so the single volume covers records 1 to 3.
  int32_t ident = create("shots.mv", 3);
  FsDiskRecord& d = *FsIdent::of(ident).disk();
  ASSERT_EQ(d.volumes.size(), 1u);
  std::string volume = d.volumes[0].name;
  EXPECT_EQ(closeFile(ident), FS_SUCCESS);
  std::string file = header("shots.mv");
  // The header file holds the 256-byte multi-volume header and one 256-byte volume record.
  EXPECT_EQ(fileSize(file), 256 + 256);
  std::vector<int32_t> mv = image(file, 0);
  // Word 8 is the highest record, 3. Word 9 is the ten records per volume that 1000-byte volumes
  // of 100-byte records give.
  EXPECT_EQ(std::vector<int32_t>(mv.begin(), mv.begin() + 12),
            (std::vector<int32_t>{static_cast<int32_t>(0x80000002u), 2, 256, 100, 0, 0, 0, 1, 3, 10, 1, 256}));
  EXPECT_EQ(text(mv, 48), file);
  EXPECT_EQ(mv[44], 0);
  std::vector<int32_t> vr = image(file, 256);
  EXPECT_EQ(std::vector<int32_t>(vr.begin(), vr.begin() + 5), (std::vector<int32_t>{1, 2, 1, 3, 1}));
  EXPECT_EQ(text(vr, 20), volume);
  std::string directoryName = myDirectory.path().substr(myDirectory.path().rfind('/') + 1);
  // The volume name joins the last directory component and the file name with dashes after a
  // "tmp-" prefix, and ends in the volume number.
  EXPECT_EQ(volume, myData + "/tmp-" + directoryName + "-shots.mv-V00001");
  std::vector<int32_t> dv = image(volume, 0);
  EXPECT_EQ(std::vector<int32_t>(dv.begin(), dv.begin() + 11),
            (std::vector<int32_t>{static_cast<int32_t>(0x80000001u), 2, 65536, 100, 0, 0, 0, 1, 3, 1, 1}));
  EXPECT_EQ(text(dv, 44), file);
  // The volume header fills 65536 bytes, and the three records follow as 300 zero bytes.
  EXPECT_EQ(fileSize(volume), 65536 + 300);
  EXPECT_EQ(readFile(volume).substr(65536), std::string(300, '\0'));
}

TEST_F(DiskFiles, ANameTheHeaderCannotHoldIsRefusedAndTheOldFileKept) {
  // The header keeps 128 characters of its own name.
  std::string longer(128 - myDirectory.path().size(), 'n');
  // The path, a slash and 128 minus the path length letters make 129 characters, one more than the
  // header holds.
  ASSERT_EQ(header(longer).size(), 129u);
  { std::ofstream(header(longer)) << "old contents"; }
  Opened o = openFile(header(longer), FS_DISK | FS_CREATE | FS_STATUS, 100);
  EXPECT_EQ(o.status, FS_BADNAME);
  EXPECT_EQ(FsRoot::get().errorText, "File name longer than 128 characters: " + header(longer));
  std::ifstream in(header(longer));
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The refusal comes before fs_opend_ removes an existing file, so the old contents survive.
  EXPECT_EQ(text, "old contents");
}

TEST_F(DiskFiles, ExistingFilesHandBackTheirRecordSize) {
  closeFile(create("b.mv"));
  int32_t ident = 0, status = 0;
  // Opened without a record size, the file returns the 100 it was created with.
  EXPECT_EQ(openedRecordLength(header("b.mv"), FS_DISK | FS_STATUS, ident, status), 100);
  EXPECT_EQ(status, FS_SUCCESS);
  EXPECT_EQ(fileSize(header("b.mv")), 256);  // an empty file: no volume
  EXPECT_EQ(closeFile(ident), FS_SUCCESS);
  EXPECT_EQ(fileSize(header("b.mv")), 256);  // unchanged, not rewritten
}

TEST_F(DiskFiles, RecordsAcrossVolumes) {
  int32_t ident = create("x.mv");
  // Record 25 alone makes a volume for the ten records 21 to 30, with 25 as both its highest and
  // its lowest written record.
  EXPECT_EQ(writeRecords(ident, 25, 1), FS_SUCCESS);
  EXPECT_EQ(volumes(ident), (std::vector<std::vector<int32_t>>{{1, 21, 25, 25}}));
  FsDiskRecord& d = *FsIdent::of(ident).disk();
  EXPECT_EQ(d.header[7], 25);
  EXPECT_EQ(d.header[8], 25);
  int32_t status = 0;
  recordBytes(ident, 21, 1, &status);
  // Record 21 lies inside the volume but before the file's first record, 25, so reading it is
  // refused.
  EXPECT_EQ(status, FS_BADRECNUM);
  EXPECT_EQ(FsIdent::of(ident).errorText, "Attempt to read record 21 which is before the first record 25.");
  EXPECT_EQ(closeFile(ident), FS_SUCCESS);

  int32_t forward = create("f.mv");
  EXPECT_EQ(writeRecords(forward, 1, 8), FS_SUCCESS);
  EXPECT_EQ(writeRecords(forward, 9, 3), FS_SUCCESS);
  // Records 1 to 11 fill volume 1 (records 1 to 10) and start volume 2 at 11, so reading 'I' to
  // 'L' crosses the boundary.
  EXPECT_EQ(volumes(forward), (std::vector<std::vector<int32_t>>{{1, 1, 10, 1}, {2, 11, 11, 11}}));
  EXPECT_EQ(recordBytes(forward, 8, 4), std::string(100, 'I') + std::string(100, 'J') + std::string(100, 'K') +
                                            std::string(100, 'L'));  // across the volumes
  EXPECT_EQ(closeFile(forward), FS_SUCCESS);

  int32_t backward = create("b.mv");
  EXPECT_EQ(writeRecords(backward, 21, 2), FS_SUCCESS);
  EXPECT_EQ(writeRecords(backward, 1, 1), FS_SUCCESS);
  // Volumes are numbered in creation order (21, then 11 to fill the gap, then 1) but listed by
  // first record. Record 15 was never written and reads as zeros.
  EXPECT_EQ(volumes(backward),
            (std::vector<std::vector<int32_t>>{{3, 1, 10, 1}, {2, 11, 20, 11}, {1, 21, 22, 21}}));
  EXPECT_EQ(recordBytes(backward, 1, 1), std::string(100, 'B'));
  EXPECT_EQ(recordBytes(backward, 15, 1), std::string(100, '\0'));
  EXPECT_EQ(closeFile(backward), FS_SUCCESS);
  // Reopened from its header file, the volumes read back in order.
  int32_t again = open("b.mv");
  EXPECT_EQ(volumes(again),
            (std::vector<std::vector<int32_t>>{{3, 1, 10, 1}, {2, 11, 20, 11}, {1, 21, 22, 21}}));
  EXPECT_EQ(recordBytes(again, 21, 2), std::string(100, 'V') + std::string(100, 'W'));
  EXPECT_EQ(closeFile(again), FS_SUCCESS);
}

TEST_F(DiskFiles, PartialLastRecordsArePadded) {
  int32_t ident = create("p.mv");
  int32_t done = 0;
  std::string bytes(150, 'x');
  EXPECT_EQ(writeAt(ident, 1, bytes.data(), 150, done), FS_SUCCESS);
  std::string volume = FsIdent::of(ident).disk()->volumes[0].name;
  EXPECT_EQ(closeFile(ident), FS_SUCCESS);
  // 150 bytes leave record 2 half written, and the volume is padded to two whole records, 200
  // bytes past its header.
  EXPECT_EQ(fileSize(volume), 65536 + 200);
}

TEST_F(DiskFiles, SequentialReadsEndWithEndCodes) {
  int32_t ident = create("s.mv");
  writeRecords(ident, 1, 2);
  closeFile(ident);
  // Record number 0 means the next record in sequence.
  int32_t quiet = open("s.mv", 0);
  FsIdent::of(quiet).failMode = -1;  // as a caller without FS_STATUS
  char buffer[100];
  int32_t done = 0;
  // Records 1 and 2 read normally. The third read meets the end, which this ident reports only
  // through done being -1.
  EXPECT_EQ(readAt(quiet, 0, buffer, 100, done), FS_SUCCESS);
  EXPECT_EQ(readAt(quiet, 0, buffer, 100, done), FS_SUCCESS);
  EXPECT_EQ(readAt(quiet, 0, buffer, 100, done), FS_SUCCESS);
  EXPECT_EQ(done, -1);
  FsIdent::of(quiet).failMode = 0;
  // With failMode 0, a further read past the end returns FS_AFTEREND.
  EXPECT_EQ(readAt(quiet, 0, buffer, 100, done), FS_AFTEREND);
  closeFile(quiet);
  int32_t status = open("s.mv");
  EXPECT_EQ(readAt(status, 2, buffer, 100, done), FS_SUCCESS);
  // After record 2, the next sequential read returns FS_ENDVOLUME with done -1, and the read after
  // that returns FS_AFTEREND.
  EXPECT_EQ(readAt(status, 0, buffer, 100, done), FS_ENDVOLUME);
  EXPECT_EQ(done, -1);
  EXPECT_EQ(readAt(status, 0, buffer, 100, done), FS_AFTEREND);
  // 200 bytes from record 2 ask for records 2 and 3, past the highest record.
  EXPECT_EQ(readAt(status, 2, buffer, 200, done), FS_BADRECNUM);
  EXPECT_EQ(FsIdent::of(status).errorText, "Cannot read records 2 - 3 which are after last record 2.");
  EXPECT_EQ(readAt(status, -1, buffer, 100, done), FS_BADRECNUM);
  EXPECT_EQ(FsIdent::of(status).errorText, "Negative record number-1.");
  // Reads with a sync flag of 0 or FS_ASYNC fail the call.
  EXPECT_EQ(failure([&] { readAt(status, 1, buffer, 100, done, 0); }), "FS_readd: Need code for async disk read.");
  EXPECT_EQ(failure([&] { readAt(status, 1, buffer, 100, done, FS_ASYNC); }),
            "FS_read: Need code to check sync flag.");
  closeFile(status);
}

TEST_F(DiskFiles, AShortReadIsZeroFilledReportedAndFlagged) {
  int32_t ident = create("short.mv");
  writeRecords(ident, 1, 10);
  writeRecords(ident, 11, 5);
  std::string second = FsIdent::of(ident).disk()->volumes[1].name;
  closeFile(ident);
  // The second volume held records 11 to 15 in 500 bytes after its header. Truncating to 250 bytes
  // keeps 11, 12 and half of 13.
  ASSERT_EQ(::truncate(second.c_str(), 65536 + 250), 0);  // the volume lost half of record 13 and more
  int32_t reader = open("short.mv");
  int32_t status = 0;
  testing::internal::CaptureStdout();
  // Reads records 9 to 14: 9 and 10 from the first volume, 11 and 12 whole, 50 bytes of 13, and
  // zeros for the rest.
  std::string bytes = recordBytes(reader, 9, 6, &status);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, FS_ERROR);
  EXPECT_EQ(bytes.substr(0, 450), std::string(100, 'J') + std::string(100, 'K') + std::string(100, 'L') +
                                      std::string(100, 'M') + std::string(50, 'N'));
  EXPECT_EQ(bytes.substr(450), std::string(150, '\0'));
  EXPECT_NE(out.find(" POSSIBLE BAD READ OF DATA."), std::string::npos);
  EXPECT_NE(out.find(" MISSING DATA ZEROED."), std::string::npos);
  closeFile(reader);
}

TEST_F(DiskFiles, AFullFileSystemContinuesInANewVolume) {
  std::string name = header("full.mv");
  int code = inChild([&] {
    // The limit applies only to the child process, so the parent can read everything back
    // afterwards.
    limitFileSize(65536 + 250);  // each volume holds two whole records
    Opened o = openFile(name, FS_DISK | FS_CREATE | FS_STATUS, 100);
    std::string bytes;
    for (int r = 1; r <= 5; ++r) bytes += std::string(100, static_cast<char>('0' + r));
    int32_t done = 0;
    int32_t status = writeAt(o.ident, 1, bytes.data(), 500, done);
    FsDiskRecord& d = *FsIdent::of(o.ident).disk();
    std::string layout;
    for (FsDiskRecord::Volume const& v : d.volumes)
      layout += std::to_string(v.record[2]) + "-" + std::to_string(v.record[3]) + " ";
    writeFile(name + ".out", std::to_string(status) + " " + std::to_string(done) + " " + layout);
    return closeFile(o.ident) == FS_SUCCESS ? 0 : 1;
  });
  EXPECT_EQ(code, 0);
  // The child wrote all 500 bytes, over volumes holding records 1-2, 3-4 and 5.
  EXPECT_EQ(readFile(name + ".out"), "1 500 1-2 3-4 5-5 ");
  int32_t reader = open("full.mv");
  std::string expected;
  for (int r = 1; r <= 5; ++r) expected += std::string(100, static_cast<char>('0' + r));
  EXPECT_EQ(recordBytes(reader, 1, 5), expected);
  for (FsDiskRecord::Volume const& v : FsIdent::of(reader).disk()->volumes)
    EXPECT_EQ((fileSize(v.name) - 65536) % 100, 0) << v.name;  // whole records
  closeFile(reader);
}

TEST_F(DiskFiles, AFailedNewVolumeNeverReachesTheHeaderFile) {
  int32_t ident = create("fail.mv");
  writeRecords(ident, 1, 10);
  FsRoot::get().dataDirs.clear();  // no directory has room for the next volume
  catchReports();
  // No directory to show, so no operator is asked: the write fails.
  EXPECT_EQ(writeRecords(ident, 11, 1), FS_ABORT);
  // The failed volume was taken out again, and the header file keeps its 512 bytes: the header
  // plus one volume record.
  EXPECT_EQ(FsIdent::of(ident).disk()->volumes.size(), 1u);
  EXPECT_EQ(closeFile(ident), FS_SUCCESS);
  EXPECT_EQ(fileSize(header("fail.mv")), 512);
}

TEST_F(DiskFiles, TheOperatorIsAskedForSpaceAndMayAddADirectory) {
  int32_t ident = create("ask.mv");
  writeRecords(ident, 1, 1);
  FsRoot& root = FsRoot::get();
  // No room in a directory that cannot be: its parent is a plain file.
  std::string plain = myDirectory.path() + "/plain";
  std::ofstream(plain) << "x";
  std::string gone = plain + "/gone";
  // The only data directory cannot be created, so writing record 11 needs space from elsewhere.
  root.dataDirs = {gone};
  std::string added = myDirectory.path() + "/added";
  ::mkdir(added.c_str(), 0755);
  // The operator, at the terminal, names a directory to add.
  oc_fake_();
  // The fake operator answers the prompt with the new directory.
  octest::feedInput(added + "\n");
  testing::internal::CaptureStdout();
  EXPECT_EQ(writeRecords(ident, 11, 1), FS_SUCCESS);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "Make space on:\n   " + gone + "\n Enter additional disk [] : ");
  // The answer is appended to the data directories, and the new volume is placed in it.
  EXPECT_EQ(root.dataDirs, (std::vector<std::string>{gone, added}));
  EXPECT_EQ(FsIdent::of(ident).disk()->volumes[1].name.compare(0, added.size(), added), 0);
  closeFile(ident);
}

TEST_F(DiskFiles, NoHeaderFiles) {
  std::string file = header("plain.dat");
  // A file without a header, created with 3 records, is laid out as 300 bytes.
  Opened o = openFile(file, FS_DISK | FS_NOHEADER | FS_CREATE | FS_STATUS, 100, 3);
  ASSERT_EQ(o.status, FS_SUCCESS);
  EXPECT_EQ(fileSize(file), 300);
  // Writing record 5 grows the file to five records, 500 bytes.
  EXPECT_EQ(writeRecords(o.ident, 5, 1), FS_SUCCESS);
  EXPECT_EQ(fileSize(file), 500);
  EXPECT_EQ(recordBytes(o.ident, 5, 1), std::string(100, 'F'));
  closeFile(o.ident);
  writeFile(file, std::string(250, 'z'));
  Opened existing = openFile(file, FS_DISK | FS_NOHEADER | FS_READONLY | FS_STATUS, 100);
  // 250 bytes of 100-byte records count as 3 records, the last one partial.
  EXPECT_EQ(FsIdent::of(existing.ident).disk()->header[8], 3);
  closeFile(existing.ident);
  writeFile(file, "");
  Opened empty = openFile(file, FS_DISK | FS_NOHEADER | FS_READONLY | FS_STATUS, 100);
  EXPECT_EQ(FsIdent::of(empty.ident).disk()->header[8], 0);
  closeFile(empty.ident);
  // A record size of 0, and FS_ZERO together with FS_NOHEADER, are both refused.
  EXPECT_EQ(openFile(file, FS_DISK | FS_NOHEADER | FS_READONLY | FS_STATUS, 0).status, FS_BADPARAM);
  EXPECT_EQ(openFile(file, FS_DISK | FS_NOHEADER | FS_ZERO | FS_CREATE | FS_STATUS, 100).status, FS_BADPARAM);
}

TEST_F(DiskFiles, OptionsOfDiskOpens) {
  // After each refused option nothing stays open: both open counts are still 0 below.
  EXPECT_EQ(openFile(header("a"), FS_DISK | FS_CREATE | FS_NOEXTEND | FS_STATUS, 100).status, FS_BADPARAM);
  EXPECT_EQ(FsRoot::get().errorText, "FS_NOEXTEND but no fsize = 0. " + header("a"));
  EXPECT_EQ(openFile(header("a"), FS_DISK | FS_CREATE | FS_SYNC | FS_ASYNC | FS_STATUS, 100).status, FS_BADPARAM);
  EXPECT_EQ(failure([&] { openFile(header("a"), FS_DISK | FS_CREATE | FS_ASYNC | FS_STATUS, 100); }),
            "FS_opend: Need code for async disk files.");
  EXPECT_EQ(openFile(header("a"), FS_DISK | FS_CREATE | FS_DATA | FS_SCR | FS_STATUS, 100).status, FS_BADPARAM);
  EXPECT_EQ(openFile(header("a"), FS_DISK | FS_CACHE | FS_CREATE | FS_STATUS, 100).status, FS_BADPARAM);
  EXPECT_EQ(FsRoot::get().openCount, 0);
  EXPECT_EQ(FsRoot::get().openDisk, 0);
  // A record larger than a 1000-byte volume fails the call in fs_rpv_.
  EXPECT_EQ(failure([&] { openFile(header("a"), FS_DISK | FS_CREATE | FS_STATUS, 1001); }),
            "FS_rpv: Record size (        1001) larger that volume size (        1000).");
  EXPECT_EQ(FsRoot::get().openDisk, 0);
  EXPECT_EQ(FsRoot::get().idents.size(), 3u);
}

TEST_F(DiskFiles, ReadCache) {
  // Two cache slots with a 401-byte cache size: the size rounds down to 400, four records per
  // slot.
  setenv("SG_FS_CACHING", "yes", 1);
  setenv("SG_FS_CACHESIZE", "401", 1);
  setenv("SG_FS_NCACHES", "2", 1);
  int32_t ident = create("c.mv");
  writeRecords(ident, 1, 10);
  std::string volume = FsIdent::of(ident).disk()->volumes[0].name;
  closeFile(ident);
  int32_t reader = open("c.mv", FS_READONLY | FS_CACHE);
  FsDiskRecord& d = *FsIdent::of(reader).disk();
  ASSERT_EQ(d.cache.size(), 2u);
  EXPECT_EQ(d.cacheSize, 400);
  // Reading record 2 loads records 2 to 5 into a slot.
  EXPECT_EQ(recordBytes(reader, 2, 1), std::string(100, 'C'));
  // Behind the file system's back: the slot still holds records 2 to 5.
  int fd = ::open(volume.c_str(), O_WRONLY);
  // Record 1 starts at 65536, so offset 65536 + 200 is record 3.
  ASSERT_EQ(::pwrite(fd, std::string(100, '#').data(), 100, 65536 + 200), 100);
  ::close(fd);
  // Record 3 still comes from the slot, with its old contents.
  EXPECT_EQ(recordBytes(reader, 3, 1), std::string(100, 'D'));
  EXPECT_EQ(recordBytes(reader, 7, 1), std::string(100, 'H'));  // the second slot
  EXPECT_EQ(recordBytes(reader, 1, 1), std::string(100, 'B'));  // refills the first slot
  // Once the slot has been refilled, the changed record is read from the file.
  EXPECT_EQ(recordBytes(reader, 3, 1), std::string(100, '#'));
  closeFile(reader);
}

TEST_F(DiskFiles, OtherVersionsAndByteOrders) {
  int32_t ident = create("v.mv");
  writeRecords(ident, 1, 2);
  std::string volume = FsIdent::of(ident).disk()->volumes[0].name;
  closeFile(ident);
  std::string file = header("v.mv");
  // Rewrite the images as version 1 (one word fewer in front of the texts).
  std::vector<int32_t> mv = image(file, 0), vr = image(file, 256), dv = image(volume, 0);
  std::vector<int32_t> mv1(64, 0), vr1(64, 0), dv1(64, 0);
  // Version 1 lacks word 6 of the header and word 4 of the volume record, and keeps a volume's
  // first and highest records in words 8 and 9 without word 10, so each text begins one word
  // earlier.
  for (int k = 0; k < 6; ++k) mv1[k] = mv[k];
  for (int k = 7; k < 64; ++k) mv1[k - 1] = mv[k];
  mv1[1] = 1;
  for (int k = 0; k < 4; ++k) vr1[k] = vr[k];
  for (int k = 5; k < 64; ++k) vr1[k - 1] = vr[k];
  vr1[1] = 1;
  for (int k = 0; k < 9; ++k) dv1[k] = dv[k];
  dv1[8] = 1;  // first record
  dv1[9] = 2;  // last record
  for (int k = 11; k < 64; ++k) dv1[k - 1] = dv[k];
  dv1[1] = 1;
  int fd = ::open(file.c_str(), O_WRONLY);
  ::pwrite(fd, mv1.data(), 256, 0);
  ::pwrite(fd, vr1.data(), 256, 256);
  ::close(fd);
  fd = ::open(volume.c_str(), O_WRONLY);
  ::pwrite(fd, dv1.data(), 256, 0);
  ::close(fd);
  int32_t old = open("v.mv", FS_READONLY);
  FsDiskRecord& d = *FsIdent::of(old).disk();
  // Opened read-only, the old images are read in as version 2, with the highest record 2 and the
  // lowest written record 1.
  EXPECT_EQ(d.header[1], 2);
  EXPECT_EQ(d.header[7], 1);
  EXPECT_EQ(d.header[8], 2);
  EXPECT_EQ(FsDisk::textOf(d.header, 48), file);
  EXPECT_EQ(d.volumes[0].record[4], 1);
  EXPECT_EQ(d.volumes[0].record[0], 1);  // from the name's last five characters
  EXPECT_EQ(recordBytes(old, 1, 2), std::string(100, 'B') + std::string(100, 'C'));
  EXPECT_EQ(d.volumes[0].dv[9], 1);
  closeFile(old);

  // The other byte order: numeric words reversed, texts as they are.
  auto swapped = [](std::vector<int32_t> w, std::vector<std::pair<int, int>> ranges) {
    for (auto range : ranges)
      for (int k = range.first; k <= range.second; ++k) w[k] = static_cast<int32_t>(__builtin_bswap32(uint32_t(w[k])));
    return w;
  };
  // Words holding numbers are reversed. Words 12 to 43 of the header, 5 to 36 of a volume record
  // and 11 to 42 of a volume header hold the name texts and stay as they are.
  std::vector<int32_t> smv = swapped(mv, {{0, 11}, {44, 63}}), svr = swapped(vr, {{0, 4}, {37, 63}}),
                       sdv = swapped(dv, {{0, 10}, {43, 63}});
  fd = ::open(file.c_str(), O_WRONLY);
  ::pwrite(fd, smv.data(), 256, 0);
  ::pwrite(fd, svr.data(), 256, 256);
  ::close(fd);
  fd = ::open(volume.c_str(), O_WRONLY);
  ::pwrite(fd, sdv.data(), 256, 0);
  // Six raw bytes are written at the start of record 2, offset 65536 + 100.
  std::string word = "\x01\x02\x03\x04\x05\x06";
  ::pwrite(fd, word.data(), 6, 65536 + 100);
  ::close(fd);
  int32_t foreign = open("v.mv", FS_READONLY);
  EXPECT_TRUE(FsIdent::of(foreign).disk()->byteSwapped);
  EXPECT_EQ(FsIdent::of(foreign).disk()->volumes[0].name, volume);
  char buffer[8];
  int32_t done = 0;
  EXPECT_EQ(readAt(foreign, 2, buffer, 6, done), FS_SUCCESS);
  // The read reverses the first whole word of the data and leaves the two trailing bytes as they
  // are.
  EXPECT_EQ(std::string(buffer, 6), std::string("\x04\x03\x02\x01\x05\x06", 6));
  closeFile(foreign);
  // Opening the swapped file for update fails the call, and nothing stays counted as open.
  EXPECT_EQ(failure([&] { openFile(file, FS_DISK | FS_STATUS); }),
            "FS_readmvh: File is byte swapped, can only open these readonly at present.");
  EXPECT_EQ(FsRoot::get().openDisk, 0);
}

TEST_F(DiskFiles, CorruptHeadersAreRefused) {
  std::string file = header("bad.mv");
  // 256 bytes of text carry no magic word.
  writeFile(file, std::string(256, 'x'));
  EXPECT_EQ(openFile(file, FS_DISK | FS_READONLY | FS_STATUS).status, FS_ERROR);
  EXPECT_EQ(FsRoot::get().errorText, "FS_readmvh: Bad magic number.(MV) This file is corrupted!!! " + file);
  std::vector<int32_t> words(64, 0);
  // A good magic word with version 3 is refused for its version.
  words[0] = static_cast<int32_t>(0x80000002u);
  words[1] = 3;
  writeFile(file, std::string(reinterpret_cast<char*>(words.data()), 256));
  EXPECT_EQ(openFile(file, FS_DISK | FS_READONLY | FS_STATUS).status, FS_ERROR);
  EXPECT_EQ(FsRoot::get().errorText, "FS_readmvh: Bad version number.(MV) " + file);
}

TEST_F(DiskFiles, RenamedHeaderFilesAndMissingVolumes) {
  int32_t ident = create("orig.mv");
  writeRecords(ident, 1, 12);
  std::string second = FsIdent::of(ident).disk()->volumes[1].name;
  closeFile(ident);
  // The header still stores orig.mv, so opening it as moved.mv counts as a wrong rename.
  ASSERT_EQ(::rename(header("orig.mv").c_str(), header("moved.mv").c_str()), 0);
  EXPECT_EQ(openFile(header("moved.mv"), FS_DISK | FS_STATUS).status, FS_OSHIT);
  EXPECT_EQ(FsRoot::get().errorText,
            header("moved.mv") + ": File has been renamed incorrectly from " + header("orig.mv"));
  // With orig.mv a link to moved.mv, the stored name resolves to the same file and the open
  // passes.
  ASSERT_EQ(::symlink(header("moved.mv").c_str(), header("orig.mv").c_str()), 0);
  Opened linked = openFile(header("moved.mv"), FS_DISK | FS_STATUS);  // a link to the same file
  EXPECT_EQ(linked.status, FS_SUCCESS);
  closeFile(linked.ident);
  ::unlink(second.c_str());
  // The missing second volume fails the open, and the error names that volume.
  EXPECT_EQ(openFile(header("moved.mv"), FS_DISK | FS_STATUS).status, FS_NOTFOUND | FS_ERROR);
  EXPECT_EQ(FsRoot::get().errorText, "Volume not found:" + second + " " + header("moved.mv"));
}

TEST_F(DiskFiles, RemovingWithAllVolumes) {
  int32_t ident = create("r.mv");
  writeRecords(ident, 1, 25);
  std::vector<std::string> names;
  for (FsDiskRecord::Volume const& v : FsIdent::of(ident).disk()->volumes) names.push_back(v.name);
  closeFile(ident);
  ASSERT_EQ(names.size(), 3u);
  ::unlink(names[1].c_str());
  // The middle one of three volumes was removed beforehand. Removal still succeeds and only warns
  // about it.
  catchReports();
  int32_t scope = 2, status = 0;
  std::string name = header("r.mv");
  fs_rm_(&scope, name.data(), &status, static_cast<int32_t>(name.size()));
  EXPECT_EQ(status, FS_SUCCESS);
  for (std::string const& n : names) EXPECT_FALSE(exists(n)) << n;
  EXPECT_FALSE(exists(name));
  EXPECT_EQ(reportTexts(), std::vector<std::string>{"FS_unlink:54:Volume not found " + names[1]});

  // A file created with FS_DELETE is removed, with both its volumes, when it is closed.
  int32_t deleted = create("del.mv", 0, FS_DELETE);
  writeRecords(deleted, 1, 12);
  names.clear();
  for (FsDiskRecord::Volume const& v : FsIdent::of(deleted).disk()->volumes) names.push_back(v.name);
  EXPECT_EQ(closeFile(deleted), FS_SUCCESS);
  for (std::string const& n : names) EXPECT_FALSE(exists(n)) << n;
  EXPECT_FALSE(exists(header("del.mv")));

  std::string plain = myDirectory.write("plain", "not a header");
  int32_t type = FS_DISK;
  testing::internal::CaptureStdout();
  // A plain file removed as FS_DISK does not read as a header file, so it is deleted as a plain
  // file.
  fs_remove_(plain.data(), &type, &status, static_cast<int32_t>(plain.size()));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Multi-volumn header corrupted or not a multi-volumn file, force deleting ...\n");
  EXPECT_EQ(status, FS_SUCCESS);
  EXPECT_FALSE(exists(plain));
  type = FS_TAPE;
  // The header file is gone, so even FS_TAPE reports FS_NOTFOUND. For an existing file, FS_TAPE
  // succeeds and deletes nothing.
  fs_remove_(name.data(), &type, &status, static_cast<int32_t>(name.size()));
  EXPECT_EQ(status, FS_NOTFOUND);
  std::string other = myDirectory.write("other", "x");
  fs_remove_(other.data(), &type, &status, static_cast<int32_t>(other.size()));
  EXPECT_EQ(status, FS_SUCCESS);
  EXPECT_TRUE(exists(other));
  // Type 5 is none of the handled types.
  type = 5;
  fs_remove_(other.data(), &type, &status, static_cast<int32_t>(other.size()));
  EXPECT_EQ(status, FS_BADPARAM);
}

TEST_F(DiskFiles, RemovingThroughALinkRemovesOnlyTheLink) {
  int32_t ident = create("t.mv");
  writeRecords(ident, 1, 1);
  std::string volume = FsIdent::of(ident).disk()->volumes[0].name;
  closeFile(ident);
  ::symlink(header("t.mv").c_str(), header("link.mv").c_str());
  catchReports();
  testing::internal::CaptureStdout();
  int32_t scope = 2, status = 0;
  std::string name = header("link.mv");
  // Removing the link name leaves the target header file and its volume, and the link's identity
  // is printed.
  fs_rm_(&scope, name.data(), &status, static_cast<int32_t>(name.size()));
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_FALSE(exists(name));
  EXPECT_TRUE(exists(header("t.mv")));
  EXPECT_TRUE(exists(volume));
  EXPECT_TRUE(reported("The file did not have its data volumes removed."));
  EXPECT_NE(out.find(" Link: "), std::string::npos);
}

TEST_F(DiskFiles, RenamingWithTheVolumes) {
  // The file sits three directories deep, so its volume names use the last three components of its
  // path.
  std::string dir = myDirectory.path() + "/d1/p/q";
  std::filesystem::create_directories(dir);
  Opened o = openFile(dir + "/old", FS_DISK | FS_CREATE | FS_STATUS, 100);
  ASSERT_EQ(o.status, FS_SUCCESS);
  writeRecords(o.ident, 1, 12);
  closeFile(o.ident);
  int32_t status = 0;
  std::string from = dir + "/old", to = dir + "/new";
  // Twelve records make two volumes, and both are renamed along with the header file.
  fs_rename_(from.data(), to.data(), &status, static_cast<int32_t>(from.size()), static_cast<int32_t>(to.size()));
  EXPECT_EQ(status, FS_SUCCESS);
  EXPECT_FALSE(exists(from));
  Opened renamed = openFile(to, FS_DISK | FS_STATUS);  // passes the rename check
  ASSERT_EQ(renamed.status, FS_SUCCESS);
  FsDiskRecord& d = *FsIdent::of(renamed.ident).disk();
  EXPECT_EQ(FsDisk::textOf(d.header, 48), to);
  ASSERT_EQ(d.volumes.size(), 2u);
  std::string first = d.volumes[0].name, second = d.volumes[1].name;
  // "new" is joined to "p" and "q"; the volume's directory and "-V00001" suffix stay.
  EXPECT_EQ(first, myData + "/p-q-new-V00001");
  EXPECT_EQ(recordBytes(renamed.ident, 11, 2), std::string(100, 'L') + std::string(100, 'M'));
  closeFile(renamed.ident);
  // Both volume headers and the second volume record now carry the new names. That record sits
  // after the 256-byte header and the first volume record.
  EXPECT_EQ(text(image(first, 0), 44), to);
  EXPECT_EQ(text(image(second, 0), 44), to);
  EXPECT_EQ(text(image(to, 256 + 256), 20), second);

  std::string plainFrom = myDirectory.write("p1", "plain"), plainTo = myDirectory.file("p2");
  int32_t scope = 1;
  fs_mv_(&scope, plainFrom.data(), plainTo.data(), &status, static_cast<int32_t>(plainFrom.size()),
         static_cast<int32_t>(plainTo.size()));
  EXPECT_EQ(status, FS_SUCCESS);
  EXPECT_EQ(readFile(plainTo), "plain");
  scope = 2;
  std::string moved = dir + "/moved";
  fs_mv_(&scope, to.data(), moved.data(), &status, static_cast<int32_t>(to.size()), static_cast<int32_t>(moved.size()));
  EXPECT_EQ(status, FS_SUCCESS);
  EXPECT_EQ(openFile(moved, FS_DISK | FS_STATUS).status, FS_SUCCESS);
  // The three shapes changedVolumeName handles: three components, a name without a slash, and an
  // old volume with neither directory nor suffix.
  EXPECT_EQ(FsDisk::changedVolumeName("/d1/p/q/new", "/v/x-q-old-V00001"), "/v/p-q-new-V00001");
  EXPECT_EQ(FsDisk::changedVolumeName("new", "/v/x-V00001"), "/v/-V00001");
  EXPECT_EQ(FsDisk::changedVolumeName("/n", "v"), "n");
}

TEST_F(DiskFiles, SizesAndVolumeChecks) {
  int32_t ident = create("z.mv");
  writeRecords(ident, 1, 12);
  int32_t high = 7;
  // For an open disk file the size is the highest record, 12, and the high half is reset from 7 to
  // 0.
  EXPECT_EQ(fs_fsize64_(&ident, " ", &high, 1), 12);  // records, not bytes
  EXPECT_EQ(high, 0);
  EXPECT_EQ(infoTexts(ident, FS_VOLUMES).size(), 5u);
  EXPECT_EQ(infoIntegers(ident, FS_RESIDENT), (std::vector<int32_t>{1, 12}));
  EXPECT_EQ(infoIntegers(ident, FS_POSITION), std::vector<int32_t>{13});
  EXPECT_EQ(infoIntegers(ident, FS_RECLEN), std::vector<int32_t>{100});
  EXPECT_EQ(infoIntegers(ident, FS_FIXOPTS), std::vector<int32_t>{FS_DATA});
  // Record 12 is in volume 2. Record 25 is in no volume, which gives 0.
  EXPECT_EQ(FS_whichv(ident, 12), 2);
  EXPECT_EQ(FS_whichv(ident, 25), 0);
  std::string second = FsIdent::of(ident).disk()->volumes[1].name;
  closeFile(ident);
  ::unlink(second.c_str());
  // Checked by name after its second volume is gone, the report lists that volume.
  std::vector<std::string> check = infoTexts(0, FS_VOLUMES, header("z.mv"));
  ASSERT_EQ(check.size(), 5u);
  EXPECT_EQ(check[0], "F");
  EXPECT_EQ(check[3], second);
  EXPECT_EQ(check[4], "F");
  int32_t none = 0;
  // No ident together with a blank name fails the call.
  EXPECT_EQ(failure([&] { fs_fsize64_(&none, " ", &high, 1); }), "FS_fsize64: Either ident or name must be given.");
}

TEST_F(DiskFiles, VolumeNamesAndTheirClashes) {
  std::string dir = myDirectory.path() + "/u/user1/survey/line7";
  std::filesystem::create_directories(dir);
  // A file already has the first volume's name, so the new volume is expected to take the altered
  // form shown below.
  myDirectory.write("data/survey-line7-shots.mv-V00001", "in the way");
  Opened o = openFile(dir + "/shots.mv", FS_DISK | FS_CREATE | FS_STATUS, 100, 1);
  ASSERT_EQ(o.status, FS_SUCCESS);
  EXPECT_EQ(FsIdent::of(o.ident).disk()->volumes[0].name, myData + "/survey-line7-shots.mv-VV00001");
  closeFile(o.ident);
  std::string thf = myDirectory.path() + "/proj/line/thf";
  std::filesystem::create_directories(thf);
  // With JOB_PROJECT set and the file under a directory named thf, the expected volume name uses
  // P7 instead of directory components.
  setenv("JOB_PROJECT", "site:P7", 1);
  Opened t = openFile(thf + "/x.dat", FS_DISK | FS_CREATE | FS_STATUS, 100, 1);
  ASSERT_EQ(t.status, FS_SUCCESS);
  EXPECT_EQ(FsIdent::of(t.ident).disk()->volumes[0].name, myData + "/tmp-P7-x.dat-V00001");
  closeFile(t.ident);
}

TEST_F(DiskFiles, RoundRobinAndMostFreeSpace) {
  std::string a = myDirectory.path() + "/a", b = myDirectory.path() + "/b", c = myDirectory.path() + "/c";
  for (std::string const& d : {a, b, c}) ::mkdir(d.c_str(), 0755);
  setenv("SG_FS_DATADIR", (a + "@" + b + "@" + c).c_str(), 1);
  setenv("SG_FS_DISKMETHOD", "robin", 1);
  fs_preset_();
  int32_t status = 0;
  sg_open_(" ", &status, 1);
  FsRoot& root = FsRoot::get();
  // Round robin from dataStart 1 begins at the second directory, b, and moves dataStart on each
  // time; after c it wraps to a.
  root.dataStart = 1;
  EXPECT_EQ(FsAreas::findSpace(0, listData, 1000), b + "/");
  EXPECT_EQ(root.dataStart, 2);
  EXPECT_EQ(FsAreas::findSpace(0, listData, 1000), c + "/");
  EXPECT_EQ(FsAreas::findSpace(0, listData, 1000), a + "/");
  // No directory has room for 2^60 bytes, so the result is empty.
  EXPECT_EQ(FsAreas::findSpace(0, listData, int64_t(1) << 60), "");
  root.diskMethodMost = true;
  // With the most-free-space method and equal room everywhere, the first directory is chosen and
  // dataStart returns to 1.
  EXPECT_EQ(FsAreas::findSpace(0, listData, 1000), a + "/");  // equal room: the first
  EXPECT_EQ(root.dataStart, 1);
  char result[128];
  int32_t area = FS_DATA, size = 1000;
  fs_getspace_(result, sizeof result, &area, &size);
  EXPECT_EQ(FixedText::trimmed(result, sizeof result), a + "/");
  area = 5;
  // Area 5, a zero size, area 3, and neither disk nor area each fail the call.
  EXPECT_EQ(failure([&] { fs_getspace_(result, sizeof result, &area, &size); }), "FS_getspace: Area argument is invalid.");
  int32_t megabytes = 0;
  EXPECT_EQ(failure([&] { FS_makespace(megabytes, FS_DATA, "", &status); }),
            "FS_makespace: Negative or zero space requested.");
  EXPECT_EQ(failure([&] { FS_makespace(1, 3, "", &status); }), "FS_makespace: Bad area argument.");
  EXPECT_EQ(failure([&] { FS_makespace(1, 0, "", &status); }), "FS_makespace: Disk or area must be supplied.");
  // No operator daemon is configured: the request for space fails.
  EXPECT_EQ(FS_makespace(5, 0, "/disk5", &status), FS_ABORT);
  EXPECT_EQ(root.errorText, "Needed    5 Mbytes disk space.");
  int32_t data = FS_DATA;
  EXPECT_GT(fs_totspace_(&data), 0);
}

TEST_F(DiskFiles, WritesBeyondAFixedSize) {
  // With FS_NOEXTEND and 100 records, the file is laid out at once as ten volumes, and word 6
  // holds the limit.
  Opened o = openFile(header("fixed.mv"), FS_DISK | FS_CREATE | FS_NOEXTEND | FS_STATUS, 100, 100);
  ASSERT_EQ(o.status, FS_SUCCESS);
  FsDiskRecord& d = *FsIdent::of(o.ident).disk();
  EXPECT_EQ(d.header[6], 100);
  EXPECT_EQ(d.volumes.size(), 10u);
  int32_t done = 0;
  std::string two(200, 'x');
  // Records 100 and 101 reach past the 100-record limit.
  EXPECT_EQ(writeAt(o.ident, 100, two.data(), 200, done), FS_BADRECNUM);
  EXPECT_EQ(FsIdent::of(o.ident).errorText, "Trying to write record         100, beyond limit of         100 records.");
  // Pointed at the record past the limit, a sequential write returns FS_ENDVOLUME with done -1 and
  // does not advance. With failMode -1, the same write returns success, still with done -1.
  d.nextRecord = 101;
  EXPECT_EQ(writeAt(o.ident, 0, two.data(), 100, done), FS_ENDVOLUME);
  EXPECT_EQ(done, -1);
  EXPECT_EQ(d.nextRecord, 101);
  FsIdent::of(o.ident).failMode = -1;
  EXPECT_EQ(writeAt(o.ident, 0, two.data(), 100, done), FS_SUCCESS);
  EXPECT_EQ(done, -1);
  FsIdent::of(o.ident).failMode = 0;
  closeFile(o.ident);
}

TEST_F(DiskFiles, PartialReadsOfRecordRanges) {
  int32_t ident = create("part.mv");
  // Byte k of record r is r * 10 + k % 10, so offset 4 of record r holds r * 10 + 4.
  std::string bytes;
  for (int r = 1; r <= 12; ++r)
    for (int k = 0; k < 100; ++k) bytes.push_back(static_cast<char>(r * 10 + k % 10));
  int32_t done = 0;
  ASSERT_EQ(writeAt(ident, 1, bytes.data(), 1200, done), FS_SUCCESS);
  // A request for 1 word is raised to 25, one 100-byte record; 100 words hold four records.
  EXPECT_EQ(setInfo(ident, FS_PARTIALBUF, {1}), FS_SUCCESS);
  EXPECT_EQ(FsIdent::of(ident).disk()->partialWords, 25);
  EXPECT_EQ(setInfo(ident, FS_PARTIALBUF, {100}), FS_SUCCESS);  // four records a buffer
  char buffer[40];
  int32_t offset = 4, count = 4, first = 1, last = 10, status = 0;
  // Reads 4 bytes at offset 4 from each of records 1 to 10, 40 bytes in all. The buffer loads four
  // records at a time, so the last load holds records 9 and 10.
  fs_partialr_(&ident, &offset, &count, &first, &last, buffer, &done, &status);
  EXPECT_EQ(status, FS_SUCCESS);
  EXPECT_EQ(done, 40);
  for (int r = 1; r <= 10; ++r) EXPECT_EQ(buffer[(r - 1) * 4], static_cast<char>(r * 10 + 4)) << r;
  FsDiskRecord& d = *FsIdent::of(ident).disk();
  EXPECT_EQ(d.partialFirst, 9);
  EXPECT_EQ(d.partialLast, 10);
  // Held records are served without a file read: change them behind its back.
  std::string volume = d.volumes[0].name;
  // Record 9 starts at 65536 + 800. Its first bytes change on disk while the buffer still holds
  // the record, so the read returns the held value 90.
  int fd = ::open(volume.c_str(), O_WRONLY);
  ::pwrite(fd, "????????", 8, 65536 + 8 * 100);
  ::close(fd);
  first = 9;
  last = 10;
  offset = 0;
  done = 0;
  fs_partialr_(&ident, &offset, &count, &first, &last, buffer, &done, &status);
  EXPECT_EQ(buffer[0], static_cast<char>(90));
  struct Case {
    int32_t offset, count;
    int32_t status;
    char const* text;
  } const refused[] = {
      {2, 4, FS_BADPARAM, "Offset           2 must be a multiple of 4."},
      {100, 4, FS_BADPARAM | FS_BADRECNUM, "offset+nbytes         104 must be within record size         100."},
      {-4, 4, FS_BADPARAM, "offset          -4 must be within record size         100."},
      {96, 8, FS_BADRECNUM, "offset+nbytes         104 must be within record size         100."},
      {0, 6, FS_BADPARAM, "NBytes           6 must be a multiple of 4."},
  };
  // Offsets and counts must be multiples of 4 and stay inside the 100-byte record. Each case
  // checks the status and the error text left last; an offset of 100 sets both FS_BADPARAM and
  // FS_BADRECNUM.
  for (Case const& c : refused) {
    offset = c.offset;
    count = c.count;
    fs_partialr_(&ident, &offset, &count, &first, &last, buffer, &done, &status);
    EXPECT_EQ(status, c.status) << c.text;
    EXPECT_EQ(FsIdent::of(ident).errorText, c.text);
  }
  d.partialWords = 10;  // a buffer smaller than one record
  d.partial.clear();
  offset = 0;
  count = 4;
  // A 40-byte buffer cannot hold one record, so the read is refused.
  fs_partialr_(&ident, &offset, &count, &first, &last, buffer, &done, &status);
  EXPECT_EQ(status, FS_BADPARAM);
  closeFile(ident);
}

TEST_F(DiskFiles, ScratchFilesOnTheScratchArea) {
  setenv("SG_FS_SCRATCHDIR", myData.c_str(), 1);
  Opened o = openFile("????", FS_DISK | FS_CREATE | FS_STATUS, 100, 2);
  ASSERT_EQ(o.status, FS_SUCCESS);
  std::string volume = FsIdent::of(o.ident).disk()->volumes[0].name;
  EXPECT_TRUE(exists(volume));
  EXPECT_EQ(closeFile(o.ident), FS_SUCCESS);
  EXPECT_FALSE(exists(volume));
  EXPECT_FALSE(exists(o.name));
  // A scratch file may only use the scratch area, so FS_DATA is refused.
  EXPECT_EQ(openFile("????", FS_DISK | FS_CREATE | FS_DATA | FS_STATUS, 100).status, FS_BADPARAM);
}

TEST_F(DiskFiles, KeptVolumesAndExplicitExtension) {
  // Volume descriptors are kept open after use.
  setenv("SG_FS_KEEPOPEN", "yes", 1);
  int32_t ident = create("k.mv");
  // 25 records make three volumes.
  writeRecords(ident, 1, 25);
  FsDiskRecord& d = *FsIdent::of(ident).disk();
  EXPECT_TRUE(d.keepVolumes);
  recordBytes(ident, 1, 1);
  recordBytes(ident, 15, 1);
  recordBytes(ident, 2, 1);
  int kept = 0;
  for (FsDiskRecord::Kept const& k : d.kept) kept += k.position != 0;
  EXPECT_EQ(kept, 3);  // the current volume stays listed
  int32_t minus2 = -2, status = 0;
  // -2 closes volumes 1 and 2, leaving only volume 3 kept.
  fs_dvall_(&ident, &minus2, &status);
  kept = 0;
  for (FsDiskRecord::Kept const& k : d.kept) kept += k.position != 0;
  EXPECT_EQ(kept, 1);
  int32_t record = 31, bytes = 500;
  // Record 31 with 500 bytes of 100-byte records extends the file to record 35, which reads as
  // zeros.
  fs_expand_(&ident, &record, &bytes, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(d.header[8], 35);
  EXPECT_EQ(recordBytes(ident, 35, 1), std::string(100, '\0'));
  EXPECT_EQ(closeFile(ident), FS_SUCCESS);
}

TEST_F(DiskFiles, VolumesThatAreNotTheFilesOwnAreNeverActedOn) {
  // The second volume record of a header names a file that is not that
  // volume: a plain file, a volume of another file, or the file's own first
  // volume (whose number is 1). Removal, an update and a rename each check
  // the volume's own header first, leave the file untouched and fail.
  catchReports();
  char const* const victims[] = {"a plain file", "another file's volume", "the file's first volume"};
  char const* const operations[] = {"remove", "update", "rename"};
  for (int which = 0; which < 3; ++which) {
    for (int operation = 0; operation < 3; ++operation) {
      SCOPED_TRACE(std::string(victims[which]) + ", " + operations[operation]);
      std::string tag = std::to_string(which) + std::to_string(operation);
      int32_t ident = create("a" + tag + ".mv");
      writeRecords(ident, 1, 15);  // two volumes of 10 records
      std::vector<std::vector<int32_t>> before = volumes(ident);
      ASSERT_EQ(before.size(), 2u);
      std::string first = FsIdent::of(ident).disk()->volumes[0].name;
      ASSERT_EQ(closeFile(ident), FS_SUCCESS);
      int32_t other = create("b" + tag + ".mv");
      writeRecords(other, 1, 1);
      std::string othersVolume = FsIdent::of(other).disk()->volumes[0].name;
      ASSERT_EQ(closeFile(other), FS_SUCCESS);
      std::string victim = which == 0 ? myDirectory.write("victim" + tag, std::string(300, 'v'))
                                      : which == 1 ? othersVolume : first;
      std::string file = header("a" + tag + ".mv");
      std::string field = victim;
      // The 128-byte name field at byte 20 of the second volume record, after the 256-byte header
      // and the first record, takes the victim's name padded with blanks.
      field.resize(128, ' ');
      int fd = ::open(file.c_str(), O_WRONLY);
      ASSERT_EQ(::pwrite(fd, field.data(), 128, 256 + 256 + 20), 128);
      ::close(fd);
      std::string victimBytes = readFile(victim), firstBytes = readFile(first);
      reports().clear();

      int32_t status = 0;
      if (operation == 0) {
        int32_t scope = 2;
        fs_rm_(&scope, file.data(), &status, static_cast<int32_t>(file.size()));
        EXPECT_TRUE(exists(file));
        EXPECT_TRUE(reported(victim)) << testing::PrintToString(reportTexts());
      } else if (operation == 1) {
        int32_t update = open("a" + tag + ".mv");
        // Record 12 lies in the second volume, so the update must open it and finds a header that
        // is not the file's.
        status = writeRecords(update, 12, 1);
        EXPECT_NE(FsIdent::of(update).errorText.find(victim), std::string::npos) << FsIdent::of(update).errorText;
        EXPECT_EQ(closeFile(update), FS_SUCCESS);
      } else {
        int32_t scope = 2;
        std::string to = header("c" + tag + ".mv");
        fs_mv_(&scope, file.data(), to.data(), &status, static_cast<int32_t>(file.size()),
               static_cast<int32_t>(to.size()));
        EXPECT_TRUE(exists(file));
        EXPECT_FALSE(exists(to));
        EXPECT_TRUE(reported(victim)) << testing::PrintToString(reportTexts());
      }
      // Each operation fails with FS_ERROR, and neither the victim nor the file's first volume
      // changes.
      EXPECT_EQ(status & FS_ERROR, FS_ERROR) << names(status);
      EXPECT_EQ(readFile(victim), victimBytes);
      EXPECT_EQ(readFile(first), firstBytes);
    }
  }
}

TEST_F(DiskFiles, HeaderLengthsOtherThanTheFormatsAreRefused) {
  // The MV header and each volume record take 256 bytes; a data volume's
  // records start at a multiple of 65536. A header that says otherwise is a
  // corrupt file, refused before anything is read on its word.
  int32_t ident = create("h.mv");
  writeRecords(ident, 1, 2);
  std::string volume = FsIdent::of(ident).disk()->volumes[0].name;
  ASSERT_EQ(closeFile(ident), FS_SUCCESS);
  std::string file = header("h.mv"), mvImage = readFile(file), dvImage = readFile(volume).substr(0, 256);
  struct Case {
    char const* what;
    std::string const* target;
    int64_t offset;  // of the word
    int32_t value;
    char const* text;
  };
  // Byte 44 of the header file is word 11, the volume record length. Byte 8 is word 2, the header
  // length. Byte 8 of a volume is its header length.
  std::vector<Case> cases = {
      {"volume record length 8", &file, 44, 8, "FS_readmvh: Bad header lengths.(MV)"},
      {"volume record length 255", &file, 44, 255, "FS_readmvh: Bad header lengths.(MV)"},
      {"MV header length 0", &file, 8, 0, "FS_readmvh: Bad header lengths.(MV)"},
      {"DV header length 0", &volume, 8, 0, "FS_dvhread: Bad header length 0 (DV)"},
      {"DV header length 100", &volume, 8, 100, "FS_dvhread: Bad header length 100 (DV)"},
      {"DV header length 65537", &volume, 8, 65537, "FS_dvhread: Bad header length 65537 (DV)"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    int fd = ::open(c.target->c_str(), O_WRONLY);
    ASSERT_EQ(::pwrite(fd, &c.value, 4, c.offset), 4);
    ::close(fd);
    Opened o = openFile(file, FS_DISK | FS_READONLY | FS_STATUS);
    int32_t status = o.status;
    std::string text = FsRoot::get().errorText;
    // A bad volume header is found only when the volume is opened, so those cases fail at the read
    // of record 1.
    if (status == FS_SUCCESS) {
      char buffer[100];
      int32_t done = 0;
      status = readAt(o.ident, 1, buffer, 100, done);
      text = FsIdent::of(o.ident).errorText;
      EXPECT_EQ(closeFile(o.ident), FS_SUCCESS);
    }
    EXPECT_EQ(status & FS_ERROR, FS_ERROR) << names(status);
    EXPECT_NE(text.find(c.text), std::string::npos) << text;
    // The original images are put back before the next case.
    writeFile(file, mvImage);
    fd = ::open(volume.c_str(), O_WRONLY);
    ASSERT_EQ(::pwrite(fd, dvImage.data(), 256, 0), 256);
    ::close(fd);
  }
  int32_t again = open("h.mv", FS_READONLY);  // the images put back
  EXPECT_EQ(recordBytes(again, 1, 2), std::string(100, 'B') + std::string(100, 'C'));
  EXPECT_EQ(closeFile(again), FS_SUCCESS);
}
