// System V shared-memory segments of the workspace memory manager, each with
// one semaphore, listed in a registry structure of the 32-bit workspace.
#include <errno.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "baselib/base/BaseSeams.h"
#include "baselib/base/ErFacility.h"
#include "baselib/base/FixedText.h"
#include "baselib/base/SsStructure.h"
#include "baselib/base/SsWorkspace.h"
#include "baselib/base/UtMemory.h"

namespace {

// Element 4 of the registry holds the list of entries, and every ss_ call on that list passes it
// as k; within an entry, words 4, 5 and 8 get the ftok key, the shmget id and the semget id.
constexpr int32_t entryList = 4;   // registry element listing the entries
constexpr int32_t keyWord = 4;     // entry elements
constexpr int32_t segmentWord = 5;
constexpr int32_t semaphoreWord = 8;
constexpr int32_t scratchOption = 0x100103;  // a new scratch disk file
constexpr int32_t statusOption = 0x400;      // failures come back as statuses

// A registry id of 0 means none has been defined yet; UT_sminit and UT_smunwind both test for it.
int32_t theRegistry = 0;
std::string theScratchName;  // seeds the keys; chosen on the first segment
// The ftok project id is this counter mod 256; it is process-wide, so each new segment starts
// after the ids already used by earlier calls.
int theKeyCounter = 0;

// ut_smalloc_ appends at this count plus 1, and the free routines scan from the count down to 1.
int32_t entryCount() {
  int32_t k = entryList;
  return ss_asize_(&theRegistry, &k);
}

// Takes a failed entry out of the registry again, then fails the call.
[[noreturn]] void giveUp(int32_t position, char const* text) {
  // The entry is removed before failing, so a failed allocation never leaves a half-filled entry
  // in the list.
  int32_t k = entryList;
  ss_remnth_(&theRegistry, &k, &position);
  ErFacility::failCall("UT_smalloc", 0, "%s", text);
}

// The scratch file's name, chosen by the first open that succeeds; empty
// when the open fails (a later segment tries again).
std::string scratchName() {
  if (theScratchName.empty()) {
    char name[128];
    FixedText::fill(name, sizeof name, std::string("????"));
    int32_t option = scratchOption | statusOption, recordLength = 0, size = 0, ident = 0, status = 0;
    BaseSeams::current().fileOpen(&option, name, &recordLength, &size, &ident, &status, sizeof name);
    std::string chosen(name, sizeof name);
    chosen = chosen.substr(0, chosen.find(' '));
    // A status other than 1, an empty name or the untouched placeholder all count as failure;
    // theScratchName stays empty, so the next segment tries the open again.
    if (status != 1 || chosen.empty() || chosen == "????") return std::string();
    theScratchName = chosen;
    std::printf("UT_smalloc scratch file name = %s\n", theScratchName.c_str());
    std::fflush(nullptr);
  }
  return theScratchName;
}

}  // namespace

extern "C" {

void UT_sminit() {
  // An existing, still valid registry is kept, so repeated calls share one registry.
  if (theRegistry != 0 && Ss32::valid(theRegistry)) return;
  int32_t root = ss_init_();
  int32_t length = 7;
  int32_t codes[1] = {0x1118D110};  // element 4: struct(*) of entries
  theRegistry = ss_define_(&root, &length, codes);
}

int32_t ut_smalloc_(int32_t* n) {
  // n counts 32-bit words and must be 1 to 2^29 - 1, which keeps 4 * n below 2^31 bytes; for
  // example, n = 1000 gives 4000 bytes.
  if (*n < 1 || *n >= (1 << 29)) ErFacility::failCall("UT_smalloc", 0, "Illegal segment size %d words", *n);
  UT_sminit();
  // The entry is defined at count + 1 before any IPC call, so giveUp can remove it by that
  // position.
  int32_t k = entryList, position = entryCount() + 1, length = 16;
  int32_t codes[2] = {0x11181111, 0x11111111};
  int32_t entry = ss_defnth_(&theRegistry, &k, &position, &length, codes);
  std::string name = scratchName();
  if (name.empty()) giveUp(position, "Could not open the scratch file that seeds the shared memory keys");
  int const pid = getpid();
  size_t const bytes = 4 * static_cast<size_t>(*n);
  // With IPC_EXCL, shmget and semget fail with EEXIST on a key already in use, and that failure
  // drives the retry loop.
  int const flags = IPC_CREAT | IPC_EXCL | 0600;
  key_t key;
  int segment, semaphore;
  for (;;) {
    key = ftok(name.c_str(), theKeyCounter % 256);
    ++theKeyCounter;
    if (key == -1) {
      std::perror("UT_smalloc: ftok failed");
      std::printf("UT_smalloc ftok, file=%s, pid=%d, counter=%d\n", name.c_str(), pid, theKeyCounter);
      std::fflush(nullptr);
      giveUp(position, "Could not create shared memory key");
    }
    segment = shmget(key, bytes, flags);
    if (segment == -1) {
      int error = errno;
      std::perror("UT_smalloc: shmget failed");
      std::printf("UT_smalloc shmget, pid=%d, key=%d, size=%d\n", pid, static_cast<int>(key), static_cast<int>(bytes));
      std::fflush(nullptr);
      if (error != EEXIST) giveUp(position, "Could not create shared memory segment");
      // Only EEXIST is retried, and the limit counts attempts across all calls, not just this one.
      if (theKeyCounter > 254) giveUp(position, "Could not create unique shared memory segment");
      continue;
    }
    semaphore = semget(key, 1, flags);
    if (semaphore == -1) {
      int error = errno;
      std::perror("UT_smalloc: semget failed");
      std::printf("UT_smalloc semget, pid=%d, key=%d\n", pid, static_cast<int>(key));
      std::fflush(nullptr);
      // The segment just created for this key is removed, so a kept key always has both its
      // segment and its semaphore.
      shmctl(segment, IPC_RMID, nullptr);
      if (error != EEXIST) giveUp(position, "Could not create semaphore");
      if (theKeyCounter > 254) giveUp(position, "Could not create unique semaphore");
      continue;
    }
    break;
  }
  // The semaphore starts at 1; if that cannot be set, both IPC objects are removed before the call
  // fails.
  if (semctl(semaphore, 0, SETVAL, 1) == -1) {
    std::perror("UT_smalloc: semctl failed");
    std::printf("UT_smalloc semctl, pid=%d, s=%d\n", pid, semaphore);
    std::fflush(nullptr);
    shmctl(segment, IPC_RMID, nullptr);
    semctl(semaphore, 0, IPC_RMID);
    giveUp(position, "Could not initialize semaphore");
  }
  Ss32::word(entry + keyWord) = static_cast<int32_t>(key);
  Ss32::word(entry + segmentWord) = segment;
  Ss32::word(entry + semaphoreWord) = semaphore;
  return entry;
}

void ut_smfree_(int32_t* entry) {
  // An invalid entry, or one whose word 1 does not exceed semaphoreWord, is reported, and nothing
  // is removed.
  if (theRegistry == 0 || !Ss32::valid(*entry) || Ss32::word(*entry + 1) <= semaphoreWord) {
    ER_error("UT_smfree", 5, "Could not find shared memory in list.");
    return;
  }
  int const pid = getpid();
  int segment = Ss32::word(*entry + segmentWord);
  int semaphore = Ss32::word(*entry + semaphoreWord);
  // Removal failures are only printed; the entry still leaves the list.
  if (shmctl(segment, IPC_RMID, nullptr) == -1) {
    std::perror("UT_smfree: shmctl failed");
    std::printf("UT_smfree shmctl, pid=%d, s=%d\n", pid, segment);
    std::fflush(nullptr);
  }
  if (semctl(semaphore, 0, IPC_RMID) == -1) {
    std::perror("UT_smfree: semctl failed");
    std::printf("UT_smfree semctl, pid=%d, s=%d\n", pid, semaphore);
    std::fflush(nullptr);
  }
  int32_t k = entryList;
  for (int32_t i = entryCount(); i >= 1; --i) {
    if (ss_getnth_(&theRegistry, &k, &i) == *entry) {
      ss_remnth_(&theRegistry, &k, &i);
      return;
    }
  }
  ER_error("UT_smfree", 5, "Could not find shared memory in list.");
}

void UT_smunwind() {
  if (theRegistry == 0) return;
  int32_t k = entryList;
  // The scan runs downward because removing entry i shifts only the later entries, so positions i
  // - 1 to 1 stay correct.
  for (int32_t i = entryCount(); i >= 1; --i) {
    int32_t entry = ss_getnth_(&theRegistry, &k, &i);
    if (entry != 0) ut_smfree_(&entry);
  }
}
}
