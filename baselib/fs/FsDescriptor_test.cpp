// The descriptor layer: open modes and errors, bounded reads, writes to full
// file systems, positions past 2 GiB, sizes and closes.
#include "baselib/fs/FsDescriptor.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/time.h>

#include "baselib/fs/testing/FsTestSupport.h"

using namespace FsTest;

namespace {

// A prepared ident for the descriptor routines to file their texts in.
int32_t preparedIdent() {
  // Calls fs_preset_ and then makes a fresh ident under the root's id. The routines under test
  // file their error texts in that ident.
  fs_preset_();
  return fs_newcmn_(&FsRoot::get().id);
}

// The text the last failing routine filed for the ident. The tests compare it in full or by its
// opening characters.
std::string errorOf(int32_t ident) { return FsIdent::of(ident).errorText; }

void onAlarm(int) {}

// Rings the handler every 5 ms without SA_RESTART, so that a blocked call
// is interrupted, while f runs; f's result.
template <class F>
int withAlarms(void (*handler)(int), F f) {
  // The zeroed action leaves sa_flags without SA_RESTART, so a blocked open or read returns with
  // EINTR instead of being resumed by the kernel.
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  sigaction(SIGALRM, &action, nullptr);
  // The first ring comes after 5000 µs (5 ms), then one every 5 ms for as long as f runs.
  itimerval every{{0, 5000}, {0, 5000}};
  setitimer(ITIMER_REAL, &every, nullptr);
  int result = f();
  // The timer stops before returning so later calls in the same process are not interrupted. The
  // handler itself stays installed.
  itimerval off{{0, 0}, {0, 0}};
  setitimer(ITIMER_REAL, &off, nullptr);
  return result;
}

// The pipe whose writing end the alarm fills on its third ring.
int theAlarmPipe = -1;
// Counts the alarm rings. The pipe gets its four bytes only on the third ring, so the first two
// interrupt a read that is still waiting on an empty pipe.
int theRings = 0;
void ringAndFill(int) {
  if (++theRings == 3) (void)!::write(theAlarmPipe, "data", 4);
}

}  // namespace

TEST(FsDescriptor, OpenModesAndTheirErrors) {
  TestDirectory directory;
  int32_t ident = preparedIdent();
  int32_t fd = -1, status = 0;
  // Mode 5 is none of 1 to 4. The status becomes exactly FS_OSHIT, the descriptor becomes 0, and
  // the text names the unknown option.
  FS_copen(ident, directory.file("x").c_str(), 5, &fd, &status);
  EXPECT_EQ(status, FS_OSHIT);
  EXPECT_EQ(fd, 0);
  EXPECT_EQ(errorOf(ident), "Unknown option in FS_copen");

  status = FS_INUSE;  // the unknown mode sets the word, other failures add to it
  // Mode 7 is also unknown. It replaces the FS_INUSE bit already in the word rather than adding to
  // it.
  FS_copen(ident, directory.file("x").c_str(), 7, &fd, &status);
  EXPECT_EQ(status, FS_OSHIT);

  status = 0;
  // A missing file opened read only gives FS_NOTFOUND. The text is the routine name, the path and
  // a trailing colon.
  FS_copen(ident, directory.file("missing").c_str(), 2, &fd, &status);
  EXPECT_EQ(status, FS_NOTFOUND);
  EXPECT_EQ(errorOf(ident), "FS_copen:" + directory.file("missing") + ":");

  std::string file = directory.write("plain", "data");
  status = 0;
  // Using a regular file as a directory makes open fail with errno 20, which is reported as
  // FS_BADNAME together with the errno and its system text.
  FS_copen(ident, (file + "/below").c_str(), 2, &fd, &status);
  EXPECT_EQ(status, FS_BADNAME);
  EXPECT_EQ(errorOf(ident), "FS_copen: " + file + "/below errno=20 Not a directory");
  status = 0;
  // The system refuses to open the directory itself for reading and writing (mode 4), and that
  // also gives FS_BADNAME.
  FS_copen(ident, directory.path().c_str(), 4, &fd, &status);
  EXPECT_EQ(status, FS_BADNAME);

  status = 0;
  // Mode 1 creates the file. A descriptor above 0 comes back with close-on-exec set, so programs
  // started later do not inherit it.
  FS_copen(ident, directory.file("new").c_str(), 1, &fd, &status);
  ASSERT_EQ(status, 0);
  EXPECT_GT(fd, 0);
  EXPECT_EQ(fcntl(fd, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
  EXPECT_EQ(::write(fd, "abc", 3), 3);
  ::close(fd);
  status = 0;
  // Mode 3 appends: the two bytes land after the three written before, giving abcde.
  FS_copen(ident, directory.file("new").c_str(), 3, &fd, &status);
  EXPECT_EQ(::write(fd, "de", 2), 2);
  ::close(fd);
  EXPECT_EQ(readFile(directory.file("new")), "abcde");
  status = 0;
  FS_copen(ident, directory.file("new").c_str(), 1, &fd, &status);  // create truncates
  ::close(fd);
  EXPECT_EQ(fileSize(directory.file("new")), 0);
}

TEST(FsDescriptor, ProtectedFilesForAnUnprivilegedUser) {
  TestDirectory directory;
  std::string file = directory.write("secret", "x");
  ::chmod(file.c_str(), 0);
  ::chmod(directory.path().c_str(), 0755);
  // The file has no permission bits while its directory stays searchable, so only the check on the
  // file fails. The child drops privileges first, and it returns 2 when it cannot.
  int code = inChild([&] {
    if (!dropPrivileges()) return 2;
    int32_t ident = preparedIdent(), fd = 0, status = 0;
    FS_copen(ident, file.c_str(), 2, &fd, &status);
    return status == FS_PROTECTED && errorOf(ident) == "File " + file + " is protected." ? 0 : 1;
  });
  EXPECT_EQ(code, 0);
}

TEST(FsDescriptor, TooManyOpenFilesListsTheOpenFiles) {
  TestDirectory directory;
  std::string file = directory.write("f", "x");
  std::string out = directory.file("out");
  // Running in a child keeps the lowered limit and the captured stdout away from the test process.
  int code = inChild([&] {
    int32_t ident = preparedIdent(), fd = 0, status = 0;
    testing::internal::CaptureStdout();
    // Every descriptor below the next free one is in use: the next open fails.
    int next = ::dup(0);
    ::close(next);
    rlimit old;
    ::getrlimit(RLIMIT_NOFILE, &old);
    // dup returned the lowest free descriptor. If 0 to 6 are open, next is 7, and a limit of 7
    // leaves no number for the open. The hard limit is kept so the old soft limit can be restored.
    rlimit limit{static_cast<rlim_t>(next), old.rlim_max};
    ::setrlimit(RLIMIT_NOFILE, &limit);
    FS_copen(ident, file.c_str(), 2, &fd, &status);
    ::setrlimit(RLIMIT_NOFILE, &old);
    std::string listed = testing::internal::GetCapturedStdout();
    // Besides FS_OSHIT and its text, FS_copen prints a list of the open disk files on stdout, and
    // the capture holds that list.
    return status == FS_OSHIT && errorOf(ident) == "FS_copen: The process has too many files open." &&
                   listed.find("List of all open FS_DISK files") != std::string::npos
               ? 0
               : 1;
  });
  EXPECT_EQ(code, 0);
}

TEST(FsDescriptor, TenInterruptedOpensAreAFailure) {
  TestDirectory directory;
  std::string fifo = directory.file("fifo");
  // A FIFO opened for reading blocks until a writer appears, and none ever does here.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  int code = inChild([&] {
    int32_t ident = preparedIdent(), fd = -1, status = 0;
    withAlarms(onAlarm, [&] {  // the blocked open is interrupted
      FS_copen(ident, fifo.c_str(), 2, &fd, &status);
      return 0;
    });
    // After ten interrupted attempts FS_copen gives up: the status is FS_OSHIT, the descriptor 0,
    // and the text names the FIFO.
    return status == FS_OSHIT && fd == 0 && errorOf(ident) == "FS_copen: Interrupted ten times opening " + fifo + "."
               ? 0
               : 1;
  });
  EXPECT_EQ(code, 0);
}

TEST(FsDescriptor, InterruptedReadsAreResumed) {
  // A read that waits on an empty pipe is interrupted by two alarms before
  // the third one puts the data in.
  int code = inChild([&] {
    int32_t ident = preparedIdent();
    int fds[2];
    if (::pipe(fds) != 0) return 2;
    // The alarm handler writes to this end while the read waits on the other.
    theAlarmPipe = fds[1];
    char buffer[4];
    int32_t done = 0, status = 0;
    withAlarms(ringAndFill, [&] {  // the blocked read is interrupted
      FS_cread(ident, fds[0], buffer, 4, 0, &done, &status);
      return 0;
    });
    // theRings of at least 3 shows the read stayed blocked through two interruptions and still
    // completed, rather than failing.
    return status == 0 && done == 4 && std::string(buffer, 4) == "data" && theRings >= 3 ? 0 : 1;
  });
  EXPECT_EQ(code, 0);
}

TEST(FsDescriptor, NewFilesTakeTheirModeFromTheUmask) {
  TestDirectory directory;
  int32_t ident = preparedIdent();
  // Umask 022 clears the group and other write bits, so the file that mode 1 creates ends up as
  // 0644.
  mode_t old = ::umask(022);
  int32_t fd = -1, status = 0;
  FS_copen(ident, directory.file("new").c_str(), 1, &fd, &status);
  ::umask(old);
  ASSERT_EQ(status, 0);
  FS_cclose(ident, fd, &status);
  struct stat s;
  ASSERT_EQ(::stat(directory.file("new").c_str(), &s), 0);
  EXPECT_EQ(s.st_mode & 0777, 0644u);
}

TEST(FsDescriptor, ReadsStopAtTheEndOfTheFileWithoutStatus) {
  TestDirectory directory;
  int32_t ident = preparedIdent();
  std::string file = directory.write("sixty", std::string(60, 'x'));
  int fd = ::open(file.c_str(), O_RDONLY);
  char buffer[100];
  int32_t done = -1, status = 0;
  // Asking for 100 bytes of a 60-byte file moves 60 and adds no status.
  FS_cread(ident, fd, buffer, 100, 0, &done, &status);
  EXPECT_EQ(done, 60);
  EXPECT_EQ(status, 0);
  // A zero count moves nothing and sets done to 0.
  FS_cread(ident, fd, buffer, 0, 0, &done, &status);
  EXPECT_EQ(done, 0);
  ::close(fd);
  // On the closed descriptor the read fails with errno 9. The text records the errno, the
  // descriptor, the count and the async flag.
  FS_cread(ident, fd, buffer, 10, 0, &done, &status);
  EXPECT_EQ(status, FS_OSHIT);
  EXPECT_EQ(errorOf(ident), "Error 9 in FS_cread. fd=" + std::to_string(fd) + " nbytes=10 asio=0");
}

TEST(FsDescriptor, WritesToAFullFileSystem) {
  int32_t ident = preparedIdent();
  int fd = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(fd, 0);
  int32_t done = -1, status = 0;
  // Every write to /dev/full fails with ENOSPC, so no byte fits: the status is FS_NOSPACE and done
  // is 0.
  FS_cwrite(ident, fd, "abcd", 4, 0, &done, &status);
  EXPECT_EQ(status, FS_NOSPACE);
  EXPECT_EQ(done, 0);
  ::close(fd);
  status = 0;
  // Writing to the closed descriptor is a plain system error: FS_OSHIT, with a text that begins
  // with the system message for that errno.
  FS_cwrite(ident, fd, "abcd", 4, 0, &done, &status);
  EXPECT_EQ(status, FS_OSHIT);
  EXPECT_EQ(errorOf(ident).substr(0, 21), "Error in FS_cwrite: B");
}

TEST(FsDescriptor, WritesBeyondAFileSizeLimitKeepWhatFits) {
  TestDirectory directory;
  std::string file = directory.file("limited");
  int code = inChild([&] {
    int32_t ident = preparedIdent();
    // The file-size limit applies only inside the child, where writes past 4096 bytes fail.
    limitFileSize(4096);
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT, 0644);
    std::string bytes(10000, 'z');
    int32_t done = 0, status = 0;
    FS_cwrite(ident, fd, bytes.data(), 10000, 0, &done, &status);
    // Of the 10000 bytes only the first 4096 fit, so done is 4096 and the status is FS_NOSPACE.
    // The parent then finds a 4096-byte file.
    return status == FS_NOSPACE && done == 4096 ? 0 : 1;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(fileSize(file), 4096);
}

TEST(FsDescriptor, PositionsPastTwoGigabytes) {
  TestDirectory directory;
  int32_t ident = preparedIdent();
  int fd = ::open(directory.file("sparse").c_str(), O_RDWR | O_CREAT, 0644);
  int32_t status = 0;
  int64_t far = (int64_t(1) << 32) + 12;  // 4 GiB + 12, position from 1 at 4 GiB + 13
  // far + 1 is 2^32 + 13, so the low word is 13 and the high word 1. The subtrahend 1 brings the
  // offset back to 2^32 + 12, which is far.
  FS_lseek64(ident, fd, static_cast<int32_t>(static_cast<uint32_t>(far + 1)), 1, &status, 1);
  EXPECT_EQ(status, 0);
  // One byte written at far leaves the offset at far + 1. FS_ftell64 splits that into high 1 and
  // low 13, and it is also the size of the sparse file.
  EXPECT_EQ(::write(fd, "z", 1), 1);
  int32_t high = -7;
  int32_t low = FS_ftell64(fd, &high, 0);
  EXPECT_EQ(high, 1);
  EXPECT_EQ(low, 13);
  EXPECT_EQ(FS_bpos(fd), far + 1);
  int64_t size = 0;
  // FS_fdsize assigns the status rather than adding to it, so the FS_ERROR placed here must be
  // replaced by FS_SUCCESS.
  status = FS_ERROR;
  FS_fdsize(fd, &size, &status);
  EXPECT_EQ(status, FS_SUCCESS);
  EXPECT_EQ(size, far + 1);

  // Seeking to -5 fails with errno 22. FS_lseek ORs FS_OSHIT into the FS_SUCCESS still left in the
  // word.
  FS_lseek(ident, fd, -5, &status);
  EXPECT_EQ(status, FS_SUCCESS | FS_OSHIT);
  EXPECT_EQ(errorOf(ident), "FS_lseek: Error 22 from lseek() fd=" + std::to_string(fd) + ", pos=-5.");
  status = 0;
  testing::internal::CaptureStdout();
  // A high word of 0x80000000 makes the 64-bit offset negative, so the seek fails. FS_lseek64
  // prints its message and sets FS_OSHIT.
  FS_lseek64(ident, fd, 0, static_cast<int32_t>(0x80000000u), &status, 0);
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, FS_OSHIT);
  EXPECT_NE(printed.find("FS_lseek64: Could not seek to the requested position"), std::string::npos);
  ::close(fd);
}

TEST(FsDescriptor, ClosesIgnoreNegativeDescriptors) {
  int32_t ident = preparedIdent();
  int32_t status = 0;
  // A negative descriptor is skipped without touching the status.
  FS_cclose(ident, -1, &status);
  EXPECT_EQ(status, 0);
  // Descriptor 1000 is not open, so close fails with EBADF and the status gets FS_OSHIT.
  FS_cclose(ident, 1000, &status);
  EXPECT_EQ(status, FS_OSHIT);
  EXPECT_EQ(errorOf(ident), "EBADF in FS_cclose, fd=1000.");
}

TEST(FsDescriptor, PositionedTransfersSeekOnlyWhenNeeded) {
  TestDirectory directory;
  int32_t ident = preparedIdent();
  std::string file = directory.write("f", "0123456789");
  int32_t fd = ::open(file.c_str(), O_RDWR);
  int64_t position = 4, current = 0;
  char buffer[4];
  int32_t op = 4, count = 3, done = 0, status = 0;
  // Operation 4 reads. Position 4 differs from current 0, so the routine seeks, reads 456 and
  // leaves current at 4 + 3 = 7.
  fs_seekio_(&op, &ident, &fd, &position, buffer, &count, &done, &status, &current);
  EXPECT_EQ(std::string(buffer, 3), "456");
  EXPECT_EQ(current, 7);
  ::lseek(fd, 0, SEEK_SET);  // moved behind the caller's back
  position = 7;
  // Position equals current (7), so the read starts wherever the descriptor really is, which is
  // offset 0.
  fs_seekio_(&op, &ident, &fd, &position, buffer, &count, &done, &status, &current);
  EXPECT_EQ(std::string(buffer, 3), "012");  // the remembered position said no seek
  // With structure 0 nothing is stored, and the transfer size 65536 is returned.
  EXPECT_EQ(FS_optsize(0, 0), 65536);
  ::close(fd);
}
