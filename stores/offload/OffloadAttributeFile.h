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
  // Reading and writing traces is not available yet: fatal.
  void writeRange(Attribute const& values, unsigned int first, unsigned int last) override;
  void readRange(Attribute& values, unsigned int first, unsigned int last) override;
  void extractRange(Attribute& values, unsigned int first, unsigned int last) override;
  void writeList(Attribute const& values, std::vector<unsigned int> const& instances) override;
  void readList(Attribute& values, std::vector<unsigned int> const& instances) override;
  // The grid's number of bins.
  unsigned int getNInstances() const override;
  // Merges the fold map into the file under its lock (not READONLY).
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
  bool prepareBuffer(AttributeSetBuffer& buffer) const override;
  void readBufferRange(AttributeSetBuffer& buffer, unsigned int first, unsigned int last) override;
  // Record length x records of the open file; 0 before it is open.
  long long getFileSize() override;
  // "offload".
  char const* getRegistrationName() override;
  // Switches the restored mute; on an open file TRACE's description follows.
  void setRestoreMute(bool restoreMute) override;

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
  void mySetupRecordBuffer();
  void myMustBeExtensible(char const* origin);
  void myAllocateHeader();
  void myDoCreation();
  void myClose() noexcept;
  [[noreturn]] void myNotAvailable(char const* operation) const;

  // Name mapping.
  void myAddHeskAttribute(Attribute const& attribute);
  void myAddBothAttributes(Attribute& kelvo);
  void myGetKelvoAttribute(Attribute const& hesk, Attribute& kelvo) const;
  int myGetKelvoAttributeOffset(Attribute const& kelvo);
  void myConvertAttribute(Attribute& kelvo, Attribute& hesk);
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
  int myReadCachedCMP(unsigned int instance);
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
