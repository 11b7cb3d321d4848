#ifndef STORES_OFFLOAD_OFFLOADATTRIBUTEFILE_H
#define STORES_OFFLOAD_OFFLOADATTRIBUTEFILE_H

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <vector>

#include "baselib/base/FS.h"
#include "geometry/CMPBasicGrid.h"
#include "model/Attribute.h"
#include "model/KeyList.h"
#include "model/PropertyList.h"
#include "stores/offload/AttributeFile.h"
#include "stores/offload/OffloadVersionBits.h"
#include "stores/offload/TraceCompression.h"
#include "utility/hHandle.h"
#include "utility/hString.h"
#include "utility/hUCStringTable.h"

class ExistingAttributeFile;
class RecordBuffer;

// One data file of an offload data set: the traces of one offset class on a
// CMP grid, each trace one fixed-length record of the file system (FS_DISK)
// holding the samples (float32, or 16-bit integers with a scale factor) and
// one 32-bit word per trace-header attribute. The file starts with a header
// of 32-bit words (word k at byte 4k), an attribute table naming the stored
// attributes in their Kelvo form, and a fold map (one int32 per bin, 0 for a
// dead trace); polygonal files add a polygon mask. Either byte order is read
// (and the FSCP form, whose every 4-byte group was reversed), versions 1
// (integer offsets) and 2 (float offsets).
//
// Callers see the attributes in their Hesk form (KelvoAttributeTranslator):
// the stored attributes in table order, then TRACE, CMP.FOLD and OFFSET.BIN.
// CMP, INLINE, CROSSLINE, CMP.FOLD and OFFSET.BIN are generated from the
// grid, the fold map and the file's offset instead of being read.
//
// Creating a file:
//   OffloadAttributeFile file(name, AttributeFile::CREATE);
//   for (Attribute const& a : attributes) file.addAttribute(a);   // TRACE among them
//   file.setGrid(grid);
//   file.setCompression(OffloadAttributeFile::NONE);
//   file.setOffset(100.0, 50.0, 3, 5);
//   file.create();                                // written, then open for update
// Opening one: OffloadAttributeFile file(name, AttributeFile::READONLY); the
// file is opened by the first operation that needs it. Every failure is a
// fatal report (Message::fatal, origin "OffloadAttributeFile::<operation>").
class OffloadAttributeFile : public AttributeFile {
 public:
  enum CompressionType { NONE = 0, INT16 = 1 };

  // An entry of the name look-up table: an interned name, the attribute's
  // position among the presented attributes, and the name as text. Entries
  // order and compare by the identifier's address.
  struct AttributeOffset {
    hUCStringTable::ID id;
    unsigned int index;
    hString name;
    bool operator<(hUCStringTable::ID key) const { return id < key; }
    bool operator==(hUCStringTable::ID key) const { return id == key; }
    bool operator<(AttributeOffset const& other) const { return id < other.id; }
  };

  // Keeps the name and the option; touches no file.
  OffloadAttributeFile(hFilename const& name, OpenOptions option);
  // The registry's example: no file, READONLY.
  OffloadAttributeFile();
  // Flushes (unless READONLY) and closes an open file; never throws: a
  // failing flush is reported with Message::error.
  ~OffloadAttributeFile() override;
  OffloadAttributeFile(OffloadAttributeFile const&) = delete;
  OffloadAttributeFile& operator=(OffloadAttributeFile const&) = delete;

  // --- AttributeFile ---------------------------------------------------------
  hFilename getName() const override;
  // 0 for TRACE, -1 for OFFSET.BIN, else (word 8 + position) x 4.
  int getOffset(Attribute const& attribute) const override;
  // Reads go through a cache of whole records (one range or one list of
  // instances); dead traces (fold 0) read as zeros. Writes change the cached
  // records, which reach the file when another span is loaded or on flush.
  // CMP.FOLD writes go to the fold map, OFFSET.BIN writes are dropped.
  void writeRange(Attribute const& values, unsigned int first, unsigned int last) override;
  void readRange(Attribute& values, unsigned int first, unsigned int last) override;
  void extractRange(Attribute& values, unsigned int first, unsigned int last) override;
  void writeList(Attribute const& values, std::vector<unsigned int> const& instances) override;
  void readList(Attribute& values, std::vector<unsigned int> const& instances) override;
  // The grid's number of bins.
  unsigned int getNInstances() const override;
  // Writes the changed records back and merges the fold map into the file,
  // both under the file's lock (not READONLY).
  void flush() override;
  AttributeFile* makeNew(hFilename const& name, Attribute const& attribute, OpenOptions option) override;
  // Does nothing: false.
  bool deleteFile(hFilename const& name) override;
  // Registers the process-wide example (made on the first call, never
  // deleted) under "offload".
  static void registerFile(ExistingAttributeFile& registry);
  bool hasAttribute(hUCString const& name) const override;
  Attribute getAttribute(hUCString const& name) const override;
  unsigned int getNAttributes() const override;
  // Always false.
  bool prepareBuffer(AttributeSetBuffer& buffer) const override;
  // Always refused.
  void readBufferRange(AttributeSetBuffer& buffer, unsigned int first, unsigned int last) override;
  // Record length x records of the open file; 0 before it is open.
  long long getFileSize() override;
  // "offload".
  char const* getRegistrationName() override;
  // Switches the restored mute; on an open file TRACE's description follows.
  void setRestoreMute(bool restoreMute) override;

  // --- reading ------------------------------------------------------------------
  // Loads the live traces of first..last into the record cache.
  void cacheRange(unsigned int first, unsigned int last);
  // The first and last instance cached; 0 and 0 before the open or when empty.
  void getBufferRange(unsigned int& first, unsigned int& last) const;
  // Reads first .. first + positions.size() - 1 into the listed 1-based
  // positions of each attribute (an attribute without instances is sized to
  // the positions); every other instance keeps its value.
  void readRangeScattered(std::list<Attribute>& attributes, unsigned int first,
                          std::vector<unsigned int> const& positions);
  void readRangeScattered(Attribute& attribute, unsigned int first, std::vector<unsigned int> const& positions);
  // Appends the instances of groups first..last (1-based indexes into the
  // group attribute's values) when it is INLINE or CROSSLINE, from the grid
  // alone; false for any other attribute.
  bool locateByGroups(Attribute const& groups, unsigned int first, unsigned int last,
                      std::vector<unsigned int>& instances);

  // --- creation ----------------------------------------------------------------
  // Writes the new file and opens it for update; CREATE only, once.
  void create();
  // Adds a Hesk attribute to a file being defined; a name present is refused.
  void addAttribute(Attribute const& attribute);
  // Header words 9 to 16, 19 and 20 from the grid; before create() only.
  void setGrid(CMPBasicGrid const& grid);
  // Word 17; the header must exist (after addAttribute, setGrid or setOffset).
  void setCompression(CompressionType compression);
  // Words 21, 22, 61 to 64 from the set's offsets; before create() only.
  void setOffset(double firstOffset, double increment, int sequence, int nOffsets);

  // --- grid, properties, fold map ----------------------------------------------
  // Shares the grid; the CMP test counts as done with that answer.
  void setGrid(hHandle<CMPBasicGrid> grid, bool hasGeneratedCmp);
  // Runs the CMP test once; hasGeneratedCmp tells whether CMP is generated.
  hHandle<CMPBasicGrid> getGrid(bool& hasGeneratedCmp);
  hHandle<CMPBasicGrid> getGrid();
  // The file's offset (0.0 when never set).
  double getOffsetBin();
  // One int32 per bin, owned by the file, valid until the next reload.
  int32_t const* getFold();
  // Null unless the file is polygonal.
  int32_t const* getPolygonMask();
  PropertyList& getProperties();
  int getRecordLength();
  // Whether an attribute of that interned name is presented.
  bool hasAttribute(hUCStringTableData const* id);
  std::list<Attribute>& getAttributeList(std::list<Attribute>& list);
  std::list<Attribute> getAttributeList();
  // INLINE, then CROSSLINE.
  KeyList& getKeyList(KeyList& keys);
  KeyList getKeyList();
  // Whether the attribute is generated instead of read.
  bool isCalculatable(Attribute const& attribute);

 private:
  friend class OffloadAttributeFileProbe;

  void myConstruct();
  void myOpenIfNeeded() const;
  void myOpenFile();
  void myCheckForByteSwap(uint32_t headerLength);
  void myCheckHeader();
  void mySetVersionBits(int version);
  void myBuildAttributes();
  void myCheckForFSCP(std::vector<char>& table, int recordWords);
  // Refuses a table record of more or fewer than one value a trace, and a
  // name met before (TRACE and CMP.FOLD included), naming the record.
  void myCheckTable(std::vector<char> const& table, int recordWords) const;
  void mySetupRecordBuffer();
  void myMustBeExtensible(char const* origin);
  void myAllocateHeader();
  void myDoCreation();
  void myClose() noexcept;

  // Name mapping.
  void myAddHeskAttribute(Attribute const& attribute);
  void myAddBothAttributes(Attribute& kelvo);
  void myGetKelvoAttribute(Attribute const& hesk, Attribute& kelvo) const;
  int myGetKelvoAttributeOffset(Attribute const& kelvo);
  void myConvertAttribute(Attribute& kelvo, Attribute& hesk);
  // Whether the stored form's values change on the way to the caller's form
  // (asked of the translator once per name).
  bool myNeedsConversionOf(Attribute const& kelvo);
  bool myGeneratedAttribute(Attribute& attribute, unsigned int first, unsigned int last);
  bool myGeneratedAttribute(Attribute& attribute, std::vector<unsigned int> const& instances);
  // The generated values of n traces, trace(k) the trace of value k (0: none).
  template <class Trace>
  bool myGenerate(Attribute& attribute, unsigned int n, Trace trace);
  bool myIsCalculatableAttribute(Attribute const& attribute);
  AttributeOffset const* myFind(hUCStringTable::ID id) const;
  int myGetAttributeOffset(Attribute const& attribute) const;
  bool myHasAttribute(hUCStringTable::ID id) const;
  void myMustHaveAttribute(char const* origin, Attribute const& attribute) const;

  // Grid, properties, fold map, polygon mask.
  void mySetupGrid();
  void myGetShape();
  void mySetupProperties();
  void myLoadFoldMap();
  void myUpdateFoldMap();
  void myWriteFoldMap();
  void myLoadPolygonMask();
  void myDumpMap(int32_t const* map) const;
  void myTestGenerateCmp();
  void myRunCmpTest();
  hHandle<CMPBasicGrid> myMakeGrid(int firstCmp, int increment, int lineIncrement, bool withLineIncrement) const;
  bool myCalcLive(unsigned int first, unsigned int last, unsigned int& liveFirst, unsigned int& liveLast) const;
  // The stored CMP of the instance through a window of 4097 instances; 0
  // when the file stores no CMP.
  int myReadCachedCMP(unsigned int instance);

  // Trace reading.
  // The attribute is in the file and 1 <= first <= last <= N (last 0 stands for N).
  void myCheckRange(char const* origin, Attribute const& attribute, unsigned int first, unsigned int& last) const;
  void myCheckFirstLast(long long first, long long last, long long n) const;
  // Every entry of the list is at most N.
  void myCheckList(std::vector<unsigned int> const& instances) const;
  unsigned int myNTraces() const;
  void myLoadBuffer(unsigned int first, unsigned int last);
  void myLoadBuffer(std::vector<unsigned int> const& instances);
  void myReadBuffer(unsigned int first, unsigned int last);
  void myReadBuffer(std::vector<unsigned int> const& instances);
  // nRecords whole records from the file record on; a failure empties the cache.
  void myReadRecords(long long record, void* destination, long long nRecords);
  long long myPolygonRecord(unsigned int instance) const;
  // Writes the changed records back under the file lock.
  void myWriteBuffer();
  void myZapDead(Attribute& attribute, unsigned int first, unsigned int last, unsigned int liveFirst,
                 unsigned int liveLast) const;
  void myZapDead(Attribute& attribute, std::vector<unsigned int> const& instances) const;
  void myExpandMute(Attribute& attribute) const;
  void myPartialRead(Attribute& attribute, unsigned int first, unsigned int last, unsigned int startInstance,
                     int byteOffset);
  void myDoReadList(Attribute& attribute, std::vector<unsigned int> const& instances);
  // The stored or compressed values of the loaded live range into attribute.
  // readRange of a plain file (no polygon mask, no compression, no mute to
  // restore) into an attribute of the stored form when the cache does not
  // hold the live range: the records are read into the cache a piece at a
  // time and each piece extracted at once. False when the path does not apply.
  bool myReadLiveInPieces(Attribute& attribute, unsigned int first, unsigned int last, unsigned int liveFirst,
                          unsigned int liveLast);
  void myReadLive(Attribute& attribute, Attribute& kelvo, unsigned int first, unsigned int last,
                  unsigned int liveFirst, unsigned int liveLast);
  // Fills myScatterAttribute (attribute's kind) for first..last; false when
  // the range holds no live trace.
  bool myScatterRead(Attribute const& attribute, unsigned int first, unsigned int last, bool noLive,
                     unsigned int liveFirst, unsigned int liveLast);
  // Puts the k-th value of myScatterAttribute (zeros when has is false) at
  // the k-th position of target.
  void myPlaceScattered(char const* origin, Attribute& target, bool has, std::vector<unsigned int> const& positions);

  // Trace writing.
  void myRefuseWrite(char const* origin) const;
  void myDoWriteList(Attribute const& attribute, std::vector<unsigned int> const& instances);
  bool myWriteSpecialAttribute(Attribute const& attribute, unsigned int first, unsigned int last);
  bool myWriteSpecialAttribute(Attribute const& attribute, std::vector<unsigned int> const& instances);
  // The stored form of a written attribute, fitting its field, or fatal.
  hHandle<Attribute> myStoredForm(char const* origin, Attribute const& attribute) const;
  void myMarkDirty(unsigned int first, unsigned int n);
  void myMarkDirty(std::vector<unsigned int> const& instances);

  // Compressed traces.
  bool myIsBlockForm() const;
  // attribute described as the file's TRACE unless it is already.
  void myDescribeTrace(Attribute& attribute) const;
  bool myCompressedTrace(Attribute& attribute, unsigned int first, unsigned int last, unsigned int liveFirst,
                         unsigned int liveLast);
  bool myCompressedTrace(Attribute& attribute, std::vector<unsigned int> const& instances);
  void myDecompressRange(Attribute& attribute, unsigned int first, unsigned int last, unsigned int liveFirst,
                         unsigned int liveLast);
  void myDecodeBlockForm(unsigned int instance, float* values, int count);
  void myCompressData(Attribute const& trace, Attribute& scalers, Attribute& samples) const;
  bool myWriteCompressedTrace(char const* origin, Attribute const& attribute, unsigned int first, unsigned int last);
  bool myWriteCompressedTrace(char const* origin, Attribute const& attribute,
                              std::vector<unsigned int> const& instances);
  // Checks a TRACE to be compressed: its length and type, finite samples.
  void myCheckCompressible(char const* origin, Attribute const& attribute) const;
  void myFloat32ToInt16(float& scale, short* packed, float const* samples, int n) const;
  void myFloat32ToInt16WithSwap(float& scale, short* packed, float const* samples, int n) const;
  // Reads count int32 words at the record, byte-reversed for a swapped file.
  void myReadWords(long long record, int32_t* words, long long count);
  long long myBins() const;

  int myFirstRecord() const { return myHeader[34]; }
  bool myIsCompressed() const { return myHeader[17] != 0; }

  hFilename myFilename;
  OpenOptions myOpenOption;
  bool myIsOpen = false;
  std::unique_ptr<FS::iFile> myFile;
  FS::ioFile* myIOFile = nullptr;
  std::vector<int32_t> myHeader;
  bool mySwapped = false;
  std::vector<Attribute> myHeskAttributes;
  hString myShape;
  std::vector<AttributeOffset> myAttributeOffsets;
  std::vector<Attribute> myKelvoAttributes;
  std::vector<bool> myPaired;
  hHandle<CMPBasicGrid> myGrid;
  bool myGridGiven = false;
  std::unique_ptr<RecordBuffer> myRecordBuffer;
  std::vector<int32_t> myFold;
  PropertyList myProperties;
  bool myCreated = false;
  std::vector<int32_t> myPolygonMask;
  bool myFscp = false;
  std::unique_ptr<OffloadVersionBits> myVersionBits;
  Attribute myTraceI16ScalerAttribute;
  Attribute myTraceI16Attribute;
  bool myCmpTested = false;
  bool myHasGeneratedCmp = false;
  int32_t myNCrosslines = 0;
  int32_t myNInlines = 0;
  int32_t myFirstCmp = 0;
  int32_t myCmpLineIncrement = 0;
  int32_t myCmpIncrement = 0;
  double myOffsetBinValue = 0.0;
  bool myTestingCmp = false;
  Attribute myCmpAttribute;
  uint32_t myCmpCacheFirst = 0;
  uint32_t myCmpCacheLast = 0;
  std::map<hUCStringTable::ID, bool> myNeedsConversion;
  Attribute myScratchAttribute;
  // Scratch attributes of the read paths, re-described on every read.
  Attribute myRangeKelvoAttribute;
  Attribute myListKelvoAttribute;
  Attribute myExtractKelvoAttribute;
  Attribute myExtractStoredAttribute;
  Attribute myScatterAttribute;
  Attribute myScatterKelvoAttribute;
  std::vector<int16_t> myBlockArea;
  // One flag per record of the cached range: changed since loaded.
  std::vector<unsigned char> myDirtyRecords;
  // Whole-record reads from the file.
  long long myRecordReads = 0;
  using Int16ToFloat32 = void (*)(float const*, int16_t const*, float*, int32_t const*);
  using Float32ToInt16 = void (*)(float*, int16_t*, float const*, int32_t const*);
  Int16ToFloat32 myInt16ToFloat32Routine = ds_int16tofloat32_;
  Float32ToInt16 myFloat32ToInt16Routine = ds_float32toint16_;

  static hUCStringTable::ID myTraceID;
  static hUCStringTable::ID myInlineID;
  static hUCStringTable::ID myCrosslineID;
  static hUCStringTable::ID myCmpFoldID;
  static hUCStringTable::ID myTraceI16ID;
  static hUCStringTable::ID myTraceI16ScalarID;
  static hUCStringTable::ID myCmpID;
  static hUCStringTable::ID myOffsetBinID;
  static Attribute* myOffsetBin;
};

#endif
