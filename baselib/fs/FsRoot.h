#ifndef BASELIB_FS_FSROOT_H
#define BASELIB_FS_FSROOT_H

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class FsIdent;

// The file-system root: the one process-wide record of the file system's
// configuration (copied from the FS_* site parameters by the
// re-initialisation), its ident tables and open counts, the root error text
// and the other state that no single ident owns. It exists from the preset
// on; its id is that of a 200-element structure of the 32-bit workspace
// under which every ident structure is defined, so that an ident can be told
// from any other structure by its parent.
//
//   fs_preset_();                       // once per process
//   FsRoot& root = FsRoot::get();
//   if (root.openC >= root.maxC) ...    // limits and counts
struct FsRoot {
  // A tape family: its type code, first drive (-1 none), drive-name lists,
  // media code and largest record length.
  struct Family {
    char const* word;       // "round", "square", ... as the site parameters name it
    char const* optionWord;  // "FS_ROUND", ... as FS_DEFTAPE names it
    int32_t typeCode;
    int32_t firstDrive = -1;
    std::vector<std::vector<std::string>> lists;  // one to three drive-name lists
    std::string mediaCode = "mt";
    int32_t maxRecordLength = 2147483647;
  };
  // One host range of one family's drives (FS_T parameters).
  struct DriveRange {
    std::string host;
    int32_t typeCode = 0;
    int32_t first = 0;
    int32_t last = 0;
  };
  // A spool: its consumer connections and spool files (only tapes make them).
  struct Spool {
    struct File {
      std::string name;
      int32_t consumer = 0;  // the consumer told when the file is complete (from 1)
      int32_t state = 0;
    };
    int32_t id = 0;                  // the number fs_spoolend_ is given
    std::vector<int32_t> consumers;  // process-communication connections
    std::vector<File> files;
  };
  // An open callback: object type, name pattern and function.
  typedef int32_t (*Callback)(int32_t option, char const* name, int32_t recordLength, int32_t size, int32_t ident,
                              int32_t status);
  struct CallbackEntry {
    int32_t type;
    std::string pattern;
    Callback function;
  };

  int32_t id = 0;  // the root structure

  // Limits, counts and ident tables (an entry is 0 when free).
  int32_t maxOpen = 4, openCount = 0;
  int32_t maxDisk = 4, openDisk = 0;
  int32_t maxTape = 0, openTape = 0;
  int32_t maxFortran = 4, openFortran = 0;
  int32_t maxC = 4, openC = 0;
  int32_t maxVlr = 4, openVlr = 0;
  std::vector<int32_t> diskTable, tapeTable, fortranTable, cTable, vlrTable, remoteTable;
  bool standardErrorRegistered = false;

  std::string errorText;  // the last error that no ident owns
  int32_t lastOpenStatus = 0;

  // Tape families and drives.
  std::array<Family, 15> families;
  std::vector<DriveRange> driveRanges;
  std::array<std::string, 10> remoteTapeHosts;  // round, square, cartridge, 3490, 3590E, 3590, DLT, SDLT600, LTO, 3592
  int32_t defaultDensity = 0, defaultTape = 0;
  int32_t offlineDelay = 0;
  bool opDaemon = true, useLabel = false, scratchTapeDefault = true, doLabels = true, doEofs = true;
  std::string scratchTapeCommand;
  bool mountLogging = false;
  std::string mountFile;
  bool driveRelease = true;

  // Disk areas.
  std::vector<std::string> dataDirs, spoolDirs, scratchDirs;
  std::vector<std::string> allDisks;
  std::vector<int32_t> areaWords;  // per all-disks entry: the OR of its area bits
  std::vector<std::string> combinedDirs;  // fs_sgall_: every area directory once
  std::vector<int32_t> combinedAreas;
  int32_t dataStart = 0, spoolStart = 0, scratchStart = 0, nearlineStart = 1;
  bool diskMethodMost = true;
  int32_t diskPadFactor = 1;
  int64_t dvSize = 1000000000, minDvSize = 10000000;
  int32_t minHeaderSize = 256;

  // Nearline.
  std::vector<std::string> nearlineHostDirs;  // each nearline directory + "/" + cluster
  std::vector<std::string> nearlineDirs;      // FS_NEARDIR
  std::string nearlineDirectory;              // FS_NEARLINE + cluster + "/": on when set
  std::string nearlineRoot;                   // FS_NEARLINE ending in "/"
  bool nearlineDelete = false, nearlineCheck = true;

  // Locks and transfers.
  bool locking = false;
  int32_t lockInfo = 0;
  std::string lockPattern = "/lock";
  bool asyncIo = false, sigioInstalled = false;
  bool caching = false;
  int32_t cacheSize = 4096, cacheCount = 4;
  bool spooling = false;
  bool holesForbidden = true;
  bool keepOpen = false;
  int32_t maxVlrSize = 2000000000;
  int32_t partialBufferWords = 250000;
  float reserve = 0.0f;
  bool statisticsFlag = false;
  bool readLocksDisabled = false;
  std::string scratchDirectory = "/tmp/";
  int32_t scratchCounter = 0;

  // Hosts and pools.
  std::string thisHost;
  std::string clusterMembers;  // ":a:b:" of this host's pool
  std::string clusterName;
  std::vector<std::string> poolMembers, poolNames;

  // Remote files (their settings are read by the remote-file layer).
  bool allowRemote = false;
  int32_t remoteBufferSize = 128, remoteCount = 0, remoteInitialised = -1;
  bool remoteSettingsRead = false;  // the remote-file settings (FsRfSettings) are read once per root
  bool slave = false;

  // Thread-safe mode: the file-system mutex and its holder's nesting count.
  bool threadSafe = false;
  int64_t mutex = 0;

  int32_t nameCheckIdent = 0;
  int32_t scratchIdent = 0;
  std::vector<Spool> spools;
  std::vector<CallbackEntry> callbacks;
  bool callbacksPresent = true;

  // Every ident by its id.
  std::unordered_map<int32_t, std::unique_ptr<FsIdent>> idents;

  // The root of the preset (fails the call when the file system was never preset).
  static FsRoot& get();
  // The root, or null before the preset.
  static FsRoot* find();
  // Ends the root after the shutdown (fs_unwind_): its idents, its structure,
  // the slave records and the common block go, so that the next call starts
  // the file system as the first call of a process does (preset, site file,
  // re-initialisation). The tests' reset between cases uses it.
  static void discard();

  // The table of an object type's idents (tableDisk, tableC, ...).
  std::vector<int32_t>& table(int32_t element);
  // The family whose type code is given; null for none.
  Family* family(int32_t typeCode);
  // The entry of remoteTapeHosts that serves a family (by its word): round,
  // square, cartridge, 3490, 3590E, 3590, DLT (four families), SDLT600, LTO
  // (three families), 3592.
  static int remoteField(std::string const& word);

  FsRoot();
  ~FsRoot();
};

// The file system's common block: the root id, the debug switches read from
// FSDEBUG and the table of characters allowed in file names.
struct FsCommon {
  int32_t root = 0;
  bool debugPrint = false;  // FSDEBUG set and without "dummy"
  bool testing = false;     // "testing"
  bool trace = false;       // "trace"
  bool statistics = false;  // "statistics"
  bool validCharacter[128] = {};
};
FsCommon& fsCommon();

extern "C" {
// By-value copies of the root id and two debug switches (fs_cpreset_).
extern int32_t fs_base;
extern int32_t fs_dummy;
extern int32_t fs_testing;

// Presets the file system once per process: the root, the debug switches,
// the valid characters, the ident tables and the name-check ident.
void fs_preset_();
// Copies the root id and the debug-print and testing switches to the by-value copies.
void fs_cpreset_(int32_t* root, int32_t* dummy, int32_t* testing);
// Re-makes the ident tables to the current limits and registers the standard units.
void fs_alloc_();
}

#endif
