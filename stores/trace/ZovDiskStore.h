#ifndef STORES_TRACE_ZOVDISKSTORE_H
#define STORES_TRACE_ZOVDISKSTORE_H

#include <cstdint>
#include <list>
#include <map>
#include <vector>

#include "framework/DiskStore.h"
#include "framework/Project.h"
#include "framework/RecordBuffer.h"
#include "model/Attribute.h"
#include "model/KeyList.h"
#include "utility/hFilename.h"
#include "utility/hHandle.h"
#include "utility/hLCString.h"
#include "utility/hUCString.h"

class StoreDescription;
class TapeSetReader;
namespace FS {
class iFile;
}

// The disk store over the maker's own seismic trace data: trace files (read
// through the blocked trace-file layer), tape-image files (".dat", raw tape
// blocks read as a byte stream) and tape sets ("TAPE=a,b": tapes or ".vlr"
// images read strictly forward). Every trace is one instance, numbered from 1
// in file order; its 64-word header is offered as WORD01 to WORD64 (WORD14 a
// float), a few derived attributes (CMP, INLINE, CROSSLINE, ...) come from
// those words, and the samples are "TRACE" (32-bit floats). One attribute
// set, named like the file. A valid index file ("<name>.idx", 256-byte
// records) beside a trace file or tape image serves header reads.
//
//   ZovDiskStore store(project);
//   store.open(hFilename("/data/line7.cst"));
//   Attribute cmp = store.getAttribute("CMP"); store.read(cmp, 1, store.getNInstances());
//
// Every failure is a fatal report (UtlExcept); index problems are
// information and the store goes on without the index. One thread at a time.
class ZovDiskStore : public DiskStore {
 public:
  class Record;
  static const int HEADER_LENGTHW = 64;
  static const int HEADER_LENGTHB = 256;
  // Most samples per trace that a tape image or tape set may declare.
  static const uint32_t MAX_TAPE_SAMPLES = 1u << 24;

  // Unopened: counts, positions and flags 0 or false, one trace per block,
  // no file. The first construction in the process reads "DEBUG".
  explicit ZovDiskStore(hHandle<Project> project = hHandle<Project>());
  // Releases what the store holds; a file being created is completed first
  // (as by close; a failure is reported as an error), a file being read
  // stays open (close closes it).
  ~ZovDiskStore() override;

  // A layout record is held.
  bool isOpen() const override;
  // Refused: "Method not supported yet!".
  void create(hLCString const& name, hLCString const& className, hLCString const& subClass, KeyList const& keys,
              StoreCreationOptions const* options) override;
  void create(FullStoreName const& name, hLCString const& className, hLCString const& subClass, KeyList const& keys,
              StoreCreationOptions const* options) override;
  // The disk store's refusals.
  void open(hLCString const& name, int version, hLCString const& className, hLCString const& subClass,
            StoreOpenOptions const* options) override;
  void open(FullStoreName const& name, hLCString const& className, hLCString const& subClass,
            StoreOpenOptions const* options) override;
  unsigned int getNInstances() const override;
  // "seismic".
  hLCString getClass() const override;
  // "zovdisk", or the property "SUBCLASS" read on the first call in the process.
  hLCString getSubClass() const override;
  hLCString getName() const override;
  // 1.
  int getVersion() const override;
  // Writes what a created store holds (making a file that is still pending),
  // closes the data file and the index and leaves the store unopened;
  // nothing when unopened. A failure to write the file out is fatal, raised
  // once the store is closed.
  void close() override;
  KeyList getKeyList() const override;
  void getKeyList(KeyList& keys) const override;
  // Creating only: adds n instances; n.
  void addInstances(unsigned int n) override;
  // Creating only: the attribute's values of instances first to last into
  // their trace records (header words or the samples); an attribute the
  // file cannot hold is dropped; a bad range or attribute is fatal.
  void write(Attribute const& values, unsigned int first, unsigned int last) override;
  // A consecutive ascending list is written as its range; any other is refused.
  void write(Attribute const& values, std::vector<unsigned int> const& instances) override;
  // Refused.
  void write(Attribute const& values, Attribute const& groups, unsigned int first, unsigned int last) override;
  void write(Attribute const& values, KeyList const& keys) override;
  // Creating only: TRACE (4-byte floats, sample rate 1 to 64) sets the
  // samples per trace; one of the store's attributes must compare equal to
  // its own; any other is ignored and named when the file is made.
  void addAttribute(Attribute const& description) override;
  std::list<Attribute> getAttributeList() const override;
  void getAttributeList(std::list<Attribute>& list) const override;
  // The attributes of the class, with CLASS_OR_BLANK also those of a blank class.
  std::list<Attribute> getAttributeList(hUCString const& className,
                                        AttributeMatch::AttributeMatchType mode) const override;
  // The values of instances first to last, or of the listed instances in
  // list order; values must be one of the store's attributes with its type.
  void read(Attribute& values, unsigned int first, unsigned int last) const override;
  void read(Attribute& values, std::vector<unsigned int> const& instances) const override;
  using DiskStore::read;
  // A copy of the named attribute; an unknown name is fatal.
  Attribute getAttribute(hUCString const& name) const override;
  bool hasAttribute(hUCString const& name) const override;
  unsigned int getNAttributes() const override;
  // Creating only: a blank name or the store's own; else fatal.
  void createAttributeSet(hLCString const& name, KeyList const& keys) override;
  // A blank name or the store's own; else fatal.
  void openAttributeSet(hLCString const& name) override;
  // Creating only.
  void updateAttributeSet(hLCString const& name) override;
  // The one set, named like the store.
  std::list<hLCString> getAttributeSetList() const override;
  void getAttributeSetList(std::list<hLCString>& names) const override;
  hLCString getAttributeSetName() const override;
  // The root of the data file's name.
  hLCString getPrimaryAttributeSetName() const override;
  Store& operator=(PropertyI const& properties) override;
  // Opens a tape set, a tape-image file or a trace file by its name; fatal
  // when the store is open or the source cannot be read.
  void open(hFilename const& file) override;
  bool isCreating() const;
  // The description must name a flat file; then create or open that file.
  void create(StoreDescription const& description);
  // Starts creating a local trace file; the file is made at the first write
  // or at close (not at all without instances).
  void create(hFilename const& file);
  void open(StoreDescription const& description);
  // Samples per trace of the open file.
  int getLength() const;

  // Whether the name is WORD01..WORD64 (any case): index the 0-based word;
  // a six-character WORD name with another number is fatal; else false, -1.
  static bool myGetWord(hUCString const& name, int& index);
  // "<data file name>.idx".
  static void myGenerateIndexFilename(hFilename const& data, hFilename& index);
  // Whether the index file of the open store, or of the named data file, exists.
  bool hasIndexFile() const;
  static bool hasIndexFile(hFilename const& data);
  // The property "AUTOGENERATEINDEX"; its last value when it has gone.
  static bool myAutoGenerateIndex();
  // Whether "DEBUG" was on at the first construction.
  static bool isDebug();
  // Prints 64 header words on standard output, eight a line.
  static void myDumpHeader(int32_t const* words);
  // Byte-reverses n 32-bit words in place.
  static void myByteReverseWords(void* data, int n);
  // Writes, or rewrites, the index of the open trace file or tape image and
  // keeps it open as the store's index (records in this machine's order); a
  // tape set is fatal; an index that cannot be created is an error and the
  // store goes on reading headers from the data file.
  void generateIndexFile();
  // Opens the file in a temporary store on the project, writes its index and closes the store.
  static void generateIndexFile(hHandle<Project> project, hFilename const& file);
  // Byte position of an instance's record in a tape-image file.
  uint64_t myGetBytePositionOfInstance(unsigned int instance) const;

 private:
  friend class ZovDiskStoreProbe;

  // What the process reads once: "DEBUG" at the first construction,
  // "SUBCLASS" at the first getSubClass; and the last "AUTOGENERATEINDEX" read.
  struct ProcessSettings {
    bool debugRead = false;
    bool debug = false;
    bool subClassRead = false;
    hLCString subClass{"zovdisk"};
    bool autoGenerateIndex = false;
  };
  static ProcessSettings& myProcessSettings();

  void myGuard(char const* operation) const;
  void myCreatingGuard(char const* operation) const;
  void myBuildAttributeList();
  void myGetAttributeDefinition(char const* name, DataType type);
  void myOpenTapeSet(std::list<hString> const& devices);
  // The opening itself; open releases what it took when it fails.
  void myOpen(hFilename const& file);
  void myOpenDatFile();
  void myOpenCstFile();
  void myAdoptIndex();
  void myGetDatFileDetails(int32_t descriptor, int& fileFormat, int& dataFormat, unsigned int& samples,
                           uint64_t& start, bool& byteSwap, uint64_t& blockSize, int64_t& perBlock,
                           int32_t* firstHeader);
  void myGetTapeDetails(TapeSetReader& reader, int& fileFormat, int& dataFormat, unsigned int& samples,
                        uint64_t& start, bool& byteSwap, int64_t& perBlock, int32_t* firstHeader,
                        uint64_t& nextBlock);
  void myCheckRange(unsigned int first, unsigned int last) const;
  void myExtractData(Attribute& values, unsigned int first, unsigned int last) const;
  void myExtractData(Attribute& values, std::vector<uint32_t> const& instances) const;
  void myLoadTapeRange(unsigned int first, unsigned int& last) const;
  void myExtract(Attribute& values, std::vector<uint32_t> const& instances, char const* origin) const;
  void myReadDatInstance(unsigned int instance, unsigned char* record, int32_t bytes) const;
  void myReadCstInstance(unsigned int instance, unsigned char* record) const;
  // Reads count bytes at the position of a tape-image file for the instance; a failure is fatal.
  void myReadDatBytes(uint64_t position, unsigned char* to, int32_t bytes, unsigned int instance) const;
  // Reads the records of instances first to last (not a tape set) into the
  // buffer's records in few large reads; with samples, the samples decoded
  // straight to samples + k * samples per trace and the records' headers only.
  void myReadRun(unsigned int first, unsigned int last, float* samples) const;
  // Reads the headers of instances first to last from the index into the
  // buffer's records and flags them 1 (header only).
  void myReadIndexRun(unsigned int first, unsigned int last) const;
  // myReadRun and myReadIndexRun into a buffer allocated unfilled: the buffer is emptied when they fail.
  void myFillRun(unsigned int first, unsigned int last, float* samples) const;
  void myFillIndexRun(unsigned int first, unsigned int last) const;
  // Whether a record of instances first to last holds its header only (flag 1).
  bool myAnyHeaderOnly(unsigned int first, unsigned int last) const;
  // Byte position of an instance's record in a tape-image file, unreported.
  uint64_t myPositionOf(unsigned int instance) const;
  void myDecodeDatData(unsigned char* record) const;
  void myResetAttributeModel();
  void myPrepareRange(unsigned int first, unsigned int last);
  void myCreateDiskFile();
  void myFlushRecordBuffer();
  // Bytes of a tape-image or tape-set trace to place in a record.
  int32_t myStoredTraceBytes() const;

  hLCString myName;
  hFilename myFilename;
  hFilename myIndexFilename;
  std::list<Attribute> myAttributeList;
  KeyList myKeyList;
  std::map<hUCString, std::list<Attribute>::iterator> myAttributeMap;
  hHandle<Record> myRecord;
  hHandle<Record> myWorkRecord;
  int32_t myUnit;
  uint32_t myNInstances;
  hHandle<RecordBuffer> myRecordBuffer;
  bool myBufferDirty;
  int32_t myFirstHeader[HEADER_LENGTHW];
  bool myCreating;
  bool myDiskFileToCreate;
  std::list<Attribute> myIgnoredAttributes;
  mutable uint64_t mySeismicStartPosition;
  mutable uint64_t myTapePosition;
  mutable uint64_t myNextBlockPosition;
  bool myByteSwap;
  bool myIndexByteSwap;
  int32_t myInstancesPerBlock;
  mutable uint32_t myLastTapeInstance;
  mutable bool myEndOfTape;
  // Bytes per trace of the tape-set block being read.
  mutable uint32_t myTapeBytesPerTrace = 0;
  uint64_t myBlockSizeInBytes;
  hHandle<TapeSetReader> myTapeSetReader;
  hHandle<FS::iFile> myIndexFile;
  // Interned names of the derived attributes, for the reader.
  std::vector<hUCStringTable::ID> myNamedIDs;
  // Bytes of the file read for a run of records, kept from run to run.
  mutable std::vector<unsigned char> myStaging;
};

#endif
