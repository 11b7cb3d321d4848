// The POSIX-shaped file interface over the file system: option words,
// reads and their end, seeks with POSIX results (also past 2 GiB), writes,
// closes and the status record.
#include "stores/trace/Yfswrapper.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "baselib/fs/testing/FsTestSupport.h"
#include "utility/testing/TestSupport.h"

namespace {

using Fs::FS_OPTIONS;

class Yfswrapper : public QuietTest {
 protected:
  // A file of n bytes, byte k being k % 251.
  std::string pattern(char const* name, int n) {
    std::string bytes;
    for (int k = 0; k < n; ++k) bytes += static_cast<char>(k % 251);
    return directory.write(name, bytes);
  }

  // The next count bytes read, as text; "=<result>" when the read gives no bytes.
  static std::string next(int32_t handle, int32_t count) {
    std::vector<char> buffer(static_cast<size_t>(count > 0 ? count : 1));
    int32_t const got = ZOVFSread(handle, buffer.data(), count);
    return got > 0 ? std::string(buffer.data(), static_cast<size_t>(got)) : "=" + std::to_string(got);
  }

  // The value of the next byte read, -1 for none.
  static int nextByte(int32_t handle) {
    unsigned char byte = 0;
    return ZOVFSread(handle, &byte, 1) == 1 ? byte : -1;
  }

  TestDirectory directory;
};

}  // namespace

TEST_F(Yfswrapper, OpenFlagsChooseTheOptionWord) {
  struct Case {
    int32_t flags;
    int32_t option;
  };
  Case const cases[] = {
      {O_RDONLY, 0x800C02},
      {O_RDONLY | O_CREAT, 0x800C02},  // read only: never created
      {O_RDWR, 0x800402},
      {O_WRONLY, 0x800402},
      {O_RDWR | O_CREAT | O_TRUNC, 0x800502},  // truncation adds nothing
      {O_WRONLY | O_CREAT | O_APPEND, 0x800502},
  };
  std::string const file = pattern("f", 10);
  for (Case const& c : cases) {
    int32_t const handle = ZOVFSopen3(file.c_str(), c.flags, 0644);
    ASSERT_GT(handle, 0) << std::hex << c.flags;
    EXPECT_EQ(FsTest::infoIntegers(handle, FS_OPTIONS), std::vector<int32_t>{c.option}) << std::hex << c.flags;
    EXPECT_EQ(ZOVFSclose(handle), 0);
  }
  // Without the create bit a missing file stays missing; with it, it is made.
  std::string const missing = directory.file("missing");
  EXPECT_EQ(ZOVFSopen2(missing.c_str(), O_RDONLY), -1);
  EXPECT_EQ(ZOVFSopen2(missing.c_str(), O_RDWR), -1);
  EXPECT_FALSE(FsTest::exists(missing));
  int32_t const made = ZOVFSopen2(missing.c_str(), O_RDWR | O_CREAT);
  ASSERT_GT(made, 0);
  EXPECT_EQ(ZOVFSclose(made), 0);
  EXPECT_TRUE(FsTest::exists(missing));
}

TEST_F(Yfswrapper, ReadsGiveZeroAtTheEndAndMinusOneOnError) {
  int32_t const handle = ZOVFSopen2(directory.write("f", "0123456789").c_str(), O_RDONLY);
  ASSERT_GT(handle, 0);
  EXPECT_EQ(next(handle, 4), "0123");
  EXPECT_EQ(next(handle, 0), "=0");
  EXPECT_EQ(next(handle, 100), "456789");
  EXPECT_EQ(next(handle, 100), "=0");
  EXPECT_EQ(next(handle, 3), "=0");
  EXPECT_EQ(next(handle, -1), "=-1");
  EXPECT_EQ(ZOVFSclose(handle), 0);
  EXPECT_EQ(next(handle, 4), "=-1");  // no longer an ident
  EXPECT_EQ(next(12345, 4), "=-1");
}

TEST_F(Yfswrapper, ReadsNeverTouchTheCallersBytesPastWhatWasRead) {
  int32_t const handle = ZOVFSopen2(directory.write("f", "abcdefghijk").c_str(), O_RDONLY);
  ASSERT_GT(handle, 0);
  // Buffers of exactly the count (AddressSanitizer watches their ends).
  std::unique_ptr<char[]> three(new char[3]);
  EXPECT_EQ(ZOVFSread(handle, three.get(), 3), 3);
  EXPECT_EQ(std::string(three.get(), 3), "abc");
  std::unique_ptr<char[]> seven(new char[7]);
  EXPECT_EQ(ZOVFSread(handle, seven.get(), 7), 7);
  EXPECT_EQ(std::string(seven.get(), 7), "defghij");
  // A short read leaves the rest of the buffer as it was.
  char buffer[8];
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(ZOVFSlseek(handle, 6, 0), 0);
  EXPECT_EQ(ZOVFSread(handle, buffer, 7), 5);
  EXPECT_EQ(std::string(buffer, 8), "ghijkxxx");
  EXPECT_EQ(ZOVFSclose(handle), 0);
}

TEST_F(Yfswrapper, SeeksLandWherePosixWouldAndAnswerZero) {
  int32_t const handle = ZOVFSopen2(pattern("f", 1000).c_str(), O_RDONLY);
  ASSERT_GT(handle, 0);
  EXPECT_EQ(ZOVFSlseek(handle, 0, 0), 0);
  EXPECT_EQ(nextByte(handle), 0);  // the first byte
  EXPECT_EQ(ZOVFSlseek(handle, 500, 0), 0);
  EXPECT_EQ(nextByte(handle), 500 % 251);
  EXPECT_EQ(next(handle, 9).size(), 9u);  // at 510
  EXPECT_EQ(ZOVFSlseek(handle, -100, 1), 0);
  EXPECT_EQ(nextByte(handle), 410 % 251);  // exactly 100 bytes back
  EXPECT_EQ(ZOVFSlseek(handle, 0, 1), 0);
  EXPECT_EQ(nextByte(handle), 411 % 251);
  EXPECT_EQ(ZOVFSlseek(handle, 89, 1), 0);
  EXPECT_EQ(nextByte(handle), 501 % 251);
  EXPECT_EQ(ZOVFSlseek(handle, 0, 2), 0);  // at the size
  EXPECT_EQ(next(handle, 4), "=0");
  EXPECT_EQ(ZOVFSlseek(handle, -1, 2), 0);
  EXPECT_EQ(nextByte(handle), 999 % 251);
  EXPECT_EQ(ZOVFSlseek(handle, 24, 2), 0);  // past the end, as POSIX allows
  EXPECT_EQ(next(handle, 4), "=0");
  // A position before the start is refused and the position stays.
  EXPECT_EQ(ZOVFSlseek(handle, 100, 0), 0);
  EXPECT_EQ(ZOVFSlseek(handle, -1, 0), -1);
  EXPECT_EQ(ZOVFSlseek(handle, -101, 1), -1);
  EXPECT_EQ(ZOVFSlseek(handle, -1001, 2), -1);
  EXPECT_EQ(ZOVFSlseek(handle, INT64_MAX, 2), -1);
  EXPECT_EQ(ZOVFSlseek(handle, INT64_MAX, 1), -1);
  EXPECT_EQ(ZOVFSlseek(handle, INT64_MAX, 0), -1);
  EXPECT_EQ(nextByte(handle), 100);
  EXPECT_EQ(ZOVFSlseek(12345, 0, 0), -1);
  EXPECT_EQ(ZOVFSclose(handle), 0);
}

TEST_F(Yfswrapper, PositionsTheFileSystemRefusesGiveMinusOne) {
  std::string const fifo = directory.file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  int32_t const handle = ZOVFSopen2(fifo.c_str(), O_RDWR);  // no blocking: the handle is its own writer
  ASSERT_GT(handle, 0);
  testing::internal::CaptureStdout();  // the file system prints what lseek answered
  EXPECT_EQ(ZOVFSlseek(handle, 0, 0), -1);
  EXPECT_EQ(ZOVFSlseek(handle, int64_t(5) << 32, 0), -1);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(ZOVFSwrite(handle, "pipe", 4), 4);
  EXPECT_EQ(next(handle, 4), "pipe");
  EXPECT_EQ(ZOVFSclose(handle), 0);
}

TEST_F(Yfswrapper, WritesClosesAndTheStatusRecord) {
  std::string const file = directory.file("w");
  int32_t const handle = ZOVFSopen2(file.c_str(), O_RDWR | O_CREAT | O_TRUNC);
  ASSERT_GT(handle, 0);
  EXPECT_EQ(ZOVFSwrite(handle, "hello world", 11), 11);
  EXPECT_EQ(ZOVFSwrite(handle, "", 0), 0);
  EXPECT_EQ(ZOVFSlseek(handle, 6, 0), 0);
  EXPECT_EQ(ZOVFSwrite(handle, "WORLD", 5), 5);
  EXPECT_EQ(ZOVFSlseek(handle, 0, 0), 0);
  EXPECT_EQ(next(handle, 20), "hello WORLD");

  struct stat record;
  std::memset(&record, 0xAB, sizeof record);
  EXPECT_EQ(ZOVFSfstat(handle, &record), 0);
  struct stat expected;
  std::memset(&expected, 0, sizeof expected);
  expected.st_size = 11;
  EXPECT_EQ(std::memcmp(&record, &expected, sizeof record), 0);  // only the size is set

  EXPECT_EQ(ZOVFSclose(handle), 0);
  EXPECT_EQ(FsTest::readFile(file), "hello WORLD");  // kept
  EXPECT_EQ(ZOVFSclose(handle), -1);
  EXPECT_EQ(ZOVFSfstat(handle, &record), -1);
  EXPECT_EQ(ZOVFSwrite(handle, "x", 1), -1);

  int32_t const reader = ZOVFSopen2(file.c_str(), O_RDONLY);
  EXPECT_EQ(ZOVFSwrite(reader, "x", 1), -1);  // opened read only
  EXPECT_EQ(ZOVFSclose(reader), 0);
}

TEST_F(Yfswrapper, SparseFilePastTwoGigabytes) {
  std::string const file = directory.file("sparse");
  int32_t const handle = ZOVFSopen2(file.c_str(), O_RDWR | O_CREAT);
  ASSERT_GT(handle, 0);
  int64_t const far = (int64_t(3) << 30) + 10;  // 3 GiB and 10 bytes
  EXPECT_EQ(ZOVFSlseek(handle, far, 0), 0);
  EXPECT_EQ(ZOVFSwrite(handle, "tail", 4), 4);
  struct stat record;
  EXPECT_EQ(ZOVFSfstat(handle, &record), 0);
  EXPECT_EQ(record.st_size, far + 4);
  EXPECT_EQ(ZOVFSlseek(handle, -4, 1), 0);
  EXPECT_EQ(next(handle, 4), "tail");
  EXPECT_EQ(ZOVFSlseek(handle, -8, 2), 0);
  EXPECT_EQ(next(handle, 8), std::string(4, '\0') + "tail");
  EXPECT_EQ(next(handle, 8), "=0");
  EXPECT_EQ(ZOVFSlseek(handle, (int64_t(1) << 31) - 2, 0), 0);  // across the 2 GiB line
  EXPECT_EQ(ZOVFSwrite(handle, "2GiB", 4), 4);
  EXPECT_EQ(ZOVFSlseek(handle, -6, 1), 0);
  EXPECT_EQ(next(handle, 8), std::string(2, '\0') + "2GiB" + std::string(2, '\0'));
  EXPECT_EQ(ZOVFSlseek(handle, -(int64_t(1) << 32), 2), -1);  // 4 GiB back from the end: before the start
  EXPECT_EQ(ZOVFSclose(handle), 0);
  EXPECT_EQ(FsTest::fileSize(file), far + 4);
}
