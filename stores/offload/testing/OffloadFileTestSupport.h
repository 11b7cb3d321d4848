#ifndef STORES_OFFLOAD_TESTING_OFFLOADFILETESTSUPPORT_H
#define STORES_OFFLOAD_TESTING_OFFLOADFILETESTSUPPORT_H

// Test support (included by tests only) for offload attribute files: the
// system files they need, a probe into the file object, and raw access to a
// data file's records through the file system, to rewrite a created file
// (byte-swapped, FSCP, damaged) or to build one by hand.

#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <utility>
#include <string>
#include <vector>

#include "baselib/base/FS.h"
#include "baselib/base/ItemList.h"
#include "baselib/base/Kelvo.h"
#include "baselib/base/SsStructure.h"
#include "baselib/fs/FsConstants.h"
#include "baselib/fs/FsEntries.h"
#include "baselib/fs/FsRoot.h"
#include "geometry/CMPBasicGrid.h"
#include "geometry/hCoordinate.h"
#include "model/Attribute.h"
#include "stores/offload/OffloadAttributeFile.h"
#include "stores/offload/OffloadDiskStore.h"
#include "stores/offload/testing/OffloadSystemFiles.h"

// The Kelvo fixture with the definitions of the generated attributes and
// translations that keep INLINE, CROSSLINE, CMP and TRACE under their own names.
class OffloadFileSystemFiles : public OffloadSystemFiles {
 public:
  static constexpr char const* moreDefinitions =
      "INLINE HINT32 1\n"
      "CROSSLINE HINT32 1\n"
      "CMP HINT32 1\n"
      "CMP.FOLD HINT32 1\n"
      "OFFSET.BIN HFLOAT64 1\n";
  static constexpr char const* moreTranslations =
      "INLINE Hesk(int32()) Local(int32()) INLINE HINT32 1\n"
      "CROSSLINE Hesk(int32()) Local(int32()) CROSSLINE HINT32 1\n"
      "CMP Hesk(int32()) Local(int32()) CMP HINT32 1\n"
      "TRACE Hesk(float32()) Local(float32()) TRACE HFLOAT32 vector\n";

  // The site is fixed (no database configuration) and the system-property
  // table empty, so the switches come from the environment alone.
  OffloadFileSystemFiles() {
    ::setenv("HESK_DOMAIN", "example.org", 1);
    ::setenv("HDATABASES_DATABASECONFIG", (systemFilesDirectory() + "none.ini").c_str(), 1);
    system("SystemPropertyTable2.txt", "");
    Kelvo::initialise();
    // The volumes of data files go to a data area of the test's own. The file
    // system reads its areas once per process, so they are set through it
    // and given back at the end.
    std::filesystem::create_directories("data");
    std::filesystem::create_directories("scratch");
    FsRoot const& root = FsRoot::get();
    myDataDirs = root.dataDirs;
    myScratchDirs = root.scratchDirs;
    setAreas({(std::filesystem::current_path() / "data").string()},
             {(std::filesystem::current_path() / "scratch").string()});
    releaseDefinitions(std::string(definitions) + moreDefinitions);
    writeKelvoTranslations(std::string(kelvoTranslations) + moreTranslations);
  }
  ~OffloadFileSystemFiles() { setAreas(myDataDirs, myScratchDirs); }
  OffloadFileSystemFiles(OffloadFileSystemFiles const&) = delete;
  OffloadFileSystemFiles& operator=(OffloadFileSystemFiles const&) = delete;
  // A file name in the working directory.
  static hFilename at(std::string const& name) {
    return hFilename(hString((std::filesystem::current_path() / name).string().c_str()));
  }

 private:
  static void setArea(int32_t about, std::vector<std::string> const& directories) {
    int32_t format = 12, ident = 0, status = 0;
    int32_t list = ir_new_(&format);
    for (std::string const& d : directories) ir_putt_(&list, d.data(), static_cast<int32_t>(d.size()));
    fs_setinfo_(" ", &ident, &about, &list, &status, 1);
    ss_remove_(&list);
  }
  static void setAreas(std::vector<std::string> const& data, std::vector<std::string> const& scratch) {
    setArea(Fs::FS_DATADIRS, data);
    setArea(Fs::FS_SCRATCHDIRS, scratch);
  }

  std::vector<std::string> myDataDirs, myScratchDirs;
};

// Reaches the inner operations and state of a file object.
class OffloadAttributeFileProbe {
 public:
  static std::vector<int32_t>& header(OffloadAttributeFile& f) { return f.myHeader; }
  static std::vector<int32_t>& fold(OffloadAttributeFile& f) { return f.myFold; }
  static std::vector<Attribute> const& kelvo(OffloadAttributeFile& f) { return f.myKelvoAttributes; }
  static bool generated(OffloadAttributeFile& f, Attribute& a, unsigned int first, unsigned int last) {
    return f.myGeneratedAttribute(a, first, last);
  }
  static bool generated(OffloadAttributeFile& f, Attribute& a, std::vector<unsigned int> const& list) {
    return f.myGeneratedAttribute(a, list);
  }
  static void kelvoOf(OffloadAttributeFile& f, Attribute const& hesk, Attribute& kelvo) {
    f.myGetKelvoAttribute(hesk, kelvo);
  }
  static std::map<hUCStringTable::ID, bool> const& needsConversion(OffloadAttributeFile& f) {
    return f.myNeedsConversion;
  }
  static void convert(OffloadAttributeFile& f, Attribute& kelvo, Attribute& hesk) { f.myConvertAttribute(kelvo, hesk); }
  static int kelvoOffset(OffloadAttributeFile& f, Attribute const& kelvo) { return f.myGetKelvoAttributeOffset(kelvo); }
  static void dump(OffloadAttributeFile& f, int32_t const* map) { f.myDumpMap(map); }
  // Whole-record reads from the file so far.
  static long long recordReads(OffloadAttributeFile& f) { return f.myRecordReads; }
  static int readCachedCmp(OffloadAttributeFile& f, unsigned int instance) { return f.myReadCachedCMP(instance); }
  static std::pair<unsigned int, unsigned int> cmpWindow(OffloadAttributeFile& f) {
    return {f.myCmpCacheFirst, f.myCmpCacheLast};
  }
  static bool calcLive(OffloadAttributeFile& f, unsigned int first, unsigned int last, unsigned int& liveFirst,
                       unsigned int& liveLast) {
    return f.myCalcLive(first, last, liveFirst, liveLast);
  }
};

// Reaches the data files of a store.
class OffloadDiskStoreProbe {
 public:
  static OffloadAttributeFile* current(OffloadDiskStore& s) { return s.myCurrentFile; }
  static std::vector<OffloadAttributeFile*> files(OffloadDiskStore& s) {
    std::vector<OffloadAttributeFile*> all;
    for (hHandle<OffloadAttributeFile> const& f : s.myAttributeFiles) all.push_back(f.get());
    return all;
  }
};

// All data records of a file of the file system, as bytes.
class RawOffloadFile {
 public:
  // Reads every record of the file.
  explicit RawOffloadFile(hFilename const& name) : myName(name) {
    FS::iFile file = FS::open(name, Fs::FS_DISK, Fs::FS_STATUS, 0);
    if (!file.isGood()) file.terminate();
    file.setNoByteSwapping();
    recordLength = file.getRecordLength();
    long long const records = file.getNRecords();
    bytes.assign(static_cast<std::size_t>(records * recordLength), '\0');
    file.read(1, &bytes[0], static_cast<long long>(bytes.size()), Fs::FS_SYNC);
    if (!file.isGood()) file.terminate();
    file.close();
  }
  // A new file of the record length holding the bytes (padded to whole records).
  RawOffloadFile(hFilename const& name, int length, std::string content)
      : myName(name), recordLength(length), bytes(std::move(content)) {
    bytes.resize((bytes.size() + length - 1) / length * length, '\0');
  }
  long long records() const { return static_cast<long long>(bytes.size()) / recordLength; }

  int32_t word(long long index) const {
    int32_t w;
    std::memcpy(&w, &bytes[static_cast<std::size_t>(index) * 4], 4);
    return w;
  }
  void setWord(long long index, int32_t value) { std::memcpy(&bytes[static_cast<std::size_t>(index) * 4], &value, 4); }
  // Word k of the region starting at a 1-based record.
  long long at(long long record, long long k) const { return (record - 1) * recordLength / 4 + k; }
  void reverseWord(long long index) {
    std::swap(bytes[index * 4], bytes[index * 4 + 3]);
    std::swap(bytes[index * 4 + 1], bytes[index * 4 + 2]);
  }
  void reverseAll() {
    for (long long k = 0; k < static_cast<long long>(bytes.size()) / 4; ++k) reverseWord(k);
  }
  // Reverses what a swapped file holds reversed: header, table words 0 to
  // 2, fold map and every whole word of the trace records (uncompressed).
  void swapLikeAForeignMachine() {
    int32_t const headerLength = word(0);
    int32_t const w5 = word(5), w6 = word(6), w31 = word(31), w33 = word(33), w34 = word(34);
    long long const bins = static_cast<long long>(word(9)) * word(10);
    for (long long k = 0; k < headerLength; ++k) reverseWord(k);
    int const recordWords = w5 / w6;
    for (int r = 0; r < w6; ++r)
      for (int k = 0; k < 3; ++k) reverseWord(at(w31, static_cast<long long>(r) * recordWords + k));
    for (long long k = 0; k < bins; ++k) reverseWord(at(w33, k));
    for (long long k = at(w34, 0); k < static_cast<long long>(bytes.size()) / 4; ++k) reverseWord(k);
  }
  // Writes the bytes: over the records of an existing file, or as a new file.
  void write() const {
    FS::ioFile file = FS::update(myName, Fs::FS_DISK, Fs::FS_STATUS, 0);
    if (!file.isGood()) file.terminate();
    put(file);
  }
  void create() const {
    std::filesystem::remove(myName.c_str());
    FS::ioFile file = FS::create(myName, Fs::FS_DISK, Fs::FS_STATUS, recordLength, 0, 0);
    if (!file.isGood()) file.terminate();
    put(file);
  }

  hFilename myName;
  int recordLength = 0;
  std::string bytes;

 private:
  void put(FS::ioFile& file) const {
    file.setNoByteSwapping();
    file.write(1, bytes.data(), static_cast<int>(bytes.size()), Fs::FS_SYNC);
    if (!file.isGood()) file.terminate();
    file.close();
  }
};

// A grid of crosslines x inlines, numbered from first crossline and first
// inline with increments of 1, bins of 25 x 12.5.
inline CMPBasicGrid offloadTestGrid(int crosslines, int inlines, int firstCrossline = 1, int firstInline = 1,
                                    int crosslineInc = 1, int inlineInc = 1) {
  return CMPBasicGrid(1, crosslines, inlines, 1, firstCrossline, crosslineInc, firstInline, inlineInc,
                      hCoordinate(0.0, 0.0), 25.0f, 12.5f, hCoordinate(0.0, 0.0), 0.0, CMPBasicGrid::METERS, 0.0,
                      0.0, CMPBasicGrid::ALONG_INLINES);
}

#endif
