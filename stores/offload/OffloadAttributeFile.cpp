/*
 * Reads, creates and serves an offload attribute file: a header of 32-bit words, a table of stored
 * (Kelvo) attribute records, a fold map of the bins, and one fixed-length record per trace.
 * Objects open lazily: the first call that needs the file runs myOpenFile, which detects byte
 * order from header word 0, checks the layout words, builds the Kelvo list from the table and the
 * Hesk list through the translator, then the grid, properties and record buffer, and loads the
 * fold map or polygon mask. A CREATE object gathers attributes, grid and offsets first; create
 * then writes header, table, an empty fold map and the last record, and reopens for update. flush
 * runs myWriteBuffer and merges the fold map back. CMP.FOLD, INLINE, CROSSLINE, OFFSET.BIN, and
 * CMP once a numbering is found, are computed from the fold map and grid.
 */
#include "stores/offload/OffloadAttributeFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <set>
#include <string>

#include "baselib/base/FS.h"
#include "framework/ByteSwappedRecordBuffer.h"
#include "framework/RecordBuffer.h"
#include "geometry/hCoordinate.h"
#include "stores/offload/ExistingAttributeFile.h"
#include "naming/AttributeDefinition.h"
#include "stores/offload/KelvoAttributeTranslator.h"
#include "stores/offload/KelvoConversion.h"
#include "stores/offload/OffloadVersion1Bits.h"
#include "stores/offload/OffloadVersion2Bits.h"
#include "utility/Message.h"
#include "utility/SystemProperty.h"
#include "utility/SystemPropertyManager.h"
#include "utility/UtlExcept.h"
#include "utility/hUtl.h"
#include "utility/hUtlBinarySearch.h"

namespace {

// Header word 1 must hold this value on read; myAllocateHeader writes it into every created
// header.
constexpr int32_t magicNumber = 77479;
// A created header has 100 words, and a read header is zero-extended to at least 100, so fixed
// indices up to 99 (shape at 89) can always be read.
constexpr int createdHeaderWords = 100;
// Upper bound for word 0 while guessing byte order: a length outside 1..1000 in both orders is
// refused.
constexpr int maxHeaderWords = 1000;
// A created table record: 3 number words (kind, type code, values per trace) plus 80 name
// characters, 3 + 20 = 23 words.
constexpr int tableRecordWords = 23;
// The name starts after the 3 number words, at byte 12 of a table record.
constexpr int nameOffset = 12;
constexpr int fileType = Fs::FS_DISK;
constexpr int transfer = Fs::FS_SYNC;
// Values of header word 89: rectangular files read a full fold map at word 33's record, polygonal
// ones a mask at word 41's record plus a compact map.
constexpr int shapeRectangular = 991;
constexpr int shapePolygonal = 995;

char const* const section = "OFFLOADATTRIBUTEFILE";
char const* const traceName = "TRACE";

// Generated attributes, switched off for the process by "USEGENERATEDATTRS".
bool useGeneratedAttrs = true;
// The dummy grid of files whose CMP cannot be calculated, and whether
// "USEDUMMYGRID" has been read.
bool useDummyGrid = true;
// USEDUMMYGRID is read once it is present and never again; while absent, each CMP test asks again.
bool dummyGridRead = false;

// Reverses the four bytes of a word, e.g. 0x01020304 becomes 0x04030201.
uint32_t reversed(uint32_t word) { return __builtin_bswap32(word); }

void reverseWords(int32_t* words, long long count) {
  for (long long k = 0; k < count; ++k) words[k] = static_cast<int32_t>(reversed(static_cast<uint32_t>(words[k])));
}

// floatOf and wordOf move the bits of a header word into a float and back, for the bin sizes in
// words 15 and 16; memcpy keeps this free of aliasing rules.
float floatOf(int32_t word) {
  float value;
  std::memcpy(&value, &word, sizeof value);
  return value;
}

int32_t wordOf(float value) {
  int32_t word;
  std::memcpy(&word, &value, sizeof word);
  return word;
}

// The switch's first value as a bool when it is present with a value;
// otherwise the default.
bool switchValue(char const* key, bool present, bool fallback) {
  if (!present) return fallback;
  SystemProperty const property = SystemPropertyManager::getSystemProperty(hUCString(section), hUCString(key));
  // A switch present without values counts as true, whatever the fallback.
  if (property.getNValues() < 1) return true;
  return property.getBoolValue(0);
}

// A name of a table record: its characters upper case, blanks stripped.
hString tableName(char const* record, int recordWords) {
  // Takes every byte after the first 12 of the record, e.g. 80 characters of a 23-word record,
  // then upper-cases them and strips the blank padding.
  hString name(recordWords * 4 - nameOffset, record + nameOffset);
  hUCString upper(name.c_str());
  hString result(upper.c_str());
  result.strip();
  return result;
}

}  // namespace

// The name IDs are shared by all objects and filled by the first construction; myOffsetBin is
// allocated then and kept for the process.
hUCStringTable::ID OffloadAttributeFile::myTraceID = nullptr;
hUCStringTable::ID OffloadAttributeFile::myInlineID = nullptr;
hUCStringTable::ID OffloadAttributeFile::myCrosslineID = nullptr;
hUCStringTable::ID OffloadAttributeFile::myCmpFoldID = nullptr;
hUCStringTable::ID OffloadAttributeFile::myTraceI16ID = nullptr;
hUCStringTable::ID OffloadAttributeFile::myTraceI16ScalarID = nullptr;
hUCStringTable::ID OffloadAttributeFile::myCmpID = nullptr;
hUCStringTable::ID OffloadAttributeFile::myOffsetBinID = nullptr;
Attribute* OffloadAttributeFile::myOffsetBin = nullptr;

// --- construction and destruction ----------------------------------------------------

OffloadAttributeFile::OffloadAttributeFile(hFilename const& name, OpenOptions option)
    : myFilename(name), myOpenOption(option) {
  myConstruct();
}

// The default object, as the registry's example, has no name and is read-only.
OffloadAttributeFile::OffloadAttributeFile() : myOpenOption(READONLY) { myConstruct(); }

void OffloadAttributeFile::myConstruct() {
  char const* const origin = "OffloadAttributeFile::OffloadAttributeFile";
  myShape = "unknown";
  myTraceI16ScalerAttribute = Attribute();
  myTraceI16Attribute = Attribute();

  hUCString const package(section);
  hUCString const attrsKey("USEGENERATEDATTRS");
  // USEGENERATEDATTRS off also marks CMP as tested and absent, and clears the process-wide switch,
  // so every later object generates nothing either.
  if (!switchValue("USEGENERATEDATTRS", SystemPropertyManager::hasSystemProperty(package, attrsKey), true)) {
    myCmpTested = true;
    myHasGeneratedCmp = false;
    useGeneratedAttrs = false;
    Message::info(origin, 0, "'%s' - Will not use generated attributes!", myFilename.c_str());
  }
  hUCString const cmpKey("USEGENERATEDCMP");
  // USEGENERATEDCMP off only settles this object's CMP question as absent; the other generated
  // attributes stay.
  if (!switchValue("USEGENERATEDCMP", SystemPropertyManager::hasSystemProperty(package, cmpKey), true)) {
    myCmpTested = true;
    myHasGeneratedCmp = false;
    Message::info(origin, 0, "'%s' - Will not use generated cmp!", myFilename.c_str());
  }

  // myTraceID doubles as the sign that the shared IDs have been made.
  if (myTraceID == nullptr) {
    hUCStringTable& table = Attribute::getStringTable();
    myCmpFoldID = table.add("CMP.FOLD");
    myInlineID = table.add("INLINE");
    myCrosslineID = table.add("CROSSLINE");
    myTraceID = table.add(traceName);
    myTraceI16ID = table.add("TRACE.I16");
    myTraceI16ScalarID = table.add("TRACE.I16.SCALER");
    myCmpID = table.add("CMP");
    myOffsetBin = new Attribute(AttributeDefinition::getDefinition(hUCString("OFFSET.BIN"), 0, 0.0, 0.0));
    if (myOffsetBin == nullptr) Message::fatal(origin, 0, "Could not create the attribute definition for OFFSET.BIN");
    myOffsetBinID = myOffsetBin->getNameID();
  }
  // Starts with no cached CMP range; myCmpAttribute holds the CMP description used while the CMP
  // test reads values.
  myCmpCacheFirst = 0;
  myCmpCacheLast = 0;
  myCmpAttribute = AttributeDefinition::getDefinition(hUCString("CMP"), 0, 0.0, 0.0);
}

OffloadAttributeFile::~OffloadAttributeFile() {
  // Only an opened object flushes; failures are reported rather than thrown, since a throwing
  // destructor would end the program.
  if (myIsOpen) {
    try {
      flush();
    } catch (UtlExcept const& e) {
      Message::error("OffloadAttributeFile::~OffloadAttributeFile", 0, "Flushing %s failed: %s", myFilename.c_str(),
                     e.getReason().c_str());
    } catch (std::exception const& e) {
      Message::error("OffloadAttributeFile::~OffloadAttributeFile", 0, "Flushing %s failed: %s", myFilename.c_str(),
                     e.what());
    }
  }
  myClose();
}

void OffloadAttributeFile::myClose() noexcept {
  if (myFile) {
    // A failure already reported must not keep the file open.
    if (!myFile->isGood()) myFile->clear(-1);
    try {
      // close runs only on a good file, and anything it throws is swallowed so myClose keeps its
      // noexcept promise.
      if (myFile->isGood()) myFile->close();
    } catch (...) {
    }
  }
  // myIOFile points into the object myFile owns, so it is dropped together with it.
  myFile.reset();
  myIOFile = nullptr;
}

// --- opening ---------------------------------------------------------------------------

void OffloadAttributeFile::myOpenIfNeeded() const {
  // Const getters open through a const_cast, so the first question to a const object still fills
  // the lazy state.
  if (!myIsOpen) const_cast<OffloadAttributeFile*>(this)->myOpenFile();
}

void OffloadAttributeFile::myOpenFile() {
  char const* const origin = "OffloadAttributeFile::myOpenFile";
  // Any earlier handle is closed first, so a second open starts from a closed file.
  myClose();
  switch (myOpenOption) {
    case CREATE:
      // CREATE writes the file first (once only) and then opens it exactly as UPDATE does.
      myDoCreation();
      [[fallthrough]];
    case UPDATE: {
      FS::ioFile* file = new FS::ioFile(FS::update(myFilename, fileType, Fs::FS_STATUS, 0));
      myFile.reset(file);
      myIOFile = file;
      break;
    }
    case READONLY:
      // A read-only open leaves myIOFile null, which is how the write paths tell that nothing may
      // be written.
      myFile.reset(new FS::iFile(FS::open(myFilename, fileType, Fs::FS_STATUS, 0)));
      break;
    default:
      Message::fatal(origin, 0, "Unknown open option %d.", static_cast<int>(myOpenOption));
  }
  if (!myFile->isGood()) myFile->terminate();
  // Byte order is handled here by hand, through mySwapped and the record buffer, so the file layer
  // must not swap as well.
  myFile->setNoByteSwapping();
  if (!myFile->isGood()) myFile->terminate();
  myIsOpen = true;

  // A reopen (create() after an open) starts from the file again.
  myHeskAttributes.clear();
  myAttributeOffsets.clear();
  myKelvoAttributes.clear();
  myPaired.clear();
  myProperties = PropertyList();
  myPolygonMask.clear();
  mySwapped = false;
  myFscp = false;
  myInt16ToFloat32Routine = ds_int16tofloat32_;
  myFloat32ToInt16Routine = ds_float32toint16_;
  myDirtyRecords.clear();

  uint32_t length = 0;
  // Only word 0 is read first, from record 1: its value in one byte order or the other gives the
  // header length.
  if (myFile->read(1, &length, 4, transfer) != 4 || !myFile->isGood()) {
    if (!myFile->isGood()) myFile->terminate();
    Message::fatal(origin, 0, "File %s is too short to hold an offload header.", myFilename.c_str());
  }
  myCheckForByteSwap(length);
  int const headerLength = myHeader.empty() ? 0 : myHeader[0];
  // At least the words that are always read, zero-filled beyond the file's.
  myHeader.assign(std::max(headerLength, createdHeaderWords), 0);
  myHeader[0] = headerLength;
  // Reads all headerLength words from the start again, word 0 included, which brings back its raw
  // bytes.
  long long const got = myFile->read(1, myHeader.data(), headerLength * 4LL, transfer);
  if (!myFile->isGood()) myFile->terminate();
  if (got != headerLength * 4LL)
    Message::fatal(origin, 0, "File %s is too short to hold its header of %d words.", myFilename.c_str(),
                   headerLength);
  // Word 0 as detected, in this machine's order.
  myHeader[0] = headerLength;
  // The order matters: the header is checked before the table is read, attributes exist before the
  // record buffer maps their offsets, and the shape is known before the properties record it.
  myCheckHeader();
  myBuildAttributes();
  mySetupGrid();
  myGetShape();
  mySetupProperties();
  mySetupRecordBuffer();
  // Polygonal files load the mask and expand the compact fold map; DUMPPOLYGONINFO, off by
  // default, prints the header words and both maps.
  if (myHeader[89] == shapePolygonal) {
    myLoadPolygonMask();
    bool const dump = switchValue(
        "DUMPPOLYGONINFO", SystemPropertyManager::hasSystemProperty(hUCString(section), hUCString("DUMPPOLYGONINFO")),
        false);
    if (dump) {
      for (int k = 0; k < headerLength; ++k) std::printf("%d: %d\n", k, myHeader[k]);
      myDumpMap(myPolygonMask.data());
      myDumpMap(myFold.data());
      std::fflush(stdout);
    }
  } else {
    myLoadFoldMap();
  }
  myFile->unlock();
  if (!myFile->isGood()) myFile->terminate();
}

void OffloadAttributeFile::myCheckForByteSwap(uint32_t length) {
  // A length of 1..1000 is taken as is; otherwise the reversed bytes are tried, e.g. 100 written
  // in the other order reads as 1677721600 and reverses to 100, which sets mySwapped.
  if (length >= 1 && length <= maxHeaderWords) {
    myHeader.assign(1, static_cast<int32_t>(length));
    return;
  }
  uint32_t const swapped = reversed(length);
  if (swapped >= 1 && swapped <= maxHeaderWords) {
    mySwapped = true;
    myHeader.assign(1, static_cast<int32_t>(swapped));
    return;
  }
  Message::fatal("OffloadAttributeFile::myCheckForByteSwap", 0,
                 "Expected header length of '%s' to be >0 and <=1000, it was %d.", myFilename.c_str(),
                 static_cast<int32_t>(length));
}

void OffloadAttributeFile::myCheckHeader() {
  char const* const origin = "OffloadAttributeFile::myCheckHeader";
  int const headerLength = myHeader[0];
  // Word 0 was taken in the machine's order already.
  if (mySwapped) reverseWords(myHeader.data() + 1, headerLength - 1);
  if (myHeader[1] != magicNumber)
    Message::fatal(origin, 0, "File %s does not appear to be a offload file. Expected %d found %d.",
                   myFilename.c_str(), magicNumber, myHeader[1]);
  // Word 59 is the version: 1 and 2 are known, and a read-only open takes any other version as 2.
  mySetVersionBits(myHeader[59]);

  // The layout words, checked before anything is sized or divided by them.
  auto bad = [&](char const* what) {
    Message::fatal(origin, 0, "File %s has a damaged header: %s.", myFilename.c_str(), what);
  };
  int32_t const* w = myHeader.data();
  // Each bad() is fatal, so no later check runs on words already refused.
  if (w[6] < 1) bad("no attributes in the table (word 6)");
  // Words 5 and 6 are the table's total words and its attribute count, and their quotient is the
  // record length, e.g. 69 words over 3 attributes is 23 words each.
  if (w[5] < 3LL * w[6] || w[5] / w[6] < 3) bad("table records shorter than 3 words (words 5 and 6)");
  if (w[5] / w[6] > 1000) bad("table records longer than 1000 words (words 5 and 6)");
  if (w[7] < 1 || w[8] < 0 || w[3] < 0) bad("bad record layout (words 3, 7 and 8)");
  // Word 8 is where the attribute words begin in a trace record and word 6 their count, so
  // together they must fit within word 7, the record length; long long avoids overflow.
  if (static_cast<long long>(w[8]) + w[6] > w[7]) bad("trace-header words outside the record (words 6, 7 and 8)");
  if (w[9] < 1 || w[10] < 1) bad("no bins in the grid (words 9 and 10)");
  if (w[18] < 0 || w[2] < w[18]) bad("bad trace length (words 2 and 18)");
  // Stored samples are the trace length (word 2) less the mute (word 18); compressed traces (word
  // 17 set) take one scaler word plus two 16-bit samples a word, e.g. 1001 samples need 1 + 501 =
  // 502 words.
  long long const samples = static_cast<long long>(w[2]) - w[18];
  long long const sampleWords = w[17] != 0 ? 1 + (samples + 1) / 2 : samples;
  if (sampleWords > w[8]) bad("trace samples outside the record (words 2, 8, 17 and 18)");
  if (w[31] < 1 || w[33] < 1 || w[34] < 1) bad("bad region records (words 31, 33 and 34)");

  long long const recordWords = w[7];
  // The file layer's record length in bytes must equal word 7 times 4.
  if (static_cast<long long>(myFile->getRecordLength()) != recordWords * 4)
    bad("record length differs from the file's (word 7)");
  long long const fileWords = myFile->getNRecords() * recordWords;
  // inside tells whether a run of words starting at a 1-based record ends within the file, e.g. 69
  // words at record 3 with 1000-word records need 2069 words in the file.
  auto inside = [&](long long record, long long words) { return (record - 1) * recordWords + words <= fileWords; };
  if (!inside(w[31], w[5])) bad("attribute table beyond the end of the file (words 5 and 31)");
  long long const bins = myBins();
  if (bins > 0x7fffffffLL) bad("too many bins (words 9 and 10)");
  // Rectangular files need the full map at word 33's record, polygonal ones the mask at word 41's
  // record; the compact map at word 33 is sized only when read.
  if (w[89] != shapePolygonal && !inside(w[33], bins)) bad("fold map beyond the end of the file (words 9, 10 and 33)");
  if (w[89] == shapePolygonal && (w[41] < 1 || !inside(w[41], bins)))
    bad("polygon mask beyond the end of the file (words 9, 10 and 41)");
}

long long OffloadAttributeFile::myBins() const {
  return static_cast<long long>(myHeader[9]) * static_cast<long long>(myHeader[10]);
}

void OffloadAttributeFile::mySetVersionBits(int version) {
  myVersionBits.reset();
  if (version == 1) {
    myVersionBits.reset(new OffloadVersion1Bits);
  } else if (version == 2 || myOpenOption == READONLY) {
    myVersionBits.reset(new OffloadVersion2Bits);
  } else {
    Message::fatal("OffloadAttributeFile::mySetVersionBits", 0,
                   "Can only handle versions upto %d. This file '%s' is version %d.", 2, myFilename.c_str(), version);
  }
}

void OffloadAttributeFile::myBuildAttributes() {
  int32_t const* w = myHeader.data();
  // Same record length as in myCheckHeader; only the first 3 words of a record are numbers, the
  // rest name characters.
  int const recordWords = w[5] / w[6];
  std::vector<char> table(static_cast<std::size_t>(w[5]) * 4, '\0');
  myFile->read(w[31], table.data(), static_cast<long long>(table.size()), transfer);
  if (!myFile->isGood()) myFile->terminate();
  // Only the three number words are reversed; name bytes are characters and keep their order.
  if (mySwapped) {
    for (int k = 0; k < w[6]; ++k) {
      int32_t words[3];
      std::memcpy(words, &table[static_cast<std::size_t>(k) * recordWords * 4], sizeof words);
      reverseWords(words, 3);
      std::memcpy(&table[static_cast<std::size_t>(k) * recordWords * 4], words, sizeof words);
    }
  }
  // myCheckForFSCP may reorder name bytes, so it runs before myCheckTable compares names.
  myCheckForFSCP(table, recordWords);
  myCheckTable(table, recordWords);

  for (int k = 0; k < w[6]; ++k) {
    char const* record = &table[static_cast<std::size_t>(k) * recordWords * 4];
    int32_t words[3];
    std::memcpy(words, record, sizeof words);
    hString const name = tableName(record, recordWords);
    // words[1] is the type code and words[2] the values per trace, which myCheckTable has forced
    // to 1.
    Attribute kelvo(name.c_str(), "", KelvoConversion::FTToHesk(words[1]), words[2], 0.0, 0.0);
    // Each table record adds a Kelvo attribute and its translated Hesk form at the same index.
    myAddBothAttributes(kelvo);
  }

  double const sampleRate = w[4] / 1000.0;
  double firstTime;
  int traceLength;
  // With restore-mute on and a mute present, TRACE starts at 0 and spans all of word 2; otherwise
  // it starts after the mute, e.g. word 4 = 4000 gives a rate of 4.0 and a mute of 50 samples a
  // first time of 200.
  if (getRestoreMute() && w[18] != 0) {
    firstTime = 0.0;
    traceLength = w[2];
  } else {
    firstTime = w[18] * sampleRate;
    traceLength = w[2] - w[18];
  }
  // A compressed file stores TRACE.I16.SCALER and TRACE.I16 (length rounded up to even, e.g. 1001
  // to 1002) on the Kelvo side, while the Hesk side presents TRACE from its definition; the two
  // sides are not paired.
  if (myIsCompressed()) {
    int const stored = w[2] - w[18];
    myTraceI16ScalerAttribute = Attribute("TRACE.I16.SCALER", "", hFLOAT32, 1, 0.0, 0.0);
    myTraceI16Attribute = Attribute("TRACE.I16", "", hINT16, stored + stored % 2, sampleRate, firstTime);
    myKelvoAttributes.push_back(myTraceI16ScalerAttribute);
    myKelvoAttributes.push_back(myTraceI16Attribute);
    myAddHeskAttribute(AttributeDefinition::getDefinition(hUCString(traceName), traceLength, sampleRate, firstTime));
  } else {
    Attribute trace(traceName, "", hFLOAT32, traceLength, sampleRate, firstTime);
    myAddBothAttributes(trace);
  }
  // CMP.FOLD is presented from the fold map when no attribute of that name exists yet; OFFSET.BIN
  // is always presented and stored in no record.
  if (!myHasAttribute(myCmpFoldID))
    myAddHeskAttribute(AttributeDefinition::getDefinition(hUCString("CMP.FOLD"), 0, 0.0, 0.0));
  myAddHeskAttribute(*myOffsetBin);
}

void OffloadAttributeFile::myCheckTable(std::vector<char> const& table, int recordWords) const {
  // Each table attribute is one 32-bit word of the record; a name met twice
  // would make the look-ups by name ambiguous, and TRACE and CMP.FOLD are the
  // file's own.
  std::set<std::string> names{traceName, "CMP.FOLD"};
  for (int k = 0; k < myHeader[6]; ++k) {
    char const* record = &table[static_cast<std::size_t>(k) * recordWords * 4];
    int32_t length;
    std::memcpy(&length, record + 8, sizeof length);
    hString const name = tableName(record, recordWords);
    if (length != 1) {
      Message::fatal("OffloadAttributeFile::myCheckTable", 0,
                     "File %s has a damaged attribute table: record %d (%s) holds %d values a trace, not 1.",
                     myFilename.c_str(), k + 1, name.c_str(), length);
    }
    if (!names.insert(name.c_str()).second) {
      Message::fatal("OffloadAttributeFile::myCheckTable", 0,
                     "File %s has a damaged attribute table: record %d repeats the name %s.", myFilename.c_str(),
                     k + 1, name.c_str());
    }
  }
}

// The first of the two marker names met in table order decides. The second form marks a file whose
// name characters were byte-reversed in 4-byte groups: every name is turned back and the swapping
// int16 routines are chosen.
void OffloadAttributeFile::myCheckForFSCP(std::vector<char>& table, int recordWords) {
  int const n = myHeader[6];
  for (int k = 0; k < n; ++k) {
    hString const name = tableName(&table[static_cast<std::size_t>(k) * recordWords * 4], recordWords);
    if (name == "SUBLINE") {
      myProperties.addProperty(Property(hUCString("HAS_BEEN_FSCP"), hString("no")));
      return;
    }
    if (name == "LBUS ENI") {
      myProperties.addProperty(Property(hUCString("HAS_BEEN_FSCP"), hString("yes")));
      myFscp = true;
      myInt16ToFloat32Routine = ds_int16tofloat32withswap_;
      myFloat32ToInt16Routine = ds_float32toint16withswap_;
      // groups counts the whole 4-byte groups after the 12 number bytes, e.g. (92 - 12) / 4 = 20
      // for a 23-word record.
      int const groups = (recordWords * 4 - nameOffset) / 4;
      for (int r = 0; r < n; ++r) {
        char* chars = &table[static_cast<std::size_t>(r) * recordWords * 4 + nameOffset];
        for (int g = 0; g < groups; ++g) {
          std::swap(chars[4 * g], chars[4 * g + 3]);
          std::swap(chars[4 * g + 1], chars[4 * g + 2]);
        }
      }
      return;
    }
  }
  // A table with neither marker name is refused.
  Message::fatal("OffloadAttributeFile::myCheckForFSCP", 0, "Could not find Attribute SUBLINE to check for byteswapping.");
}

void OffloadAttributeFile::mySetupRecordBuffer() {
  int const length = myFile->getRecordLength();
  // An unswapped file uses a plain buffer; a swapped one is told the byte offset and type of each
  // stored attribute so it can reverse them.
  if (!mySwapped) {
    myRecordBuffer.reset(new RecordBuffer(length));
    return;
  }
  ByteSwappedRecordBuffer* buffer = new ByteSwappedRecordBuffer(length);
  myRecordBuffer.reset(buffer);
  for (Attribute const& kelvo : myKelvoAttributes) {
    hUCStringTable::ID const id = kelvo.getNameID();
    // Compressed trace words sit at fixed places, the scaler at byte 0 and the 16-bit samples from
    // byte 4; every other stored attribute, TRACE included, is placed at the offset its Hesk form
    // has.
    if (id == myTraceI16ID)
      buffer->setType(4, hINT16);
    else if (id == myTraceI16ScalarID)
      buffer->setType(0, hFLOAT32);
    else if (id != myCmpFoldID)
      buffer->setType(myGetKelvoAttributeOffset(kelvo), kelvo.getDataType());
  }
}

// --- creation ----------------------------------------------------------------------------

void OffloadAttributeFile::myMustBeExtensible(char const* origin) {
  // Creation setters work only on a CREATE object that has not yet been opened or created; the
  // header is made on first need.
  if (myOpenOption != CREATE) Message::fatal(origin, 0, "Cannot add things to an existing file.%s", myFilename.c_str());
  if (myIOFile != nullptr || myCreated)
    Message::fatal(origin, 0, "File %s cannot be extended once data has been written to it.", myFilename.c_str());
  if (myHeader.empty()) myAllocateHeader();
}

// A fresh header holds only version 1, the length 100, the magic number and the process id in word
// 60; the layout words wait for myDoCreation.
void OffloadAttributeFile::myAllocateHeader() {
  myHeader.assign(createdHeaderWords, 0);
  myVersionBits.reset(new OffloadVersion1Bits);
  myHeader[59] = 1;
  myHeader[0] = createdHeaderWords;
  myHeader[1] = magicNumber;
  myHeader[60] = hUtl::getpid();
}

// create needs CREATE and runs once; myOpenFile then writes the file and opens it for update.
void OffloadAttributeFile::create() {
  char const* const origin = "OffloadAttributeFile::create";
  if (myOpenOption != CREATE)
    Message::fatal(origin, 0, "This file %s was not opened with the CREATE option.", myFilename.c_str());
  if (myCreated) Message::fatal(origin, 0, "File %s has already been created.", myFilename.c_str());
  myOpenFile();
}

void OffloadAttributeFile::myDoCreation() {
  char const* const origin = "OffloadAttributeFile::create";
  // A later call, such as a reopen after creation, writes nothing.
  if (myCreated) return;
  if (myHeader.empty()) myAllocateHeader();
  int32_t* w = myHeader.data();

  std::vector<hHandle<Attribute>> kelvo;
  long long totalBytes = 0;
  bool hasSubline = false;
  Attribute const* trace = nullptr;
  // TRACE is kept aside; every other Hesk attribute is turned into its Kelvo form, which must be
  // exactly 4 bytes, one 32-bit value a trace.
  for (Attribute const& hesk : myHeskAttributes) {
    if (hesk.getNameID() == myTraceID) {
      trace = &hesk;
      continue;
    }
    hHandle<Attribute> form = KelvoAttributeTranslator::convertToKelvo(hesk);
    if (form->getNBytes() != 4)
      Message::fatal(origin, 0, "Attribute %s of file %s does not hold one 32-bit value per trace.",
                     form->getName().c_str(), myFilename.c_str());
    if (form->getName() == "SUBLINE") hasSubline = true;
    totalBytes += form->getNBytes();
    kelvo.push_back(form);
  }
  if (trace == nullptr) Message::fatal(origin, 0, "File %s has no attribute TRACE.", myFilename.c_str());
  // SUBLINE must be among the stored names, because reading refuses a file without a marker name.
  if (!hasSubline)
    Message::fatal(origin, 0, "The attributes of file %s hold no SUBLINE in their stored form.", myFilename.c_str());
  if (trace->getSampleRate() <= 0.0 || trace->getLength() < 1)
    Message::fatal(origin, 0, "TRACE of file %s needs samples and a sample rate above 0.", myFilename.c_str());
  if (w[9] < 1 || w[10] < 1) Message::fatal(origin, 0, "File %s has no grid.", myFilename.c_str());

  int const n = trace->getLength();
  // The mute in samples is the first time over the rate, truncated, e.g. 200 at a rate of 4.0
  // gives 50; word 2 then counts mute plus stored samples.
  w[18] = static_cast<int32_t>(trace->getFirstTime() / trace->getSampleRate());
  w[2] = n + w[18];
  // Word 4 keeps the rate times 1000, e.g. 4.0 becomes 4000.
  w[4] = static_cast<int32_t>(trace->getSampleRate() * 1000.0);
  w[6] = static_cast<int32_t>(kelvo.size());
  // Samples (word 8) come first in a record and the attribute words (word 3) after them, and word
  // 7 is their sum, e.g. 1000 samples and 3 attributes give 1003 words.
  w[3] = static_cast<int32_t>(totalBytes / 4);
  w[8] = myIsCompressed() ? 1 + (n + 1) / 2 : n;
  w[7] = w[3] + w[8];
  w[5] = tableRecordWords * w[6];
  w[30] = w[35] = w[36] = w[37] = w[38] = w[40] = 0;
  // 1-based record numbers: the table starts at record 4 * ((w0 - 1) / w7) + 2, the fold map on
  // the record after the table, the traces after the fold map's records, e.g. 100 header words, a
  // 69-word table, 100 bins and 1003-word records give records 2, 3 and 4.
  w[31] = 4 * ((w[0] - 1) / w[7]) + 2;
  w[33] = w[31] + (w[5] - 1) / w[7] + 1;
  long long const bins = myBins();
  w[34] = static_cast<int32_t>(w[33] + bins / w[7] + 1);

  std::vector<int32_t> table(static_cast<std::size_t>(w[5]), 0);
  for (std::size_t k = 0; k < kelvo.size(); ++k) {
    int32_t* record = &table[k * tableRecordWords];
    // Word 0 is 1 for int32 and 2 for any other type, word 1 the type code, word 2 the values per
    // trace; the name is padded with blanks to 80 characters.
    record[0] = kelvo[k]->getDataType() == hINT32 ? 1 : 2;
    record[1] = KelvoConversion::heskToFT(kelvo[k]->getDataType());
    record[2] = kelvo[k]->getLength();
    hString name(kelvo[k]->getName().c_str());
    name.extendTo(80, ' ');
    std::memcpy(record + 3, name.c_str(), 80);
  }

  FS::ioFile file = FS::create(myFilename, fileType, Fs::FS_STATUS, w[7] * 4, 0, 0);
  if (!file.isGood()) file.terminate();
  file.setNoByteSwapping();
  if (!file.isGood()) file.terminate();
  // An all-zero fold map: no bin holds a trace yet.
  myFold.assign(static_cast<std::size_t>(bins), 0);
  std::vector<int32_t> last(static_cast<std::size_t>(w[7]), 0);
  file.write(1, myHeader.data(), w[0] * 4, transfer);
  if (file.isGood()) file.write(w[31], table.data(), w[5] * 4, transfer);
  if (file.isGood()) file.write(w[33], myFold.data(), static_cast<int>(bins * 4), transfer);
  // Bin b's trace lives at record w34 + b - 1, so writing the last bin's record, all zeros, gives
  // the file its full size.
  if (file.isGood()) file.write(w[34] + bins - 1, last.data(), w[7] * 4, transfer);
  if (!file.isGood()) file.terminate();
  file.close();

  // The header and lists are dropped so that the reopen which follows reads them back from the new
  // file.
  myHeader.clear();
  myHeskAttributes.clear();
  myAttributeOffsets.clear();
  myCreated = true;
}

void OffloadAttributeFile::flush() {
  // Nothing to write unless open for writing with a record buffer; buffered records go first, then
  // the fold map is merged.
  if (!myIsOpen || myOpenOption == READONLY || !myRecordBuffer) return;
  myWriteBuffer();
  myUpdateFoldMap();
}

// --- the AttributeFile face --------------------------------------------------------------

hFilename OffloadAttributeFile::getName() const { return myFilename; }

int OffloadAttributeFile::getOffset(Attribute const& attribute) const {
  myOpenIfNeeded();
  return myGetAttributeOffset(attribute);
}

unsigned int OffloadAttributeFile::getNInstances() const {
  myOpenIfNeeded();
  // Instances are the grid's bins, so trace numbers run from 1 to the bin count.
  return static_cast<unsigned int>(myGrid->getNumBins());
}

AttributeFile* OffloadAttributeFile::makeNew(hFilename const& name, Attribute const&, OpenOptions option) {
  return new OffloadAttributeFile(name, option);
}

// The offload kind never deletes a file and always answers false.
bool OffloadAttributeFile::deleteFile(hFilename const&) { return false; }

// The example is made once and owned by the registry afterwards; a second call would register it
// again, which is fatal.
void OffloadAttributeFile::registerFile(ExistingAttributeFile& registry) {
  static OffloadAttributeFile* example = nullptr;
  if (example == nullptr) example = new OffloadAttributeFile;
  registry.registerExample(hString(example->getRegistrationName()), example);
}

bool OffloadAttributeFile::hasAttribute(hUCString const& name) const {
  myOpenIfNeeded();
  for (Attribute const& a : myHeskAttributes)
    if (a.getName() == name) return true;
  return false;
}

// This overload uses the sorted ID look-up; the one by name compares strings over the Hesk list.
bool OffloadAttributeFile::hasAttribute(hUCStringTableData const* id) {
  myOpenIfNeeded();
  return myHasAttribute(id);
}

Attribute OffloadAttributeFile::getAttribute(hUCString const& name) const {
  myOpenIfNeeded();
  for (Attribute const& a : myHeskAttributes)
    if (a.getName() == name) return Attribute(a);
  Message::fatal("OffloadAttributeFile::getAttribute", 0, "Attribute '%s' does not exist in file '%s'.", name.c_str(),
                 myFilename.c_str());
}

unsigned int OffloadAttributeFile::getNAttributes() const {
  myOpenIfNeeded();
  return static_cast<unsigned int>(myHeskAttributes.size());
}

long long OffloadAttributeFile::getFileSize() {
  // 0 until opened; otherwise record length times record count, in bytes.
  if (!myFile || !myIsOpen) return 0;
  return static_cast<long long>(myFile->getRecordLength()) * myFile->getNRecords();
}

char const* OffloadAttributeFile::getRegistrationName() { return "offload"; }

int OffloadAttributeFile::getRecordLength() {
  myOpenIfNeeded();
  return myFile->getRecordLength();
}

std::list<Attribute>& OffloadAttributeFile::getAttributeList(std::list<Attribute>& list) {
  myOpenIfNeeded();
  list.assign(myHeskAttributes.begin(), myHeskAttributes.end());
  return list;
}

std::list<Attribute> OffloadAttributeFile::getAttributeList() {
  std::list<Attribute> list;
  return getAttributeList(list);
}

KeyList& OffloadAttributeFile::getKeyList(KeyList& keys) {
  myOpenIfNeeded();
  keys.clear();
  // The keys are the Hesk INLINE and CROSSLINE; a file presenting neither stops in getAttribute.
  keys.addKey(getAttribute(hUCString("INLINE")));
  keys.addKey(getAttribute(hUCString("CROSSLINE")));
  return keys;
}

KeyList OffloadAttributeFile::getKeyList() {
  KeyList keys;
  getKeyList(keys);
  return keys;
}

bool OffloadAttributeFile::isCalculatable(Attribute const& attribute) {
  myOpenIfNeeded();
  return myIsCalculatableAttribute(attribute);
}

// --- the name look-up -------------------------------------------------------------------------

OffloadAttributeFile::AttributeOffset const* OffloadAttributeFile::myFind(hUCStringTable::ID id) const {
  AttributeOffset const* found = nullptr;
  // myAttributeOffsets stays sorted, since myAddHeskAttribute sorts after every add, which the
  // binary search needs.
  hUtl::binarySearch(static_cast<int>(myAttributeOffsets.size()), myAttributeOffsets.data(), id, found);
  return found;
}

bool OffloadAttributeFile::myHasAttribute(hUCStringTable::ID id) const { return myFind(id) != nullptr; }

int OffloadAttributeFile::myGetAttributeOffset(Attribute const& attribute) const {
  hUCStringTable::ID const id = attribute.getNameID();
  // TRACE sits at byte 0 and OFFSET.BIN in no record; any other attribute follows the sample
  // words, e.g. word 8 = 1000 and index 2 give (1000 + 2) * 4 = 4008.
  if (id == myTraceID) return 0;
  if (id == myOffsetBinID) return -1;
  AttributeOffset const* entry = myFind(id);
  if (entry == nullptr)
    Message::fatal("OffloadAttributeFile::myGetAttributeOffset", 0, "Attribute %s was not found in list.",
                   attribute.getName().c_str());
  return (myHeader[8] + static_cast<int>(entry->index)) * 4;
}

void OffloadAttributeFile::myMustHaveAttribute(char const* origin, Attribute const& attribute) const {
  if (!myHasAttribute(attribute.getNameID()))
    Message::fatal(origin, 0, "Attribute %s is not in the OffloadAttributeFile %s.", attribute.getName().c_str(),
                   myFilename.c_str());
}

// --- properties, grid, fold map --------------------------------------------------------------

void OffloadAttributeFile::mySetupGrid() {
  // A grid handed over before the open stays.
  if (myGridGiven) return;
  int32_t const* w = myHeader.data();
  // Built from header words 9 to 16: bin counts, first lines and increments, and the bin sizes as
  // float bits; origins and rotation are zero.
  myGrid = new CMPBasicGrid(1, w[9], w[10], 1, w[11], w[13], w[12], w[14], hCoordinate(0.0, 0.0), floatOf(w[15]),
                            floatOf(w[16]), hCoordinate(0.0, 0.0), 0.0, CMPBasicGrid::METERS, 0.0, 0.0,
                            CMPBasicGrid::ALONG_INLINES);
}

void OffloadAttributeFile::myGetShape() {
  if (myHeader[89] == shapeRectangular) myShape = "rectangular";
  if (myHeader[89] == shapePolygonal) myShape = "polygonal";
}

void OffloadAttributeFile::mySetupProperties() {
  int32_t const* w = myHeader.data();
  // Word 9 counts crosslines and word 10 inlines.
  myNCrosslines = w[9];
  myNInlines = w[10];
  myOffsetBinValue = myVersionBits->getFileOffset(myHeader.data());
  // The file's byte order: the machine's own when not swapped, the other one when swapped.
  bool const bigEndian = (hUtl::isBigEndian() && !mySwapped) || (hUtl::isLittleEndian() && mySwapped);
  auto add = [&](char const* name, auto value) { myProperties.addProperty(Property(hUCString(name), value)); };
  add("OFFLOAD_REGISTRATION", 4);
  add("OFFLOAD_VERSION", w[59]);
  add("MOFFLD_SHAPE", myShape);
  add("X_STORAGE_BIAS", 0.0);
  add("Y_STORAGE_BIAS", 0.0);
  add("CMP_INCREMENT", 1);
  add("FIRST_CMP", 1);
  add("CROSSLINE_INCREMENT", w[13]);
  add("FIRST_CROSSLINE", w[11]);
  add("INLINE_INCREMENT", w[14]);
  add("FIRST_INLINE", w[12]);
  add("NUM_CROSSLINES", w[9]);
  add("NUM_INLINES", w[10]);
  add("CROSSLINE_INTERVAL", floatOf(w[15]));
  add("INLINE_INTERVAL", floatOf(w[16]));
  add("ROTATION_ANGLE", 0.0);
  add("UNITS", hString("METERS"));
  add("CMP_ORDERING", hString("ALONG_INLINES"));
  add("X_REALWORLD_ORIGIN", 0.0);
  add("Y_REALWORLD_ORIGIN", 0.0);
  add("X_SURVEY_ORIGIN", 0.0);
  add("Y_SURVEY_ORIGIN", 0.0);
  add("LAST_INLINE", w[20]);
  add("LAST_CROSSLINE", w[19]);
  add("OFFSET_BIN", myOffsetBinValue);
  add("OFFSET_SEQUENCE", w[21]);
  add("DISK_VERSION", w[59]);
  add("ENDIAN", hString(bigEndian ? "big" : "little"));
  add("COMPRESSED", hString(w[17] == 1 ? "yes" : "no"));
  add("MUTE_LENGTH", w[18]);
}

void OffloadAttributeFile::myReadWords(long long record, int32_t* words, long long count) {
  // A count of 0 reads nothing, e.g. a polygon mask with no inside bins; swapped words are
  // reversed after reading.
  if (count == 0) return;
  myFile->read(record, words, count * 4, transfer);
  if (!myFile->isGood()) myFile->terminate();
  if (mySwapped) reverseWords(words, count);
}

void OffloadAttributeFile::myLoadFoldMap() {
  std::vector<int32_t> fold(static_cast<std::size_t>(myBins()), 0);
  // A full map, one fold per bin, row by inline.
  myReadWords(myHeader[33], fold.data(), myBins());
  myFold.swap(fold);
}

void OffloadAttributeFile::myLoadPolygonMask() {
  long long const bins = myBins();
  std::vector<int32_t> mask(static_cast<std::size_t>(bins), 0);
  myReadWords(myHeader[41], mask.data(), bins);
  // Mask -1 marks a bin outside the polygon; the compact map holds folds for the others only, in
  // bin order, e.g. mask {0, -1, 5} with compact {3, 4} expands to {3, 0, 4}.
  long long inside = 0;
  for (int32_t m : mask)
    if (m != -1) ++inside;
  // The stored map holds the inside bins' folds only: expanded from a copy.
  std::vector<int32_t> compact(static_cast<std::size_t>(inside), 0);
  myReadWords(myHeader[33], compact.data(), inside);
  std::vector<int32_t> fold(static_cast<std::size_t>(bins), 0);
  std::size_t cursor = 0;
  for (std::size_t k = 0; k < fold.size(); ++k) fold[k] = mask[k] == -1 ? 0 : compact[cursor++];
  myPolygonMask.swap(mask);
  myFold.swap(fold);
}

void OffloadAttributeFile::myWriteFoldMap() {
  // A copy is reversed, so myFold stays in the machine's order.
  std::vector<int32_t> words(myFold);
  if (mySwapped) reverseWords(words.data(), static_cast<long long>(words.size()));
  myIOFile->write(myHeader[33], words.data(), static_cast<int>(words.size() * 4), transfer);
  if (!myIOFile->isGood()) myIOFile->terminate();
}

void OffloadAttributeFile::myUpdateFoldMap() {
  // A polygonal file stores a compact map: the expanded one never goes back.
  if (myIOFile == nullptr || !myPolygonMask.empty()) return;
  // Under the lock the map on disk is read again, each bin this object holds above 0 overrides it,
  // bins held at 0 keep the disk value, and the result is written back.
  myIOFile->lock();
  if (!myIOFile->isGood()) myIOFile->terminate();
  std::vector<int32_t> kept;
  kept.swap(myFold);
  try {
    myLoadFoldMap();
    for (std::size_t k = 0; k < myFold.size() && k < kept.size(); ++k)
      if (kept[k] > 0) myFold[k] = kept[k];
    myWriteFoldMap();
  } catch (...) {
    // On failure the in-memory map is put back if the reload had not replaced it, and the lock is
    // released before rethrowing.
    if (myFold.empty()) myFold.swap(kept);
    if (myIOFile->isGood()) myIOFile->unlock();
    throw;
  }
  myIOFile->unlock();
  if (!myIOFile->isGood()) myIOFile->terminate();
}

void OffloadAttributeFile::myDumpMap(int32_t const* map) const {
  int32_t const* w = myHeader.data();
  std::printf("#i:%d  #x:%d  fi:%d  fx:%d  ii:%d  xi:%d\n", myNInlines, myNCrosslines, w[12], w[11], w[14], w[13]);
  // Prints the inlines from the last down with their numbers, then a rule and the crossline
  // numbers below.
  for (int r = myNInlines - 1; r >= 0; --r) {
    std::printf("%5d:  ", r * w[14] + w[12]);
    for (int c = 0; c < myNCrosslines; ++c) std::printf("%03d ", map[static_cast<long long>(r) * myNCrosslines + c]);
    std::printf("\n");
  }
  std::printf("        ");
  for (int c = 0; c < myNCrosslines; ++c) std::printf("--- ");
  std::printf("\n        ");
  for (int c = 0; c < myNCrosslines; ++c) std::printf("%3d ", w[11] + c * w[13]);
  std::printf("\n\n");
}

// Copies a grid's layout into header words 9 to 16, 19 and 20 for creation; bin sizes go in as
// float bits.
void OffloadAttributeFile::setGrid(CMPBasicGrid const& grid) {
  myMustBeExtensible("OffloadAttributeFile::setGrid");
  int32_t* w = myHeader.data();
  float width, height;
  grid.getBinSizes(width, height);
  w[9] = grid.getNumCrosslines();
  w[10] = grid.getNumInlines();
  w[11] = grid.getFirstCrossline();
  w[12] = grid.getFirstInline();
  w[13] = grid.getCrosslineInc();
  w[14] = grid.getInlineInc();
  w[15] = wordOf(width);
  w[16] = wordOf(height);
  w[19] = grid.getLastCrossline();
  w[20] = grid.getLastInline();
}

// A grid handed over replaces the header's grid on open and settles the CMP question; given after
// the open, it replaces the grid already made.
void OffloadAttributeFile::setGrid(hHandle<CMPBasicGrid> grid, bool hasGeneratedCmp) {
  myGrid = grid;
  myGridGiven = true;
  myCmpTested = true;
  myHasGeneratedCmp = hasGeneratedCmp;
}

hHandle<CMPBasicGrid> OffloadAttributeFile::getGrid(bool& hasGeneratedCmp) {
  myOpenIfNeeded();
  if (!myCmpTested) myTestGenerateCmp();
  hasGeneratedCmp = myHasGeneratedCmp;
  return myGrid;
}

hHandle<CMPBasicGrid> OffloadAttributeFile::getGrid() {
  myOpenIfNeeded();
  return myGrid;
}

void OffloadAttributeFile::setCompression(CompressionType compression) {
  // Only NONE and INT16 are accepted, and the value lands in word 17, which decides the compressed
  // layout.
  if (compression != NONE && compression != INT16)
    Message::fatal("OffloadAttributeFile::setCompression", 0, "Unexpected CompressionType %d.",
                   static_cast<int>(compression));
  // A header must exist already, so call this after setGrid, setOffset or addAttribute.
  if (myHeader.empty())
    Message::fatal("OffloadAttributeFile::setCompression", 0, "File %s has no header yet.", myFilename.c_str());
  myHeader[17] = compression;
}

void OffloadAttributeFile::setOffset(double firstOffset, double increment, int sequence, int nOffsets) {
  char const* const origin = "OffloadAttributeFile::setOffset";
  myMustBeExtensible(origin);
  if (nOffsets < 1) Message::fatal(origin, 0, "Number of offsets must be >=1, got %d.", nOffsets);
  if (sequence < 1 || sequence > nOffsets)
    Message::fatal(origin, 0, "Offset sequence %d must be >0 and <=%d.", sequence, nOffsets);
  // Word 21 is the 1-based sequence, and this file's offset is first + (sequence - 1) * increment,
  // e.g. first 100, increment 50 and sequence 3 give 200; word 64 holds the count.
  myHeader[21] = sequence;
  myVersionBits->setFileOffset(myHeader.data(), firstOffset + (sequence - 1) * increment);
  myVersionBits->setFileOffsets(myHeader.data(), firstOffset, increment, firstOffset + (nOffsets - 1) * increment);
  myHeader[64] = nOffsets;
}

double OffloadAttributeFile::getOffsetBin() {
  myOpenIfNeeded();
  return myOffsetBinValue;
}

int32_t const* OffloadAttributeFile::getFold() {
  myOpenIfNeeded();
  return myFold.data();
}

int32_t const* OffloadAttributeFile::getPolygonMask() {
  myOpenIfNeeded();
  // Null for files without a mask, which is every rectangular file.
  return myPolygonMask.empty() ? nullptr : myPolygonMask.data();
}

PropertyList& OffloadAttributeFile::getProperties() {
  myOpenIfNeeded();
  return myProperties;
}

void OffloadAttributeFile::setRestoreMute(bool restoreMute) {
  // Nothing changes without a new value; before the open only the switch moves, and
  // myBuildAttributes reads it later.
  if (restoreMute == getRestoreMute()) return;
  AttributeFile::setRestoreMute(restoreMute);
  if (!myIsOpen) return;
  // Restoring adds the mute samples and starts at 0; removing takes them off and starts at mute
  // times rate, e.g. 50 at 4.0 gives 200.
  int const mute = myHeader[18];
  double const muteTime = mute * (myHeader[4] / 1000.0);
  auto change = [&](Attribute& trace) {
    int const length = trace.getLength() + (restoreMute ? mute : -mute);
    Attribute changed(trace.getName(), trace.getClass(), trace.getDataType(), length, trace.getSampleRate(),
                      restoreMute ? 0.0 : muteTime);
    changed.setOriginalDataType(trace.getOriginalDataType());
    trace = changed;
  };
  AttributeOffset const* entry = myFind(myTraceID);
  if (entry == nullptr) return;
  change(myHeskAttributes[entry->index]);
  // On a compressed file the Kelvo side holds TRACE.I16, which keeps its stored length.
  if (!myIsCompressed()) {
    for (Attribute& kelvo : myKelvoAttributes) {
      if (kelvo.getNameID() == myTraceID) {
        change(kelvo);
        break;
      }
    }
  }
}

// --- the CMP test ---------------------------------------------------------------------------

bool OffloadAttributeFile::myCalcLive(unsigned int first, unsigned int last, unsigned int& liveFirst,
                                      unsigned int& liveLast) const {
  // Trims bins with fold 0 from both ends of first..last (1-based) and returns true when none is
  // live, e.g. folds {0, 2, 0, 3, 0} over 1..5 give 2..4 and false.
  liveFirst = first;
  while (liveFirst <= last && myFold[liveFirst - 1] == 0) ++liveFirst;
  liveLast = last;
  while (liveLast >= liveFirst && liveLast > 0 && myFold[liveLast - 1] == 0) --liveLast;
  // When all are empty, liveFirst is last + 1 and liveLast last, so the answer is true.
  if (liveFirst > last) liveLast = last;
  return liveFirst > liveLast;
}

hHandle<CMPBasicGrid> OffloadAttributeFile::myMakeGrid(int firstCmp, int increment, int lineIncrement,
                                                       bool withLineIncrement) const {
  int32_t const* w = myHeader.data();
  // withLineIncrement picks the constructor that also takes a CMP step from one inline to the
  // next.
  if (withLineIncrement)
    return hHandle<CMPBasicGrid>(new CMPBasicGrid(firstCmp, myNCrosslines, w[10], increment, lineIncrement, w[11],
                                                  w[13], w[12], w[14], hCoordinate(0.0, 0.0), floatOf(w[15]),
                                                  floatOf(w[16]), hCoordinate(0.0, 0.0), 0.0, CMPBasicGrid::METERS,
                                                  0.0, 0.0, CMPBasicGrid::ALONG_INLINES));
  return hHandle<CMPBasicGrid>(new CMPBasicGrid(firstCmp, myNCrosslines, w[10], increment, w[11], w[13], w[12], w[14],
                                                hCoordinate(0.0, 0.0), floatOf(w[15]), floatOf(w[16]),
                                                hCoordinate(0.0, 0.0), 0.0, CMPBasicGrid::METERS, 0.0, 0.0,
                                                CMPBasicGrid::ALONG_INLINES));
}

void OffloadAttributeFile::myTestGenerateCmp() {
  // A call made while the test is running returns at once.
  if (myTestingCmp) return;
  unsigned int const n = static_cast<unsigned int>(myBins());
  unsigned int liveFirst = 0, liveLast = 0;
  bool const noLive = n == 0 || myCalcLive(1, n, liveFirst, liveLast);
  if (noLive) {
    myHasGeneratedCmp = false;
  } else {
    if (myGrid.isEmpty()) myGrid.get();  // the handle's own report
    myTestingCmp = true;
    try {
      myRunCmpTest();
    } catch (...) {
      // The CMP scratch attribute and cache are emptied on both paths, so the test leaves no
      // cached values behind.
      myCmpAttribute.resize(0, nullptr, nullptr, nullptr);
      myCmpCacheFirst = myCmpCacheLast = 0;
      myTestingCmp = false;
      throw;
    }
    myCmpAttribute.resize(0, nullptr, nullptr, nullptr);
    myCmpCacheFirst = myCmpCacheLast = 0;
    myTestingCmp = false;
  }
  if (myHasGeneratedCmp) {
    myCmpTested = true;
    return;
  }

  char const* const origin = "OffloadAttributeFile::myTestGenerateCmp";
  if (!dummyGridRead) {
    hUCString const package(section);
    hUCString const key("USEDUMMYGRID");
    if (SystemPropertyManager::hasSystemProperty(package, key)) {
      dummyGridRead = true;
      SystemProperty const property = SystemPropertyManager::getSystemProperty(package, key);
      // Present without values counts as on; off disables the dummy grid for the whole process.
      bool const value = property.getNValues() < 1 || property.getBoolValue(0);
      if (!value) {
        useDummyGrid = false;
        Message::info(origin, 0, "The key '%s' is set to '%s' ... useDummyGrid=%d", "USEDUMMYGRID",
                      property.getValue(0).c_str(), 0);
      }
    }
  }
  // The dummy numbering never hides CMP values that live traces store.
  bool const storesCmp = myHasAttribute(myCmpID) && !noLive;
  // When no numbering was found and live traces store no CMP, the grid numbers CMPs from 1 in
  // steps of 1.
  if (useDummyGrid && !storesCmp) {
    Message::info(origin, 0, "Cannot calculate the CMP in the file: %s\nWill assume the first CMP is 1 with an increment of 1.",
                  myFilename.c_str());
    myGrid = myMakeGrid(1, 1, 0, false);
    myHasGeneratedCmp = true;
  }
  myCmpTested = true;
}

void OffloadAttributeFile::myRunCmpTest() {
  unsigned int const n = static_cast<unsigned int>(myBins());
  unsigned int liveFirst = 0, liveLast = 0;
  myCalcLive(1, n, liveFirst, liveLast);
  CMPBasicGrid const& grid = *myGrid;
  // Every sample read, to check a numbering against.
  std::vector<std::pair<unsigned int, int>> seen;
  // candidate takes a live bin whose stored CMP is above 0 and remembers it; accept keeps a grid
  // only if it reproduces every CMP remembered so far.
  auto candidate = [&](unsigned int position, int& cmp) {
    if (myFold[position - 1] == 0) return false;
    cmp = myReadCachedCMP(position);
    if (cmp <= 0) return false;
    seen.push_back({position, cmp});
    return true;
  };
  auto accept = [&](hHandle<CMPBasicGrid> made) {
    for (auto const& s : seen)
      if (made->convertUVToCMP(static_cast<int>(s.first)) != s.second) return false;
    myGrid = made;
    myHasGeneratedCmp = true;
    return true;
  };
  // A grid whose construction raises counts as a failed try, and the search goes on.
  auto tryGrid = [&](int first, int increment, int lineIncrement, bool withLine) {
    try {
      return accept(myMakeGrid(first, increment, lineIncrement, withLine));
    } catch (UtlExcept const&) {
      return false;
    }
  };
  myHasGeneratedCmp = false;

  unsigned int p1 = liveFirst;
  int cmp1 = 0;
  while (p1 <= liveLast && !candidate(p1, cmp1)) ++p1;
  if (p1 > liveLast) return;

  // A one-line grid needs two samples for first CMP and step; each later live bin is tried as the
  // second until a grid fits.
  if (myNInlines == 1 || myNCrosslines == 1) {
    for (unsigned int p2 = p1 + 1; p2 <= liveLast; ++p2) {
      int cmp2 = 0;
      if (!candidate(p2, cmp2)) continue;
      int first = 0, increment = 0;
      if (CMPBasicGrid::calculateCMP(cmp1, p1, cmp2, p2, first, increment) && tryGrid(first, increment, 0, false)) {
        myFirstCmp = first;
        myCmpIncrement = increment;
        return;
      }
    }
    return;
  }

  // On a 2-D grid the samples must lie on inlines and crosslines not used before, so that first
  // CMP, step and line step can be solved from three of them.
  std::set<int> inlines{grid.convertUVToInline(static_cast<int>(p1))};
  std::set<int> crosslines{grid.convertUVToCrossline(static_cast<int>(p1))};
  // The second bin of the inline after the given one; 0 past the last inline.
  auto scanStart = [&](unsigned int position) -> unsigned int {
    int const index = grid.getInlineIndex(grid.convertUVToInline(static_cast<int>(position))) + 1;
    if (index > myNInlines) return 0;
    return static_cast<unsigned int>(grid.convertIndexToUVIndex(index, 1)) + 1;
  };
  auto independent = [&](unsigned int position) {
    return myFold[position - 1] != 0 && !inlines.count(grid.convertUVToInline(static_cast<int>(position))) &&
           !crosslines.count(grid.convertUVToCrossline(static_cast<int>(position)));
  };

  // The second sample is the first live bin from the next inline on that is independent and stores
  // a positive CMP.
  unsigned int p2 = scanStart(p1);
  if (p2 == 0) return;
  int cmp2 = 0;
  while (p2 <= liveLast && !(independent(p2) && candidate(p2, cmp2))) ++p2;
  if (p2 > liveLast) return;
  inlines.insert(grid.convertUVToInline(static_cast<int>(p2)));
  crosslines.insert(grid.convertUVToCrossline(static_cast<int>(p2)));

  unsigned int p3 = scanStart(p2);
  if (p3 == 0) return;
  // Scans on until a third sample gives a numbering that reproduces every
  // CMP read.
  for (; p3 <= liveLast; ++p3) {
    int cmp3 = 0;
    if (!independent(p3) || !candidate(p3, cmp3)) continue;
    int first = 0, lineIncrement = 0, increment = 0;
    if (CMPBasicGrid::calculateCMP(myNCrosslines, cmp1, p1, cmp2, p2, cmp3, p3, first, lineIncrement, increment) &&
        tryGrid(first, increment, lineIncrement, true)) {
      myFirstCmp = first;
      myCmpLineIncrement = lineIncrement;
      myCmpIncrement = increment;
      return;
    }
  }
}

// --- name mapping -----------------------------------------------------------------------------

void OffloadAttributeFile::myAddHeskAttribute(Attribute const& attribute) {
  // Every add re-sorts the ID index, stably so equal IDs keep their order, and grows myPaired with
  // false.
  myHeskAttributes.push_back(Attribute(attribute));
  unsigned int const index = static_cast<unsigned int>(myHeskAttributes.size() - 1);
  myAttributeOffsets.push_back({attribute.getNameID(), index, hString(attribute.getName().c_str())});
  std::stable_sort(myAttributeOffsets.begin(), myAttributeOffsets.end());
  myPaired.resize(myHeskAttributes.size(), false);
}

void OffloadAttributeFile::myAddBothAttributes(Attribute& kelvo) {
  // The copy is stored before the conversion, because convertToHesk takes kelvo's values.
  myKelvoAttributes.push_back(Attribute(kelvo));
  hHandle<Attribute> hesk;
  KelvoAttributeTranslator::convertToHesk(kelvo, hesk);
  myAddHeskAttribute(*hesk.get());
  // Paired: the Hesk position is the Kelvo position.
  myPaired.back() = myHeskAttributes.size() == myKelvoAttributes.size();
}

void OffloadAttributeFile::addAttribute(Attribute const& attribute) {
  char const* const origin = "OffloadAttributeFile::addAttribute";
  myMustBeExtensible(origin);
  // Duplicates are refused by name ID among the Hesk attributes added so far.
  if (myHasAttribute(attribute.getNameID()))
    Message::fatal(origin, 0, "Attribute %s already exists in the file.", attribute.getName().c_str());
  myAddHeskAttribute(attribute);
}

void OffloadAttributeFile::myGetKelvoAttribute(Attribute const& hesk, Attribute& kelvo) const {
  AttributeOffset const* entry = myFind(hesk.getNameID());
  // Only paired entries have a Kelvo twin at the same index; compressed TRACE, a presented
  // CMP.FOLD and OFFSET.BIN have none.
  if (entry == nullptr || entry->index >= myPaired.size() || !myPaired[entry->index])
    Message::fatal("OffloadAttributeFile::myGetKelvoAttribute", 0,
                   "Internal inconsistency error, Kelvo attribute '%s' not found!", hesk.getName().c_str());
  kelvo = myKelvoAttributes[entry->index];
}

int OffloadAttributeFile::myGetKelvoAttributeOffset(Attribute const& kelvo) {
  // A scratch copy is converted because convertToHesk takes its argument's values; the Hesk name
  // then gives the offset.
  myScratchAttribute = kelvo;
  hHandle<Attribute> hesk;
  KelvoAttributeTranslator::convertToHesk(myScratchAttribute, hesk);
  return myGetAttributeOffset(*hesk.get());
}

bool OffloadAttributeFile::myNeedsConversionOf(Attribute const& kelvo) {
  hUCStringTable::ID const id = kelvo.getNameID();
  // The answer is cached per name ID, so the table is asked once per attribute.
  auto known = myNeedsConversion.find(id);
  if (known != myNeedsConversion.end()) return known->second;
  bool const needed =
      KelvoAttributeTranslator::isHeskDataChanged(kelvo) || KelvoAttributeTranslator::isHeskNameDifferent(kelvo);
  myNeedsConversion[id] = needed;
  return needed;
}

void OffloadAttributeFile::myConvertAttribute(Attribute& kelvo, Attribute& hesk) {
  if (myNeedsConversionOf(kelvo)) {
    hHandle<Attribute> converted;
    KelvoAttributeTranslator::convertToHesk(kelvo, converted);
    hesk.transferData(*converted.get());
  } else {
    // Without translation the values move over unchanged.
    hesk.transferData(kelvo);
  }
}

bool OffloadAttributeFile::myGeneratedAttribute(Attribute& attribute, unsigned int first, unsigned int last) {
  if (!useGeneratedAttrs) return false;
  // CMP.FOLD over a range copies the fold map slice directly, e.g. first 3 and last 5 copy bins 3
  // to 5.
  if (attribute.getNameID() == myCmpFoldID) {
    unsigned int const n = last - first + 1;
    if (attribute.getNInstances() != n) attribute.resize(n, nullptr, nullptr, nullptr);
    attribute.getInt32Pointer(1);  // the type check
    std::memcpy(attribute.getPointer(1), &myFold[first - 1], static_cast<std::size_t>(attribute.getTotalNBytes()));
    return true;
  }
  // Other names go through myGenerate, with the k-th instance at trace first + k.
  return myGenerate(attribute, last - first + 1, [first](unsigned int k) { return first + k; });
}

bool OffloadAttributeFile::myGeneratedAttribute(Attribute& attribute, std::vector<unsigned int> const& instances) {
  // A list gives trace numbers directly; its CMP.FOLD goes through myGenerate as well.
  return myGenerate(attribute, static_cast<unsigned int>(instances.size()),
                    [&instances](unsigned int k) { return instances[k]; });
}

template <class Trace>
bool OffloadAttributeFile::myGenerate(Attribute& attribute, unsigned int n, Trace trace) {
  hUCStringTable::ID const id = attribute.getNameID();
  bool const isCmp = id == myCmpID;
  // CMP is generated only once the CMP test has found a numbering; the four other names always
  // are, and any other name gives false.
  if (isCmp) {
    if (!myCmpTested) myTestGenerateCmp();
    if (!myHasGeneratedCmp) return false;
  } else if (id != myCmpFoldID && id != myInlineID && id != myCrosslineID && id != myOffsetBinID) {
    return false;
  }
  if (attribute.getNInstances() != n) attribute.resize(n, nullptr, nullptr, nullptr);
  for (unsigned int k = 0; k < n; ++k) {
    // OFFSET.BIN takes the same value at every instance, trace number 0 included.
    if (id == myOffsetBinID) {
      attribute.setFloat64(k + 1, myOffsetBinValue);
      continue;
    }
    // A trace number of 0 stands for no trace: its value stays.
    unsigned int const i = trace(k);
    if (i == 0) continue;
    int value;
    if (id == myCmpFoldID) {
      value = myFold[i - 1];
    } else {
      CMPBasicGrid const* grid = myGrid.get();
      int const index = static_cast<int>(i);
      value = isCmp ? grid->convertUVToCMP(index)
                    : id == myInlineID ? grid->convertUVToInline(index) : grid->convertUVToCrossline(index);
    }
    attribute.setInt32(k + 1, value);
  }
  return true;
}

bool OffloadAttributeFile::myIsCalculatableAttribute(Attribute const& attribute) {
  // Answers for the same names myGenerate fills, behind the process-wide switch.
  if (!useGeneratedAttrs) return false;
  hUCStringTable::ID const id = attribute.getNameID();
  if (id == myCmpID) {
    if (!myCmpTested) myTestGenerateCmp();
    return myHasGeneratedCmp;
  }
  return id == myCmpFoldID || id == myInlineID || id == myCrosslineID || id == myOffsetBinID;
}
