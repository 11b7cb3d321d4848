// File locks with operator escalation, lock queries and thread-safe mode.
#include "baselib/fs/FsLock.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "baselib/fs/testing/FsTestSupport.h"

using namespace FsTest;

namespace {

// A child process holding an exclusive lock on a file until told to let go.
class LockHolder {
 public:
  // Two pipes link the processes: the child reports on ready, and it waits on go. The constructor
  // returns only after the child has sent its first byte, and the test fails unless that byte is
  // 1, meaning the lock was granted. After that, every lock attempt by this process meets a real
  // conflicting lock held by a different process.
  explicit LockHolder(std::string const& file) {
    int ready[2], go[2];
    EXPECT_EQ(::pipe(ready), 0);
    EXPECT_EQ(::pipe(go), 0);
    // Flushes stdio buffers before the fork, so output still buffered in the parent is not written
    // a second time by the child.
    std::fflush(nullptr);
    myChild = ::fork();
    if (myChild == 0) {
      int fd = ::open(file.c_str(), O_RDWR);
      struct flock lock;
      std::memset(&lock, 0, sizeof lock);
      lock.l_type = F_WRLCK;
      lock.l_whence = SEEK_SET;
      // The zeroed start and length cover the whole file. F_SETLKW blocks until the lock is
      // granted. The byte sent is 1 on success and 0 on failure.
      int ok = ::fcntl(fd, F_SETLKW, &lock) == 0 ? 1 : 0;
      char c = static_cast<char>(ok);
      (void)!::write(ready[1], &c, 1);
      (void)!::read(go[0], &c, 1);  // until told (or the parent is gone)
      // The child reaches this point when the go byte arrives, or when the read returns because
      // the parent's end is closed. Either way it unlocks and then writes a second byte, which
      // release() waits for.
      lock.l_type = F_UNLCK;
      ::fcntl(fd, F_SETLK, &lock);
      (void)!::write(ready[1], &c, 1);
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(go[0]);
    myReady = ready[0];
    myGo = go[1];
    char c = 0;
    // Blocks until the child reports. Without this wait the test could run before the lock exists.
    EXPECT_EQ(::read(myReady, &c, 1), 1);
    EXPECT_EQ(c, 1);
  }
  // Lets go of the lock and waits until it is free.
  void release() {
    // myChild is set to 0 after the first release. A call from countedWait followed by the
    // destructor's call therefore signals and reaps the child only once.
    if (myChild <= 0) return;
    char c = 1;
    (void)!::write(myGo, &c, 1);
    (void)!::read(myReady, &c, 1);
    ::waitpid(myChild, nullptr, 0);
    myChild = 0;
  }
  ~LockHolder() { release(); }

 private:
  // The child's pid, or 0 when no child is left to release.
  pid_t myChild = 0;
  // The parent's ends of the pipes: myReady is read, myGo is written.
  int myReady = -1, myGo = -1;
};

// The waits of the lock loop: counted, a millisecond each, and the holder
// told to let go at the wait given.
LockHolder* theHolder = nullptr;
// The number of waits the lock loop has made in the current case.
int theWaits = 0;
// The wait count at which the holder is released. With -1, or with no holder set, the holder is
// never released by a wait.
int theReleaseAt = -1;
void countedWait() {
  ++theWaits;
  // The release happens inside a wait, so the lock loop's next attempt finds the file free. For
  // example, with theReleaseAt 5 the loop waits five times and its sixth attempt gets the lock.
  if (theWaits == theReleaseAt && theHolder != nullptr) theHolder->release();
  std::this_thread::sleep_for(std::chrono::microseconds(200));
}

// Opens a file for update with locking on; takes its lock in fs_alock_ with the waits given.
struct Contention {
  // Each Contention has its own directory, so every case locks a fresh file.
  TestDirectory directory;
  std::string file;
  int32_t ident = 0;
  explicit Contention(char const* name = "data") {
    // The counted waits start afresh with each case.
    theWaits = 0;
    theHolder = nullptr;
    theReleaseAt = -1;
    // Turns locking on for the site, so FS_alock takes real locks rather than only recording
    // lockState.
    setenv("SG_FS_LOCKING", "yes", 1);
    file = directory.write(name, "data");
    // The file is opened with FS_BYPASS, so the open takes no lock. Clearing bypass and lockState
    // afterwards leaves an unlocked ident that FS_alock treats as a normal locked-on file.
    Opened o = openFile(file, FS_C | FS_BYPASS | FS_STATUS);  // opened without taking the lock
    EXPECT_EQ(o.status, FS_SUCCESS);
    ident = o.ident;
    FsIdent::of(ident).bypass = false;
    FsIdent::of(ident).stream()->lockState = 0;
    // Replaces the one-second sleep, so a long contention runs in a few milliseconds and its waits
    // are counted.
    FsLock::sleepBetweenAttempts() = countedWait;
  }
};

}  // namespace

// Walks through the request values. 0 takes an exclusive lock and -1 releases it. FS_READONLY
// takes a shared lock, which blocks other writers but not other readers, and it does nothing while
// read locks are switched off. lockState is -1 while a lock is held and 0 otherwise.
TEST(FsLock, LocksFollowTheRequests) {
  Contention c;
  FsStreamRecord& s = *FsIdent::of(c.ident).stream();
  int32_t status = 0;
  FS_alock(c.ident, 0, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(s.lockState, -1);
  int32_t kind = FS_READONLY;
  std::string name = c.file;
  // fs_islocked_ runs in a child because fcntl locks belong to the process, and the caller's own
  // lock never counts as a conflict for itself. The child exits with 0 when the file is locked.
  EXPECT_EQ(inChild([&] { return fs_islocked_(name.data(), &kind, static_cast<int32_t>(name.size())) ? 0 : 1; }), 0);
  FS_alock(c.ident, -1, &status);
  EXPECT_EQ(s.lockState, 0);
  EXPECT_EQ(inChild([&] { return fs_islocked_(name.data(), &kind, static_cast<int32_t>(name.size())) ? 0 : 1; }), 1);
  FS_alock(c.ident, FS_READONLY, &status);
  EXPECT_EQ(s.lockState, -1);
  kind = 0;
  EXPECT_EQ(inChild([&] { return fs_islocked_(name.data(), &kind, static_cast<int32_t>(name.size())) ? 0 : 1; }), 0);
  kind = FS_READONLY;  // shared locks share
  EXPECT_EQ(inChild([&] { return fs_islocked_(name.data(), &kind, static_cast<int32_t>(name.size())) ? 0 : 1; }), 1);
  FS_alock(c.ident, -1, &status);
  // Passing 1 switches read locks off, which FS_getrlflag reports as -1. Passing 0 switches them
  // back on for the cases that follow.
  FS_readlocks(1);
  EXPECT_EQ(FS_getrlflag(), -1);
  FS_alock(c.ident, FS_READONLY, &status);  // shared locks are off: nothing happens
  EXPECT_EQ(s.lockState, 0);
  FS_readlocks(0);
  EXPECT_EQ(FS_getrlflag(), 0);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(theWaits, 0);
}

// When the ident is bypassed, or locking is off for the site, FS_alock only sets lockState (-1 for
// a take, 0 for a release). The queries then report no lock.
TEST(FsLock, BypassAndLockingOffOnlyRecordTheState) {
  TestDirectory directory;
  Opened o = openFile(directory.write("f", "x"), FS_C | FS_BYPASS | FS_STATUS);
  FsStreamRecord& s = *FsIdent::of(o.ident).stream();
  EXPECT_EQ(s.lockState, -1);
  int32_t status = 0;
  FS_alock(o.ident, -1, &status);
  EXPECT_EQ(s.lockState, 0);
  FsIdent::of(o.ident).bypass = false;  // locking is off for the site (the default)
  FS_alock(o.ident, 0, &status);
  EXPECT_EQ(s.lockState, -1);
  // result starts at 7 so the test can see that FS_testlock wrote its 0.
  int32_t kind = 0, result = 7;
  std::string name = directory.file("f");
  EXPECT_EQ(fs_islocked_(name.data(), &kind, static_cast<int32_t>(name.size())), 0);
  FS_testlock(FsIdent::of(o.ident).unit, 0, &result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(status, 0);
}

TEST(FsLock, AShortContentionIsSilent) {
  Contention c;
  LockHolder holder(c.file);
  theHolder = &holder;
  // Five waits stay far below the ten that trigger the announcement, so nothing is printed.
  theReleaseAt = 5;
  int32_t status = 0;
  testing::internal::CaptureStdout();
  FS_alock(c.ident, 0, &status);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out, "");
  EXPECT_EQ(theWaits, 5);
  EXPECT_EQ(FsIdent::of(c.ident).stream()->lockState, -1);
}

TEST(FsLock, ALongerContentionIsAnnouncedOnce) {
  Contention c;
  LockHolder holder(c.file);
  theHolder = &holder;
  // Twelve waits pass the announcement threshold, so exactly one "Failed to get lock … retrying"
  // line appears, followed by one "Succeeded" line once the holder lets go. Both lines carry a
  // date and time.
  theReleaseAt = 12;
  int32_t status = 0;
  testing::internal::CaptureStdout();
  FS_alock(c.ident, 0, &status);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(testing::internal::RE::PartialMatch(
      out, testing::internal::RE("^Failed to get lock " + c.file +
                                 ", retrying \\.\\.\\. \\([ 0-9]+-[A-Z][a-z]+-[0-9]+ [0-9:]+\\)\nSucceeded to get lock " +
                                 c.file + ", continuing \\.\\.\\. \\(.*\\)\n$")))
      << out;
}

// Nothing releases the holder, so the operator is asked after each ten-minute round. Each round
// counts as 602 waits here, so two asks make 2 × 602. The answer "re" retries for another round.
// The answer "co" ignores the lock and returns success without holding it, which is why lockState
// is 0.
TEST(FsLock, AfterTenMinutesTheOperatorIsAsked) {
  Contention c;
  LockHolder holder(c.file);
  oc_fake_();
  octest::feedInput("re\nco\n");  // retry, then ignore the lock
  int32_t status = 0;
  testing::internal::CaptureStdout();
  FS_alock(c.ident, 0, &status);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(theWaits, 2 * 602);
  EXPECT_EQ(FsIdent::of(c.ident).stream()->lockState, 0);  // no lock is held
  std::string const menu = "\n This process encounters a held lock\n and is stuck for over 10 minutes,\n"
                           " The lock is located at:\n " + c.file + "\n Please contact user about this. The\n"
                           " job will hang until you choose a\n proper action from below.\\n\n\n Choose from: \n"
                           "  mm. Return to main menu.\n  co. Ignore the lock and continue.\n"
                           "  re. Retry for another 10 mins.\n  er. Flag error and continue.\n"
                           "  ab. Abort the process.\n Enter  option [mm] : ";
  size_t first = out.find(menu);
  ASSERT_NE(first, std::string::npos) << out;
  // A second copy of the menu after the first shows the operator was asked twice.
  EXPECT_NE(out.find(menu, first + 1), std::string::npos) << out;  // asked twice
  EXPECT_NE(out.find(" Response - \" Interact - Retry for another 10 mins.\""), std::string::npos) << out;
  EXPECT_NE(out.find("Operator chose to retry for another 10 minutes."), std::string::npos);
  EXPECT_NE(out.find("Operator chose to ignore the lock and continue with success."), std::string::npos);
}

// The answer "er" makes FS_alock return FS_OSHIT and store the error text on the ident.
TEST(FsLock, TheOperatorMayFailTheLock) {
  Contention c;
  LockHolder holder(c.file);
  oc_fake_();
  octest::feedInput("er\n");
  int32_t status = 0;
  testing::internal::CaptureStdout();
  FS_alock(c.ident, 0, &status);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, FS_OSHIT);
  EXPECT_EQ(FsIdent::of(c.ident).errorText, "FS_alock: Failed to obtain lock.");
  EXPECT_NE(out.find("Operator chose to return with an error status."), std::string::npos);
}

TEST(FsLock, NoOperatorToAskFailsTheLock) {
  // No operator daemon is configured (no OPDAEMON_HOST), and at the
  // terminal nothing is chosen: either way the lock is not obtained.
  for (bool fake : {false, true}) {
    // Each pass builds a fresh Contention, so both passes start from zero waits and an unlocked
    // ident.
    Contention c;
    LockHolder holder(c.file);
    if (fake) {
      oc_fake_();
      octest::feedInput("");
    }
    // Captures the reports so the failure does not end the test.
    catchReports();
    int32_t status = 0;
    testing::internal::CaptureStdout();
    FS_alock(c.ident, 0, &status);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, FS_OSHIT) << fake;
    EXPECT_EQ(FsIdent::of(c.ident).errorText, "FS_alock: Failed to obtain lock.") << fake;
  }
}

// The operator's abort exits the process with code 1. The death test runs it in a child, so the
// test process survives.
TEST(FsLockDeathTest, TheOperatorsAbortEndsTheProcess) {
  Contention c;
  LockHolder holder(c.file);
  EXPECT_EXIT(
      {
        oc_fake_();
        octest::feedInput("ab\ny\n");
        int32_t status = 0;
        FS_alock(c.ident, 0, &status);
      },
      testing::ExitedWithCode(1), "");
}

// With SG_FS_LOCKINFO set, a file named "lock" gets a ".info" file beside it holding PID, HOST,
// USER, HPMID and TIME. HPMID is unset here, so its field is empty. Both a take and a release
// write the info file. A name not ending in "/lock" gets no info file.
TEST(FsLock, LockInformationFiles) {
  setenv("SG_FS_LOCKINFO", "1", 1);
  unsetenv("HPMID");
  Contention c("lock");
  int32_t status = 0;
  FS_alock(c.ident, 0, &status);
  std::string info = readFile(c.file + ".info");
  EXPECT_TRUE(testing::internal::RE::FullMatch(
      info, testing::internal::RE("PID   = [0-9]+\nHOST  = [^\n]+\nUSER  = [^\n]+\nHPMID = \nTIME  = [^\n]+")))
      << info;
  ::unlink((c.file + ".info").c_str());
  FS_alock(c.ident, -1, &status);  // a release writes it too
  EXPECT_TRUE(exists(c.file + ".info"));

  Contention other("unlocked");
  FS_alock(other.ident, 0, &status);
  EXPECT_FALSE(exists(other.file + ".info"));  // the name does not end in "/lock"
  EXPECT_EQ(status, 0);
}

// FS_testlock on this process's own exclusive lock reports 0, while a child sees the lock. Option
// 3 and kind 5 are rejected with the texts shown. A file that cannot be opened reports as not
// locked.
TEST(FsLock, TestingALockNeverDropsOurOwn) {
  Contention c;
  int32_t status = 0;
  FS_alock(c.ident, 0, &status);
  int32_t result = 7;
  int fd = FsIdent::of(c.ident).unit;
  FS_testlock(fd, 0, &result);
  EXPECT_EQ(result, 0);  // locks are per process
  int32_t kind = 0;
  std::string name = c.file;
  EXPECT_EQ(inChild([&] { return fs_islocked_(name.data(), &kind, static_cast<int32_t>(name.size())) ? 0 : 1; }), 0);
  EXPECT_EQ(failure([&] { FS_testlock(fd, 3, &result); }), "FS_testlock: Bad option.");
  std::string missing = c.directory.file("missing");
  EXPECT_EQ(fs_islocked_(missing.data(), &kind, static_cast<int32_t>(missing.size())), 0);
  kind = 5;
  EXPECT_EQ(failure([&] { fs_islocked_(name.data(), &kind, static_cast<int32_t>(name.size())); }),
            "FS_islocked: Illegal scope value.");
}

// A disk file opened with FS_LOCK holds its lock from the open, and taking it again succeeds.
// After fs_unlockit_, a write fails with FS_NOTLOCK until fs_lockit_ takes the lock back. Both
// calls record lastOp even on a stream ident, where they return FS_CANTUSE. A disk file created
// without FS_LOCK cannot be reopened with it.
TEST(FsLock, LockAndUnlockOfDiskFiles) {
  TestDirectory directory;
  setenv("SG_FS_LOCKING", "yes", 1);
  setenv("SG_FS_DATADIR", directory.path().c_str(), 1);
  Opened disk = openFile(directory.file("d.mv"), FS_DISK | FS_CREATE | FS_LOCK | FS_STATUS, 64);
  ASSERT_EQ(disk.status, FS_SUCCESS);
  FsDiskRecord& d = *FsIdent::of(disk.ident).disk();
  EXPECT_EQ(d.lockState, -1);
  EXPECT_EQ(fs_option_(&disk.ident) & FS_LOCK, FS_LOCK);
  int32_t status = 0;
  fs_lockit_(&disk.ident, &status);
  EXPECT_EQ(status, FS_SUCCESS);  // held already
  fs_unlockit_(&disk.ident, &status);
  EXPECT_EQ(status, FS_SUCCESS);
  EXPECT_EQ(d.lockState, 0);
  EXPECT_EQ(FsIdent::of(disk.ident).lastOp, FS_unlockitCode);
  int32_t done = 0;
  EXPECT_EQ(writeAt(disk.ident, 1, std::string(64, 'w').data(), 64, done), FS_NOTLOCK);  // lockable, not locked
  fs_lockit_(&disk.ident, &status);
  EXPECT_EQ(status, FS_SUCCESS);
  EXPECT_EQ(FsIdent::of(disk.ident).lastOp, FS_lockitCode);
  EXPECT_EQ(writeAt(disk.ident, 1, std::string(64, 'w').data(), 64, done), FS_SUCCESS);
  EXPECT_EQ(closeFile(disk.ident), FS_SUCCESS);

  Opened stream = openFile(directory.file("s"), FS_C | FS_CREATE | FS_STATUS);
  fs_lockit_(&stream.ident, &status);
  EXPECT_EQ(status, FS_CANTUSE);
  fs_unlockit_(&stream.ident, &status);
  EXPECT_EQ(status, FS_CANTUSE);
  EXPECT_EQ(FsIdent::of(stream.ident).lastOp, FS_unlockitCode);
  Opened unlockable = openFile(directory.file("u.mv"), FS_DISK | FS_CREATE | FS_STATUS, 64);
  closeFile(unlockable.ident);
  EXPECT_EQ(openFile(directory.file("u.mv"), FS_DISK | FS_LOCK | FS_STATUS).status, FS_NOTLOCK);
}

TEST(FsLock, ThreadSafeModeCountsTheHoldersNestedTakes) {
  fs_preset_();
  FsRoot& root = FsRoot::get();
  int32_t on = -1, off = 0;
  // Switching on twice keeps the mutex made by the first call.
  fs_threadsafe_(&on);
  int64_t mutex = root.mutex;
  EXPECT_NE(mutex, 0);
  fs_threadsafe_(&on);
  EXPECT_EQ(root.mutex, mutex);  // one mutex
  fs_tlock_();
  // The second take by the holding thread is counted and does not block.
  fs_tlock_();
  std::atomic<bool> taken{false};
  std::thread other([&] {
    fs_tlock_();
    taken = true;
    fs_tunlock_();
  });
  // One release leaves the nested count at one, so the other thread stays blocked.
  fs_tunlock_();
  // The sleep gives the other thread time to try. The test cannot prove that thread is blocked; it
  // only sees that taken is still false afterwards.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(taken);  // still held by this thread's outer take
  fs_tunlock_();
  other.join();
  EXPECT_TRUE(taken);
  // Switching off destroys the mutex and clears threadSafe. The second switch-off below checks
  // that an already-off mode can be switched off again.
  fs_threadsafe_(&off);
  EXPECT_EQ(root.mutex, 0);
  EXPECT_FALSE(root.threadSafe);
  fs_threadsafe_(&off);
}

TEST(FsLock, ThreadSafeModeGuardsTheIdentTable) {
  // Sixteen threads open stream files one after another, read every file of
  // their own after each open, then close them all, three rounds over: the
  // look-ups of the ident table meet the opens and closes of the others.
  TestDirectory directory;
  FsRoot::get();
  int32_t on = -1, off = 0;
  fs_threadsafe_(&on);
  // Sixteen threads, forty files each, three rounds: 1920 opens and closes, with reads after every
  // open.
  constexpr int threads = 16, files = 40, rounds = 3;
  std::vector<std::string> contents;
  for (int t = 0; t < threads; ++t)
    for (int f = 0; f < files; ++f) {
      std::string text = "thread " + std::to_string(t) + " file " + std::to_string(f) + ".";
      contents.push_back(text);
      directory.write("t" + std::to_string(t) + "f" + std::to_string(f), text);
    }
  std::atomic<int> failures{0};
  std::vector<std::string> firstFailure(threads);
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t)
    workers.emplace_back([&, t] {
      // Writes to firstFailure only at index t, so each thread touches its own slot. `return
      // fail(...)` ends the worker at its first failure.
      auto fail = [&](std::string const& what) {
        ++failures;
        if (firstFailure[t].empty()) firstFailure[t] = what;
      };
      try {
        for (int round = 0; round < rounds; ++round) {
          std::vector<int32_t> mine;
          for (int f = 0; f < files; ++f) {
            Opened o = openFile(directory.file("t" + std::to_string(t) + "f" + std::to_string(f)),
                                FS_C | FS_READONLY | FS_STATUS);
            if (o.status != FS_SUCCESS) return fail("open: " + names(o.status));
            mine.push_back(o.ident);
            for (size_t k = 0; k < mine.size(); ++k) {
              // Files were written thread by thread, so thread t's file k is entry t * files + k.
              std::string const& text = contents[static_cast<size_t>(t * files) + k];
              // Rounds the buffer up to whole 4-byte words. "thread 15 file 39." is 18 bytes, so
              // the buffer is 20.
              std::vector<char> buffer((text.size() + 3) / 4 * 4);  // reads fill whole words
              int32_t done = 0;
              int32_t status = readAt64(mine[k], 1, buffer.data(), static_cast<int32_t>(text.size()), done);
              if (status != FS_SUCCESS || std::string(buffer.data(), text.size()) != text)
                return fail("read of " + text + ": " + names(status));
            }
          }
          for (int32_t ident : mine)
            if (closeFile(ident) != FS_SUCCESS) return fail("close");
        }
      } catch (UtlExcept const& e) {
        fail(e.getReason().c_str());
      }
    });
  for (std::thread& w : workers) w.join();
  EXPECT_EQ(failures, 0) << testing::PrintToString(firstFailure);
  // openC returns to 0 only if every ident of every thread was closed.
  EXPECT_EQ(FsRoot::get().openC, 0);
  fs_threadsafe_(&off);
}
